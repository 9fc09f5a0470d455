/*
 * Takes the engine through none, initialised, opened and started, one state at a time, and refuses
 * a lifecycle call made from the wrong state. The state and settings live in one static Engine,
 * while test modes, the generation number and the dropped handles are kept apart from it. Starting
 * opens the platform's GPU and puts a HoldingGpu in front of it, which Device() hands out, so a
 * draw held through HoldDraw goes out before calls that could disturb it. Device handles carry the
 * generation they were made in; Drop frees them at once on the thread with the context or queues
 * them for FlushDropped, and ignores those of another generation.
 */
#include "platform/kit/KitEngine.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ForwardingPlatform.h"
#include "platform/Gpu.h"
#include "platform/Platform.h"
#include "platform/kit/anim/KitAnimation.h"
#include "platform/kit/KitDevice.h"
#include "platform/kit/scene/KitScene.h"

namespace {

// Only the thread with the context holds or draws; atomic as the context changes threads.
std::atomic<void (*)()> g_pfnHeldDraw{nullptr};

// The started device as the kit sees it: a draw the 2D toolkit holds is drawn before
// anything that could change what it draws or where. Queries and creation pass straight.
class HoldingGpu final : public platform::ForwardingGpu {
public:
    using ForwardingGpu::ForwardingGpu;

    bool Open(platform::WindowHandle window) override {
        kitdevice::DrawHeld();
        return m_Inner.Open(window);
    }
    void Close() override {
        kitdevice::DrawHeld();
        m_Inner.Close();
    }
    // The held draw goes out before the context moves, as it was recorded for the context as it
    // stood before this call.
    bool MakeCurrent() override {
        kitdevice::DrawHeld();
        return m_Inner.MakeCurrent();
    }
    // Once the context is released this thread can no longer draw, so the held draw has to go out
    // first.
    void ReleaseCurrent() override {
        kitdevice::DrawHeld();
        m_Inner.ReleaseCurrent();
    }
    void Clear(platform::Color color) override {
        kitdevice::DrawHeld();
        m_Inner.Clear(color);
    }
    void ClearViewport(uint32_t flags, platform::Color color, float depth) override {
        kitdevice::DrawHeld();
        m_Inner.ClearViewport(flags, color, depth);
    }
    // A held draw left until after the present would land in the next frame.
    void Present() override {
        kitdevice::DrawHeld();
        m_Inner.Present();
    }
    bool ReadPixels(int x, int y, int width, int height, uint8_t* rgba) override {
        kitdevice::DrawHeld();
        return m_Inner.ReadPixels(x, y, width, height, rgba);
    }
    bool ReadTargetPixels(platform::GpuTarget target, int x, int y, int width, int height, uint8_t* rgba) override {
        kitdevice::DrawHeld();
        return m_Inner.ReadTargetPixels(target, x, y, width, height, rgba);
    }
    // The held draw may sample this texture and must still see the old pixels, so it goes out
    // before the upload replaces them.
    bool UploadTexture(platform::GpuTexture texture, int32_t level, const void* data, uint32_t bytes) override {
        kitdevice::DrawHeld();
        return m_Inner.UploadTexture(texture, level, data, bytes);
    }
    void DestroyTexture(platform::GpuTexture texture) override {
        kitdevice::DrawHeld();
        m_Inner.DestroyTexture(texture);
    }
    void DestroyTarget(platform::GpuTarget target) override {
        kitdevice::DrawHeld();
        m_Inner.DestroyTarget(target);
    }
    // The held draw belongs to the target bound until now; issued after the bind it would land in
    // the new one.
    bool BindTarget(platform::GpuTarget target) override {
        kitdevice::DrawHeld();
        return m_Inner.BindTarget(target);
    }
    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) override {
        kitdevice::DrawHeld();
        m_Inner.SetViewport(x, y, width, height);
    }
    bool Blit(platform::GpuTarget source, const int32_t sourceRect[4], platform::GpuTarget destination,
              const int32_t destinationRect[4], bool linear) override {
        kitdevice::DrawHeld();
        return m_Inner.Blit(source, sourceRect, destination, destinationRect, linear);
    }
    bool UpdateBuffer(platform::GpuBuffer buffer, uint32_t offset, uint32_t bytes, const void* data) override {
        kitdevice::DrawHeld();
        return m_Inner.UpdateBuffer(buffer, offset, bytes, data);
    }
    void DestroyBuffer(platform::GpuBuffer buffer) override {
        kitdevice::DrawHeld();
        m_Inner.DestroyBuffer(buffer);
    }
    // Keeps the order of draws: the held one was asked for earlier. When the held function draws
    // through Device() it comes back here, and DrawHeld then finds nothing held, so the call goes
    // straight to the inner GPU.
    bool Draw(const platform::GpuState& state, const platform::GpuDrawCall& call) override {
        kitdevice::DrawHeld();
        return m_Inner.Draw(state, call);
    }
};

// KitEngineInit and KitEngineTerm both assign a fresh Engine, so each field returns to the default
// given here. A setting made before KitEngineInit is therefore lost.
struct Engine {
    EKitEngineState m_eState = KIT_ENGINE_NONE;
    KitMemoryFunctions m_Memory;
    uint32_t m_ui32ArenaSize = 0;
    uint32_t m_ui32Plugins = 0;  // bit per EKitPlugin
    // Bytes handed out so far, including the gaps left by rounding each start up to 4.
    uint32_t m_ui32MaterialRoomUsed = 0;
    bool m_bAnimToolkit = false;
    std::vector<uint32_t> m_Schemes;
    void* m_pWindow = nullptr;
    platform::Gpu* m_pGpu = nullptr;  // while started
    std::unique_ptr<HoldingGpu> m_pHolding;  // in front of it
    std::vector<KitVideoMode> m_Modes;
    int32_t m_i32CurrentMode = 0;
    int32_t m_i32RefreshRate = 0;
    bool m_bMultithreadSafe = false;
    uint32_t m_ui32MultiSampling = 1;
    // Stays 1 until a start reads the device's limit, and keeps that limit after KitEngineStop,
    // unlike the caps.
    uint32_t m_ui32MaxMultiSampling = 1;
    KitDeviceCaps m_Caps;
    uint32_t m_ui32VendorId = 0;
    uint32_t m_ui32TextureMemory = 0;
    bool m_bStreamFrameAutoSync = true;
    bool m_bDirtyFrameList = true;
};

Engine& TheEngine() {
    static Engine s_Engine;
    return s_Engine;
}

// A test's list of modes outlives the engine's starts.
struct FakeModes {
    bool m_bOn = false;
    std::vector<KitVideoMode> m_Modes;
    int32_t m_i32Desktop = 0;
};
FakeModes& TheFakeModes() {
    static FakeModes s_Fake;
    return s_Fake;
}

// Handles dropped on threads without the context, freed by the drawing thread.
struct Dropped {
    // Guards the three lists below, which any thread may add to. The handles are stored bare: Drop
    // checks their generation before queueing, and KitEngineStop empties the lists.
    std::mutex m_Lock;
    std::vector<uint32_t> m_Textures, m_Targets, m_Buffers;
};
Dropped& TheDropped() {
    static Dropped s_Dropped;
    return s_Dropped;
}
// Goes up at each start and each stop: the first start runs as 2, its stop makes it 3, the next
// start runs as 4. It lies outside Engine so that KitEngineTerm cannot set it back and make old
// handles look current.
std::atomic<uint32_t> g_ui32Generation{1};

// Builds the mode list from the device; a null GPU counts as having no modes and gets the fallback
// entry.
std::vector<KitVideoMode> DeviceModes(platform::Gpu* a_pGpu) {
    std::vector<KitVideoMode> modes;
    int32_t i32Count = a_pGpu ? a_pGpu->DisplayModeCount() : 0;
    for (int32_t i = 0; i < i32Count; ++i) {
        platform::GpuDisplayMode mode;
        // A mode the device fails to describe is left out and later ones move down, so an index
        // into this list need not be the device's own index.
        if (!a_pGpu->DisplayMode(i, &mode)) continue;
        // The desktop, windowed, then every mode of the display, exclusive.
        modes.push_back({mode.width, mode.height, mode.depth, i == 0 ? 0u : kKitVideoModeExclusive, mode.refreshRate});
    }
    // The list is never empty, so index 0, which KitEngineOpen makes current, exists.
    if (modes.empty()) modes.push_back({640, 480, 32, 0, 60});
    return modes;
}

// Translates the GPU's limits into the caps the engine tests, and fills in the vendor, texture
// memory and sample limit kept beside them.
void DeriveCaps(Engine& a_Engine, const platform::GpuCaps& a_Gpu) {
    KitDeviceCaps& caps = a_Engine.m_Caps;
    caps = KitDeviceCaps{};
    // GL filters every way the engine asks for, and blits with linear filtering.
    uint32_t ui32Filters = KIT_FILTERCAPS_MINFPOINT | KIT_FILTERCAPS_MINFLINEAR | KIT_FILTERCAPS_MAGFPOINT |
                           KIT_FILTERCAPS_MAGFLINEAR | KIT_FILTERCAPS_MIPFPOINT | KIT_FILTERCAPS_MIPFLINEAR;
    caps.m_ui32TextureFilterCaps = ui32Filters;
    caps.m_ui32StretchRectFilterCaps = KIT_FILTERCAPS_MINFPOINT | KIT_FILTERCAPS_MINFLINEAR |
                                       KIT_FILTERCAPS_MAGFPOINT | KIT_FILTERCAPS_MAGFLINEAR;
    caps.m_ui32TextureCaps = KIT_TEXTURECAPS_MIPMAP | (a_Gpu.npot ? uint32_t(KIT_TEXTURECAPS_NONPOW2CONDITIONAL) : 0u);
    // Clamped to 1 to 8: 16 units give 8, 4 give 4, and 0 or less gives 1.
    uint32_t ui32Units = a_Gpu.textureUnits > 8 ? 8u : a_Gpu.textureUnits > 0 ? uint32_t(a_Gpu.textureUnits) : 1u;
    caps.m_ui32MaxSimultaneousTextures = ui32Units;
    caps.m_ui32MaxTextureBlendStages = ui32Units;
    caps.m_ui32MaxVertexShaderConst = 256;
    caps.m_ui32Caps2 = a_Gpu.fullScreenGamma ? uint32_t(KIT_CAPS2_FULLSCREENGAMMA) : 0u;
    // Version 3.3 and later report shader model 3.0, older ones 2.0: 4.1 passes on its major
    // number alone, while 3.2 fails both tests.
    bool bModel3 = a_Gpu.versionMajor > 3 || (a_Gpu.versionMajor == 3 && a_Gpu.versionMinor >= 3);
    caps.m_ui32VertexShaderVersion = bModel3 ? 0xFFFE0300u : 0xFFFE0200u;
    caps.m_ui32PixelShaderVersion = bModel3 ? 0xFFFF0300u : 0xFFFF0200u;
    a_Engine.m_ui32VendorId = a_Gpu.vendorId;
    // Callers compare it as a signed 32-bit number: keep it below 2 GB.
    uint64_t ui64Memory = a_Gpu.textureMemory;
    // The ceiling is 1 MB under 2 GB: a card with 4 GB reports 0x7FF00000, while one with 512 MB
    // reports its true size.
    a_Engine.m_ui32TextureMemory = ui64Memory > 0x7FF00000ull ? 0x7FF00000u : uint32_t(ui64Memory);
    a_Engine.m_ui32MaxMultiSampling = a_Gpu.maxSamples > 1 ? uint32_t(a_Gpu.maxSamples) : 1u;
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

bool KitEngineInit(const KitMemoryFunctions* a_pMemory, uint32_t, uint32_t a_ui32ResourceArenaSize) {
    Engine& engine = TheEngine();
    if (engine.m_eState != KIT_ENGINE_NONE) return false;
    engine = Engine{};
    if (a_pMemory) engine.m_Memory = *a_pMemory;
    engine.m_ui32ArenaSize = a_ui32ResourceArenaSize;
    engine.m_eState = KIT_ENGINE_INITIALISED;
    return true;
}

bool KitEngineAttachPlugin(EKitPlugin a_ePlugin) {
    Engine& engine = TheEngine();
    if (engine.m_eState != KIT_ENGINE_INITIALISED || a_ePlugin < 0 || a_ePlugin >= KIT_ATTACH_COUNT) return false;
    // One bit per plugin, so attaching the same one twice changes nothing and still answers true.
    // KIT_ATTACH_SKIN is 2 and sets the value 4.
    engine.m_ui32Plugins |= 1u << a_ePlugin;
    return true;
}

int32_t KitMaterialRegisterPlugin(uint32_t a_ui32Size, uint32_t) {
    Engine& engine = TheEngine();
    if (engine.m_eState != KIT_ENGINE_INITIALISED) return -1;
    // Rounds the start up to a multiple of 4. With 5 bytes used, a request for 6 starts at 8 and
    // leaves 14 used, so the next starts at 16.
    uint32_t ui32Start = (engine.m_ui32MaterialRoomUsed + 3) & ~3u;
    // The size is tested alone first because a huge one could wrap the 32-bit sum round to a small
    // number and pass the second test.
    if (a_ui32Size > KitMaterial::kPluginRoom || ui32Start + a_ui32Size > KitMaterial::kPluginRoom) return -1;
    engine.m_ui32MaterialRoomUsed = ui32Start + a_ui32Size;
    return int32_t(offsetof(KitMaterial, m_aui8PluginRoom) + ui32Start);
}

bool KitAnimToolkitStart() {
    Engine& engine = TheEngine();
    if (engine.m_eState == KIT_ENGINE_NONE) return false;
    engine.m_bAnimToolkit = true;
    return true;
}

bool KitAnimRegisterScheme(uint32_t a_ui32Type, uint32_t a_ui32KeySize, uint32_t) {
    Engine& engine = TheEngine();
    if (!engine.m_bAnimToolkit || a_ui32KeySize == 0) return false;
    // A type can be registered once; a second attempt fails and leaves the list as it was.
    // KitEngineTerm clears the list with the rest of the engine.
    for (uint32_t ui32Type : engine.m_Schemes)
        if (ui32Type == a_ui32Type) return false;
    engine.m_Schemes.push_back(a_ui32Type);
    return true;
}

bool KitEngineOpen(void* a_pWindow) {
    Engine& engine = TheEngine();
    if (engine.m_eState != KIT_ENGINE_INITIALISED) return false;
    engine.m_pWindow = a_pWindow;
    const FakeModes& fake = TheFakeModes();
    // The modes are read here, before KitEngineStart opens the device, so that a mode can be
    // chosen between the two calls.
    engine.m_Modes = fake.m_bOn ? fake.m_Modes : DeviceModes(platform::Get().gpu);
    engine.m_i32CurrentMode = fake.m_bOn ? fake.m_i32Desktop : 0;
    engine.m_eState = KIT_ENGINE_OPENED;
    return true;
}

bool KitEngineStart() {
    Engine& engine = TheEngine();
    if (engine.m_eState != KIT_ENGINE_OPENED) return false;
    platform::Gpu* pGpu = platform::Get().gpu;
    // On failure the engine stays opened, so the start can be tried again.
    if (!pGpu || !pGpu->Open(engine.m_pWindow)) return false;
    engine.m_pGpu = pGpu;
    engine.m_pHolding = std::make_unique<HoldingGpu>(*pGpu);
    DeriveCaps(engine, pGpu->Caps());
    // The level may have been accepted against an earlier device's limit; one this device cannot
    // reach falls back to 1 rather than to the nearest level.
    if (engine.m_ui32MultiSampling > engine.m_ui32MaxMultiSampling) engine.m_ui32MultiSampling = 1;
    g_ui32Generation.fetch_add(1);
    KitRenderStateReset();
    engine.m_eState = KIT_ENGINE_STARTED;
    return true;
}

void KitEngineStop() {
    Engine& engine = TheEngine();
    if (engine.m_eState != KIT_ENGINE_STARTED) return;
    // What waits is drawn (to no avail) so that whoever held it has nothing left waiting.
    kitdevice::DrawHeld();
    // No camera stays current across a stop, so the next start does not begin with a pointer from
    // this one.
    kitdevice::CurrentCamera() = nullptr;
    // Closing the device frees everything it held: the handles kit objects keep belong to
    // this start and are forgotten.
    engine.m_pGpu->Close();
    engine.m_pGpu = nullptr;
    // From here Device() answers null, which callers take to mean that the engine is not started.
    engine.m_pHolding.reset();
    g_ui32Generation.fetch_add(1);
    {
        // The queued handles died with the device. Left in the lists, they would be destroyed by a
        // FlushDropped of the next start, where the same numbers may name live objects.
        Dropped& dropped = TheDropped();
        std::lock_guard<std::mutex> lock(dropped.m_Lock);
        dropped.m_Textures.clear();
        dropped.m_Targets.clear();
        dropped.m_Buffers.clear();
    }
    engine.m_Caps = KitDeviceCaps{};
    engine.m_ui32VendorId = 0;
    engine.m_ui32TextureMemory = 0;
    // Back to opened, not initialised: the window, the mode list and the chosen mode remain, and
    // KitEngineStart may follow directly.
    engine.m_eState = KIT_ENGINE_OPENED;
}

void KitEngineClose() {
    Engine& engine = TheEngine();
    if (engine.m_eState != KIT_ENGINE_OPENED) return;
    engine.m_pWindow = nullptr;
    engine.m_eState = KIT_ENGINE_INITIALISED;
}

void KitEngineTerm() {
    Engine& engine = TheEngine();
    if (engine.m_eState != KIT_ENGINE_INITIALISED) return;
    engine = Engine{};
    KitAnimResetCustomData();
}

EKitEngineState KitEngineGetState() { return TheEngine().m_eState; }

// ---------------------------------------------------------------- video modes

int32_t KitEngineGetNumVideoModes() {
    Engine& engine = TheEngine();
    // Relies on EKitEngineState being declared in lifecycle order. The other mode functions test
    // against this count, so before opening they refuse any index.
    if (engine.m_eState < KIT_ENGINE_OPENED) return 0;
    return int32_t(engine.m_Modes.size());
}

bool KitEngineGetVideoModeInfo(int32_t a_i32Index, KitVideoMode* a_pMode) {
    if (!a_pMode || a_i32Index < 0 || a_i32Index >= KitEngineGetNumVideoModes()) return false;
    *a_pMode = TheEngine().m_Modes[size_t(a_i32Index)];
    return true;
}

int32_t KitEngineGetCurrentVideoMode() { return KitEngineGetNumVideoModes() ? TheEngine().m_i32CurrentMode : -1; }

bool KitEngineSetVideoMode(int32_t a_i32Index) {
    if (a_i32Index < 0 || a_i32Index >= KitEngineGetNumVideoModes()) return false;
    TheEngine().m_i32CurrentMode = a_i32Index;
    return true;
}

void KitEngineSetRefreshRate(int32_t a_i32Hz) { TheEngine().m_i32RefreshRate = a_i32Hz; }
int32_t KitEngineGetRefreshRate() { return TheEngine().m_i32RefreshRate; }
void KitEngineSetMultithreadSafe(bool a_bSafe) { TheEngine().m_bMultithreadSafe = a_bSafe; }

void KitEngineSetFakeModes(const KitVideoMode* a_pModes, int32_t a_i32Count, int32_t a_i32DesktopIndex) {
    FakeModes& fake = TheFakeModes();
    fake.m_bOn = a_pModes && a_i32Count > 0;
    // With the fakes off the length is 0, so this empties the list even when a_pModes is null.
    fake.m_Modes.assign(a_pModes, a_pModes + (fake.m_bOn ? a_i32Count : 0));
    // A desktop index outside the list becomes 0: with 3 modes, 5 or -1 selects the first.
    fake.m_i32Desktop = fake.m_bOn && a_i32DesktopIndex >= 0 && a_i32DesktopIndex < a_i32Count ? a_i32DesktopIndex : 0;
    // An opened engine takes the new list at once.
    Engine& engine = TheEngine();
    if (engine.m_eState >= KIT_ENGINE_OPENED) {
        engine.m_Modes = fake.m_bOn ? fake.m_Modes : DeviceModes(platform::Get().gpu);
        engine.m_i32CurrentMode = fake.m_i32Desktop;
    }
}

// ---------------------------------------------------------------- device

bool KitEngineSetMultiSamplingLevel(uint32_t a_ui32Level) {
    Engine& engine = TheEngine();
    // Level 0 counts as 1. Before the first start the limit is 1, so higher levels are refused
    // until a device has been opened.
    uint32_t ui32Level = a_ui32Level ? a_ui32Level : 1;
    if (ui32Level > engine.m_ui32MaxMultiSampling) return false;
    engine.m_ui32MultiSampling = ui32Level;
    return true;
}

uint32_t KitEngineGetMaxMultiSamplingLevels() { return TheEngine().m_ui32MaxMultiSampling; }

// The kit keeps no resource cache of its own: device copies live with their objects.
void KitResourcesEmptyArena() { kitdevice::FlushDropped(); }

// The pointer is to the static engine's own caps and is never null; what it shows changes when the
// engine starts, stops or is reset.
const KitDeviceCaps* KitEngineGetDeviceCaps() { return &TheEngine().m_Caps; }
uint32_t KitEngineGetAdapterVendorId() { return TheEngine().m_ui32VendorId; }
uint32_t KitEngineGetAvailableTextureMemory() { return TheEngine().m_ui32TextureMemory; }
void KitEngineSetStreamFrameAutoSync(bool a_bOn) { TheEngine().m_bStreamFrameAutoSync = a_bOn; }
bool KitEngineGetStreamFrameAutoSync() { return TheEngine().m_bStreamFrameAutoSync; }
void KitEngineSetDirtyFrameList(bool a_bOn) { TheEngine().m_bDirtyFrameList = a_bOn; }
bool KitEngineGetDirtyFrameList() { return TheEngine().m_bDirtyFrameList; }

bool KitEngineMakeContextCurrent() {
    // Goes through Device() rather than the raw GPU so that a held draw is issued before the
    // context changes hands.
    platform::Gpu* pGpu = kitdevice::Device();
    return pGpu && pGpu->MakeCurrent();
}

void KitEngineReleaseContext() {
    if (platform::Gpu* pGpu = kitdevice::Device()) pGpu->ReleaseCurrent();
}

bool KitEngineHasContext() { return kitdevice::HasContext(); }

// ---------------------------------------------------------------- shared with the drawing files

namespace kitdevice {

platform::Gpu* Device() { return TheEngine().m_pHolding.get(); }

// Replaces whatever is held without drawing it, so a caller switching to a different function must
// call DrawHeld first.
void HoldDraw(void (*a_pfnDraw)()) { g_pfnHeldDraw.store(a_pfnDraw, std::memory_order_relaxed); }

void DrawHeld() {
    if (!g_pfnHeldDraw.load(std::memory_order_relaxed)) return;
    // The pointer is cleared before the function runs. Its own draw passes through HoldingGpu and
    // calls DrawHeld again; were the pointer still set, that would recurse without end.
    if (void (*pfnDraw)() = g_pfnHeldDraw.exchange(nullptr, std::memory_order_relaxed)) pfnDraw();
}

bool HasContext() {
    platform::Gpu* pGpu = TheEngine().m_pGpu;
    return pGpu && pGpu->IsCurrent();
}

uint32_t Generation() { return g_ui32Generation.load(); }

void FlushDropped() {
    if (!HasContext()) return;
    platform::Gpu* pGpu = Device();
    std::vector<uint32_t> textures, targets, buffers;
    {
        Dropped& dropped = TheDropped();
        // The lists are swapped out under the lock and destroyed after it is released. Destroying
        // can set off a held draw, and std::mutex is not recursive, so a draw that came back to
        // Drop's queue or to this function would deadlock.
        std::lock_guard<std::mutex> lock(dropped.m_Lock);
        textures.swap(dropped.m_Textures);
        targets.swap(dropped.m_Targets);
        buffers.swap(dropped.m_Buffers);
    }
    for (uint32_t ui32 : textures) pGpu->DestroyTexture(ui32);
    for (uint32_t ui32 : targets) pGpu->DestroyTarget(ui32);
    for (uint32_t ui32 : buffers) pGpu->DestroyBuffer(ui32);
}

namespace {
// Shared by the three functions below, which pass the list to queue in and the GPU method to
// destroy with. The method is virtual, so calling it on Device() runs HoldingGpu's override and
// draws what is held before the handle goes.
void Drop(uint32_t a_ui32Generation, uint32_t a_ui32Handle, std::vector<uint32_t> Dropped::*a_pList,
          void (platform::Gpu::*a_pfnDestroy)(uint32_t)) {
    // Handle 0 means there is nothing to free. A handle from another generation went when its
    // device closed, and its number may since have been given to a new object.
    if (!a_ui32Handle || a_ui32Generation != Generation()) return;
    if (HasContext()) {
        (Device()->*a_pfnDestroy)(a_ui32Handle);
        return;
    }
    Dropped& dropped = TheDropped();
    std::lock_guard<std::mutex> lock(dropped.m_Lock);
    (dropped.*a_pList).push_back(a_ui32Handle);
}
}  // namespace

void DropTexture(uint32_t a_ui32Generation, uint32_t a_ui32Texture) {
    Drop(a_ui32Generation, a_ui32Texture, &Dropped::m_Textures, &platform::Gpu::DestroyTexture);
}
void DropTarget(uint32_t a_ui32Generation, uint32_t a_ui32Target) {
    Drop(a_ui32Generation, a_ui32Target, &Dropped::m_Targets, &platform::Gpu::DestroyTarget);
}
void DropBuffer(uint32_t a_ui32Generation, uint32_t a_ui32Buffer) {
    Drop(a_ui32Generation, a_ui32Buffer, &Dropped::m_Buffers, &platform::Gpu::DestroyBuffer);
}

// Returns a reference so that callers can set the current camera as well as read it; null means
// there is none.
KitCamera*& CurrentCamera() {
    static KitCamera* s_pCurrent = nullptr;
    return s_pCurrent;
}

}  // namespace kitdevice
