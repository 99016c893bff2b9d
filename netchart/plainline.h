#pragma once

#include <cstddef>
#include <cstdint>

#include "netchart/traffic.h"

namespace netchart {

// The bytes a plain line may take up, with the look ahead the parser needs.
inline constexpr std::size_t kPlainWindow = 48;

// The quick form of ParseTrafficLine for the lines a sampler writes: three
// unsigned numbers of one to ten digits, single spaces, LF. It guesses that a
// line has the field lengths of the one before, which holds for nearly every
// line of a log, and checks the guess eight bytes at a time against masks
// made once for those lengths, with no walk from field to field.
class PlainLineParser {
  public:
    PlainLineParser();

    // Reads at most kPlainWindow bytes at `p`. Gives the bytes taken, LF
    // included, or 0 when the line has any other form (ParseTrafficLine then
    // judges it). May leave partial values in `sample` when it gives 0.
    std::size_t Parse(const char* p, TrafficSample& sample);

  private:
    static constexpr int kWords = 5;  // the longest plain line is 33 bytes

    std::size_t ParseWalking(const char* p, TrafficSample& sample);
    void Guess(const int lengths[3]);

    int start_[3];
    int length_[3];
    int size_;                    // of the whole line, LF included
    std::uint64_t xor_[kWords];   // takes the expected bytes to 0 (digits to 0-9)
    std::uint64_t add_[kWords];   // lifts any byte above its limit into bit 7
    std::uint64_t care_[kWords];  // bit 7 of every byte of the line
};

}  // namespace netchart
