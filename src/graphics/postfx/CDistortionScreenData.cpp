/*
 * Draws a radial distortion by laying a grid over the screen and shifting each vertex's texture
 * coordinates along the line to a centre. Load or Reset sets the parameters, and BuildMesh then
 * allocates the vertices and writes the strip indices, which stay fixed for that grid size. On
 * each Render the key curve gives the amplitude, FillGrid rewrites the vertices from it, and the
 * strip is drawn with alpha blending. The object owns its vertices, indices and keys.
 */
#include "graphics/postfx/CDistortionScreenData.h"

#include <cmath>
#include <new>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CVector3.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/postfx/FxDataColour.h"
#include "graphics/CDisplay.h"
#include "graphics/CKGraphic.h"
#include "graphics/postfx/OffscreenBuffers.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CSGMovable.h"
#include "graphics/textures/TextureRaster.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/scene/KitScene.h"

K_REGISTER_CLASS(CDistortionScreenData);

// The pointers must be null before Reset runs, because it begins by deleting what they point to.
CDistortionScreenData::CDistortionScreenData() : m_pVertices(nullptr), m_pIndices(nullptr), m_pKeys(nullptr) { Reset(); }

CDistortionScreenData::~CDistortionScreenData() { FreeMesh(); }

void CDistortionScreenData::Release() { FreeMesh(); }

// Frees the key curve as well as the mesh. Nulling the pointers lets Release be followed by the
// destructor without a double delete.
void CDistortionScreenData::FreeMesh() {
    delete[] m_pVertices;
    delete[] m_pIndices;
    delete[] m_pKeys;
    m_pVertices = nullptr;
    m_pIndices = nullptr;
    m_pKeys = nullptr;
}

void CDistortionScreenData::SetDefaults() {
    FreeMesh();
    m_ui32IndexCount = 0;
    m_ui8GridSize = kDefaultGridSize;
    m_Colour = CColor{255, 255, 255, 255};
    m_fDuration = kDefaultDuration;
    m_afOffset[0] = m_afOffset[1] = m_afOffset[2] = 0.0f;
    m_fFullAlpha = kDefaultFullAlpha;
    m_fFalloff = kDefaultFalloff;
    // Two keys of value 0 make a flat curve, so the default object distorts nothing.
    m_pKeys = new (std::nothrow) Key[2]{{0.0f, 0.0f}, {1.0f, 0.0f}};
    m_ui32KeyCount = m_pKeys ? 2 : 0;
    m_fAmplitude = 0.0f;
}

void CDistortionScreenData::Reset() {
    SetDefaults();
    BuildMesh();
}

// Four opening indices, two for each of the (n-1)² cells and five for each of the n-2 row joins. A
// grid of 3 gives 4 + 8 + 5 = 17, the same as 15 + 8 - 6. This must match what BuildMesh writes,
// since it sizes the array.
uint32_t CDistortionScreenData::IndexCountFor(uint32_t a_ui32GridSize) {
    const uint32_t n = a_ui32GridSize;
    return n < kMinGridSize ? 0 : 5 * n + 2 * (n - 1) * (n - 1) - 6;
}

// Rebuilds from m_ui8GridSize and leaves the keys alone. On failure both pointers are null and the
// count is 0, which Render takes as nothing to draw. The largest grid, 255, has 65025 vertices, so
// its indices still fit in 16 bits.
bool CDistortionScreenData::BuildMesh() {
    delete[] m_pVertices;
    delete[] m_pIndices;
    m_pVertices = nullptr;
    m_pIndices = nullptr;
    m_ui32IndexCount = 0;
    const uint32_t n = m_ui8GridSize;
    if (n < kMinGridSize) return false;
    const uint32_t ui32Count = IndexCountFor(n);
    m_pVertices = new (std::nothrow) KitIm2DVertex[n * n]();
    m_pIndices = new (std::nothrow) uint16_t[ui32Count];
    if (!m_pVertices || !m_pIndices) {
        delete[] m_pVertices;
        delete[] m_pIndices;
        m_pVertices = nullptr;
        m_pIndices = nullptr;
        return false;
    }
    uint32_t i = 0;
    auto put = [&](uint32_t a_ui32Index) { m_pIndices[i++] = static_cast<uint16_t>(a_ui32Index); };
    put(0);
    put(n);
    put(1);
    put(n + 1);
    for (uint32_t j = 0; j + 1 < n; ++j) {
        for (uint32_t k = 1; k < n; ++k) {
            put(j * n + k);
            put((j + 1) * n + k);
        }
        // Joins this row to the next with repeated indices, whose triangles have no area. For a
        // grid of 3 the first row ends in 2, 5, the join adds 5, 3, 3, 4, 6, and the next row goes
        // on with 4, 7, 5, 8.
        if (j + 2 < n) {
            put((j + 1) * n + n - 1);
            put((j + 1) * n);
            put((j + 1) * n);
            put((j + 1) * n + 1);
            put((j + 2) * n);
        }
    }
    m_ui32IndexCount = i;
    return true;
}

int CDistortionScreenData::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const uint8_t ui8GridSize = a_pStream->ReadU8();
    const float fDuration = a_pStream->ReadF32();
    const float fFalloff = a_pStream->ReadF32();
    const float fFullAlpha = a_pStream->ReadF32();
    const CColor colour = ReadFxColour(a_pStream);
    const uint32_t ui32KeyCount = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return 1;
    if (ui8GridSize < kMinGridSize)
        return RefuseRecord(a_pStream, "distortion data", "grid size %u is below %u", ui8GridSize, kMinGridSize), 1;
    // Each key is 8 bytes and the offset's 12 follow them.
    if (!a_pStream->CheckCount(ui32KeyCount, 8))
        return RefuseRecord(a_pStream, "distortion data", "%u keys do not fit in the record", ui32KeyCount), 1;
    // A record without keys is accepted; the pointer stays null and Evaluate answers 0.
    Key* pKeys = ui32KeyCount ? new (std::nothrow) Key[ui32KeyCount] : nullptr;
    if (ui32KeyCount && !pKeys) return RefuseRecord(a_pStream, "distortion data", "no memory for %u keys", ui32KeyCount), 1;
    for (uint32_t i = 0; i < ui32KeyCount; ++i) {
        pKeys[i].m_fTime = a_pStream->ReadF32();
        pKeys[i].m_fValue = a_pStream->ReadF32();
    }
    float afOffset[3];
    for (float& f : afOffset) f = a_pStream->ReadF32();
    // The second check covers the keys and offset. The new array is not yet owned by a member, so
    // it has to be freed here.
    if (a_pStream->HasReadError()) {
        delete[] pKeys;
        return 1;
    }
    // Comes after the last way to fail, so the old state survives a bad record, and before m_pKeys
    // is assigned, or it would free the new keys.
    FreeMesh();
    m_ui8GridSize = ui8GridSize;
    m_fDuration = fDuration;
    m_fFalloff = fFalloff;
    m_fFullAlpha = fFullAlpha;
    m_Colour = colour;
    m_pKeys = pKeys;
    m_ui32KeyCount = ui32KeyCount;
    for (int i = 0; i < 3; ++i) m_afOffset[i] = afOffset[i];
    m_fAmplitude = 0.0f;
    BuildMesh();
    return 1;
}

// Interpolates linearly within the pair that holds the time: keys (0, 0) and (1, 0.2) give 0.05 at
// 0.25. The start of a pair is excluded and its end included, so a time exactly on the first key
// gives 0. Two keys with equal times can never match, which avoids dividing by zero.
float CDistortionScreenData::Evaluate(float a_fTime) const {
    for (uint32_t i = 0; i + 1 < m_ui32KeyCount; ++i) {
        const Key& a = m_pKeys[i];
        const Key& b = m_pKeys[i + 1];
        if (a.m_fTime < a_fTime && a_fTime <= b.m_fTime)
            return a.m_fValue + (a_fTime - a.m_fTime) / (b.m_fTime - a.m_fTime) * (b.m_fValue - a.m_fValue);
    }
    return 0.0f;
}

// Needs a grid size of at least 2 for the spacing and vertices from BuildMesh; Render checks for
// the vertices first. A grid of 10 has a spacing of 1/9.
void CDistortionScreenData::FillGrid(float a_fWidth, float a_fHeight, float a_fCentreU, float a_fCentreV) {
    const uint32_t n = m_ui8GridSize;
    const float g = 1.0f / float(n - 1);
    const float fZ = (KitIm2DGetNearScreenZ() + KitIm2DGetFarScreenZ()) * 0.5f;
    KitCamera* pMain = g_pMainCamera;
    const float fNear = pMain ? KitCameraGetNearClipPlane(pMain) : 1.0f;
    const float fRhw = 1.0f / (fNear > 0.0f ? fNear : 1.0f);
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = 0; j < n; ++j) {
            KitIm2DVertex& vertex = m_pVertices[i * n + j];
            vertex.x = float(j) * a_fWidth * g;
            vertex.y = float(i) * a_fHeight * g;
            vertex.z = fZ;
            vertex.rhw = fRhw;
            float u = float(j) * g, v = float(i) * g;
            const float fDu = a_fCentreU - u, fDv = a_fCentreV - v;
            const float d = std::sqrt(fDu * fDu + fDv * fDv);
            // A vertex exactly on the centre has no direction, so it gets none rather than a
            // division by zero.
            const float fDirU = d != 0.0f ? fDu / d : 0.0f, fDirV = d != 0.0f ? fDv / d : 0.0f;
            float f = m_fAmplitude * std::exp(-m_fFalloff * d);
            // Limits a pull to the distance itself, so a vertex cannot be drawn past the centre:
            // at distance 0.1 a pull of 0.3 becomes 0.1. A negative amplitude pushes outward and
            // is held by the coordinate clamp below.
            if (f >= d) f = d;
            // Opacity follows the size of the shift and is full from m_fFullAlpha on. With 0.02
            // there, a shift of 0.01 gives 127.5, stored as 127, and an unshifted vertex is
            // transparent.
            const float fAlpha = std::fmin(1.0f, std::fabs(f) / m_fFullAlpha) * 255.0f;
            u += fDirU * f;
            v += fDirV * f;
            u = u <= kMinCoordinate ? kMinCoordinate : (u >= 1.0f ? 1.0f : u);
            v = v <= kMinCoordinate ? kMinCoordinate : (v >= 1.0f ? 1.0f : v);
            vertex.u = u;
            vertex.v = v;
            vertex.rgba[0] = m_Colour.r;
            vertex.rgba[1] = m_Colour.g;
            vertex.rgba[2] = m_Colour.b;
            vertex.rgba[3] = static_cast<uint8_t>(static_cast<int32_t>(fAlpha));
        }
    }
}

// The result says whether time is left, not whether anything was drawn, so a missing capability,
// camera or mesh does not cut the effect short.
bool CDistortionScreenData::Render(float a_fTime, CSGMovable* a_pAnchor) {
    const bool bResult = a_fTime < m_fDuration;
    if (!(GetTextureCaps() & CKGraphic::kCapsFilteredStretch)) return bResult;
    CRenderer* pRenderer = CRenderer::GetInstance();
    CDisplay* pDisplay = pRenderer ? pRenderer->GetDisplay() : nullptr;
    KitCamera* pCamera = KitCameraGetCurrent();
    KitRaster* pTarget = pCamera ? KitCameraGetRaster(pCamera) : nullptr;
    if (!pTarget || !pDisplay) return bResult;

    // The middle of the screen is the fallback when there is no anchor, the projection fails or
    // the frame buffer has a zero dimension.
    float fCentreU = 0.5f, fCentreV = 0.5f;
    if (a_pAnchor && a_pAnchor->GetFrame()) {
        // The offset is added to the anchor's world position as it is, so it does not turn with
        // the anchor.
        const KitMatrix* pLtm = KitFrameGetLTM(a_pAnchor->GetFrame());
        const CVector3 point{m_afOffset[0] + pLtm->m_afPos[0], m_afOffset[1] + pLtm->m_afPos[1],
                             m_afOffset[2] + pLtm->m_afPos[2]};
        float afScreen[2] = {0.0f, 0.0f};
        KitRaster* pFrameBuffer = pDisplay->GetFrameBuffer();
        if (pDisplay->ProjectToScreen(&point, afScreen, 1) && pFrameBuffer && pFrameBuffer->m_ui32Width &&
            pFrameBuffer->m_ui32Height) {
            fCentreU = afScreen[0] / float(pFrameBuffer->m_ui32Width);
            fCentreV = afScreen[1] / float(pFrameBuffer->m_ui32Height);
        }
    }
    // Must be set before FillGrid, which reads the amplitude from the member.
    m_fAmplitude = Evaluate(a_fTime);
    if (!bResult || !m_pVertices || !m_pIndices) return bResult;
    FillGrid(float(pTarget->m_ui32Width), float(pTarget->m_ui32Height), fCentreU, fCentreV);

    pRenderer->PushRenderStates();
    offscreen::SetSpriteStates(offscreen::GetPyramidRaster(0));
    // Set after SetSpriteStates so that these values stand. Gouraud shading blends the vertex
    // alphas across each triangle, giving the distortion a soft edge.
    offscreen::SetRenderState(KIT_RS_SRCBLEND, KIT_BLEND_SRCALPHA);
    offscreen::SetRenderState(KIT_RS_DESTBLEND, KIT_BLEND_INVSRCALPHA);
    offscreen::SetRenderState(KIT_RS_SHADEMODE, KIT_SHADE_GOURAUD);
    const uint32_t n = m_ui8GridSize;
    // The vertex count comes from the current grid size, so a change to m_ui8GridSize needs a
    // BuildMesh before the next Render.
    KitIm2DRenderIndexedPrimitive(KIT_PRIM_TRISTRIP, m_pVertices, int32_t(n * n), m_pIndices, int32_t(m_ui32IndexCount));
    pRenderer->PopRenderStates();
    return bResult;
}
