/*
 * Streams, checks and copies one set of cloud values. Read stores whatever the stream gives, so a
 * caller has to test the stream for a read error and then ask Fault before using the set. Write
 * puts the values out in the order Read takes them, so a change to one needs the same change in
 * the other.
 */
#include "effects/sky/CCloudsParams.h"

#include <initializer_list>
#include <cmath>

#include "core/io/CKStream.h"

namespace {

void CloudsParamsReadColour(CKStream* a_pStream, CColor* a_pOut) {
    a_pOut->r = a_pStream->ReadU8();
    a_pOut->g = a_pStream->ReadU8();
    a_pOut->b = a_pStream->ReadU8();
    a_pOut->a = a_pStream->ReadU8();
}

void CloudsParamsWriteColour(CKStream* a_pStream, const CColor& a_Colour) {
    a_pStream->WriteU8(a_Colour.r);
    a_pStream->WriteU8(a_Colour.g);
    a_pStream->WriteU8(a_Colour.b);
    a_pStream->WriteU8(a_Colour.a);
}

}  // namespace

void CCloudsParams::Read(CKStream* a_pStream) {
    for (float* pf : {&m_fHeight, &m_fHeightSpread, &m_fBaseSize, &m_fSizeSpread, &m_fSpreadXZ, &m_fSpreadY,
                      &m_fWindSpeed, &m_fWindAngle})
        *pf = a_pStream->ReadF32();
    m_ui32CloudCount = a_pStream->ReadU32();
    m_ui32ParticlesPerCloud = a_pStream->ReadU32();
    m_ui32ParticlesPerCloudVar = a_pStream->ReadU32();
    CloudsParamsReadColour(a_pStream, &m_LeaveColour);
    CloudsParamsReadColour(a_pStream, &m_EnterColour);
}

void CCloudsParams::Write(CKStream* a_pStream) const {
    for (float f : {m_fHeight, m_fHeightSpread, m_fBaseSize, m_fSizeSpread, m_fSpreadXZ, m_fSpreadY, m_fWindSpeed,
                    m_fWindAngle})
        a_pStream->WriteF32(f);
    a_pStream->WriteU32(m_ui32CloudCount);
    a_pStream->WriteU32(m_ui32ParticlesPerCloud);
    a_pStream->WriteU32(m_ui32ParticlesPerCloudVar);
    CloudsParamsWriteColour(a_pStream, m_LeaveColour);
    CloudsParamsWriteColour(a_pStream, m_EnterColour);
}

// The two particle counts are not tested, since SpawnCloud holds the number it derives from them
// to 1..10.
const char* CCloudsParams::Fault() const {
    if (m_ui32CloudCount > kMaxClouds) return "more clouds than the layer's 100 slots";
    for (float f : {m_fHeight, m_fHeightSpread, m_fBaseSize, m_fSizeSpread, m_fSpreadXZ, m_fSpreadY, m_fWindSpeed,
                    m_fWindAngle})
        if (!std::isfinite(f)) return "a cloud value that is no finite number";
    return nullptr;
}

// Copies everything and then puts the two saved colours back, so a field added to the struct
// counts as shape unless it is saved here too.
void CCloudsParams::CopyShapeFrom(const CCloudsParams& a_Other) {
    const CColor leave = m_LeaveColour, enter = m_EnterColour;
    *this = a_Other;
    m_LeaveColour = leave;
    m_EnterColour = enter;
}
