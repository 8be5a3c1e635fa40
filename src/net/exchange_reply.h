#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// What came back of one exchange.
struct ExchangeReply {
    // True only for status 200 with the body handled as asked.
    bool ok = false;
    // 0 when no answer arrived.
    int status = 0;
    // The platform reported an error, and the log already says which.
    bool platformError = false;
    QByteArray body;
    qint64 measured = 0;
    QList<QPair<QByteArray, QByteArray>> headers;

    QByteArray Header(const QByteArray& name) const;
};
