/*
 * Limits how many files may be opened by counting the process's descriptors, and paces retries
 * when none is free.
 */
#include "hashing/descriptors.h"

#include <algorithm>
#include <cerrno>
#include <thread>

namespace descriptors {

bool exhausted(int error) {
    return error == EMFILE || error == ENFILE;
}

} // namespace descriptors

namespace {

// Far enough from the limit that a queue cannot reach it between two counts.
constexpr long Generous = 512;

} // namespace

DescriptorBudget::DescriptorBudget() : m_limit(descriptors::limit()) {
    const int used = descriptors::inUse();
    m_tight = used < 0 || m_limit - used < Generous;
}

int DescriptorBudget::room(int wanted) {
    if (!m_tight)
        return wanted;
    const int used = descriptors::inUse();
    if (used < 0)
        return std::min(wanted, 1);
    // With limit 1024, 1000 in use leaves room for 12; 1015 gives -3, raised to 0.
    const long free = m_limit - used - descriptors::Reserve;
    return static_cast<int>(std::clamp<long>(free, 0, wanted));
}

bool DescriptorWait::wait() {
    if (!m_since.isValid())
        m_since.start();
    else if (m_since.elapsed() >= GiveUpMs)
        return false;
    // Sleeps 1, 2, 4, up to 32, then 50 ms; the lower bound starts it, since doubling 0 stays 0.
    m_sleepMs = std::clamp(m_sleepMs * 2, 1, 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(m_sleepMs));
    return true;
}
