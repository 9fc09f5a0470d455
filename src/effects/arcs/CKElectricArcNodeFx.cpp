/*
 * Animates a jittering ribbon, with an optional branch, between two points in space. The ribbon is
 * built in a local space of length 1 along z, and the node's matrix stretches it between the ends,
 * so moving an end needs no new vertices. Start builds the shape and resets the clocks and
 * opacity; Update then ages the arc, reshapes it at intervals, places it anew and fades it, until
 * End marks it idle. The segment counts come from the node's record and the look from the data set
 * by SetFxData. LoadFields proves that the mesh has room for those counts before they are stored.
 */
#include "effects/arcs/CKElectricArcNodeFx.h"

#include <algorithm>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CKVisualRandom.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "effects/arcs/ArcNodeLooks.h"
#include "effects/arcs/CKElectricArcFxData.h"
#include "graphics/render/CGeometry.h"
#include "graphics/scene/CNode.h"
#include "platform/kit/scene/KitScene.h"

K_REGISTER_CLASS(CKElectricArcNodeFx);

namespace {

constexpr const char* kArcNodeRecord = "electric arc node";

// Writes the two edge vertices of one cross-section, centre plus side and then centre minus side.
// A pair takes six floats, so pair 2 starts at float 12, which is vertex 4.
void ArcNodePutPair(float* a_pfPositions, uint32_t a_ui32Pair, const CVector3& a_Centre, const CVector3& a_Side) {
    float* pf = a_pfPositions + 6 * a_ui32Pair;
    pf[0] = a_Centre.x + a_Side.x, pf[1] = a_Centre.y + a_Side.y, pf[2] = a_Centre.z + a_Side.z;
    pf[3] = a_Centre.x - a_Side.x, pf[4] = a_Centre.y - a_Side.y, pf[5] = a_Centre.z - a_Side.z;
}

}  // namespace

int32_t CKElectricArcNodeFx::RibbonVertices(uint8_t a_ui8Segments, uint8_t a_ui8BranchSegments) {
    // A strip has one more pair than it has segments. Eight segments with a branch of three need 2
    // * 9 + 2 * 4 = 26 vertices; a branch of 0 segments adds none.
    return 2 * (int32_t(a_ui8Segments) + 1) + (a_ui8BranchSegments ? 2 * (int32_t(a_ui8BranchSegments) + 1) : 0);
}

// The pointer is used without a test, so the caller has to pass a node.
bool CKElectricArcNodeFx::AcceptsNode(const CKObject* a_pNode) const { return a_pNode->IsKindOf(CNode::kClassId); }

int CKElectricArcNodeFx::LoadFields(CKStream* a_pStream, int a_iKind) {
    // Only kind 0 carries the three counts; other kinds read nothing and count as success.
    if (a_iKind != 0) return 1;
    const uint8_t ui8Segments = a_pStream->ReadU8();
    const uint8_t ui8BranchSegments = a_pStream->ReadU8();
    const uint8_t ui8FrameCount = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kArcNodeRecord, "the record ends inside its counts");
    if (ui8Segments == 0) return RefuseRecord(a_pStream, kArcNodeRecord, "a ribbon of no segment");
    if (ui8BranchSegments && ui8Segments < 2)
        return RefuseRecord(a_pStream, kArcNodeRecord, "a branch on a ribbon of %u segment: it starts from an inner point",
                            ui8Segments);
    if (ui8FrameCount == 0) return RefuseRecord(a_pStream, kArcNodeRecord, "a texture of no frame");
    if (!m_pNode) return RefuseRecord(a_pStream, kArcNodeRecord, "no scene node to build the ribbon in");
    const int32_t i32Vertices = RibbonVertices(ui8Segments, ui8BranchSegments);
    // Positions are required, texture coordinates are not: WriteTextureFrame passes over a ribbon
    // without them.
    if (!arc_looks::WritableMesh(arc_looks::Renderable(m_pNode, 0), i32Vertices, true, false))
        return RefuseRecord(a_pStream, kArcNodeRecord,
                            "the ribbon geometry has no room for %d vertices (%u segments, %u branch segments)",
                            i32Vertices, ui8Segments, ui8BranchSegments);
    // The second renderable is optional, but one that is present must be able to take the texture
    // frame.
    if (CGeometry* pQuads = arc_looks::Renderable(m_pNode, 1);
        pQuads && !arc_looks::WritableMesh(pQuads, kQuadVertices, false, true))
        return RefuseRecord(a_pStream, kArcNodeRecord, "the second geometry has no room for the texture of two quads");
    // Stored only after every check, so a refused record leaves the former counts in place.
    m_ui8Segments = ui8Segments;
    m_ui8BranchSegments = ui8BranchSegments;
    m_ui8FrameCount = ui8FrameCount;
    return 1;
}

void CKElectricArcNodeFx::SaveFields(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return;
    a_pStream->WriteU8(m_ui8Segments);
    a_pStream->WriteU8(m_ui8BranchSegments);
    a_pStream->WriteU8(m_ui8FrameCount);
}

int CKElectricArcNodeFx::AfterLoad(int a_iKind) {
    // The data pointers are dropped and the ends set one unit apart on z, so a loaded node has no
    // look until SetFxData supplies one.
    m_pFxData = nullptr;
    m_pArcData = nullptr;
    m_vStart = CVector3{0.0f, 0.0f, 0.0f};
    m_vEnd = CVector3{0.0f, 0.0f, 1.0f};
    m_fElapsed = m_fReshapeTime = 0.0f;
    Freeze();
    return CKNodeFx3d::AfterLoad(a_iKind);
}

int CKElectricArcNodeFx::Notify(int a_iCode) {
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return CKNodeFx3d::Notify(a_iCode);
}

int CKElectricArcNodeFx::SetFxData(CKFxDataInterface* a_pData) {
    // Data of another kind gives null here. Update then ends the arc at its first call instead of
    // reading foreign fields.
    m_pArcData = dynamic_cast<const CKElectricArcFxData*>(a_pData);
    return CKNodeFx3d::SetFxData(a_pData);
}

// ---------------------------------------------------------------- steering

void CKElectricArcNodeFx::SetEnds(const CVector3* a_pStart, const CVector3* a_pEnd, void* a_pOwner) {
    if (!IsOwnedBy(a_pOwner)) return;
    // A null end keeps its present value, so one end can be moved alone. The new points show at
    // the next placement.
    if (a_pStart) m_vStart = *a_pStart;
    if (a_pEnd) m_vEnd = *a_pEnd;
}

void CKElectricArcNodeFx::SetStart(const CVector3* a_pStart, void* a_pOwner) {
    if (IsOwnedBy(a_pOwner) && a_pStart) m_vStart = *a_pStart;
}

// ---------------------------------------------------------------- the ribbon

void CKElectricArcNodeFx::RebuildRibbon() {
    const CKElectricArcFxData* pData = m_pArcData;
    CGeometry* pGeometry = arc_looks::Renderable(m_pNode, 0);
    KitGeometry* pMesh = arc_looks::WritableMesh(pGeometry, RibbonVertices(m_ui8Segments, m_ui8BranchSegments), true, false);
    // The lock is the last test, so each early return leaves the mesh unlocked and no unlock is
    // owed.
    if (!pData || !pMesh || m_ui8Segments == 0 || !KitGeometryLock(pMesh, KIT_GEOMETRY_LOCK_VERTICES)) return;
    float* pfPositions = pMesh->m_pMorphTargets[0].m_pPositions;
    const CVector3 side{pData->m_fHalfWidth, 0.0f, 0.0f};
    const float fStep = 1.0f / float(m_ui8Segments);
    CVector3 point{0.0f, 0.0f, -0.5f};
    float fT = 0.0f;
    // Without a branch point (none chosen yet) the branch collapses onto the centre.
    CVector3 branchStart{0.0f, 0.0f, 0.0f}, branchDirection{0.0f, 0.0f, 0.0f};
    // Each pass writes the point found by the pass before and then works out the next. With 4
    // segments the step is 0.25 and the pairs lie at z = -0.5, -0.25, 0 and 0.25. The point from
    // the last pass is not written, because the pinned end at 0.5 takes its place.
    for (uint32_t i = 1; i <= m_ui8Segments; ++i) {
        ArcNodePutPair(pfPositions, i - 1, point, side);
        const CVector3 previous = point;
        fT += fStep;
        point = CVector3{pData->CurveAt(fT) + pData->m_fJitter * CKVisualRandom::NextSigned(), 0.0f,
                         -0.5f + float(i) * fStep};
        // The branch leaves along the direction of the segment that leads to its point.
        if (int32_t(i) == m_i16BranchPoint) {
            branchStart = point;
            Vector3Subtract(&branchDirection, &point, &previous);
            Vector3Normalize(&branchDirection);
        }
    }
    // The end is pinned.
    ArcNodePutPair(pfPositions, m_ui8Segments, CVector3{0.0f, 0.0f, 0.5f}, side);

    if (m_ui8BranchSegments > 0) {
        // Lengths here are shares of the whole ribbon, which is 1 long. A draw of 0.5 with a
        // branch length of 0.4 gives 0.2, and a branch jitter of 0.25 then gives an amplitude of
        // 0.05, so short branches also stray less.
        const float fLength = CKVisualRandom::NextFraction() * pData->m_fBranchLength;
        const float fAmplitude = fLength * pData->m_fBranchJitter;
        CVector3 step;
        Vector3Scale(&step, &branchDirection, fLength / float(m_ui8BranchSegments));
        // Across the branch in the ribbon's plane (the ribbon lies in y = 0).
        const CVector3 across{-branchDirection.z, 0.0f, branchDirection.x};
        CVector3 branchSide;
        // The branch width is a factor on the ribbon's half width, not a width of its own.
        Vector3Scale(&branchSide, &across, pData->m_fBranchWidth * pData->m_fHalfWidth);
        CVector3 base = branchStart, q = branchStart;
        const bool bSigned = (pData->m_ui8DataFlags & CKElectricArcFxData::kFlagSignedBranch) != 0;
        for (uint32_t k = 0; k <= m_ui8BranchSegments; ++k) {
            // The ribbon holds pairs 0 to m_ui8Segments, so the branch starts one past them. Its
            // first pair sits on the branch point without any offset.
            ArcNodePutPair(pfPositions, m_ui8Segments + 1u + k, q, branchSide);
            Vector3AddInPlace(&base, &step);
            const float fR = bSigned ? CKVisualRandom::NextSigned() : CKVisualRandom::NextFraction();
            // The offset is taken from the straight line in base, not from the last q, so offsets
            // do not add up along the branch.
            Vector3AddScaled(&q, &base, &across, fR * fAmplitude);
        }
    }
    pGeometry->UnlockGeometry();
    PlaceBetweenEnds();
}

void CKElectricArcNodeFx::WriteTextureFrame(uint8_t a_ui8Frame) {
    if (m_ui8FrameCount == 0 || a_ui8Frame == 0) return;
    const float fFrame = 1.0f / float(m_ui8FrameCount);
    // Frames are stacked along v and counted from 1: frame 3 of 4 covers 0.5 to 0.75.
    const float fFirst = float(a_ui8Frame - 1) * fFrame;
    // Must give half of what RibbonVertices answers, since each pair is two vertices.
    const uint32_t ui32Pairs = uint32_t(m_ui8Segments) + 1u + (m_ui8BranchSegments ? m_ui8BranchSegments + 1u : 0u);
    CGeometry* pRibbon = arc_looks::Renderable(m_pNode, 0);
    if (KitGeometry* pMesh = arc_looks::WritableMesh(pRibbon, int32_t(2 * ui32Pairs), false, true);
        pMesh && KitGeometryLock(pMesh, KIT_GEOMETRY_LOCK_TEXCOORDS)) {
        float* pfUV = pMesh->m_apTexCoords[0];
        // The frame is mirrored on every other segment.
        for (uint32_t k = 0; k < ui32Pairs; ++k) {
            const float fV = fFirst + ((k & 1u) ? fFrame : 0.0f);
            float* pf = pfUV + 4 * k;
            pf[0] = 0.0f, pf[1] = fV, pf[2] = 1.0f, pf[3] = fV;
        }
        pRibbon->UnlockGeometry();
    }
    CGeometry* pQuads = arc_looks::Renderable(m_pNode, 1);
    if (KitGeometry* pMesh = arc_looks::WritableMesh(pQuads, kQuadVertices, false, true);
        pMesh && KitGeometryLock(pMesh, KIT_GEOMETRY_LOCK_TEXCOORDS)) {
        // Four vertices with two coordinates each; both quads show the same frame.
        const float afQuad[8] = {0.0f, fFirst, 0.0f, fFirst + fFrame, 1.0f, fFirst, 1.0f, fFirst + fFrame};
        for (uint32_t q = 0; q < 2; ++q) std::copy(afQuad, afQuad + 8, pMesh->m_apTexCoords[0] + 8 * q);
        pQuads->UnlockGeometry();
    }
}

void CKElectricArcNodeFx::PlaceBetweenEnds() {
    CSGLeaf* pLeaf = GetSceneNode();
    if (!pLeaf) return;
    CVector3 along, middle;
    Vector3Subtract(&along, &m_vEnd, &m_vStart);
    const float fDistance = Vector3Length(&along);
    Vector3Add(&middle, &m_vStart, &m_vEnd);
    // The mesh reaches from -0.5 to 0.5 on z, so it is centred on the midpoint and scaled by the
    // distance. Ends at x = 0 and x = 10 give a centre of 5 and reach 5 to each side.
    Vector3ScaleInPlace(&middle, 0.5f);
    CVector3 viewRight, viewUp, viewAt, right, up, at;
    arc_looks::GetViewRows(&viewRight, &viewUp, &viewAt);
    arc_looks::FaceView(along, viewRight, viewAt, &right, &up, &at);
    // Turning right and at together is a half turn about up, so the handedness of the rows is
    // kept. The ribbon's local start then lies at m_vEnd.
    if (Vector3Dot(&at, &viewRight) > 0.0f) {
        Vector3Negate(&right, &right);
        Vector3Negate(&at, &at);
    }
    const bool bWide = m_pArcData && (m_pArcData->m_ui8DataFlags & CKElectricArcFxData::kFlagWidthGrows);
    // With the flag the width scales too: a half width of 0.1 over a distance of 10 becomes 1.
    const CVector3 scale{bWide ? fDistance : 1.0f, 1.0f, fDistance};
    arc_looks::WriteScaledRows(pLeaf->GetModellingMatrix(), right, up, at, scale, middle);
    pLeaf->MarkChanged();
}

void CKElectricArcNodeFx::ApplyAlpha() { arc_looks::SetOpacity(m_pNode, m_ui8Alpha); }

// ---------------------------------------------------------------- life

void CKElectricArcNodeFx::Start() {
    m_ui8Flags &= ~kIdle;
    Unfreeze();
    RebuildRibbon();
    m_fElapsed = m_fReshapeTime = 0.0f;
    m_i16BranchPoint = kNoBranchPoint;
    const CKElectricArcFxData* pData = m_pArcData;
    // A frame beyond those the node's texture has is passed over, and the former coordinates stay.
    if (pData && m_ui8FrameCount >= pData->m_ui8Frame) {
        m_ui8Frame = pData->m_ui8Frame;
        WriteTextureFrame(m_ui8Frame);
    }
    m_fLife = 0.0f;
    if (pData) {
        m_fLife = pData->m_fLife;
        // A life of 2 with a variation of 0.5 falls between 1.5 and 2.5.
        if (pData->m_ui8DataFlags & CKElectricArcFxData::kFlagLifeVaries)
            m_fLife += pData->m_fLifeVariation * CKVisualRandom::NextSigned();
    }
    m_ui8Alpha = 0;
    m_fAlpha = 0.0f;
    // A fade-out longer than the life begins at once.
    m_fFadeOutStart = pData && pData->m_fFadeOutSpeed > 0.0f ? m_fLife - 255.0f / pData->m_fFadeOutSpeed : m_fLife;
    // Applied here because Update passes the opacity on only when the byte changes.
    ApplyAlpha();
}

void CKElectricArcNodeFx::End() {
    m_ui8Flags |= kIdle;
    Freeze();
}

void CKElectricArcNodeFx::Update(CKTimer* a_pFrame) {
    const float fStep = arc_looks::FrameStep(a_pFrame);
    m_fElapsed += fStep;
    const CKElectricArcFxData* pData = m_pArcData;
    // The data is tested before it is used below. A life of 0 or less ends at the first update.
    if (!pData || !(m_fElapsed < m_fLife)) {
        End();
        return;
    }
    m_fReshapeTime += fStep;
    if (m_i16BranchPoint == kNoBranchPoint)
        m_i16BranchPoint = int16_t(CKVisualRandom::NextFraction() * float(int32_t(m_ui8Segments) - 2) + 1.0f);
    if (m_fReshapeTime > pData->m_fReshapeInterval) {
        RebuildRibbon();
        // Set to 0 rather than lowered by the interval, so a long frame causes one reshape and
        // leaves no backlog.
        m_fReshapeTime = 0.0f;
    }
    // Done each frame, since the ends and the view can move between reshapes.
    PlaceBetweenEnds();

    // The opacity moves in floats: a slow fade adds less than one a frame.
    const uint8_t ui8Before = m_ui8Alpha;
    if (m_fElapsed < m_fFadeOutStart) {
        if (m_ui8Alpha < 255) m_fAlpha = std::min(255.0f, m_fAlpha + fStep * pData->m_fFadeInSpeed);
    } else if (m_fElapsed > m_fFadeOutStart && m_ui8Alpha > 0) {
        m_fAlpha = std::max(0.0f, m_fAlpha - fStep * pData->m_fFadeOutSpeed);
    }
    m_ui8Alpha = arc_looks::AlphaByte(m_fAlpha);
    // Slow fades leave the byte unchanged for several frames, which saves the walk over the
    // renderables.
    if (m_ui8Alpha != ui8Before) ApplyAlpha();
}
