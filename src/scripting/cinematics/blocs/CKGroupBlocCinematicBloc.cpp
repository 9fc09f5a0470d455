/*
 * Runs a set of cinematic nodes as one bloc. Start sends the entry node through the scene's chain
 * of starts, the children then run as ordinary nodes of the scene, and Update watches the exit
 * node's finished bit to end the group. Finish, Stop and Reset bring down children that are still
 * active and keep two shared states in order: the children's propagates bits and the scene's
 * active list. The group owns the array of child pointers but not the nodes in it.
 */
#include "scripting/cinematics/blocs/CKGroupBlocCinematicBloc.h"

#include <memory>

#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "scripting/cinematics/CKCinematicScene.h"
#include "scripting/cinematics/blocs/CinematicBlocStreams.h"

K_REGISTER_CLASS(CKGroupBlocCinematicBloc);

namespace {
constexpr const char* kGroupBlocRecord = "cinematic group bloc";
}  // namespace

CKGroupBlocCinematicBloc::~CKGroupBlocCinematicBloc() { Release(); }

// Frees the array only, not the nodes. The count goes to 0 with the pointer, so the child loops do
// nothing afterwards and a second call is harmless.
void CKGroupBlocCinematicBloc::Release() {
    delete[] m_ppChildren;
    m_ppChildren = nullptr;
    m_ui32ChildCount = 0;
}

int CKGroupBlocCinematicBloc::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    if (a_ui16Message == kMsgStop) {
        Stop();
        return 0;
    }
    return CKCinematicBloc::HandleMessage(a_ui16Message, a_pParam);
}

int CKGroupBlocCinematicBloc::Notify(int a_iCode) {
    cinematic_blocs::RegisterForSaving(this, a_iCode);
    // If group A holds B and B holds A, A notifies B, B notifies A, and that second visit returns
    // here instead of recursing for ever. Registration comes before the guard, so it happens on
    // every visit.
    if (m_bPassing) return 1;
    m_bPassing = true;
    for (uint32_t i = 0; i < m_ui32ChildCount; ++i) m_ppChildren[i]->Notify(a_iCode);
    m_bPassing = false;
    return 1;
}

int CKGroupBlocCinematicBloc::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    WriteHead(a_pStream);
    a_pStream->WriteU32(m_ui32ChildCount);
    StreamWriteObjectRefs(a_pStream, reinterpret_cast<CKObject* const*>(m_ppChildren), m_ui32ChildCount);
    StreamWriteObjectRef(a_pStream, m_pEntry);
    StreamWriteObjectRef(a_pStream, m_pExit);
    return 1;
}

// The new array stays in a unique_ptr until all checks pass, so a refused record frees it and
// leaves the old children in place.
int CKGroupBlocCinematicBloc::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) {
        SHead head;
        const int iResult = ReadHead(a_pStream, &head);
        if (iResult != 1) return iResult;
        uint32_t ui32Count = 0;
        std::unique_ptr<CKObject*[]> children;
        if (!cinematic_blocs::ReadRefArray(a_pStream, &ui32Count, &children))
            return RefuseRecord(a_pStream, kGroupBlocRecord, "%u children that the record cannot hold", ui32Count);
        CKObject* pEntry = StreamReadResolvedRef(a_pStream);
        CKObject* pExit = StreamReadResolvedRef(a_pStream);
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kGroupBlocRecord, "the record ends early");
        const bool bResolved = a_pStream->GetReferenceResolver() != nullptr;
        // With a resolver a null child is refused too, because the loops over m_ppChildren use
        // each entry without a test. The entry and exit may be null.
        for (uint32_t i = 0; bResolved && i < ui32Count; ++i)
            if (!children[i] || !children[i]->IsKindOf(CKCinematicNode::kClassId))
                return RefuseRecord(a_pStream, kGroupBlocRecord, "child %u names no cinematic node", i);
        if (!cinematic_blocs::IsNoneOrKind(pEntry, CKCinematicNode::kClassId) ||
            !cinematic_blocs::IsNoneOrKind(pExit, CKCinematicNode::kClassId))
            return RefuseRecord(a_pStream, kGroupBlocRecord, "an entry or exit that names no cinematic node");
        TakeHead(head);
        Release();
        // Without a resolver the children name nothing: none are kept.
        m_ui32ChildCount = bResolved ? ui32Count : 0;
        m_ppChildren = bResolved ? reinterpret_cast<CKCinematicNode**>(children.release()) : nullptr;
        m_pEntry = static_cast<CKCinematicNode*>(pEntry);
        m_pExit = static_cast<CKCinematicNode*>(pExit);
    }
    m_ui32Flags &= ~(kFlagFinished | kFlagActive);
    return 1;
}

void CKGroupBlocCinematicBloc::Prepare() {
    // Shares m_bPassing with Notify, so an entry node that leads back to this group is not
    // prepared again.
    if (!m_pEntry || m_bPassing) return;
    m_bPassing = true;
    m_pEntry->Prepare();
    m_bPassing = false;
}

void CKGroupBlocCinematicBloc::SetChildrenPropagate(bool a_bOn) {
    for (uint32_t i = 0; i < m_ui32ChildCount; ++i) {
        if (a_bOn)
            m_ppChildren[i]->m_ui32Flags |= kFlagPropagates;
        else
            m_ppChildren[i]->m_ui32Flags &= ~kFlagPropagates;
    }
}

void CKGroupBlocCinematicBloc::Start() {
    StartCommon();
    // A finished bit left from an earlier run would make Update end the group at once.
    if (m_pExit) m_pExit->m_ui32Flags &= ~kFlagFinished;
    // Through the scene's chain of starts: groups that enter each other end.
    StartInChain(m_pEntry, false);
    SetChildrenPropagate(true);
}

void CKGroupBlocCinematicBloc::Update(CKTimer*) {
    if (!CheckSequenceWait()) return;
    // An exit with successors hands the graph on: the group does not end by itself then.
    if (m_pExit && (m_pExit->m_ui32Flags & kFlagFinished) && m_pExit->m_ui16FirstStartSuccessor == kNoSuccessor &&
        m_pExit->m_ui16FirstStopSuccessor == kNoSuccessor)
        Finish();
}

void CKGroupBlocCinematicBloc::Finish() {
    // Makes a second call harmless, such as one caused by a child while the group is already
    // ending.
    if (!IsActive()) return;
    End();
    for (uint32_t i = 0; i < m_ui32ChildCount; ++i)
        if (m_ppChildren[i]->IsActive()) m_ppChildren[i]->Reset();
    SetChildrenPropagate(true);
    if (!m_pScene) return;
    if (m_pExit) m_pScene->RemoveActiveNode(m_pExit);
    // A reset node only forgets that it is active: the nodes it left behind in the scene's
    // list would be updated for ever and keep the scene from running out of nodes.
    CKCinematicNode* pNode = m_pScene->m_pActiveList;
    // The successor is read before the node is removed, since removal may change its link. The
    // walk covers the scene's whole list, not just this group's children, and the limit bounds it
    // should the list loop.
    for (uint32_t ui32Left = cinematic_blocs::kActiveWalkLimit; pNode && ui32Left > 0; --ui32Left) {
        CKCinematicNode* pNext = pNode->m_pNextActive;
        if (!pNode->IsActive()) m_pScene->RemoveActiveNode(pNode);
        pNode = pNext;
    }
}

void CKGroupBlocCinematicBloc::Stop() {
    if (IsActive()) End();
    // The inner graph stops where it is: no child passes on to its successors.
    for (uint32_t i = 0; i < m_ui32ChildCount; ++i) {
        CKCinematicNode* pChild = m_ppChildren[i];
        if (!pChild->IsActive()) continue;
        // Has to come before the child's Stop, so that its end starts no successor.
        pChild->m_ui32Flags &= ~kFlagPropagates;
        pChild->Stop();
    }
    Finish();
}

void CKGroupBlocCinematicBloc::Reset() {
    // Cleared before the children are reset: a child group that holds this one then finds it
    // inactive and does not reset it again.
    m_ui32Flags &= ~kFlagActive;
    for (uint32_t i = 0; i < m_ui32ChildCount; ++i)
        if (m_ppChildren[i]->IsActive()) m_ppChildren[i]->Reset();
    SetChildrenPropagate(true);
}
