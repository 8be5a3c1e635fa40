/*
 * Carries clicks from a web page to C++ handlers and brings the handlers' verdict back. Script
 * writes the bindings and the token into JavaScript, where a binding is known by its index in
 * m_entries, so one bound after that text was made is unknown to the page. On a click the listener
 * sends prefix, token and click data through window.prompt; Dispatch checks prefix, token and
 * document in that order, then runs the handlers of the hits. Its JSON answer tells the waiting
 * listener which anchors to change or click and whether to cancel the default action.
 */
#include "browser/element_event_table.h"

#include "browser/page_log.h"
#include "browser/script_literal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrl>

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The scripts and IsHostCall must share this one text: it is what tells a host call from an
// ordinary prompt of the page.
const QString kPrefix = u"velora-host-call:"_s;

// The answer to a call the table does not act on: the click goes on untouched.
const QString kIgnoredAnswer = uR"({"result":0,"actions":[]})"_s;

// The name of the DOM event that links the two script worlds. Variables do not cross between them
// but events on an element do, so both templates must be given the same name.
const QString kHandlerQuery = u"velora-click-handler-query"_s;

// Runs in the page's own world, from the document's creation on: it notes the click handlers
// the page's scripts add, which the isolated world cannot see, and answers the listener's
// query for an element by cancelling the query event. A page that lies here only changes
// what its own links do.
const QString kHandlerWatchTemplate = uR"js((function () {
    'use strict';
    const query = %QUERY%;
    const listeners = new WeakMap();
    const add = EventTarget.prototype.addEventListener;
    const remove = EventTarget.prototype.removeEventListener;
    EventTarget.prototype.addEventListener = function (type, listener, options) {
        if (type === 'click' && listener) {
            if (!listeners.has(this))
                listeners.set(this, new Set());
            listeners.get(this).add(listener);
        }
        return add.call(this, type, listener, options);
    };
    EventTarget.prototype.removeEventListener = function (type, listener, options) {
        if (type === 'click' && listeners.has(this))
            listeners.get(this).delete(listener);
        return remove.call(this, type, listener, options);
    };
    add.call(window, query, function (event) {
        const el = event.target;
        if (typeof el.onclick === 'function' || (listeners.has(el) && listeners.get(el).size > 0))
            event.preventDefault();
    }, true);
})();
)js"_s;

// %TOKEN%, %PREFIX%, %QUERY% and %BINDINGS% are replaced with JSON values. The listener
// describes the element of each binding the click concerns, asks the host, applies the anchor
// instructions of the answer and cancels the default action when the answer says so. Only a
// real user's click counts, a click the page makes while the user is acting on it, or a click
// the program makes itself through window.veloraHost.click, which lives in this isolated world
// where pages cannot call it.
const QString kScriptTemplate = uR"js((function () {
    'use strict';
    const token = %TOKEN%;
    const prefix = %PREFIX%;
    const query = %QUERY%;
    const bindings = %BINDINGS%;
    const ownClicks = new WeakSet();

    function ownClick(el) {
        ownClicks.add(el);
        try {
            el.click();
        } finally {
            ownClicks.delete(el);
        }
    }
    window.veloraHost = Object.freeze({ click: ownClick });

    function hasPageClickHandler(el) {
        if (el.hasAttribute('onclick'))
            return true;
        return !el.dispatchEvent(new CustomEvent(query, { cancelable: true }));
    }

    function describe(el) {
        const isAnchor = el.tagName === 'A';
        return {
            id: el.id || '',
            tag: el.tagName.toLowerCase(),
            className: el.getAttribute('class') || '',
            type: typeof el.type === 'string' ? el.type : '',
            value: typeof el.value === 'string' ? el.value : '',
            checked: el.checked === true,
            href: isAnchor ? el.href : '',
            target: isAnchor ? el.target : '',
            hasOnClick: hasPageClickHandler(el)
        };
    }
    function nearest(el, tagName) {
        for (let node = el; node; node = node.parentElement) {
            if (node.tagName === tagName)
                return node;
        }
        return null;
    }
    function boundElement(binding, source) {
        if (binding.kind === 'id')
            return binding.name ? source.closest('#' + CSS.escape(binding.name)) : null;
        if (binding.kind === 'class')
            return source.classList.contains(binding.name) ? source : null;
        return source.tagName.toLowerCase() === binding.name ? source : null;
    }
    function hitData(hit) {
        const anchor = nearest(hit.element, 'A');
        const form = hit.element.parentElement ? nearest(hit.element.parentElement, 'FORM') : null;
        const fields = {};
        for (const id of bindings[hit.binding].fields) {
            const field = document.getElementById(id);
            if (field)
                fields[id] = describe(field);
        }
        return {
            binding: hit.binding,
            element: describe(hit.element),
            anchor: anchor ? describe(anchor) : null,
            form: form ? Array.from(form.getElementsByTagName('input'), describe) : null,
            fields: fields
        };
    }

    window.addEventListener('click', function (event) {
        if (window.top !== window)
            return;
        let source = event.target;
        if (source && source.nodeType !== Node.ELEMENT_NODE)
            source = source.parentElement;
        if (!source)
            return;
        const hits = [];
        bindings.forEach(function (binding, index) {
            const element = boundElement(binding, source);
            if (element)
                hits.push({ binding: index, element: element });
        });
        if (hits.length === 0)
            return;
        // A page's script may press a button for the user's own key or click (the login page
        // does for Enter): the user's fresh activation of the page makes its click count.
        const trusted = event.isTrusted || ownClicks.has(event.target) ||
            (navigator.userActivation !== undefined && navigator.userActivation.isActive);
        const call = {
            token: token,
            document: location.href,
            trusted: trusted,
            hits: trusted ? hits.map(hitData) : []
        };
        const answer = window.prompt(prefix + JSON.stringify(call), '');
        if (answer === null)
            return;
        const reply = JSON.parse(answer);
        const clicks = [];
        for (const action of reply.actions) {
            const anchor = nearest(hits[action.hit].element, 'A');
            if (!anchor)
                continue;
            if (typeof action.target === 'string')
                anchor.target = action.target;
            if (action.click)
                clicks.push(anchor);
        }
        if (reply.result !== 0)
            event.preventDefault();
        for (const anchor of clicks)
            ownClick(anchor);
    }, true);
})();
)js"_s;

// %TOKEN% and %PREFIX% as above. A real mouse button or key pressed in the top-level document
// is told to the host before the page acts on it.
const QString kInputTemplate = uR"js((function () {
    'use strict';
    const token = %TOKEN%;
    const prefix = %PREFIX%;
    function tell(event) {
        if (event.isTrusted && window.top === window)
            window.prompt(prefix + JSON.stringify({ token: token, input: true }), '');
    }
    window.addEventListener('mousedown', tell, true);
    window.addEventListener('keydown', tell, true);
})();
)js"_s;

// The names must match those boundElement compares with. It tests for "id" and "class" and takes
// anything else as a tag name, so a new kind needs a branch there as well as here.
QString KindName(ElementEventTable::Binding binding) {
    switch (binding) {
    case ElementEventTable::Binding::kId:
        return u"id"_s;
    case ElementEventTable::Binding::kClassName:
        return u"class"_s;
    case ElementEventTable::Binding::kTag:
        return u"tag"_s;
    }
    // Reached only by a value outside the enumeration.
    return {};
}

// Draws 128 bits from the system's random source, so that a page cannot work the token out from
// earlier values.
QString NewToken() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    QString token;
    // Padding keeps each word at eight digits: 0x1f becomes "0000001f". The token is therefore 32
    // characters long whatever the values are.
    for (const quint32 word : words)
        token += QString::number(word, 16).rightJustified(8, u'0');
    return token;
}

// Compares without stopping at the first difference, so the time taken tells nothing.
bool SameToken(const QString& given, const QString& token) {
    // The loop below reads both strings at the same index, so unequal lengths must leave here. A
    // call without a token yields an empty string and ends here too.
    if (given.size() != token.size())
        return false;
    // Gathers the bits in which any pair of characters differs and stays 0 only when all are
    // equal; "a" (0x61) against "c" (0x63) leaves 0x02 set for good.
    char16_t difference = 0;
    for (qsizetype i = 0; i < token.size(); ++i)
        difference |= given.at(i).unicode() ^ token.at(i).unicode();
    return difference == 0;
}

// Turns one hit, as hitData in the script built it, into the surroundings a handler may ask for.
// The keys read here must stay the same as the keys written there.
ElementClick::Page PageOf(const QJsonObject& hit, const QString& documentAddress) {
    ElementClick::Page page;
    page.documentAddress = documentAddress;
    if (hit.value(u"anchor"_s).isObject())
        page.anchor = HtmlElement::FromJson(hit.value(u"anchor"_s).toObject());
    // A form without inputs arrives as an empty array and gives an empty list, while a null form
    // leaves formInputs unset, so a handler can tell the two apart.
    if (hit.value(u"form"_s).isArray()) {
        QList<HtmlElement> inputs;
        const QJsonArray form = hit.value(u"form"_s).toArray();
        for (const QJsonValue& input : form)
            inputs.append(HtmlElement::FromJson(input.toObject()));
        page.formInputs = inputs;
    }
    const QJsonObject fields = hit.value(u"fields"_s).toObject();
    for (auto field = fields.begin(); field != fields.end(); ++field)
        page.fields.insert(field.key(), HtmlElement::FromJson(field.value().toObject()));
    return page;
}

} // namespace

// The token is made once and kept for the table's life, so scripts inserted at the start stay
// valid for later documents.
ElementEventTable::ElementEventTable()
    : m_token(NewToken()) {}

// Entries are only ever appended, so the index a script already holds keeps naming the same entry.
// One element may match several entries, and each match becomes a hit of its own. The handler must
// be callable, as Dispatch calls it without a test.
void ElementEventTable::BindClick(Binding binding, const QString& name, Handler handler,
                                  const QStringList& fieldIds) {
    m_entries.append({binding, name, fieldIds, std::move(handler)});
}

// A snapshot of the table as it stands now: bind first, then ask for the text.
QString ElementEventTable::Script() const {
    QJsonArray bindings;
    for (const Entry& entry : m_entries) {
        // The page compares a tag binding with the lower-cased tagName, so "A" has to be sent as
        // "a". Ids and class names are case-sensitive and go out as they were given.
        const QString name = entry.binding == Binding::kTag ? entry.name.toLower() : entry.name;
        bindings.append(QJsonObject{{u"kind"_s, KindName(entry.binding)},
                                    {u"name"_s, name},
                                    {u"fields"_s, QJsonArray::fromStringList(entry.fieldIds)}});
    }
    QString script = kScriptTemplate;
    script.replace(u"%TOKEN%"_s, ScriptLiteral(m_token));
    script.replace(u"%PREFIX%"_s, ScriptLiteral(kPrefix));
    script.replace(u"%QUERY%"_s, ScriptLiteral(kHandlerQuery));
    // The bindings go in last, so a binding name that happens to contain %TOKEN% is not rewritten
    // by the replacements above.
    script.replace(u"%BINDINGS%"_s, ScriptLiteral(bindings));
    return script;
}

// Its calls bear the same prefix and token as a click's and so reach the same Dispatch, where the
// "input" flag sets them apart.
QString ElementEventTable::InputScript() const {
    QString script = kInputTemplate;
    script.replace(u"%TOKEN%"_s, ScriptLiteral(m_token));
    script.replace(u"%PREFIX%"_s, ScriptLiteral(kPrefix));
    return script;
}

// The page's own scripts share the world this runs in, so only the event name goes in and the
// token stays out.
QString ElementEventTable::HandlerWatchScript() {
    QString script = kHandlerWatchTemplate;
    script.replace(u"%QUERY%"_s, ScriptLiteral(kHandlerQuery));
    return script;
}

// The rule is asked at each trusted click, not once per document. Without a rule all documents are
// accepted.
void ElementEventTable::SetDocumentRule(DocumentRule rule) {
    m_documentRule = std::move(rule);
}

void ElementEventTable::SetInputHandler(InputHandler handler) {
    m_inputHandler = std::move(handler);
}

void ElementEventTable::NewDocument() {
    m_refusalLogged = false;
}

// The address is the one the listener read from location.href. A call that lacks "trusted" counts
// as untrusted, and the rule is then not asked.
bool ElementEventTable::Accepts(const QJsonObject& call) {
    const QString document = call.value(u"document"_s).toString();
    const bool trusted = call.value(u"trusted"_s).toBool();
    if (trusted && (!m_documentRule || m_documentRule(QUrl(document))))
        return true;
    // One line per document is enough: a page whose script clicks in a loop would otherwise flood
    // the log. NewDocument clears the flag.
    if (!m_refusalLogged) {
        m_refusalLogged = true;
        PageLog::Write(u"忽略网页点击（非用户操作或非本站网页）："_s, document);
    }
    return false;
}

// Looks at the prefix alone, so a true result says nothing about the token; Dispatch checks that.
bool ElementEventTable::IsHostCall(const QString& promptText) {
    return promptText.startsWith(kPrefix);
}

// Turns a call down in two ways: nullopt when the text is no valid call of this table,
// kIgnoredAnswer when the call is genuine but runs no click handler.
std::optional<QString> ElementEventTable::Dispatch(const QString& promptText) {
    if (!IsHostCall(promptText))
        return std::nullopt;
    // Broken JSON gives a null document and so an empty object, whose missing token fails the
    // check below. No separate parse test is needed.
    const QJsonDocument document =
        QJsonDocument::fromJson(QStringView(promptText).mid(kPrefix.size()).toUtf8());
    const QJsonObject call = document.object();
    if (!SameToken(call.value(u"token"_s).toString(), m_token))
        return std::nullopt;
    // This must come before Accepts: an input call carries neither "document" nor "trusted", so it
    // would be refused there and use up the document's one log line.
    if (call.value(u"input"_s).toBool()) {
        if (m_inputHandler)
            m_inputHandler();
        return kIgnoredAnswer;
    }
    if (!Accepts(call))
        return kIgnoredAnswer;
    const QString documentAddress = call.value(u"document"_s).toString();

    // One non-zero handler is enough to cancel the click, and a later 0 does not undo it: results
    // of 0, 5 and 0 give 1.
    int result = 0;
    QJsonArray actions;
    // The listener walks the bindings in order, so handlers run in the order they were bound.
    const QJsonArray hits = call.value(u"hits"_s).toArray();
    for (qsizetype i = 0; i < hits.size(); ++i) {
        const QJsonObject hit = hits.at(i).toObject();
        // A missing or non-integer index reads as -1 and is refused with those past the end,
        // before it can index m_entries.
        const qsizetype binding = hit.value(u"binding"_s).toInteger(-1);
        if (binding < 0 || binding >= m_entries.size())
            return std::nullopt;
        // The handler works on a copy of the page's state at the moment of the click. What it
        // wants changed is recorded in click and travels back as an action below.
        ElementClick click(HtmlElement::FromJson(hit.value(u"element"_s).toObject()),
                           PageOf(hit, documentAddress));
        if (m_entries.at(binding).handler(click) != 0)
            result = 1;
        // "hit" is the position in this call's hits, not the binding's index, because the script
        // looks up hits[action.hit]. When bindings 2 and 5 match, the actions carry 0 and 1.
        QJsonObject action{{u"hit"_s, i}, {u"click"_s, click.ClicksAnchor()}};
        // The key is left out when the handler set no target. The script tests for a string, so an
        // empty target is still applied.
        if (click.NewAnchorTarget())
            action.insert(u"target"_s, *click.NewAnchorTarget());
        actions.append(action);
    }
    const QJsonObject reply{{u"result"_s, result}, {u"actions"_s, actions}};
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}
