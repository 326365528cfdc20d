// Open files are a limited resource of the whole process (RLIMIT_NOFILE).
// A queue that opens many files at once must leave room for the rest of the
// program (the display connection, the event loop's wake-up pipes, a list
// being read) and, when the system still says EMFILE or ENFILE, wait for a
// descriptor rather than blame the file.
#pragma once

#include <QElapsedTimer>

namespace descriptors {

// Kept free for the rest of the process whatever the hashing holds.
inline constexpr int Reserve = 12;

// The process's limit on open descriptors (the soft one).
long limit();
// How many descriptors the process has open now.
int inUse();
// The open failed for want of a descriptor, not because of the file.
bool exhausted(int error);

} // namespace descriptors

// How many more files the hashing may hold open. Counting the open
// descriptors is a directory read, so it is done only while the limit is
// close; far from it, the room is whatever was asked for.
class DescriptorBudget {
public:
    DescriptorBudget();
    // Up to wanted, never below 0: what can be opened now while leaving
    // descriptors::Reserve free.
    int room(int wanted);

private:
    long m_limit;
    bool m_tight = false;
};

// Waiting for a descriptor: short sleeps that grow, so that other threads
// and our own closes get to free one. Gives up after a while, so that a
// process whose descriptors are held elsewhere for good still ends its
// files (with the system's error) instead of hanging.
class DescriptorWait {
public:
    static constexpr int GiveUpMs = 10000;
    // Sleeps once; false when the wait has lasted GiveUpMs.
    bool wait();

private:
    QElapsedTimer m_since;
    int m_sleepMs = 0;
};
