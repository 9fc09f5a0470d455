/*
 * Draws ribbons behind moving endpoint pairs by rewriting the vertices of one shared strip
 * geometry. Load reads the trails and checks them against the geometry's vertex count, then
 * AfterLoad gives each its part of one history block; until then a trail is skipped. StartTrail
 * and StopTrail switch recording. Each running Update shifts the histories, samples the endpoints
 * and, if a trail changed, has RewriteStrip turn the histories into vertices. A trail's history
 * and its vertices are both laid out as a first half for endpoint A and a second for endpoint B.
 */
#include "effects/scene/CTrailNodeFx.h"

#include <algorithm>
#include <cstring>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CoreUtilities.h"
#include "effects/scene/NeverCulledSphere.h"
#include "graphics/render/CGeometry.h"
#include "graphics/scene/SceneLock.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "platform/kit/scene/KitScene.h"

K_REGISTER_CLASS(CTrailNodeFx);

static_assert(sizeof(CVector3) == 12, "strip positions are written as vectors");

namespace {

constexpr const char* kTrailNodeRecord = "trail node";

KitGeometry* TrailMesh(CGeometry* a_pGeometry) { return a_pGeometry ? a_pGeometry->GetRwGeometry() : nullptr; }

// The vertices the node's strip geometry holds (0 without one).
uint32_t TrailRoom(CGeometry* a_pGeometry) {
    // A count that is zero or negative is taken as no room, so the cast to unsigned cannot turn it
    // into a huge one.
    const KitGeometry* pMesh = TrailMesh(a_pGeometry);
    return pMesh && pMesh->m_i32Vertices > 0 ? uint32_t(pMesh->m_i32Vertices) : 0;
}

}  // namespace

CTrailNodeFx::CTrailNodeFx() : m_pTrails(nullptr), m_ui32TrailCount(0), m_ui32VertexTotal(0), m_pHistory(nullptr) {}

CTrailNodeFx::~CTrailNodeFx() { FreeTrails(); }

// The trails' own history pointers lead into the one block m_pHistory, so they are not freed
// separately. Both Release and the destructor come here, and clearing the members keeps the second
// call from freeing the same memory again.
void CTrailNodeFx::FreeTrails() {
    MemFree(m_pTrails);
    MemFree(m_pHistory);
    m_pTrails = nullptr;
    m_pHistory = nullptr;
    m_ui32TrailCount = 0;
    m_ui32VertexTotal = 0;
}

void CTrailNodeFx::Release() {
    CNodeFx::Release();
    FreeTrails();
}

// ---------------------------------------------------------------- record

int CTrailNodeFx::Load(CKStream* a_pStream, int a_iKind) {
    CNodeFx::Load(a_pStream, a_iKind);
    if (a_iKind != 0 || a_pStream->HasReadError()) return 1;
    // The old trails go before the new ones are read, so a refused record leaves the node without
    // trails rather than with the previous ones.
    FreeTrails();
    const uint32_t T = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kTrailNodeRecord, "the record ends before its trail count");
    // The count is checked against the bytes left before anything is allocated for it. The product
    // is formed in 64 bits so that it cannot wrap.
    if (T > kMaxTrails || int64_t(T) * kTrailRecordSize > a_pStream->Remaining())
        return RefuseRecord(a_pStream, kTrailNodeRecord, "%u trails, more than %u or than the record holds (%lld bytes left)",
                            T, kMaxTrails, static_cast<long long>(a_pStream->Remaining()));
    CTrail* pTrails = T ? static_cast<CTrail*>(MemCalloc(T, sizeof(CTrail))) : nullptr;
    if (T && !pTrails) return RefuseRecord(a_pStream, kTrailNodeRecord, "no memory for %u trails", T);
    // Until the loop has finished, only the local pointer owns the array, so each refusal inside
    // the loop has to free it. The members are set after the last check and do not see a half-read
    // trail.
    auto refuse = [&](const char* a_szFormat, auto... a_Values) {
        MemFree(pTrails);
        return RefuseRecord(a_pStream, kTrailNodeRecord, a_szFormat, a_Values...);
    };
    // The base class Load must have set the geometry by now, since its vertex count limits the
    // trails read below.
    const uint32_t ui32Room = TrailRoom(m_pFirstRenderable);
    uint64_t ui64Vertices = 0;
    for (uint32_t t = 0; t < T; ++t) {
        CTrail& trail = pTrails[t];
        trail.m_ui8BoneA = a_pStream->ReadU8();
        trail.m_ui8BoneB = a_pStream->ReadU8();
        trail.m_Colour.r = a_pStream->ReadU8();
        trail.m_Colour.g = a_pStream->ReadU8();
        trail.m_Colour.b = a_pStream->ReadU8();
        trail.m_Colour.a = a_pStream->ReadU8();
        trail.m_pHotSpotA = StreamReadRecordRef<CSGHotSpot>(a_pStream, kTrailNodeRecord, "first hot spot");
        trail.m_pHotSpotB = StreamReadRecordRef<CSGHotSpot>(a_pStream, kTrailNodeRecord, "second hot spot");
        trail.m_ui32Points = a_pStream->ReadU32();
        trail.m_ui32VertexCount = a_pStream->ReadU32();
        if (a_pStream->HasReadError())
            return refuse("trail %u of %u is cut short, or names a hot spot of another kind", t, T);
        // ShiftAndSample computes n - 1 and reads entry 0, so a trail needs at least one history
        // point.
        if (trail.m_ui32Points == 0 || trail.m_ui32Points > kMaxPoints)
            return refuse("trail %u keeps %u history points, not 1 to %u", t, trail.m_ui32Points, kMaxPoints);
        // Half the vertices run along each endpoint.
        if (trail.m_ui32VertexCount % 2 != 0)
            return refuse("trail %u has %u vertices, an odd count (%u per endpoint)", t, trail.m_ui32VertexCount,
                          trail.m_ui32VertexCount / 2);
        // The running sum is 64 bits wide, so large counts cannot wrap past the check. With room
        // for 100 vertices, trails of 60 and 50 are refused at the second, where the sum reaches
        // 110.
        ui64Vertices += trail.m_ui32VertexCount;
        if (ui64Vertices > ui32Room)
            return refuse("the trails up to %u need %u vertices, but the node's geometry holds %u", t,
                          uint32_t(std::min<uint64_t>(ui64Vertices, UINT32_MAX)), ui32Room);
        trail.m_ui8TrailFlags = 0;
        trail.m_ui32Tail = 0;
        trail.m_pHistory = nullptr;
    }
    m_pTrails = pTrails;
    m_ui32TrailCount = T;
    m_ui32VertexTotal = uint32_t(ui64Vertices);  // within the room
    return 1;
}

// The fields must be written in the order in which Load reads them. History, tail and recording
// state are left out, so a loaded trail starts idle.
int CTrailNodeFx::Save(CKStream* a_pStream, int a_iKind) {
    CNodeFx::Save(a_pStream, a_iKind);
    if (a_iKind != 0) return 1;
    a_pStream->WriteU32(m_ui32TrailCount);
    for (uint32_t t = 0; t < m_ui32TrailCount; ++t) {
        const CTrail& trail = m_pTrails[t];
        a_pStream->WriteU8(trail.m_ui8BoneA);
        a_pStream->WriteU8(trail.m_ui8BoneB);
        a_pStream->WriteU8(trail.m_Colour.r);
        a_pStream->WriteU8(trail.m_Colour.g);
        a_pStream->WriteU8(trail.m_Colour.b);
        a_pStream->WriteU8(trail.m_Colour.a);
        StreamWriteObjectRef(a_pStream, trail.m_pHotSpotA);
        StreamWriteObjectRef(a_pStream, trail.m_pHotSpotB);
        a_pStream->WriteU32(trail.m_ui32Points);
        a_pStream->WriteU32(trail.m_ui32VertexCount);
    }
    return 1;
}

int CTrailNodeFx::AfterLoad(int a_iKind) {
    CNodeFx::AfterLoad(a_iKind);
    // The vertices are taken in the parent's space: the node's own matrix stays the identity,
    // and its sphere (about its origin, the parent's position) is never culled.
    if (!(GetModellingMatrix()->m_ui32Flags & CMatrix::kFlagIdentity)) {
        SceneLock lock;  // linked into the scene already; a streamed one while the main thread draws
        ResetMatrix();
    }
    SetNeverCulledSphere(m_pFirstRenderable, kBoundRadius);
    // Frees the block of an earlier call, so running this again does not leak it. The trail
    // pointers are cleared in the loop below before the allocation, so if that fails they are null
    // and the trails are skipped.
    MemFree(m_pHistory);
    m_pHistory = nullptr;
    uint32_t ui32Points = 0;
    for (uint32_t t = 0; t < m_ui32TrailCount; ++t) {
        m_pTrails[t].m_pHistory = nullptr;
        ui32Points += m_pTrails[t].m_ui32Points;  // at most kMaxTrails x kMaxPoints
    }
    if (ui32Points == 0) return 1;
    // Each point needs two vectors, one per endpoint. Trails of 4 and 6 points take 20 vectors:
    // the first trail uses 0 to 7, and the second has its A half from 8 and its B half from 14.
    m_pHistory = static_cast<CVector3*>(MemCalloc(2 * size_t(ui32Points), sizeof(CVector3)));
    if (!m_pHistory) {
        ReportRecordFault(kTrailNodeRecord, "no memory for the history of %u points: its trails draw nothing", ui32Points);
        return 1;
    }
    CVector3* pNext = m_pHistory;
    for (uint32_t t = 0; t < m_ui32TrailCount; ++t) {
        m_pTrails[t].m_pHistory = pNext;
        pNext += 2 * size_t(m_pTrails[t].m_ui32Points);
    }
    return 1;
}

// ---------------------------------------------------------------- sampling

bool CTrailNodeFx::SampleEnds(const CTrail& a_Trail, CVector3* a_pA, CVector3* a_pB) const {
    switch (GetEndpointMode()) {
        case BONE_ENDS: {
            // Bone matrices are kept in world space: the history keeps the samples as they
            // are, and the rewrite brings each into the strip's space once.
            if (!m_pParent) return false;
            const CMatrix* pA = m_pParent->GetBoneMatrix(a_Trail.m_ui8BoneA);
            const CMatrix* pB = m_pParent->GetBoneMatrix(a_Trail.m_ui8BoneB);
            if (!pA || !pB) return false;
            *a_pA = pA->m_Pos;
            *a_pB = pB->m_Pos;
            return true;
        }
        case FIXED_ENDS:
            *a_pA = a_Trail.m_vPointA;
            *a_pB = a_Trail.m_vPointB;
            return true;
        case HOT_SPOT_ENDS:
            return a_Trail.m_pHotSpotA && a_Trail.m_pHotSpotB && a_Trail.m_pHotSpotA->GetWorldPosition(a_pA) &&
                   a_Trail.m_pHotSpotB->GetWorldPosition(a_pB);
        default:
            return false;
    }
}

// Fills each half of the history with one position, so the ribbon has no length along its path. If
// no sample can be taken, the newest entry of each half is used.
void CTrailNodeFx::ResetTrail(CTrail* a_pTrail) {
    if (!a_pTrail || !a_pTrail->m_pHistory) return;
    const uint32_t n = a_pTrail->m_ui32Points;
    CVector3* pA = a_pTrail->m_pHistory;
    CVector3 a = pA[0], b = pA[n];
    SampleEnds(*a_pTrail, &a, &b);
    std::fill(pA, pA + n, a);
    std::fill(pA + n, pA + 2 * n, b);
}

void CTrailNodeFx::StartTrail(CTrail* a_pTrail) {
    if (!a_pTrail) return;
    a_pTrail->m_ui8TrailFlags |= CTrail::kRecording;
    // A full tail makes RewriteStrip draw a curve. The reset after it keeps the ribbon from
    // stretching back to where the trail was last used.
    a_pTrail->m_ui32Tail = a_pTrail->m_ui32Points;
    ResetTrail(a_pTrail);
}

void CTrailNodeFx::StopTrail(CTrail* a_pTrail) {
    // The history stays: the update shrinks what was recorded, not a ribbon collapsed here.
    if (!a_pTrail || !(a_pTrail->m_ui8TrailFlags & CTrail::kRecording)) return;
    a_pTrail->m_ui8TrailFlags &= ~CTrail::kRecording;
    a_pTrail->m_ui32Tail = a_pTrail->m_ui32Points;
}

// Moves each entry one place towards the old end and puts the new sample at index 0: a, b, c, d
// becomes new, a, b, c. The copy runs backwards because source and target overlap. Entry 0 still
// holds the last sample when SampleEnds is called, so a failed sample repeats it.
void CTrailNodeFx::ShiftAndSample(CTrail* a_pTrail) {
    const uint32_t n = a_pTrail->m_ui32Points;
    CVector3* pA = a_pTrail->m_pHistory;
    CVector3* pB = pA + n;
    std::copy_backward(pA, pA + n - 1, pA + n);
    std::copy_backward(pB, pB + n - 1, pB + n);
    SampleEnds(*a_pTrail, &pA[0], &pB[0]);
}

// ---------------------------------------------------------------- frame

void CTrailNodeFx::WriteHalf(const CVector3* a_pHistory, uint32_t a_ui32Points, bool a_bCurve,
                             const CMatrix* a_pToStrip, CVector3* a_pOut, uint32_t a_ui32Count) const {
    // Fills one endpoint's vertices. Without a curve, or when the curve cannot be evaluated, all
    // of them take the newest entry, so no vertex keeps an old position.
    if (a_ui32Count == 0) return;
    // One vertex takes the curve's start, which is the newest entry.
    if (!a_bCurve || a_ui32Count < 2 ||
        !EvalBezierPoints(int(a_ui32Points), a_pHistory, int(a_ui32Count), a_pOut))
        std::fill(a_pOut, a_pOut + a_ui32Count, a_pHistory[0]);
    // A curve through transformed points is the transformed curve.
    if (a_pToStrip) a_pToStrip->TransformPoints(a_pOut, a_pOut, int32_t(a_ui32Count));
}

void CTrailNodeFx::RewriteStrip() {
    KitGeometry* pMesh = TrailMesh(m_pFirstRenderable);
    if (!pMesh || !pMesh->m_pMorphTargets || !pMesh->m_pMorphTargets[0].m_pPositions) return;
    // The load measured the room; a geometry swapped since is not written past its end.
    if (m_ui32VertexTotal > uint32_t(std::max(pMesh->m_i32Vertices, 0))) return;
    bool bColours = false;
    for (uint32_t t = 0; t < m_ui32TrailCount; ++t)
        bColours = bColours || (m_pTrails[t].m_ui8TrailFlags & CTrail::kColourChanged);
    // The colours are locked only if a trail has a new one. When the lock is refused the colour
    // flags stay set, and a later rewrite picks them up.
    const uint32_t ui32Lock = KIT_GEOMETRY_LOCK_VERTICES | (bColours ? KIT_GEOMETRY_LOCK_PRELIGHT : 0u);
    if (!KitGeometryLock(pMesh, ui32Lock)) return;

    // Bone samples are world positions; the strip is drawn in the parent's space.
    CMatrix toStrip;
    const CMatrix* pToStrip = nullptr;
    // Only bone samples need this; the positions of the other modes are written as they were
    // sampled.
    if (GetEndpointMode() == BONE_ENDS && m_pParent && toStrip.SetInverse(m_pParent->GetWorldMatrix()))
        pToStrip = &toStrip;

    auto* pVertices = reinterpret_cast<CVector3*>(pMesh->m_pMorphTargets[0].m_pPositions);
    uint32_t ui32First = 0;
    for (uint32_t t = 0; t < m_ui32TrailCount; ++t) {
        CTrail& trail = m_pTrails[t];
        const uint32_t V = trail.m_ui32VertexCount, ui32Half = V / 2;
        if (trail.m_ui8TrailFlags & CTrail::kColourChanged) {
            if (pMesh->m_pColours)
                for (uint32_t v = 0; v < V; ++v) std::memcpy(pMesh->m_pColours + 4 * size_t(ui32First + v), &trail.m_Colour, 4);
            trail.m_ui8TrailFlags &= ~CTrail::kColourChanged;
        }
        if (trail.m_pHistory) {
            const bool bCurve = trail.m_ui32Tail > 0;
            const uint32_t n = trail.m_ui32Points;
            // With vertex counts of 20 and 12, the second trail starts at vertex 20, its A half
            // takes 20 to 25 and its B half 26 to 31.
            WriteHalf(trail.m_pHistory, n, bCurve, pToStrip, pVertices + ui32First, ui32Half);
            WriteHalf(trail.m_pHistory + n, n, bCurve, pToStrip, pVertices + ui32First + ui32Half, ui32Half);
        }
        // Counts on even for a trail without history, since its vertices still take up their place
        // in the strip.
        ui32First += V;
    }
    m_pFirstRenderable->UnlockGeometry();
}

void CTrailNodeFx::Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int, float) {
    // While the timer is not running, the node is neither sampled nor queued. A missing timer
    // counts as running.
    if (IsFrozen() || (a_pFrame && a_pFrame->GetState() != CKTimer::RUNNING)) return;
    m_fTimeStep = a_pFrame ? a_pFrame->GetDelta() : 0.0f;
    bool bChanged = false;
    for (uint32_t t = 0; t < m_ui32TrailCount; ++t) {
        CTrail* pTrail = &m_pTrails[t];
        // Each Update moves the history by one entry whatever the time step, so a trail's length
        // is measured in updates, not in seconds.
        if (!pTrail->m_pHistory) continue;
        if (pTrail->m_ui8TrailFlags & CTrail::kRecording) {
            ShiftAndSample(pTrail);
            bChanged = true;
        } else if (pTrail->m_ui32Tail > 0) {
            // The head goes on following the endpoints while the trail shrinks; only the old end
            // is drawn in.
            ShiftAndSample(pTrail);
            // The old end collapses onto the last entry still shown.
            const uint32_t n = pTrail->m_ui32Points, f = std::min(pTrail->m_ui32Tail, n);
            CVector3* pA = pTrail->m_pHistory;
            CVector3* pB = pA + n;
            // The tail is at least 1 here, so f - 1 is a valid index. With 4 points, a tail of 4
            // changes nothing, a tail of 3 sets entry 3 to entry 2, and a tail of 1 sets all
            // entries to the newest.
            std::fill(pA + f, pA + n, pA[f - 1]);
            std::fill(pB + f, pB + n, pB[f - 1]);
            // Lowered before the rewrite: when it reaches 0, RewriteStrip puts each half on its
            // newest point. That is the last rewrite until the trail is started again.
            --pTrail->m_ui32Tail;
            bChanged = true;
        }
    }
    if (bChanged) RewriteStrip();
    // Nodes whose trails are all idle are not queued at all, so a strip that has shrunk away is no
    // longer offered for drawing.
    if (bChanged && CollectVisible(a_ppRenderLists, a_pFrame, a_pCamera) == 1) m_ui16FrameStamp = CurrentFrameNumber();
}
