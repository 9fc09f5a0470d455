/*
 * Reads an item's value and object reference behind the hook's own record, and shows or hides the
 * item by unfreezing or freezing its node.
 */
#include "gameplay/beacons/CKHkItemBase.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "graphics/scene/CNode.h"

int CKHkItemBase::Load(CKStream* a_pStream, int a_iKind) {
    CKHook::Load(a_pStream, a_iKind);
    if (a_iKind != 0) return 1;
    m_ui32Value = a_pStream->ReadU32();
    CKObject* pRef = nullptr;
    StreamReadObjectRef(a_pStream, &pRef);
    // Stored before the error check, so a refused record may leave fields changed.
    m_pRef = pRef;
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "item hook", "short read");
    return 1;
}

void CKHkItemBase::ShowNode() {
    if (m_pNode) m_pNode->SetFrozen(false);
}

void CKHkItemBase::HideNode() {
    if (m_pNode) m_pNode->SetFrozen(true);
}
