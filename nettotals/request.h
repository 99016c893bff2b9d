#pragma once

#include "common/output.h"

namespace nettotals {

inline constexpr common::Option kJsonOption{"--json", ""};
inline constexpr common::Option kHtmlOption{"--html", ""};
inline constexpr common::Option kDaysOption{"--days", "", true, "a number of days"};
inline constexpr common::Option kMonthsOption{"--months", "", true, "a number of months"};
inline constexpr common::Option kOptions[] = {kJsonOption, kHtmlOption, kDaysOption, kMonthsOption,
                                              common::kOutputOption};

enum class Form { kText, kJson, kHtml };

struct Request {
    Form form = Form::kText;
    int days = 30;
    int months = 12;
};

// The request the options make; a wrong one ends the run with exit status
// 2 and a line naming the problem.
Request SettleRequest(const common::Parameters& parameters);

}  // namespace nettotals
