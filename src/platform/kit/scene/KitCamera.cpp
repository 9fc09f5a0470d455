/*
 * Holds the state of a kit camera and turns it into what the GPU needs: a bound target with a
 * viewport, a view matrix, a projection matrix and fog distances. Setters just store values, and
 * the matrices and corners are worked out from them when asked for, so a change shows at the next
 * query. Drawing goes between KitCameraBeginUpdate and KitCameraEndUpdate, which share one
 * current-camera slot kept by kitdevice. While that slot is set, the kitdevice functions at the
 * end read it to fill the GPU state, describe the target or bind it again.
 */
#include "platform/kit/scene/KitCamera.h"

#include <cmath>
#include <new>

#include "platform/Gpu.h"
#include "platform/kit/KitDevice.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/scene/KitWorld.h"

namespace {

// The camera's target bound with its raster's rectangle as the viewport.
bool BindCameraTarget(KitCamera* a_pCamera) {
    // Width and height are required by TargetOf but not used here: they describe the whole target,
    // while the viewport takes the raster's own size at its offset in the root. The device pointer
    // is used without a test, so KitCameraClear and KitCameraBeginUpdate check HasContext first.
    platform::GpuTarget target = 0;
    int32_t w = 0, h = 0, x = 0, y = 0;
    if (!a_pCamera->m_pRaster || !kitdevice::TargetOf(a_pCamera->m_pRaster, &target, &w, &h)) return false;
    platform::Gpu* pGpu = kitdevice::Device();
    if (!pGpu->BindTarget(target)) return false;
    KitRasterRootOf(a_pCamera->m_pRaster, &x, &y);
    pGpu->SetViewport(x, y, int32_t(a_pCamera->m_pRaster->m_ui32Width), int32_t(a_pCamera->m_pRaster->m_ui32Height));
    return true;
}

// In camera space: corner k of the plane at depth a_fDepth (top-left, top-right,
// bottom-right, bottom-left of the screen; the right vector points to the screen's left).
void CameraCorner(const KitCamera* a_pCamera, int a_iCorner, float a_fDepth, float a_afOut[3]) {
    float fLeft = a_pCamera->m_afViewOffset[0] + a_pCamera->m_afViewWindow[0];
    float fRight = a_pCamera->m_afViewOffset[0] - a_pCamera->m_afViewWindow[0];
    float fTop = a_pCamera->m_afViewOffset[1] + a_pCamera->m_afViewWindow[1];
    float fBottom = a_pCamera->m_afViewOffset[1] - a_pCamera->m_afViewWindow[1];
    // A perspective view widens with depth, a parallel one does not. With offset 0 and a window of
    // 0.5, the left edge at depth 10 is x = 5 in perspective and x = 0.5 in parallel.
    float fScale = a_pCamera->m_i32Projection == KIT_PROJECTION_PARALLEL ? 1.0f : a_fDepth;
    a_afOut[0] = (a_iCorner == 0 || a_iCorner == 3 ? fLeft : fRight) * fScale;
    a_afOut[1] = (a_iCorner < 2 ? fTop : fBottom) * fScale;
    a_afOut[2] = a_fDepth;
}

const KitMatrix* CameraLtm(const KitCamera* a_pCamera) {
    // Static, because the caller gets a pointer that must outlive this call. A camera without a
    // frame thus sits at the world origin with no rotation.
    static const KitMatrix s_Identity{{1, 0, 0}, KIT_MATRIX_ORTHONORMAL};
    return a_pCamera->m_pFrame ? KitFrameGetLTM(a_pCamera->m_pFrame) : &s_Identity;
}

void Sub(const float* a, const float* b, float* out) {
    for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}
void Cross(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Copy2(const float a_afFrom[2], float a_afTo[2]) {
    a_afTo[0] = a_afFrom[0];
    a_afTo[1] = a_afFrom[1];
}

}  // namespace

KitCamera* KitCameraCreate() {
    KitCamera* pCamera = new (std::nothrow) KitCamera;
    // The link carries the camera pointer that KitCameraFrameSync later casts back, so the owner
    // passed here must stay a KitCamera. When the allocation fails the result is null.
    if (pCamera) KitObjectLinkInit(&pCamera->m_FrameLink, pCamera, KitCameraFrameSync);
    return pCamera;
}

// Null is accepted. The current slot, the world and the frame all let go of the camera before its
// memory is freed, so none of them keeps a dangling pointer, and the plugins are destroyed while
// the camera still exists.
void KitCameraDestroy(KitCamera* a_pCamera) {
    if (!a_pCamera) return;
    if (kitdevice::CurrentCamera() == a_pCamera) kitdevice::CurrentCamera() = nullptr;
    if (a_pCamera->m_pWorld) KitWorldRemoveCamera(a_pCamera->m_pWorld, a_pCamera);
    KitFrameDetachObject(&a_pCamera->m_FrameLink);
    a_pCamera->m_Plugins.DestroyAll();
    delete a_pCamera;
}

void KitCameraFrameSync(void* a_pCamera) { static_cast<KitCamera*>(a_pCamera)->m_bViewDirty = true; }

// The old link is released before the new frame is attached, since the camera has a single link.
// This also runs on a camera that never had a frame, so the detach must accept an unattached link.
// A null frame leaves the camera on the identity matrix of CameraLtm.
void KitCameraSetFrame(KitCamera* a_pCamera, KitFrame* a_pFrame) {
    KitFrameDetachObject(&a_pCamera->m_FrameLink);
    a_pCamera->m_pFrame = a_pFrame;
    if (a_pFrame) KitFrameAttachObject(a_pFrame, &a_pCamera->m_FrameLink);
    a_pCamera->m_bViewDirty = true;
}

KitFrame* KitCameraGetFrame(const KitCamera* a_pCamera) { return a_pCamera->m_pFrame; }
// Only the pointer changes. If the camera is current, the GPU keeps its old target until the next
// bind, for example through kitdevice::RebindCamera.
void KitCameraSetRaster(KitCamera* a_pCamera, KitRaster* a_pRaster) { a_pCamera->m_pRaster = a_pRaster; }
void KitCameraSetZRaster(KitCamera* a_pCamera, KitRaster* a_pRaster) { a_pCamera->m_pZRaster = a_pRaster; }
KitRaster* KitCameraGetRaster(const KitCamera* a_pCamera) { return a_pCamera->m_pRaster; }
KitRaster* KitCameraGetZRaster(const KitCamera* a_pCamera) { return a_pCamera->m_pZRaster; }

void KitCameraSetViewWindow(KitCamera* a_pCamera, float a_fWidth, float a_fHeight) {
    const float afWindow[2] = {a_fWidth, a_fHeight};
    Copy2(afWindow, a_pCamera->m_afViewWindow);
}
void KitCameraGetViewWindow(const KitCamera* a_pCamera, float a_afOut[2]) { Copy2(a_pCamera->m_afViewWindow, a_afOut); }
void KitCameraSetViewOffset(KitCamera* a_pCamera, float a_fX, float a_fY) {
    const float afOffset[2] = {a_fX, a_fY};
    Copy2(afOffset, a_pCamera->m_afViewOffset);
}
void KitCameraGetViewOffset(const KitCamera* a_pCamera, float a_afOut[2]) { Copy2(a_pCamera->m_afViewOffset, a_afOut); }
void KitCameraSetNearClipPlane(KitCamera* a_pCamera, float a_fNear) { a_pCamera->m_fNearClip = a_fNear; }
void KitCameraSetFarClipPlane(KitCamera* a_pCamera, float a_fFar) { a_pCamera->m_fFarClip = a_fFar; }
float KitCameraGetNearClipPlane(const KitCamera* a_pCamera) { return a_pCamera->m_fNearClip; }
float KitCameraGetFarClipPlane(const KitCamera* a_pCamera) { return a_pCamera->m_fFarClip; }
void KitCameraSetFogDistance(KitCamera* a_pCamera, float a_fDistance) { a_pCamera->m_fFogDistance = a_fDistance; }
float KitCameraGetFogDistance(const KitCamera* a_pCamera) { return a_pCamera->m_fFogDistance; }
void KitCameraSetProjection(KitCamera* a_pCamera, int32_t a_i32Projection) {
    // Any other value is ignored and the previous projection stays.
    if (a_i32Projection == KIT_PROJECTION_PERSPECTIVE || a_i32Projection == KIT_PROJECTION_PARALLEL)
        a_pCamera->m_i32Projection = a_i32Projection;
}
int32_t KitCameraGetProjection(const KitCamera* a_pCamera) { return a_pCamera->m_i32Projection; }

bool KitCameraClear(KitCamera* a_pCamera, const uint8_t a_aui8Colour[4], uint32_t a_ui32Flags) {
    if (!a_pCamera || !kitdevice::HasContext() || !BindCameraTarget(a_pCamera)) return false;
    kitdevice::FlushDropped();
    // The kit's bits are translated one by one to the GPU's, so flags of 3 clear colour and depth
    // but leave the stencil. With no known bit set nothing is cleared, yet the call still
    // succeeds.
    uint32_t ui32Flags = ((a_ui32Flags & KIT_CAMERA_CLEAR_IMAGE) ? platform::GPU_CLEAR_COLOUR : 0u) |
                         ((a_ui32Flags & KIT_CAMERA_CLEAR_Z) ? platform::GPU_CLEAR_DEPTH : 0u) |
                         ((a_ui32Flags & KIT_CAMERA_CLEAR_STENCIL) ? platform::GPU_CLEAR_STENCIL : 0u);
    // A null colour clears to black with zero alpha.
    platform::Color colour{0, 0, 0, 0};
    if (a_aui8Colour) colour = {a_aui8Colour[0], a_aui8Colour[1], a_aui8Colour[2], a_aui8Colour[3]};
    if (ui32Flags) kitdevice::Device()->ClearViewport(ui32Flags, colour, 1.0f);
    // A camera in its update keeps drawing where it did.
    KitCamera* pCurrent = kitdevice::CurrentCamera();
    // If the cleared camera is itself the current one, the bind above already left its target in
    // place.
    if (pCurrent && pCurrent != a_pCamera) BindCameraTarget(pCurrent);
    return true;
}

KitCamera* KitCameraBeginUpdate(KitCamera* a_pCamera) {
    if (!a_pCamera || !a_pCamera->m_pRaster || !kitdevice::HasContext()) return nullptr;
    // A reference to the shared slot, so the assignment below makes the camera current. Beginning
    // again with the same camera is allowed and binds its target anew.
    KitCamera*& pCurrent = kitdevice::CurrentCamera();
    if (pCurrent && pCurrent != a_pCamera) return nullptr;
    kitdevice::FlushDropped();
    if (!BindCameraTarget(a_pCamera)) return nullptr;
    // Set only after the bind succeeded, so a failure leaves the slot as it was.
    pCurrent = a_pCamera;
    return a_pCamera;
}

void KitCameraEndUpdate(KitCamera* a_pCamera) {
    if (kitdevice::CurrentCamera() != a_pCamera) return;
    // Held draws go out while the camera is still current: once the slot is null, CameraState
    // returns without writing a view or projection.
    kitdevice::DrawHeld();
    kitdevice::CurrentCamera() = nullptr;
}

KitCamera* KitCameraGetCurrent() { return kitdevice::CurrentCamera(); }

bool KitCameraShowRaster(KitCamera* a_pCamera, void*, uint32_t) {
    if (!a_pCamera || !a_pCamera->m_pRaster || !kitdevice::HasContext()) return false;
    platform::Gpu* pGpu = kitdevice::Device();
    // The root decides what is shown, so a camera with a sub-raster presents the whole surface,
    // not just its own rectangle.
    KitRaster* pRoot = KitRasterRootOf(a_pCamera->m_pRaster, nullptr, nullptr);
    if (pRoot->m_ui32Type == KIT_RASTER_TYPE_CAMERA_TEXTURE) {
        platform::GpuTarget target = 0;
        int32_t w = 0, h = 0, ww = 0, wh = 0;
        if (!kitdevice::TargetOf(pRoot, &target, &w, &h) || !pGpu->WindowSize(&ww, &wh)) return false;
        // The full root is stretched over the full window, target 0: a 640x480 raster in a
        // 1280x960 window doubles in both directions.
        const int32_t aSource[4] = {0, 0, w, h};
        const int32_t aWindow[4] = {0, 0, ww, wh};
        if (!pGpu->Blit(target, aSource, 0, aWindow, true)) return false;
    } else if (pRoot->m_ui32Type != KIT_RASTER_TYPE_CAMERA) {
        return false;
    }
    pGpu->Present();
    return true;
}

void KitCameraGetFrustumCorners(const KitCamera* a_pCamera, float a_aafOut[8][3]) {
    const KitMatrix* pLtm = CameraLtm(a_pCamera);
    for (int i = 0; i < 8; ++i) {
        float afLocal[3];
        // The low two bits pick the screen corner and the half of the range picks the depth: i = 6
        // gives corner 2, bottom-right, on the far plane.
        CameraCorner(a_pCamera, i & 3, i < 4 ? a_pCamera->m_fNearClip : a_pCamera->m_fFarClip, afLocal);
        KitMatrixTransformPoint(pLtm, afLocal, a_aafOut[i]);
    }
}

int32_t KitCameraFrustumTestSphere(const KitCamera* a_pCamera, const float a_afSphere[4]) {
    float aafCorners[8][3];
    KitCameraGetFrustumCorners(a_pCamera, aafCorners);
    // The mean of the eight corners lies within the volume and serves below to tell the inner side
    // of each plane.
    float afCentre[3] = {0, 0, 0};
    for (const float* pCorner : aafCorners)
        for (int i = 0; i < 3; ++i) afCentre[i] += pCorner[i] / 8.0f;
    // Near, far, then the four sides, each through three corners.
    static const int kaPlanes[6][3] = {{0, 1, 2}, {4, 6, 5}, {0, 3, 7}, {1, 5, 6}, {0, 4, 5}, {3, 2, 6}};
    // Starts as fully inside. One plane can lower it to crossing, and a sphere wholly beyond any
    // plane ends the test at once.
    int32_t i32Result = 2;
    for (const auto& plane : kaPlanes) {
        float afA[3], afB[3], afNormal[3];
        Sub(aafCorners[plane[1]], aafCorners[plane[0]], afA);
        Sub(aafCorners[plane[2]], aafCorners[plane[0]], afB);
        Cross(afA, afB, afNormal);
        float fLength = std::sqrt(Dot(afNormal, afNormal));
        // Corners that coincide or lie on one line give no usable normal, and dividing by its
        // length would spoil the distances, so such a plane is skipped.
        if (fLength < 1e-20f) continue;
        for (float& f : afNormal) f /= fLength;
        float afToCentre[3];
        Sub(afCentre, aafCorners[plane[0]], afToCentre);
        // The corner triples do not share one winding, so each normal is turned to point inwards.
        // Positive distances then mean inside.
        if (Dot(afNormal, afToCentre) < 0)
            for (float& f : afNormal) f = -f;
        float afToSphere[3];
        Sub(a_afSphere, aafCorners[plane[0]], afToSphere);
        float fDistance = Dot(afNormal, afToSphere);
        // With radius 2, a distance of -3 is outside, 1.5 is crossing, and 5 leaves the result
        // unchanged.
        if (fDistance < -a_afSphere[3]) return 0;
        if (fDistance < a_afSphere[3]) i32Result = 1;
    }
    return i32Result;
}

const KitMatrix* KitCameraGetViewMatrix(KitCamera* a_pCamera) {
    // Recomputed at each call: the frame may have moved without a sync.
    if (!KitMatrixInvert(&a_pCamera->m_ViewMatrix, CameraLtm(a_pCamera))) a_pCamera->m_ViewMatrix = KitMatrix{};
    a_pCamera->m_bViewDirty = false;
    return &a_pCamera->m_ViewMatrix;
}

void KitCameraGetProjectionMatrix(const KitCamera* a_pCamera, float a_afOut[16]) {
    // A zero window or an empty clip range is replaced by 1 to keep the divisions below finite.
    float vw = a_pCamera->m_afViewWindow[0] != 0.0f ? a_pCamera->m_afViewWindow[0] : 1.0f;
    float vh = a_pCamera->m_afViewWindow[1] != 0.0f ? a_pCamera->m_afViewWindow[1] : 1.0f;
    float ox = a_pCamera->m_afViewOffset[0], oy = a_pCamera->m_afViewOffset[1];
    float n = a_pCamera->m_fNearClip, f = a_pCamera->m_fFarClip;
    float fRange = f - n != 0.0f ? f - n : 1.0f;
    for (int i = 0; i < 16; ++i) a_afOut[i] = 0.0f;
    // Screen right is -x: x goes through -1 / window.
    a_afOut[0] = -1.0f / vw;
    a_afOut[5] = 1.0f / vh;
    if (a_pCamera->m_i32Projection == KIT_PROJECTION_PARALLEL) {
        // Depth maps linearly to -1 at the near clip and 1 at the far. With n = 1 and f = 3, z' =
        // z - 2.
        a_afOut[10] = 2.0f / fRange;
        a_afOut[12] = ox / vw;
        a_afOut[13] = -oy / vh;
        a_afOut[14] = -(f + n) / fRange;
        a_afOut[15] = 1.0f;
    } else {
        // Here w becomes z, so the offset terms sit in the z row and survive the divide: x / z =
        // ox + vw lands on -1, the left edge. With n = 1 and f = 3, z' = 2z - 3, which after the
        // divide gives -1 at z = 1 and 1 at z = 3.
        a_afOut[8] = ox / vw;
        a_afOut[9] = -oy / vh;
        a_afOut[10] = (f + n) / fRange;
        a_afOut[11] = 1.0f;
        a_afOut[14] = -2.0f * f * n / fRange;
    }
}

namespace kitdevice {

void CameraState(platform::GpuState* a_pState) {
    KitCamera* pCamera = CurrentCamera();
    // Without a current camera the caller's state is left untouched.
    if (!pCamera) return;
    ToFloats(*KitCameraGetViewMatrix(pCamera), a_pState->view);
    KitCameraGetProjectionMatrix(pCamera, a_pState->projection);
    a_pState->fogStart = pCamera->m_fFogDistance;
    a_pState->fogEnd = pCamera->m_fFarClip;
}

bool CurrentCameraTarget(CameraTarget* a_pOut) {
    KitCamera* pCamera = CurrentCamera();
    if (!pCamera || !pCamera->m_pRaster) return false;
    // Filled locally and copied out at the end, so a failure leaves the caller's struct unchanged.
    CameraTarget target;
    if (!TargetOf(pCamera->m_pRaster, &target.m_Target, &target.m_i32Width, &target.m_i32Height)) return false;
    // Target 0 is the window, whose size is asked from the device and replaces what TargetOf gave.
    if (!target.m_Target && !Device()->WindowSize(&target.m_i32Width, &target.m_i32Height)) return false;
    KitRasterRootOf(pCamera->m_pRaster, &target.m_ai32Rect[0], &target.m_ai32Rect[1]);
    target.m_ai32Rect[2] = int32_t(pCamera->m_pRaster->m_ui32Width);
    target.m_ai32Rect[3] = int32_t(pCamera->m_pRaster->m_ui32Height);
    *a_pOut = target;
    return true;
}

// Restores the current camera's target and viewport after other code has bound something else.
// False when no camera is current or the bind fails.
bool RebindCamera() {
    KitCamera* pCamera = CurrentCamera();
    return pCamera && BindCameraTarget(pCamera);
}

}  // namespace kitdevice
