// Reading and writing checksum lists of 100,000 lines. The peer is the bare
// cost of cutting the same bytes into lines with QByteArray::split, so the
// figure that matters is the ratio between the two.
#include "lists/checksumlist.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int Lines = 100000;

// Goes through the program's own writer, so the bytes that readList and splitPeer take in are in
// the form writeChecksumList gives. Entries differ only in the number in their path.
QByteArray makeList() {
    QList<ChecksumEntry> entries;
    entries.reserve(Lines);
    for (int i = 0; i < Lines; ++i) {
        entries.append({QByteArray("d41d8cd98f00b204e9800998ecf8427e"),
                        "some folder/sub folder/file number " + QByteArray::number(i) + ".bin"});
    }
    return writeChecksumList(entries);
}

const QByteArray &listBytes() {
    // Built on the first call, by whichever benchmark runs first. Callers fetch it ahead of their
    // timed loop, so building it is not in the figures.
    static const QByteArray bytes = makeList();
    return bytes;
}

void readList(benchmark::State &state) {
    const QByteArray &bytes = listBytes();
    for (auto _ : state) {
        const QList<ChecksumEntry> entries = readChecksumList(bytes);
        // Uses the result, so the compiler can't drop the parse as dead work.
        benchmark::DoNotOptimize(entries.constData());
    }
    state.SetItemsProcessed(state.iterations() * Lines);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void splitPeer(benchmark::State &state) {
    const QByteArray &bytes = listBytes();
    for (auto _ : state) {
        // Cuts at line ends and copies each piece, without taking digest and name apart.
        const QByteArrayList lines = bytes.split('\n');
        benchmark::DoNotOptimize(lines.constData());
    }
    state.SetItemsProcessed(state.iterations() * Lines);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void writeList(benchmark::State &state) {
    // Parsed once, before the loop, so that only the writing is timed.
    const QList<ChecksumEntry> entries = readChecksumList(listBytes());
    for (auto _ : state) {
        const QByteArray text = writeChecksumList(entries);
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

} // namespace

BENCHMARK(readList)->Unit(benchmark::kMillisecond);
BENCHMARK(splitPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(writeList)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
