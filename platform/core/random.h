// The one process-wide random generator, with the run-time library's rand/srand contract:
// state = state * 214013 + 2531011 (mod 2^32), draw = (state >> 16) & 0x7FFF, state 1 until seeded.
#pragma once
#include <cstdint>

namespace lumi {

constexpr int kRandMax = 0x7FFF;

int Rand();
void SRand(std::uint32_t seed);
// Seeds with the platform's calendar time in seconds (the time the program reads).
void SeedRandomFromTime();

}  // namespace lumi
