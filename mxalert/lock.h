#pragma once

#include <string>

// The lock file beside the state: two runs at once take turns. Byte 0 is
// held briefly, around each reading and writing of the state; byte 1 by the
// one run that hands the kept messages to the owner's command, so that no
// message goes out twice while the state's lock stays short.
namespace mxalert {

class StateLock {
  public:
    // Opens (creating) the lock file, never through a link; anything but a
    // regular file there ends the run by the failure convention.
    explicit StateLock(const std::string& path);
    ~StateLock();
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

    // Waits for the state's lock.
    void HoldState();
    void ReleaseState();
    // The sending turn, when no other run has it.
    bool TrySending();
    void ReleaseSending();

  private:
    bool Set(short type, long byte, bool wait);

    std::string path_;
    int fd_ = -1;
};

}  // namespace mxalert
