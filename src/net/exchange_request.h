#pragma once

#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>

// The program's own short HTTP exchanges with the site. Each kind has its agent name and its
// own selection of the fixed header lines.
enum class ExchangeKind { UpdateCheck, SizeProbe, Download, Logout, RoomSearch, NetCheck };

struct ExchangeRequest {
    // What happens to the body of a status-200 answer.
    enum class Body {
        Read,     // kept in the reply
        Measure,  // only its size is estimated, nothing is downloaded
        Declared, // asked for with HEAD, so no body is sent: the size is the length the answer
                  // declares, and an answer that declares none fails the exchange
        Stream,   // handed piece by piece to writePiece, never held whole
        Ignore,   // not read at all: the exchange ends at the status
    };

    ExchangeKind kind = ExchangeKind::UpdateCheck;
    // Host name with an optional ":port" (80 when absent, 443 over TLS).
    QString host;
    // Over TLS (an https address); certificate errors fail the exchange.
    bool secure = false;
    // Everything after the host's "/", query included.
    QString objectPath;
    QString referrer;
    // Sent as the cookie line of a logout.
    QString cookie;

    Body body = Body::Read;
    // Read: a longer body fails the exchange. The default suits the site's short text replies.
    static constexpr qint64 kDefaultMaxBodySize = 256 * 1024;
    qint64 maxBodySize = kDefaultMaxBodySize;
    // Stream: called once when status 200 arrives, then for every piece of at most 1024 bytes.
    // Returning false fails the exchange.
    std::function<bool()> openSink;
    std::function<bool(QByteArrayView piece)> writePiece;

    // A hung server ends the exchange as a failure after this long without any progress.
    std::chrono::milliseconds transferLimit{30'000};
    // However slowly the server answers, the exchange with its redirects ends after this long;
    // zero takes its kind's deadline (TotalLimit).
    std::chrono::milliseconds totalLimit{0};
    // When given, another thread may set it: the exchange then ends soon, refused, whatever the
    // server does, and logs nothing.
    const std::atomic<bool>* stop = nullptr;
};

// The agent name the exchanges of a kind introduce themselves with.
QString AgentName(ExchangeKind kind);

// How long the whole exchange of request may take. The update check and the logout run before
// the login dialog shows, so together they stay within 30 seconds; a download's deadline grows
// with the length its answer declares, at the slowest rate worth waiting for.
std::chrono::milliseconds TotalLimit(const ExchangeRequest& request, qint64 declaredLength = 0);
