#include "ui/window_stacking.h"

#include <QGuiApplication>

using namespace Qt::StringLiterals;

bool WindowStacking::CanKeepOnTop(const QString& platformName) {
    // The Wayland plugins are "wayland" and its variants ("wayland-egl", ...).
    return !platformName.startsWith(u"wayland"_s);
}

bool WindowStacking::CanKeepOnTop() {
    return CanKeepOnTop(QGuiApplication::platformName());
}
