#include "ui/normal_window_size.h"

#include <algorithm>

namespace {

constexpr int kPercentOfScreen = 80;

int NormalExtent(int available, int minimum) {
    return std::clamp(available * kPercentOfScreen / 100, std::min(minimum, available), available);
}

} // namespace

QSize NormalWindowSize(const QSize& available, const QSize& minimum) {
    return {NormalExtent(available.width(), minimum.width()),
            NormalExtent(available.height(), minimum.height())};
}
