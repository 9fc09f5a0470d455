/*
 * Holds a table of background entries indexed by sector number, and uses it to show the background
 * nodes of active sectors and to draw a coloured band from the horizon down. Load builds the table
 * from a record and swaps it in only when it is complete. Lookups by sector go through GetEntry,
 * and a sector without an entry is reported by SayMissing, once until the next successful load.
 * DrawHorizonBand takes the current entry, finds where the horizon meets the sides of the view,
 * and draws between a push and a pop of the render states.
 */
#include "graphics/render/CBackgroundManager.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKSector.h"
#include "core/math/CVector3.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "graphics/CDisplay.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/CSGMovable.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitImmediate.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/scene/KitScene.h"

K_REGISTER_CLASS(CBackgroundManager);

namespace {

constexpr const char* kBackgroundRecord = "background manager";
constexpr float kBandFarDistance = 10000.0f;
// Horizon heights in the entries count hundreds of world units: 1.5 means a height of 150.
constexpr float kBandHorizonUnit = 100.0f;
// A dot product of normal and direction up to this size counts as parallel; dividing by it would
// throw the point far away.
constexpr float kBandParallel = 0.000001f;

CVector3 BandRow(const float* a_pf) { return CVector3{a_pf[0], a_pf[1], a_pf[2]}; }

// Where the line a_Point + s * a_Direction meets the plane through a_Origin with the
// normal a_Normal (the point itself when they run parallel).
CVector3 BandMeetPlane(const CVector3& a_Point, const CVector3& a_Direction, const CVector3& a_Origin,
                   const CVector3& a_Normal) {
    const float fDenominator = Dot(a_Normal, a_Direction);
    // From (0, 0, 0) along (0, 0, 2) to the plane z = 1 with the normal (0, 0, 1), s is 1 / 2 and
    // the point (0, 0, 1). The direction need not have unit length.
    const float s =
        std::fabs(fDenominator) <= kBandParallel ? 0.0f : Dot(a_Normal, a_Origin - a_Point) / fDenominator;
    return a_Point + a_Direction * s;
}

}  // namespace

CBackgroundManager::CBackgroundManager() : m_ppEntries(nullptr), m_ui8EntryCount(0), m_bMissingSaid(0) {}

CBackgroundManager::~CBackgroundManager() { FreeEntries(); }

// Leaves an empty table behind, so Release and the destructor can both call it.
void CBackgroundManager::FreeEntries() {
    for (uint32_t i = 0; i < m_ui8EntryCount; ++i) delete m_ppEntries[i];
    delete[] m_ppEntries;
    m_ppEntries = nullptr;
    m_ui8EntryCount = 0;
}

void CBackgroundManager::Release() {
    m_pLightSet = nullptr;
    FreeEntries();
}

int CBackgroundManager::Notify(int a_iCode) { return RegisterForSavingOn(this, a_iCode); }

int CBackgroundManager::Load(CKStream* a_pStream, int a_iKind) {
    CRendable::Load(a_pStream, a_iKind);
    // Only kind 0 goes on to the table; for other kinds the base class's part is all that is read.
    if (a_iKind != 0 || a_pStream->HasReadError()) return a_pStream->HasReadError() ? kSceneLoadFailed : 1;
    const uint8_t ui8Count = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return kSceneLoadFailed;
    // Comes before the allocation, so a count that the remaining data cannot hold is refused at
    // once.
    if (!a_pStream->CheckCount(ui8Count, kEntryRecordBytes))
        return RefuseRecord(a_pStream, kBackgroundRecord, "%u background entries cannot fit in the data", ui8Count);
    // The trailing parentheses set each pointer to null, so discard can delete the whole array
    // when only some entries were made. A count of 0 gives a null table, which is valid.
    CBackgroundEntry** ppEntries = ui8Count ? new (std::nothrow) CBackgroundEntry*[ui8Count]() : nullptr;
    if (ui8Count && !ppEntries) return RefuseRecord(a_pStream, kBackgroundRecord, "no memory for %u background entries", ui8Count);
    auto discard = [&] {
        for (uint32_t i = 0; i < ui8Count; ++i) delete ppEntries[i];
        delete[] ppEntries;
        return kSceneLoadFailed;
    };
    for (uint32_t i = 0; i < ui8Count; ++i) {
        CBackgroundEntry* pEntry = new (std::nothrow) CBackgroundEntry();
        if (!pEntry) {
            discard();
            return RefuseRecord(a_pStream, kBackgroundRecord, "no memory for background entry %u", i);
        }
        ppEntries[i] = pEntry;
        pEntry->m_pNode = StreamReadRecordRef<CNode>(a_pStream, kBackgroundRecord, "background node");
        pEntry->m_ui32Kind = a_pStream->ReadU32();
        pEntry->m_fBandHeight = a_pStream->ReadF32();
        pEntry->m_fHorizonHeight = a_pStream->ReadF32();
        pEntry->m_fDistance = a_pStream->ReadF32();
        pEntry->m_ui32Flags = a_pStream->ReadU32();
        // One check covers the six reads above. A broken entry throws away the new table and
        // leaves the old one in use.
        if (a_pStream->HasReadError()) return discard();
    }
    // The old table is given up only now that each new entry has been read.
    FreeEntries();
    m_ppEntries = ppEntries;
    m_ui8EntryCount = ui8Count;
    // A new table may report a missing sector again.
    m_bMissingSaid = 0;
    return 1;
}

bool CBackgroundManager::IsEnabled() {
    const CRenderer* pRenderer = CRenderer::GetInstance();
    // Without a renderer the answer is true.
    return !pRenderer || !(pRenderer->GetFlags() & CRenderer::kFlagSkip3d);
}

int32_t CBackgroundManager::GetCurrentIndex() const {
    const CKLevel* pLevel = CKYellowPages::GetLevel();
    if (!pLevel) return 0;
    return CurrentIndexOf(pLevel->GetCurrentSector(), pLevel->GetLoadingSector(), pLevel->GetUnloadingSector());
}

int32_t CBackgroundManager::CurrentIndexOf(int32_t a_i32Current, int32_t a_i32Loading, int32_t a_i32Unloading) {
    // The highest number wins while sectors change: current 2, loading 3 and unloading -1 give 3.
    // The 0 keeps the result from being negative, and is written as int32_t because std::max needs
    // one type for the list.
    return std::max({a_i32Current, int32_t{0}, a_i32Loading, a_i32Unloading});
}

CBackgroundEntry* CBackgroundManager::GetEntry(int32_t a_i32Sector) const {
    if (a_i32Sector < 0 || a_i32Sector >= static_cast<int32_t>(m_ui8EntryCount)) return nullptr;
    return m_ppEntries[a_i32Sector];
}

void CBackgroundManager::SayMissing(int32_t a_i32Sector) {
    // An empty table stays silent, so a manager without entries does not report each sector.
    if (m_bMissingSaid || m_ui8EntryCount == 0) return;
    m_bMissingSaid = 1;
    ReportRecordFault("BACKGROUND_ENTRY", "sector %d has no background entry in a table of %u", a_i32Sector,
                        m_ui8EntryCount);
}

const CBackgroundEntry* CBackgroundManager::GetCurrentEntry() {
    const int32_t i32Index = GetCurrentIndex();
    // The index may lie past the table, so callers have to expect null.
    const CBackgroundEntry* pEntry = GetEntry(i32Index);
    if (!pEntry) SayMissing(i32Index);
    return pEntry;
}

void CBackgroundManager::ShowActiveBackgrounds(CKTimer*) {
    CKLevel* pLevel = CKYellowPages::GetLevel();
    if (!pLevel) return;
    // Only thaws nodes. Those of sectors no longer active are left as they are; HideAll is what
    // freezes them.
    for (CKSector* pSector = pLevel->GetNextActiveSector(nullptr); pSector;
         pSector = pLevel->GetNextActiveSector(pSector)) {
        CBackgroundEntry* pEntry = GetEntry(pSector->m_i16Index);
        if (!pEntry) {
            SayMissing(pSector->m_i16Index);
            continue;
        }
        if (pEntry->m_pNode) pEntry->m_pNode->SetFrozen(false);
    }
}

void CBackgroundManager::HideAll() {
    for (uint32_t i = 0; i < m_ui8EntryCount; ++i)
        if (m_ppEntries[i]->m_pNode) m_ppEntries[i]->m_pNode->SetFrozen(true);
}

// a_pui8Colour points to four bytes: red, green, blue and the alpha of the solid part. The early
// returns come before PushRenderStates, so each push meets its pop.
void CBackgroundManager::DrawHorizonBand(const uint8_t* a_pui8Colour) {
    const CBackgroundEntry* pEntry = GetCurrentEntry();
    CRenderer* pRenderer = CRenderer::GetInstance();
    CDisplay* pDisplay = pRenderer ? pRenderer->GetDisplay() : nullptr;
    if (!pEntry || !pDisplay || !a_pui8Colour) return;
    KitCamera* pCamera = pDisplay->GetMainCamera();
    CSGMovable* pCameraNode = pDisplay->GetCameraNode();
    KitFrame* pFrame = pCameraNode ? pCameraNode->GetFrame() : nullptr;
    if (!pCamera || !pFrame) return;
    pRenderer->PushRenderStates();

    const float fNear = KitCameraGetNearClipPlane(pCamera);
    const float fRhw = fNear != 0.0f ? 1.0f / fNear : 0.0f;
    const float fZ = KitIm2DGetNearScreenZ();
    const KitRaster* pRaster = pDisplay->GetFrameBuffer();
    const float W = pRaster ? static_cast<float>(pRaster->m_ui32Width) : 0.0f;
    const float H = pRaster ? static_cast<float>(pRaster->m_ui32Height) : 0.0f;
    const KitMatrix* pLtm = KitFrameGetLTM(pFrame);
    const CVector3 right = BandRow(pLtm->m_afRight), up = BandRow(pLtm->m_afUp), at = BandRow(pLtm->m_afAt);
    const CVector3 position = BandRow(pLtm->m_afPos);

    // The horizon: where the way to a far point at the horizon's height crosses the plane
    // one unit ahead of the camera.
    CVector3 far = position + at * kBandFarDistance;
    far.y = pEntry->m_fHorizonHeight * kBandHorizonUnit;
    const CVector3 toFar = far - position;
    // For a camera at height 50 looking level along z and a horizon at 150, toFar is (0, 100,
    // 10000); s is 1 / 10000, and the point lies 0.01 above the camera and 1 ahead.
    const CVector3 horizon = BandMeetPlane(position, toFar, position + at, at);
    // At right angles to the world's up axis, so the line is level in the world. A rolled camera
    // shows as two different screen heights at its ends.
    const CVector3 along = Cross(toFar, CVector3{0.0f, 1.0f, 0.0f});

    // The horizon line at the two side planes of the view, on the screen.
    float afWindow[2];
    KitCameraGetViewWindow(pCamera, afWindow);
    float aafScreen[2][2] = {};
    bool bProjected = true;
    for (int iSide = 0; iSide < 2; ++iSide) {
        // The view window's half-width at distance one turns the viewing direction towards a side
        // of the picture. Together with the up row it spans that side plane, whose normal is their
        // cross product.
        const CVector3 edge = at + right * (iSide == 0 ? afWindow[0] : -afWindow[0]);
        const CVector3 point = BandMeetPlane(horizon, along, position, Cross(edge, up));
        // The call stands before the && so that both points are projected; one failure is enough
        // to leave the band out.
        bProjected = pDisplay->ProjectToScreen(&point, aafScreen[iSide], 1) != nullptr && bProjected;
    }
    if (bProjected) {
        // The camera's right row points to the screen's left; the smaller x is the left edge.
        const int iLeft = aafScreen[0][0] <= aafScreen[1][0] ? 0 : 1;
        const float yL = aafScreen[iLeft][1], yR = aafScreen[1 - iLeft][1];
        // The band's height is a fraction of the screen's: 0.1 of 480 is 48 pixels. With the
        // horizon at y 200, alpha rises from 0 there to full at 248, and the solid part runs on to
        // max(480, 296) = 480.
        const float fBand = H * pEntry->m_fBandHeight;
        auto vertex = [&](float a_fX, float a_fY, uint8_t a_ui8Alpha) {
            KitIm2DVertex v{};
            v.x = a_fX;
            v.y = a_fY;
            v.z = fZ;
            v.rhw = fRhw;
            v.rgba[0] = a_pui8Colour[0];
            v.rgba[1] = a_pui8Colour[1];
            v.rgba[2] = a_pui8Colour[2];
            v.rgba[3] = a_ui8Alpha;
            return v;
        };
        const uint8_t a = a_pui8Colour[3];
        // Three rows from the bottom up, the right vertex before the left. The std::max takes the
        // lowest row at least to the screen's bottom edge, however high the horizon is.
        const KitIm2DVertex aVertices[6] = {
            vertex(W, std::max(H, yR + 2.0f * fBand), a), vertex(0.0f, std::max(H, yL + 2.0f * fBand), a),
            vertex(W, yR + fBand, a),                     vertex(0.0f, yL + fBand, a),
            vertex(W, yR, 0),                             vertex(0.0f, yL, 0),
        };
        // The first two triangles fill the solid lower part, the last two the fade above it.
        static const uint16_t s_aui16Indices[12] = {0, 3, 1, 0, 2, 3, 2, 5, 3, 2, 4, 5};
        pRenderer->WriteKitState(KIT_RS_ZTESTENABLE, 0);
        pRenderer->SetDepthWrite(false);
        pRenderer->WriteKitState(KIT_RS_CULLMODE, KIT_CULL_NONE);
        pRenderer->SetBlendMode(1);
        pRenderer->WriteKitState(KIT_RS_FOGENABLE, 0);
        pRenderer->WriteKitState(KIT_RS_VERTEXALPHAENABLE, 1);
        pRenderer->WriteDeviceState(KIT_D3DRS_ALPHABLENDENABLE, 1);
        KitIm2DRenderIndexedPrimitive(KIT_PRIM_TRILIST, aVertices, 6, s_aui16Indices, 12);
    }
    // Outside the block above, so the states are also restored when the projection failed and
    // nothing was drawn.
    pRenderer->PopRenderStates();
}
