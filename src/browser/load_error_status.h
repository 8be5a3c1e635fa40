#pragma once

#include <QWebEngineLoadingInfo>

// Statuses of a failed navigation: HTTP statuses as themselves, the engine's network errors
// as the Internet error numbers of the same meaning.
namespace InternetError {
inline constexpr quint32 kFirst = 0x800C0000;
inline constexpr quint32 kInvalidUrl = 0x800C0002;
inline constexpr quint32 kNoSession = 0x800C0003;
inline constexpr quint32 kCannotConnect = 0x800C0004;
inline constexpr quint32 kResourceNotFound = 0x800C0005;
inline constexpr quint32 kObjectNotFound = 0x800C0006;
inline constexpr quint32 kDataNotAvailable = 0x800C0007;
inline constexpr quint32 kDownloadFailure = 0x800C0008;
inline constexpr quint32 kAuthenticationRequired = 0x800C0009;
inline constexpr quint32 kNoValidMedia = 0x800C000A;
inline constexpr quint32 kConnectionTimeout = 0x800C000B;
inline constexpr quint32 kInvalidRequest = 0x800C000C;
inline constexpr quint32 kUnknownProtocol = 0x800C000D;
inline constexpr quint32 kSecurityProblem = 0x800C000E;
inline constexpr quint32 kCannotLoadData = 0x800C000F;
inline constexpr quint32 kLast = 0x800C0010;
} // namespace InternetError

// The status of a failed load from the engine's error domain and code; 0 when the load was
// only stopped or its code is no error.
quint32 NavigateErrorStatus(QWebEngineLoadingInfo::ErrorDomain domain, int code);
