#pragma once

#include <QString>

// The site's cookie texts are read into a buffer of this many characters; a longer text counts
// as unreadable.
inline constexpr qsizetype kSiteCookieLimit = 1024;

// The login kind of the last login, process-wide: 0 nobody, 1 a user. Anything below 1 counts
// as a guest.
int LoginState();
void SetLoginState(int state);

// Whether the cookies marked Secure belong in a cookie text: not in one that travels over
// plain http.
enum class SecureCookies { Included, LeftOut };

// The site's cookies from the cookie store, for the sechomepage address and, when it has none,
// the homepage address; only the cookie called name when one is given. False after logging
// why, when neither address has any or the text would not fit the site's 1024 characters.
bool ReadSiteCookies(const QString& name, QString& text,
                     SecureCookies secure = SecureCookies::Included);

// Refreshes the login state from the login-state cookie. A cookie that names another user than
// the remembered one clears the remembered login in memory (the settings dialog saves it); the
// caller shows the result. False when the cookies cannot be read.
bool ReadLoginState();
