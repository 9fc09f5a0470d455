/*
 * Hangs a child node on a hot spot, on a bone or plainly under a node, and later returns it to the
 * parent it came from. Start records the child's sector, matrix and bone, then picks a way to hang
 * it; the attach steps take it off its parent and note in m_ui8Hold which way was used. Detach
 * reads that hold to undo it with the matching call, so whatever takes the child must also set the
 * hold. Stop, Reset and a repeated Start all go through Detach, which does nothing without a hold.
 */
#include "scripting/cinematics/blocs/CKAttachObjectsCinematicBloc.h"

#include "core/io/CKStreamRefs.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKSector.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/CSGBranch.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "scripting/cinematics/blocs/ActorBlocSupport.h"
#include "scripting/cinematics/blocs/CinematicBlocStreams.h"

K_REGISTER_CLASS(CKAttachObjectsCinematicBloc);

namespace {

constexpr const char* kAttachRecord = "attach cinematic bloc";

// The scene root a node of the sector goes back under: the level's sector root, or the
// common sector scene for the common sector.
CSGBranch* AttachBlocSectorRoot(int32_t a_i32Sector) {
    CKObject* pRoot = nullptr;
    // kNoSector (-2) stands for the common sector; another negative index, such as -1, fails both
    // tests and gives no root, as does a missing level or sector.
    if (a_i32Sector == CKAttachObjectsCinematicBloc::kNoSector) {
        pRoot = CKYellowPages::GetCommonSectorScene();
    } else if (CKLevel* pLevel = CKYellowPages::GetLevel(); pLevel && a_i32Sector >= 0) {
        CKSector* pSector = pLevel->GetSector(a_i32Sector);
        pRoot = pSector ? pSector->m_pSceneRoot : nullptr;
    }
    return pRoot && pRoot->IsKindOf(CSGBranch::kClassId) ? static_cast<CSGBranch*>(pRoot) : nullptr;
}

// Replaces the translation and keeps the rest of the modelling matrix. The matrix is written in
// place, so the node has to be told through MarkChanged.
void AttachBlocSetPosition(CSGLeaf* a_pNode, const CVector3* a_pPosition) {
    MatrixSetPos(a_pNode->GetModellingMatrix(), a_pPosition);
    a_pNode->MarkChanged();
}

}  // namespace

CKAttachObjectsCinematicBloc::CKAttachObjectsCinematicBloc() {
    m_SavedPlacement.SetIdentity();
    m_BonePlacement.SetIdentity();
}

int CKAttachObjectsCinematicBloc::Notify(int a_iCode) {
    actorbloc::RegisterForSaving(this, a_iCode);
    if (m_pChild && !m_pChild->m_pParent) m_pChild->Notify(a_iCode);
    if (m_pHotSpot) m_pHotSpot->Notify(a_iCode);
    return 1;
}

int CKAttachObjectsCinematicBloc::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    WriteHead(a_pStream);
    StreamWriteObjectRef(a_pStream, m_pChild);
    StreamWriteObjectRef(a_pStream, m_pPreviousParent);
    StreamWriteObjectRef(a_pStream, m_pTargetNode);
    a_pStream->WriteU8(m_ui8BoneOption);
    a_pStream->WriteU32(m_ui32Bone);
    for (const CVector3* p : {&m_AttachPosition, &m_PreviousPosition}) {
        a_pStream->WriteF32(p->x);
        a_pStream->WriteF32(p->y);
        a_pStream->WriteF32(p->z);
    }
    a_pStream->WriteU8(m_ui8RestoreOption);
    a_pStream->WriteU8(m_ui8HotSpotOption);
    m_BonePlacement.Write(a_pStream);
    StreamWriteObjectRef(a_pStream, m_pHotSpot);
    return 1;
}

int CKAttachObjectsCinematicBloc::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) {
        SHead head;
        const int iHead = ReadHead(a_pStream, &head);
        if (iHead != 1) return iHead;
        CKObject* pChild = StreamReadResolvedRef(a_pStream);
        CKObject* pPrevious = StreamReadResolvedRef(a_pStream);
        CKObject* pTarget = StreamReadResolvedRef(a_pStream);
        const uint8_t ui8BoneOption = a_pStream->ReadU8();
        const uint32_t ui32Bone = a_pStream->ReadU32();
        float af[6];
        a_pStream->ReadF32s(af, 6);
        const uint8_t ui8Restore = a_pStream->ReadU8();
        const uint8_t ui8HotSpotOption = a_pStream->ReadU8();
        CMatrix bonePlacement;
        bonePlacement.SetIdentity();
        bonePlacement.Read(a_pStream);
        CKObject* pHotSpot = StreamReadResolvedRef(a_pStream);
        // Everything is read into locals and checked before the first member changes, so a refused
        // record leaves the child, the parents and the options as they were.
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kAttachRecord, "the record ends early");
        if (!cinematic_blocs::IsNoneOrKind(pChild, CSGLeaf::kClassId) ||
            !cinematic_blocs::IsNoneOrKind(pPrevious, CSGBranch::kClassId) ||
            !cinematic_blocs::IsNoneOrKind(pTarget, CSGBranch::kClassId) ||
            !cinematic_blocs::IsNoneOrKind(pHotSpot, CSGHotSpot::kClassId))
            return RefuseRecord(a_pStream, kAttachRecord, "a child, parent, target node or hot spot of another class");
        // Bones 0 to 254 pass. Staying below 255 also lets AttachToBone narrow the value to
        // uint8_t without loss: 256 would become bone 0.
        if (ui32Bone >= kNoBone)
            return RefuseRecord(a_pStream, kAttachRecord, "bone %u is past the last bone", ui32Bone);
        for (float f : af)
            if (!actorbloc::IsFinite(f))
                return RefuseRecord(a_pStream, kAttachRecord, "a position that is not a number");
        TakeHead(head);
        m_pChild = static_cast<CSGLeaf*>(pChild);
        m_pPreviousParent = static_cast<CSGBranch*>(pPrevious);
        m_pTargetNode = static_cast<CSGBranch*>(pTarget);
        m_ui8BoneOption = ui8BoneOption;
        m_ui32Bone = ui32Bone;
        m_AttachPosition = CVector3{af[0], af[1], af[2]};
        m_PreviousPosition = CVector3{af[3], af[4], af[5]};
        m_ui8RestoreOption = ui8Restore;
        m_ui8HotSpotOption = ui8HotSpotOption;
        m_BonePlacement = bonePlacement;
        m_pHotSpot = static_cast<CSGHotSpot*>(pHotSpot);
        m_SavedPlacement.SetIdentity();
        m_ui8Hold = HOLD_NONE;
    }
    // Done for the other kinds too: after a load that is not refused, the bloc is neither active
    // nor finished.
    m_ui32Flags &= ~(kFlagFinished | kFlagActive);
    return 1;
}

// An actor record wins over the target node: with one set, the target is no fallback even if
// GetActorNode gives null, so callers test the result.
CSGBranch* CKAttachObjectsCinematicBloc::GetHolder() const {
    return m_pActor ? GetActorNode() : m_pTargetNode;
}

void CKAttachObjectsCinematicBloc::Start() {
    // A bloc refused by the once rule or the claim does not take the child: nothing would
    // ever give it back.
    if (m_ui8Hold != HOLD_NONE) Detach();
    const bool bEntered = StartCommon();
    // Recorded while the child still hangs in its old place: attaching rewrites its matrix, and
    // Detach needs the sector when no previous parent is known.
    m_i32SectorIndex = m_pChild ? m_pChild->GetSectorIndex() : kNoSector;
    if (m_pChild) {
        m_SavedPlacement = *m_pChild->GetModellingMatrix();
        m_ui8PreviousBone = m_pChild->m_ui8BoneIndex;
    }
    if (!bEntered) return;
    const bool bParent = m_pActor || m_pTargetNode;
    // Hot spot first, then bone, then plain. This test wants option 1, but Attach accepts any
    // nonzero one: with a hot spot, hot-spot option 2 and bone option 0, the last attach branch
    // still ends on the hot spot, while bone option 1 would send the child to the bone.
    if (m_ui8HotSpotOption == 1 && bParent && m_pHotSpot && m_pChild)
        Attach();
    else if (m_ui8BoneOption == 1 && bParent && m_pChild)
        AttachToBone();
    else if (bParent && m_pChild)
        Attach();
    else
        Finish();
}

void CKAttachObjectsCinematicBloc::TakeFromParent() {
    CSGBranch* pParent = m_pChild->m_pParent;
    // A child without a parent keeps the previous parent and position already stored, from the
    // record or an earlier take, and Detach uses those.
    if (!pParent) return;
    m_pPreviousParent = pParent;
    pParent->RemoveChild(m_pChild);
    m_PreviousPosition = m_pChild->GetModellingMatrix()->m_Pos;
}

void CKAttachObjectsCinematicBloc::Attach() {
    if (m_pHotSpot && ((!m_pActor && !m_pTargetNode) || m_ui8HotSpotOption)) {
        // Held even when the hot spot cannot take it, so that the stop gives it back.
        TakeFromParent();
        m_pHotSpot->Attach(m_pChild);
        m_ui8Hold = HOLD_HOT_SPOT;
        return;
    }
    CSGBranch* pHolder = GetHolder();
    // Without a holder the child stays where it is and the hold stays none, so a later Detach
    // leaves it alone.
    if (!pHolder) return;
    TakeFromParent();
    pHolder->AddChild(m_pChild);
    AttachBlocSetPosition(m_pChild, &m_AttachPosition);
    m_ui8Hold = HOLD_PLAIN;
}

void CKAttachObjectsCinematicBloc::AttachToBone() {
    CSGBranch* pHolder = GetHolder();
    if (!pHolder) return;
    TakeFromParent();
    // On a node without bones the child hangs on the node itself.
    if (pHolder->IsKindOf(CAnimatedNode::kClassId) &&
        static_cast<CAnimatedNode*>(pHolder)->AttachToBone(static_cast<uint8_t>(m_ui32Bone), m_pChild)) {
        m_ui8Hold = HOLD_BONE;
    } else {
        pHolder->AddChild(m_pChild);
        m_ui8Hold = HOLD_PLAIN;
    }
    AttachBlocSetPosition(m_pChild, &m_AttachPosition);
    m_pChild->SetMatrix(&m_BonePlacement);
}

// The result of the wait is ignored: the child has been hanging since Start, and there is no later
// step to hold back.
void CKAttachObjectsCinematicBloc::Update(CKTimer*) { CheckSequenceWait(); }

// Detach runs even when the bloc is not active: the hold, not the active flag, tells whether the
// child must go back.
void CKAttachObjectsCinematicBloc::Stop() {
    if (IsActive()) End();
    Detach();
    Finish();
}

void CKAttachObjectsCinematicBloc::Reset() {
    CKCinematicBloc::Reset();
    Detach();
}

void CKAttachObjectsCinematicBloc::Detach() {
    const uint8_t ui8Hold = m_ui8Hold;
    // Cleared before the work, so a second call finds HOLD_NONE and returns.
    m_ui8Hold = HOLD_NONE;
    if (ui8Hold == HOLD_NONE || !m_pChild) return;
    CSGLeaf* pChild = m_pChild;
    // Where the child stands in the world now: off its holder, its own matrix says it.
    pChild->UpdateWorldMatrix();
    const CMatrix world = *pChild->GetWorldMatrix();
    // The holder is looked up again, not remembered, and the matching release is used if the child
    // still hangs there. A child its hot spot did not take has no parent, so both removals are
    // skipped and it goes straight to being put back.
    CSGBranch* pHolder = ui8Hold == HOLD_HOT_SPOT ? (m_pHotSpot ? m_pHotSpot->m_pTarget : nullptr) : GetHolder();
    if (pChild->m_pParent && pChild->m_pParent == pHolder) {
        if (ui8Hold == HOLD_HOT_SPOT)
            m_pHotSpot->Detach(pChild);
        else if (ui8Hold == HOLD_BONE && pHolder->IsKindOf(CAnimatedNode::kClassId))
            static_cast<CAnimatedNode*>(pHolder)->DetachFromBone(pChild);
        else
            pHolder->RemoveChild(pChild);
    }
    // Something else took it meanwhile: it leaves that parent.
    if (pChild->m_pParent) pChild->m_pParent->RemoveChild(pChild);
    // Modelling and world matrix are made equal, which is right just while the child has no
    // parent; it gets one again below.
    pChild->SetMatrix(&world);
    pChild->GetWorldMatrix()->Copy(&world);

    // With no previous parent the child goes under its sector's root. Otherwise a child that hung
    // on bone 7 of an animated node is offered to bone 7 again, and if that fails, or the bone was
    // 255, it goes plainly under the parent.
    if (!m_pPreviousParent) {
        if (CSGBranch* pRoot = AttachBlocSectorRoot(m_i32SectorIndex)) pRoot->AddChildKeepWorld(pChild);
    } else if (m_ui8PreviousBone == kNoBone || !m_pPreviousParent->IsKindOf(CAnimatedNode::kClassId) ||
               !static_cast<CAnimatedNode*>(m_pPreviousParent)->AttachToBoneKeepWorld(m_ui8PreviousBone, pChild)) {
        m_pPreviousParent->AddChildKeepWorld(pChild);
    }
    // Without this option the child keeps the world placement it had when released. Option 1
    // brings back the matrix from Start, then sets m_PreviousPosition; it must follow the
    // re-parenting, which works from the world placement.
    if (m_ui8RestoreOption == 1) {
        pChild->SetMatrix(&m_SavedPlacement);
        AttachBlocSetPosition(pChild, &m_PreviousPosition);
    }
}
