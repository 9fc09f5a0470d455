/*
 * Moves and draws two ribbons that trail behind four emitter points, two for each ribbon. The
 * points sit in one block, line after line, with index 0 at the head and older points behind it.
 * Each Update, while recording, first lays down or drags the points (Record, AdvanceTrail), then
 * Relax corrects the ribbons' widths and the distance between them, and Draw writes the resulting
 * curves into the mesh. It needs the loaded point block, trail data, and a SetEmitters call since
 * the last End.
 */
#include "effects/ground/CKHedgeHopTrailNodeFx.h"

#include <algorithm>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/memory/CKHeapObject.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CoreUtilities.h"
#include "core/saving/CKSavingManager.h"
#include "effects/ground/CKHedgeHopTrailFxData.h"
#include "effects/scene/NeverCulledSphere.h"
#include "graphics/render/CGeometry.h"
#include "graphics/scene/CNode.h"
#include "platform/kit/scene/KitScene.h"

K_REGISTER_CLASS(CKHedgeHopTrailNodeFx);

static_assert(sizeof(CVector3) == 12, "vertex positions are written as vectors");

namespace {

constexpr const char* kHedgeHopNodeRecord = "hedge-hop trail node";

// The kit geometry of the node's first geometry, or null.
KitGeometry* HedgeHopMesh(CGeometry* a_pGeometry) { return a_pGeometry ? a_pGeometry->GetRwGeometry() : nullptr; }

// Moves a_pPoint by a_fStep toward a_pToward (nothing when they coincide); answers the move.
CVector3 HedgeHopStepToward(const CVector3& a_From, const CVector3& a_Toward, float a_fStep) {
    CVector3 step;
    Vector3Subtract(&step, &a_Toward, &a_From);
    Vector3Normalize(&step);
    Vector3ScaleInPlace(&step, a_fStep);
    return step;
}

}  // namespace

CKHedgeHopTrailNodeFx::~CKHedgeHopTrailNodeFx() { FreePoints(); }

void CKHedgeHopTrailNodeFx::FreePoints() {
    if (m_pPoints) MemFree(m_pPoints);
    m_pPoints = nullptr;
}

CGeometry* CKHedgeHopTrailNodeFx::GetTrailGeometry() const {
    // Only a CNode has a first renderable, so the class is checked before the cast; otherwise
    // there is no geometry and nothing is drawn.
    return m_pNode && m_pNode->IsKindOf(CNode::kClassId) ? static_cast<CNode*>(m_pNode)->m_pFirstRenderable : nullptr;
}

int CKHedgeHopTrailNodeFx::LoadFields(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const int32_t i32Vertices = a_pStream->ReadI32();
    const int32_t i32Points = a_pStream->ReadI32();
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, kHedgeHopNodeRecord, "the record ends inside its vertex and point counts");
    // Record divides the trail length by the number of points less one, so two is the least. The
    // upper bound limits the allocation below.
    if (i32Points < 2 || i32Points > kMaxPoints)
        return RefuseRecord(a_pStream, kHedgeHopNodeRecord, "%d points per edge line, not 2 to %d", int(i32Points),
                            int(kMaxPoints));
    // Half the kit's maximum, because both strips share one geometry.
    if (i32Vertices < 0 || i32Vertices > kKitMaxVertices / 2)
        return RefuseRecord(a_pStream, kHedgeHopNodeRecord, "%d vertices per strip, not 0 to %d", int(i32Vertices),
                            int(kKitMaxVertices / 2));
    // The two strips must fit the geometry they are written into.
    if (m_pNode && i32Vertices > 0) {
        const KitGeometry* pMesh = HedgeHopMesh(GetTrailGeometry());
        // No geometry counts as no room, so a count above 0 is then refused. Strips of 20 vertices
        // need 40.
        const int32_t i32Room = pMesh ? pMesh->m_i32Vertices : 0;
        if (i32Room < 2 * i32Vertices)
            return RefuseRecord(a_pStream, kHedgeHopNodeRecord,
                                "two strips of %d vertices, but the scene node's geometry holds %d", int(i32Vertices),
                                int(i32Room));
    }
    // Allocated before the old block is freed, so a failed load leaves the node's points and
    // counts as they were.
    auto* pPoints = static_cast<CVector3*>(MemAlloc(size_t(LINE_COUNT) * size_t(i32Points) * sizeof(CVector3)));
    if (!pPoints) return RefuseRecord(a_pStream, kHedgeHopNodeRecord, "no memory for %d points", int(i32Points));
    std::fill(pPoints, pPoints + LINE_COUNT * i32Points, CVector3{0.0f, 0.0f, 0.0f});
    FreePoints();
    m_pPoints = pPoints;
    m_i32Points = i32Points;
    m_i32VertexCount = i32Vertices;
    // The new block holds no recorded points yet, so both ribbons start laying them down from the
    // beginning.
    m_ai32PointCount[0] = m_ai32PointCount[1] = 0;
    return 1;
}

void CKHedgeHopTrailNodeFx::SaveFields(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return;
    a_pStream->WriteI32(m_i32VertexCount);
    a_pStream->WriteI32(m_i32Points);
}

int CKHedgeHopTrailNodeFx::Notify(int a_iCode) {
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return CKNodeFx3d::Notify(a_iCode);
}

void CKHedgeHopTrailNodeFx::Release() {
    FreePoints();
    m_i32Points = 0;
    CKNodeFx3d::Release();
}

int CKHedgeHopTrailNodeFx::AfterLoad(int a_iKind) {
    CKNodeFx3d::AfterLoad(a_iKind);
    // Draw moves the vertices without updating a bound, so a fixed one is set once here.
    SetNeverCulledSphere(GetTrailGeometry(), kBoundRadius);
    return 1;
}

const CKHedgeHopTrailFxData* CKHedgeHopTrailNodeFx::GetTrailData() const {
    return dynamic_cast<const CKHedgeHopTrailFxData*>(m_pFxData);
}

const CVector3* CKHedgeHopTrailNodeFx::GetPoint(int32_t a_i32Line, int32_t a_i32Point) const {
    if (!m_pPoints || a_i32Line < 0 || a_i32Line >= LINE_COUNT || a_i32Point < 0 || a_i32Point >= m_i32Points)
        return nullptr;
    return m_pPoints + a_i32Line * m_i32Points + a_i32Point;
}

void CKHedgeHopTrailNodeFx::SetEmitters(const CVector3* a_pPoints, void* a_pOwner) {
    if (!IsOwnedBy(a_pOwner) || !a_pPoints) return;
    // The order is that of the lines: edges A and B of the first ribbon, then A and B of the
    // second.
    std::copy(a_pPoints, a_pPoints + 4, m_avEmitters);
    // A new trail starts gathered on its emitters, not strung out from where the last one was.
    if (!(m_ui8TrailFlags & kEmittersSet) && m_pPoints)
        for (int32_t i32Line = 0; i32Line < LINE_COUNT; ++i32Line)
            std::fill(Line(i32Line), Line(i32Line) + m_i32Points, m_avEmitters[i32Line]);
    // Set after the fill, so later calls in the same play only move the emitters. End clears it,
    // and the next play gathers its lines again.
    m_ui8TrailFlags |= kEmittersSet;
}

void CKHedgeHopTrailNodeFx::Start() {
    m_ui8Flags &= ~kIdle;
    Unfreeze();
    // kEmittersSet is left alone, so emitter points given before Start still count.
    m_ui8TrailFlags = static_cast<uint8_t>((m_ui8TrailFlags | kRecording) & ~kFading);
    m_ai32PointCount[0] = m_ai32PointCount[1] = 0;
}

void CKHedgeHopTrailNodeFx::End() {
    // A later play waits for its owner's emitter points.
    m_ui8TrailFlags = static_cast<uint8_t>((m_ui8TrailFlags & ~(kRecording | kEmittersSet)) | kFading);
    m_ui8Flags |= kIdle;
    Freeze();
    if (CGeometry* pGeometry = GetTrailGeometry()) {
        // Puts the geometry back to opaque, so the next play does not inherit a faded colour.
        pGeometry->m_Colour.a = 255;
        pGeometry->SetTranslucent(false);
    }
}

void CKHedgeHopTrailNodeFx::Record(int32_t a_i32Ribbon) {
    const int32_t n = m_i32Points;
    int32_t& i32Count = m_ai32PointCount[a_i32Ribbon];
    CVector3* pA = Line(2 * a_i32Ribbon);
    CVector3* pB = Line(2 * a_i32Ribbon + 1);
    const CVector3& emitterA = m_avEmitters[2 * a_i32Ribbon];
    const CVector3& emitterB = m_avEmitters[2 * a_i32Ribbon + 1];
    // A count past n means the line is full: from then on its points are dragged along rather than
    // laid down.
    if (i32Count > n) {
        AdvanceTrail(a_i32Ribbon);
        return;
    }
    // The length is shared evenly among the gaps: 9 units over 10 points make 1 unit per gap.
    const CKHedgeHopTrailFxData* pData = GetTrailData();
    // The load refused fewer than two points.
    const float fSpacing = (pData ? pData->m_f32TrailLength : 0.0f) / float(n - 1);
    CVector3 gap;
    Vector3Subtract(&gap, &pA[0], &pA[1]);
    // Measures from where the last call left the head. Until that gap reaches the spacing, the
    // head just follows the emitter and no point is added. Edge A alone decides; edge B keeps step
    // with it.
    if (Vector3Length(&gap) < fSpacing) {
        pA[0] = emitterA;
        pB[0] = emitterB;
        return;
    }
    // With 10 points, ten shifts are made; the eleventh call to get here only raises the count to
    // 11, which sends the following calls to AdvanceTrail. The head waits on this one call and
    // catches up on the next.
    if (++i32Count > n) return;
    // Shifts the line by one and drops its oldest point. The ranges overlap, so the copy runs from
    // the back; a forward copy would spread point 0 over the whole line.
    std::copy_backward(pA, pA + n - 1, pA + n);
    std::copy_backward(pB, pB + n - 1, pB + n);
    pA[0] = emitterA;
    pB[0] = emitterB;
}

void CKHedgeHopTrailNodeFx::AdvanceTrail(int32_t a_i32Ribbon) {
    const int32_t n = m_i32Points;
    CVector3* pA = Line(2 * a_i32Ribbon);
    CVector3* pB = Line(2 * a_i32Ribbon + 1);
    CVector3 moved;
    Vector3Subtract(&moved, &m_avEmitters[2 * a_i32Ribbon], &pA[0]);
    // Each point moves as far as the head of edge A did, so a resting emitter leaves the line
    // still.
    const float fStep = Vector3Length(&moved);
    // Point 1 heads for where the head was before it moved.
    const CVector3 oldHead = pA[0];
    pA[0] = m_avEmitters[2 * a_i32Ribbon];
    pB[0] = m_avEmitters[2 * a_i32Ribbon + 1];
    // Each point heads for the one before it, which has already moved. With points at 10, 9 and 8
    // and the head going to 10.5, the step is 0.5: point 1 goes to 9.5 and point 2 to 8.5, so the
    // spacing stays 1. Edge B takes the same step as edge A, which leaves the ribbon's width to
    // Relax.
    for (int32_t k = 1; k < n; ++k) {
        const CVector3 step = HedgeHopStepToward(pA[k], k == 1 ? oldHead : pA[k - 1], fStep);
        Vector3AddInPlace(&pA[k], &step);
        Vector3AddInPlace(&pB[k], &step);
    }
}

void CKHedgeHopTrailNodeFx::Relax(const CKHedgeHopTrailFxData& a_Data, float a_fDelta) {
    const int32_t n = m_i32Points;
    // The decay is a percentage: 10 keeps 0.9 of the limit per point. From a maximum of 2 with a
    // floor of 1.7, the limits run 2, 1.8, 1.7, 1.7.
    const float fKeep = 1.0f - a_Data.m_f32LinkDecay * 0.01f;
    for (int32_t r = 0; r < 2; ++r) {
        CVector3* pA = Line(2 * r);
        CVector3* pB = Line(2 * r + 1);
        // The head and the points laid down behind it; point 1 is the anchor the head is
        // measured from even before the first is laid down.
        const int32_t i32Last = std::clamp(m_ai32PointCount[r], int32_t(1), n - 1);
        // Edge gaps, from the oldest recorded point to the newest, their limit shrinking.
        float fLimit = a_Data.m_f32LinkMax;
        for (int32_t i = i32Last; i >= 0; --i) {
            CVector3 across;
            Vector3Subtract(&across, &pB[i], &pA[i]);
            const float fGap = Vector3Normalize(&across);
            // Only edge B moves, along the line from A. A gap of 0.5 at a stretch speed of 2 over
            // 0.1 seconds becomes 0.7, while a gap above the limit is cut to it at once.
            Vector3AddScaled(&pB[i], &pA[i], &across, std::min(fGap + a_Data.m_f32StretchSpeed * a_fDelta, fLimit));
            fLimit = std::max(fLimit * fKeep, a_Data.m_f32LinkMin);
        }
        // Points not yet laid down collapse onto the oldest recorded one, so the curve ends there
        // and not at stale places.
        for (int32_t k = i32Last + 1; k < n; ++k) {
            pA[k] = pA[i32Last];
            pB[k] = pB[i32Last];
        }
    }
    // The ribbons pushed apart where they come close, more toward the tail.
    CVector3* p0A = Line(LINE_0A);
    CVector3* p0B = Line(LINE_0B);
    CVector3* p1A = Line(LINE_1A);
    CVector3* p1B = Line(LINE_1B);
    // Half for each ribbon: at speed 4 over 0.1 seconds each moves 0.2, and the two part by 0.4.
    const float fPush = a_fDelta * a_Data.m_f32SpreadSpeed * 0.5f;
    float fSeparation = a_Data.m_f32SpreadStart;
    for (int32_t i = 0; i < n; ++i) {
        CVector3 apart;
        Vector3Subtract(&apart, &p0A[i], &p1A[i]);
        // The distance is taken between the two A edges, but both edges of a ribbon are pushed
        // alike, so its width does not change.
        if (Vector3Normalize(&apart) < fSeparation) {
            Vector3AddScaledInPlace(&p0A[i], &apart, fPush);
            Vector3AddScaledInPlace(&p0B[i], &apart, fPush);
            Vector3AddScaledInPlace(&p1A[i], &apart, -fPush);
            Vector3AddScaledInPlace(&p1B[i], &apart, -fPush);
        }
        // From a start of 1 with growth 50 and a maximum of 2, the thresholds run 1, 1.5, 2, 2.
        fSeparation = std::min(fSeparation * (1.0f + a_Data.m_f32SpreadGrowth * 0.01f), a_Data.m_f32SpreadMax);
    }
}

void CKHedgeHopTrailNodeFx::Draw() {
    CGeometry* pGeometry = GetTrailGeometry();
    KitGeometry* pMesh = HedgeHopMesh(pGeometry);
    const int32_t i32Half = m_i32VertexCount / 2;
    // The load checked the room; a geometry changed since is not written past its end.
    if (!pMesh || i32Half < 2 || pMesh->m_i32Vertices < 2 * m_i32VertexCount || !pMesh->m_pMorphTargets ||
        !pMesh->m_pMorphTargets[0].m_pPositions || !KitGeometryLock(pMesh, KIT_GEOMETRY_LOCK_VERTICES))
        return;
    // The lock is the last test above, so an early return cannot leave the mesh locked. From here
    // the code must reach the unlock.
    auto* pVertices = reinterpret_cast<CVector3*>(pMesh->m_pMorphTargets[0].m_pPositions);
    for (int32_t r = 0; r < 2; ++r) {
        CVector3* pStrip = pVertices + r * m_i32VertexCount;
        // Each strip holds edge A in its first half and edge B in its second. With 20 vertices per
        // strip, the first ribbon fills 0 to 9 and 10 to 19, and the second starts at 20.
        EvalBezierPoints(m_i32Points, Line(2 * r), i32Half, pStrip);
        EvalBezierPoints(m_i32Points, Line(2 * r + 1), i32Half, pStrip + i32Half);
    }
    pGeometry->UnlockGeometry();
}

void CKHedgeHopTrailNodeFx::Update(CKTimer* a_pFrame) {
    const CKHedgeHopTrailFxData* pData = GetTrailData();
    // Nothing to follow until the owner gives the emitter points.
    if (!pData || !m_pPoints || !(m_ui8TrailFlags & kEmittersSet) || !a_pFrame) return;
    const float fDelta = a_pFrame->GetDelta(0);
    // Recording comes before Relax, which needs the new counts and corrects the width of the head
    // just placed on the emitters.
    if (m_ui8TrailFlags & kRecording)
        for (int32_t r = 0; r < 2; ++r) Record(r);
    if (m_ui8TrailFlags & (kRecording | kFading)) {
        Relax(*pData, fDelta);
        Draw();
    }
}
