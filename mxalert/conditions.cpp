#include "mxalert/conditions.h"

#include <cstdio>

#include "common/counting.h"

namespace mxalert {

using Phase = common::AlertCondition::Phase;

std::string MomentText(std::int64_t moment, bool days_utc) {
    const std::string text = counting::MinuteText(moment, days_utc);
    return text.empty() ? std::to_string(moment) : text;
}

std::string LastedText(std::int64_t seconds) {
    const long long minutes = seconds < 0 ? 0 : seconds / 60;
    const long long m = minutes % 60, h = minutes / 60 % 24, d = minutes / 1440;
    char text[64];
    if (d > 0)
        std::snprintf(text, sizeof text, "%lld d %lld h %02lld min", d, h, m);
    else if (h > 0)
        std::snprintf(text, sizeof text, "%lld h %02lld min", h, m);
    else
        std::snprintf(text, sizeof text, "%lld min", m);
    return text;
}

std::vector<std::string> Advance(common::AlertState& state, const std::vector<Observation>& seen,
                                 std::int64_t now, bool days_utc) {
    std::vector<std::string> messages;
    std::vector<common::AlertCondition> next;
    const auto known = [&](const std::string& key) -> common::AlertCondition* {
        for (common::AlertCondition& c : state.conditions)
            if (c.key == key) return &c;
        return nullptr;
    };
    // One step of one condition; `text` is the run's reading.
    const auto step = [&](common::AlertCondition* was, const std::string& key,
                          std::optional<bool> holds, const std::string& text,
                          std::int64_t since) {
        if (!holds) {  // a failed reading changes nothing
            if (was != nullptr) next.push_back(*was);
            return;
        }
        if (was == nullptr) {
            if (*holds) next.push_back({key, Phase::kStarting, since, 0, ""});
            return;
        }
        common::AlertCondition c = *was;
        if (c.phase == Phase::kStarting) {
            if (!*holds) return;
            c.phase = Phase::kHolding;
            c.text = text + ", since " + MomentText(c.since, days_utc);
            messages.push_back("ALERT " + c.text);
        } else if (*holds) {
            c.phase = Phase::kHolding;
        } else if (c.phase == Phase::kHolding) {
            c.phase = Phase::kClearing;
            c.clear_since = now;
        } else {
            messages.push_back("CLEARED " + text + ", lasted " +
                               LastedText(c.clear_since - c.since) + " since " +
                               MomentText(c.since, days_utc));
            return;
        }
        next.push_back(std::move(c));
    };
    for (const Observation& o : seen)
        step(known(o.key), o.key, o.holds, o.text, o.since.value_or(now));
    // A condition no longer watched (its setting changed) clears as any does.
    for (common::AlertCondition& c : state.conditions) {
        bool observed = false;
        for (const Observation& o : seen)
            if (o.key == c.key) observed = true;
        if (observed) continue;
        // Its last alert's reading, without the moment it began.
        const std::size_t at = c.text.rfind(", since ");
        step(&c, c.key, false, c.text.substr(0, at), now);
    }
    state.conditions = std::move(next);
    return messages;
}

}  // namespace mxalert
