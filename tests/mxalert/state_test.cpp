#include <gtest/gtest.h>

#include <string>

#include "common/alertstate.h"

namespace {

const std::string kWhole =
    "mxalert state 1\n"
    "next 17\n"
    "failing command\n"
    "settings 5614879452311843637\n"
    "condition cpu holding 1798859640 0 cpu temperature 83 °C, limit 80, since 2027-01-02 03:14 UTC\n"
    "condition link starting 1798859700 0 -\n"
    "condition fan clearing 1798859640 1798859760 cpu fan 0 rpm at cpu temperature 45 °C, since x\n"
    "kept 16 ALERT cpu temperature 83 °C, limit 80, since 2027-01-02 03:14 UTC\n"
    "end\n";

TEST(AlertState, AWholeStateReadsBackAsWritten) {
    const auto state = common::ParseAlertState(kWhole);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->next, 17u);
    EXPECT_TRUE(state->command_failing);
    EXPECT_FALSE(state->heartbeat_failing);
    EXPECT_EQ(state->settings_said, 5614879452311843637u);
    ASSERT_EQ(state->conditions.size(), 3u);
    EXPECT_EQ(state->conditions[2].clear_since, 1798859760);
    ASSERT_EQ(state->kept.size(), 1u);
    EXPECT_EQ(state->kept[0].number, 16u);
    EXPECT_EQ(common::AlertStateText(*state), kWhole);
    EXPECT_EQ(common::HoldingConditions(*state),
              (std::vector<std::string>{"cpu temperature 83 °C, limit 80, since 2027-01-02 03:14 UTC",
                                        "cpu fan 0 rpm at cpu temperature 45 °C, since x"}));
}

TEST(AlertState, AnythingButAWholeStateIsNone) {
    const auto replaced = [](std::string from, std::string to) {
        std::string text = kWhole;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string cases[] = {
        "",
        kWhole.substr(0, kWhole.size() - 1),  // torn in its last line
        kWhole.substr(0, kWhole.size() - 4),
        kWhole.substr(0, 40),
        kWhole + "next 3\n",  // after its end
        replaced("mxalert state 1", "mxalert state 2"),
        replaced("next 17", "next -1"),
        replaced("next 17", "next 17x"),
        replaced("failing command", "failing everything"),
        replaced("settings 5614879452311843637", "settings"),
        replaced("holding", "burning"),
        replaced("condition link", "condition Link"),
        replaced("starting 1798859700 0 -", "starting 1798859700 0 text"),
        replaced("1798859700", "-5"),
        replaced("condition fan", "condition cpu"),  // twice
        replaced("limit 80, since 2027-01-02 03:14 UTC\ncondition", "limit 80\x1b[2J\ncondition"),
        replaced("kept 16 ", "kept x "),
        replaced("kept 16 ALERT cpu temperature 83 °C, limit 80, since 2027-01-02 03:14 UTC", "kept 16"),
        replaced("\nend\n", "\nend\r\n"),
        "\n",
        std::string(1000, 'x') + "\n",
    };
    for (const std::string& c : cases)
        EXPECT_FALSE(common::ParseAlertState(c)) << c;
    std::string many = "mxalert state 1\n";
    for (int i = 0; i < 101; ++i)
        many += "kept " + std::to_string(i) + " ALERT x\n";
    EXPECT_FALSE(common::ParseAlertState(many + "end\n"));
}

}  // namespace
