/*
 * Reads and writes the fixed record of a sky preset. Load gathers the record into locals, checks
 * it and only then copies it to the members, which is how a refused record leaves the preset
 * unchanged. Save has to write the same fields in the same order, the layer colour ahead of the
 * sky colour, so the two change together, along with kStreamSize.
 */
#include "effects/sky/CKWeatherPreset.h"

#include <initializer_list>
#include <cmath>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKWeatherPreset);

namespace {

constexpr const char* kPresetRecord = "weather preset";

void PresetReadColour(CKStream* a_pStream, CColor* a_pOut) {
    a_pOut->r = a_pStream->ReadU8();
    a_pOut->g = a_pStream->ReadU8();
    a_pOut->b = a_pStream->ReadU8();
    a_pOut->a = a_pStream->ReadU8();
}

void PresetWriteColour(CKStream* a_pStream, const CColor& a_Colour) {
    for (uint8_t c : {a_Colour.r, a_Colour.g, a_Colour.b, a_Colour.a}) a_pStream->WriteU8(c);
}

}  // namespace

int CKWeatherPreset::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CCloudsParams clouds;
    clouds.Read(a_pStream);
    CColor layer, sky;
    PresetReadColour(a_pStream, &layer);
    PresetReadColour(a_pStream, &sky);
    const uint8_t ui8Flags = a_pStream->ReadU8();
    const float fScrollU = a_pStream->ReadF32();
    const float fScrollV = a_pStream->ReadF32();
    // Tested once after all the reads and ahead of the other checks, so that a short record is
    // reported as such and not as a bad cloud set or drift made of values from past its end.
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kPresetRecord, "cut short");
    if (const char* szFault = clouds.Fault())
        return RefuseRecord(a_pStream, kPresetRecord, "%s (%u clouds)", szFault, clouds.m_ui32CloudCount);
    if (!std::isfinite(fScrollU) || !std::isfinite(fScrollV))
        return RefuseRecord(a_pStream, kPresetRecord, "a layer drift that is no finite number");
    m_Clouds = clouds;
    m_LayerColour = layer;
    m_SkyColour = sky;
    m_ui8PresetFlags = ui8Flags;
    m_fLayerScrollU = fScrollU;
    m_fLayerScrollV = fScrollV;
    return 1;
}

int CKWeatherPreset::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    m_Clouds.Write(a_pStream);
    PresetWriteColour(a_pStream, m_LayerColour);
    PresetWriteColour(a_pStream, m_SkyColour);
    a_pStream->WriteU8(m_ui8PresetFlags);
    a_pStream->WriteF32(m_fLayerScrollU);
    a_pStream->WriteF32(m_fLayerScrollV);
    return 1;
}
