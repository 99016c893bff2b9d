#pragma once

#include <time.h>

#include <cstdlib>
#include <string>

// The time zone of the C library (TZ) for one scope, put back afterwards.
class Zone {
  public:
    explicit Zone(const char* zone) {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~Zone() {
        if (had_)
            ::setenv("TZ", old_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    Zone(const Zone&) = delete;
    Zone& operator=(const Zone&) = delete;

  private:
    bool had_ = false;
    std::string old_;
};
