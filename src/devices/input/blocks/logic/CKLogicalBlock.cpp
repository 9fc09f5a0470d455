/*
 * Carries everything two-input gates share, leaving the truth function to Evaluate in the derived
 * class. Load fills the three anchor pointers, and OnAnchorChanged then reads both inputs and
 * writes the result to the output anchor.
 */
#include "devices/input/blocks/logic/CKLogicalBlock.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "devices/input/blocks/CKInputAnchor.h"
#include "devices/input/blocks/CKOutputAnchor.h"
#include "devices/input/blocks/InputBlockLoad.h"

namespace {
// Shared by the derived gates, so a refusal text does not tell which gate was being read.
constexpr const char* kLogicalRecord = "logical block";
}  // namespace

CKLogicalBlock::CKLogicalBlock() : m_pInputA(nullptr), m_pInputB(nullptr), m_pOutput(nullptr) {}

int CKLogicalBlock::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    NodeRecord node;
    if (!ReadNodeRecord(a_pStream, kLogicalRecord, node)) return kInputBlockLoadFailed;
    const uint32_t ui32Before = RecordRefusalCount();
    CKInputAnchor *pA = nullptr, *pB = nullptr;
    CKOutputAnchor* pOut = nullptr;
    // A refusal or a short read marks the stream, which reads every later reference as none.
    StreamReadRecordRef(a_pStream, kLogicalRecord, "input a", &pA, kInputBlockLoadFailed);
    StreamReadRecordRef(a_pStream, kLogicalRecord, "input b", &pB, kInputBlockLoadFailed);
    StreamReadRecordRef(a_pStream, kLogicalRecord, "output", &pOut, kInputBlockLoadFailed);
    // One check covers all three references, and the members are assigned only after it, so a
    // refused record leaves the old anchors in place.
    if (!InputRecordIntact(a_pStream, kLogicalRecord, ui32Before)) return kInputBlockLoadFailed;
    ApplyNodeRecord(node);
    m_pInputA = pA;
    m_pInputB = pB;
    m_pOutput = pOut;
    return 1;
}

void CKLogicalBlock::CollectAnchors(CKInputAnchorList& a_Anchors) {
    // Null anchors are pushed too, so the list can hold null entries.
    a_Anchors.push_back(m_pInputA);
    a_Anchors.push_back(m_pInputB);
    a_Anchors.push_back(m_pOutput);
}

void CKLogicalBlock::UnlinkAnchors() {
    if (m_pInputA) m_pInputA->UnlinkAll();
    if (m_pInputB) m_pInputB->UnlinkAll();
    if (m_pOutput) m_pOutput->UnlinkAll();
}

// The changed value is ignored because the result needs both inputs, which are read afresh. A
// missing input counts as 0: a Nand block with only input a set to 1 evaluates (1, 0) and outputs
// 1.
void CKLogicalBlock::OnAnchorChanged(uint8_t) {
    if (!m_pOutput) return;
    const uint8_t ui8A = m_pInputA ? m_pInputA->GetValue() : 0;
    const uint8_t ui8B = m_pInputB ? m_pInputB->GetValue() : 0;
    m_pOutput->SetValue(Evaluate(ui8A, ui8B));
}
