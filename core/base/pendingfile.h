// A pending entry of the file list as the run queue sees it.
#pragma once

#include "digest.h"

#include <QByteArray>

#include <cstdint>

struct PendingFile {
    QByteArray path; // the system's bytes
    // Changes each time the entry becomes pending again; 0 matches nothing.
    std::uint64_t stamp = 0;
    DigestKind kind = Md5Kind; // what its run computes
    friend bool operator==(const PendingFile &, const PendingFile &) = default;
};
