#pragma once

#include "browser/html_element.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// One click on a bound element, as its handler sees it: the element, its nearest anchor and
// form, the other elements the binding asked for, and what the handler wants done to the
// anchor before the click goes on.
class ElementClick final {
public:
    struct Page {
        // The address of the document (or frame) that holds the element.
        QString documentAddress;
        std::optional<HtmlElement> anchor;
        // The input elements of the nearest enclosing form, in document order; none without a
        // form.
        std::optional<QList<HtmlElement>> formInputs;
        // The elements the binding asked for, by id; an id the page lacks is missing.
        QHash<QString, HtmlElement> fields;
    };

    ElementClick(HtmlElement element, Page page);

    const HtmlElement& Element() const { return m_element; }
    const QString& DocumentAddress() const { return m_page.documentAddress; }
    // The element itself when it is an anchor, else its nearest anchor ancestor; null for none.
    const HtmlElement* Anchor() const;
    const QList<HtmlElement>* FormInputs() const;
    const HtmlElement* Field(const QString& id) const;

    // Gives the anchor a new target frame before the click goes on.
    void SetAnchorTarget(const QString& target);
    // Clicks the anchor itself once this click has been handled.
    void ClickAnchor();

    const std::optional<QString>& NewAnchorTarget() const { return m_newAnchorTarget; }
    bool ClicksAnchor() const { return m_clickAnchor; }

private:
    HtmlElement m_element;
    Page m_page;
    std::optional<QString> m_newAnchorTarget;
    bool m_clickAnchor = false;
};
