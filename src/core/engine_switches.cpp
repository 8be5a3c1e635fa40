#include "core/engine_switches.h"

#include <QByteArrayList>

namespace {

constexpr char kFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
constexpr char kRendererLimit[] = "--renderer-process-limit=3";

QByteArray SwitchName(const QByteArray& engineSwitch) {
    const qsizetype equals = engineSwitch.indexOf('=');
    return equals < 0 ? engineSwitch : engineSwitch.left(equals);
}

} // namespace

void AddEngineSwitch(const QByteArray& engineSwitch) {
    const QByteArray flags = qgetenv(kFlagsVariable);
    const QByteArray name = SwitchName(engineSwitch);
    for (const QByteArray& present : flags.split(' ')) {
        if (SwitchName(present) == name)
            return;
    }
    qputenv(kFlagsVariable, flags.isEmpty() ? engineSwitch : flags + ' ' + engineSwitch);
}

void LimitEngineRenderers() {
    AddEngineSwitch(kRendererLimit);
}
