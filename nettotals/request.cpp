#include "nettotals/request.h"

#include <string>
#include <string_view>

#include "common/fail.h"
#include "common/logs/traffic.h"

namespace nettotals {
namespace {

// Digits only, 1 to `most`.
int Count(const common::Option& option, const std::string& text, int most) {
    std::string_view rest = text;
    logs::Number n = 0;
    if (text.empty() || text[0] == '-' || !logs::ReadNumber(rest, n) || !rest.empty() || n < 1 ||
        n > most)
        common::FailWithMessage("Option " + std::string(option.name) + " needs " +
                                    std::string(option.value_name) + " from 1 to " +
                                    std::to_string(most) + ", not \"" + text + "\".",
                                2);
    return static_cast<int>(n);
}

}  // namespace

Request SettleRequest(const common::Parameters& parameters) {
    const auto& rest = parameters.Rest();
    if (rest.size() > 1)
        common::FailWithMessage(
            "Unknown parameter \"" + rest[1] +
                "\" (could be --json, --html, --days N, --months N or -o FILE).",
            2);
    Request request;
    if (parameters.Has(kJsonOption.name) && parameters.Has(kHtmlOption.name))
        common::FailWithMessage("Options --json and --html ask for two forms; give one.", 2);
    if (parameters.Has(kJsonOption.name)) request.form = Form::kJson;
    if (parameters.Has(kHtmlOption.name)) request.form = Form::kHtml;
    // A hundred years either way.
    if (const std::string* days = parameters.Value(kDaysOption.name))
        request.days = Count(kDaysOption, *days, 36525);
    if (const std::string* months = parameters.Value(kMonthsOption.name))
        request.months = Count(kMonthsOption, *months, 1200);
    return request;
}

}  // namespace nettotals
