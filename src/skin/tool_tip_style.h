#pragma once

#include <QProxyStyle>

// The program's style with the tool tips' timing of its bars: a tip shows 200 ms after the
// mouse comes to rest. Everything else is the platform style's.
class ToolTipStyle final : public QProxyStyle {
    Q_OBJECT

public:
    static constexpr int kDelayMs = 200;

    // Installs the style on the application once; later calls keep it.
    static void Install();

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;

private:
    ToolTipStyle();
};
