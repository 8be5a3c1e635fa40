#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

// The one conversion of dialog units to pixels. Dialogs are laid out in units of the dialog
// font ("MS Shell Dlg 2", 8 pt at 96 DPI), whose base units are an average character width of
// 6 pixels and a character height of 13 pixels: 4 horizontal units make one average width and
// 8 vertical units one character height, so a 50 by 14 unit button is 75 by 23 pixels.
// Each value converts on its own with rounding half away from zero, as the platform's dialog
// manager converts a template's control places, so controls of one size stay one size
// wherever they are placed.
class DialogUnits final {
public:
    static constexpr int kBaseWidth = 6;
    static constexpr int kBaseHeight = 13;

    DialogUnits() = delete;

    // The dialog font itself: 8 points at 96 DPI are 11 pixels.
    static QFont Font();

    static int X(int units);
    static int Y(int units);
    // A control rectangle given as left, top, width and height in dialog units.
    static QRect Rect(int x, int y, int width, int height);
    // A size on its own, such as a dialog's client area.
    static QSize Size(int width, int height);
};
