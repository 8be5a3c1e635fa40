/*
 * Looks up a status code's display text in a short table, falling back to hexadecimal for the
 * rest.
 */
#include "net/http_status_text.h"

using namespace Qt::StringLiterals;

namespace {

struct StatusText {
    int code;
    const char16_t* text;
};

constexpr StatusText kTexts[] = {
    {200, u"请求成功，所请求信息在响应消息中返回"},
    {301, u"所请求的对象己永久性迁移"},
    {400, u"服务器无法理解相应请求的普通错误"},
    {404, u"服务器上不存在所请求的文档"},
    {405, u"服务器不支持的请求方法"},
    {500, u"未知的服务器错误"},
    {502, u"网关错误"},
    {503, u"超出服务器能力范围"},
};

} // namespace

QString HttpStatusText(int code) {
    for (const StatusText& entry : kTexts) {
        if (entry.code == code)
            return QString::fromUtf16(entry.text);
    }
    // 418 gives "0x1A2": toUpper works on the digits alone, so the prefix keeps its small x.
    return u"0x"_s + QString::number(static_cast<unsigned>(code), 16).toUpper();
}
