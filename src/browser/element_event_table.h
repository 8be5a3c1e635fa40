#pragma once

#include "browser/element_click.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// The element event table of an HTML dialog: click handlers bound to elements by id, class
// name or tag name.
//
// A script in the isolated world of the page's top-level document listens for clicks in the
// capture phase. For a click that concerns a binding it makes a synchronous host call through
// window.prompt: a reserved prefix, then the click's data and this table's secret token. The
// page's own scripts cannot read the token, so they cannot forge a call. The handlers run at
// once, inside the call; a non-zero result cancels the click's default action, as a page
// handler returning false does. Only a real user's click (or one the program makes itself) in
// a document the dialog owns reaches the handlers; frames never do.
class ElementEventTable final {
public:
    enum class Binding {
        kId,        // the element with this id, or an element inside it, was clicked
        kClassName, // the clicked element has this class
        kTag,       // the clicked element has this tag name
    };

    // 0 lets the click's default action go on; anything else cancels it.
    using Handler = std::function<int(ElementClick& click)>;
    // Whether a top-level document may reach the handlers.
    using DocumentRule = std::function<bool(const QUrl& document)>;
    // The top-level document saw the user's click or key.
    using InputHandler = std::function<void()>;

    ElementEventTable();

    // fieldIds: elements (by id) whose state the handler reads during the click.
    void BindClick(Binding binding, const QString& name, Handler handler,
                   const QStringList& fieldIds = {});
    bool IsEmpty() const { return m_entries.isEmpty(); }
    void SetDocumentRule(DocumentRule rule);
    void SetInputHandler(InputHandler handler);
    // A new top-level document began: its first refused call is logged again.
    void NewDocument();

    // The listener for the page's isolated world, carrying this table's bindings and token.
    QString Script() const;
    // The listener for the isolated world that tells the host of the user's clicks and keys in
    // the top-level document, with this table's token.
    QString InputScript() const;
    // The helper for the page's own world that lets the listener see the page's click
    // handlers.
    static QString HandlerWatchScript();

    // Whether a prompt text is meant as a host call, forged or not.
    static bool IsHostCall(const QString& promptText);
    // Runs the handlers of a host call and returns the answer for the page's script; nothing
    // for a call without this table's token or with data that cannot be read. A call for a
    // synthetic click or from a document the rule refuses runs no handler: its click goes on
    // as the page meant it, and the first such call of a document is logged.
    std::optional<QString> Dispatch(const QString& promptText);

private:
    struct Entry {
        Binding binding;
        QString name;
        QStringList fieldIds;
        Handler handler;
    };

    bool Accepts(const QJsonObject& call);

    QString m_token;
    QList<Entry> m_entries;
    DocumentRule m_documentRule;
    InputHandler m_inputHandler;
    bool m_refusalLogged = false;
};
