#pragma once

#include <QString>

// The text shown for an HTTP status on a page that failed to load; codes without a text of
// their own read as "0x" and their hexadecimal value.
QString HttpStatusText(int code);
