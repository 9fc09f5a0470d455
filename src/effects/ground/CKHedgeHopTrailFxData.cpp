/*
 * Reads and writes the trail data as thirteen 4-byte words through one shared field list, which
 * keeps both directions in the same order. A field added to the list also needs the word count and
 * kFieldBytes raised.
 */
#include "effects/ground/CKHedgeHopTrailFxData.h"

#include <cstring>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKHedgeHopTrailFxData);

namespace {

// The fields in file order, so that reading and writing walk the same list.
template <class Data, class Visit>
void HedgeHopDataFields(Data& a_Data, Visit&& a_fVisit) {
    // The reserved words are kept too: they hold their places in the record, and saving writes
    // back what was loaded.
    a_fVisit(a_Data.m_ui32ReservedA);
    a_fVisit(a_Data.m_f32StretchSpeed);
    a_fVisit(a_Data.m_f32TrailLength);
    a_fVisit(a_Data.m_f32SpreadStart);
    a_fVisit(a_Data.m_f32LinkMax);
    a_fVisit(a_Data.m_f32LinkDecay);
    a_fVisit(a_Data.m_f32FadeSpeed);
    a_fVisit(a_Data.m_f32SpreadMax);
    a_fVisit(a_Data.m_f32SpreadSpeed);
    a_fVisit(a_Data.m_ui32ReservedB);
    a_fVisit(a_Data.m_ui32ReservedC);
    a_fVisit(a_Data.m_f32SpreadGrowth);
    a_fVisit(a_Data.m_f32LinkMin);
}

}  // namespace

bool CKHedgeHopTrailFxData::LoadFields(CKStream* a_pStream) {
    uint32_t aui32Words[13];
    // All words are read before the first field is touched, so a short record changes nothing.
    if (!a_pStream->ReadU32s(aui32Words, 13)) {
        RefuseRecord(a_pStream, "hedge-hop trail data", "the record ends inside its %u bytes of fields", kFieldBytes);
        return false;
    }
    const uint32_t* pWord = aui32Words;
    // Copies bits, not values, because the list mixes integers and floats: the word 0x3F800000
    // becomes 1.0f.
    HedgeHopDataFields(*this, [&pWord](auto& a_rField) { std::memcpy(&a_rField, pWord++, 4); });
    return true;
}

void CKHedgeHopTrailFxData::SaveFields(CKStream* a_pStream) {
    HedgeHopDataFields(*this, [a_pStream](const auto& a_rField) {
        uint32_t ui32Word;
        std::memcpy(&ui32Word, &a_rField, 4);
        a_pStream->WriteU32(ui32Word);
    });
}
