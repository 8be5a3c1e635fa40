#include "browser/element_event_table.h"

#include "browser/script_literal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <array>

using namespace Qt::StringLiterals;

namespace {

const QString kPrefix = u"velora-host-call:"_s;

// %TOKEN%, %PREFIX% and %BINDINGS% are replaced with JSON values. The listener describes the
// element of each binding the click concerns, asks the host, applies the anchor instructions
// of the answer and cancels the default action when the answer says so.
const QString kScriptTemplate = uR"js((function () {
    'use strict';
    const token = %TOKEN%;
    const prefix = %PREFIX%;
    const bindings = %BINDINGS%;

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
            hasOnClick: el.hasAttribute('onclick') || typeof el.onclick === 'function'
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
        const call = { token: token, document: location.href, hits: hits.map(hitData) };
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
            anchor.click();
    }, true);
})();
)js"_s;

QString KindName(ElementEventTable::Binding binding) {
    switch (binding) {
    case ElementEventTable::Binding::kId:
        return u"id"_s;
    case ElementEventTable::Binding::kClassName:
        return u"class"_s;
    case ElementEventTable::Binding::kTag:
        return u"tag"_s;
    }
    return {};
}

QString NewToken() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    QString token;
    for (const quint32 word : words)
        token += QString::number(word, 16).rightJustified(8, u'0');
    return token;
}

// Compares without stopping at the first difference, so the time taken tells nothing.
bool SameToken(const QString& given, const QString& token) {
    if (given.size() != token.size())
        return false;
    char16_t difference = 0;
    for (qsizetype i = 0; i < token.size(); ++i)
        difference |= given.at(i).unicode() ^ token.at(i).unicode();
    return difference == 0;
}

ElementClick::Page PageOf(const QJsonObject& hit, const QString& documentAddress) {
    ElementClick::Page page;
    page.documentAddress = documentAddress;
    if (hit.value(u"anchor"_s).isObject())
        page.anchor = HtmlElement::FromJson(hit.value(u"anchor"_s).toObject());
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

ElementEventTable::ElementEventTable()
    : m_token(NewToken()) {}

void ElementEventTable::BindClick(Binding binding, const QString& name, Handler handler,
                                  const QStringList& fieldIds) {
    m_entries.append({binding, name, fieldIds, std::move(handler)});
}

QString ElementEventTable::Script() const {
    QJsonArray bindings;
    for (const Entry& entry : m_entries) {
        const QString name = entry.binding == Binding::kTag ? entry.name.toLower() : entry.name;
        bindings.append(QJsonObject{{u"kind"_s, KindName(entry.binding)},
                                    {u"name"_s, name},
                                    {u"fields"_s, QJsonArray::fromStringList(entry.fieldIds)}});
    }
    QString script = kScriptTemplate;
    script.replace(u"%TOKEN%"_s, ScriptLiteral(m_token));
    script.replace(u"%PREFIX%"_s, ScriptLiteral(kPrefix));
    script.replace(u"%BINDINGS%"_s, ScriptLiteral(bindings));
    return script;
}

bool ElementEventTable::IsHostCall(const QString& promptText) {
    return promptText.startsWith(kPrefix);
}

std::optional<QString> ElementEventTable::Dispatch(const QString& promptText) const {
    if (!IsHostCall(promptText))
        return std::nullopt;
    const QJsonDocument document =
        QJsonDocument::fromJson(QStringView(promptText).mid(kPrefix.size()).toUtf8());
    const QJsonObject call = document.object();
    if (!SameToken(call.value(u"token"_s).toString(), m_token))
        return std::nullopt;
    const QString documentAddress = call.value(u"document"_s).toString();

    int result = 0;
    QJsonArray actions;
    const QJsonArray hits = call.value(u"hits"_s).toArray();
    for (qsizetype i = 0; i < hits.size(); ++i) {
        const QJsonObject hit = hits.at(i).toObject();
        const qsizetype binding = hit.value(u"binding"_s).toInteger(-1);
        if (binding < 0 || binding >= m_entries.size())
            return std::nullopt;
        ElementClick click(HtmlElement::FromJson(hit.value(u"element"_s).toObject()),
                           PageOf(hit, documentAddress));
        if (m_entries.at(binding).handler(click) != 0)
            result = 1;
        QJsonObject action{{u"hit"_s, i}, {u"click"_s, click.ClicksAnchor()}};
        if (click.NewAnchorTarget())
            action.insert(u"target"_s, *click.NewAnchorTarget());
        actions.append(action);
    }
    const QJsonObject reply{{u"result"_s, result}, {u"actions"_s, actions}};
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}
