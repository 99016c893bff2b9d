#pragma once

#include <span>
#include <string>

namespace common {

// The rule of a folder that nobody but root can change, and the walk that
// applies it from / down to the folder that holds a file, a relative file
// from the working folder on. A folder passes when root owns it, no group
// but gid 0 may write it, and no one else may write it; a sticky folder of
// root's (/tmp) passes on the way, as nobody else may rename or remove what
// is root's in it. The walk uses lstat alone and follows each link itself,
// only one of root's, judging the folders its target leads through as well.
struct FolderRule {
    // A sticky folder of root's passes as the file's own folder too.
    bool sticky_last = false;
    // A folder of a system account (uid below 1000) passes on the way.
    bool system_accounts_on_the_way = false;
};

struct FolderWalk {
    enum End {
        kPasses,   // every folder passed; `folder` is the file's own, free of links
        kMissing,  // `folder` is not there, or no folder: the walk ends there
        kFails,    // `folder` fails the rule, for the reason `why`
        kError,    // `operation` on `folder` failed with `err`
    };
    End end = kPasses;
    std::string folder;
    std::string why;
    int err = 0;
    std::string operation;
};

FolderWalk WalkToFolderOf(const std::string& file, FolderRule rule);

// A run that stays root (started as root, with the home folder missing or
// root's: BecomeHomeOwner found no one to become) reads and writes the
// panel's files with root's rights, so it works only where nobody but root
// can change anything. Every folder on the way to each of `files` (the
// panel's files outside /tmp that the program reads or writes), from / down
// to the file's own folder, must belong to root and be writable by no group
// but gid 0 and by no one else. A folder that is not there (yet) is no
// matter; the walk ends there. A link on the way is followed only when it is
// root's, and the folders its target leads through must pass as well. A
// sticky folder of root's (/tmp) passes on the way, as nobody else may
// rename or remove what is root's in it, but never as the folder that holds
// one of `files`, whose fixed names anyone could take there. The first
// folder that fails ends the run with exit status 1 and one line on standard
// output that names it and says what to do, before anything is touched:
// "Stopped: /home/tovik/develop/moxbrel belongs to uid 1000, and a run as
// root acts only where nobody else can change anything: run
// machine-setup.sh, or give /home/tovik to the panel's user." A folder that
// cannot be looked at ends the run by the failure convention
// ("Runtime error 36 at lstat ..."). A run that is not root checks nothing.
void CheckRootRun(const std::string& home, std::span<const std::string> files);

// The same for the folder of the output file FILE (-o FILE), a relative one
// from the working folder on, once CheckRootRun has found that the run stays
// root; otherwise nothing. Its folder may be a sticky one of root's (-o
// /tmp/x.png): the output only ever goes into a fresh file there, renamed
// over FILE.
void CheckRootRunOutput(const std::string& file);

}  // namespace common
