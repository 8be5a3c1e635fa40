#pragma once

#include <QEvent>
#include <QString>

// A notice of the download worker to its dialog. It carries its own copy of any text, so the
// worker can move on at once.
class UpdateNotice final : public QEvent {
public:
    // More bytes were written: the receiver takes their count from the worker.
    static constexpr QEvent::Type kWritten = static_cast<QEvent::Type>(1026);
    // value: kAllArrived, kNotWritten when a local file could not be created or written,
    // kCancelled when the user stopped the download, or kNotArrived.
    static constexpr QEvent::Type kFinished = static_cast<QEvent::Type>(1027);
    static constexpr qint64 kNotArrived = 0;
    static constexpr qint64 kAllArrived = 1;
    static constexpr qint64 kNotWritten = 2;
    static constexpr qint64 kCancelled = 3;
    // text: the path part of the file now being fetched.
    static constexpr QEvent::Type kFetching = static_cast<QEvent::Type>(1029);

    UpdateNotice(QEvent::Type type, qint64 value, QString text = QString());

    qint64 Value() const { return m_value; }
    QString Text() const { return m_text; }

private:
    qint64 m_value;
    QString m_text;
};
