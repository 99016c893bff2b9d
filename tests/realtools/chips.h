#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/tempdir.h"

// One fake chip for the real lm-sensors: a hwmon folder of name, readings
// (tempK_input in millidegrees, fanK_input in RPM) and driver labels.
struct Chip {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;
};

inline const Chip kCoretemp = {"coretemp",
                               {{"temp1_input", "47000"},
                                {"temp1_label", "Package id 0"},
                                {"temp1_max", "84000"},
                                {"temp2_input", "44000"},
                                {"temp2_label", "Core 0"}}};
inline const Chip kK10temp = {"k10temp", {{"temp1_input", "47250"}, {"temp1_label", "Tctl"}}};
// The board chip with a CPUTIN reading that must not be taken for the CPU.
inline const Chip kNuvoton = {"nct6798",
                              {{"temp1_input", "31000"},
                               {"temp1_label", "SYSTIN"},
                               {"temp2_input", "55000"},
                               {"temp2_label", "CPUTIN"},
                               {"temp3_input", "39000"},
                               {"temp3_label", "AUXTIN0"},
                               {"fan1_input", "903"},
                               {"fan2_input", "2721"},
                               {"fan2_min", "300"}}};

// Lays out the chips as hwmon0, hwmon1, ... in `tree`.
inline void FakeHwmon(const TempDir& tree, const std::vector<Chip>& chips) {
    for (std::size_t i = 0; i < chips.size(); ++i) {
        std::string dir = tree / ("hwmon" + std::to_string(i));
        sandbox::WriteFile(dir + "/name", chips[i].name + "\n");
        for (const auto& [file, value] : chips[i].files)
            sandbox::WriteFile(dir + "/" + file, value + "\n");
    }
}
