/*
 * Reads the glow parameters that CPostRenderingFx::Draw uses, going through locals so that a short
 * or refused record leaves the object as it was.
 */
#include "graphics/postfx/CHDRData.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/postfx/FxDataColour.h"

K_REGISTER_CLASS(CHDRData);

CHDRData::CHDRData() : m_ui32BlendMode(0), m_fAlpha(0.0f), m_ui8Mode(0), m_Colour{255, 255, 255, 255} {}

int CHDRData::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const float fAlpha = a_pStream->ReadF32();
    const uint32_t ui32BlendMode = a_pStream->ReadU32();
    const CColor colour = ReadFxColour(a_pStream);
    const uint8_t ui8Mode = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return 1;
    // Load answers 1 for a refused record too: the comma drops what RefuseRecord returns.
    if (ui32BlendMode > kMaxBlendMode)
        return RefuseRecord(a_pStream, "HDR data", "blend mode %u is not one of 0 to %u", ui32BlendMode, kMaxBlendMode), 1;
    m_fAlpha = fAlpha;
    m_ui32BlendMode = ui32BlendMode;
    m_Colour = colour;
    m_ui8Mode = ui8Mode;
    return 1;
}
