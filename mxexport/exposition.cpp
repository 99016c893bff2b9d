#include "mxexport/exposition.h"

#include <array>
#include <charconv>
#include <string_view>

namespace mxexport {
namespace {

struct Family {
    std::string_view name;  // of the family; the text format names counters' samples _total
    std::string_view type;
    std::string_view unit;  // OpenMetrics only; empty: none
    std::string_view help;
};

constexpr Family kReceive{"moxbrel_ppp_receive_bytes", "counter", "bytes",
                          "Bytes received on " MOXBREL_INTERFACE
                          ", as the traffic log counts them."};
constexpr Family kTransmit{"moxbrel_ppp_transmit_bytes", "counter", "bytes",
                           "Bytes transmitted on " MOXBREL_INTERFACE
                           ", as the traffic log counts them."};
constexpr Family kUp{"moxbrel_ppp_up", "gauge", "",
                     "1 when the traffic sample found the link's counters, 0 when the link was "
                     "down."};
constexpr Family kTemperature{"moxbrel_temperature_celsius", "gauge", "celsius",
                              "Temperature of each sensor in whole degrees, as the temperature "
                              "log holds it."};
// Written only in the text form, whose samples carry no timestamps; in the history each sample has
// its own stamp.
constexpr Family kLastSample{"moxbrel_last_sample_timestamp_seconds", "gauge", "seconds",
                             "Stamp of the newest sample of each log, seconds since the epoch."};

// Label k belongs to Temps[k] of a temperature reading, so the order here must stay that of the
// array.
constexpr std::array<std::string_view, 3> kSensors{"{sensor=\"cpu\"}", "{sensor=\"board\"}",
                                                   "{sensor=\"temp3\"}"};

// The longest 64-bit value, -9223372036854775808, takes 20 characters, so 24 are enough and the
// error code needs no check.
void Number(std::string& out, std::int64_t value) {
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, end);
}

// The sample name of a family in the text format: counters end in _total.
std::string TextName(const Family& f) {
    std::string name(f.name);
    if (f.type == "counter") name += "_total";
    return name;
}

// The text format ties HELP and TYPE to the samples by name, so a counter's header carries _total
// too; OpenMetricsHeader names the bare family instead.
void TextHeader(std::string& out, const Family& f) {
    const std::string name = TextName(f);
    out.append("# HELP ").append(name).append(" ").append(f.help).append("\n");
    out.append("# TYPE ").append(name).append(" ").append(f.type).append("\n");
}

void TextSample(std::string& out, const Family& f, std::string_view labels, std::int64_t value) {
    out.append(TextName(f)).append(labels).append(" ");
    Number(out, value);
    out += '\n';
}

void OpenMetricsHeader(std::string& out, const Family& f) {
    out.append("# TYPE ").append(f.name).append(" ").append(f.type).append("\n");
    // OpenMetrics wants the unit to be the last part of the family name, as "bytes" is in
    // moxbrel_ppp_receive_bytes; a new family with a unit must be named that way.
    if (!f.unit.empty())
        out.append("# UNIT ").append(f.name).append(" ").append(f.unit).append("\n");
    out.append("# HELP ").append(f.name).append(" ").append(f.help).append("\n");
}

// One family's samples in OpenMetrics: `value` gives the sample of a
// reading, or nothing for a reading that leaves the series out.
template <class Reading, class Value>
void OpenMetricsSeries(std::string& out, std::string_view sample_name, std::string_view labels,
                       const std::vector<Reading>& readings, std::int64_t since, Value value,
                       const Flush& flush, std::size_t piece) {
    std::string head(sample_name);
    head += labels;
    head += ' ';
    for (const Reading& r : readings) {
        if (r.Stamp < since) continue;
        // A reading without a value leaves a gap in the series instead of a made-up number.
        const std::optional<std::int64_t> v = value(r);
        if (!v) continue;
        // A finished line has name and labels, value, then stamp:
        // moxbrel_temperature_celsius{sensor="cpu"} 41 1700000000.
        out += head;
        Number(out, *v);
        out += ' ';
        Number(out, r.Stamp);
        out += '\n';
        // Checked only after a whole line, so a piece never ends inside a sample and may run past
        // `piece` by part of one. Whatever flush leaves in the buffer is handed over again with
        // the next piece.
        if (out.size() >= piece) flush(out);
    }
}

std::optional<std::int64_t> Reading(logs::Number value) {
    if (value == kFailedReading) return std::nullopt;
    return value;
}

}  // namespace

std::string TextfileExposition(const Newest& newest) {
    std::string out;
    if (const auto& t = newest.traffic) {
        if (HasCounts(*t)) {
            TextHeader(out, kReceive);
            TextSample(out, kReceive, "", t->RxBytes);
            TextHeader(out, kTransmit);
            TextSample(out, kTransmit, "", t->TxBytes);
        }
        TextHeader(out, kUp);
        TextSample(out, kUp, "", HasCounts(*t) ? 1 : 0);
    }
    if (const auto& t = newest.temperature) {
        bool any = false;
        for (logs::Number temp : t->Temps)
            any = any || temp != kFailedReading;
        if (any) TextHeader(out, kTemperature);
        for (std::size_t k = 0; k < kSensors.size(); ++k) {
            if (t->Temps[k] != kFailedReading)
                TextSample(out, kTemperature, kSensors[k], t->Temps[k]);
        }
    }
    if (newest.traffic || newest.temperature) TextHeader(out, kLastSample);
    if (newest.traffic) TextSample(out, kLastSample, "{log=\"traffic\"}", newest.traffic->Stamp);
    if (newest.temperature)
        TextSample(out, kLastSample, "{log=\"temperature\"}", newest.temperature->Stamp);
    return out;
}

void WriteTextfile(const Newest& newest, const Flush& flush) {
    std::string text = TextfileExposition(newest);
    flush(text);
}

void WriteOpenMetrics(const History& history, std::optional<std::int64_t> since, const Flush& flush,
                      std::size_t piece) {
    // Without a limit the lowest 64-bit value stands in, which no 32-bit stamp is below.
    const std::int64_t from = since.value_or(INT64_MIN);
    std::string out;
    // The extra 256 bytes take the sample line that carries the buffer past `piece`.
    out.reserve(piece + 256);
    // OpenMetrics does not allow families to be interleaved, so each one writes its header and all
    // its samples before the next begins, at the price of another pass over the history.
    auto family = [&](const Family& f, auto each) {
        OpenMetricsHeader(out, f);
        each();
    };
    const std::string receive = std::string(kReceive.name) + "_total";
    const std::string transmit = std::string(kTransmit.name) + "_total";
    // A family is declared even where the window holds no sample of it: a
    // declaration without samples is valid, and the backfill sees the same
    // families every time.
    if (!history.traffic.empty()) {
        family(kReceive, [&] {
            OpenMetricsSeries(
                out, receive, "", history.traffic, from,
                [](const TrafficReading& r) {
                    return HasCounts(r) ? std::optional<std::int64_t>(r.RxBytes) : std::nullopt;
                },
                flush, piece);
        });
        family(kTransmit, [&] {
            OpenMetricsSeries(
                out, transmit, "", history.traffic, from,
                [](const TrafficReading& r) {
                    return HasCounts(r) ? std::optional<std::int64_t>(r.TxBytes) : std::nullopt;
                },
                flush, piece);
        });
        // Unlike the two counters, this family has a sample for every reading in the window, also
        // where the link was down.
        family(kUp, [&] {
            OpenMetricsSeries(
                out, kUp.name, "", history.traffic, from,
                [](const TrafficReading& r) {
                    return std::optional<std::int64_t>(HasCounts(r) ? 1 : 0);
                },
                flush, piece);
        });
    }
    if (!history.temperature.empty()) {
        family(kTemperature, [&] {
            // The sensor is the outer loop: one sensor's whole history comes before the next
            // one's, which keeps each series together and its stamps rising.
            for (std::size_t k = 0; k < kSensors.size(); ++k) {
                OpenMetricsSeries(
                    out, kTemperature.name, kSensors[k], history.temperature, from,
                    [k](const TemperatureReading& r) { return Reading(r.Temps[k]); }, flush, piece);
            }
        });
    }
    // The format requires this line at the very end; the flush after it hands over what the full
    // pieces left behind.
    out += "# EOF\n";
    flush(out);
}

}  // namespace mxexport
