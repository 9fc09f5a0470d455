/*
 * Stores an anchor's bit and its array of partner pointers, and loads both from a stream. SetValue
 * notes whether the bit changed and hands over to the derived class's Propagate. The link helpers
 * edit this side only, so whoever connects two anchors must call Link on each. The array belongs
 * to the anchor, the partners do not, and it has room for at least one entry at all times.
 */
#include "devices/input/blocks/CKInputAnchorBase.h"

#include <vector>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "devices/input/blocks/CKInputNode.h"
#include "devices/input/blocks/CKSrvInput.h"
#include "devices/input/blocks/InputBlockLoad.h"

namespace {
constexpr const char* kAnchorRecord = "input anchor";
}  // namespace

CKInputAnchorBase::CKInputAnchorBase()
    : m_pOwner(nullptr),
      m_ui8Value(0),
      m_ui8Changed(0),
      m_ppLinks(new CKInputAnchorBase*[1]{nullptr}),
      m_ui32LinkCapacity(1),
      m_ui32LinkCount(0) {}

CKInputAnchorBase::~CKInputAnchorBase() { delete[] m_ppLinks; }

// Drops the links on this side only; partners still point here unless UnlinkAll ran first.
void CKInputAnchorBase::Release() {
    delete[] m_ppLinks;
    m_ppLinks = new CKInputAnchorBase*[1]{nullptr};
    m_ui32LinkCapacity = 1;
    m_ui32LinkCount = 0;
}

int CKInputAnchorBase::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // References can come back null without an error, so refusals are detected by comparing this
    // count later.
    const uint32_t ui32Before = RecordRefusalCount();
    CKInputNode* pOwner = StreamReadRecordRef<CKInputNode>(a_pStream, kAnchorRecord, "owner", kInputBlockLoadFailed);
    const uint8_t ui8Value = a_pStream->ReadU8();
    if (!InputRecordIntact(a_pStream, kAnchorRecord, ui32Before)) return kInputBlockLoadFailed;
    if (ui8Value > 1) return RefuseInputRecord(a_pStream, kAnchorRecord, "value %u is not a bit", ui8Value);
    uint32_t ui32Count = 0;
    if (!ReadInputCount(a_pStream, ui32Count, kMaxInputAnchorLinks, 4, kAnchorRecord, "link"))
        return kInputBlockLoadFailed;
    std::vector<CKInputAnchorBase*> links;
    links.reserve(ui32Count);
    for (uint32_t i = 0; i < ui32Count; ++i) {
        CKObject* pLink =
            StreamReadKindRef(a_pStream, GetPartnerClassId(), kAnchorRecord, "link", kInputBlockLoadFailed);
        if (a_pStream->HasReadError()) break;
        // A link that names nothing (no resolver, or an object left out) is dropped.
        if (pLink) links.push_back(static_cast<CKInputAnchorBase*>(pLink));
    }
    if (!InputRecordIntact(a_pStream, kAnchorRecord, ui32Before)) return kInputBlockLoadFailed;

    // The old links are replaced only after the whole record has been read, so a refused record
    // leaves the anchor as it was.
    delete[] m_ppLinks;
    m_ui32LinkCapacity = links.empty() ? 1 : static_cast<uint32_t>(links.size());
    m_ppLinks = new CKInputAnchorBase*[m_ui32LinkCapacity]{};
    for (size_t i = 0; i < links.size(); ++i) m_ppLinks[i] = links[i];
    m_ui32LinkCount = static_cast<uint32_t>(links.size());
    m_pOwner = pOwner;
    m_ui8Value = ui8Value;
    // A loaded value is not a change, and nothing is propagated for it.
    m_ui8Changed = 0;
    return 1;
}

void CKInputAnchorBase::UnlinkAll() {
    // Slot 0 is taken each time because a removal moves the last link into it. Every pass must
    // shorten the list, or the loop would not end.
    while (m_ui32LinkCount > 0) {
        CKInputAnchorBase* pLink = m_ppLinks[0];
        const bool bMine = Unlink(pLink);
        const bool bTheirs = pLink->Unlink(this);
        if (bMine && bTheirs) {
            if (CKSrvInput* pService = CKSrvInput::Get()) pService->OnLinkRemoved();
        }
        // A link of the wrong kind (it cannot be made through Link) is cut here.
        if (m_ui32LinkCount > 0 && m_ppLinks[0] == pLink) m_ppLinks[0] = m_ppLinks[--m_ui32LinkCount];
    }
}

void CKInputAnchorBase::SetValue(uint8_t a_ui8Value) {
    const uint8_t ui8Old = m_ui8Value;
    m_ui8Value = a_ui8Value;
    // Setting 1 twice marks a change only the first time; the value must return to 0 before
    // another 1 counts as new.
    m_ui8Changed = a_ui8Value != ui8Old;
    Propagate();
}

bool CKInputAnchorBase::LinkIfKind(CKInputAnchorBase* a_pOther) {
    if (!a_pOther || !a_pOther->IsKindOf(GetPartnerClassId())) return false;
    for (uint32_t i = 0; i < m_ui32LinkCount; ++i)
        if (m_ppLinks[i] == a_pOther) return false;
    // Room grows by exactly one: a full array of 2 is copied into one of 3.
    if (m_ui32LinkCount == m_ui32LinkCapacity) {
        CKInputAnchorBase** ppLinks = new CKInputAnchorBase*[m_ui32LinkCapacity + 1]{};
        for (uint32_t i = 0; i < m_ui32LinkCount; ++i) ppLinks[i] = m_ppLinks[i];
        delete[] m_ppLinks;
        m_ppLinks = ppLinks;
        ++m_ui32LinkCapacity;
    }
    m_ppLinks[m_ui32LinkCount++] = a_pOther;
    return true;
}

bool CKInputAnchorBase::UnlinkIfKind(CKInputAnchorBase* a_pOther) {
    if (!a_pOther || !a_pOther->IsKindOf(GetPartnerClassId())) return false;
    for (uint32_t i = 0; i < m_ui32LinkCount; ++i) {
        if (m_ppLinks[i] != a_pOther) continue;
        // The last link fills the gap, so link order is not kept: removing A from A, B, C leaves
        // C, B.
        m_ppLinks[i] = m_ppLinks[--m_ui32LinkCount];
        m_ppLinks[m_ui32LinkCount] = nullptr;
        // The capacity follows the count down but stops at 1, so the array is never empty.
        if (m_ui32LinkCapacity > 1 && m_ui32LinkCapacity - 1 >= m_ui32LinkCount) {
            CKInputAnchorBase** ppLinks = new CKInputAnchorBase*[m_ui32LinkCapacity - 1]{};
            for (uint32_t k = 0; k < m_ui32LinkCount; ++k) ppLinks[k] = m_ppLinks[k];
            delete[] m_ppLinks;
            m_ppLinks = ppLinks;
            --m_ui32LinkCapacity;
        }
        break;
    }
    return true;
}
