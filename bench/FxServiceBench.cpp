// A frame of the effect service with 2,000 pooled nodes (two node classes, four variants
// each, pools of 250) of which 200 play, beside the same frame written by hand over plain
// bytes in the same run:
//   - FxServiceFrame/2000_nodes_200_playing: CKSrvFx::Update over the pools (each playing
//     node bumps its counter and ends itself after its fourth frame, so 50 end a frame),
//     then 50 borrow-release pairs: BorrowFxNode reserving a node for a key, then Release
//     with that key, the node playing on to its end. The borrows go round the eight pools
//     and restart the 50 that ended: 200 play at the end of every frame;
//   - FxServiceFrame/plain_bytes: the same frame on 2,000 flag bytes and 2,000 age bytes
//     (a byte test per node, the counter, the end, and 50 first-free scans of a pool that
//     take and give back a byte), the lower bound of the service's indirection.
// Before the runs the set-up checks that the frame does its work (200 playing, 200 updates
// and 50 ends a frame, no node left reserved) and that ten frames allocate nothing (the C
// library's blocks and the engine heap's both counted); each benchmark checks the same over
// its own iterations and reports its allocations per frame. The ratio printed is the
// service's frame over the plain one.
#include <benchmark/benchmark.h>

#include "CountedAllocations.h"
#include "HeadlessGraphic.h"
#include "RatioReporter.h"

#include <cstdio>
#include <string>
#include <vector>

#include "effects/nodes/CKNodeFx.h"
#include "effects/service/CKSrvFx.h"
#include "writers/effects/FxServiceRecords.h"

using namespace testdata;

namespace {

constexpr uint32_t kClasses = 2;
constexpr uint32_t kVariants = 4;
constexpr uint32_t kPools = kClasses * kVariants;
constexpr uint32_t kPerPool = 250;
constexpr uint32_t kNodes = kPools * kPerPool;
constexpr uint32_t kLife = 4;  // frames a node plays
constexpr uint32_t kPairs = 50;
constexpr uint32_t kPlaying = kLife * kPairs;

// Counts its frames and ends itself after kLife of them.
class FxBenchNode : public CKNodeFx3d {
public:
    void Start() override {
        m_ui32Age = 0;
        CKNodeFx3d::Start();
    }
    void Update(CKTimer*) override {
        ++s_ui64Updates;
        if (++m_ui32Age >= kLife) End();
    }
    uint32_t m_ui32Age = 0;
    static inline uint64_t s_ui64Updates = 0;
};

class FxBenchNodeA : public FxBenchNode {
    K_DECLARE_CLASS_WITH(FxBenchNodeA, FxBenchNode, CKClassIdentity::Concrete(13, 2110, "FxBenchNodeA"))
};

class FxBenchNodeB : public FxBenchNode {
    K_DECLARE_CLASS_WITH(FxBenchNodeB, FxBenchNode, CKClassIdentity::Concrete(13, 2111, "FxBenchNodeB"))
};

// The data of one pool.
class FxBenchData : public CKFxDataInterface {
public:
    int32_t GetNodeFxClassId() const override { return m_i32ClassId; }
    uint8_t GetVariant() const override { return m_ui8Variant; }
    int32_t m_i32ClassId = 0;
    uint8_t m_ui8Variant = 0;
};

constexpr int32_t kFxBenchClassIds[kClasses] = {FxBenchNodeA::kClassId, FxBenchNodeB::kClassId};

struct FxBench {
    TableResolver m_Resolver;
    CKSrvFx* m_pService = nullptr;
    FxBenchNodeA* m_pA = nullptr;  // kept for the life of the process, as the service is
    FxBenchNodeB* m_pB = nullptr;
    FxBenchData m_aData[kPools];
    char m_acKeys[kPairs] = {};  // the borrowers' keys, compared for identity
    uint32_t m_ui32NextPool = 0;
    uint32_t m_ui32Failures = 0;  // borrows that found no free node
    StepTimer m_Timer;

    // The hand-written frame's nodes.
    uint8_t m_aui8Flags[kNodes] = {};
    uint8_t m_aui8Ages[kNodes] = {};
    uint32_t m_ui32PlainNextPool = 0;
    uint64_t m_ui64PlainUpdates = 0;
};
FxBench g_FxBench;

FxBenchNode& FxBenchNodeAt(uint32_t a_ui32Index) {
    FxBench& b = g_FxBench;
    const uint32_t half = kNodes / 2;
    return a_ui32Index < half ? static_cast<FxBenchNode&>(b.m_pA[a_ui32Index])
                              : static_cast<FxBenchNode&>(b.m_pB[a_ui32Index - half]);
}

// The service from its level record: the nodes of class c, variant v are pool c * 4 + v.
bool SetUpFxService(std::string* a_pError) {
    FxBench& b = g_FxBench;
    b.m_pA = new FxBenchNodeA[kNodes / 2];
    b.m_pB = new FxBenchNodeB[kNodes / 2];
    for (uint32_t i = 0; i < kNodes; ++i) b.m_Resolver.m_Objects.push_back(&FxBenchNodeAt(i));
    FxServiceSpec spec;
    for (uint32_t c = 0; c < kClasses; ++c) {
        FxClassSpec entry;
        entry.classId = kFxBenchClassIds[c];
        for (uint32_t v = 0; v < kVariants; ++v) {
            FxVariantSpec variant;
            variant.variant = static_cast<uint8_t>(v);
            const uint32_t first = (c * kVariants + v) * kPerPool;
            for (uint32_t n = 0; n < kPerPool; ++n) variant.nodes.push_back(int32_t(first + n));
            entry.variants.push_back(variant);
            b.m_aData[c * kVariants + v].m_i32ClassId = entry.classId;
            b.m_aData[c * kVariants + v].m_ui8Variant = static_cast<uint8_t>(v);
        }
        spec.classes.push_back(entry);
    }
    b.m_pService = new CKSrvFx();  // the directory's effect service, which BorrowFxNode finds
    if (!LoadBytes(b.m_pService, FxServiceRecord(spec), &b.m_Resolver))
        return *a_pError = "the effect service's record was refused", false;
    b.m_pService->AfterLoad(0);
    if (b.m_pService->GetNodeCount() != kNodes) return *a_pError = "the pools do not hold every node", false;
    for (uint32_t i = 0; i < kNodes; ++i) b.m_aui8Flags[i] = CKFxNodeInterface::kIdle;
    return true;
}

void FxServiceFrame() {
    FxBench& b = g_FxBench;
    b.m_pService->Update(&b.m_Timer);
    for (uint32_t k = 0; k < kPairs; ++k) {
        void* pKey = &b.m_acKeys[k];
        CKFxNodeInterface* pNode = BorrowFxNode(&b.m_aData[b.m_ui32NextPool], pKey, true);
        b.m_ui32NextPool = (b.m_ui32NextPool + 1) % kPools;
        if (pNode)
            pNode->Release(pKey);
        else
            ++b.m_ui32Failures;
    }
}

// The same frame on bytes: Idle and Owned as the nodes keep them, one age per node.
void PlainFrame() {
    FxBench& b = g_FxBench;
    constexpr uint8_t kIdle = CKFxNodeInterface::kIdle, kOwned = CKFxNodeInterface::kOwned;
    for (uint32_t i = 0; i < kNodes; ++i) {
        if (b.m_aui8Flags[i] & kIdle) continue;
        ++b.m_ui64PlainUpdates;
        if (++b.m_aui8Ages[i] >= kLife) b.m_aui8Flags[i] |= kIdle;
    }
    for (uint32_t k = 0; k < kPairs; ++k) {
        uint8_t* pFlags = &b.m_aui8Flags[b.m_ui32PlainNextPool * kPerPool];
        uint8_t* pAges = &b.m_aui8Ages[b.m_ui32PlainNextPool * kPerPool];
        b.m_ui32PlainNextPool = (b.m_ui32PlainNextPool + 1) % kPools;
        for (uint32_t n = 0; n < kPerPool; ++n) {
            if ((pFlags[n] & (kIdle | kOwned)) != kIdle) continue;
            pFlags[n] = uint8_t((pFlags[n] | kOwned) & ~kIdle);
            pAges[n] = 0;
            pFlags[n] &= uint8_t(~kOwned);
            break;
        }
    }
    benchmark::ClobberMemory();
}

bool CheckFxFrames(std::string* a_pError) {
    FxBench& b = g_FxBench;
    for (uint32_t i = 0; i < 2 * kLife; ++i) {  // 50 more a frame until 200 play
        FxServiceFrame();
        PlainFrame();
    }
    const uint64_t ui64Updates = FxBenchNode::s_ui64Updates, ui64PlainUpdates = b.m_ui64PlainUpdates;
    FxServiceFrame();
    PlainFrame();
    uint32_t ui32Playing = 0, ui32Reserved = 0, ui32PlainPlaying = 0;
    for (uint32_t i = 0; i < kNodes; ++i) {
        ui32Playing += FxBenchNodeAt(i).IsIdle() ? 0 : 1;
        ui32Reserved += FxBenchNodeAt(i).IsOwned() ? 1 : 0;
        ui32PlainPlaying += (b.m_aui8Flags[i] & CKFxNodeInterface::kIdle) ? 0 : 1;
    }
    const uint64_t ui64FrameUpdates = FxBenchNode::s_ui64Updates - ui64Updates;
    const uint64_t ui64PlainFrameUpdates = b.m_ui64PlainUpdates - ui64PlainUpdates;
    std::printf("%u pooled nodes in %u pools; %u playing, %u reserved, %llu updates a frame, %u borrows failed; "
                "plain bytes: %u playing, %llu updates a frame\n",
                kNodes, kPools, ui32Playing, ui32Reserved, static_cast<unsigned long long>(ui64FrameUpdates),
                b.m_ui32Failures, ui32PlainPlaying, static_cast<unsigned long long>(ui64PlainFrameUpdates));
    if (ui32Playing != kPlaying || ui32Reserved != 0 || ui64FrameUpdates != kPlaying || b.m_ui32Failures != 0 ||
        ui32PlainPlaying != kPlaying || ui64PlainFrameUpdates != kPlaying)
        return *a_pError = "the frame does not do what it should", false;
    if (!counted::PassAllocatesNothing(
            [] {
                for (int i = 0; i < 10; ++i) {
                    FxServiceFrame();
                    PlainFrame();
                }
            },
            a_pError))
        return false;
    std::printf("allocations during 10 frames: 0\n");
    return true;
}

// Runs a frame per iteration; reports the blocks asked for per frame, and fails on any.
template <class Frame>
void RunFxFrames(benchmark::State& state, Frame a_Frame) {
    const uint64_t ui64Mallocs = counted::Mallocs(), ui64Heap = MemAllocationCount();
    for (auto _ : state) a_Frame();
    const uint64_t ui64Blocks = (counted::Mallocs() - ui64Mallocs) + (MemAllocationCount() - ui64Heap);
    state.counters["allocs_per_frame"] = benchmark::Counter(double(ui64Blocks), benchmark::Counter::kAvgIterations);
    if (ui64Blocks != 0) state.SkipWithError("a frame allocated");
    if (g_FxBench.m_ui32Failures != 0) state.SkipWithError("a borrow found no free node");
}

void BM_FxServiceFrame(benchmark::State& state) { RunFxFrames(state, FxServiceFrame); }
BENCHMARK(BM_FxServiceFrame)->Name("FxServiceFrame/2000_nodes_200_playing");

void BM_PlainFrame(benchmark::State& state) { RunFxFrames(state, PlainFrame); }
BENCHMARK(BM_PlainFrame)->Name("FxServiceFrame/plain_bytes");

}  // namespace

int main(int argc, char** argv) {
    platform::Platform::UseNull();
    InitBlockPools();
    std::string error;
    if (!SetUpFxService(&error) || !CheckFxFrames(&error)) {
        std::fprintf(stderr, "FxServiceBench: %s\n", error.c_str());
        return 1;
    }
    RatioReporter reporter;
    if (!reporter.RunAll(&argc, argv)) return 1;
    reporter.PrintRatio("effect service frame of 2000 nodes, 200 playing, 50 borrows / plain bytes",
                        "FxServiceFrame/2000_nodes_200_playing", "FxServiceFrame/plain_bytes");
    return 0;
}
