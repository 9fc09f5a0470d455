/*
 * Holds a colour fade's parameters and moves them between a record and the members. Load reads
 * into locals, checks them and then commits, while Save writes the same fields in the same order.
 * The flags byte also carries the list mode in its low two bits, which GetListMode decodes for the
 * fade effect.
 */
#include "graphics/postfx/CColorizedScreenData.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/postfx/FxDataColour.h"

K_REGISTER_CLASS(CColorizedScreenData);

namespace {

void WriteColour(CKStream* a_pStream, const CColor& a_Colour) {
    a_pStream->WriteU8(a_Colour.r);
    a_pStream->WriteU8(a_Colour.g);
    a_pStream->WriteU8(a_Colour.b);
    a_pStream->WriteU8(a_Colour.a);
}

}  // namespace

CColorizedScreenData::CColorizedScreenData()
    : m_ui8Flags(0), m_StartColour{0, 0, 0, 0}, m_TargetColour{0, 0, 0, 0}, m_fFadeTime(0.0f), m_fBackTime(0.0f),
      m_ui8BlendMode(0), m_ui8FadeMode(0) {}

int CColorizedScreenData::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const CColor start = ReadFxColour(a_pStream);
    const CColor target = ReadFxColour(a_pStream);
    const float fFadeTime = a_pStream->ReadF32();
    const float fBackTime = a_pStream->ReadF32();
    const uint8_t ui8BlendMode = a_pStream->ReadU8();
    const uint8_t ui8FadeMode = a_pStream->ReadU8();
    const uint8_t ui8Flags = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return 1;
    // Refusal still returns 1, as success does, so the return value does not tell a caller whether
    // the members changed.
    if (ui8BlendMode > kMaxBlendMode) {
        RefuseRecord(a_pStream, "colour fade data", "blend mode %u is not one of 0 to %u", ui8BlendMode, kMaxBlendMode);
        return 1;
    }
    if (ui8FadeMode > kMaxFadeMode) {
        RefuseRecord(a_pStream, "colour fade data", "fade mode %u is not one of 0 to %u", ui8FadeMode, kMaxFadeMode);
        return 1;
    }
    m_StartColour = start;
    m_TargetColour = target;
    m_fFadeTime = fFadeTime;
    m_fBackTime = fBackTime;
    m_ui8BlendMode = ui8BlendMode;
    m_ui8FadeMode = ui8FadeMode;
    m_ui8Flags = ui8Flags;
    return 1;
}

// The write order has to stay in step with the reads in Load: both colours, both times, blend
// mode, fade mode, flags.
int CColorizedScreenData::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    WriteColour(a_pStream, m_StartColour);
    WriteColour(a_pStream, m_TargetColour);
    a_pStream->WriteF32(m_fFadeTime);
    a_pStream->WriteF32(m_fBackTime);
    a_pStream->WriteU8(m_ui8BlendMode);
    a_pStream->WriteU8(m_ui8FadeMode);
    a_pStream->WriteU8(m_ui8Flags);
    return 1;
}

// The bits are not a plain binary number: 0x1 gives 0, 0x3 gives 1, 0x0 gives 2 and 0x2 gives 3. A
// fresh object with no flags therefore has list mode 2.
uint32_t CColorizedScreenData::GetListMode() const {
    if (m_ui8Flags & kListBit0) return (m_ui8Flags & kListBit1) ? 1 : 0;
    return (m_ui8Flags & kListBit1) ? 3 : 2;
}
