// A pending entry of the file list as the run queue sees it.
#pragma once

#include <QByteArray>

#include <cstdint>

struct PendingFile {
    QByteArray path; // the system's bytes
    // Changes each time the entry becomes pending again; 0 matches nothing.
    std::uint64_t stamp = 0;
    friend bool operator==(const PendingFile &, const PendingFile &) = default;
};
