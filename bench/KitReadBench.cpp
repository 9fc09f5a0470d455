// Reading each shared kit file from memory against copying its bytes, in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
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

}  // namespace

int main(int argc, char** argv) {
    KitAttachPlugins();
    std::vector<std::string> paths = KitFilesIn(KitTestDataDir(), {".dff"});
    if (paths.empty()) {
        std::fprintf(stderr, "no kit files in %s\n", KitTestDataDir().c_str());
        return 1;
    }
    g_Files.reserve(paths.size());
    for (const std::string& path : paths) {
        g_Files.push_back(ReadFileBytes(path));
        std::string name = path.substr(path.find_last_of('/') + 1);
        benchmark::RegisterBenchmark(("Read/" + name).c_str(), ReadClump, &g_Files.back());
        benchmark::RegisterBenchmark(("Memcpy/" + name).c_str(), CopyBytes, &g_Files.back());
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
