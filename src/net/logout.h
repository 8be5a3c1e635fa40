#pragma once

// True when the site's cookies still show a login, left over from an earlier run.
bool HasStaleLogin();

// Sends the site's logout request with the site's cookies; the cookies it answers with go into
// the cookie store. True when the cookies could be read and the request was attempted.
bool Logout();
