/*
 * Runs a frame from scene graph to screen. Render pre-updates the listed renderables, lines up the
 * cameras, lets the scene roots and renderables queue themselves into the 23 lists, then draws
 * these in four passes: background 0 to 4, main 5 to 15, post 16, overlay 17 to 22. The lists
 * write their states through the setters here, which remember the last value so that callers can
 * skip unchanged ones. Initialise must come before Render, since it makes the display, world,
 * lists and sub-managers. Load sets the roots and adds renderables; Release forgets both.
 */
#include "graphics/render/CRenderer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/interfaces/CKInputInterface.h"
#include "core/interfaces/CKManager2dInterface.h"
#include "core/interfaces/CKSectorRendererInterface.h"
#include "core/interfaces/CKVideoInterface.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/math/CColor.h"
#include "core/math/CMatrix.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/runtime/CoreUtilities.h"
#include "graphics/CDisplay.h"
#include "graphics/interfaces/CKFlashManagerInterface.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/render/CLightManager.h"
#include "graphics/render/CRendable.h"
#include "graphics/render/CRenderListKinds.h"
#include "graphics/scene/CSGBranch.h"
#include "graphics/shadows/CKSrvShadow.h"
#include "graphics/spawn/CSpawnManager.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitEngine.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/scene/KitWorld.h"

K_REGISTER_CLASS(CRenderer);

CRenderer* CRenderer::s_pInstance = nullptr;

namespace {

// Sub-managers of the renderer that come with later parts of the graphics module: created
// by identifier when their class is registered.
constexpr uint32_t kCloneManagerIndex = 3;
constexpr uint32_t kSpawnManagerIndex = class_ids::CSpawnManager.m_ui16ClassIndex;

constexpr const char* kRendererRecord = "renderer";
constexpr float kDefaultAlphaReference = 200.0f;
constexpr float kUnsetBackgroundDistance = 0.001f;  // a first entry at 10000.0 (not set)

// The 23 lists: kind and pass order.
constexpr ERenderListKind kListKinds[CRenderer::kRenderListCount] = {
    // background camera
    ERenderListKind::kChainedTranslucent, ERenderListKind::kOpaque, ERenderListKind::kAlphaTested,
    ERenderListKind::kSortedBlended, ERenderListKind::kChainedTranslucent,
    // main camera
    ERenderListKind::kOpaque, ERenderListKind::kAlphaTested, ERenderListKind::kSortedCutOutBlended,
    ERenderListKind::kSortedBlended, ERenderListKind::kChainedTranslucent, ERenderListKind::kBlended,
    ERenderListKind::kSortedTranslucent, ERenderListKind::kChainedTranslucent, ERenderListKind::kChainedBlended,
    ERenderListKind::kChainedBlended, ERenderListKind::kChainedTranslucent,
    // post pass
    ERenderListKind::kSortedTranslucent,
    // overlay and 2D camera
    ERenderListKind::kSortedTranslucent, ERenderListKind::kSortedTranslucent, ERenderListKind::kOpaque,
    ERenderListKind::kSortedTranslucent, ERenderListKind::kChainedTranslucent, ERenderListKind::kSortedTranslucent,
};

// The states a stack entry saves, in entry order: kit states, then the device's.
constexpr EKitRenderState kSavedKitStates[14] = {
    KIT_RS_ZTESTENABLE,       KIT_RS_ZWRITEENABLE, KIT_RS_SHADEMODE, KIT_RS_TEXTUREFILTER, KIT_RS_SRCBLEND,
    KIT_RS_DESTBLEND,         KIT_RS_VERTEXALPHAENABLE, KIT_RS_BORDERCOLOR, KIT_RS_FOGENABLE, KIT_RS_FOGCOLOR,
    KIT_RS_FOGTYPE,           KIT_RS_CULLMODE, KIT_RS_ALPHATESTFUNCTION, KIT_RS_ALPHATESTFUNCTIONREF,
};
// These two are read from and written to the device directly. They follow the 14 kit states in an
// entry, so they take values 14 and 15; push and pop must walk both tables in the same order.
constexpr uint32_t kSavedDeviceStates[2] = {KIT_D3DRS_FILLMODE, KIT_D3DRS_ZFUNC};

// Source and destination blend of the blend modes 0 to 3.
constexpr EKitBlend kBlendModes[4][2] = {
    {KIT_BLEND_ONE, KIT_BLEND_ZERO},
    {KIT_BLEND_SRCALPHA, KIT_BLEND_INVSRCALPHA},
    {KIT_BLEND_SRCALPHA, KIT_BLEND_ONE},
    {KIT_BLEND_ZERO, KIT_BLEND_INVSRCCOLOR},
};

// What a list preset decides for itself; ApplyListPreset writes the shade mode, cull mode and
// alpha reference alike for all five.
struct PresetStates {
    bool m_bDepthWrite;
    bool m_bBlending;
    int m_iBlendMode;
    bool m_bAlphaTest;
};
// Indexed by preset number minus one. The presets that blend start from mode 1, source alpha over
// inverse source alpha; a list with the blend-mode step then changes the mode for a renderable
// that reports another.
constexpr PresetStates kPresets[5] = {
    {true, false, 0, false},  // P1
    {true, false, 0, true},   // P2
    {true, true, 1, true},    // P3
    {false, true, 1, false},  // P4
    {false, true, 1, true},   // P5
};

// Null when the class is not registered.
CKObject* CreateSubManager(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex) {
    // An object that turns out not to be a CKObject is destroyed at once, because the caller gets
    // null and could not free it later.
    CKBaseObject* pObject = CreateObject(a_ui32Category, a_ui32ClassIndex);
    CKObject* pTyped = dynamic_cast<CKObject*>(pObject);
    if (pObject && !pTyped) DestroyObject(pObject);
    return pTyped;
}

// Takes the pointer by reference so that the member itself becomes null. A second call then does
// nothing, which Shutdown needs: it destroys the 2D manager early and DestroySubManagers goes over
// the same member again.
void DestroyIfAny(CKObject*& a_pObject) {
    if (a_pObject) DestroyObject(a_pObject);
    a_pObject = nullptr;
}

// The kit's colour states are 0xAARRGGBB.
uint32_t PackColour(const CColor& a_Colour) {
    // Each channel is widened before its shift. Red 255, green 128, blue 0 and alpha 255 give
    // 0xFFFF8000.
    return uint32_t(a_Colour.a) << 24 | uint32_t(a_Colour.r) << 16 | uint32_t(a_Colour.g) << 8 | uint32_t(a_Colour.b);
}

// A frame's own dirty bits, and on a hierarchy root those of the hierarchy.
void ClearFrameDirty(KitFrame* a_pFrame) {
    if (a_pFrame) a_pFrame->m_ui8Private = 0;
}

}  // namespace

CRenderer::CRenderer()
    : m_i32One(1), m_pDisplay(nullptr), m_pSceneRootA(nullptr), m_pSceneRootB(nullptr), m_pWorld(nullptr),
      m_apRenderLists{}, m_pCloneManager(nullptr), m_pManager2dObject(nullptr), m_pManager2d(nullptr),
      m_ui32BackgroundParameter(0), m_fLoadedValue(0.8f), m_ui32Flags(kFlagConstructed),
      m_pBackgroundManager(nullptr), m_pLightManager(nullptr), m_pFlashManagerObject(nullptr),
      m_pFlashManager(nullptr), m_pVideoManagerObject(nullptr), m_pVideoManager(nullptr), m_pSpawnManager(nullptr),
      m_i32StateDepth(0), m_ui16StateCapacity(kStateStackCapacity), m_pStateStack(nullptr), m_fInvFarClipSq(0.0f),
      m_ViewMatrix(), m_SceneMutex(), m_ui16FrameNumber(1), m_iBlendMode(0), m_bDepthWrite(1), m_bAlphaTest(0),
      m_fAlphaReference(kDefaultAlphaReference), m_ui32StateWrites(0) {
    // The newest renderer becomes the instance that the render lists look up when they set states
    // and draw.
    s_pInstance = this;
    m_ViewMatrix.m_ui32Flags = CMatrix::kTypeOrthonormal | CMatrix::kFlagIdentity;
    m_pStateStack = static_cast<RenderStateEntry*>(MemAlloc(sizeof(RenderStateEntry) * kStateStackCapacity));
    // World matrices are brought up to date here, not by the kit's own dirty-frame queue.
    KitEngineSetDirtyFrameList(false);
}

// Shutdown comes first, while the members it uses are still there. The instance pointer is cleared
// only if it still names this object, as a renderer constructed later will have replaced it.
CRenderer::~CRenderer() {
    Shutdown();
    MemFree(m_pStateStack);
    m_pStateStack = nullptr;
    if (s_pInstance == this) s_pInstance = nullptr;
}

// The display comes first because it owns the three cameras that are added to the world. A display
// that fails ends the call with 0 and stays in its member, where Shutdown finds it; a world that
// cannot be created is tolerated, and later code tests for it.
int CRenderer::Initialise(CApplicationRecord* a_pRecord) {
    MutexCreate(&m_SceneMutex, "Update And Extract");
    m_pDisplay = new CDisplay();
    if (!m_pDisplay || m_pDisplay->Initialise(a_pRecord) != 1) return 0;

    const float afMin[3] = {-kWorldExtent, -kWorldExtent, -kWorldExtent};
    const float afMax[3] = {kWorldExtent, kWorldExtent, kWorldExtent};
    m_pWorld = KitWorldCreate(afMin, afMax);
    if (m_pWorld) {
        KitWorldAddCamera(m_pWorld, m_pDisplay->GetMainCamera());
        KitWorldAddCamera(m_pWorld, m_pDisplay->Get2DCamera());
        KitWorldAddCamera(m_pWorld, m_pDisplay->GetBackgroundCamera());
    }
    // A list that could not be created leaves a null slot. Drawing, discarding and queuing all
    // test the slot, so the others keep working.
    for (int i = 0; i < kRenderListCount; ++i) {
        CChainedRenderList* pList = CreateRenderList(kListKinds[i]);
        if (pList) {
            pList->m_bDepthTest = 1;
            pList->Reset();
        }
        m_apRenderLists[i] = pList;
    }
    CreateSubManagers();
    return 1;
}

// What each sub-manager runs once after creation; a class not registered is left out.
void CRenderer::CreateSubManagers() {
    m_pCloneManager = CreateSubManager(13, kCloneManagerIndex);

    // The 2D, flash and video managers are held twice: as the object, for destruction, and as the
    // interface it implements, for calls. If the cast fails the interface stays null and its calls
    // are skipped, but the object is still destroyed at the end.
    m_pManager2dObject = CreateSubManager(13, class_ids::CManager2d.m_ui16ClassIndex);
    m_pManager2d = dynamic_cast<CKManager2dInterface*>(m_pManager2dObject);
    if (m_pManager2d) {
        CKYellowPages::SetManager2d(m_pManager2d);
        m_pManager2d->Init();
    }

    CKObject* pBackgrounds = CreateSubManager(13, class_ids::CBackgroundManager.m_ui16ClassIndex);
    m_pBackgroundManager = dynamic_cast<CBackgroundManager*>(pBackgrounds);
    // Only the typed pointer is kept for the background manager, so an object of another type has
    // to go here or nothing would remember it.
    if (pBackgrounds && !m_pBackgroundManager) DestroyObject(pBackgrounds);

    m_pLightManager = dynamic_cast<CLightManager*>(CreateSubManager(13, class_ids::CLightManager.m_ui16ClassIndex));
    if (m_pLightManager) m_pLightManager->Init();

    m_pFlashManagerObject = CreateSubManager(13, class_ids::CKFlashManager.m_ui16ClassIndex);
    m_pFlashManager = dynamic_cast<CKFlashManagerInterface*>(m_pFlashManagerObject);
    if (m_pFlashManager) m_pFlashManager->Start();

    m_pVideoManagerObject = CreateSubManager(13, class_ids::CVideoManager.m_ui16ClassIndex);
    m_pVideoManager = dynamic_cast<CKVideoInterface*>(m_pVideoManagerObject);
    if (m_pVideoManager) {
        CKYellowPages::SetVideoManager(m_pVideoManager);
        m_pVideoManager->Init();
    }

    m_pSpawnManager = CreateSubManager(13, kSpawnManagerIndex);
    if (CSpawnManager* pSpawns = dynamic_cast<CSpawnManager*>(m_pSpawnManager)) pSpawns->Init();
}

// Managers with a stop or shutdown call get it before their object is destroyed. The yellow pages
// are cleared only while they still point at this renderer's manager, so one registered by someone
// else stays. Each step tests its pointer, which lets Shutdown take the 2D manager away
// beforehand.
void CRenderer::DestroySubManagers() {
    if (m_pManager2d) {
        m_pManager2d->Shutdown();
        if (CKYellowPages::GetManager2d() == m_pManager2d) CKYellowPages::SetManager2d(nullptr);
    }
    m_pManager2d = nullptr;
    DestroyIfAny(m_pManager2dObject);
    DestroyIfAny(m_pCloneManager);
    if (m_pBackgroundManager) DestroyObject(m_pBackgroundManager);
    m_pBackgroundManager = nullptr;
    if (m_pFlashManager) m_pFlashManager->Stop();
    m_pFlashManager = nullptr;
    DestroyIfAny(m_pFlashManagerObject);
    if (m_pLightManager) {
        m_pLightManager->Shutdown();
        DestroyObject(m_pLightManager);
        m_pLightManager = nullptr;
    }
    if (m_pVideoManager && CKYellowPages::GetVideoManager() == m_pVideoManager) CKYellowPages::SetVideoManager(nullptr);
    // AfterLoad puts the video manager in the renderable list. It has to leave the list before it
    // is destroyed, or the list would keep a dangling pointer.
    if (m_pVideoManagerObject) m_Rendables.RemoveValue(dynamic_cast<CRendable*>(m_pVideoManagerObject));
    m_pVideoManager = nullptr;
    DestroyIfAny(m_pVideoManagerObject);
    if (CSpawnManager* pSpawns = dynamic_cast<CSpawnManager*>(m_pSpawnManager)) pSpawns->Shutdown();
    DestroyIfAny(m_pSpawnManager);
}

void CRenderer::Shutdown() {
    SyncClose(&m_SceneMutex);
    for (CRenderList*& pList : m_apRenderLists) {
        // Discarding first unlinks the renderables still queued and clears their in-list marks. A
        // renderable that outlives the list would otherwise keep its mark, and Add would turn it
        // away from any later list.
        if (pList) pList->Discard();
        delete pList;
        pList = nullptr;
    }
    // The 2D manager first: it is bound to the display's cameras.
    if (m_pManager2d) {
        m_pManager2d->Shutdown();
        if (CKYellowPages::GetManager2d() == m_pManager2d) CKYellowPages::SetManager2d(nullptr);
        m_pManager2d = nullptr;
    }
    DestroyIfAny(m_pManager2dObject);
    // The cameras leave the world while the display can still hand them out; the display is
    // deleted just after, and the world itself goes once the sub-managers are gone.
    if (m_pWorld && m_pDisplay) {
        KitWorldRemoveCamera(m_pWorld, m_pDisplay->GetMainCamera());
        KitWorldRemoveCamera(m_pWorld, m_pDisplay->Get2DCamera());
        KitWorldRemoveCamera(m_pWorld, m_pDisplay->GetBackgroundCamera());
    }
    if (m_pDisplay) {
        m_pDisplay->Shutdown();
        delete m_pDisplay;
        m_pDisplay = nullptr;
    }
    DestroySubManagers();
    if (m_pWorld) KitWorldDestroy(m_pWorld);
    m_pWorld = nullptr;
    m_Rendables.Clear();
    if (m_pLightManager) m_pLightManager->Release();
}

// ---------------------------------------------------------------- frame

void CRenderer::AdvanceFrameNumber() {
    // The number runs from 1 to 65534 and then starts again at 1, so 0 and 65535 are never given
    // to a frame: 65533 is followed by 65534, then by 1.
    m_ui16FrameNumber = m_ui16FrameNumber >= 65534 ? 1 : static_cast<uint16_t>(m_ui16FrameNumber + 1);
}

// The order matters. Pre-update runs before the cameras are synchronised, so that camera changes
// made there count this frame; both traversals and the renderables' Update must finish before the
// passes, since they fill the lists the passes empty. Without rasters to draw on, the frame is
// left out altogether.
void CRenderer::Render(CKTimer* a_pFrame) {
    if (!m_pDisplay || !m_pDisplay->HasRasters()) return;
    KitCamera* pMain = m_pDisplay->GetMainCamera();
    PreUpdateRendables(a_pFrame);
    SyncCameras();
    AdvanceFrameNumber();
    const float fFar = KitCameraGetFarClipPlane(pMain);
    // The inverse square lets a squared distance be scaled without a root: a far plane of 200
    // gives 1 / 40000 = 0.000025. A far plane that is not positive gives 0 instead of a division
    // by zero.
    m_fInvFarClipSq = fFar > 0.0f ? 1.0f / (fFar * fFar) : 0.0f;
    if (!(m_ui32Flags & kFlagSkip3d) && m_pSceneRootA) {
        LockScene();
        m_pSceneRootA->Update(m_apRenderLists, a_pFrame, pMain, 0, 0.0f);
        UnlockScene();
    }
    UpdateRendables(a_pFrame);
    if (!(m_ui32Flags & kFlagSkipOverlay) && m_pSceneRootB) {
        LockScene();
        m_pSceneRootB->Update(m_apRenderLists, a_pFrame, m_pDisplay->Get2DCamera(), 0, 0.0f);
        UnlockScene();
    }
    ClearFrameDirty(KitCameraGetFrame(pMain));
    // Copied after the updates, so the renderer's copy matches the view the passes below draw
    // with. When the camera has no matrix to give, the earlier copy stays.
    if (const KitMatrix* pView = KitCameraGetViewMatrix(pMain)) m_ViewMatrix = *pView;
    if (!(m_ui32Flags & kFlagNoClear)) m_pDisplay->BeginFrame(0);

    BackgroundPass(a_pFrame);
    MainPass(a_pFrame);
    PostPass(a_pFrame);
    OverlayPass(a_pFrame);

    // The picture is shown only when the main camera has both a colour and a depth raster; the
    // window may be null when the display has no application record.
    if (KitCameraGetRaster(pMain) && KitCameraGetZRaster(pMain)) {
        CApplicationRecord* pRecord = m_pDisplay->GetRecord();
        KitCameraShowRaster(pMain, pRecord ? pRecord->m_pWindow : nullptr, 0);
    }
    // These flags have steered all the passes by now and must not reach the next frame. LoadRecord
    // masks out the same bits.
    m_ui32Flags &= ~kOneFrameFlags;
}

// Brings the three cameras into agreement before anything is culled or drawn. It needs all of them
// and changes nothing if one is missing. The scene lock is held throughout, as frames and matrices
// are rewritten.
void CRenderer::SyncCameras() {
    if (!m_pDisplay) return;
    KitCamera* pMain = m_pDisplay->GetMainCamera();
    KitCamera* p2D = m_pDisplay->Get2DCamera();
    KitCamera* pBackground = m_pDisplay->GetBackgroundCamera();
    if (!pMain || !p2D || !pBackground) return;
    LockScene();

    // Called for their effect, not their result: asking for the world matrix brings a root's frame
    // up to date before the cameras are handled.
    if (m_pSceneRootA && m_pSceneRootA->GetFrame()) KitFrameGetLTM(m_pSceneRootA->GetFrame());
    if (m_pSceneRootB && m_pSceneRootB->GetFrame()) KitFrameGetLTM(m_pSceneRootB->GetFrame());
    KitFrame* pMainFrame = KitCameraGetFrame(pMain);
    KitFrame* p2DFrame = KitCameraGetFrame(p2D);
    // All bits of the type must be set for the matrix to count as orthonormal. If not, it is
    // orthonormalised in place and marked as such, and the frame is marked dirty because the world
    // matrix derived from it is now stale.
    if (pMainFrame && (pMainFrame->m_Modelling.m_ui32Flags & CMatrix::kTypeOrthonormal) != CMatrix::kTypeOrthonormal) {
        CMatrix* pModelling = reinterpret_cast<CMatrix*>(&pMainFrame->m_Modelling);
        pModelling->Orthonormalize();
        pModelling->m_ui32Flags |= CMatrix::kTypeOrthonormal;
        MarkFrameDirty(pMainFrame);
    }
    if (p2DFrame) MarkFrameDirty(p2DFrame);

    const float fMainFar = KitCameraGetFarClipPlane(pMain);
    // The setting is a percentage of the far plane: with a far plane of 400 and a setting of 50,
    // the fog distance is 200.
    KitCameraSetFogDistance(pMain, fMainFar * srv_camera::GetMainFogDistance() * 0.01f);

    // The background camera looks through the main camera.
    if (KitCameraGetFrame(pBackground) != pMainFrame) KitCameraSetFrame(pBackground, pMainFrame);
    // Offset, window and projection are copied so that the background lines up with the main
    // picture on screen. Each is compared first, and the setter is called only on a difference.
    float afMain[2], afBackground[2];
    KitCameraGetViewOffset(pMain, afMain);
    KitCameraGetViewOffset(pBackground, afBackground);
    if (afMain[0] != afBackground[0] || afMain[1] != afBackground[1])
        KitCameraSetViewOffset(pBackground, afMain[0], afMain[1]);
    KitCameraGetViewWindow(pMain, afMain);
    KitCameraGetViewWindow(pBackground, afBackground);
    if (afMain[0] != afBackground[0] || afMain[1] != afBackground[1])
        KitCameraSetViewWindow(pBackground, afMain[0], afMain[1]);
    if (KitCameraGetProjection(pMain) != KitCameraGetProjection(pBackground))
        KitCameraSetProjection(pBackground, KitCameraGetProjection(pMain));

    // Background planes from the first and the current background entry; no entry reads
    // as a first entry whose distance is not set.
    const CBackgroundEntry* pFirst = m_pBackgroundManager ? m_pBackgroundManager->GetEntry(0) : nullptr;
    const CBackgroundEntry* pCurrent = m_pBackgroundManager ? m_pBackgroundManager->GetCurrentEntry() : nullptr;
    // The larger of the first and the current entry's distances wins, with an unset one left out.
    // If neither is set, the tiny fallback remains, which keeps the far plane below above zero.
    float fDistance = pFirst && pFirst->m_fDistance != CBackgroundEntry::kDistanceNotSet ? pFirst->m_fDistance
                                                                                           : kUnsetBackgroundDistance;
    if (pCurrent && pCurrent->m_fDistance != CBackgroundEntry::kDistanceNotSet)
        fDistance = std::max(fDistance, pCurrent->m_fDistance);
    // The distance setting is a percentage too. A distance of 5000 with a setting of 50 gives 2 x
    // 5000 / 0.5 = 20000; the near plane is then a thousandth of it, 20.
    const float fFar = 2.0f * fDistance / (srv_camera::GetFarDistance() * 0.01f);
    float fFogDistance = srv_camera::GetSecondFogDistance() * fMainFar * 0.01f;
    // For such an entry the setting weighs the span between the two far planes: with 400 and 2000
    // and a setting of 0.25 the fog distance is 400 + 0.25 x 1600 = 800. The cap keeps it just
    // under the background's far plane.
    if (pCurrent && (pCurrent->m_ui32Flags & CBackgroundEntry::kBlendedFogDistance))
        fFogDistance = std::min(fMainFar + srv_camera::GetSecondFogDistance() * (fFar - fMainFar), fFar - 0.001f);
    KitCameraSetFarClipPlane(pBackground, fFar);
    KitCameraSetNearClipPlane(pBackground, fFar * 0.001f);
    KitCameraSetFogDistance(pBackground, fFogDistance);

    // Two frames are enough, since the background camera shares the main one. The world matrix is
    // computed first, then the attached objects are synchronised from it, and the dirty bits are
    // cleared last, when nothing is pending.
    for (KitFrame* pFrame : {pMainFrame, p2DFrame}) {
        if (!pFrame) continue;
        KitFrameGetLTM(pFrame);
        KitFrameSyncObjects(pFrame);
        ClearFrameDirty(pFrame);
    }
    UnlockScene();
}

// Brings cameras and both scene trees up to date without queuing or drawing. SyncCameras takes and
// releases the scene lock itself, so it runs before the lock is taken here for the roots.
void CRenderer::UpdateTransforms() {
    SyncCameras();
    LockScene();
    if (m_pSceneRootA) m_pSceneRootA->UpdateTransform(false);
    if (m_pSceneRootB) m_pSceneRootB->UpdateTransform(false);
    UnlockScene();
    if (m_pDisplay && m_pDisplay->GetMainCamera()) ClearFrameDirty(KitCameraGetFrame(m_pDisplay->GetMainCamera()));
}

// Both ends are included. An empty list is passed over, which also spares writing its preset.
void CRenderer::DrawLists(int a_iFirst, int a_iLast, CKTimer* a_pFrame) {
    for (int i = a_iFirst; i <= a_iLast; ++i)
        if (m_apRenderLists[i] && !m_apRenderLists[i]->IsEmpty()) m_apRenderLists[i]->Draw(a_pFrame);
}

// Used for passes that are left out. The lists were filled during the traversal all the same; left
// as they are, their renderables would keep the in-list mark and Add would ignore them next frame.
void CRenderer::DiscardLists(int a_iFirst, int a_iLast) {
    for (int i = a_iFirst; i <= a_iLast; ++i)
        if (m_apRenderLists[i]) m_apRenderLists[i]->Discard();
}

// Gives a pass a known starting point, whatever the pass before left behind. It must follow the
// camera's begin-update call, because the fog settings are chosen by the camera that is current.
void CRenderer::SetPassStates(const uint8_t a_aui8FogColour[4], bool a_bFog) {
    WriteKitState(KIT_RS_ZTESTENABLE, 1);
    SetDepthWrite(true);
    WriteKitState(KIT_RS_TEXTURERASTER, 0);
    WriteKitState(KIT_RS_SHADEMODE, KIT_SHADE_GOURAUD);
    WriteKitState(KIT_RS_CULLMODE, KIT_CULL_BACK);
    // Blend mode, alpha test, alpha reference and depth write go through their setters and not
    // straight to the kit, so that the remembered values agree with the device. The lists compare
    // against those values and would otherwise skip a write they need.
    SetBlendMode(0);
    SetAlphaReference(kDefaultAlphaReference);
    SetAlphaTest(false);
    WriteKitState(KIT_RS_VERTEXALPHAENABLE, 0);
    KitCamera* pCurrent = KitCameraGetCurrent();
    const bool bMain = m_pDisplay && pCurrent == m_pDisplay->GetMainCamera();
    const bool bBackground = m_pDisplay && pCurrent == m_pDisplay->GetBackgroundCamera();
    // Fog needs the caller's wish, the flag the pass worked out from the background entry, and one
    // of the two 3D cameras. In every other case it is switched off explicitly, so the fog of an
    // earlier pass cannot linger.
    if (a_bFog && (m_ui32Flags & kFlagFog) && (bMain || bBackground)) {
        const float fDensity = bMain ? srv_camera::GetMainFogDensity() : srv_camera::GetSecondFogDensity();
        uint32_t ui32Bits;
        // The state takes an integer word, so the float's bits are passed unchanged: a density of
        // 0.5 is sent as 0x3F000000, where a numeric conversion would send 0.
        std::memcpy(&ui32Bits, &fDensity, sizeof(ui32Bits));
        WriteKitState(KIT_RS_FOGDENSITY, ui32Bits);
        WriteKitState(KIT_RS_FOGENABLE, 1);
        WriteKitState(KIT_RS_FOGTYPE, KIT_FOG_EXPONENTIAL);
        const CColor fog{a_aui8FogColour[0], a_aui8FogColour[1], a_aui8FogColour[2], 255};
        WriteKitState(KIT_RS_FOGCOLOR, PackColour(fog));
    } else {
        WriteKitState(KIT_RS_FOGENABLE, 0);
    }
    WriteDeviceState(KIT_D3DRS_ALPHABLENDENABLE, 0);
}

// Draws or discards the lists of one 3D camera, both ends included. Either way they are empty
// afterwards, also when the camera could not begin or 3D is skipped. The horizon band comes after
// the lists, inside the same camera update, so it is drawn with the states they left.
void CRenderer::CameraPass(KitCamera* a_pCamera, const CColor& a_Fog, int a_iFirst, int a_iLast, CKTimer* a_pFrame,
                           bool a_bHorizonBand) {
    const bool bBegan = KitCameraBeginUpdate(a_pCamera) != nullptr;
    if (bBegan && !(m_ui32Flags & kFlagSkip3d)) {
        const uint8_t aui8Fog[4] = {a_Fog.r, a_Fog.g, a_Fog.b, a_Fog.a};
        SetPassStates(aui8Fog, true);
        if (m_pLightManager) m_pLightManager->ApplyLightSet(nullptr, false);
        DrawLists(a_iFirst, a_iLast, a_pFrame);
        if (a_bHorizonBand && m_pBackgroundManager)
            m_pBackgroundManager->DrawHorizonBand(reinterpret_cast<const uint8_t*>(&m_ui32BackgroundParameter));
    } else {
        DiscardLists(a_iFirst, a_iLast);
    }
    // Ended also when it did not begin.
    KitCameraEndUpdate(a_pCamera);
}

void CRenderer::BackgroundPass(CKTimer* a_pFrame) {
    CColor fog;
    srv_camera::GetFogColor(&fog);
    const CBackgroundEntry* pEntry = m_pBackgroundManager ? m_pBackgroundManager->GetCurrentEntry() : nullptr;
    const bool bBand = pEntry && pEntry->m_ui32Kind == CBackgroundEntry::kKindHorizonBand;
    // The fog flag belongs to one pass at a time: it is cleared and worked out again from the
    // current entry here and in MainPass. SetPassStates reads it, so this has to be settled before
    // CameraPass.
    m_ui32Flags &= ~kFlagFog;
    if (pEntry && !bBand && (pEntry->m_ui32Flags & CBackgroundEntry::kFogInBackground)) m_ui32Flags |= kFlagFog;
    CameraPass(m_pDisplay->GetBackgroundCamera(), fog, 0, 4, a_pFrame, bBand);
    if (!(m_ui32Flags & (kFlagSkip3d | kFlagNoClear))) m_pDisplay->BeginFrame(1);
}

void CRenderer::MainPass(CKTimer* a_pFrame) {
    CColor fog;
    srv_camera::GetMainFogColor(&fog);
    const CBackgroundEntry* pEntry = m_pBackgroundManager ? m_pBackgroundManager->GetCurrentEntry() : nullptr;
    m_ui32Flags &= ~kFlagFog;
    // Both bits are masked and compared with one, so fog is on only when the main-fog bit is set
    // and the blended-distance bit is clear. An entry with both bits set draws the main pass
    // without fog.
    if (pEntry && (pEntry->m_ui32Flags & (CBackgroundEntry::kFogInMain | CBackgroundEntry::kBlendedFogDistance)) ==
                      CBackgroundEntry::kFogInMain)
        m_ui32Flags |= kFlagFog;
    CameraPass(m_pDisplay->GetMainCamera(), fog, 5, 15, a_pFrame);
    // Blob shadows lie on what the main lists drew.
    if (!(m_ui32Flags & kFlagSkip3d)) CKSrvShadow::DrawShadows(m_pDisplay->GetMainCamera());
}

// Draws list 16 through the main camera once more, after the shadows. SetPassStates is not called:
// the list's own preset sets depth, blending, culling and alpha test, and an empty list costs no
// camera update at all.
void CRenderer::PostPass(CKTimer* a_pFrame) {
    CRenderList* pList = m_apRenderLists[16];
    if (!pList) return;
    if ((m_ui32Flags & kFlagSkip3d) || pList->IsEmpty()) {
        pList->Discard();
        return;
    }
    KitCamera* pCamera = m_pDisplay->GetMainCamera();
    if (KitCameraBeginUpdate(pCamera)) {
        if (m_pLightManager) m_pLightManager->ApplyLightSet(nullptr, false);
        pList->Draw(a_pFrame);
    } else {
        pList->Discard();
    }
    KitCameraEndUpdate(pCamera);
}

void CRenderer::OverlayPass(CKTimer* a_pFrame) {
    if (m_pManager2d) m_pManager2d->RefreshViewport();
    const bool bFullScreenVideo = m_pVideoManager && m_pVideoManager->IsFullScreenVideoShowing();
    uint8_t ui8Clear = 1;
    // A loading video asks for the clear whatever the flags say. Otherwise a skipped overlay, the
    // no-clear flag or a full-screen video each turn it off.
    if (!(m_pVideoManager && m_pVideoManager->HasLoadingVideo()) &&
        ((m_ui32Flags & (kFlagSkipOverlay | kFlagNoClear)) || bFullScreenVideo))
        ui8Clear = 0;
    const uint32_t ui32Colour = m_pDisplay->GetClearColour();
    // The clear colour is set to 0 just for this call while a full-screen video shows, and the
    // saved one is put back right after, so the display's setting outlasts the video.
    if (bFullScreenVideo) m_pDisplay->SetClearColour(0);
    m_pDisplay->BeginFrame(ui8Clear);
    if (bFullScreenVideo) m_pDisplay->SetClearColour(ui32Colour);

    KitCamera* pCamera = m_pDisplay->Get2DCamera();
    if (KitCameraBeginUpdate(pCamera)) {
        static const uint8_t s_aui8NoFog[4] = {0, 0, 0, 255};
        const bool bOverlay = !(m_ui32Flags & kFlagSkipOverlay);
        if (bOverlay) {
            // The overlay is layered by call order: list 17, the videos, lists 18 to 22, then the
            // 2D manager. The pass states are set twice because list 17 and the videos leave their
            // own behind. With the overlay skipped, its lists are discarded, but videos and the 2D
            // manager still draw.
            SetPassStates(s_aui8NoFog, false);
            if (m_pLightManager) m_pLightManager->ApplyLightSet(nullptr, false);
            DrawLists(17, 17, a_pFrame);
        } else {
            DiscardLists(17, 17);
        }
        if (CRendable* pVideos = dynamic_cast<CRendable*>(m_pVideoManagerObject)) pVideos->Draw(a_pFrame);
        if (bOverlay) {
            SetPassStates(s_aui8NoFog, false);
            if (m_pLightManager) m_pLightManager->ApplyLightSet(nullptr, false);
            DrawLists(18, 22, a_pFrame);
        } else {
            DiscardLists(18, 22);
        }
        if (m_pManager2d) m_pManager2d->Render(a_pFrame);
        if (CKInputInterface* pInput = CKYellowPages::GetInput()) pInput->ForwardToPads(a_pFrame);
    } else {
        DiscardLists(17, 22);
    }
    KitCameraEndUpdate(pCamera);
}

// ---------------------------------------------------------------- renderables

void CRenderer::AddRendable(CRendable* a_pRendable) {
    // The list is searched first, so a renderable is held once and updated once a frame. New ones
    // go to the front; LoadRecord relies on this to tell whether one was added and to take it out
    // again.
    if (!a_pRendable) return;
    for (auto it = m_Rendables.Begin(); it.m_pCurrent; it.Advance())
        if (it.m_pCurrent->m_Value == a_pRendable) return;
    m_Rendables.PushFront(a_pRendable);
}

void CRenderer::RemoveRendable(CRendable* a_pRendable) { m_Rendables.RemoveValue(a_pRendable); }

void CRenderer::PreUpdateRendables(CKTimer* a_pFrame) {
    for (auto it = m_Rendables.Begin(); it.m_pCurrent; it.Advance()) {
        CRendable* pRendable = static_cast<CRendable*>(it.m_pCurrent->m_Value);
        if (pRendable->IsEnabled()) pRendable->PreUpdate(a_pFrame);
    }
}

void CRenderer::UpdateRendables(CKTimer* a_pFrame) {
    KitCamera* pMain = m_pDisplay ? m_pDisplay->GetMainCamera() : nullptr;
    for (auto it = m_Rendables.Begin(); it.m_pCurrent; it.Advance()) {
        CRendable* pRendable = static_cast<CRendable*>(it.m_pCurrent->m_Value);
        // Renderables get the same list array as the scene roots and queue themselves into it.
        // They run after the 3D root and before the overlay root, which fixes the arrival order
        // within a shared list.
        if (pRendable->IsEnabled()) pRendable->Update(m_apRenderLists, a_pFrame, pMain, 0, 0.0f);
    }
}

// ---------------------------------------------------------------- render states

void CRenderer::WriteKitState(uint32_t a_ui32State, uintptr_t a_uValue) {
    // The renderer's kit-state writes go through here, and device states through WriteDeviceState,
    // so the counter covers both kinds.
    KitRenderStateSet(static_cast<EKitRenderState>(a_ui32State), a_uValue);
    ++m_ui32StateWrites;
}

void CRenderer::WriteDeviceState(uint32_t a_ui32State, uint32_t a_ui32Value) {
    KitDeviceRenderStateSet(a_ui32State, a_ui32Value);
    ++m_ui32StateWrites;
}

void CRenderer::SetBlendMode(int a_iMode) {
    // A mode outside 0 to 3 gets the factors of mode 0, but the mode is remembered as asked.
    // Asking for 7 writes one and zero and stores 7.
    const int iMode = a_iMode >= 0 && a_iMode < 4 ? a_iMode : 0;
    WriteKitState(KIT_RS_SRCBLEND, kBlendModes[iMode][0]);
    WriteKitState(KIT_RS_DESTBLEND, kBlendModes[iMode][1]);
    m_iBlendMode = a_iMode;
}

void CRenderer::SetDepthWrite(bool a_bOn) {
    WriteKitState(KIT_RS_ZWRITEENABLE, a_bOn ? 1 : 0);
    m_bDepthWrite = a_bOn ? 1 : 0;
}

void CRenderer::SetAlphaTest(bool a_bOn) {
    WriteKitState(KIT_RS_ALPHATESTFUNCTION, a_bOn ? KIT_CMP_GREATER : KIT_CMP_ALWAYS);
    m_bAlphaTest = a_bOn ? 1 : 0;
}

void CRenderer::SetAlphaReference(float a_fReference) {
    // The state takes whole numbers while the remembered value keeps its fraction, so that a list
    // can compare it with its own float. An alpha of 128 gives a reference of about 100.39, and
    // 100 is written.
    WriteKitState(KIT_RS_ALPHATESTFUNCTIONREF, static_cast<uint32_t>(a_fReference));
    m_fAlphaReference = a_fReference;
}

// Called by a list before it draws. It writes every state without comparing, so the list starts
// from its preset whatever came before; a number outside 1 to 5 changes nothing.
void CRenderer::ApplyListPreset(int a_iPreset, bool a_bDepthTest) {
    if (a_iPreset < 1 || a_iPreset > 5) return;
    const PresetStates& preset = kPresets[a_iPreset - 1];
    WriteKitState(KIT_RS_ZTESTENABLE, a_bDepthTest ? 1 : 0);
    WriteKitState(KIT_RS_SHADEMODE, KIT_SHADE_GOURAUD);
    WriteKitState(KIT_RS_CULLMODE, KIT_CULL_BACK);
    SetDepthWrite(preset.m_bDepthWrite);
    WriteDeviceState(KIT_D3DRS_ALPHABLENDENABLE, preset.m_bBlending ? 1 : 0);
    SetBlendMode(preset.m_iBlendMode);
    SetAlphaTest(preset.m_bAlphaTest);
    SetAlphaReference(kDefaultAlphaReference);
}

void CRenderer::PushRenderStates() {
    // The depth is both the number of entries in use and the index of the next free one. A full or
    // unallocated stack is reported and the depth stays as it is.
    if (!m_pStateStack || m_i32StateDepth >= m_ui16StateCapacity) {
        char szText[96];
        FormatBounded(szText, sizeof(szText), "K_Err: RENDER_STATE_STACK_FULL: %d entries are pushed already",
                      m_i32StateDepth);
        std::fprintf(stderr, "%s\n", szText);
        ReportKErr(kRenderStateStackFull, szText);
        return;
    }
    RenderStateEntry& entry = m_pStateStack[m_i32StateDepth++];
    int i = 0;
    for (EKitRenderState eState : kSavedKitStates) entry.m_aui32Values[i++] = static_cast<uint32_t>(KitRenderStateGet(eState));
    for (uint32_t ui32State : kSavedDeviceStates) entry.m_aui32Values[i++] = KitDeviceRenderStateGet(ui32State);
}

void CRenderer::PopRenderStates() {
    if (m_i32StateDepth <= 0) return;
    // The entry on top is taken off first, then read in the order it was filled. A state is
    // written only where the current value differs, so an unchanged set costs reads but no writes.
    const RenderStateEntry& entry = m_pStateStack[--m_i32StateDepth];
    int i = 0;
    for (EKitRenderState eState : kSavedKitStates) {
        const uint32_t ui32Saved = entry.m_aui32Values[i++];
        if (static_cast<uint32_t>(KitRenderStateGet(eState)) != ui32Saved) WriteKitState(eState, ui32Saved);
    }
    for (uint32_t ui32State : kSavedDeviceStates) {
        const uint32_t ui32Saved = entry.m_aui32Values[i++];
        if (KitDeviceRenderStateGet(ui32State) != ui32Saved) WriteDeviceState(ui32State, ui32Saved);
    }
}

void CRenderer::LockScene() {
    // Without a handle, as before Initialise has created the mutex, locking and unlocking do
    // nothing.
    if (m_SceneMutex.m_pHandle) SyncWait(&m_SceneMutex);
}

void CRenderer::UnlockScene() {
    if (m_SceneMutex.m_pHandle) MutexUnlock(&m_SceneMutex);
}

// ---------------------------------------------------------------- object operations

void CRenderer::SetSceneRoots(CSGBranch* a_pRootA, CSGBranch* a_pRootB) {
    // The roots are published together with being stored, so other code finds the same pair. A
    // first root that is null or lacks the sector interface publishes null there.
    m_pSceneRootA = a_pRootA;
    m_pSceneRootB = a_pRootB;
    CKYellowPages::SetSectorRenderer(dynamic_cast<CKSectorRendererInterface*>(a_pRootA));
    CKYellowPages::SetRendererRef2(a_pRootB);
}

// Other load kinds read nothing, but the roots are published again in any case. After a refused
// record these are the roots from before, since LoadRecord has left them alone.
int CRenderer::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) LoadRecord(a_pStream);
    SetSceneRoots(m_pSceneRootA, m_pSceneRootB);
    return 1;
}

// Everything is read into locals and stored only at the end, so a record that fails leaves roots,
// values and flags untouched. The renderable list is the exception: it is filled while reading and
// has to be undone.
void CRenderer::LoadRecord(CKStream* a_pStream) {
    CSGBranch* pRootA = StreamReadRecordRef<CSGBranch>(a_pStream, kRendererRecord, "first scene root");
    CSGBranch* pRootB = StreamReadRecordRef<CSGBranch>(a_pStream, kRendererRecord, "second scene root");
    const uint32_t ui32Background = a_pStream->ReadU32();
    const float fValue = a_pStream->ReadF32();
    const uint32_t ui32Flags = a_pStream->ReadU32();
    const uint32_t ui32Count = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return;
    // Checked before the loop: each reference takes 4 bytes, so a count of 1000 needs 4000 bytes
    // in the data. A damaged count is refused before a single reference is read.
    if (!a_pStream->CheckCount(ui32Count, 4)) {
        RefuseRecord(a_pStream, kRendererRecord, "%u renderables cannot fit in the data", ui32Count);
        return;
    }
    // A renderable listed already is not added again, so those this record added are the
    // first ones of the list.
    uint32_t ui32Added = 0;
    for (uint32_t i = 0; i < ui32Count && !a_pStream->HasReadError(); ++i) {
        CRendable* pRendable = StreamReadRecordRef<CRendable>(a_pStream, kRendererRecord, "renderable");
        if (!pRendable || a_pStream->HasReadError()) continue;
        const auto* pHead = m_Rendables.GetHead();
        AddRendable(pRendable);
        // A changed head means the renderable was new. Duplicates leave the head as it was and are
        // not counted, so the undo below cannot remove an entry that was there before.
        if (m_Rendables.GetHead() != pHead) ++ui32Added;
    }
    if (a_pStream->HasReadError()) {
        // With three references read, one of them listed already, two are taken off the front and
        // the earlier entries remain.
        for (; ui32Added > 0; --ui32Added) m_Rendables.PopFront();
        return;
    }
    m_pSceneRootA = pRootA;
    m_pSceneRootB = pRootB;
    m_ui32BackgroundParameter = ui32Background;
    m_fLoadedValue = fValue;
    m_ui32Flags = ui32Flags & ~kOneFrameFlags;
}

int CRenderer::AfterLoad(int a_iKind) {
    if (a_iKind == 0) {
        if (m_pBackgroundManager) m_pBackgroundManager->HideAll();
        // The video manager goes first in the renderable list.
        if (CRendable* pVideos = dynamic_cast<CRendable*>(m_pVideoManagerObject)) {
            // Removed first because AddRendable ignores one that is already listed; only a fresh
            // add moves it to the front, ahead of what the record brought.
            RemoveRendable(pVideos);
            AddRendable(pVideos);
        }
    }
    return 1;
}

int CRenderer::Notify(int a_iCode) {
    // Code 0 also goes to the scene roots and the flash manager; other codes reach just the listed
    // renderables.
    if (a_iCode == 0) {
        if (m_pSceneRootA) m_pSceneRootA->Notify(0);
        if (m_pSceneRootB) m_pSceneRootB->Notify(0);
        if (m_pFlashManagerObject) m_pFlashManagerObject->Notify(0);
    }
    for (auto it = m_Rendables.Begin(); it.m_pCurrent; it.Advance())
        static_cast<CRendable*>(it.m_pCurrent->m_Value)->Notify(a_iCode);
    return 1;
}

// Forgets the roots and renderables without destroying them, and withdraws the published roots so
// that nobody finds them through the yellow pages. The video manager leaves the list too;
// AfterLoad of kind 0 puts it back.
void CRenderer::Release() {
    m_pSceneRootA = nullptr;
    m_pSceneRootB = nullptr;
    CKYellowPages::SetSectorRenderer(nullptr);
    CKYellowPages::SetRendererRef2(nullptr);
    m_Rendables.Clear();
}
