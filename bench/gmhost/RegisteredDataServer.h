// The main of a gmhost bench: the data server registered in a scratch registry, as gmhost
// finds it, around one run of the benchmarks with the bench's own reporter.
#pragma once

#include "bench/support/TemporaryFolder.h"
#include "host/application/HostClasses.h"
#include "tools/gmhost/registry/ServerLibrary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace qz::bench {

inline int RunWithRegisteredDataServer(int argc, char** argv, const char* registryPrefix, const char* library,
                                       benchmark::BenchmarkReporter& reporter) {
    const std::string registry = TemporaryFolder(registryPrefix);
    ::setenv("QZ_REGISTRY_DIR", registry.c_str(), 1);
    host::RegisterHostClasses();
    int status = 1;
    {
        gmhost::ServerLibrary server(library);
        if (!server.IsOpen() || FAILED(server.Register()())) {
            std::fprintf(stderr, "cannot register %s: %s\n", library, server.Error().c_str());
        } else {
            benchmark::Initialize(&argc, argv);
            benchmark::RunSpecifiedBenchmarks(&reporter);
            benchmark::Shutdown();
            status = 0;
        }
    }
    std::filesystem::remove_all(registry);
    return status;
}

} // namespace qz::bench
