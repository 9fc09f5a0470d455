/*
 * Sets up the cameras, rasters and gamma through which frames reach the window, and converts
 * between world and screen positions. Initialise creates the cameras first, then the rasters they
 * share, then the view window, which depends on the raster size. Most drawing and view methods
 * test HasRasters and do nothing without a frame buffer and a depth buffer. A change of size goes
 * through CreateRasters, after which the aspect values and the view window have to be worked out
 * again. While the loading thread runs, it alone holds the graphics context, and StopLoadingThread
 * must finish before the main thread draws or destroys anything.
 */
#include "graphics/CDisplay.h"

#include <cmath>
#include <cstdio>

#include "core/interfaces/CKInputInterface.h"
#include "core/interfaces/CKManager2dInterface.h"
#include "core/interfaces/CKVideoInterface.h"
#include "core/math/CColor.h"
#include "core/math/CMatrix.h"
#include "core/math/CVector2.h"
#include "core/math/CVector3.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CoreUtilities.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CSGMovable.h"
#include "platform/Platform.h"
#include "platform/Window.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitEngine.h"
#include "platform/kit/KitImmediate.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/textures/KitTexture.h"

// Copies of the display's own pointers, set by Initialise and cleared by Shutdown. They own
// nothing.
KitCamera* g_pMainCamera = nullptr;
KitCamera* g_p2DCamera = nullptr;
KitCamera* g_pBackgroundCamera = nullptr;
CSGMovable* g_pCameraNode = nullptr;

namespace {

constexpr float kDegreesToRadians = 0.01745329f;
constexpr float kByteToUnit = 0.003921569f;
// Replaces a depth of exactly zero in ProjectToScreen, so that the division gives a very large
// number and not infinity or NaN.
constexpr float kNoDepth = 0.000001f;
constexpr uint32_t kClearAll = KIT_CAMERA_CLEAR_IMAGE | KIT_CAMERA_CLEAR_Z;
constexpr uint32_t kKitFilterLinear = 2;
constexpr uint8_t kOpaqueBlack[4] = {0, 0, 0, 255};

// A failed allocation paints the screen through whichever display exists.
void PaintMemoryFailure(uint8_t a_ui8R, uint8_t a_ui8G, uint8_t a_ui8B, uint8_t a_ui8A) {
    if (CKDisplayInterface* pDisplay = CKYellowPages::GetDisplay())
        pDisplay->ClearScreen(a_ui8R, a_ui8G, a_ui8B, a_ui8A);
}

// Red goes to the low byte and the fourth byte is dropped: the bytes 16, 32, 48, 255 give
// 0x302010. BeginFrame unpacks the colour in the same order.
uint32_t PackBackColour(const CApplicationRecord* a_pRecord) {
    const uint8_t* p = a_pRecord->m_aui8BackColor;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

void* WindowOf(const CApplicationRecord* a_pRecord) { return a_pRecord ? a_pRecord->m_pWindow : nullptr; }

CKTimer* FrameRecord() {
    CKClock* pClock = CKClock::GetInstance();
    return pClock ? pClock->GetTimer() : nullptr;
}

// Render states of the screen quad go through the renderer when there is one (it counts them).
void SetState(EKitRenderState a_eState, uintptr_t a_uValue) {
    if (CRenderer* pRenderer = CRenderer::GetInstance())
        pRenderer->WriteKitState(a_eState, a_uValue);
    else
        KitRenderStateSet(a_eState, a_uValue);
}

// The factor is not limited to 0..1, so a value outside that range extends the line past its ends.
void Lerp(float a_afOut[3], const float a_afA[3], const float a_afB[3], float a_fT) {
    for (int i = 0; i < 3; ++i) a_afOut[i] = a_afA[i] + (a_afB[i] - a_afA[i]) * a_fT;
}

}  // namespace

CDisplay::CDisplay()
    : m_pFrameBuffer(nullptr), m_pDepthBuffer(nullptr), m_pMainCamera(nullptr), m_p2DCamera(nullptr),
      m_pBackgroundCamera(nullptr), m_pRecord(nullptr), m_pCameraNode(nullptr), m_aSettings{{70.0f, 0.0f, 0, 0}},
      m_fLastFieldOfView(0.0f), m_ui32ClearColour(0), m_fHeightWidthRatio(0.75f), m_fAspectRatio(kReferenceAspect),
      m_bLoadingRunning(0), m_LoadingThread(), m_LoadingParameter{nullptr, nullptr, nullptr}, m_LoadingSemaphore(),
      m_KeepLoadingLock(), m_bKeepLoading(0), m_iLoadingMode(0), m_fGamma(1.0f), m_bDesktopGamma(0), m_bDeviceGamma(0),
      m_aui16SavedRamp{}, m_Aspect{1.0f, kReferenceAspect, 1.0f, kReferenceAspect, kReferenceAspect} {}

CDisplay::~CDisplay() {
    // Shutdown releases everything while the display is still registered. The directory entry and
    // the failure handler are then cleared only if this display still holds the entry, so a
    // display registered later keeps both.
    Shutdown();
    if (CKYellowPages::GetDisplay() == this) {
        CKYellowPages::SetDisplay(nullptr);
        SetMemoryFailureHandler(nullptr);
    }
}

// The cast also answers null when the directory holds another kind of display.
CDisplay* CDisplay::Get() { return dynamic_cast<CDisplay*>(CKYellowPages::GetDisplay()); }

int CDisplay::Initialise(CApplicationRecord* a_pRecord) {
    m_pRecord = a_pRecord;
    // Registered before anything is created, so that the failure handler can already find a
    // display. Until the rasters exist its ClearScreen simply returns.
    CKYellowPages::SetDisplay(this);
    SetMemoryFailureHandler(&PaintMemoryFailure);
    if (a_pRecord) SetClearColour(PackBackColour(a_pRecord));

    m_pCameraNode = dynamic_cast<CSGMovable*>(CreateObjectById(CSGMovable::kClassId));
    g_pCameraNode = m_pCameraNode;
    m_aSettings[0].m_ui8Flag = 1;
    m_aSettings[0].m_i32Value = 0;
    m_fLastFieldOfView = 0.0f;

    m_pMainCamera = KitCameraCreate();
    g_pMainCamera = m_pMainCamera;
    // The camera uses the node's own frame, so moving the node moves the view. The frame stays
    // with the node, which is why Shutdown destroys this camera without it.
    if (m_pMainCamera && m_pCameraNode) KitCameraSetFrame(m_pMainCamera, m_pCameraNode->GetFrame());

    // The 2D camera looks down +z at the unit square from one unit away.
    m_p2DCamera = KitCameraCreate();
    g_p2DCamera = m_p2DCamera;
    if (m_p2DCamera) {
        if (KitFrame* pFrame = KitFrameCreate()) {
            // The frame's matrix is written in place as a CMatrix, so the two layouts must agree.
            // Such a direct write bypasses the kit, hence the explicit flags and the dirty mark
            // that follow.
            CMatrix* pMatrix = reinterpret_cast<CMatrix*>(&pFrame->m_Modelling);
            pMatrix->SetIdentity();
            pMatrix->m_Pos = CVector3{0.5f, 0.5f, -1.0f};
            pMatrix->m_ui32Flags = CMatrix::kTypeOrthonormal;
            MarkFrameDirty(pFrame);
            KitCameraSetFrame(m_p2DCamera, pFrame);
        }
        // These are half extents: 0.5 to each side of a camera placed at 0.5 covers 0 to 1 on both
        // axes.
        KitCameraSetViewWindow(m_p2DCamera, 0.5f, 0.5f);
        KitCameraSetViewOffset(m_p2DCamera, 0.0f, 0.0f);
        KitCameraSetFarClipPlane(m_p2DCamera, 1000.0f);
        KitCameraSetNearClipPlane(m_p2DCamera, 0.01f);
        KitCameraSetProjection(m_p2DCamera, 1);
    }

    // The renderer sets the background camera's real planes every frame.
    m_pBackgroundCamera = KitCameraCreate();
    g_pBackgroundCamera = m_pBackgroundCamera;
    if (m_pBackgroundCamera) {
        // The background camera shares the main camera's frame, so it follows every move of the
        // node and must not destroy that frame.
        if (m_pMainCamera) KitCameraSetFrame(m_pBackgroundCamera, KitCameraGetFrame(m_pMainCamera));
        KitCameraSetFarClipPlane(m_pBackgroundCamera, 0.001f);
        KitCameraSetNearClipPlane(m_pBackgroundCamera, 0.000001f);
        KitCameraSetProjection(m_pBackgroundCamera, 1);
    }

    // The rasters come after the cameras, because CreateRasters attaches them to the cameras that
    // exist, and before SetFieldOfView, which returns early without them.
    CreateRasters();
    if (m_pMainCamera) {
        KitCameraSetNearClipPlane(m_pMainCamera, 0.1f);
        KitCameraSetFarClipPlane(m_pMainCamera, 100.0f);
    }
    m_aSettings[0].m_fFarClip = 100.0f;
    SetFieldOfView(m_aSettings[0].m_fFieldOfView, 0, 1, 1);
    InitGamma();
    if (a_pRecord) {
        const uint8_t* pColor = a_pRecord->m_aui8BackColor;
        ClearScreen(pColor[0], pColor[1], pColor[2], pColor[3]);
    }
    return 1;
}

// Detaches the rasters and the frame before destroying the camera, because they are shared with
// other cameras and freed elsewhere. The frame is fetched before it is detached, so that it can
// still be destroyed when the camera has one of its own, as the 2D camera does.
void CDisplay::DestroyCamera(KitCamera* a_pCamera, bool a_bWithFrame) {
    if (!a_pCamera) return;
    KitCameraSetRaster(a_pCamera, nullptr);
    KitCameraSetZRaster(a_pCamera, nullptr);
    KitFrame* pFrame = KitCameraGetFrame(a_pCamera);
    KitCameraSetFrame(a_pCamera, nullptr);
    if (a_bWithFrame && pFrame) KitFrameDestroyHierarchy(pFrame);
    KitCameraDestroy(a_pCamera);
}

void CDisplay::Shutdown() {
    // The thread must end first: it draws with the main camera and the rasters that are destroyed
    // below.
    StopLoadingThread();
    DestroyCamera(m_p2DCamera, true);
    DestroyCamera(m_pBackgroundCamera, false);
    DestroyCamera(m_pMainCamera, false);
    m_p2DCamera = m_pBackgroundCamera = m_pMainCamera = nullptr;
    if (m_pFrameBuffer) KitRasterDestroy(m_pFrameBuffer);
    if (m_pDepthBuffer) KitRasterDestroy(m_pDepthBuffer);
    m_pFrameBuffer = m_pDepthBuffer = nullptr;
    // The node goes only after the cameras, since two of them used its frame.
    if (m_pCameraNode) {
        m_pCameraNode->Release();
        DestroyObject(m_pCameraNode);
        m_pCameraNode = nullptr;
    }
    g_pMainCamera = g_p2DCamera = g_pBackgroundCamera = nullptr;
    g_pCameraNode = nullptr;
    // The saved ramp is valid only if InitGamma could read it. Clearing the flag keeps a second
    // Shutdown, such as the destructor's, from writing the ramp again.
    if (m_bDesktopGamma) {
        const uint16_t* p = m_aui16SavedRamp;
        platform::Get().window->SetGammaRamp(WindowOf(m_pRecord), p, p + 256, p + 512);
        m_bDesktopGamma = 0;
    }
    m_bDeviceGamma = 0;
}

// ---------------------------------------------------------------- rasters

int CDisplay::CreateRasters() {
    // Frees the old pair of rasters, sizes a new pair from the application record and hands it to
    // each existing camera. Any failure returns its code at once, before the cameras receive the
    // new pair.
    KitCamera* apCameras[3] = {m_pMainCamera, m_p2DCamera, m_pBackgroundCamera};
    // After each destruction the cameras forget that raster.
    auto destroy = [&](KitRaster*& a_pRaster, void (*a_pfnForget)(KitCamera*, KitRaster*)) {
        if (!a_pRaster) return true;
        // When destruction fails the pointer is kept, so the raster is still known to a later call
        // or to Shutdown.
        if (!KitRasterDestroy(a_pRaster)) return false;
        a_pRaster = nullptr;
        for (KitCamera* pCamera : apCameras)
            if (pCamera) a_pfnForget(pCamera, nullptr);
        return true;
    };
    if (!destroy(m_pFrameBuffer, &KitCameraSetRaster) || !destroy(m_pDepthBuffer, &KitCameraSetZRaster))
        return ReportKErr(kRasterDestructionFailed, "K_Err: RASTER_DESTRUCTION_FAILED");
    // Without a record there is no size to use. The method still answers 1, but HasRasters is
    // false from here on.
    if (!m_pRecord) return 1;
    // In full screen the current video mode decides, and its size is written back so that the
    // record matches the buffers ApplyVideoMode later compares with it.
    if (m_pRecord->m_bFullScreen == 1) {
        KitVideoMode mode{};
        if (KitEngineGetVideoModeInfo(KitEngineGetCurrentVideoMode(), &mode)) {
            m_pRecord->m_i32Width = mode.m_i32Width;
            m_pRecord->m_i32Height = mode.m_i32Height;
            m_pRecord->m_ui32Depth = static_cast<uint32_t>(mode.m_i32Depth);
        }
    }
    const int32_t i32Width = m_pRecord->m_i32Width;
    const int32_t i32Height = m_pRecord->m_i32Height;
    // A zero width or height creates nothing. The cameras then receive null rasters and
    // UpdateAspect falls back to 4:3.
    if (i32Width != 0 && i32Height != 0) {
        m_pFrameBuffer = KitRasterCreateTyped(i32Width, i32Height, static_cast<int32_t>(m_pRecord->m_ui32Depth),
                                              KIT_RASTER_TYPE_CAMERA);
        if (!m_pFrameBuffer) return ReportKErr(kRasterCreationFailed, "K_Err: RASTER_CREATION_FAILED");
        m_pDepthBuffer = KitRasterCreateTyped(i32Width, i32Height, 0, KIT_RASTER_TYPE_ZBUFFER);
        // The frame buffer stays in its member on this path. HasRasters is false all the same, and
        // the next CreateRasters or Shutdown frees it.
        if (!m_pDepthBuffer) return ReportKErr(kRasterCreationFailed, "K_Err: RASTER_CREATION_FAILED");
    }
    for (KitCamera* pCamera : apCameras) {
        if (!pCamera) continue;
        KitCameraSetRaster(pCamera, m_pFrameBuffer);
        KitCameraSetZRaster(pCamera, m_pDepthBuffer);
    }
    UpdateAspect();
    return 1;
}

int CDisplay::ApplyVideoMode() {
    // Nothing is rebuilt when width, height and depth all match the record. HasRasters has to be
    // tested first, because the other tests read through the frame buffer.
    if (HasRasters() && m_pRecord && m_pFrameBuffer->m_ui32Width == static_cast<uint32_t>(m_pRecord->m_i32Width) &&
        m_pFrameBuffer->m_ui32Height == static_cast<uint32_t>(m_pRecord->m_i32Height) &&
        m_pFrameBuffer->m_ui32Depth == m_pRecord->m_ui32Depth)
        return 1;
    const int iResult = CreateRasters();
    if (iResult != 1) return iResult;
    // Forced, because the angle is the same as before while the shape of the frame buffer may have
    // changed.
    SetFieldOfView(m_aSettings[0].m_fFieldOfView, 0, 1, 1);
    if (CKManager2dInterface* pManager2d = CKYellowPages::GetManager2d()) pManager2d->BindCamera(m_pMainCamera);
    ReapplyGamma();
    return 1;
}

// ---------------------------------------------------------------- frame

void CDisplay::ClearMainCamera(const uint8_t a_aui8Colour[4], uint32_t a_ui32What) {
    if (m_pMainCamera) KitCameraClear(m_pMainCamera, a_aui8Colour, a_ui32What);
}

void CDisplay::Present() {
    // The camera itself is asked for its rasters, so nothing is shown after CreateRasters has
    // detached them.
    if (m_pMainCamera && KitCameraGetRaster(m_pMainCamera) && KitCameraGetZRaster(m_pMainCamera))
        KitCameraShowRaster(m_pMainCamera, WindowOf(m_pRecord), 0);
}

void CDisplay::BeginFrame(uint8_t a_bDepthOnly) {
    if (!HasRasters()) return;
    // The stored colour is unpacked from its low byte up, so 0x302010 clears to red 16, green 32,
    // blue 48, with an alpha of 0.
    const uint8_t aui8Colour[4] = {static_cast<uint8_t>(m_ui32ClearColour), static_cast<uint8_t>(m_ui32ClearColour >> 8),
                                   static_cast<uint8_t>(m_ui32ClearColour >> 16), 0};
    ClearMainCamera(aui8Colour, a_bDepthOnly == 1 ? uint32_t{KIT_CAMERA_CLEAR_Z} : kClearAll);
    CKTimer* pTimer = FrameRecord();
    // While the timer is stopped the record's background colour is taken over. This happens after
    // the clear, so a new colour shows from the next frame.
    if (pTimer && pTimer->GetState() == CKTimer::STOPPED && m_pRecord && m_ui32ClearColour != PackBackColour(m_pRecord))
        SetClearColour(PackBackColour(m_pRecord));
}

void CDisplay::SetClearColour(uint32_t a_ui32Colour) {
    // The top byte is masked off before the comparison, so the stored value can be compared
    // directly with what PackBackColour gives.
    const uint32_t ui32Colour = a_ui32Colour & 0xFFFFFFu;
    if (ui32Colour != m_ui32ClearColour) m_ui32ClearColour = ui32Colour;
}

void CDisplay::ClearScreen(uint8_t a_ui8R, uint8_t a_ui8G, uint8_t a_ui8B, uint8_t a_ui8A) {
    if (!HasRasters()) return;
    const uint8_t aui8Colour[4] = {a_ui8R, a_ui8G, a_ui8B, a_ui8A};
    for (int i = 0; i < 2; ++i) {
        ClearMainCamera(aui8Colour, kClearAll);
        Present();
    }
    SleepMs(kClearWaitMs);
}

// ---------------------------------------------------------------- view

void CDisplay::SetClipPlanes(float a_fFar, uint8_t a_bNearFromFar, int a_iIndex, float a_fNear) {
    // With far at least 1 and near at most 0.99, the near plane stays in front of the far one. A
    // far distance of 2000 with the flag set gives 2.0 for near, which is cut to 0.99; a far
    // distance of 100 gives 0.1.
    if (a_fFar <= 1.0f) a_fFar = 1.0f;
    if (m_pMainCamera) KitCameraSetFarClipPlane(m_pMainCamera, a_fFar);
    float fNear = a_bNearFromFar ? a_fFar * 0.001f : a_fNear;
    if (fNear > 0.99f) fNear = 0.99f;
    if (m_pMainCamera) KitCameraSetNearClipPlane(m_pMainCamera, fNear);
    // The index only selects where the distance is remembered. The camera gets the planes even
    // when the index is out of range.
    if (a_iIndex >= 0 && a_iIndex < kSettingsCount) m_aSettings[a_iIndex].m_fFarClip = a_fFar;
}

void CDisplay::SetFieldOfView(float a_fDegrees, int a_iIndex, uint8_t a_bForce, uint8_t a_bFixed4By3) {
    // Changes below 0.001 degrees are skipped unless forced. A caller whose angle is unchanged but
    // whose raster size is not must therefore force the call.
    if (!a_bForce && std::fabs(m_fLastFieldOfView - a_fDegrees) < 0.001f) return;
    // Leaves before the angle is stored, so a request made without rasters is not mistaken later
    // for one already applied.
    if (!HasRasters()) return;
    m_fLastFieldOfView = a_fDegrees;
    if (a_iIndex >= 0 && a_iIndex < kSettingsCount) m_aSettings[a_iIndex].m_fFieldOfView = a_fDegrees;
    // The tangent of half the angle is the half width of the view at a depth of 1: 70 degrees
    // gives about 0.70.
    const float fT = std::tan(a_fDegrees * kDegreesToRadians * 0.5f);
    UpdateAspect();
    float fWidth = fT, fHeight = fT * m_fHeightWidthRatio;
    // Keeps the height a 4:3 screen would have and widens the view instead. At 16:9 and 70 degrees
    // the half width is 0.70 / 0.75, about 0.93, and the half height about 0.53. Without the flag
    // the width stays at 0.70 and the height shrinks to about 0.39.
    if (a_bFixed4By3) {
        fWidth = fT / (m_fHeightWidthRatio * kReferenceAspect);
        fHeight = fT * 0.75f;
    }
    if (m_pMainCamera) KitCameraSetViewWindow(m_pMainCamera, fWidth, fHeight);
}

void CDisplay::SetAspectRatio(float a_fRatio) {
    m_fAspectRatio = a_fRatio;
    UpdateAspect();
    SetFieldOfView(m_aSettings[0].m_fFieldOfView, 0, 1, 1);
    if (CKManager2dInterface* pManager2d = CKYellowPages::GetManager2d()) pManager2d->MarkViewportRefresh();
}

void CDisplay::UpdateAspect() {
    m_Aspect.m_fReferenceAspect = kReferenceAspect;
    m_Aspect.m_fReferenceScale = 1.0f;
    // Both sides are tested because each serves as a divisor. A 1920 by 1080 buffer gives an
    // aspect of 1.7778 and a height/width ratio of 0.5625; without a usable buffer the 4:3 values
    // stand in, so the inverse below never divides by zero.
    if (m_pFrameBuffer && m_pFrameBuffer->m_ui32Width && m_pFrameBuffer->m_ui32Height) {
        const float fWidth = static_cast<float>(m_pFrameBuffer->m_ui32Width);
        const float fHeight = static_cast<float>(m_pFrameBuffer->m_ui32Height);
        m_Aspect.m_fFrameAspect = fWidth / fHeight;
        m_fHeightWidthRatio = fHeight / fWidth;
    } else {
        m_Aspect.m_fFrameAspect = kReferenceAspect;
        m_fHeightWidthRatio = 0.75f;
    }
    m_Aspect.m_fFrameAspectInverse = 1.0f / m_fHeightWidthRatio;
}

void CDisplay::GetViewWindow(float* a_pfOut) const {
    if (m_pMainCamera)
        KitCameraGetViewWindow(m_pMainCamera, a_pfOut);
    else
        a_pfOut[0] = a_pfOut[1] = 0.0f;
}

float* CDisplay::ProjectToScreen(const CVector3* a_pPoint, float* a_pfOut, uint8_t a_bInPixels) {
    // Null means that rasters, camera or view matrix are lacking. A point behind the camera is not
    // singled out, so a caller that cares must test for it.
    if (!HasRasters() || !m_pMainCamera) return nullptr;
    const KitMatrix* pView = KitCameraGetViewMatrix(m_pMainCamera);
    if (!pView) return nullptr;
    CVector3 camera;
    reinterpret_cast<const CMatrix*>(pView)->TransformPoints(&camera, a_pPoint, 1);
    // The kit's view matrix stops at camera space; the view window and offset take it on to
    // the screen, as the device draws it: x grows to the left of the camera and y upward,
    // the screen's x to the right and y downward, its centre at one half.
    float afWindow[2], afOffset[2];
    KitCameraGetViewWindow(m_pMainCamera, afWindow);
    KitCameraGetViewOffset(m_pMainCamera, afOffset);
    // A view window of zero is replaced by 1 to keep the division finite.
    const float fHalfWidth = 0.5f / (afWindow[0] != 0.0f ? afWindow[0] : 1.0f);
    const float fHalfHeight = 0.5f / (afWindow[1] != 0.0f ? afWindow[1] : 1.0f);
    const bool bParallel = KitCameraGetProjection(m_pMainCamera) == KIT_PROJECTION_PARALLEL;
    // In a parallel projection distance does not change the position, so a depth of 1 makes the
    // later division neutral.
    const float fZ = bParallel ? 1.0f : camera.z;
    // The centre and the offset are scaled by the depth here because the sum is divided by it
    // below. With a half width of 1, no offset and a point at x 1, z 2, this gives 1 - 0.5 = 0.5,
    // and after the division 0.25, a quarter of the way from the left edge.
    const float fScreenX = 0.5f * fZ + (afOffset[0] * fZ - camera.x) * fHalfWidth;
    const float fScreenY = 0.5f * fZ + (afOffset[1] * fZ - camera.y) * fHalfHeight;
    const float fDepth = fZ == 0.0f ? kNoDepth : fZ;
    a_pfOut[0] = fScreenX / fDepth;
    a_pfOut[1] = fScreenY / fDepth;
    if (a_bInPixels) {
        a_pfOut[0] *= static_cast<float>(m_pFrameBuffer->m_ui32Width);
        a_pfOut[1] *= static_cast<float>(m_pFrameBuffer->m_ui32Height);
    }
    return a_pfOut;
}

void CDisplay::ScreenToWorldRay(const CVector2* a_pPoint, CVector3* a_pStart, CVector3* a_pDirection) {
    // Without a view the outputs are still filled, with a ray from the origin along +z, so callers
    // always receive defined values.
    if (!HasRasters() || !m_pMainCamera) {
        *a_pStart = CVector3{0.0f, 0.0f, 0.0f};
        *a_pDirection = CVector3{0.0f, 0.0f, 1.0f};
        return;
    }
    // The point is expected in frame-buffer pixels. At 800 by 600 the point (400, 300) becomes
    // (0.5, 0.5), the middle of both planes.
    const float fA = a_pPoint->x / static_cast<float>(m_pFrameBuffer->m_ui32Width);
    const float fB = a_pPoint->y / static_cast<float>(m_pFrameBuffer->m_ui32Height);
    float aafCorners[8][3];
    KitCameraGetFrustumCorners(m_pMainCamera, aafCorners);
    float aafPoints[2][3];
    // Finds the point on the near plane, then the one on the far plane. The direction is the
    // difference between them and is not normalised: start plus direction lies on the far plane.
    for (int iPlane = 0; iPlane < 2; ++iPlane) {
        // Each group of four corners is read as top left, top right, bottom right, bottom left,
        // which is why the lower edge runs from 3 to 2.
        const float(*c)[3] = aafCorners + 4 * iPlane;
        float afTop[3], afBottom[3];
        Lerp(afTop, c[0], c[1], fA);
        Lerp(afBottom, c[3], c[2], fA);
        Lerp(aafPoints[iPlane], afTop, afBottom, fB);
    }
    *a_pStart = CVector3{aafPoints[0][0], aafPoints[0][1], aafPoints[0][2]};
    *a_pDirection = CVector3{aafPoints[1][0] - aafPoints[0][0], aafPoints[1][1] - aafPoints[0][1],
                             aafPoints[1][2] - aafPoints[0][2]};
}

void CDisplay::DrawScreenQuad(uint8_t a_bGradient, uint32_t a_ui32SourceBlend, uint32_t a_ui32DestinationBlend,
                              float a_fCentreX, float a_fCentreY, const CColor* a_pCornerColour,
                              const CColor* a_pCentreColour, KitTexture* a_pTexture) {
    if (!HasRasters() || !m_pMainCamera) return;
    const float fWidth = static_cast<float>(m_pFrameBuffer->m_ui32Width);
    const float fHeight = static_cast<float>(m_pFrameBuffer->m_ui32Height);
    // All vertices share the nearest screen depth and the reciprocal of the near distance, so the
    // quad is flat and its texture is not bent by perspective.
    const float fZ = KitIm2DGetNearScreenZ();
    const float fRhw = 1.0f / KitCameraGetNearClipPlane(m_pMainCamera);
    KitRaster* pRaster = a_pTexture ? a_pTexture->m_pRaster : nullptr;
    const uint32_t ui32TextureWidth = pRaster ? pRaster->m_ui32Width : m_pFrameBuffer->m_ui32Width;
    // Insets the left and top texture edges by half a texel when the texture is no wider than the
    // screen: 0.5 / 256, about 0.002, for a width of 256. The width also sets the inset for v. A
    // wider texture gets none, and the test for zero protects the division.
    const float fU0 = ui32TextureWidth <= m_pFrameBuffer->m_ui32Width && ui32TextureWidth
                          ? 0.5f / static_cast<float>(ui32TextureWidth)
                          : 0.0f;

    auto vertex = [&](float a_fX, float a_fY, const CColor* a_pColour, float a_fU, float a_fV) {
        KitIm2DVertex v{};
        v.x = a_fX;
        v.y = a_fY;
        v.z = fZ;
        v.rhw = fRhw;
        v.rgba[0] = a_pColour->r;
        v.rgba[1] = a_pColour->g;
        v.rgba[2] = a_pColour->b;
        v.rgba[3] = a_pColour->a;
        v.u = a_fU;
        v.v = a_fV;
        return v;
    };
    const KitIm2DVertex aCorners[4] = {
        vertex(0.0f, 0.0f, a_pCornerColour, fU0, fU0),
        vertex(fWidth, 0.0f, a_pCornerColour, 1.0f, fU0),
        vertex(fWidth, fHeight, a_pCornerColour, 1.0f, 1.0f),
        vertex(0.0f, fHeight, a_pCornerColour, fU0, 1.0f),
    };
    const KitIm2DVertex centre = vertex(a_fCentreX, a_fCentreY, a_pCentreColour, a_fCentreX / fWidth * (1.0f - fU0),
                                        a_fCentreY / fHeight * (1.0f - fU0));

    // Pushes the render states that the end of this method pops. A return added in between would
    // leave the renderer's pushes and pops out of step.
    BeginScreenQuad(pRaster, a_ui32SourceBlend, a_ui32DestinationBlend);
    if (!a_bGradient) {
        SetState(KIT_RS_SHADEMODE, KIT_SHADE_FLAT);
        // Top right, top left, bottom right, bottom left: the order in which a strip's two
        // triangles cover the whole screen. The centre vertex and its colour play no part here.
        const KitIm2DVertex aStrip[4] = {aCorners[1], aCorners[0], aCorners[2], aCorners[3]};
        KitIm2DRenderPrimitive(KIT_PRIM_TRISTRIP, aStrip, 4);
    } else {
        SetState(KIT_RS_SHADEMODE, KIT_SHADE_GOURAUD);
        // The first corner is repeated at the end to close the fan, so six vertices make four
        // triangles around the centre and the colour runs from there to the edges.
        const KitIm2DVertex aFan[6] = {centre, aCorners[1], aCorners[0], aCorners[3], aCorners[2], aCorners[1]};
        KitIm2DRenderPrimitive(KIT_PRIM_TRIFAN, aFan, 6);
    }
    if (CRenderer* pRenderer = CRenderer::GetInstance()) pRenderer->PopRenderStates();
}

void CDisplay::BeginScreenQuad(KitRaster* a_pRaster, uint32_t a_ui32SourceBlend, uint32_t a_ui32DestinationBlend) {
    CRenderer* pRenderer = CRenderer::GetInstance();
    // Pushed before the first write, so that the pop brings back the caller's states. Without a
    // renderer nothing is saved and the states below stay set.
    if (pRenderer) pRenderer->PushRenderStates();
    SetState(KIT_RS_ZTESTENABLE, 0);
    SetState(KIT_RS_ZWRITEENABLE, 0);
    SetState(KIT_RS_CULLMODE, KIT_CULL_NONE);
    SetState(KIT_RS_FOGENABLE, 0);
    SetState(KIT_RS_TEXTUREADDRESS, KIT_ADDRESS_CLAMP);
    SetState(KIT_RS_ALPHATESTFUNCTION, KIT_CMP_ALWAYS);
    SetState(KIT_RS_TEXTUREFILTER, kKitFilterLinear);
    SetState(KIT_RS_TEXTURERASTER, reinterpret_cast<uintptr_t>(a_pRaster));
    SetState(KIT_RS_VERTEXALPHAENABLE, !(a_ui32SourceBlend == KIT_BLEND_ONE && a_ui32DestinationBlend == KIT_BLEND_ZERO));
    // Blending is switched on at the device even for the opaque pair, where factors of one and
    // zero simply yield the source colour.
    if (pRenderer)
        pRenderer->WriteDeviceState(KIT_D3DRS_ALPHABLENDENABLE, 1);
    else
        KitDeviceRenderStateSet(KIT_D3DRS_ALPHABLENDENABLE, 1);
    SetState(KIT_RS_SRCBLEND, a_ui32SourceBlend);
    SetState(KIT_RS_DESTBLEND, a_ui32DestinationBlend);
}

// Touches the texture alone, so several quads can follow one BeginScreenQuad.
void CDisplay::SetScreenQuadRaster(KitRaster* a_pRaster) { SetState(KIT_RS_TEXTURERASTER, reinterpret_cast<uintptr_t>(a_pRaster)); }

// ---------------------------------------------------------------- gamma

void CDisplay::InitGamma() {
    m_bDesktopGamma = 0;
    m_bDeviceGamma = 0;
    platform::Window& window = *platform::Get().window;
    void* pWindow = WindowOf(m_pRecord);
    uint16_t* p = m_aui16SavedRamp;
    // Writing the ramp just read back to the window tests whether it can be set, without a visible
    // change. The array holds three tables of 256 entries, one per channel, and Shutdown restores
    // from it.
    if (pWindow && window.GetGammaRamp(pWindow, p, p + 256, p + 512) && window.SetGammaRamp(pWindow, p, p + 256, p + 512)) {
        m_bDesktopGamma = 1;
        return;
    }
    // The device capability is consulted only when the window's ramp cannot be used, so at most
    // one of the two flags is set.
    const KitDeviceCaps* pCaps = KitEngineGetDeviceCaps();
    if (pCaps && (pCaps->m_ui32Caps2 & KIT_CAPS2_FULLSCREENGAMMA)) m_bDeviceGamma = 1;
}

bool CDisplay::SetGamma(float a_fGamma) {
    // With no way to set gamma the stored value stays as it was.
    if (!m_bDesktopGamma && !m_bDeviceGamma) return false;
    if (a_fGamma < 0.0f) a_fGamma = 0.0f;
    if (a_fGamma > 2.0f) a_fGamma = 2.0f;
    m_fGamma = a_fGamma;
    // Both branches meet at an exponent of 1 for a gamma of 1, which leaves the picture unchanged.
    // A gamma of 0 gives 1 / 0.01 = 100, almost black, and 2 gives 1 / 6, much brighter. The added
    // 0.01 avoids a division by zero.
    const float fExponent = a_fGamma < 1.0f ? 1.0f / (a_fGamma * 0.99f + 0.01f) : 1.0f / (5.0f * a_fGamma - 4.0f);
    uint16_t aui16Ramp[256];
    for (int i = 0; i < 256; ++i) {
        const float fValue = std::pow(static_cast<float>(i) * kByteToUnit, fExponent) * 65535.0f;
        // Capped before the conversion, because a float beyond the range of 16 bits has no defined
        // result. At a gamma of 1, entry 128 comes out at about 32896.
        aui16Ramp[i] = fValue >= 65535.0f ? 65535 : static_cast<uint16_t>(fValue);
    }
    // The device's full-screen ramp has no stand-in of its own: the window's takes it.
    const bool bSet = platform::Get().window->SetGammaRamp(WindowOf(m_pRecord), aui16Ramp, aui16Ramp, aui16Ramp);
    return m_bDesktopGamma ? bSet : true;
}

// ---------------------------------------------------------------- "Loading" thread
//
// The thread draws through the kit while the main thread imports a level. A GL context is
// current on one thread at a time, so the main thread hands the context over before it
// starts the thread (KitEngineReleaseContext), the thread makes it current for itself and
// releases it when it ends, and the main thread takes it back after the join. Window
// messages are pumped by the main thread only (around the start and the stop): the thread
// yields without pumping.

void CDisplay::StartLoadingThread(int a_iMode) {
    if (m_bLoadingRunning) return;
    // The semaphore starts at zero, so the wait in StopLoadingThread blocks until the thread gives
    // its final signal.
    SemaphoreCreate(&m_LoadingSemaphore, 0, 1);
    MutexCreate(&m_KeepLoadingLock, "Keep Loading");
    // The flag and the mode must be set before the thread exists, since its loop reads both from
    // the first pass.
    m_bKeepLoading = 1;
    m_iLoadingMode = a_iMode;
    m_bLoadingRunning = 1;
    KitEngineReleaseContext();
    // Held in a member so that the address given to the thread stays valid after this method
    // returns.
    m_LoadingParameter = CKThreadParameter{&CDisplay::LoadingThreadBody, nullptr, this};
    if (!CreateWorkerThread(&m_LoadingThread, &m_LoadingParameter, "Loading", -1)) {
        // No thread: the main thread keeps its context and nothing waits for a signal.
        KitEngineMakeContextCurrent();
        SyncClose(&m_LoadingSemaphore);
        SyncClose(&m_KeepLoadingLock);
        m_bLoadingRunning = 0;
        return;
    }
    YieldToSystem(true);
}

void CDisplay::StopLoadingThread() {
    if (!m_bLoadingRunning) return;
    // The order matters here. Clearing the flag ends the loop, the wait lasts until the thread has
    // released the context, and the lock is closed only after the join because the thread takes it
    // in KeepLoading.
    SetKeepLoading(0);
    SyncWait(&m_LoadingSemaphore);
    SyncClose(&m_LoadingSemaphore);
    JoinWorkerThread(&m_LoadingThread);
    SyncClose(&m_KeepLoadingLock);
    KitEngineMakeContextCurrent();
    YieldToSystem(true);
    m_bLoadingRunning = 0;
}

bool CDisplay::KeepLoading() {
    // Only the value 1 keeps the loop going. The lock exists just between the start and the stop
    // of the thread, so this method and SetKeepLoading may be called only then.
    SyncWait(&m_KeepLoadingLock);
    const bool bKeep = m_bKeepLoading == 1;
    MutexUnlock(&m_KeepLoadingLock);
    return bKeep;
}

void CDisplay::SetKeepLoading(uint8_t a_bKeep) {
    SyncWait(&m_KeepLoadingLock);
    m_bKeepLoading = a_bKeep;
    MutexUnlock(&m_KeepLoadingLock);
}

// A plain entry point for the thread, which gets the display back from the pointer
// StartLoadingThread stored.
void CDisplay::LoadingThreadBody(void* a_pDisplay) { static_cast<CDisplay*>(a_pDisplay)->RunLoadingThread(); }

void CDisplay::RunLoadingThread() {
    KitEngineMakeContextCurrent();
    // The flag is read once per pass, so a stop takes effect only after the current pass, its
    // sleep of 10 ms included.
    while (KeepLoading()) {
        YieldToSystem(false);
        CKInputInterface* pInput = CKYellowPages::GetInput();
        if (pInput) pInput->UpdatePadsIdle();
        SleepMs(kLoadingSleepMs);
        // Mode 0 clears colour and depth, while mode 1 clears depth alone and so draws over the
        // existing picture. Any other mode draws nothing and only presents.
        if (m_iLoadingMode == 0 || m_iLoadingMode == 1) {
            ClearMainCamera(kOpaqueBlack, m_iLoadingMode == 0 ? kClearAll : uint32_t{KIT_CAMERA_CLEAR_Z});
            CKTimer* pFrame = FrameRecord();
            if (KitCameraBeginUpdate(m_pMainCamera)) {
                if (CKVideoInterface* pVideos = CKYellowPages::GetVideoManager()) pVideos->DrawLoadingVideo(pFrame);
                if (pInput) pInput->ForwardToPads(pFrame);
            }
            KitCameraEndUpdate(m_pMainCamera);
        }
        Present();
    }
    // The video is stopped here, while this thread still holds the context.
    if (CKVideoInterface* pVideos = CKYellowPages::GetVideoManager()) pVideos->StopLoadingVideo();
    // Two rounds, so that black replaces the last loading picture in both buffers before the main
    // thread draws again.
    for (int i = 0; i < 2; ++i) {
        ClearMainCamera(kOpaqueBlack, kClearAll);
        Present();
    }
    KitEngineReleaseContext();
    // The very last action: the main thread resumes drawing only after this.
    SemaphoreSignal(&m_LoadingSemaphore);
}
