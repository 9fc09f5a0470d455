// The CPU time of the renderer's frame (CKGraphic::UpdateSceneTransforms and Update),
// headless on the real GPU, for 200 characters of 30 bones against the same count of
// static draws in the same run:
//   - static: 200 columns of the same mesh, unskinned, each its own node and geometry;
//   - skinned: 200 animated nodes, each a key-frame controller playing a sway of 8 keys per
//     bone from its own start time, its skinned column posed every frame and skinned on the
//     path the kit picks for this device (the device's, when it holds 30 bones);
//   - cpu-skinned: the same, with the kit told at their first draw that the device holds no
//     bones, so it skins their vertices itself into dynamic buffers.
// Every frame ends with glFinish.
//
// Before the runs the set-up checks that each path does its work (skinned draws with 30
// bones on the device, buffer updates on the kit's path, bones moving between frames) and
// that posing allocates nothing per character: a frame of 200 characters asks the engine
// heap and malloc for no more blocks than the same frame with 2.
#include <benchmark/benchmark.h>

#include "CountedAllocations.h"
#include "HeadlessGraphic.h"
#include "RatioReporter.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/math/CMatrix.h"
#include "core/math/CVector3.h"
#include "core/objects/CKClassRegistry.h"
#include "formats/anim/AnimationStream.h"
#include "formats/BinStream.h"
#include "graphics/CKGraphic.h"
#include "graphics/anim/CBoneMask.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/render/CGeometry.h"
#include "graphics/render/CRenderer.h"
#include "graphics/render/CSkinGeometry.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/CNode.h"
#include "platform/Platform.h"
#include "platform/real/RealGpu.h"
#include "platform/real/RealGpuFunctions.h"
#include "platform/kit/anim/KitAnimation.h"
#include "platform/kit/anim/KitHAnim.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/anim/KitSkin.h"
#include "writers/graphics/AnimationRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "writers/graphics/SkinnedModel.h"

using namespace testdata;

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kColumns = 20, kRows = 10;
constexpr int kCharacters = kColumns * kRows;
constexpr int kFewCharacters = 2;
constexpr uint32_t kBones = 30;
constexpr float kBoneLength = 0.2f;
constexpr float kHalfWidth = 0.15f;
constexpr uint32_t kKeys = 8;
constexpr float kDuration = 2.0f;
constexpr float kSwayDegrees = 4.0f;
constexpr float kFrameTime = 1.0f / 60.0f;

// The gate of the counts, which also counts the draws that carry bones and the buffer
// updates, and can tell the kit that the device holds no bones.
class SkinningGate : public counted::DriverGate {
public:
    using DriverGate::DriverGate;
    platform::GpuCaps Caps() override {
        platform::GpuCaps caps = m_Inner.Caps();
        if (m_bNoBones) caps.maxBones = 0;
        return caps;
    }
    bool UpdateBuffer(platform::GpuBuffer a_Buffer, uint32_t a_ui32Offset, uint32_t a_ui32Bytes,
                      const void* a_pData) override {
        ++m_ui32Updates;
        return DriverGate::UpdateBuffer(a_Buffer, a_ui32Offset, a_ui32Bytes, a_pData);
    }
    bool Draw(const platform::GpuState& a_State, const platform::GpuDrawCall& a_Call) override {
        ++m_ui32Draws;
        if (a_State.boneCount > 0) {
            ++m_ui32SkinnedDraws;
            m_i32LastBoneCount = a_State.boneCount;
        }
        return DriverGate::Draw(a_State, a_Call);
    }

    bool m_bNoBones = false;
    uint32_t m_ui32Updates = 0;
    uint32_t m_ui32Draws = 0;
    uint32_t m_ui32SkinnedDraws = 0;
    int32_t m_i32LastBoneCount = 0;
};

// In the skinned crowds the nodes are animated nodes, each with its controller.
struct Crowd : SceneGrid {
    std::vector<CKAnmKeyFrameController*> m_Controllers;
};

struct Bench {
    HeadlessGraphic m_Headless;
    SkinningGate* m_pGate = nullptr;
    StepTimer m_Timer{kFrameTime};
    KitAnimation* m_pSway = nullptr;
    Crowd m_Static, m_Skinned, m_CpuSkinned, m_FewSkinned, m_FewCpuSkinned;
};
Bench g_Bench;

template <class T>
T* Make() {
    return static_cast<T*>(CreateObjectById(T::kClassId));
}

void Place(CSGMovable* a_pNode, int a_iIndex) {
    CMatrix matrix;
    matrix.SetIdentity();
    // Columns stand on z: the ground here is their x-z plane turned up, so they stand on y.
    matrix.m_Right = CVector3{1, 0, 0};
    matrix.m_Up = CVector3{0, 0, -1};
    matrix.m_At = CVector3{0, 1, 0};
    matrix.m_Pos = CVector3{(float(a_iIndex % kColumns) - (kColumns - 1) * 0.5f) * 2.0f, 0.0f,
                            (float(a_iIndex / kColumns) - (kRows - 1) * 0.5f) * 2.5f};
    matrix.m_ui32Flags = CMatrix::kTypeOrthonormal;
    a_pNode->SetMatrix(&matrix);
}

const uint8_t* Colour(int a_iIndex) {
    static uint8_t s_aui8Colours[kCharacters][4];
    uint8_t* p = s_aui8Colours[a_iIndex % kCharacters];
    const uint8_t ui8 = uint8_t(60 + (a_iIndex * 37) % 180);
    p[0] = ui8, p[1] = uint8_t(255 - ui8), p[2] = 160, p[3] = 255;
    return p;
}

bool LoadGeometry(CGeometry* a_pGeometry, int a_iIndex, bool a_bSkinned) {
    GeometrySpec spec;
    spec.flags = 5;  // the main opaque list
    spec.atomic = ColumnAtomic(kBones, kBoneLength, kHalfWidth, Colour(a_iIndex), a_bSkinned);
    return LoadBytes(a_pGeometry, GeometryRecord(spec)) && a_pGeometry->m_pAtomic;
}

// a_iCount columns of the same mesh without a skin, each its own node and geometry.
bool MakeStatic(Crowd& a_Crowd, int a_iCount, std::string* a_pWhy) {
    if (!(a_Crowd.m_pRoot = Make<CSGBranch>())) return *a_pWhy = "no scene root", false;
    for (int i = 0; i < a_iCount; ++i) {
        CGeometry* pGeometry = Make<CGeometry>();
        if (pGeometry) a_Crowd.m_Geometries.push_back(pGeometry);
        if (!pGeometry || !LoadGeometry(pGeometry, i, false)) return *a_pWhy = "a column did not load", false;
        CNode* pNode = Make<CNode>();
        if (!pNode) return *a_pWhy = "no scene node", false;
        a_Crowd.m_Nodes.push_back(pNode);
        Place(pNode, i);
        a_Crowd.m_pRoot->AddChild(pNode);
        AttachGeometry(pNode, pGeometry);
    }
    return true;
}

// One character: an animated node read from its record with a chain skeleton, its skinned
// column, and a key-frame controller over all its bones playing the sway from a_fStart.
bool AddCharacter(Crowd& a_Crowd, int a_iIndex, float a_fStart, std::string* a_pWhy) {
    AnimatedNodeSpec node;
    node.node.flags =
        CAnimatedNode::kFlagStoredAnimation | (CAnimatedNode::MODE_CONTROLLER << CAnimatedNode::kModeShift);
    node.skeleton = ChainSkeletonChunk(kBones);
    CAnimatedNode* pNode = Make<CAnimatedNode>();
    if (pNode) a_Crowd.m_Nodes.push_back(pNode);
    if (!pNode || !LoadBytes(pNode, AnimatedNodeRecord(node)) || pNode->GetBoneCount() != int32_t(kBones))
        return *a_pWhy = "an animated node did not load", false;
    Place(pNode, a_iIndex);
    a_Crowd.m_pRoot->AddChild(pNode);

    CSkinGeometry* pGeometry = Make<CSkinGeometry>();
    if (pGeometry) a_Crowd.m_Geometries.push_back(pGeometry);
    if (!pGeometry || !LoadGeometry(pGeometry, a_iIndex, true) ||
        !KitGeometryGetSkin(pGeometry->m_pAtomic->m_pGeometry))
        return *a_pWhy = "a skinned column did not load", false;
    pGeometry->AfterLoad(0);
    AttachGeometry(pNode, pGeometry);

    ControllerSpec controller;
    const CBoneMask bones = CBoneMask::Range(0, kBones);
    std::memcpy(controller.mask.data(), bones.m_aui32Words, sizeof(bones.m_aui32Words));
    controller.boneCount = uint8_t(kBones);
    CKAnmKeyFrameController* pController = Make<CKAnmKeyFrameController>();
    if (pController) a_Crowd.m_Controllers.push_back(pController);
    if (!pController || !LoadBytes(pController, KeyFrameControllerRecord(controller)))
        return *a_pWhy = "a key-frame controller did not load", false;
    // The record's owner is a reference the level resolves; here it is set by hand.
    pController->m_pNode = pNode;
    pController->AfterLoad(0);
    if (!pController->GetInterpolator()) return *a_pWhy = "a controller made no interpolator", false;
    pNode->SetSkeleton(pNode->GetHierarchy(), pController, true, false);  // hands the bones to the skin
    pNode->SetAnimation(g_Bench.m_pSway, a_fStart);
    return true;
}

bool MakeSkinned(Crowd& a_Crowd, int a_iCount, std::string* a_pWhy) {
    if (!(a_Crowd.m_pRoot = Make<CSGBranch>())) return *a_pWhy = "no scene root", false;
    for (int i = 0; i < a_iCount; ++i)
        if (!AddCharacter(a_Crowd, i, kDuration * float(i) / float(kCharacters), a_pWhy)) return false;
    return true;
}

bool ReadSway(std::string* a_pWhy) {
    const Bytes bytes = ColumnSwayAnimation(kBones, kBoneLength, kKeys, kDuration, kSwayDegrees);
    BinStream* pStream = BinStreamOpenMemory(bytes.data(), uint32_t(bytes.size()));
    if (pStream && BinStreamFindChunk(pStream, CHUNK_ANIMATION, nullptr, nullptr))
        g_Bench.m_pSway = AnimationStreamRead(pStream);
    if (pStream) BinStreamClose(pStream, nullptr);
    if (!g_Bench.m_pSway) return *a_pWhy = "the sway animation did not read", false;
    return true;
}

void RenderFrame() { g_Bench.m_Headless.RenderFrame(&g_Bench.m_Timer); }
void Finish() { g_Bench.m_Headless.m_pReal->GlFunctions()->Finish(); }
void UseCrowd(const Crowd& a_Crowd) {
    g_Bench.m_Headless.m_pGraphic->GetRenderer()->SetSceneRoots(a_Crowd.m_pRoot, nullptr);
}

// The first frames of a crowd make the device copies; a_bNoBones has the kit skin them.
void FirstFrames(const Crowd& a_Crowd, bool a_bNoBones) {
    UseCrowd(a_Crowd);
    g_Bench.m_pGate->m_bNoBones = a_bNoBones;
    RenderFrame();
    RenderFrame();
    g_Bench.m_pGate->m_bNoBones = false;
    Finish();
}

// The top bone of the first character, in world space.
CMatrix TopBone(const Crowd& a_Crowd) {
    return *static_cast<CAnimatedNode*>(a_Crowd.m_Nodes[0])->GetBoneMatrix(uint8_t(kBones - 1));
}

// A frame of the crowd draws its characters on the expected path, and the bones move.
bool CheckPath(const Crowd& a_Crowd, bool a_bDevice, std::string* a_pWhy) {
    SkinningGate& gate = *g_Bench.m_pGate;
    UseCrowd(a_Crowd);
    RenderFrame();
    const CMatrix before = TopBone(a_Crowd);
    const uint32_t ui32Draws = gate.m_ui32SkinnedDraws, ui32Updates = gate.m_ui32Updates;
    for (int i = 0; i < 6; ++i) RenderFrame();
    Finish();
    const uint32_t ui32SkinnedDraws = gate.m_ui32SkinnedDraws - ui32Draws,
                   ui32BufferUpdates = gate.m_ui32Updates - ui32Updates;
    const CMatrix after = TopBone(a_Crowd);
    const char* szPath = a_bDevice ? "device" : "kit";
    if (std::memcmp(&before.m_Pos, &after.m_Pos, sizeof(before.m_Pos)) == 0)
        return *a_pWhy = std::string("the top bone did not move on the ") + szPath + " path", false;
    const uint32_t ui32Expected = 6 * uint32_t(a_Crowd.m_Geometries.size());
    if (a_bDevice && (ui32SkinnedDraws != ui32Expected || gate.m_i32LastBoneCount != int32_t(kBones)))
        return *a_pWhy = std::to_string(ui32SkinnedDraws) + " draws with bones in 6 frames of " +
                         std::to_string(a_Crowd.m_Geometries.size()) + " characters on the device path",
               false;
    if (!a_bDevice && (ui32SkinnedDraws != 0 || ui32BufferUpdates < ui32Expected))
        return *a_pWhy = std::to_string(ui32SkinnedDraws) + " draws with bones and " +
                         std::to_string(ui32BufferUpdates) + " buffer updates in 6 frames on the kit path",
               false;
    return true;
}

// A frame of the static crowd draws every column.
bool CheckStaticDrawn(std::string* a_pWhy) {
    UseCrowd(g_Bench.m_Static);
    const uint32_t ui32Draws = g_Bench.m_pGate->m_ui32Draws;
    RenderFrame();
    const uint32_t ui32Made = g_Bench.m_pGate->m_ui32Draws - ui32Draws;
    if (ui32Made < uint32_t(kCharacters))
        return *a_pWhy = std::to_string(ui32Made) + " draws in a frame of " + std::to_string(kCharacters) + " columns",
               false;
    return true;
}

// Blocks asked of the engine heap and of malloc during one frame of a crowd (GL finished
// inside the count).
void CountFrame(const Crowd& a_Crowd, uint64_t* a_pui64Heap, uint64_t* a_pui64Mallocs) {
    UseCrowd(a_Crowd);
    RenderFrame();  // the lists settle on this crowd's size
    Finish();
    const uint64_t ui64Heap = MemAllocationCount(), ui64Mallocs = counted::Mallocs();
    RenderFrame();
    Finish();
    *a_pui64Heap = MemAllocationCount() - ui64Heap;
    *a_pui64Mallocs = counted::Mallocs() - ui64Mallocs;
}

bool CheckNoAllocationPerCharacter(const Crowd& a_Many, const Crowd& a_Few, const char* a_szPath, std::string* a_pWhy) {
    uint64_t ui64FewHeap = 0, ui64FewMallocs = 0, ui64ManyHeap = 0, ui64ManyMallocs = 0;
    CountFrame(a_Few, &ui64FewHeap, &ui64FewMallocs);
    CountFrame(a_Many, &ui64ManyHeap, &ui64ManyMallocs);
    std::printf(
        "allocations in a frame, skinned by the %s: %llu engine-heap and %llu malloc for %d characters, "
        "%llu and %llu for %d\n",
        a_szPath, static_cast<unsigned long long>(ui64FewHeap), static_cast<unsigned long long>(ui64FewMallocs),
        kFewCharacters, static_cast<unsigned long long>(ui64ManyHeap), static_cast<unsigned long long>(ui64ManyMallocs),
        kCharacters);
    if (ui64ManyHeap > ui64FewHeap || ui64ManyMallocs > ui64FewMallocs)
        return *a_pWhy =
                   std::string("a frame of more characters asked for more memory (skinned by the ") + a_szPath + ")",
               false;
    return true;
}

bool SetUp(std::string* a_pWhy) {
    Bench& b = g_Bench;
    if (!b.m_Headless.OpenThrough(&b.m_pGate, "AnimationBench", kWidth, kHeight, a_pWhy)) return false;
    b.m_Headless.LookAt(CVector3{0.0f, 26.0f, -38.0f}, CVector3{0.0f, 2.0f, 0.0f}, 300.0f);
    if (b.m_pGate->Caps().maxBones < int32_t(kBones))
        std::printf("the device holds %d bones: the kit skins the %u-bone characters on both skinned runs\n",
                    b.m_pGate->Caps().maxBones, kBones);
    const bool bDevice = b.m_pGate->Caps().maxBones >= int32_t(kBones);

    if (!ReadSway(a_pWhy) || !MakeStatic(b.m_Static, kCharacters, a_pWhy) ||
        !MakeSkinned(b.m_Skinned, kCharacters, a_pWhy) || !MakeSkinned(b.m_CpuSkinned, kCharacters, a_pWhy) ||
        !MakeSkinned(b.m_FewSkinned, kFewCharacters, a_pWhy) || !MakeSkinned(b.m_FewCpuSkinned, kFewCharacters, a_pWhy))
        return false;
    FirstFrames(b.m_Static, false);
    FirstFrames(b.m_Skinned, false);
    FirstFrames(b.m_FewSkinned, false);
    FirstFrames(b.m_CpuSkinned, true);
    FirstFrames(b.m_FewCpuSkinned, true);
    if (!counted::CountersCount()) return *a_pWhy = "the allocation counters do not count", false;
    return CheckStaticDrawn(a_pWhy) && CheckPath(b.m_Skinned, bDevice, a_pWhy) &&
           CheckPath(b.m_CpuSkinned, false, a_pWhy) &&
           CheckNoAllocationPerCharacter(b.m_Skinned, b.m_FewSkinned, bDevice ? "device" : "kit", a_pWhy) &&
           CheckNoAllocationPerCharacter(b.m_CpuSkinned, b.m_FewCpuSkinned, "kit", a_pWhy);
}

void DestroyCrowd(Crowd& a_Crowd) {
    a_Crowd.Destroy();
    for (CKAnmKeyFrameController* pController : a_Crowd.m_Controllers) DestroyObject(pController);
}

void TearDown() {
    Bench& b = g_Bench;
    CKGraphic* pGraphic = b.m_Headless.m_pGraphic;
    if (pGraphic && pGraphic->GetRenderer()) pGraphic->GetRenderer()->SetSceneRoots(nullptr, nullptr);
    for (Crowd* pCrowd : {&b.m_Static, &b.m_Skinned, &b.m_CpuSkinned, &b.m_FewSkinned, &b.m_FewCpuSkinned})
        DestroyCrowd(*pCrowd);
    KitAnimationDestroy(b.m_pSway);
    b.m_Headless.Close();
    delete b.m_pGate;
}

// ---------------------------------------------------------------- the benchmarks

void Frames(benchmark::State& a_State, const Crowd* a_pCrowd) {
    UseCrowd(*a_pCrowd);
    for (auto _ : a_State) {
        RenderFrame();
        Finish();
    }
}

int RunBenchmarks(int argc, char** argv) {
    Bench& b = g_Bench;
    std::printf("%d characters of %u bones (%u vertices, %u keys per bone over %.0f s), %dx%d\n", kCharacters, kBones,
                ColumnVertexCount(kBones), kKeys, double(kDuration), kWidth, kHeight);
    struct Entry {
        const char* m_szName;
        const Crowd* m_pCrowd;
    } const aEntries[] = {
        {"Frame/static", &b.m_Static}, {"Frame/skinned", &b.m_Skinned}, {"Frame/cpu-skinned", &b.m_CpuSkinned}};
    for (const Entry& entry : aEntries)
        benchmark::RegisterBenchmark(entry.m_szName, Frames, entry.m_pCrowd)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
    RatioReporter reporter;
    if (!reporter.RunAll(&argc, argv)) return 1;
    reporter.PrintRatio("posing and skinning 200 x 30 bones / static draws", "Frame/skinned", "Frame/static");
    reporter.PrintRatio("posing and skinning 200 x 30 bones on the CPU / static draws", "Frame/cpu-skinned",
                        "Frame/static");
    benchmark::Shutdown();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool bReady = SetUpOrSay("AnimationBench", SetUp);
    const int iResult = bReady ? RunBenchmarks(argc, argv) : 1;
    TearDown();
    return iResult;
}
