/*
 * Reads the radial blur's parameters from a kind 0 record and keeps them as plain public values
 * for whoever runs the blur. Load works in two stages: it takes the whole record into locals and
 * checks them, then copies them to the members, so a short or refused record leaves the earlier
 * values whole.
 */
#include "graphics/postfx/CBlurData.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/postfx/FxDataColour.h"
#include "graphics/postfx/OffscreenBuffers.h"

K_REGISTER_CLASS(CBlurData);

CBlurData::CBlurData()
    : m_ui32BlendMode(0), m_ui8Mode(0), m_fCentreShift(0.0f), m_fForwardFactor(0.0f), m_fTurnFactor(0.0f),
      m_fForwardDivisor(1.0f), m_fOpacity(0.0f), m_fStartInset(0.0f), m_fInsetStep(0.0f), m_fTapAlpha(0.0f),
      m_fCentreAlpha(0.0f), m_ui8TapCount(1), m_Colour{255, 255, 255, 255} {}

int CBlurData::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const uint32_t ui32BlendMode = a_pStream->ReadU32();
    const uint8_t ui8Mode = a_pStream->ReadU8();
    // The floats go through an array in record order, so an index fixes the meaning: afFields[3]
    // becomes the divisor, afFields[8] the centre alpha. A new field shifts the indices after it.
    float afFields[9];
    for (float& f : afFields) f = a_pStream->ReadF32();
    const uint8_t ui8TapCount = a_pStream->ReadU8();
    const CColor colour = ReadFxColour(a_pStream);
    // Tested before the ranges, so they never judge values from a failed read.
    if (a_pStream->HasReadError()) return 1;
    if (ui32BlendMode > kMaxBlendMode)
        return RefuseRecord(a_pStream, "blur data", "blend mode %u is not one of 0 to %u", ui32BlendMode, kMaxBlendMode),
               1;
    if (ui8TapCount < 1 || ui8TapCount > offscreen::kMaxBlurTaps)
        return RefuseRecord(a_pStream, "blur data", "tap count %u is not one of 1 to %d", ui8TapCount,
                            offscreen::kMaxBlurTaps),
               1;
    m_ui32BlendMode = ui32BlendMode;
    m_ui8Mode = ui8Mode;
    m_fCentreShift = afFields[0];
    m_fForwardFactor = afFields[1];
    m_fTurnFactor = afFields[2];
    m_fForwardDivisor = afFields[3];
    m_fOpacity = afFields[4];
    m_fStartInset = afFields[5];
    m_fInsetStep = afFields[6];
    m_fTapAlpha = afFields[7];
    m_fCentreAlpha = afFields[8];
    m_ui8TapCount = ui8TapCount;
    m_Colour = colour;
    return 1;
}
