/*
 * Gives a click handler pointers into the click's own copy of the page data, and keeps what the
 * handler wants done to the anchor for the caller to read afterwards.
 */
#include "browser/element_click.h"

#include <utility>

ElementClick::ElementClick(HtmlElement element, Page page)
    : m_element(std::move(element))
    , m_page(std::move(page)) {}

const HtmlElement* ElementClick::Anchor() const {
    return m_page.anchor ? &*m_page.anchor : nullptr;
}

const QList<HtmlElement>* ElementClick::FormInputs() const {
    return m_page.formInputs ? &*m_page.formInputs : nullptr;
}

const HtmlElement* ElementClick::Field(const QString& id) const {
    const auto found = m_page.fields.constFind(id);
    return found == m_page.fields.constEnd() ? nullptr : &*found;
}

void ElementClick::SetAnchorTarget(const QString& target) {
    // The copy changes too, so a later Anchor() call on this click sees the new target.
    if (m_page.anchor)
        m_page.anchor->target = target;
    m_newAnchorTarget = target;
}

void ElementClick::ClickAnchor() {
    m_clickAnchor = true;
}
