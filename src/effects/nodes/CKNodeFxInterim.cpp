// Stand-in bodies of the effect node and data bases, until their own files land.
#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "effects/nodes/CKFxData.h"
#include "effects/nodes/CKNodeFx.h"
#include "graphics/scene/CSGLeaf.h"

// Reads the node reference whatever the kind, but the class's fields only for kind 0. A reference
// that is cut short is refused before m_pNode changes.
int CKNodeFx::Load(CKStream* a_pStream, int a_iKind) {
    CKObject* pNode = nullptr;
    StreamReadObjectRef(a_pStream, &pNode);
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "effect node", "the record ends inside its scene node");
    m_pNode = pNode;
    return a_iKind == 0 ? LoadFields(a_pStream, a_iKind) : 1;
}

int CKNodeFx::Save(CKStream* a_pStream, int a_iKind) {
    StreamWriteObjectRef(a_pStream, m_pNode);
    // Same condition as in Load; fields written for another kind would stay unread in the stream.
    if (a_iKind == 0) SaveFields(a_pStream, a_iKind);
    return 1;
}

int CKNodeFx::Notify(int a_iCode) {
    if (m_pNode) m_pNode->Notify(a_iCode);
    return 1;
}

void CKNodeFx::Release() { m_pNode = nullptr; }

// A caller that is not the owner changes nothing. End is not called, so the effect itself goes on.
void CKNodeFx::Release(void* a_pOwner) {
    if (!IsOwnedBy(a_pOwner)) return;
    m_ui8Flags &= ~kOwned;
    m_pOwner = nullptr;
}

void CKNodeFx::Stop(void* a_pOwner) {
    if (!IsOwnedBy(a_pOwner)) return;
    m_ui8Flags &= ~kOwned;
    // Runs with the Owned flag already cleared but the owner key still set.
    End();
    m_pOwner = nullptr;
}

int CKNodeFx::SetFxData(CKFxDataInterface* a_pData) {
    m_pFxData = a_pData;
    return 1;
}

int CKNodeFx::Play(CKFxDataInterface* a_pData, void* a_pOwner) {
    const int iResult = SetFxData(a_pData);
    m_pOwner = a_pOwner;
    return iResult;
}

void CKNodeFx3d::Unfreeze() {
    // Without a scene leaf there is nothing to unfreeze, and the kind test must precede the cast.
    if (m_pNode && m_pNode->IsKindOf(CSGLeaf::kClassId)) static_cast<CSGLeaf*>(m_pNode)->SetFrozen(false);
}

void CKNodeFx3d::Freeze() {
    if (m_pNode && m_pNode->IsKindOf(CSGLeaf::kClassId)) static_cast<CSGLeaf*>(m_pNode)->SetFrozen(true);
}

int CKFxData::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // Read only to move past the tag; its value is not compared.
    a_pStream->ReadU32();
    const uint8_t ui8Variant = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "effect data", "the record ends inside its prefix");
    if (!LoadFields(a_pStream)) return 1;
    m_ui8Variant = ui8Variant;
    return 1;
}

int CKFxData::Save(CKStream* a_pStream, int a_iKind) {
    // Other kinds write nothing, matching Load, which reads nothing for them.
    if (a_iKind != 0) return 1;
    a_pStream->WriteU32(kTag);
    a_pStream->WriteU8(m_ui8Variant);
    SaveFields(a_pStream);
    return 1;
}

int CKFxData::PlaySelf() {
    // The data is both what gets played and the borrower's key. The result is dropped, so the
    // caller does not learn whether a node was found.
    BorrowFxNode(this, this, false);
    return 0;
}
