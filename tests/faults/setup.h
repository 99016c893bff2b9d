#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/layout.h"
#include "tests/support/sandbox.h"

namespace faults_setup {

// Names in the folder that begin with a dot: the fresh files of a run.
inline std::vector<std::string> FreshFiles(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::string name = e.path().filename();
        if (name.starts_with(".")) names.push_back(name);
    }
    return names;
}

inline const std::string kPage = std::string(common::layout::kWebDir) + "index.htm";

// A sandbox in which statuspage has everything it reads: fake tools, the
// client's files, an uptime and a template of a few markers.
inline void Lay() {
    sandbox::Reset();
    sandbox::FakeTool("ps",
                      "echo '  PID TTY          TIME CMD'; echo ' 4242 ?  01:02:03 setiathome'");
    sandbox::FakeTool("ifconfig", "echo ppp0; echo '  RX bytes:123 (1 KiB)  TX bytes:45 (1 KiB)'");
    sandbox::WriteScript(sandbox::Path("/usr/local/bin/sensors"),
                         "echo 'CPU Temp: +45.5 C'; echo 'CPU Fan: 2700 RPM'");
    sandbox::WriteFile(sandbox::Path(std::string(common::layout::kSetiDir) + "state.sah"),
                       "prog=0.5\n");
    sandbox::WriteFile(sandbox::Path(std::string(common::layout::kSetiDir) + "user_info.sah"),
                       "nresults=42\n");
    sandbox::WriteFile(sandbox::Path("/proc/uptime"), "93784.47 180000.25\n");
    std::string page_template = "<html>\n";
    for (int i = 0; i < 200; ++i)
        page_template += "<p>###(SETIRUNNING) ###(SETIPROG) [###(NETTRAN)] ###(CPURPM)</p>\n";
    page_template += "</html>\n";
    sandbox::WriteFile(sandbox::Path(std::string(common::layout::kTemplateDir) + "index.htm"),
                       page_template);
}

}  // namespace faults_setup
