/*
 * Adds the no-sandbox switch to the engine's flag variable in this process's environment when it
 * runs as root, then logs that.
 */
#include "core/engine_sandbox.h"

#include "core/log.h"
#include "platform/super_user.h"

#include <QByteArray>
#include <QByteArrayList>

using namespace Qt::StringLiterals;

namespace {

constexpr char kFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
constexpr char kNoSandbox[] = "--no-sandbox";

} // namespace

void SwitchOffEngineSandboxForSuperUser() {
    if (!Platform::RunsAsSuperUser())
        return;
    const QByteArray flags = qgetenv(kFlagsVariable);
    // Whole words are compared; flags already set are kept and the switch goes behind them.
    if (!flags.split(' ').contains(kNoSandbox))
        qputenv(kFlagsVariable,
                flags.isEmpty() ? QByteArray(kNoSandbox) : flags + ' ' + kNoSandbox);
    WriteLine(u"以root身份运行，已关闭浏览器沙箱"_s);
}
