#pragma once

#include "browser/element_click.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The element event table of an HTML dialog: click handlers bound to elements by id, class
// name or tag name.
//
// A script in the page's isolated world listens for clicks in the capture phase. For a click
// that concerns a binding it makes a synchronous host call through window.prompt: a reserved
// prefix, then the click's data and this table's secret token. The page's own scripts cannot
// read the token, so they cannot forge a call. The handlers run at once, inside the call; a
// non-zero result cancels the click's default action, as a page handler returning false does.
class ElementEventTable final {
public:
    enum class Binding {
        kId,        // the element with this id, or an element inside it, was clicked
        kClassName, // the clicked element has this class
        kTag,       // the clicked element has this tag name
    };

    // 0 lets the click's default action go on; anything else cancels it.
    using Handler = std::function<int(ElementClick& click)>;

    ElementEventTable();

    // fieldIds: elements (by id) whose state the handler reads during the click.
    void BindClick(Binding binding, const QString& name, Handler handler,
                   const QStringList& fieldIds = {});
    bool IsEmpty() const { return m_entries.isEmpty(); }

    // The listener for the page's isolated world, carrying this table's bindings and token.
    QString Script() const;

    // Whether a prompt text is meant as a host call, forged or not.
    static bool IsHostCall(const QString& promptText);
    // Runs the handlers of a host call and returns the answer for the page's script; nothing
    // for a call without this table's token or with data that cannot be read.
    std::optional<QString> Dispatch(const QString& promptText) const;

private:
    struct Entry {
        Binding binding;
        QString name;
        QStringList fieldIds;
        Handler handler;
    };

    QString m_token;
    QList<Entry> m_entries;
};
