/*
 * Turns the settings record into a fixed byte image and back, and judges whether its values are
 * usable. The stream versions of Write and Read move the whole image through a local buffer and
 * leave the layout to the byte versions, which place each field at a fixed offset with the small
 * helpers. Reading and judging are separate steps: Read accepts any values, so IsSane has to be
 * asked before they are applied. A change of offset must be made in both byte versions.
 */
#include "game/manager/SSettingsBlock.h"

#include <cstring>

#include "core/io/CKStream.h"

namespace {

// Shifting fixes the byte order whatever the machine's own is: 0x01020304 is stored as 04 03 02
// 01.
void PutU32(uint8_t* a_pOut, uint32_t a_ui32Offset, uint32_t a_ui32Value) {
    for (int i = 0; i < 4; ++i) a_pOut[a_ui32Offset + i] = static_cast<uint8_t>(a_ui32Value >> (8 * i));
}
void PutI32(uint8_t* a_pOut, uint32_t a_ui32Offset, int32_t a_i32Value) {
    PutU32(a_pOut, a_ui32Offset, static_cast<uint32_t>(a_i32Value));
}
void PutF32(uint8_t* a_pOut, uint32_t a_ui32Offset, float a_fValue) {
    uint32_t ui32Bits;
    // Copying the bits keeps the float exact and avoids reading it through a pointer of another
    // type.
    std::memcpy(&ui32Bits, &a_fValue, 4);
    PutU32(a_pOut, a_ui32Offset, ui32Bits);
}
uint32_t GetU32(const uint8_t* a_pIn, uint32_t a_ui32Offset) {
    uint32_t ui32Value = 0;
    // The cast comes before the shift because a byte would otherwise be promoted to signed int,
    // which 0x80 shifted by 24 overflows.
    for (int i = 0; i < 4; ++i) ui32Value |= static_cast<uint32_t>(a_pIn[a_ui32Offset + i]) << (8 * i);
    return ui32Value;
}
int32_t GetI32(const uint8_t* a_pIn, uint32_t a_ui32Offset) { return static_cast<int32_t>(GetU32(a_pIn, a_ui32Offset)); }
float GetF32(const uint8_t* a_pIn, uint32_t a_ui32Offset) {
    const uint32_t ui32Bits = GetU32(a_pIn, a_ui32Offset);
    float fValue;
    std::memcpy(&fValue, &ui32Bits, 4);
    return fValue;
}
// A NaN fails both comparisons and so counts as out of range.
bool InUnitRange(float a_fValue) { return a_fValue >= 0.0f && a_fValue <= 1.0f; }

}  // namespace

void SSettingsBlock::Write(uint8_t* a_pOut) const {
    // Clearing first gives the gaps at 5 to 7, 31 and 41 to 43 a fixed value, so equal settings
    // give equal bytes.
    std::memset(a_pOut, 0, kSize);
    PutI32(a_pOut, 0, m_i32Language);
    a_pOut[4] = m_bSequenceTexts;
    PutI32(a_pOut, 8, m_i32SpeakerIndex);
    PutI32(a_pOut, 12, m_i32AspectIndex);
    PutF32(a_pOut, 16, m_fEffectsVolume);
    PutF32(a_pOut, 20, m_fSpeechVolume);
    PutF32(a_pOut, 24, m_fMusicVolume);
    a_pOut[28] = m_bVibration;
    a_pOut[29] = m_bFlag29;
    a_pOut[30] = m_bFlag30;
    PutI32(a_pOut, 32, m_i32ScreenOffsetX);
    PutI32(a_pOut, 36, m_i32ScreenOffsetY);
    a_pOut[40] = m_bQuietAutosave;
    PutF32(a_pOut, 44, m_fGamma);
    PutI32(a_pOut, 48, m_i32Width);
    PutI32(a_pOut, 52, m_i32Height);
    PutI32(a_pOut, 56, m_i32Depth);
    PutI32(a_pOut, 60, m_i32MultiSample);
    std::memcpy(a_pOut + 64, m_aaui8PadGuid[0], kGuidSize);
    // The second id ends at 80 + 16 = 96, exactly kSize.
    std::memcpy(a_pOut + 80, m_aaui8PadGuid[1], kGuidSize);
}

void SSettingsBlock::Read(const uint8_t* a_pIn) {
    m_i32Language = GetI32(a_pIn, 0);
    m_bSequenceTexts = a_pIn[4];
    m_i32SpeakerIndex = GetI32(a_pIn, 8);
    m_i32AspectIndex = GetI32(a_pIn, 12);
    m_fEffectsVolume = GetF32(a_pIn, 16);
    m_fSpeechVolume = GetF32(a_pIn, 20);
    m_fMusicVolume = GetF32(a_pIn, 24);
    m_bVibration = a_pIn[28];
    m_bFlag29 = a_pIn[29];
    m_bFlag30 = a_pIn[30];
    m_i32ScreenOffsetX = GetI32(a_pIn, 32);
    m_i32ScreenOffsetY = GetI32(a_pIn, 36);
    m_bQuietAutosave = a_pIn[40];
    m_fGamma = GetF32(a_pIn, 44);
    m_i32Width = GetI32(a_pIn, 48);
    m_i32Height = GetI32(a_pIn, 52);
    m_i32Depth = GetI32(a_pIn, 56);
    m_i32MultiSample = GetI32(a_pIn, 60);
    std::memcpy(m_aaui8PadGuid[0], a_pIn + 64, kGuidSize);
    std::memcpy(m_aaui8PadGuid[1], a_pIn + 80, kGuidSize);
}

void SSettingsBlock::Write(CKStream* a_pStream) const {
    uint8_t aui8Bytes[kSize];
    Write(aui8Bytes);
    a_pStream->Write(aui8Bytes, kSize);
}

bool SSettingsBlock::Read(CKStream* a_pStream) {
    uint8_t aui8Bytes[kSize];
    if (!a_pStream->CheckCount(kSize, 1)) return false;
    a_pStream->Read(aui8Bytes, kSize);
    // The error test comes before the fields are filled, so a failed read cannot leave them half
    // replaced.
    if (a_pStream->HasReadError()) return false;
    Read(aui8Bytes);
    return true;
}

bool SSettingsBlock::IsSane() const {
    return m_i32SpeakerIndex >= 0 && m_i32SpeakerIndex < kSpeakerCount && m_i32AspectIndex >= 0 &&
           m_i32AspectIndex < kAspectCount && InUnitRange(m_fEffectsVolume) && InUnitRange(m_fSpeechVolume) &&
           InUnitRange(m_fMusicVolume) && InUnitRange(m_fGamma) && m_i32MultiSample >= 0;
}
