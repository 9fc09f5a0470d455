/*
 * Decodes the fields of an in-memory audio record one after another. Reading goes through Take or
 * Name, which check the bytes left and then move the position. Once one read has failed the later
 * ones fail at once, so a caller may chain calls and ask for the reason at the end. Names are
 * answered as pointers into the image, which must outlive them, while format descriptors get their
 * own allocations.
 */
#include "formats/audio/AudioRecordReader.h"

#include <cstring>
#include <new>

#include "formats/audio/AudioChunk.h"
#include "formats/KitError.h"
#include "platform/audio/AudioFormat.h"

bool AudioRecordReader::Fail(uint32_t a_ui32Code, const char* a_szWhy) {
    if (!m_szWhy) {
        m_szWhy = a_szWhy;
        m_ui32Code = a_ui32Code;
    }
    return false;
}

// Leaves the position where it was on failure, so Position tells where the piece that did not fit
// begins.
bool AudioRecordReader::Take(uint32_t a_ui32Count, const uint8_t** a_ppOut, const char* a_szWhat) {
    if (Failed()) return false;
    if (a_ui32Count > Remaining()) return Fail(KIT_ERR_SHORT_READ, a_szWhat);
    *a_ppOut = m_pData + m_ui32Position;
    m_ui32Position += a_ui32Count;
    return true;
}

bool AudioRecordReader::U8(uint8_t* a_pOut) {
    const uint8_t* p;
    if (!Take(1, &p, "record ends inside a byte field")) return false;
    *a_pOut = *p;
    return true;
}

bool AudioRecordReader::Word(uint32_t a_ui32Width, uint32_t* a_pOut) {
    uint8_t aui8[4];
    const uint8_t* p;
    if (!Take(a_ui32Width, &p, "record ends inside a field")) return false;
    std::memcpy(aui8, p, a_ui32Width);
    // After the optional swap the bytes are in little-endian order, and the shifts below build the
    // value the same way on any host.
    if (m_bSwap) AudioSwapBytes(aui8, a_ui32Width);
    *a_pOut = 0;
    for (uint32_t i = 0; i < a_ui32Width; ++i) *a_pOut |= static_cast<uint32_t>(aui8[i]) << (8 * i);
    return true;
}

bool AudioRecordReader::U16(uint16_t* a_pOut) {
    uint32_t ui32Value;
    if (!Word(2, &ui32Value)) return false;
    *a_pOut = static_cast<uint16_t>(ui32Value);
    return true;
}

bool AudioRecordReader::U32(uint32_t* a_pOut) { return Word(4, a_pOut); }

bool AudioRecordReader::Guid(AudioGuid* a_pOut) {
    const uint8_t* p;
    if (!U32(&a_pOut->m_ui32Data1) || !U16(&a_pOut->m_ui16Data2) || !U16(&a_pOut->m_ui16Data3)) return false;
    // The eight trailing bytes are never swapped.
    if (!Take(8, &p, "record ends inside an identifier")) return false;
    std::memcpy(a_pOut->m_aui8Data4, p, 8);
    return true;
}

bool AudioRecordReader::Skip(uint32_t a_ui32Count) {
    const uint8_t* p;
    return Take(a_ui32Count, &p, "record ends inside a skipped field");
}

const char* AudioRecordReader::Name(uint32_t a_ui32Align) {
    if (Failed()) return nullptr;
    const char* szName = reinterpret_cast<const char*>(m_pData + m_ui32Position);
    // One more than the longest name, for the NUL, but not past the end of the record.
    uint32_t ui32Limit = Remaining() < kAudioMaxNameLength + 1 ? Remaining() : kAudioMaxNameLength + 1;
    const void* pEnd = std::memchr(szName, 0, ui32Limit);
    if (!pEnd) {
        Fail(KIT_ERR_BAD_DATA, ui32Limit == Remaining() ? "unterminated name" : "name longer than the limit");
        return nullptr;
    }
    uint32_t ui32Taken = static_cast<uint32_t>(static_cast<const char*>(pEnd) - szName) + 1;
    // The NUL is counted before rounding: at alignment 16 a 5-character name takes 16 bytes and a
    // 16-character one 32. The alignment must not be 0.
    ui32Taken = (ui32Taken + a_ui32Align - 1) / a_ui32Align * a_ui32Align;
    if (ui32Taken > Remaining()) {
        Fail(KIT_ERR_SHORT_READ, "record ends inside a name's padding");
        return nullptr;
    }
    m_ui32Position += ui32Taken;
    return szName;
}

// Builds the descriptor in a local and hands it over only at the end, so a_pOut keeps its old
// content on failure.
bool AudioRecordReader::Format(AudioFormat* a_pOut, uint32_t a_ui32Align) {
    uint32_t ui32Start = m_ui32Position;
    uint32_t ui32HasId = 0, ui32HasExtra = 0;
    uint16_t ui16Zero;
    AudioFormat format;
    if (!U32(&format.m_ui32SampleRate) || !U32(&ui32HasId) || !U32(&format.m_ui32DataSize) ||
        !U8(&format.m_ui8BitsPerSample) || !U8(&format.m_ui8Channels) || !U16(&ui16Zero) || !U32(&ui32HasExtra) ||
        !U32(&format.m_ui32ExtraSize) || !U8(&format.m_ui8Flags) || !U8(&format.m_ui8Reserved) || !U16(&ui16Zero))
        return false;
    AudioGuid id;
    if (ui32HasId) {
        if (!Guid(&id)) return false;
        if (AudioFormatIdIndex(id) == AUDIO_FORMAT_ID_COUNT) return Fail(KIT_ERR_BAD_DATA, "unknown format identifier");
    }
    const uint8_t* pExtra = nullptr;
    // Without the flag the stored size is ignored and no extra bytes are taken.
    if (!ui32HasExtra) {
        format.m_ui32ExtraSize = 0;
    } else if (!Take(format.m_ui32ExtraSize, &pExtra, "extra format bytes run past the record")) {
        return false;
    }
    // The fixed part takes 28 bytes; with the 16-byte identifier that makes 44, so at alignment 16
    // another 4 are skipped.
    uint32_t ui32Stored = m_ui32Position - ui32Start;
    uint32_t ui32Padded = (ui32Stored + a_ui32Align - 1) / a_ui32Align * a_ui32Align;
    if (!Skip(ui32Padded - ui32Stored)) return false;

    // Allocation waits until the last read has passed, so the returns above have nothing to free.
    if (ui32HasId) {
        format.m_pFormatId = new (std::nothrow) AudioGuid(id);
        if (!format.m_pFormatId) return Fail(KIT_ERR_NO_MEMORY, "no memory for a format identifier");
    }
    if (pExtra && format.m_ui32ExtraSize > 0) {
        format.m_pExtra = new (std::nothrow) uint8_t[format.m_ui32ExtraSize];
        if (!format.m_pExtra) {
            AudioFormatClear(&format);
            return Fail(KIT_ERR_NO_MEMORY, "no memory for extra format bytes");
        }
        std::memcpy(format.m_pExtra, pExtra, format.m_ui32ExtraSize);
    }
    // Clears what a_pOut held before the copy overwrites its pointers; the new allocations then
    // belong to a_pOut.
    AudioFormatClear(a_pOut);
    *a_pOut = format;
    return true;
}
