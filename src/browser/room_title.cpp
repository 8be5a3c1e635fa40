/*
 * Cuts the heading's text out of the HTML, strips its tags, and adds the room number from the
 * address when the name has no opening full-width bracket.
 */
#include "browser/room_title.h"

using namespace Qt::StringLiterals;

namespace {

const QString kOpenBracket = u"（"_s;
const QString kCloseBracket = u"）"_s;

// The engine writes tag names in lower case, the platform's browser in capitals: the tags are
// found in either.
const QString kOpenTag = u"<h3>"_s;
const QString kCloseTag = u"</h3>"_s;

QString WithoutMarkup(QString text) {
    for (;;) {
        const qsizetype open = text.indexOf(u'<');
        const qsizetype close = text.indexOf(u'>');
        if (open < 0 || close <= open)
            return text;
        // This overload removes by text, not position, so identical tags go in one pass.
        text.remove(text.mid(open, close - open + 1));
    }
}

} // namespace

std::optional<QString> RoomTitleFrom(const QString& watchUserHtml, const QString& pageAddress) {
    const qsizetype start = watchUserHtml.indexOf(kOpenTag, 0, Qt::CaseInsensitive);
    const qsizetype end = watchUserHtml.indexOf(kCloseTag, 0, Qt::CaseInsensitive);
    if (end - start <= 0)
        return std::nullopt;
    const qsizetype length = end - start - kOpenTag.size();
    QString title =
        WithoutMarkup(length > 0 ? watchUserHtml.mid(start + kOpenTag.size(), length) : QString());
    // A name Abc with an address ending in /123 becomes Abc（123）; an address without a slash is
    // put in whole.
    if (!title.contains(kOpenBracket))
        title += kOpenBracket + pageAddress.mid(pageAddress.lastIndexOf(u'/') + 1) + kCloseBracket;
    return title;
}
