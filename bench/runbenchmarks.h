// Runs the registered Google Benchmark cases with default flags that those
// on the command line override.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// False when the command line holds a flag that Google Benchmark does not know.
inline bool runBenchmarks(int argc, char **argv, std::vector<std::string> defaults,
                          benchmark::BenchmarkReporter &reporter) {
    // Defaults first, so that flags on the command line override them.
    std::vector<char *> args{argv[0]};
    for (std::string &flag : defaults)
        args.push_back(flag.data());
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}
