/*
 * Wraps the application's style and answers the tool tip wake-up delay itself, passing other hints
 * on.
 */
#include "skin/tool_tip_style.h"

#include <QApplication>

// Creates a fresh base style by name, because setStyle() deletes the application's current one.
ToolTipStyle::ToolTipStyle()
    : QProxyStyle(QApplication::style()->name()) {}

void ToolTipStyle::Install() {
    if (qobject_cast<ToolTipStyle*>(QApplication::style()) == nullptr)
        QApplication::setStyle(new ToolTipStyle);
}

int ToolTipStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const {
    if (hint == SH_ToolTip_WakeUpDelay)
        return kDelayMs;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
