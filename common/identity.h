#pragma once

#include <string>
#include <string_view>

namespace common {

// Started as root (effective user id 0), the run becomes the user and group
// that own `home`, the panel's home folder, with no supplementary groups,
// when that owner is not root: whatever it then reads or writes, through a
// link of the user's too, it does with the user's rights only, and the files
// it creates are the user's. A run that is not root, and a home that is
// missing or owned by root, stay as they are: there is no one else to be.
// A change that fails, or that could be undone, and a home that cannot be
// looked at for another reason than being missing, end the run by the
// failure convention ("Runtime error 1 at setuid /home/tovik") before
// anything is touched.
void BecomeHomeOwner(const std::string& home);

// Once BecomeHomeOwner has given up root's rights, the line that says whose
// rights the run has ("This run as root ran as tovik, the owner of
// /home/tovik.", with its line feed), which a failure of permission adds to
// its own: root asked, the user was refused. Empty otherwise. It needs no
// memory.
std::string_view RanAsHomeOwner();

// Whether BecomeHomeOwner(home) gives up root's rights for another user's.
bool BecomesHomeOwner(const std::string& home);

}  // namespace common
