#pragma once

#include <QEvent>
#include <QString>

// A notice of the download worker to its dialog. It carries its own copy of any text, so the
// worker can move on at once.
class UpdateNotice final : public QEvent {
public:
    // More bytes were written: the receiver takes their count from the worker.
    static constexpr QEvent::Type kWritten = static_cast<QEvent::Type>(1026);
    // value: 1 when every file arrived, 0 otherwise.
    static constexpr QEvent::Type kFinished = static_cast<QEvent::Type>(1027);
    // text: the path part of the file now being fetched.
    static constexpr QEvent::Type kFetching = static_cast<QEvent::Type>(1029);

    UpdateNotice(QEvent::Type type, qint64 value, QString text = QString());

    qint64 Value() const { return m_value; }
    QString Text() const { return m_text; }

private:
    qint64 m_value;
    QString m_text;
};
