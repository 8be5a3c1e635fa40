#include "core/engine_sandbox.h"

#include "core/engine_switches.h"
#include "core/log.h"
#include "platform/super_user.h"

using namespace Qt::StringLiterals;

void SwitchOffEngineSandboxForSuperUser() {
    if (!Platform::RunsAsSuperUser())
        return;
    AddEngineSwitch(QByteArrayLiteral("--no-sandbox"));
    WriteLine(u"以root身份运行，已关闭浏览器沙箱"_s);
}
