#pragma once

#include <QString>

// Whether an address belongs to the site itself: it contains the homepage rule or begins with
// the sechomepage rule (an empty rule matches every address).
bool IsSiteAddress(const QString& address);
