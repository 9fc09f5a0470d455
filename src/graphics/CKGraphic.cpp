/*
 * Starts the rendering kit, owns the objects that draw through it and relays the engine's calls to
 * them. Init comes first: it initialises, opens and starts the kit, then creates the shader
 * manager, texture store and animation manager; CreateRenderer adds the renderer separately.
 * Frames, notifications, saving and loading are passed on behind null checks, so they also work
 * while there is no renderer. Shutdown destroys the owned objects first and then takes the kit
 * down from the state it reached.
 */
#include "graphics/CKGraphic.h"

#include "graphics/shaders/CShaderManager.h"
#include "graphics/textures/CTextureStore.h"

#include <algorithm>

#include "core/interfaces/CKManager2dInterface.h"
#include "core/interfaces/CKVideoInterface.h"
#include "core/io/CKStream.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/runtime/CoreUtilities.h"
#include "core/saving/CKSavingManager.h"
#include "formats/KitPlugins.h"
#include "graphics/CDisplay.h"
#include "graphics/interfaces/CKFlashManagerInterface.h"
#include "graphics/render/CLightManager.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CSGMovable.h"
#include "graphics/spawn/CSpawnManager.h"
#include "graphics/shaders/CShaderManager.h"
#include "graphics/textures/CTextureStore.h"
#include "platform/Platform.h"
#include "platform/Window.h"
#include "platform/kit/KitEngine.h"
#include "platform/kit/textures/KitTexture.h"

K_REGISTER_CLASS(CKGraphic);

// The cast gives null both when the directory holds no graphics manager and when it holds one of
// another class.
CKGraphic* CKGraphic::Get() { return dynamic_cast<CKGraphic*>(CKYellowPages::GetGraphic()); }

uint8_t CKGraphic::s_bAtiAdapter = 0;
// Static, so all instances share one shader manager: Init stores it here, and the Shutdown of any
// instance destroys it.
CKObject* CKGraphic::s_pShaderManager = nullptr;

namespace {

// Managers of later parts of the graphics module, created by identifier when registered.
constexpr uint32_t kShaderManagerIndex = 61;     // full identifier 3917
// The full identifier is the index times 64 plus the category, 13 for both managers: 8 * 64 + 13 =
// 525, and 61 * 64 + 13 = 3917.
constexpr uint32_t kAnimationManagerIndex = 8;   // full identifier 525

constexpr uint32_t kCompressedScheme = 2;
constexpr uint32_t kCompressedKeySize = 24;
constexpr uint32_t kCompressedCustomSize = 24;
constexpr int32_t kRefreshRate = 60;
// An exclusive bound: FindVideoMode's fallback passes skip a mode exactly 600 wide. An exact match
// is not held to it.
constexpr int32_t kMinimumModeWidth = 600;
constexpr uint32_t kExclusiveMode = 1;

// Null when the class is not registered.
CKObject* CreateManager(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex) {
    CKBaseObject* pObject = CreateObject(a_ui32Category, a_ui32ClassIndex);
    CKObject* pTyped = dynamic_cast<CKObject*>(pObject);
    // An object that is not a CKObject cannot be returned through this type, so it is destroyed
    // here instead of being leaked, and the caller gets null.
    if (pObject && !pTyped) DestroyObject(pObject);
    return pTyped;
}

bool ReadMode(int32_t a_i32Index, KitVideoMode* a_pMode) { return KitEngineGetVideoModeInfo(a_i32Index, a_pMode); }

int ReportStartFailure() {
    return ReportKErr(CKGraphic::kInitFailed, "K_Err: RENDERWARE_INITIALIZATION_FAILED");
}

}  // namespace

CKGraphic::CKGraphic()
    : m_pRenderer(nullptr), m_pTextureStore(nullptr), m_pAnimationManager(nullptr), m_ui32CapsFlags(0),
      m_ui32MaxVertexShaderConst(0), m_i32ScreenWidth(0), m_i32ScreenHeight(0), m_ui8Unused(0), m_pWindow(nullptr) {}

// Shutdown nulls each pointer it destroys and looks at the kit's state before each step, so
// running it again here after an explicit call finds nothing left to do.
CKGraphic::~CKGraphic() { Shutdown(); }

// ---------------------------------------------------------------- start and end

int CKGraphic::Init(CApplicationRecord* a_pRecord) {
    // Stored before anything else because KitEngineOpen and ChooseVideoMode both read it. Without
    // a record the window is null and no video mode is chosen.
    m_pWindow = a_pRecord ? a_pRecord->m_pWindow : nullptr;
    const KitMemoryFunctions memory{&KitMalloc, &KitFree, &KitRealloc, &KitCalloc};
    if (!KitEngineInit(&memory, 0, kResourceArenaSize)) return kInitFailed;
    // Plugins are attached after the kit is initialised and before it is opened. A failure here
    // returns with the kit still initialised; Shutdown, which the destructor also calls,
    // terminates it from that state.
    if (!AttachPlugins()) return kInitFailed;
    if (!KitAnimToolkitStart()) return kInitFailed;
    if (!KitAnimRegisterScheme(kCompressedScheme, kCompressedKeySize, kCompressedCustomSize)) return kInitFailed;
    if (!KitEngineOpen(m_pWindow)) {
        KitEngineTerm();
        return ReportStartFailure();
    }
    // The mode is set between open and start. The result is not checked, so a refused mode does
    // not by itself make Init fail.
    if (a_pRecord) ChooseVideoMode(a_pRecord);
    // The "Loading" thread draws while the main thread loads a level.
    KitEngineSetMultithreadSafe(true);
    // A failed start is undone in reverse order, close and then terminate, so that a later
    // Shutdown does not find the kit half up.
    if (!KitEngineStart()) {
        KitEngineClose();
        KitEngineTerm();
        return ReportStartFailure();
    }
    s_pShaderManager = CreateManager(13, kShaderManagerIndex);
    m_pTextureStore = new CTextureStore();
    CKYellowPages::SetTextureStore(m_pTextureStore);
    // The current settings are read, changed and written back, so that the fields other than the
    // two mipmap switches keep their values.
    KitTextureSettings settings = KitTextureGetSettings();
    settings.m_bMipmapping = false;
    settings.m_bAutoMipmapping = false;
    KitTextureSetSettings(settings);
    m_pAnimationManager = CreateManager(13, kAnimationManagerIndex);
    // The directory gets the same pointer as the member, null included when the class is not
    // registered. Shutdown clears both together.
    CKYellowPages::SetAnimationManager(m_pAnimationManager);
    // Frames read from streams are brought up to date by the renderer.
    KitEngineSetStreamFrameAutoSync(false);
    ReadDeviceCaps();
    return 1;
}

// Attaches the plugins in table order and stops at the first failure. Later steps run only while
// bAttached holds, so one report at the end covers a failure at any of them.
bool CKGraphic::AttachPlugins() {
    static const EKitPlugin s_aePlugins[] = {KIT_ATTACH_WORLD, KIT_ATTACH_MATFX,  KIT_ATTACH_SKIN,   KIT_ATTACH_HANIM,
                                             KIT_ATTACH_PTANK, KIT_ATTACH_PRTSTD, KIT_ATTACH_PRTADV, KIT_ATTACH_TEAM};
    bool bAttached = true;
    for (EKitPlugin ePlugin : s_aePlugins)
        if (bAttached && !KitEngineAttachPlugin(ePlugin)) bAttached = false;
    // Only a negative result is a failure; zero counts as success, so this must not become a plain
    // truth test.
    if (bAttached && KitMaterialRegisterPlugin(kMaterialPluginSize, kMaterialPluginId) < 0) bAttached = false;
    // The readers of the plugins' extension chunks, or the level's atomics lose their
    // material effects, skins and particle emitters when they are read.
    if (bAttached) KitAttachPlugins();
    if (!bAttached) ReportKErr(kPluginAttachmentFailed, "K_Err: PLUGIN_ATTACHMENT_FAILED");
    return bAttached;
}

// The renderer goes first, while the texture store, the managers and the kit it works with still
// exist. The kit goes last.
int CKGraphic::Shutdown() {
    if (m_pRenderer) {
        m_pRenderer->Shutdown();
        DestroyObject(m_pRenderer);
        m_pRenderer = nullptr;
    }
    if (m_pTextureStore) {
        // The store was made with new in Init and so is deleted. The other owned objects come from
        // the class registry and go back through DestroyObject.
        delete m_pTextureStore;
        m_pTextureStore = nullptr;
        CKYellowPages::SetTextureStore(nullptr);
    }
    if (m_pAnimationManager) {
        DestroyObject(m_pAnimationManager);
        m_pAnimationManager = nullptr;
        CKYellowPages::SetAnimationManager(nullptr);
    }
    if (s_pShaderManager) {
        s_pShaderManager->Release();
        DestroyObject(s_pShaderManager);
        s_pShaderManager = nullptr;
    }
    // Down from whatever state the kit reached: a started kit goes through all three.
    if (KitEngineGetState() == KIT_ENGINE_STARTED) KitEngineStop();
    if (KitEngineGetState() == KIT_ENGINE_OPENED) KitEngineClose();
    if (KitEngineGetState() == KIT_ENGINE_INITIALISED) KitEngineTerm();
    return 1;
}

// A second call returns true at once and ignores its record; the existing renderer is not
// initialised again.
bool CKGraphic::CreateRenderer(CApplicationRecord* a_pRecord) {
    if (m_pRenderer) return true;
    m_pRenderer = dynamic_cast<CRenderer*>(CreateObjectById(CRenderer::kClassId));
    if (!m_pRenderer) return false;
    // Any result other than 1 is a failure. The partly started renderer is shut down before it is
    // destroyed, and the pointer is nulled so that the relays skip it and a later call can try
    // again.
    if (m_pRenderer->Initialise(a_pRecord) != 1) {
        m_pRenderer->Shutdown();
        DestroyObject(m_pRenderer);
        m_pRenderer = nullptr;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- video modes

bool CKGraphic::FindVideoMode(int32_t a_i32Width, int32_t a_i32Height, int32_t a_i32Depth, uint32_t a_ui32Flags,
                              int32_t* a_pi32Index) {
    const int32_t i32Count = KitEngineGetNumVideoModes();
    KitVideoMode mode{};
    // Depth and flags must be equal in every pass; only the size may give way. A windowed mode is
    // therefore not returned for an exclusive request.
    auto sameKind = [&](const KitVideoMode& a_Mode) {
        return a_Mode.m_i32Depth == a_i32Depth && a_Mode.m_ui32Flags == a_ui32Flags;
    };
    for (int32_t i = 0; i < i32Count; ++i) {
        if (!ReadMode(i, &mode)) continue;
        if (mode.m_i32Width == a_i32Width && mode.m_i32Height == a_i32Height && sameKind(mode)) {
            *a_pi32Index = i;
            return true;
        }
    }
    // Shapes are compared as exact floats. 1920/1080 and 1280/720 are the same ratio and round to
    // the same value, whereas 1366/768 differs slightly and does not count as the same shape.
    const float fAspect = static_cast<float>(a_i32Width) / static_cast<float>(a_i32Height);
    // Pass 0 demands the same shape, pass 1 takes any. Asked for 1920x1080 with 1280x720 and
    // 1600x1200 available, pass 0 picks 1280x720 although the other is wider. Without 1280x720,
    // pass 1 picks 1600x1200: only the width is limited, not the height.
    for (int iTier = 0; iTier < 2; ++iTier) {
        int32_t i32Best = -1, i32BestWidth = 0;
        for (int32_t i = 0; i < i32Count; ++i) {
            if (!ReadMode(i, &mode) || !sameKind(mode)) continue;
            // Both limits are strict, so a mode as wide as the request but of another height is
            // skipped too: 1280x1024 is not a fallback for 1280x720.
            if (mode.m_i32Width <= kMinimumModeWidth || mode.m_i32Width >= a_i32Width) continue;
            if (iTier == 0 && static_cast<float>(mode.m_i32Width) / static_cast<float>(mode.m_i32Height) != fAspect)
                continue;
            // The strict comparison keeps the first of several modes of equal width.
            if (i32Best < 0 || mode.m_i32Width > i32BestWidth) {
                i32Best = i;
                i32BestWidth = mode.m_i32Width;
            }
        }
        if (i32Best >= 0) {
            *a_pi32Index = i32Best;
            return true;
        }
    }
    return false;
}

bool CKGraphic::ChooseVideoMode(CApplicationRecord* a_pRecord) {
    int32_t i32Index = 0;
    if (a_pRecord->m_bFullScreen == 1) {
        KitEngineSetRefreshRate(kRefreshRate);
        // Kit mode 0 supplies the desktop's size and depth. Each side is limited separately, so a
        // request for 1600x1200 on a 1920x1080 desktop becomes a search for 1600x1080. The record
        // itself is not changed in full screen.
        KitVideoMode desktop{};
        ReadMode(0, &desktop);
        if (!FindVideoMode(std::min(a_pRecord->m_i32Width, desktop.m_i32Width),
                           std::min(a_pRecord->m_i32Height, desktop.m_i32Height), desktop.m_i32Depth, kExclusiveMode,
                           &i32Index))
            i32Index = 0;
    } else {
        // In a window the kit stays on mode 0 and the record is cut to the client area, never
        // enlarged: 1280x720 in a client area of 1264x681 becomes 1264x681. If the size cannot be
        // read, the record stays as it is.
        int iWidth = 0, iHeight = 0;
        if (platform::Get().window->GetClientSize(m_pWindow, &iWidth, &iHeight)) {
            a_pRecord->m_i32Width = std::min(a_pRecord->m_i32Width, static_cast<int32_t>(iWidth));
            a_pRecord->m_i32Height = std::min(a_pRecord->m_i32Height, static_cast<int32_t>(iHeight));
        }
    }
    KitVideoMode chosen{};
    ReadMode(i32Index, &chosen);
    return KitEngineSetVideoMode(i32Index);
}

void CKGraphic::GetScreenSize(int32_t* a_pi32Width, int32_t* a_pi32Height) const {
    *a_pi32Width = m_i32ScreenWidth;
    *a_pi32Height = m_i32ScreenHeight;
}

int32_t CKGraphic::GetLastVideoModeIndex() const { return KitEngineGetNumVideoModes() - 1; }

int32_t CKGraphic::GetCurrentVideoMode() const {
    const int32_t i32Current = KitEngineGetCurrentVideoMode();
    KitVideoMode mode{};
    // Converts from the kit's numbering to the one used by callers: exclusive kit mode 5 is
    // returned as 4. SetVideoMode relies on the -1 to recognise windowed mode.
    if (ReadMode(i32Current, &mode) && (mode.m_ui32Flags & kExclusiveMode)) return i32Current - 1;
    return -1;
}

bool CKGraphic::GetVideoModeInfo(int32_t a_i32Index, int32_t* a_pi32Width, int32_t* a_pi32Height,
                                 int32_t* a_pi32Depth) const {
    KitVideoMode mode{};
    // Adds back the 1 that separates the two numberings, so index 0 reads kit mode 1. The outputs
    // are not written when the read fails.
    if (!ReadMode(a_i32Index + 1, &mode)) return false;
    *a_pi32Width = mode.m_i32Width;
    *a_pi32Height = mode.m_i32Height;
    *a_pi32Depth = mode.m_i32Depth;
    return true;
}

void CKGraphic::SetVideoMode(int32_t a_i32Index) {
    if (GetCurrentVideoMode() < 0) return;
    KitEngineSetVideoMode(a_i32Index + 1);
}

bool CKGraphic::SetMultiSampling(uint8_t a_bEnabled, uint32_t a_ui32Level) {
    // Only the value 1 enables multisampling; any other value selects level 0, whatever level was
    // passed.
    return KitEngineSetMultiSamplingLevel(a_bEnabled == 1 ? a_ui32Level : 0);
}

uint32_t CKGraphic::GetMultiSampleLevelCount() const { return KitEngineGetMaxMultiSamplingLevels() + 1; }

uint16_t CKGraphic::GetFrameNumber() const { return m_pRenderer ? m_pRenderer->GetFrameNumber() : 0; }

void CKGraphic::FlushResourceArena() { KitResourcesEmptyArena(); }

// ---------------------------------------------------------------- device capabilities

uint32_t CKGraphic::ComputeCapsFlags(const KitDeviceCaps& a_Caps, uint32_t a_ui32TextureMemory) {
    uint32_t ui32Flags = 0;
    if ((a_Caps.m_ui32TextureFilterCaps & KIT_FILTERCAPS_MAGFLINEAR) && (a_Caps.m_ui32TextureFilterCaps & KIT_FILTERCAPS_MINFLINEAR))
        ui32Flags |= kCapsBilinear;
    // A signed comparison of the memory rounded down to whole megabytes: at least 33 MB.
    if ((a_Caps.m_ui32TextureCaps & KIT_TEXTURECAPS_MIPMAP) &&
        static_cast<int32_t>(a_ui32TextureMemory & 0xFFF00000u) > 0x2000000)
        ui32Flags |= kCapsMipmaps;
    // Must follow the mipmap test, whose result it uses: a device that can filter between mipmaps
    // but has too little texture memory gets neither flag.
    if ((ui32Flags & kCapsMipmaps) && (a_Caps.m_ui32TextureFilterCaps & KIT_FILTERCAPS_MIPFLINEAR))
        ui32Flags |= kCapsTrilinear;
    if (a_Caps.m_ui32TextureCaps & KIT_TEXTURECAPS_NONPOW2CONDITIONAL) ui32Flags |= kCapsNonPow2Conditional;
    if (a_Caps.m_ui32MaxSimultaneousTextures > 1) ui32Flags |= kCapsMultiTexture;
    // Stage flags add up: four stages set 0x40, 0x80 and 0x100, together 0x1C0.
    if (a_Caps.m_ui32MaxTextureBlendStages >= 3) ui32Flags |= kCapsThreeStages | kCapsThreeStagesAgain;
    if (a_Caps.m_ui32MaxTextureBlendStages >= 4) ui32Flags |= kCapsFourStages;
    if (a_Caps.m_ui32StretchRectFilterCaps != 0) ui32Flags |= kCapsFilteredStretch;
    return ui32Flags;
}

void CKGraphic::ReadDeviceCaps() {
    // Set before the capabilities are checked, so it is updated even when the kit returns none.
    s_bAtiAdapter = KitEngineGetAdapterVendorId() == kAtiVendorId ? 1 : 0;
    const KitDeviceCaps* pCaps = KitEngineGetDeviceCaps();
    if (!pCaps) return;
    constexpr uint32_t kComputed = 0x3FF;
    // The mask covers the ten capability bits, reserved bit included, so old values do not linger.
    // Higher bits set through SetCapsFlags survive: 0x1408 with computed flags 0x23 becomes
    // 0x1423.
    m_ui32CapsFlags = (m_ui32CapsFlags & ~kComputed) | ComputeCapsFlags(*pCaps, KitEngineGetAvailableTextureMemory());
    m_ui32MaxVertexShaderConst = pCaps->m_ui32MaxVertexShaderConst;
}

// ---------------------------------------------------------------- frames and relays

void CKGraphic::Update(CKTimer* a_pFrame) {
    if (m_pRenderer) m_pRenderer->Render(a_pFrame);
}

void CKGraphic::UpdateSceneTransforms() {
    if (m_pRenderer) m_pRenderer->UpdateTransforms();
}

// Returns 0 when there is no renderer or it has no display; otherwise the display's own result.
int CKGraphic::ApplyVideoMode() {
    CDisplay* pDisplay = m_pRenderer ? m_pRenderer->GetDisplay() : nullptr;
    return pDisplay ? pDisplay->ApplyVideoMode() : 0;
}

void CKGraphic::SetRendererFrameFlags(uint32_t a_ui32Flags) {
    if (m_pRenderer) m_pRenderer->SetFlags(a_ui32Flags);
}

// False means either an identifier not handled here or an object that does not exist at the
// moment. In both cases the output is left untouched, so callers must test the result. The
// instance argument is ignored.
bool CKGraphic::FindObject(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex, uint32_t, CKObject** a_ppOut) {
    CKObject* pFound = nullptr;
    bool bKnown = true;
    CRenderer* r = m_pRenderer;
    if (a_ui32Category == 11 && a_ui32ClassIndex == 5) {
        CDisplay* pDisplay = r ? r->GetDisplay() : nullptr;
        pFound = pDisplay ? pDisplay->GetCameraNode() : nullptr;
    } else if (a_ui32Category == 13) {
        switch (a_ui32ClassIndex) {
            case 3: pFound = r ? r->GetCloneManager() : nullptr; break;
            case 8: pFound = m_pAnimationManager; break;
            case 16: pFound = r ? r->GetManager2dObject() : nullptr; break;
            // The menu manager belongs to the 2D manager, so both the renderer and the 2D manager
            // must exist before it can be reached.
            case 17: pFound = r && r->GetManager2d() ? r->GetManager2d()->GetMenuManager() : nullptr; break;
            case 26: pFound = r ? r->GetBackgroundManager() : nullptr; break;
            case 28: pFound = r ? r->GetFlashManagerObject() : nullptr; break;
            case 36: pFound = r ? r->GetLightManager() : nullptr; break;
            case 39: pFound = r ? r->GetVideoManagerObject() : nullptr; break;
            case 46: pFound = r ? r->GetSpawnManager() : nullptr; break;
            default: bKnown = false; break;
        }
    } else {
        bKnown = false;
    }
    if (!bKnown || !pFound) return false;
    *a_ppOut = pFound;
    return true;
}

void CKGraphic::Release() {
    if (m_pTextureStore) m_pTextureStore->Release();
    if (m_pRenderer) m_pRenderer->Release();
    if (s_pShaderManager) s_pShaderManager->Release();
}

// Messages go to the video manager alone. Its result is dropped and 1 is returned in every case.
int CKGraphic::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    CKObject* pVideos = m_pRenderer ? m_pRenderer->GetVideoManagerObject() : nullptr;
    if (pVideos) pVideos->HandleMessage(a_ui16Message, a_pParam);
    return 1;
}

void CKGraphic::RegisterWithSavingManager() {
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
}

// Codes 0 and 2 both register this object for saving, but only 0 reaches the texture store and
// animation manager. The renderer gets every code, after the others.
int CKGraphic::Notify(int a_iCode) {
    if (a_iCode == 0) {
        RegisterWithSavingManager();
        if (m_pTextureStore) m_pTextureStore->Notify(0);
        if (m_pAnimationManager) m_pAnimationManager->Notify(0);
    } else if (a_iCode == 2) {
        RegisterWithSavingManager();
    }
    if (m_pRenderer) m_pRenderer->Notify(a_iCode);
    return 1;
}

// Kind 1 writes nothing for graphics. For other kinds the renderer's part comes before the texture
// store's, and Load must read them in that same order.
int CKGraphic::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 1) {
        if (m_pRenderer) m_pRenderer->Save(a_pStream, a_iKind);
        if (m_pTextureStore) m_pTextureStore->Save(a_pStream, a_iKind);
    }
    return 1;
}

// Returns 1 even after a read error, so a failure has to be looked for on the stream.
int CKGraphic::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 1) {
        if (m_pRenderer) m_pRenderer->Load(a_pStream, a_iKind);
        // The texture store's part is not read after a renderer's part that was refused.
        if (m_pTextureStore && !a_pStream->HasReadError()) m_pTextureStore->Load(a_pStream, a_iKind);
    }
    return 1;
}

int CKGraphic::AfterLoad(int a_iKind) {
    if (a_iKind != 1) {
        if (m_pRenderer) m_pRenderer->AfterLoad(a_iKind);
        if (m_pTextureStore) m_pTextureStore->AfterLoad(a_iKind);
    }
    return 1;
}

namespace {
// The renderer hands out a plain CKObject, so its class is checked before the static cast. Callers
// get null, and do nothing, if the renderer or manager is absent or of another class.
CSpawnManager* SpawnManagerOf(CRenderer* a_pRenderer) {
    CKObject* pObject = a_pRenderer ? a_pRenderer->GetSpawnManager() : nullptr;
    return pObject && pObject->IsKindOf(CSpawnManager::kClassId) ? static_cast<CSpawnManager*>(pObject) : nullptr;
}
}  // namespace

void CKGraphic::ResetToInitial() {
    if (CSpawnManager* pSpawns = SpawnManagerOf(m_pRenderer)) pSpawns->Reset();
}

// Stops videos, closes Flash content and resets spawned instances. It calls ResetInstances, where
// ResetToInitial calls the manager's Reset.
void CKGraphic::StopRunning() {
    if (CKVideoInterface* pVideos = m_pRenderer ? m_pRenderer->GetVideoManager() : nullptr) pVideos->StopAll();
    if (CKFlashManagerInterface* pFlash = m_pRenderer ? m_pRenderer->GetFlashManager() : nullptr) pFlash->CloseAll();
    if (CSpawnManager* pSpawns = SpawnManagerOf(m_pRenderer)) pSpawns->ResetInstances();
}

// Only videos are paused here; Unsuspend is the counterpart.
void CKGraphic::Suspend() {
    if (CKVideoInterface* pVideos = m_pRenderer ? m_pRenderer->GetVideoManager() : nullptr) pVideos->PauseEvery();
}

void CKGraphic::Unsuspend() {
    if (CKVideoInterface* pVideos = m_pRenderer ? m_pRenderer->GetVideoManager() : nullptr) pVideos->ResumeEvery();
}

void CKGraphic::OnSectorLoaded(int a_iSector) {
    if (CSpawnManager* pSpawns = SpawnManagerOf(m_pRenderer)) pSpawns->RestartLoopingInstances(a_iSector);
}

// The 2D manager loads before the videos are restored, and either may be absent without holding up
// the other.
void CKGraphic::LoadLocalisedData(CKTimer* a_pFrame, int a_iArgument) {
    if (!m_pRenderer) return;
    if (CKManager2dInterface* p2d = m_pRenderer->GetManager2d()) p2d->LoadLocalisedData(a_pFrame, a_iArgument);
    if (CKVideoInterface* pVideos = m_pRenderer->GetVideoManager()) pVideos->RestoreVideos(a_pFrame, a_iArgument);
}

void CKGraphic::ReleaseLocalisedData() {
    if (m_pRenderer)
        if (CKManager2dInterface* p2d = m_pRenderer->GetManager2d()) p2d->ReleaseLocalisedData();
}

// Goes through CShaderManager's own accessor, not s_pShaderManager, and does nothing when that
// gives null.
void CKGraphic::LoadShaderCache() {
    if (CShaderManager* pShaders = CShaderManager::GetInstance()) pShaders->LoadCache();
}
