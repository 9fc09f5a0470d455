/*
 * Moves a graph node in and out of the enabled list through which it gets its updates, and handles
 * the fields that open a node's record. The list is the parent sequence's when there is a parent,
 * else the input service's. Loading takes two steps: ReadNodeRecord fills a separate record, and
 * ApplyNodeRecord copies it into the node, so a refused record need not touch the node.
 */
#include "devices/input/blocks/CKInputNode.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "devices/input/blocks/CKInputActionMapSource.h"
#include "devices/input/blocks/CKInputBlockSequential.h"
#include "devices/input/blocks/CKInputGraphSource.h"
#include "devices/input/blocks/CKSrvInput.h"
#include "devices/input/blocks/InputBlockLoad.h"

CKInputNode::CKInputNode() : m_pNext(nullptr), m_pParent(nullptr), m_ui16Id(0), m_ui8Enabled(0) {}

CKInputGraphSource* CKInputNode::GetSource() {
    static CKInputActionMapSource s_InputManager;
    CKSrvInput* pService = CKSrvInput::Get();
    CKInputGraphSource* pSource = pService ? pService->GetGraphSource() : nullptr;
    return pSource ? pSource : &s_InputManager;
}

int CKInputNode::Enable() {
    // Adding a node twice could point m_pNext back at the node itself and make the list endless.
    if (m_ui8Enabled) return m_ui8Enabled;
    if (m_pParent) {
        m_pParent->AddChild(this);
    } else if (CKSrvInput* pService = CKSrvInput::Get()) {
        pService->AddNode(this);
    }
    m_ui8Enabled = 1;
    return 0;
}

void CKInputNode::Disable() {
    if (m_ui8Enabled != 1) return;
    if (m_pParent) {
        m_pParent->RemoveChild(this);
    } else if (CKSrvInput* pService = CKSrvInput::Get()) {
        pService->RemoveNode(this);
    }
    m_pNext = nullptr;
    m_ui8Enabled = 0;
}

bool CKInputNode::ReadNodeRecord(CKStream* a_pStream, const char* a_szRecord, NodeRecord& a_Record) {
    const uint32_t ui32Before = RecordRefusalCount();
    a_Record.m_ui16Id = a_pStream->ReadU16();
    a_Record.m_pParent =
        StreamReadRecordRef<CKInputBlockSequential>(a_pStream, a_szRecord, "parent", kInputBlockLoadFailed);
    return InputRecordIntact(a_pStream, a_szRecord, ui32Before);
}

void CKInputNode::ApplyNodeRecord(const NodeRecord& a_Record) {
    // Must come before m_pParent changes, because Disable uses the old parent to find the list to
    // leave.
    Disable();
    m_ui16Id = a_Record.m_ui16Id;
    m_pParent = a_Record.m_pParent;
    m_pNext = nullptr;
    m_ui8Enabled = 0;
}
