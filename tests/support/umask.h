#pragma once

#include <sys/stat.h>

// The process's file-creation mask for one scope (the programs it starts
// inherit it).
class Umask {
  public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

  private:
    mode_t old_;
};
