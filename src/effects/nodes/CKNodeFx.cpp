/*
 * Gives the effect nodes their common record, ownership and freezing. Play stores the data and the
 * owner key but starts nothing itself. Release and Stop act only for the current owner, and Stop
 * also ends the effect. A 3D node is frozen through its scene leaf, a 2D one by taking it out of
 * the overlay scene.
 */
#include "effects/nodes/CKNodeFx.h"

#include "core/interfaces/CKManager2dInterface.h"
#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/scene/CSGLeaf.h"

namespace {
constexpr const char* kNodeFxRecord = "effect node";

// Null without a 2D manager; Unfreeze and Freeze then do nothing.
CKScene2dInterface* NodeFxOverlayScene() {
    CKManager2dInterface* pManager = CKYellowPages::GetManager2d();
    return pManager ? pManager->GetOverlayScene() : nullptr;
}
}  // namespace

// ---------------------------------------------------------------- CKNodeFx

int CKNodeFx::Load(CKStream* a_pStream, int a_iKind) {
    CKObject* pNode = nullptr;
    StreamReadObjectRef(a_pStream, &pNode);
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, kNodeFxRecord, "class %d: the record is cut short", GetFxClassId());
    // A record without a node passes; only an object of a kind the class cannot use is refused.
    if (pNode && !AcceptsNode(pNode))
        return RefuseRecord(a_pStream, kNodeFxRecord,
                            "class %d: the node reference names an object of category %u, class %u", GetFxClassId(),
                            pNode->GetCategory(), pNode->GetClassIndex());
    // The class's fields may need the node; a refused record puts the old one back.
    CKObject* pPrevious = m_pNode;
    m_pNode = pNode;
    const int iResult = LoadFields(a_pStream, a_iKind);
    if (iResult != 1) m_pNode = pPrevious;
    return iResult;
}

int CKNodeFx::Save(CKStream* a_pStream, int a_iKind) {
    StreamWriteObjectRef(a_pStream, m_pNode);
    SaveFields(a_pStream, a_iKind);
    return 1;
}

int CKNodeFx::Notify(int a_iCode) {
    if (m_pNode) m_pNode->Notify(a_iCode);
    return 1;
}

void CKNodeFx::Release() { m_pNode = nullptr; }

// Gives the node back without calling End, so the effect can run on unowned.
void CKNodeFx::Release(void* a_pOwner) {
    if (!IsOwnedBy(a_pOwner)) return;
    m_ui8Flags &= ~kOwned;
    m_pOwner = nullptr;
}

void CKNodeFx::Stop(void* a_pOwner) {
    if (!IsOwnedBy(a_pOwner)) return;
    // The Owned flag falls before End, while the owner key stays readable until End has returned.
    m_ui8Flags &= ~kOwned;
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

// ---------------------------------------------------------------- CKNodeFx3d

CSGLeaf* CKNodeFx3d::GetSceneNode() const {
    // m_pNode is a plain CKObject, so the kind test is what makes the static_cast valid.
    return m_pNode && m_pNode->IsKindOf(CSGLeaf::kClassId) ? static_cast<CSGLeaf*>(m_pNode) : nullptr;
}

bool CKNodeFx3d::AcceptsNode(const CKObject* a_pNode) const { return a_pNode->IsKindOf(CSGLeaf::kClassId); }

void CKNodeFx3d::Unfreeze() {
    if (CSGLeaf* pLeaf = GetSceneNode()) pLeaf->SetFrozen(false);
}

void CKNodeFx3d::Freeze() {
    if (CSGLeaf* pLeaf = GetSceneNode()) pLeaf->SetFrozen(true);
}

// ---------------------------------------------------------------- CKNodeFx2d

void CKNodeFx2d::Unfreeze() {
    CKScene2dInterface* pScene = NodeFxOverlayScene();
    if (pScene && m_pNode) pScene->Append(m_pNode);
}

void CKNodeFx2d::Freeze() {
    CKScene2dInterface* pScene = NodeFxOverlayScene();
    if (pScene && m_pNode) pScene->Remove(m_pNode);
}

void CKNodeFx2d::Start() {
    m_ui8Flags &= ~kIdle;
    m_ui8Flags |= kOwned;
}

// Leaves m_pOwner set; when Stop is the caller, it clears the key afterwards.
void CKNodeFx2d::End() {
    m_ui8Flags &= ~kOwned;
    m_ui8Flags |= kIdle;
}
