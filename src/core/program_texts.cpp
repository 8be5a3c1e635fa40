/*
 * Builds the login caption on the program name, so a rename changes both.
 */
#include "core/program_texts.h"

using namespace Qt::StringLiterals;

QString ProgramName() {
    return u"星幕秀场"_s;
}

QString LoginCaption() {
    return ProgramName() + u"－用户登录"_s;
}
