/*
 * Reads and writes the hook record, enters active hooks in the mechanism group's registry and
 * paints the highlight. The record functions are static and take a CKHookRoot, so hooks outside
 * this class can share them. Activation and deactivation look the group up at each call and do
 * nothing when there is none. The switch command ends in the virtual SetOn, which is empty here,
 * so a derived hook has to give it its effect.
 */
#include "gameplay/CKHook.h"

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/CKGrpMecaBase.h"
#include "graphics/render/CGeometry.h"
#include "graphics/scene/CNode.h"

namespace {

// The kind of a reference read without the resolver's own check.
template <class T>
bool TakeRef(CKObject* a_pObject, T** a_ppOut) {
    // Null counts as a valid reference and is passed on; an object of another kind is refused
    // before the unchecked cast, leaving the output unwritten.
    if (a_pObject && !StreamObjectIsKindOf(a_pObject, T::kClassId)) return false;
    *a_ppOut = static_cast<T*>(a_pObject);
    return true;
}

}  // namespace

void CKHook::Release() { ReleaseRuntime(); }

int CKHook::NotifyNode(CKHookRoot* a_pHook, int a_iCode) {
    if (a_iCode >= 4 && a_iCode <= 6) return 1;
    if (a_pHook->m_pNode) a_pHook->m_pNode->Notify(a_iCode);
    return 1;
}

int CKHook::Notify(int a_iCode) { return NotifyNode(this, a_iCode); }

// Writes nothing yet reports success; a derived hook that needs its record saved calls
// SaveHookRecord itself.
int CKHook::Save(CKStream*, int) { return 1; }

// Copies the pointers, not what they point at, and must be built before LoadHookRecord overwrites
// the fields.
CKHook::SHookFields::SHookFields(const CKHookRoot* a_pHook)
    : m_ui32Flags(a_pHook->m_ui32Flags),
      m_i32ActivationId(a_pHook->m_i32ActivationId),
      m_pNextMember(a_pHook->m_pNextMember),
      m_pNextInGroup(a_pHook->m_pNextInGroup),
      m_pOwner(a_pHook->m_pOwner),
      m_pNode(a_pHook->m_pNode) {}

void CKHook::SHookFields::Restore(CKHookRoot* a_pHook) const {
    a_pHook->m_ui32Flags = m_ui32Flags;
    a_pHook->m_i32ActivationId = m_i32ActivationId;
    a_pHook->m_pNextMember = m_pNextMember;
    a_pHook->m_pNextInGroup = m_pNextInGroup;
    a_pHook->m_pOwner = m_pOwner;
    a_pHook->m_pNode = m_pNode;
}

int CKHook::LoadHookRecord(CKHookRoot* a_pHook, CKStream* a_pStream, int a_iKind) {
    // Other kinds consume nothing from the stream and count as success.
    if (a_iKind != 0) return 1;
    const uint32_t ui32Flags = a_pStream->ReadU32();
    const int32_t i32Activation = a_pStream->ReadI32();
    CKEntity *pNextMember = nullptr, *pNextInGroup = nullptr, *pOwner = nullptr;
    CNode* pNode = nullptr;
    StreamReadRef(a_pStream, &pNextMember);
    StreamReadRef(a_pStream, &pNextInGroup);
    // The owner and the node come as one array of two references.
    CKObject* apRefs[2] = {nullptr, nullptr};
    StreamReadObjectRefs(a_pStream, apRefs, 2);
    // A wrong kind is turned into a read error on the stream, so it takes the same refusal as a
    // short read.
    if (!TakeRef(apRefs[0], &pOwner) || !TakeRef(apRefs[1], &pNode)) a_pStream->SetReadError();
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, "hook", "short read, or a reference to something of another kind");
    // Reached only when the whole record was read, so a refusal above leaves the hook unchanged.
    a_pHook->m_ui32Flags = ui32Flags;
    a_pHook->m_i32ActivationId = i32Activation;
    a_pHook->m_pNextMember = pNextMember;
    a_pHook->m_pNextInGroup = pNextInGroup;
    a_pHook->m_pOwner = pOwner;
    a_pHook->m_pNode = pNode;
    return 1;
}

void CKHook::SaveHookRecord(const CKHookRoot* a_pHook, CKStream* a_pStream) {
    a_pStream->WriteU32(a_pHook->m_ui32Flags);
    a_pStream->WriteI32(a_pHook->m_i32ActivationId);
    StreamWriteObjectRef(a_pStream, a_pHook->m_pNextMember);
    StreamWriteObjectRef(a_pStream, a_pHook->m_pNextInGroup);
    // Owner first, then node: LoadHookRecord tells the two apart by position alone.
    CKObject* const apRefs[2] = {a_pHook->m_pOwner, a_pHook->m_pNode};
    StreamWriteObjectRefs(a_pStream, apRefs, 2);
}

int CKHook::Load(CKStream* a_pStream, int a_iKind) { return LoadHookRecord(this, a_pStream, a_iKind); }

int CKHook::AfterLoad(int a_iKind) {
    CKEntity::AfterLoad(a_iKind);
    return 1;
}

int CKHook::OnCommand(void* a_pCommand) {
    const auto* pCommand = static_cast<const Command*>(a_pCommand);
    // The answer 0 means the command was not handled. For kind 1, a value of 1 calls SetOn(true),
    // while 0 or 2 calls SetOn(false). The pointer is cast unchecked, so it must really lead to a
    // Command.
    if (!pCommand || pCommand->m_i32Kind != kSwitchCommand) return 0;
    SetOn(pCommand->m_i32Value == 1);
    return 1;
}

CKGrpMecaBase* CKHook::GetMecaGroup() {
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    CKObject* pGroup = pGame ? pGame->GetMecaGroup() : nullptr;
    return pGroup && pGroup->IsKindOf(CKGrpMecaBase::kClassId) ? static_cast<CKGrpMecaBase*>(pGroup) : nullptr;
}

void CKHook::OnActivate() {
    // A repeated activation is harmless, since the registry does not list a hook twice.
    if (CKGrpMecaBase* pGroup = GetMecaGroup()) pGroup->RegisterActive(this);
}

void CKHook::OnDeactivate() {
    if (CKGrpMecaBase* pGroup = GetMecaGroup()) pGroup->UnregisterActive(this);
}

uint32_t CKHook::NodeStateOf(const CKHookRoot* a_pHook) {
    // A hook without a node answers 0, which callers cannot tell from a node whose state bits are
    // 0.
    return a_pHook->m_pNode ? (a_pHook->m_pNode->m_ui32Flags >> kNodeStateShift) & kNodeStateMask : 0;
}

uint32_t CKHook::GetNodeState() { return NodeStateOf(this); }

void CKHook::SetHighlight(CSGLeaf* a_pNode, float a_fAmount) {
    if (!a_pNode) return;
    // The amount works as a switch and not as a strength: 0.1 and 1.0 give the same red.
    const CColor colour = a_fAmount != 0.0f ? CColor{0xFF, 0x00, 0x00, 0xFF} : CColor{0xFF, 0xFF, 0xFF, 0xFF};
    if (a_pNode->IsKindOf(CNode::kClassId)) {
        for (CGeometry* p = static_cast<CNode*>(a_pNode)->m_pFirstRenderable; p; p = p->m_pNextGeometry) {
            p->m_Colour = colour;
            // Both colours have an alpha of 255, so this passes false either way.
            p->SetTranslucent(colour.a < 255);
        }
    }
    // Not an else branch: an object that answers to both kinds has its own renderables painted and
    // its children visited. The recursive call is virtual, so an override also handles the
    // children.
    if (a_pNode->IsKindOf(CSGBranch::kClassId))
        for (CSGLeaf* pChild = static_cast<CSGBranch*>(a_pNode)->m_pFirstChild; pChild; pChild = pChild->m_pNext)
            SetHighlight(pChild, a_fAmount);
}
