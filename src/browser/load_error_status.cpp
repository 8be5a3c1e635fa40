#include "browser/load_error_status.h"

namespace {

// Network error codes of the engine (negative numbers) that have an Internet error of the
// same meaning. Codes not listed are failures of the transfer as such.
struct NetErrorMapping {
    int code;
    quint32 status;
};

constexpr NetErrorMapping kNetErrors[] = {
    {-6, InternetError::kObjectNotFound},           // file not found
    {-7, InternetError::kConnectionTimeout},        // timed out
    {-10, InternetError::kSecurityProblem},         // access denied
    {-20, InternetError::kSecurityProblem},         // blocked by client
    {-100, InternetError::kDataNotAvailable},       // connection closed
    {-102, InternetError::kCannotConnect},          // connection refused
    {-104, InternetError::kCannotConnect},          // connection failed
    {-105, InternetError::kResourceNotFound},       // name not resolved
    {-106, InternetError::kNoSession},              // internet disconnected
    {-107, InternetError::kSecurityProblem},        // SSL protocol error
    {-108, InternetError::kCannotConnect},          // address invalid
    {-109, InternetError::kCannotConnect},          // address unreachable
    {-118, InternetError::kConnectionTimeout},      // connection timed out
    {-127, InternetError::kAuthenticationRequired}, // proxy authentication requested
    {-137, InternetError::kResourceNotFound},       // name resolution failed
    {-300, InternetError::kInvalidUrl},             // invalid URL
    {-301, InternetError::kUnknownProtocol},        // disallowed URL scheme
    {-302, InternetError::kUnknownProtocol},        // unknown URL scheme
    {-310, InternetError::kCannotLoadData},         // too many redirects
    {-312, InternetError::kInvalidRequest},         // unsafe port
    {-320, InternetError::kCannotLoadData},         // invalid response
    {-324, InternetError::kDataNotAvailable},       // empty response
    {-328, InternetError::kNoValidMedia},           // response body too big to drain
    {-330, InternetError::kCannotLoadData},         // content decoding failed
    {-337, InternetError::kSecurityProblem},        // unsafe redirect
    {-501, InternetError::kSecurityProblem},        // insecure response
};

constexpr int kAborted = -3;
// Certificate errors are numbered from -200 to -299.
constexpr int kFirstCertificateError = -299;
constexpr int kLastCertificateError = -200;
constexpr int kFirstHttpErrorStatus = 400;
constexpr int kLastHttpStatus = 599;

quint32 NetErrorStatus(int code) {
    if (code >= 0 || code == kAborted)
        return 0;
    if (code >= kFirstCertificateError && code <= kLastCertificateError)
        return InternetError::kSecurityProblem;
    for (const NetErrorMapping& mapping : kNetErrors) {
        if (mapping.code == code)
            return mapping.status;
    }
    return InternetError::kDownloadFailure;
}

} // namespace

quint32 NavigateErrorStatus(QWebEngineLoadingInfo::ErrorDomain domain, int code) {
    switch (domain) {
    case QWebEngineLoadingInfo::NoErrorDomain:
        return 0;
    case QWebEngineLoadingInfo::HttpStatusCodeDomain:
        return code >= kFirstHttpErrorStatus && code <= kLastHttpStatus ? quint32(code) : 0;
    default:
        return NetErrorStatus(code);
    }
}
