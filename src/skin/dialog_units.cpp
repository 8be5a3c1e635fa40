/*
 * Scales dialog units to pixels in integer arithmetic, each coordinate and extent on its own,
 * through one shared rounding helper.
 */
#include "skin/dialog_units.h"

using namespace Qt::StringLiterals;

namespace {

// value * numerator / denominator rounded half away from zero.
int MulDiv(int value, int numerator, int denominator) {
    const qint64 product = qint64(value) * numerator;
    // Half the divisor is added away from zero before the truncating division: Y(14) is (182 + 4)
    // / 8 = 23, and Y(-14) is -23.
    const qint64 half = denominator / 2;
    return int(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

} // namespace

int DialogUnits::X(int units) {
    return MulDiv(units, kBaseWidth, 4);
}

int DialogUnits::Y(int units) {
    return MulDiv(units, kBaseHeight, 8);
}

QRect DialogUnits::Rect(int x, int y, int width, int height) {
    return {X(x), Y(y), X(width), Y(height)};
}

QSize DialogUnits::Size(int width, int height) {
    return {X(width), Y(height)};
}

QFont DialogUnits::Font() {
    QFont font(u"MS Shell Dlg 2"_s);
    font.setPixelSize(11);
    return font;
}
