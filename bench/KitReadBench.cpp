// Reading each shared kit file from memory against copying its bytes, in the same run;
// after the runs, each file's read speed as a share of the copy's speed.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "formats/BinStream.h"
#include "formats/scene/ClumpStream.h"
#include "formats/KitPlugins.h"
#include "platform/kit/scene/KitScene.h"
#include "writers/formats/SceneChunks.h"

using namespace testdata;

namespace {

// The registered benchmarks keep pointers to these elements until they run, so the vector must not
// grow or shrink after registration.
std::vector<Bytes> g_Files;

// Opening the stream and destroying the clump are inside the timed loop, so the figure is for a
// whole read-and-free cycle.
void ReadClump(benchmark::State& a_State, const Bytes* a_pFile) {
    for (auto _ : a_State) {
        BinStream* pStream = BinStreamOpenMemory(a_pFile->data(), static_cast<uint32_t>(a_pFile->size()));
        uint32_t ui32Size = 0;
        KitClump* pClump = nullptr;
        // A missing chunk leaves pClump null, so it ends in the same error branch as a clump that
        // fails to read. The chunk scope closes before the stream does.
        if (BinStreamFindChunk(pStream, CHUNK_CLUMP, &ui32Size, nullptr)) {
            BinStreamChunkScope chunk(pStream, ui32Size);
            pClump = ClumpStreamRead(pStream);
        }
        if (!pClump) {
            a_State.SkipWithError("the clump did not read");
            // The break skips the close at the end of the loop body, so the stream is closed here.
            BinStreamClose(pStream, nullptr);
            break;
        }
        benchmark::DoNotOptimize(pClump->m_pAtomics);
        KitClumpDestroy(pClump);
        BinStreamClose(pStream, nullptr);
    }
    a_State.SetBytesProcessed(int64_t(a_State.iterations()) * int64_t(a_pFile->size()));
}

// The target is allocated once, outside the loop; ClobberMemory keeps the compiler from dropping
// copies that nobody reads.
void CopyBytes(benchmark::State& a_State, const Bytes* a_pFile) {
    Bytes copy(a_pFile->size());
    for (auto _ : a_State) {
        std::memcpy(copy.data(), a_pFile->data(), a_pFile->size());
        benchmark::ClobberMemory();
    }
    a_State.SetBytesProcessed(int64_t(a_State.iterations()) * int64_t(a_pFile->size()));
}

}  // namespace

int main(int argc, char** argv) {
    KitAttachPlugins();
    std::vector<std::string> paths = KitFilesIn(KitTestDataDir(), {".dff"});
    if (paths.empty()) {
        std::fprintf(stderr, "no kit files in %s\n", KitTestDataDir().c_str());
        return 1;
    }
    // Without this, a later push_back could move the elements and leave earlier benchmarks with
    // dangling pointers.
    g_Files.reserve(paths.size());
    std::vector<std::string> names;
    for (const std::string& path : paths) {
        g_Files.push_back(ReadFileBytes(path));
        // With no slash in the path, npos + 1 wraps to 0 and the whole path is the name.
        names.push_back(path.substr(path.find_last_of('/') + 1));
        benchmark::RegisterBenchmark(("Read/" + names.back()).c_str(), ReadClump, &g_Files.back());
        benchmark::RegisterBenchmark(("Memcpy/" + names.back()).c_str(), CopyBytes, &g_Files.back());
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Both benchmarks of a file go through the same bytes: the ratio of speeds is that of times.
    std::printf("\n%-22s %12s %12s %10s\n", "file", "read MB/s", "memcpy MB/s", "read/copy");
    for (size_t i = 0; i < names.size(); ++i) {
        double dRead = reporter.Time("Read/" + names[i]), dCopy = reporter.Time("Memcpy/" + names[i]);
        // Both times are divisors below, so a file without two positive times gets no row.
        if (dRead <= 0 || dCopy <= 0) continue;
        double dBytes = double(g_Files[i].size());  // times are nanoseconds per iteration
        // Bytes per nanosecond times 1000 is MB/s: 2,000,000 bytes read in 4,000,000 ns give 500
        // MB/s; copied in 100,000 ns they give 20,000 MB/s, a share of 2.5%.
        std::printf("%-22s %12.1f %12.1f %9.2f%%\n", names[i].c_str(), dBytes / dRead * 1e3, dBytes / dCopy * 1e3,
                    100.0 * dCopy / dRead);
    }
    benchmark::Shutdown();
    return 0;
}
