// Importing a generated level of more than 50 MB against reading the same file's bytes.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/io/CKFileSystem.h"
#include "core/io/CKStream.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/memory/CBlockPool.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKYellowPages.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "writers/core/EngineRecords.h"
#include "writers/core/KwnWriters.h"
#include "support/core/TestClasses.h"

using namespace testdata;

namespace {

// Must fit in 16 bits, so at most 65535. Two classes of this size make 104,000 records.
constexpr uint16_t kObjectsPerClass = 52000;
std::filesystem::path g_Folder;
// Set by WriteLevel before any benchmark runs; it sizes the read buffer, checks the read and gives
// both benchmarks their bytes per iteration.
size_t g_FileSize = 0;

Record BenchRecord(uint32_t i) {
    return [i](ByteWriter& out) {
        for (uint32_t f = 0; f < CBenchRecord::kFloats; ++f) out.F32(static_cast<float>(i + f) * 0.5f);
        for (uint32_t w = 0; w < CBenchRecord::kWords; ++w) out.U32(i * 2654435761u + w);
        // Both classes refer to objects of class 2002. Object 1 points at 7, further on in the
        // file, and object 7500 wraps to 52500 % 52000 = 500. As 7 shares no factor with 52000,
        // each class's records hit every target exactly once.
        out.Ref(RefOf(12, 2002, (i * 7) % kObjectsPerClass));
        out.String16("bench-object-001");
    };
}

// The error code overload is used because an exception leaving an exit handler would end the
// program through std::terminate.
void RemoveFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(g_Folder, ignored);
}

// In a folder of this run's own, removed at exit: two runs at once keep their own files.
bool WriteLevel() {
    std::string folder;
    if (!platform::MakeTemporaryFolder("brelune-bench-level-", &folder)) {
        std::perror("LevelImportBench: no temporary folder");
        return false;
    }
    g_Folder = folder;
    // Registered as soon as the folder exists, so it is also removed when a later step fails and
    // main returns early.
    std::atexit(&RemoveFolder);
    std::filesystem::create_directories(g_Folder / "LVL001");
    LevelFileWriter level;
    level.Class(12, 5).Existing(1).records = {LevelRecord(LevelSpec{})};
    for (uint32_t index : {2002u, 2004u}) {
        // Taken by reference, so the records are added to the writer's own class entry and not to
        // a copy.
        auto& spec = level.Class(12, index).Created(kObjectsPerClass, kObjectsPerClass);
        for (uint32_t i = 0; i < kObjectsPerClass; ++i) spec.records.push_back(BenchRecord(i));
    }
    std::vector<uint8_t> bytes = level.Build();
    g_FileSize = bytes.size();
    if (!WriteFile((g_Folder / LevelFileName(1)).string(), bytes)) {
        std::fprintf(stderr, "LevelImportBench: cannot write the level into %s\n", g_Folder.c_str());
        return false;
    }
    return true;
}

// Needs g_Folder from WriteLevel. The block pools and the object table are set up before the first
// CreateObjectById.
void SetUpEngine() {
    platform::Platform::UseNull();
    InitBlockPools();
    CKYellowPages::GetCoreManager()->CreateTable();
    std::string dataPath = g_Folder.string() + "/";
    CKYellowPages::GetFileSystem()->SetDataPath(dataPath.c_str());
    CKYellowPages::SetLoadingManager(static_cast<CKLoadingManager*>(CreateObjectById(CKLoadingManager::kClassId)));
    CKYellowPages::SetLevel(static_cast<CKLevel*>(CreateObjectById(CKLevel::kClassId)));
}

// Unloading is timed along with the import, and it lets each pass start without the previous
// pass's level.
void BM_ImportLevel(benchmark::State& state) {
    CKLoadingManager* pLoading = CKYellowPages::GetLoadingManager();
    for (auto _ : state) {
        if (pLoading->ImportKLevel(1) != 1) {
            state.SkipWithError(pLoading->GetLastError());
            break;
        }
        pLoading->UnloadKLevel();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(g_FileSize));
}
BENCHMARK(BM_ImportLevel)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The file is opened and closed on every pass, but the buffer is allocated only once, so its cost
// stays out of the time.
void BM_ReadLevelBytes(benchmark::State& state) {
    std::vector<uint8_t> buffer(g_FileSize);
    CKFileSystem* pFiles = CKYellowPages::GetFileSystem();
    std::string name = LevelFileName(1);
    for (auto _ : state) {
        CKStream* pStream = pFiles->Open(name.c_str(), 0, CKFileSystem::KIND_FILE, CKFileSystem::ROOT_DATA, 0, 0, 0);
        // A failed open counts as 0 bytes and so falls into the short-read error below; a negative
        // result turns into a huge unsigned number and fails there too.
        int32_t read = pStream ? pStream->Read(buffer.data(), static_cast<int32_t>(buffer.size())) : 0;
        // Closed before the length is checked, so the break leaves no stream open.
        if (pStream) pFiles->Close(pStream);
        if (static_cast<size_t>(read) != g_FileSize) {
            state.SkipWithError("short read");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(g_FileSize));
}
BENCHMARK(BM_ReadLevelBytes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

// The level is written first, since both the engine's data path and the file size come from it.
// The benchmarks were registered before main but start only in RunSpecifiedBenchmarks, when the
// engine is ready.
int main(int argc, char** argv) {
    if (!WriteLevel()) return 1;
    SetUpEngine();
    std::printf("level file: %.1f MB\n", static_cast<double>(g_FileSize) / (1024.0 * 1024.0));
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("import / read", "BM_ImportLevel", "BM_ReadLevelBytes");
    return 0;
}
