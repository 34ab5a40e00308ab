/*
 * Keeps the counters behind a test's fault plan. Allocation plans count down successes, then
 * failures. A read plan gives one byte limit to the first matching file after the skipped ones.
 * PlannedFaults reaches the plan through the installed backend, and returns null when no backend
 * is installed.
 */
#include "platform/core/fault_plan.h"

#include "platform/core/backend.h"

namespace lumi {

void AllocationFaults::Fail(int okCount, int failCount) {
    m_okBeforeFailure = okCount;
    m_failing = failCount;
}

void AllocationFaults::Reset() {
    m_okBeforeFailure = -1;
    m_failing = 0;
    m_count = 0;
}

// With okCount 2 and failCount 1, two calls pass and the third fails, which sets m_okBeforeFailure
// back to -1 so later calls pass. A failCount of zero or less fails every call from then on.
bool AllocationFaults::Allow() {
    ++m_count;
    if (m_okBeforeFailure < 0) return true;
    if (m_okBeforeFailure > 0) {
        --m_okBeforeFailure;
        return true;
    }
    if (m_failing > 0 && --m_failing == 0) m_okBeforeFailure = -1;
    return false;
}

void AllocationFaults::Made(const void* block) {
    if (block) m_live.insert(block);
}

void AllocationFaults::Gone(const void* block) { m_live.erase(block); }

void ReadFaults::FailAfter(std::int64_t bytes, std::string nameEnd, int skip) {
    m_bytes = bytes;
    m_nameEnd = std::move(nameEnd);
    m_skip = skip;
}

// Gives its byte count once and then disarms itself by setting m_bytes to -1. An empty nameEnd
// matches every path.
std::int64_t ReadFaults::LimitFor(const std::string& path) {
    if (m_bytes < 0) return -1;
    if (path.size() < m_nameEnd.size() || path.compare(path.size() - m_nameEnd.size(), m_nameEnd.size(), m_nameEnd) != 0)
        return -1;
    if (m_skip > 0) {
        --m_skip;
        return -1;
    }
    const std::int64_t bytes = m_bytes;
    m_bytes = -1;
    return bytes;
}

void FaultPlan::Reset() {
    display.Reset();
    images.Reset();
    pictures.Reset();
    reads.Reset();
}

FaultPlan* PlannedFaults() {
    Backend* backend = InstalledPlatform();
    return backend ? backend->Faults() : nullptr;
}

}  // namespace lumi
