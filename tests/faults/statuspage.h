#pragma once

#include <string>

#include "tests/support/sandbox.h"

// A sandbox in which statuspage has everything it reads: fake tools, the
// client's files, an uptime and a template of a few markers.
namespace statuspage_setup {

inline const std::string kPage = "/var/www/htdocs/moxbrel/index.htm";

inline void Lay() {
    sandbox::Reset();
    sandbox::FakeTool("ps",
                      "echo '  PID TTY          TIME CMD'; echo ' 4242 ?  01:02:03 setiathome'");
    sandbox::FakeTool("ifconfig", "echo ppp0; echo '  RX bytes:123 (1 KiB)  TX bytes:45 (1 KiB)'");
    sandbox::WriteScript(sandbox::Path("/usr/local/bin/sensors"),
                         "echo 'CPU Temp: +45.5 C'; echo 'CPU Fan: 2700 RPM'");
    sandbox::WriteFile(sandbox::Path("/home/tovik/SETI/state.sah"), "prog=0.5\n");
    sandbox::WriteFile(sandbox::Path("/home/tovik/SETI/user_info.sah"), "nresults=42\n");
    sandbox::WriteFile(sandbox::Path("/proc/uptime"), "93784.47 180000.25\n");
    std::string page_template = "<html>\n";
    for (int i = 0; i < 200; ++i)
        page_template += "<p>###(SETIRUNNING) ###(SETIPROG) [###(NETTRAN)] ###(CPURPM)</p>\n";
    page_template += "</html>\n";
    sandbox::WriteFile(sandbox::Path("/home/tovik/develop/moxbrel/data/index.htm"), page_template);
}

}  // namespace statuspage_setup
