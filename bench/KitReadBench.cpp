// Reading each shared kit file from memory against copying its bytes, in the same run;
// after the runs, each file's read speed as a share of the copy's speed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "formats/BinStream.h"
#include "formats/ClumpStream.h"
#include "formats/KitPlugins.h"
#include "platform/kit/KitScene.h"
#include "support/SceneChunks.h"

using namespace testdata;

namespace {

std::vector<Bytes> g_Files;

void ReadClump(benchmark::State& a_State, const Bytes* a_pFile) {
    for (auto _ : a_State) {
        BinStream* pStream = BinStreamOpenMemory(a_pFile->data(), static_cast<uint32_t>(a_pFile->size()));
        uint32_t ui32Size = 0;
        KitClump* pClump = nullptr;
        if (BinStreamFindChunk(pStream, CHUNK_CLUMP, &ui32Size, nullptr)) {
            BinStreamChunkScope chunk(pStream, ui32Size);
            pClump = ClumpStreamRead(pStream);
        }
        if (!pClump) {
            a_State.SkipWithError("the clump did not read");
            BinStreamClose(pStream, nullptr);
            break;
        }
        benchmark::DoNotOptimize(pClump->m_pAtomics);
        KitClumpDestroy(pClump);
        BinStreamClose(pStream, nullptr);
    }
    a_State.SetBytesProcessed(int64_t(a_State.iterations()) * int64_t(a_pFile->size()));
}

void CopyBytes(benchmark::State& a_State, const Bytes* a_pFile) {
    Bytes copy(a_pFile->size());
    for (auto _ : a_State) {
        std::memcpy(copy.data(), a_pFile->data(), a_pFile->size());
        benchmark::ClobberMemory();
    }
    a_State.SetBytesProcessed(int64_t(a_State.iterations()) * int64_t(a_pFile->size()));
}

// Console output, then per file the read and copy speeds and their ratio (of the medians
// when the runs are repeated).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_None) {}
    void ReportRuns(const std::vector<Run>& a_Runs) override {
        for (const Run& run : a_Runs) {
            if (run.error_occurred) continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_Medians[name] = run.GetAdjustedCPUTime();
            else if (run.run_type == Run::RT_Iteration)
                m_Times[name] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(a_Runs);
    }
    // Both benchmarks of a file read the same bytes: the ratio of speeds is that of times
    // (CPU times, which a busy machine disturbs less than wall-clock times).
    void PrintRatios(const std::vector<std::string>& a_Names) const {
        const std::map<std::string, double>& times = m_Medians.empty() ? m_Times : m_Medians;
        std::printf("\n%-22s %12s %12s %10s\n", "file", "read MB/s", "memcpy MB/s", "read/copy");
        for (size_t i = 0; i < a_Names.size(); ++i) {
            auto read = times.find("Read/" + a_Names[i]);
            auto copy = times.find("Memcpy/" + a_Names[i]);
            if (read == times.end() || copy == times.end() || read->second <= 0) continue;
            // Times are per iteration in nanoseconds (the default unit).
            double dBytes = double(g_Files[i].size());
            std::printf("%-22s %12.1f %12.1f %9.2f%%\n", a_Names[i].c_str(), dBytes / read->second * 1e3,
                        dBytes / copy->second * 1e3, 100.0 * copy->second / read->second);
        }
    }

private:
    std::map<std::string, double> m_Times;
    std::map<std::string, double> m_Medians;
};

}  // namespace

int main(int argc, char** argv) {
    KitAttachPlugins();
    std::vector<std::string> paths = KitFilesIn(KitTestDataDir(), {".dff"});
    if (paths.empty()) {
        std::fprintf(stderr, "no kit files in %s\n", KitTestDataDir().c_str());
        return 1;
    }
    g_Files.reserve(paths.size());
    std::vector<std::string> names;
    for (const std::string& path : paths) {
        g_Files.push_back(ReadFileBytes(path));
        names.push_back(path.substr(path.find_last_of('/') + 1));
        benchmark::RegisterBenchmark(("Read/" + names.back()).c_str(), ReadClump, &g_Files.back());
        benchmark::RegisterBenchmark(("Memcpy/" + names.back()).c_str(), CopyBytes, &g_Files.back());
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(names);
    benchmark::Shutdown();
    return 0;
}
