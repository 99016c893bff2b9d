// Placeholder: the settings reader replaces this file.
#include "common/settings.h"

#include "common/layout.h"

namespace common {

Settings LoadSettings(const std::string&, std::vector<SettingsProblem>*) {
    Settings settings;
    settings.interface = MOXBREL_INTERFACE;
    return settings;
}

}  // namespace common
