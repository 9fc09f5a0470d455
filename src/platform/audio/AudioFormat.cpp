/*
 * Matches wave format identifiers against a fixed table and manages descriptors that own two heap
 * blocks, the identifier and the extra bytes. The lookups meet in one index, which
 * AudioFormatIdIndex finds and AudioFormatIdName turns into text. A copy relies on
 * AudioFormatClear twice over, to empty its target first and to undo a half-made copy.
 */
#include "platform/audio/AudioFormat.h"

#include <cstring>
#include <new>

// The order must follow EAudioFormatIndex, because the same index picks the entry here and in the
// name table.
const AudioGuid g_aAudioFormatIds[AUDIO_FORMAT_ID_COUNT] = {
    {0xD9EA9798, 0xBBBC, 0x447B, {0x96, 0xB2, 0x65, 0x47, 0x59, 0x10, 0x2E, 0x16}},
    {0xD01BD217, 0x3587, 0x4EED, {0xB9, 0xD9, 0xB8, 0xE8, 0x6E, 0xA9, 0xB9, 0x95}},
    {0xDA1E4382, 0x2C99, 0x4C61, {0xAD, 0x99, 0x7F, 0x36, 0x4B, 0x21, 0x15, 0x37}},
    {0xF86215B0, 0x31D5, 0x4C29, {0xBD, 0x37, 0xCD, 0xBF, 0x9B, 0xD1, 0x0C, 0x53}},
    {0x632FA22B, 0x11DD, 0x458F, {0xAA, 0x27, 0xA5, 0xC3, 0x46, 0xE9, 0x79, 0x0E}},
    {0xA30DB390, 0x58A9, 0x43C4, {0xB9, 0xD2, 0x55, 0xD8, 0x4D, 0x3A, 0xE7, 0x54}},
    {0x3F1D8147, 0xB7C4, 0x41E6, {0xA6, 0x9B, 0x3C, 0xC0, 0x02, 0x5B, 0x33, 0xC7}},
    {0xBACFB36E, 0x529D, 0x4692, {0xBF, 0x53, 0x32, 0x42, 0x56, 0xB0, 0x73, 0x4F}},
    {0xEF386593, 0xB611, 0x432D, {0x95, 0x7F, 0xA7, 0x1A, 0xDE, 0x44, 0x22, 0x7A}},
    {0x2F1D8147, 0xA7C4, 0x31E6, {0xDE, 0x44, 0x22, 0x7A, 0x95, 0x7F, 0xA7, 0x1A}},
};

const char* AudioFormatIdName(uint32_t a_ui32Index) {
    static const char* const s_aszNames[AUDIO_FORMAT_ID_COUNT] = {
        "console ADPCM", "PCM", "float", "DSP ADPCM", "IMA ADPCM", "AC3", "WMA", "MP3", "IMA ADPCM",
        "the format {2F1D8147-A7C4-31E6-DE44-227A957FA71A}"};
    return a_ui32Index < AUDIO_FORMAT_ID_COUNT ? s_aszNames[a_ui32Index] : "";
}

uint32_t AudioFormatIdIndex(const AudioGuid& a_Id) {
    for (uint32_t i = 0; i < AUDIO_FORMAT_ID_COUNT; ++i) {
        if (g_aAudioFormatIds[i] == a_Id) return i;
    }
    // The count doubles as "not found"; the range checks in AudioFormatIdName and AudioFormatHasId
    // turn it into "" and false.
    return AUDIO_FORMAT_ID_COUNT;
}

bool AudioFormatHasId(const AudioFormat& a_Format, uint32_t a_ui32Index) {
    return a_Format.m_pFormatId && a_ui32Index < AUDIO_FORMAT_ID_COUNT && *a_Format.m_pFormatId == g_aAudioFormatIds[a_ui32Index];
}

// The target must already be an initialised descriptor, since its old blocks are freed first, and
// must not be a_From itself.
bool AudioFormatCopy(AudioFormat* a_pTo, const AudioFormat& a_From) {
    AudioFormatClear(a_pTo);
    *a_pTo = a_From;
    // The assignment also copied the source's pointers. Both are nulled before the first
    // allocation, so that clearing after a failure cannot delete blocks a_From still owns.
    a_pTo->m_pFormatId = nullptr;
    a_pTo->m_pExtra = nullptr;
    if (a_From.m_pFormatId) {
        a_pTo->m_pFormatId = new (std::nothrow) AudioGuid(*a_From.m_pFormatId);
        if (!a_pTo->m_pFormatId) {
            AudioFormatClear(a_pTo);
            return false;
        }
    }
    if (a_From.m_pExtra && a_From.m_ui32ExtraSize > 0) {
        a_pTo->m_pExtra = new (std::nothrow) uint8_t[a_From.m_ui32ExtraSize];
        if (!a_pTo->m_pExtra) {
            AudioFormatClear(a_pTo);
            return false;
        }
        std::memcpy(a_pTo->m_pExtra, a_From.m_pExtra, a_From.m_ui32ExtraSize);
    }
    return true;
}

void AudioFormatClear(AudioFormat* a_pFormat) {
    delete a_pFormat->m_pFormatId;
    delete[] a_pFormat->m_pExtra;
    *a_pFormat = AudioFormat{};
}

bool AudioFormatEqual(const AudioFormat& a_A, const AudioFormat& a_B) {
    // Equal extra sizes are settled here, which keeps the memcmp below within both blocks. The
    // reserved byte takes no part.
    if (a_A.m_ui32SampleRate != a_B.m_ui32SampleRate || a_A.m_ui32DataSize != a_B.m_ui32DataSize ||
        a_A.m_ui8BitsPerSample != a_B.m_ui8BitsPerSample || a_A.m_ui8Channels != a_B.m_ui8Channels ||
        a_A.m_ui8Flags != a_B.m_ui8Flags || a_A.m_ui32ExtraSize != a_B.m_ui32ExtraSize)
        return false;
    if ((a_A.m_pFormatId == nullptr) != (a_B.m_pFormatId == nullptr)) return false;
    if (a_A.m_pFormatId && !(*a_A.m_pFormatId == *a_B.m_pFormatId)) return false;
    if ((a_A.m_pExtra == nullptr) != (a_B.m_pExtra == nullptr)) return false;
    return !a_A.m_pExtra || std::memcmp(a_A.m_pExtra, a_B.m_pExtra, a_A.m_ui32ExtraSize) == 0;
}
