/*
 * Keeps the root blocks loaded from the stream and drives the enabled nodes that have no parent.
 * The constructor enters the service in the directory, where Get finds it. Root blocks and enabled
 * nodes are separate: loading fills the root array, while the enabled list changes only through
 * AddNode and RemoveNode. That list is threaded through the nodes' own m_pNext, so a node can be
 * in just one such list at a time.
 */
#include "devices/input/blocks/CKSrvInput.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "devices/input/blocks/CKInputNode.h"
#include "devices/input/blocks/InputBlockLoad.h"

K_REGISTER_CLASS(CKSrvInput);

CKSrvInput* CKSrvInput::Get() { return dynamic_cast<CKSrvInput*>(CKYellowPages::GetSrvInput()); }

namespace {
constexpr const char* kSrvInputRecord = "CKSrvInput";
// The timer's channel of clamped, unscaled frame time.
constexpr int kUnscaledChannel = 1;
}  // namespace

CKSrvInput::CKSrvInput()
    : m_ui32ReservedCount(0),
      m_ui32LinkCount(0),
      m_pEnabledList(nullptr),
      m_fPromptScale(kPromptScale),
      m_pSource(nullptr) {
    m_i32Order = kOrder;
    CKYellowPages::SetSrvInput(this);
}

CKSrvInput::~CKSrvInput() {
    // Another service may have taken the directory entry since, and that entry must stay.
    if (CKYellowPages::GetSrvInput() == this) CKYellowPages::SetSrvInput(nullptr);
}

void CKSrvInput::Release() {
    m_RootBlocks.clear();
    m_RootBlocks.shrink_to_fit();
    CKService::Release();
}

int CKSrvInput::Load(CKStream* a_pStream, int a_iKind) {
    // Other kinds read nothing from the stream and still count as success.
    if (a_iKind != 0) return 1;
    const uint32_t ui32Before = RecordRefusalCount();
    const uint32_t ui32Reserved = a_pStream->ReadU32();
    const uint32_t ui32Links = a_pStream->ReadU32();
    if (!InputRecordIntact(a_pStream, kSrvInputRecord, ui32Before)) return kInputBlockLoadFailed;
    uint32_t ui32Count = 0;
    // The count is checked against the limit and the record's size, at 4 bytes a root, before the
    // array is allocated from it.
    if (!ReadInputCount(a_pStream, ui32Count, kMaxInputRootBlocks, 4, kSrvInputRecord, "root block"))
        return kInputBlockLoadFailed;
    // The roots gather in a local array and are swapped in after the last check, so a refused
    // record leaves the members as they were.
    std::vector<CKInputNode*> roots(ui32Count, nullptr);
    for (uint32_t i = 0; i < ui32Count && !a_pStream->HasReadError(); ++i)
        roots[i] = StreamReadRecordRef<CKInputNode>(a_pStream, kSrvInputRecord, "root block", kInputBlockLoadFailed);
    a_pStream->ReadF32();  // the prompt scale is fixed after loading
    if (!InputRecordIntact(a_pStream, kSrvInputRecord, ui32Before)) return kInputBlockLoadFailed;
    m_ui32ReservedCount = ui32Reserved;
    m_ui32LinkCount = ui32Links;
    m_RootBlocks.swap(roots);
    return 1;
}

int CKSrvInput::AfterLoad(int a_iKind) {
    const int iResult = CKService::AfterLoad(a_iKind);
    m_fPromptScale = kPromptScale;
    return iResult;
}

int CKSrvInput::Init() {
    m_RootBlocks.clear();
    m_RootBlocks.reserve(1);
    return 1;
}

int CKSrvInput::Shutdown() {
    m_RootBlocks.clear();
    m_RootBlocks.shrink_to_fit();
    return 1;
}

CKInputNode* CKSrvInput::GetRootBlock(uint32_t a_ui32Index) const {
    return a_ui32Index < m_RootBlocks.size() ? m_RootBlocks[a_ui32Index] : nullptr;
}

void CKSrvInput::AddNode(CKInputNode* a_pNode) {
    a_pNode->m_pNext = m_pEnabledList;
    m_pEnabledList = a_pNode;
}

void CKSrvInput::RemoveNode(CKInputNode* a_pNode) {
    // Walks the links rather than the nodes, so removing the head needs no special case. A node
    // that isn't in the list only loses its m_pNext.
    for (CKInputNode** ppLink = &m_pEnabledList; *ppLink; ppLink = &(*ppLink)->m_pNext) {
        if (*ppLink == a_pNode) {
            *ppLink = a_pNode->m_pNext;
            break;
        }
    }
    a_pNode->m_pNext = nullptr;
}

void CKSrvInput::Update(CKTimer* a_pFrame) {
    if (!a_pFrame || a_pFrame->GetState() != CKTimer::RUNNING) return;
    const float fStep = a_pFrame->GetDelta(kUnscaledChannel);
    // Nodes enabled by this walk go to the head and wait for the next frame; a removed
    // successor has no next and ends the walk.
    for (CKInputNode* pNode = m_pEnabledList; pNode;) {
        // Read before Update, since a node that disables itself there has its m_pNext cleared.
        CKInputNode* pNext = pNode->m_pNext;
        // A node saved as the next one may have been disabled meanwhile. With A, B, C in the list
        // and A disabling B, B is still visited but skipped, and C waits for the next frame.
        if (pNode->m_ui8Enabled) pNode->Update(fStep);
        pNode = pNext;
    }
}

void CKSrvInput::StopRunning() {
    for (CKInputNode* pNode = m_pEnabledList; pNode;) {
        CKInputNode* pNext = pNode->m_pNext;
        pNode->Stop();
        pNode = pNext;
    }
}
