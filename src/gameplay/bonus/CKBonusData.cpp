/*
 * Loads the entry table of a bonus burst and draws the random count of an entry. Load fills a new
 * array and swaps it in only once the whole record has passed its checks. The object owns that
 * array and frees it in Release, which the destructor also calls.
 */
#include "gameplay/bonus/CKBonusData.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CKRandom15.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKBonusData);

CKBonusData::~CKBonusData() { Release(); }

void CKBonusData::Release() {
    if (m_pEntries) MemFree(m_pEntries);
    m_pEntries = nullptr;
    m_ui8Count = 0;
}

int CKBonusData::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0 && a_iKind != 1) return 1;
    const uint8_t ui8Count = a_pStream->ReadU8();
    // The count is checked against the record before it sizes an allocation.
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui8Count, sizeof(Entry)))
        return RefuseRecord(a_pStream, "bonus data", "short read, or %u entries past the end of the record", ui8Count);
    Entry* pEntries = ui8Count ? static_cast<Entry*>(MemAlloc(ui8Count * sizeof(Entry))) : nullptr;
    if (ui8Count && !pEntries) return RefuseRecord(a_pStream, "bonus data", "no room for %u entries", ui8Count);
    const char* szFault = nullptr;
    for (uint32_t i = 0; i < ui8Count; ++i) {
        Entry& entry = pEntries[i];
        entry.m_i32Kind = a_pStream->ReadI32();
        entry.m_i32Minimum = a_pStream->ReadI32();
        entry.m_i32Maximum = a_pStream->ReadI32();
        entry.m_i32ConfigIndex = a_pStream->ReadI32();
        // After a fault the remaining entries are still read, so the step and flags come from
        // their right place; the first fault is the one reported.
        if (szFault) continue;
        if (entry.m_i32Minimum > entry.m_i32Maximum)
            szFault = "an entry's minimum count is above its maximum";
        else if (entry.m_i32Maximum > kMaxCount)
            szFault = "an entry asks for more bonuses than a burst holds";
        else if (entry.m_i32ConfigIndex < 0)
            szFault = "an entry names a negative configuration index";
    }
    const float fStep = a_pStream->ReadF32();
    const uint8_t ui8Flags = a_pStream->ReadU8();
    // Written as a negated comparison so that a NaN step is refused too.
    if (a_pStream->HasReadError() || szFault || !(fStep >= 0.0f)) {
        if (pEntries) MemFree(pEntries);
        return RefuseRecord(a_pStream, "bonus data", "%s",
                            a_pStream->HasReadError() ? "short read"
                            : szFault                 ? szFault
                                                      : "a step that is negative or not a number");
    }
    Release();
    m_ui8Count = ui8Count;
    m_pEntries = pEntries;
    m_fStep = fStep;
    m_ui8Flags = ui8Flags;
    return 1;
}

int32_t CKBonusData::DrawCount(const Entry& a_Entry) {
    // The span is taken in 64 bits because a very low minimum could overflow 32.
    const int64_t i64Span = int64_t(a_Entry.m_i32Maximum) - a_Entry.m_i32Minimum;
    // For 2 to 5, a draw of 32767 gives 98301 >> 15 = 2, hence a count of 4.
    return a_Entry.m_i32Minimum + static_cast<int32_t>((int64_t(CKRandom15::Next()) * i64Span) >> 15);
}
