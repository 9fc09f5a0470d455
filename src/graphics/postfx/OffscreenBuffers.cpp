/*
 * Keeps one set of down-scaled frame copies and requested extra rasters in g_State for its users,
 * and draws screen-sized quads and fans between rasters. The first RegisterUser resets the cached
 * frame size, so the next PrepareRasters builds the pyramid and then the extras, whose sizes come
 * from it; CopyFrame fills level 0 after that. The pyramid owns level 0, which the texture and the
 * renderer merely borrow, so it is detached from both before it is destroyed. Drawings that take a
 * target borrow the renderer's 2D camera and give it back its own rasters.
 */
#include "graphics/postfx/OffscreenBuffers.h"

#include "core/loading/RecordErrors.h"
#include "core/math/CColor.h"
#include "graphics/CDisplay.h"
#include "graphics/render/CRenderer.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitImmediate.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/textures/KitTexture.h"

namespace offscreen {

namespace {

// State shared by all users, changed without locking. A cached size of -1 makes the next
// PrepareRasters rebuild, m_i32RequestCount is one past the last live slot, so freed slots may lie
// below it, and m_ui16CopyFrame means something only while m_ui32Copies is not zero.
struct SharedState {
    int32_t m_i32Users = 0;
    int32_t m_i32CachedWidth = -1;
    int32_t m_i32CachedHeight = -1;
    KitRaster* m_apPyramid[kPyramidLevels] = {};
    ExtraRasterRequest m_aRequests[kMaxExtraRasters] = {};
    int32_t m_i32RequestCount = 0;
    // Tells PrepareRasters to go through the requests; which of them need a raster is marked in
    // each request.
    bool m_bDirty = false;
    KitTexture* m_pTexture = nullptr;
    uint16_t m_ui16CopyFrame = 0;
    uint32_t m_ui32Copies = 0;
};
SharedState g_State;
// The level of a request given back.
constexpr int32_t kFreeRequest = -2;

constexpr uint32_t kFilterNearest = 1;
constexpr uint32_t kFilterLinear = 2;
// The shared centre plus four corners per tap: 41 for ten taps.
constexpr int32_t kBlurVertices = 4 * kMaxBlurTaps + 1;
// The centre plus five indices for each tap after the first: 1 + 5 * 9 = 46 for ten taps, the same
// as 5 * 10 - 4.
constexpr int32_t kBlurIndices = 5 * kMaxBlurTaps - 4;

// Doubles from 1 while the result still fits: 640 gives 512, and 512 stays 512. Comparing with
// half the value keeps the doubling from overflowing. 0 gives 0.
uint32_t LargestPowerOfTwoUpTo(uint32_t a_ui32Value) {
    uint32_t ui32Power = 1;
    while (ui32Power <= a_ui32Value / 2) ui32Power *= 2;
    return a_ui32Value ? ui32Power : 0;
}

// Takes the pointer by reference so that it is null afterwards and a second call does nothing.
void DestroyRaster(KitRaster*& a_pRaster) {
    if (a_pRaster) KitRasterDestroy(a_pRaster);
    a_pRaster = nullptr;
}

// The pyramid owns level 0, which the texture and the renderer only show.
void DetachLevel0() {
    // A texture that shows some other raster keeps it. Afterwards neither borrower holds a pointer
    // to the raster about to be destroyed.
    if (g_State.m_pTexture && g_State.m_pTexture->m_pRaster == g_State.m_apPyramid[0])
        g_State.m_pTexture->m_pRaster = nullptr;
    if (CRenderer* pRenderer = CRenderer::GetInstance())
        if (pRenderer->GetScreenCopy() == g_State.m_apPyramid[0]) pRenderer->SetScreenCopy(nullptr);
}

// Runs when level 0 has been made and again when a new texture arrives, so whichever comes second
// completes the link.
void AttachLevel0() {
    KitRaster* pLevel0 = g_State.m_apPyramid[0];
    if (KitTexture* pTexture = g_State.m_pTexture) {
        // The texture's own raster (from its dictionary) goes; the pyramid's takes its place.
        if (pTexture->m_pRaster && pTexture->m_pRaster != pLevel0)
            KitTextureSetRaster(pTexture, pLevel0);
        else
            pTexture->m_pRaster = pLevel0;
    }
    if (CRenderer* pRenderer = CRenderer::GetInstance()) pRenderer->SetScreenCopy(pLevel0);
}

void DestroyPyramidAndExtras() {
    // Must come first, while m_apPyramid[0] still holds the pointer that the borrowers are
    // compared with.
    DetachLevel0();
    for (KitRaster*& pRaster : g_State.m_apPyramid) DestroyRaster(pRaster);
    for (int32_t i = 0; i < g_State.m_i32RequestCount; ++i) {
        DestroyRaster(g_State.m_aRequests[i].m_pRaster);
        // Live requests keep their slots and are marked for recreation, since their sizes came
        // from the levels destroyed above. Freed slots stay unmarked.
        g_State.m_aRequests[i].m_bRecreate = g_State.m_aRequests[i].m_i32Level != kFreeRequest;
    }
}

// Takes level 0 out of the texture before giving up the reference, so that the raster stays with
// the pyramid.
void ReleaseTexture() {
    if (!g_State.m_pTexture) return;
    if (g_State.m_pTexture->m_pRaster == g_State.m_apPyramid[0]) g_State.m_pTexture->m_pRaster = nullptr;
    KitTextureDestroy(g_State.m_pTexture);
    g_State.m_pTexture = nullptr;
}

// Level -1, like any other outside the pyramid, gives 8 by 8; a level whose raster is missing
// gives 0 by 0.
void LevelSize(int32_t a_i32Level, int32_t* a_pi32Width, int32_t* a_pi32Height) {
    *a_pi32Width = 8;
    *a_pi32Height = 8;
    if (a_i32Level < 0 || a_i32Level >= kPyramidLevels) return;
    const KitRaster* pLevel = g_State.m_apPyramid[a_i32Level];
    *a_pi32Width = pLevel ? int32_t(pLevel->m_ui32Width) : 0;
    *a_pi32Height = pLevel ? int32_t(pLevel->m_ui32Height) : 0;
}

KitIm2DVertex ScreenVertex(float a_fX, float a_fY, float a_fZ, float a_fRhw, const uint8_t a_aui8Rgba[4], float a_fU,
                           float a_fV) {
    KitIm2DVertex vertex{};
    vertex.x = a_fX;
    vertex.y = a_fY;
    vertex.z = a_fZ;
    vertex.rhw = a_fRhw;
    for (int i = 0; i < 4; ++i) vertex.rgba[i] = a_aui8Rgba[i];
    vertex.u = a_fU;
    vertex.v = a_fV;
    return vertex;
}

// Falls back to 1 for no camera or a near plane that is not positive, so callers can divide by the
// result.
float NearClipOf(KitCamera* a_pCamera) {
    const float fNear = a_pCamera ? KitCameraGetNearClipPlane(a_pCamera) : 0.0f;
    return fNear > 0.0f ? fNear : 1.0f;
}

// Null when there is no renderer or it has no display; the callers test for that before they build
// a TwoDCameraTarget.
KitCamera* TwoDCamera() {
    CRenderer* pRenderer = CRenderer::GetInstance();
    return pRenderer && pRenderer->GetDisplay() ? pRenderer->GetDisplay()->Get2DCamera() : nullptr;
}

// The 2D camera draws into a target and gets its own rasters back afterwards.
class TwoDCameraTarget {
public:
    // Remembers both rasters at construction, so the camera must not be null and must still hold
    // its own rasters.
    explicit TwoDCameraTarget(KitCamera* a_pCamera)
        : m_pCamera(a_pCamera), m_pRaster(KitCameraGetRaster(a_pCamera)), m_pZRaster(KitCameraGetZRaster(a_pCamera)) {}
    // The callers end the update before the object goes out of scope, so the rasters are swapped
    // back outside an update.
    ~TwoDCameraTarget() {
        KitCameraSetRaster(m_pCamera, m_pRaster);
        KitCameraSetZRaster(m_pCamera, m_pZRaster);
    }
    // May be called again with another target after End, as DownsampleChain does for each level;
    // the remembered rasters do not change.
    bool Begin(KitRaster* a_pTarget) {
        KitCameraSetRaster(m_pCamera, a_pTarget);
        // The drawings made through this class turn depth testing and writing off, so the target
        // needs no depth raster.
        KitCameraSetZRaster(m_pCamera, nullptr);
        return KitCameraBeginUpdate(m_pCamera) != nullptr;
    }
    void End() { KitCameraEndUpdate(m_pCamera); }

private:
    KitCamera* m_pCamera;
    KitRaster* m_pRaster;
    KitRaster* m_pZRaster;
};

// The first, opaque layer of a copy between off-screen rasters: no depth, fog or culling,
// linear clamped sampling of the input.
void SetOpaqueCopyStates(KitRaster* a_pInput) {
    SetRenderState(KIT_RS_ZTESTENABLE, 0);
    SetRenderState(KIT_RS_ZWRITEENABLE, 0);
    SetRenderState(KIT_RS_FOGENABLE, 0);
    SetRenderState(KIT_RS_CULLMODE, KIT_CULL_NONE);
    SetRenderState(KIT_RS_TEXTUREFILTER, kFilterLinear);
    SetRenderState(KIT_RS_TEXTUREADDRESS, KIT_ADDRESS_CLAMP);
    SetRenderState(KIT_RS_ALPHATESTFUNCTION, KIT_CMP_ALWAYS);
    SetRenderState(KIT_RS_SHADEMODE, KIT_SHADE_GOURAUD);
    SetRenderState(KIT_RS_TEXTURERASTER, reinterpret_cast<uintptr_t>(a_pInput));
    // One and zero replace what the target held, so a first layer that covers it makes clearing
    // unnecessary.
    SetRenderState(KIT_RS_SRCBLEND, KIT_BLEND_ONE);
    SetRenderState(KIT_RS_DESTBLEND, KIT_BLEND_ZERO);
    SetRenderState(KIT_RS_VERTEXALPHAENABLE, 0);
    SetAlphaBlending(false);
}

// The layers over it, blended by their vertex alpha.
void SetBlendedCopyStates() {
    // Changes the blending alone: texture, filter and clamping stay as SetOpaqueCopyStates left
    // them, so that has to run first.
    SetRenderState(KIT_RS_SRCBLEND, KIT_BLEND_SRCALPHA);
    SetRenderState(KIT_RS_DESTBLEND, KIT_BLEND_INVSRCALPHA);
    SetRenderState(KIT_RS_VERTEXALPHAENABLE, 1);
    SetAlphaBlending(true);
}

}  // namespace

void SetRenderState(uint32_t a_ui32KitState, uintptr_t a_uValue) {
    const auto eState = static_cast<EKitRenderState>(a_ui32KitState);
    if (CRenderer* pRenderer = CRenderer::GetInstance())
        pRenderer->WriteKitState(eState, a_uValue);
    else
        KitRenderStateSet(eState, a_uValue);
}

// Sets the device's own blending switch beside the kit's vertex-alpha state. The callers here
// write the kit state first and this one last.
void SetAlphaBlending(bool a_bOn) {
    if (CRenderer* pRenderer = CRenderer::GetInstance())
        pRenderer->WriteDeviceState(KIT_D3DRS_ALPHABLENDENABLE, a_bOn ? 1 : 0);
    else
        KitDeviceRenderStateSet(KIT_D3DRS_ALPHABLENDENABLE, a_bOn ? 1 : 0);
}

void SetSpriteStates(KitRaster* a_pTexture) {
    SetRenderState(KIT_RS_ZTESTENABLE, 0);
    SetRenderState(KIT_RS_ZWRITEENABLE, 0);
    SetRenderState(KIT_RS_CULLMODE, KIT_CULL_NONE);
    SetRenderState(KIT_RS_FOGENABLE, 0);
    SetRenderState(KIT_RS_TEXTUREADDRESS, KIT_ADDRESS_CLAMP);
    SetRenderState(KIT_RS_ALPHATESTFUNCTION, KIT_CMP_ALWAYS);
    SetRenderState(KIT_RS_TEXTUREFILTER, kFilterLinear);
    SetRenderState(KIT_RS_TEXTURERASTER, reinterpret_cast<uintptr_t>(a_pTexture));
    SetRenderState(KIT_RS_VERTEXALPHAENABLE, 1);
    SetAlphaBlending(true);
}

// ---------------------------------------------------------------- users and rasters

void RegisterUser() {
    if (g_State.m_i32Users++ == 0) {
        g_State.m_i32CachedWidth = -1;
        g_State.m_i32CachedHeight = -1;
        // A count of zero also makes CopyFrame disregard the frame number left by earlier users.
        g_State.m_ui32Copies = 0;
    }
}

void UnregisterUser() {
    // An unmatched call must not take the count below zero, or the next user to register would not
    // be seen as the first.
    if (g_State.m_i32Users <= 0) return;
    if (--g_State.m_i32Users > 0) return;
    // The rasters go before the texture, so level 0 is already detached when the texture is
    // destroyed.
    DestroyPyramidAndExtras();
    ReleaseTexture();
    // Surviving requests stay marked. The size of -1 makes the next PrepareRasters set m_bDirty
    // again and rebuild them.
    g_State.m_bDirty = false;
    g_State.m_i32CachedWidth = -1;
    g_State.m_i32CachedHeight = -1;
}

int32_t GetUserCount() { return g_State.m_i32Users; }

void SetPBufferTexture(KitTexture* a_pTexture) {
    if (a_pTexture == g_State.m_pTexture) {
        if (a_pTexture) KitTextureDestroy(a_pTexture);  // one reference is enough
        return;
    }
    // A null a_pTexture ends here with the held texture released and nothing in its place.
    ReleaseTexture();
    g_State.m_pTexture = a_pTexture;
    // Before the first PrepareRasters there is no level 0; that call then attaches it to the
    // texture stored here.
    if (g_State.m_apPyramid[0]) AttachLevel0();
}

KitTexture* GetPBufferTexture() { return g_State.m_pTexture; }

bool PrepareRasters(uint32_t a_ui32FrameWidth, uint32_t a_ui32FrameHeight) {
    // While the frame size stays the same the pyramid is kept, and the call costs little enough to
    // make for each frame.
    if (int32_t(a_ui32FrameWidth) != g_State.m_i32CachedWidth || int32_t(a_ui32FrameHeight) != g_State.m_i32CachedHeight) {
        DestroyPyramidAndExtras();
        // The extras take their sizes from the levels, so a new pyramid means going through them
        // as well.
        g_State.m_bDirty = true;
        g_State.m_i32CachedWidth = int32_t(a_ui32FrameWidth);
        g_State.m_i32CachedHeight = int32_t(a_ui32FrameHeight);
        // A 640 by 480 frame gives 512 / 2 = 256 by 256 / 2 = 128, so the levels become 256 by
        // 128, 128 by 64, 64 by 32 and 32 by 16.
        int32_t i32Width = int32_t(LargestPowerOfTwoUpTo(a_ui32FrameWidth) / 2);
        int32_t i32Height = int32_t(LargestPowerOfTwoUpTo(a_ui32FrameHeight) / 2);
        for (KitRaster*& pLevel : g_State.m_apPyramid) {
            pLevel = KitRasterCreateTyped(i32Width, i32Height, 24, kPyramidRasterFlags);
            i32Width /= 2;
            i32Height /= 2;
        }
        AttachLevel0();
    }
    // Also entered without a size change, after RequestExtraRaster has added a request; requests
    // without the mark keep the raster they have.
    if (g_State.m_bDirty) {
        g_State.m_bDirty = false;
        for (int32_t i = 0; i < g_State.m_i32RequestCount; ++i) {
            ExtraRasterRequest& request = g_State.m_aRequests[i];
            if (!request.m_bRecreate) continue;
            request.m_bRecreate = 0;
            DestroyRaster(request.m_pRaster);
            int32_t i32Width = 0, i32Height = 0;
            // Reads the sizes of the actual levels, which is why the pyramid is built before the
            // extras.
            LevelSize(request.m_i32Level, &i32Width, &i32Height);
            request.m_pRaster = request.m_ui8Kind == kKindPalettised
                                    ? KitRasterCreateTyped(i32Width, i32Height, 8, kPalettisedRasterFlags)
                                    : KitRasterCreateTyped(i32Width, i32Height, 24, kPyramidRasterFlags);
        }
    }
    return g_State.m_apPyramid[0] != nullptr;
}

bool CopyFrame(KitRaster* a_pFrameBuffer, uint16_t a_ui16Frame) {
    // However many p-buffers draw in a frame, the frame is copied once.
    if (g_State.m_ui32Copies && g_State.m_ui16CopyFrame == a_ui16Frame) return false;
    // The stamp is written before the checks, so after an earlier success a failed attempt is not
    // repeated within its frame. Until the first success the count is zero and each call tries
    // again.
    g_State.m_ui16CopyFrame = a_ui16Frame;
    KitRaster* pLevel0 = g_State.m_apPyramid[0];
    if (!pLevel0 || !a_pFrameBuffer) return false;
    const int32_t aRect[4] = {0, 0, int32_t(pLevel0->m_ui32Width), int32_t(pLevel0->m_ui32Height)};
    if (!KitRasterRenderRaster(pLevel0, a_pFrameBuffer, aRect)) return false;
    ++g_State.m_ui32Copies;
    return true;
}

// The raster stays the module's. The pointer goes stale when PrepareRasters sees a new size or the
// last user leaves.
KitRaster* GetPyramidRaster(int a_iLevel) {
    return a_iLevel >= 0 && a_iLevel < kPyramidLevels ? g_State.m_apPyramid[a_iLevel] : nullptr;
}
int32_t GetCachedWidth() { return g_State.m_i32CachedWidth; }
int32_t GetCachedHeight() { return g_State.m_i32CachedHeight; }
uint16_t GetLastCopyFrame() { return g_State.m_ui16CopyFrame; }
uint32_t GetCopyCount() { return g_State.m_ui32Copies; }

// Only books a slot: the raster is made by the next PrepareRasters, and GetExtraRaster answers
// null until then.
int32_t RequestExtraRaster(int32_t a_i32Level, uint8_t a_ui8Kind) {
    if (a_i32Level < -1 || a_i32Level >= kPyramidLevels) {
        ReportRecordFault("extra raster", "pyramid level %d is not one of -1 to %d", a_i32Level, kPyramidLevels - 1);
        return -1;
    }
    int32_t i32Index = 0;
    // Finds the lowest freed slot, or stops at the end of the list. With slots 0 to 2 booked and 1
    // given back the answer is 1; with all four live the index reaches 4 and the request is
    // refused.
    while (i32Index < g_State.m_i32RequestCount && g_State.m_aRequests[i32Index].m_i32Level != kFreeRequest)
        ++i32Index;
    if (i32Index >= kMaxExtraRasters) {
        ReportRecordFault("extra raster", "a request past the %d the off-screen buffers hold", kMaxExtraRasters);
        return -1;
    }
    g_State.m_aRequests[i32Index] = ExtraRasterRequest{a_i32Level, a_ui8Kind, 1, nullptr, 0};
    // The count grows only for a slot past the end; a refilled gap was counted already.
    if (i32Index == g_State.m_i32RequestCount) ++g_State.m_i32RequestCount;
    g_State.m_bDirty = true;
    return i32Index;
}

void ReleaseExtraRaster(int32_t a_i32Index) {
    if (a_i32Index < 0 || a_i32Index >= g_State.m_i32RequestCount) return;
    ExtraRasterRequest& request = g_State.m_aRequests[a_i32Index];
    DestroyRaster(request.m_pRaster);
    request = ExtraRasterRequest{kFreeRequest, 0, 0, nullptr, 0};
    // Drops freed slots from the end only, because owners know their requests by index and live
    // ones may not move. Of slots 0, 1 and 2, freeing 1 leaves the count at 3; freeing 2 then
    // brings it down to 1.
    while (g_State.m_i32RequestCount > 0 && g_State.m_aRequests[g_State.m_i32RequestCount - 1].m_i32Level == kFreeRequest)
        --g_State.m_i32RequestCount;
}

KitRaster* GetExtraRaster(int32_t a_i32Index) {
    return a_i32Index >= 0 && a_i32Index < g_State.m_i32RequestCount ? g_State.m_aRequests[a_i32Index].m_pRaster : nullptr;
}

// A bound for the indices and not the number of live requests: freed slots below the last live one
// are included.
int32_t GetExtraRasterCount() { return g_State.m_i32RequestCount; }

void RaiseExtraRasterUse(int32_t a_i32Index) {
    if (a_i32Index >= 0 && a_i32Index < g_State.m_i32RequestCount) ++g_State.m_aRequests[a_i32Index].m_i32Uses;
}

void LowerExtraRasterUse(int32_t a_i32Index) {
    // Stops at zero, so an unmatched call cannot make the count negative.
    if (a_i32Index >= 0 && a_i32Index < g_State.m_i32RequestCount && g_State.m_aRequests[a_i32Index].m_i32Uses > 0)
        --g_State.m_aRequests[a_i32Index].m_i32Uses;
}

int32_t GetExtraRasterUses(int32_t a_i32Index) {
    return a_i32Index >= 0 && a_i32Index < g_State.m_i32RequestCount ? g_State.m_aRequests[a_i32Index].m_i32Uses : 0;
}

// ---------------------------------------------------------------- drawings

void GetSubRasterUV(const KitRaster* a_pRaster, float* a_pfLeft, float* a_pfRight, float* a_pfTop, float* a_pfBottom) {
    *a_pfLeft = 0.0f;
    *a_pfRight = 1.0f;
    *a_pfTop = 0.0f;
    *a_pfBottom = 1.0f;
    const KitRaster* pParent = a_pRaster ? a_pRaster->m_pParent : nullptr;
    // A parent without a size would mean dividing by zero, so the values for a whole raster stand.
    if (!pParent || !pParent->m_ui32Width || !pParent->m_ui32Height) return;
    // A sub-raster at x 64 and 128 wide in a parent 256 wide gives 64 / 256 = 0.25 and 192 / 256 =
    // 0.75.
    const float fWidth = float(pParent->m_ui32Width), fHeight = float(pParent->m_ui32Height);
    *a_pfLeft = float(a_pRaster->m_i32SubX) / fWidth;
    *a_pfRight = float(a_pRaster->m_i32SubX + int32_t(a_pRaster->m_ui32Width)) / fWidth;
    *a_pfTop = float(a_pRaster->m_i32SubY) / fHeight;
    *a_pfBottom = float(a_pRaster->m_i32SubY + int32_t(a_pRaster->m_ui32Height)) / fHeight;
}

void DrawTexturedQuad(KitRaster* a_pRaster, uint32_t a_ui32SourceBlend, uint32_t a_ui32DestinationBlend,
                      const CColor& a_Colour, uint8_t a_bBilinear) {
    // The target is whatever raster the current camera draws into, so the caller has to have a
    // camera update running.
    KitCamera* pCamera = KitCameraGetCurrent();
    KitRaster* pTarget = pCamera ? KitCameraGetRaster(pCamera) : nullptr;
    if (!pTarget || !a_pRaster || !a_pRaster->m_ui32Width || !a_pRaster->m_ui32Height) return;
    float fLeft, fRight, fTop, fBottom;
    GetSubRasterUV(a_pRaster, &fLeft, &fRight, &fTop, &fBottom);
    const float fW = float(pTarget->m_ui32Width), fH = float(pTarget->m_ui32Height);
    const float fTw = float(a_pRaster->m_ui32Width), fTh = float(a_pRaster->m_ui32Height);
    float fE = 0.0f, fF = 0.0f;
    // The shift in texels depends on the sizes: 256 onto 128 gives 2 - 0.5 = 1.5, equal sizes give
    // 0.5, and 128 onto 256 gives 0.25 + 0.5 = 0.75. Dividing by the texture's size makes it a
    // fraction. The widths alone select the first case; the height then follows its own ratio.
    if (a_bBilinear) {
        if (fTw > fW) {
            fE = (fTw / fW + 0.5f - 1.0f) / fTw;
            fF = (fTh / fH + 0.5f - 1.0f) / fTh;
        } else if (fTw != fW || fTh != fH) {
            fE = (fTw / (2.0f * fW) + 0.5f) / fTw;
            fF = (fTh / (2.0f * fH) + 0.5f) / fTh;
        } else {
            fE = 0.5f / fTw;
            fF = 0.5f / fTh;
        }
    }
    const float fZ = KitIm2DGetNearScreenZ();
    // The quad lies on the near plane, so its reciprocal depth is one over the near distance.
    const float fRhw = 1.0f / NearClipOf(pCamera);
    const uint8_t aui8Rgba[4] = {a_Colour.r, a_Colour.g, a_Colour.b, a_Colour.a};
    // Strip order: top left, top right, bottom left, bottom right. Each corner gets the same
    // shift, so the picture moves without changing its scale.
    const KitIm2DVertex aStrip[4] = {
        ScreenVertex(0.0f, 0.0f, fZ, fRhw, aui8Rgba, fLeft + fE, fTop + fF),
        ScreenVertex(fW, 0.0f, fZ, fRhw, aui8Rgba, fRight + fE, fTop + fF),
        ScreenVertex(0.0f, fH, fZ, fRhw, aui8Rgba, fLeft + fE, fBottom + fF),
        ScreenVertex(fW, fH, fZ, fRhw, aui8Rgba, fRight + fE, fBottom + fF),
    };
    // Plain replacement needs no blending; an alpha below 255 keeps it on, even with the factors
    // one and zero.
    const bool bOpaque = a_ui32SourceBlend == KIT_BLEND_ONE && a_ui32DestinationBlend == KIT_BLEND_ZERO && a_Colour.a == 255;
    SetRenderState(KIT_RS_SRCBLEND, a_ui32SourceBlend);
    SetRenderState(KIT_RS_DESTBLEND, a_ui32DestinationBlend);
    SetRenderState(KIT_RS_ZTESTENABLE, 0);
    SetRenderState(KIT_RS_ZWRITEENABLE, 0);
    SetRenderState(KIT_RS_FOGENABLE, 0);
    SetRenderState(KIT_RS_CULLMODE, KIT_CULL_NONE);
    SetRenderState(KIT_RS_TEXTUREFILTER, a_bBilinear ? kFilterLinear : kFilterNearest);
    SetRenderState(KIT_RS_TEXTUREADDRESS, KIT_ADDRESS_CLAMP);
    SetRenderState(KIT_RS_ALPHATESTFUNCTION, KIT_CMP_ALWAYS);
    // The four vertices carry one colour, so flat shading loses nothing.
    SetRenderState(KIT_RS_SHADEMODE, KIT_SHADE_FLAT);
    if (a_bBilinear) SetRenderState(KIT_RS_TEXTURERASTER, reinterpret_cast<uintptr_t>(a_pRaster));
    SetRenderState(KIT_RS_VERTEXALPHAENABLE, bOpaque ? 0 : 1);
    SetAlphaBlending(!bOpaque);
    KitIm2DRenderPrimitive(KIT_PRIM_TRISTRIP, aStrip, 4);
}

bool DrawTexturedQuadInto(KitRaster* a_pTarget, KitRaster* a_pRaster, uint32_t a_ui32SourceBlend,
                          uint32_t a_ui32DestinationBlend, const CColor& a_Colour, uint8_t a_bBilinear) {
    KitCamera* pCamera = TwoDCamera();
    if (!pCamera || !a_pTarget) return false;
    TwoDCameraTarget target(pCamera);
    const bool bBegun = target.Begin(a_pTarget);
    if (bBegun) DrawTexturedQuad(a_pRaster, a_ui32SourceBlend, a_ui32DestinationBlend, a_Colour, a_bBilinear);
    target.End();
    // True says that the update began; DrawTexturedQuad draws nothing for a null or empty
    // a_pRaster, and that is not told here.
    return bBegun;
}

// Draws each level as four shifted, full-size quads of the one before it. Only a bad count is
// reported; a missing camera or raster just answers false.
bool DownsampleChain(KitRaster* a_pSource, KitRaster* const* a_ppTargets, int32_t a_i32Count) {
    if (a_i32Count < 0 || a_i32Count > kPyramidLevels) {
        ReportRecordFault("down-sampling chain", "%d levels, not 0 to %d", a_i32Count, kPyramidLevels);
        return false;
    }
    KitCamera* pCamera = TwoDCamera();
    if (!pCamera || !a_pSource || (a_i32Count && !a_ppTargets)) return false;
    // Looks at all targets before drawing, so a gap in the list cannot leave the chain half done.
    for (int32_t i = 0; i < a_i32Count; ++i)
        if (!a_ppTargets[i]) return false;

    // Tap positions in input texels. They sum to zero on both axes, so the taps lie around the
    // sample point without pulling the picture to one side.
    static constexpr float kOffsets[4][2] = {{1.5f, 0.5f}, {-1.5f, -0.5f}, {0.5f, -1.5f}, {-0.5f, 1.5f}};
    const float fZ = KitIm2DGetNearScreenZ();
    const float fRhw = 1.0f / NearClipOf(pCamera);
    TwoDCameraTarget target(pCamera);
    for (int32_t i = 0; i < a_i32Count; ++i) {
        KitRaster* pInput = i == 0 ? a_pSource : a_ppTargets[i - 1];
        KitRaster* pOutput = a_ppTargets[i];
        const float fW = float(pOutput->m_ui32Width), fH = float(pOutput->m_ui32Height);
        const float fIw = float(pInput->m_ui32Width ? pInput->m_ui32Width : 1);
        const float fIh = float(pInput->m_ui32Height ? pInput->m_ui32Height : 1);
        KitIm2DVertex aaQuads[4][4];
        for (int q = 0; q < 4; ++q) {
            // Each later quad covers the earlier ones with 64 / 255, about 0.25. The final shares
            // of the four taps are about 0.42, 0.14, 0.19 and 0.25, which add up to 1.
            const uint8_t aui8Rgba[4] = {255, 255, 255, uint8_t(q == 0 ? 255 : 64)};
            // With the half texel added, the shifts across are 2, -1, 1 and 0 texels, divided by
            // the input's width. Samples beyond the picture repeat its edge, because the
            // addressing is clamped.
            const float fDu = (kOffsets[q][0] + 0.5f) / fIw, fDv = (kOffsets[q][1] + 0.5f) / fIh;
            aaQuads[q][0] = ScreenVertex(0.0f, 0.0f, fZ, fRhw, aui8Rgba, fDu, fDv);
            aaQuads[q][1] = ScreenVertex(fW, 0.0f, fZ, fRhw, aui8Rgba, 1.0f + fDu, fDv);
            aaQuads[q][2] = ScreenVertex(0.0f, fH, fZ, fRhw, aui8Rgba, fDu, 1.0f + fDv);
            aaQuads[q][3] = ScreenVertex(fW, fH, fZ, fRhw, aui8Rgba, 1.0f + fDu, 1.0f + fDv);
        }
        if (target.Begin(pOutput)) {
            SetOpaqueCopyStates(pInput);
            KitIm2DRenderPrimitive(KIT_PRIM_TRISTRIP, aaQuads[0], 4);
            SetBlendedCopyStates();
            for (int q = 1; q < 4; ++q) KitIm2DRenderPrimitive(KIT_PRIM_TRISTRIP, aaQuads[q], 4);
        }
        // The update ends before the next round reads this raster as its input.
        target.End();
    }
    return true;
}

// Draws the source over the target once per tap, as a fan round a_afCentre whose corner
// coordinates move by a_fStep texels from tap to tap; a positive step enlarges the picture more
// each time. The centre is given as fractions of the target, and the alphas are meant as 0 to 1.
bool RadialBlur(KitRaster* a_pSource, KitRaster* a_pTarget, int32_t a_i32Taps, const float a_afCentre[2],
                float a_fStart, float a_fStep, float a_fTapAlpha, float a_fCentreAlpha) {
    if (a_i32Taps < 1 || a_i32Taps > kMaxBlurTaps) {
        ReportRecordFault("radial blur", "%d taps, not 1 to %d", a_i32Taps, kMaxBlurTaps);
        return false;
    }
    KitCamera* pCamera = TwoDCamera();
    if (!pCamera || !a_pSource || !a_pTarget || !a_pSource->m_ui32Width || !a_pSource->m_ui32Height ||
        !a_pTarget->m_ui32Width)
        return false;
    const float fW = float(a_pTarget->m_ui32Width), fH = float(a_pTarget->m_ui32Height);
    const float fSw = float(a_pSource->m_ui32Width), fSh = float(a_pSource->m_ui32Height);
    const int32_t i32TapAlpha = int32_t(a_fTapAlpha * 255.0f);
    // Dividing by the taps plus one keeps the last alpha above zero. An a_fTapAlpha of 0.5 with 4
    // taps gives 127, a decrement of 127 / 5 = 25 and the alphas 127, 102, 77 and 52.
    const int32_t i32Decrement = i32TapAlpha / (a_i32Taps + 1);
    const uint8_t ui8CentreAlpha = uint8_t(int32_t(a_fCentreAlpha * 255.0f));
    const float fZ = KitIm2DGetNearScreenZ();
    const float fRhw = 1.0f / NearClipOf(pCamera);

    KitIm2DVertex aVertices[kBlurVertices];
    const uint8_t aui8Centre[4] = {255, 255, 255, ui8CentreAlpha};
    // One centre vertex serves all taps, so its sample point stays put while the corners move.
    aVertices[0] = ScreenVertex(fW * a_afCentre[0], fH * a_afCentre[1], fZ, fRhw, aui8Centre, a_afCentre[0] + 0.5f / fSw,
                                a_afCentre[1] + 0.5f / fSh);
    for (int32_t k = 0; k < a_i32Taps; ++k) {
        const float fX = a_fStart + float(k) * a_fStep;
        // The step, but not the start, follows the target's proportions: from a start of 0, a step
        // of 2 into 256 by 128 puts tap 3 at 6 texels across and 3 down.
        const float fY = a_fStart + float(k) * a_fStep * fH / fW;
        const uint8_t aui8Tap[4] = {255, 255, 255, uint8_t(i32TapAlpha - k * i32Decrement)};
        // Both sides move inwards by fX texels, on top of the half-texel shift: 6 texels in a
        // source 256 wide give the span 6.5 / 256 to 250.5 / 256.
        const float fU0 = (fX + 0.5f) / fSw, fU1 = 1.0f + (0.5f - fX) / fSw;
        const float fV0 = (fY + 0.5f) / fSh, fV1 = 1.0f + (0.5f - fY) / fSh;
        // The corners run round the screen (top left, top right, bottom right, bottom left), as a
        // fan needs them.
        aVertices[4 * k + 1] = ScreenVertex(0.0f, 0.0f, fZ, fRhw, aui8Tap, fU0, fV0);
        aVertices[4 * k + 2] = ScreenVertex(fW, 0.0f, fZ, fRhw, aui8Tap, fU1, fV0);
        aVertices[4 * k + 3] = ScreenVertex(fW, fH, fZ, fRhw, aui8Tap, fU1, fV1);
        aVertices[4 * k + 4] = ScreenVertex(0.0f, fH, fZ, fRhw, aui8Tap, fU0, fV1);
    }
    uint16_t aui16Indices[kBlurIndices];
    int32_t i32Indices = 0;
    aui16Indices[i32Indices++] = 0;
    // The later taps share one fan: 0, then 5 6 7 8 5, then 9 10 11 12 9 and so on. Repeating the
    // first corner closes each ring. The triangle between two rings, such as 0 5 9, has two
    // corners at the same screen point and so covers nothing.
    for (int32_t k = 1; k < a_i32Taps; ++k)
        for (int32_t c : {1, 2, 3, 4, 1}) aui16Indices[i32Indices++] = uint16_t(4 * k + c);
    static const uint16_t s_aui16FirstTap[6] = {0, 1, 2, 3, 4, 1};

    TwoDCameraTarget target(pCamera);
    if (target.Begin(a_pTarget)) {
        SetOpaqueCopyStates(a_pSource);
        // The first tap goes down unblended and fills the target, so its alpha does not weaken its
        // colour; the others are then blended over it in order.
        KitIm2DRenderIndexedPrimitive(KIT_PRIM_TRIFAN, aVertices, 5, s_aui16FirstTap, 6);
        if (a_i32Taps > 1) {
            SetBlendedCopyStates();
            KitIm2DRenderIndexedPrimitive(KIT_PRIM_TRIFAN, aVertices, 4 * a_i32Taps + 1, aui16Indices, i32Indices);
        }
    }
    target.End();
    return true;
}

}  // namespace offscreen
