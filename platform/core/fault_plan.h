// The test seam of the layers below the savers: the faults a test plans and what it watches.
// A test's backend holds one plan (Backend::Faults); a real run has none, and every layer then
// runs untouched. The layers ask for it through PlannedFaults() and nothing else.
#pragma once
#include <cstdint>
#include <set>
#include <string>

#include "platform/core/display_faults.h"

namespace lumi {

// Blocks of one kind of memory: chosen allocations fail, and what is made and given back is
// counted, so a test sees a leak as a block still live.
class AllocationFaults {
public:
    // After `okCount` more allocations, the next `failCount` fail (negative okCount: none fail).
    void Fail(int okCount, int failCount = 1);
    // Allocations asked for, failed ones included.
    std::uint64_t Count() const { return m_count; }
    // Blocks made while this plan was installed and not given back yet.
    std::int64_t Live() const { return static_cast<std::int64_t>(m_live.size()); }
    // Forgets planned failures and counts (blocks still live stay counted).
    void Reset();

    // --- used by the allocators
    // Counts the allocation; false when it is planned to fail.
    bool Allow();
    void Made(const void* block);
    void Gone(const void* block);

private:
    int m_okBeforeFailure = -1;
    int m_failing = 0;
    std::uint64_t m_count = 0;
    std::set<const void*> m_live;
};

// Read errors: a file opened later fails its reads after some bytes.
class ReadFaults {
public:
    // The next file opened whose path ends with `nameEnd`, after `skip` others that match, fails
    // its reads after `bytes` more bytes; then the plan is spent.
    void FailAfter(std::int64_t bytes, std::string nameEnd = "", int skip = 0);
    void Reset() { m_bytes = -1; }

    // --- used by the file layer: the number of bytes a file just opened may read (negative: any).
    std::int64_t LimitFor(const std::string& path);

private:
    std::int64_t m_bytes = -1;
    std::string m_nameEnd;
    int m_skip = 0;
};

class FaultPlan {
public:
    DisplayFaults display;
    AllocationFaults images;    // the blocks of sprite images (frames and backgrounds)
    AllocationFaults pictures;  // the packed DIBs of pictures and the JPEG decoder's memory
    ReadFaults reads;
    void Reset();
};

// The plan of the installed backend; null in a real run (or with no backend).
FaultPlan* PlannedFaults();

}  // namespace lumi
