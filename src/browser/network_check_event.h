#pragma once

#include <QEvent>
#include <QString>

// What a page's network check asks its page to show, posted from the check's thread.
class NetworkCheckEvent final : public QEvent {
public:
    enum class Kind {
        kErrorText, // the error label shows Text()
        kRetry,     // show the retry label
        kEnded,     // the check is over
    };

    explicit NetworkCheckEvent(Kind kind, QString text = {});

    static Type EventType();

    Kind CheckKind() const { return m_kind; }
    const QString& Text() const { return m_text; }

private:
    Kind m_kind;
    QString m_text;
};
