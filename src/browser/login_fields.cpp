/*
 * Picks the login values out of the inputs of the clicked element's form in one pass.
 */
#include "browser/login_fields.h"

#include "browser/element_click.h"

using namespace Qt::StringLiterals;

std::optional<LoginFields> FindLoginFields(const ElementClick& click) {
    const QList<HtmlElement>* inputs = click.FormInputs();
    if (!inputs)
        return std::nullopt;
    LoginFields fields;
    for (const HtmlElement& input : *inputs) {
        // Until both are filled, a later input replaces an earlier one even with an empty value:
        // texts "ann" and "", then password "x", find nothing.
        if (input.type == u"text"_s)
            fields.userName = input.value;
        else if (input.type == u"password"_s)
            fields.password = input.value;
        if (!fields.userName.isEmpty() && !fields.password.isEmpty())
            return fields;
    }
    return std::nullopt;
}
