/*
 * Holds one shared generator state that Rand advances and draws bits 16 to 30 from, and that the
 * seeding calls overwrite.
 */
#include "platform/core/random.h"

#include "platform/core/backend.h"

namespace lumi {
namespace {
std::uint32_t s_randState = 1;
}

int Rand() {
    s_randState = s_randState * 214013u + 2531011u;
    return static_cast<int>((s_randState >> 16) & 0x7FFF);
}

void SRand(std::uint32_t seed) { s_randState = seed; }

void SeedRandomFromTime() { SRand(static_cast<std::uint32_t>(ThePlatform().Time())); }

}  // namespace lumi
