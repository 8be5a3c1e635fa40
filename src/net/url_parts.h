#pragma once

#include <QString>

// Class codes of an address: where a page sends it (this tab, another tab, outside, nowhere).
namespace UrlClass {
inline constexpr int kHomeRoot = 0;
inline constexpr int kLiveRoom = 1;
inline constexpr int kSitePage = 2;
inline constexpr int kHomePage = 10;
inline constexpr int kScript = 70;
inline constexpr int kMessenger = 80;
inline constexpr int kNotWeb = 99;
inline constexpr int kForeign = 100;
} // namespace UrlClass

// One address, split for the program's own HTTP requests and sorted into its class code
// against the site's homepage and sechomepage rules. The site's classes go only to addresses
// with the scheme, host and port of a site rule; any other web address is foreign.
class UrlParts final {
public:
    explicit UrlParts(const QString& address);

    // Host and path (query included, no leading "/") of a plain "http://" address; both empty
    // when the address has no "/" after its host.
    QString GetHost() const;
    QString GetPath() const;

    int ClassifyUrl() const;

private:
    qsizetype HostEnd() const;
    QString PathForClassification() const;
    static int ClassifySecondSitePath(const QString& path);
    static int RoomOrPage(const QString& name);

    QString m_address;
};
