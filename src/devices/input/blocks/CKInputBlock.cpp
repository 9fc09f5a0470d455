/*
 * Turns the start and stop anchors of a block into Start and Stop calls, and reads the part of the
 * record that blocks share. Reading fills a BlockRecord and applying it is a separate step, so a
 * derived Load can refuse its own data before the block changes.
 */
#include "devices/input/blocks/CKInputBlock.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "devices/input/blocks/CKInputAnchor.h"
#include "devices/input/blocks/InputBlockLoad.h"

CKInputBlock::CKInputBlock() : m_ui8Player(0), m_pStartAnchor(nullptr), m_pStopAnchor(nullptr) {}

void CKInputBlock::CollectAnchors(CKInputAnchorList& a_Anchors) {
    // Either anchor may be null, so users of the list must check its entries.
    a_Anchors.push_back(m_pStartAnchor);
    a_Anchors.push_back(m_pStopAnchor);
}

void CKInputBlock::UnlinkAnchors() {
    if (m_pStartAnchor) m_pStartAnchor->UnlinkAll();
    if (m_pStopAnchor) m_pStopAnchor->UnlinkAll();
}

void CKInputBlock::OnAnchorChanged(uint8_t a_ui8Value) {
    // Clearing an anchor below can call back into this method with 0, which ends here.
    if (a_ui8Value != 1) return;
    if (m_pStopAnchor && m_pStopAnchor->GetValue() == 1) {
        if (m_pStartAnchor) m_pStartAnchor->SetValue(0);
        m_pStopAnchor->SetValue(0);
        Stop();
    } else if (m_pStartAnchor && m_pStartAnchor->GetValue() == 1) {
        // The request is cleared before it is acted on, so the next 1 is a change again.
        m_pStartAnchor->SetValue(0);
        // A block without a parent is started anew even while it is enabled.
        if (!(m_pParent && IsEnabled())) Start();
    }
}

bool CKInputBlock::ReadBlockRecord(CKStream* a_pStream, const char* a_szRecord, BlockRecord& a_Record) {
    if (!ReadNodeRecord(a_pStream, a_szRecord, a_Record.m_Node)) return false;
    const uint32_t ui32Before = RecordRefusalCount();
    a_Record.m_ui8Player = a_pStream->ReadU8();
    if (!InputRecordIntact(a_pStream, a_szRecord, ui32Before)) return false;
    if (a_Record.m_ui8Player > 1) {
        RefuseInputRecord(a_pStream, a_szRecord, "player %u is neither 0 nor 1", a_Record.m_ui8Player);
        return false;
    }
    a_Record.m_pStart =
        StreamReadRecordRef<CKInputAnchor>(a_pStream, a_szRecord, "start anchor", kInputBlockLoadFailed);
    // The stop anchor is not read after a failed read and stays null.
    if (!a_pStream->HasReadError())
        a_Record.m_pStop =
            StreamReadRecordRef<CKInputAnchor>(a_pStream, a_szRecord, "stop anchor", kInputBlockLoadFailed);
    return InputRecordIntact(a_pStream, a_szRecord, ui32Before);
}

void CKInputBlock::ApplyBlockRecord(const BlockRecord& a_Record) {
    ApplyNodeRecord(a_Record.m_Node);
    m_ui8Player = a_Record.m_ui8Player;
    m_pStartAnchor = a_Record.m_pStart;
    m_pStopAnchor = a_Record.m_pStop;
}
