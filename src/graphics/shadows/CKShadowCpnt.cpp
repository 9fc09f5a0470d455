/*
 * Gives a caster's shadow parameters their defaults and fills them from a 40-byte record. Load
 * reads the whole record into a local buffer, checks class and cell, and only then writes the
 * members, so a refused record leaves the component as it was. Two tables of member pointers tie
 * record offsets to members.
 */
#include "graphics/shadows/CKShadowCpnt.h"

#include <bit>
#include <cstring>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/shadows/CKSrvShadow.h"

K_REGISTER_CLASS(CKShadowCpnt);

CKShadowCpnt::CKShadowCpnt()
    : m_fWidth(1.0f),
      m_fLength(1.0f),
      m_fMaxHeight(1.0f),
      m_fMinScale(0.0f),
      m_fMaxDistance(0.0f),
      m_fFadeStart(0.0f),
      m_Color{0, 0, 0, 0},
      m_fColorRate(0.0f),
      m_fDirectionRate(0.0f),
      m_ui8Class(0),
      m_ui8Cell(0),
      m_ui8Always(0),
      m_ui8Smooth(0) {}

namespace {
// The record's 4-byte values by offset (the colour sits at 24), then its four bytes.
float CKShadowCpnt::* const kShadowCpntFloats[] = {
    &CKShadowCpnt::m_fWidth,       &CKShadowCpnt::m_fLength,     &CKShadowCpnt::m_fMaxHeight,
    &CKShadowCpnt::m_fMinScale,    &CKShadowCpnt::m_fMaxDistance, &CKShadowCpnt::m_fFadeStart,
    nullptr,                       &CKShadowCpnt::m_fColorRate,  &CKShadowCpnt::m_fDirectionRate};
uint8_t CKShadowCpnt::* const kShadowCpntBytes[] = {&CKShadowCpnt::m_ui8Class, &CKShadowCpnt::m_ui8Cell,
                                                    &CKShadowCpnt::m_ui8Always, &CKShadowCpnt::m_ui8Smooth};
constexpr int kShadowCpntColorOffset = 24;
constexpr int kShadowCpntClassOffset = 36;
}  // namespace

int CKShadowCpnt::Load(CKStream* a_pStream, int a_iKind) {
    // Other kinds count as success and take nothing from the stream.
    if (a_iKind != 0) return 1;
    uint8_t aui8Record[kRecordSize];
    if (!a_pStream->ReadExact(aui8Record, kRecordSize))
        return RefuseRecord(a_pStream, "CKShadowCpnt", "the record is cut short");
    uint8_t ui8Class = aui8Record[kShadowCpntClassOffset];
    uint8_t ui8Cell = aui8Record[kShadowCpntClassOffset + 1];
    if (ui8Class > 1) return RefuseRecord(a_pStream, "CKShadowCpnt", "priority class %u is neither 0 nor 1", ui8Class);
    // A service loaded before its casters knows its cells; one loaded later checks at
    // registration.
    CKSrvShadow* pService = CKSrvShadow::Get();
    // Cells count from 0, so with 4 cells the highest index accepted is 3.
    if (pService && pService->IsLoaded() && ui8Cell >= pService->GetCellCount())
        return RefuseRecord(a_pStream, "CKShadowCpnt", "texture cell %u is past the %u cells of the shadow texture",
                            ui8Cell, pService->GetCellCount());
    // 24 / 4 + 3 = 9 entries cover offsets 0 to 32. Entry 6 is null because bytes 24 to 27 are the
    // colour, copied below.
    for (int i = 0; i < kShadowCpntColorOffset / 4 + 3; ++i) {
        if (!kShadowCpntFloats[i]) continue;
        uint32_t ui32Bits = 0;
        // The record stores the low byte first, and building from byte 3 down to 0 gives the same
        // value on any host: 00 00 80 3F becomes 0x3F800000, which is 1.0.
        for (int b = 3; b >= 0; --b) ui32Bits = (ui32Bits << 8) | aui8Record[4 * i + b];
        this->*kShadowCpntFloats[i] = std::bit_cast<float>(ui32Bits);
    }
    std::memcpy(&m_Color, &aui8Record[kShadowCpntColorOffset], 4);
    for (int i = 0; i < 4; ++i) this->*kShadowCpntBytes[i] = aui8Record[kShadowCpntClassOffset + i];
    return 1;
}
