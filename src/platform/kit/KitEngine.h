#pragma once
// The kit's engine: start-up and shut-down, plugins, video modes, the device's caps and
// the drawing context. The kit draws through the platform's GPU (platform::Get().gpu),
// opened by KitEngineStart on the window given to KitEngineOpen.
//
// Threads: kit objects (rasters, textures, geometries) may be created and destroyed on
// any thread, the "Streaming Thread" included; they only record their data. Their device
// copies are made at first use, on the thread that holds the context, and devices copies
// of objects destroyed elsewhere are freed at the next draw there. Drawing calls refuse
// on a thread without the context (KitEngineMakeContextCurrent takes it).
#include <cstddef>
#include <cstdint>

struct KitDeviceCaps {
    uint32_t m_ui32Caps2 = 0;
    uint32_t m_ui32TextureCaps = 0;
    uint32_t m_ui32TextureFilterCaps = 0;
    uint32_t m_ui32MaxSimultaneousTextures = 0;
    uint32_t m_ui32MaxTextureBlendStages = 0;
    uint32_t m_ui32StretchRectFilterCaps = 0;
    uint32_t m_ui32MaxVertexShaderConst = 0;
    uint32_t m_ui32VertexShaderVersion = 0;
    uint32_t m_ui32PixelShaderVersion = 0;
};

// Bits of KitDeviceCaps, numbered as the Direct3D 9 caps the engine tests.
enum EKitDeviceCapBits : uint32_t {
    KIT_CAPS2_FULLSCREENGAMMA = 0x20000,
    KIT_TEXTURECAPS_NONPOW2CONDITIONAL = 0x100,
    KIT_TEXTURECAPS_MIPMAP = 0x4000,
    KIT_FILTERCAPS_MINFPOINT = 0x100,
    KIT_FILTERCAPS_MINFLINEAR = 0x200,
    KIT_FILTERCAPS_MIPFPOINT = 0x10000,
    KIT_FILTERCAPS_MIPFLINEAR = 0x20000,
    KIT_FILTERCAPS_MAGFPOINT = 0x1000000,
    KIT_FILTERCAPS_MAGFLINEAR = 0x2000000,
};

struct KitVideoMode {
    int32_t m_i32Width = 0;
    int32_t m_i32Height = 0;
    int32_t m_i32Depth = 0;
    uint32_t m_ui32Flags = 0;  // bit 0: exclusive (full screen)
    int32_t m_i32RefreshRate = 0;
};
constexpr uint32_t kKitVideoModeExclusive = 1;

enum EKitEngineState { KIT_ENGINE_NONE, KIT_ENGINE_INITIALISED, KIT_ENGINE_OPENED, KIT_ENGINE_STARTED };

// The engine's memory hooks; the kit's own objects stay on the C++ heap, the hooks are kept
// for the callers that ask the kit for them.
struct KitMemoryFunctions {
    void* (*m_pfnAlloc)(size_t, uint32_t a_ui32Hint) = nullptr;
    void (*m_pfnFree)(void*) = nullptr;
    void* (*m_pfnRealloc)(void*, size_t, uint32_t) = nullptr;
    void* (*m_pfnCalloc)(size_t, size_t, uint32_t) = nullptr;
};

// The plugins the engine attaches (KIT_PLUGIN_SKIN and the like already name the plugins'
// chunk identifiers, KitPluginData.h).
enum EKitPlugin : int32_t {
    KIT_ATTACH_WORLD,
    KIT_ATTACH_MATFX,
    KIT_ATTACH_SKIN,
    KIT_ATTACH_HANIM,
    KIT_ATTACH_PTANK,
    KIT_ATTACH_PRTSTD,
    KIT_ATTACH_PRTADV,
    KIT_ATTACH_TEAM,
    KIT_ATTACH_COUNT
};

// Lifecycle: none -> initialised -> opened -> started and back by Stop, Close, Term. Each
// call answers false out of order.
bool KitEngineInit(const KitMemoryFunctions* a_pMemory, uint32_t a_ui32Flags, uint32_t a_ui32ResourceArenaSize);
bool KitEngineAttachPlugin(EKitPlugin a_ePlugin);
// Room for a_ui32Size bytes of a plugin's data in every material: the byte offset of that
// room from the start of a KitMaterial (zeroed in a new material), or -1 when the engine
// is not just initialised or the room is used up.
int32_t KitMaterialRegisterPlugin(uint32_t a_ui32Size, uint32_t a_ui32PluginId);
bool KitAnimToolkitStart();
bool KitAnimRegisterScheme(uint32_t a_ui32Type, uint32_t a_ui32KeySize, uint32_t a_ui32CustomSize);
bool KitEngineOpen(void* a_pWindow);
int32_t KitEngineGetNumVideoModes();
bool KitEngineGetVideoModeInfo(int32_t a_i32Index, KitVideoMode* a_pMode);
int32_t KitEngineGetCurrentVideoMode();
bool KitEngineSetVideoMode(int32_t a_i32Index);
void KitEngineSetRefreshRate(int32_t a_i32Hz);
int32_t KitEngineGetRefreshRate();
void KitEngineSetMultithreadSafe(bool a_bSafe);
bool KitEngineStart();
void KitEngineStop();
void KitEngineClose();
void KitEngineTerm();
EKitEngineState KitEngineGetState();
bool KitEngineSetMultiSamplingLevel(uint32_t a_ui32Level);
uint32_t KitEngineGetMaxMultiSamplingLevels();
void KitResourcesEmptyArena();
// Derived from the GPU's limits once started; zeroes before.
const KitDeviceCaps* KitEngineGetDeviceCaps();
uint32_t KitEngineGetAdapterVendorId();
uint32_t KitEngineGetAvailableTextureMemory();  // bytes
// Frames read from streams are not synced by the kit when off (the renderer does it).
void KitEngineSetStreamFrameAutoSync(bool a_bOn);
bool KitEngineGetStreamFrameAutoSync();
// Frames marked dirty are queued for the kit's own sync when on; the renderer turns it off.
void KitEngineSetDirtyFrameList(bool a_bOn);
bool KitEngineGetDirtyFrameList();

// The drawing context on the calling thread (the "Loading" thread takes it over while it draws).
bool KitEngineMakeContextCurrent();
void KitEngineReleaseContext();
bool KitEngineHasContext();

// Test seam: the engine's video modes become the fake list as given (a_pModes null restores
// the device's list: the desktop mode, windowed, then the display's modes, exclusive);
// a_i32DesktopIndex is the mode current after KitEngineOpen.
void KitEngineSetFakeModes(const KitVideoMode* a_pModes, int32_t a_i32Count, int32_t a_i32DesktopIndex);
