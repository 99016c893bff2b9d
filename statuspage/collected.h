#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace statuspage {

// One value line of a record.
struct TDataStr;
using PDataStr = TDataStr*;
struct TDataStr {
    std::string Text;
    PDataStr Next = nullptr;
};

// One record: the key of its header line and its value lines in file order.
struct TChain;
using PChain = TChain*;
struct TChain {
    std::string Key;
    std::int16_t Count = 0;
    PDataStr Values = nullptr;
    PChain Next = nullptr;
};

// "53.148": fixed point with exactly three decimals.
std::string RealText(double value);

// Writes the collected-values file and keeps it open for LoadCollected.
void WriteCollected();

// The records of the file, the last one first; nil for an empty file. The
// collected-values file that this run wrote is read back from the run's own
// copy (once), whatever now stands at its name.
PChain LoadCollected(const std::string& file_name);
PDataStr FindValues(PChain list, std::string_view key);
std::string GetValue(PChain list, std::string_view key);
void FreeChain(PChain list);

}  // namespace statuspage
