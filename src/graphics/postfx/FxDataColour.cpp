/*
 * Reads a colour from a stream and returns by value the colour stored in two kinds of effect
 * record.
 */
#include "graphics/postfx/FxDataColour.h"

#include "core/io/CKStream.h"
#include "graphics/postfx/CBlurData.h"
#include "graphics/postfx/CHDRData.h"

CColor ReadFxColour(CKStream* a_pStream) {
    CColor colour;
    // Separate statements fix the order in which the four bytes are consumed.
    colour.r = a_pStream->ReadU8();
    colour.g = a_pStream->ReadU8();
    colour.b = a_pStream->ReadU8();
    colour.a = a_pStream->ReadU8();
    return colour;
}

CColor GetFxDataColour(const CBlurData& a_Data) { return a_Data.m_Colour; }

CColor GetFxDataColour(const CHDRData& a_Data) { return a_Data.m_Colour; }
