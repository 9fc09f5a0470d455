/*
 * Walks the audio kit's chunk headers and holds the byte helpers for its records. AudioFindChunk
 * adds a version check on top of AudioSeekChunk, which reads header after header with
 * AudioReadChunkHeader and skips the data between them. Failures go through AudioFail, which
 * records them with the stream position at that moment.
 */
#include "formats/audio/AudioChunk.h"

#include <cstdarg>
#include <cstdio>

#include "formats/BinStream.h"
#include "formats/KitError.h"

namespace {

uint32_t ReadLe32(const uint8_t* a_pBytes) {
    // The top byte is widened first, because shifting a promoted int into the sign bit would not
    // be portable.
    return a_pBytes[0] | (a_pBytes[1] << 8) | (a_pBytes[2] << 16) | (static_cast<uint32_t>(a_pBytes[3]) << 24);
}

}  // namespace

BinStream* AudioReadChunkHeader(BinStream* a_pStream, AudioChunkHeader* a_pHeader, bool) {
    uint8_t aui8Bytes[12];
    if (BinStreamRead(a_pStream, aui8Bytes, sizeof aui8Bytes) != sizeof aui8Bytes) {
        AudioFail(a_pStream, KIT_ERR_SHORT_READ, 0, "short audio chunk header");
        return nullptr;
    }
    a_pHeader->m_ui32Type = ReadLe32(aui8Bytes);
    a_pHeader->m_ui32Size = ReadLe32(aui8Bytes + 4);
    KitUnpackStamp(ReadLe32(aui8Bytes + 8), &a_pHeader->m_ui32Version, &a_pHeader->m_ui32Build);
    a_pHeader->m_ui32IsComplex = 0;
    return a_pStream;
}

// Ends at a match, a short header or data that cannot be skipped, so a missing type shows up as a
// short read at the end of the stream. The search only goes forward.
bool AudioSeekChunk(BinStream* a_pStream, uint32_t a_ui32Type, AudioChunkHeader* a_pHeader) {
    for (;;) {
        if (!AudioReadChunkHeader(a_pStream, a_pHeader, false)) return false;
        if (a_pHeader->m_ui32Type == a_ui32Type) return true;
        if (!BinStreamSkip(a_pStream, a_pHeader->m_ui32Size)) {
            AudioFail(a_pStream, KIT_ERR_SHORT_READ, a_pHeader->m_ui32Type, "chunk runs past the end while seeking 0x%X",
                      a_ui32Type);
            return false;
        }
    }
}

bool AudioFindChunk(BinStream* a_pStream, uint32_t a_ui32Type, uint32_t* a_pui32Size, uint32_t* a_pui32Version) {
    AudioChunkHeader header;
    if (!AudioSeekChunk(a_pStream, a_ui32Type, &header)) return false;
    if (!KitVersionAccepted(header.m_ui32Version)) {
        AudioFail(a_pStream, KIT_ERR_BAD_VERSION, a_ui32Type, "version 0x%X outside 0x%X..0x%X", header.m_ui32Version,
                  kKitVersionMin, kKitVersionMax);
        return false;
    }
    if (a_pui32Size) *a_pui32Size = header.m_ui32Size;
    if (a_pui32Version) *a_pui32Version = header.m_ui32Version;
    return true;
}

uint32_t AudioSwapBytes(void* a_pBuffer, uint32_t a_ui32Count) {
    uint8_t* pBytes = static_cast<uint8_t*>(a_pBuffer);
    // Swaps from both ends inwards, so 1 2 3 4 becomes 4 3 2 1 and the middle byte of an odd count
    // stays.
    for (uint32_t i = 0; i < a_ui32Count / 2; ++i) {
        uint8_t ui8Byte = pBytes[i];
        pBytes[i] = pBytes[a_ui32Count - 1 - i];
        pBytes[a_ui32Count - 1 - i] = ui8Byte;
    }
    return a_ui32Count / 2;
}

void AudioSwapSamples(void* a_pBuffer, uint32_t a_ui32Length, uint32_t a_ui32Unit) {
    if (a_ui32Unit != 2 && a_ui32Unit != 4) return;
    uint8_t* pBytes = static_cast<uint8_t*>(a_pBuffer);
    // A tail shorter than one unit is left as it is: 7 bytes at unit 2 swap three pairs.
    for (uint32_t i = 0; i + a_ui32Unit <= a_ui32Length; i += a_ui32Unit) AudioSwapBytes(pBytes + i, a_ui32Unit);
}

void AudioFail(BinStream* a_pStream, uint32_t a_ui32Code, uint32_t a_ui32ChunkType, const char* a_szFormat, ...) {
    // A longer message is cut to 199 characters by vsnprintf.
    char szMessage[200];
    va_list args;
    va_start(args, a_szFormat);
    std::vsnprintf(szMessage, sizeof szMessage, a_szFormat, args);
    va_end(args);
    KitErrorSet(KIT_MODULE_AUDIO, a_ui32Code, a_ui32ChunkType, BinStreamTell(a_pStream), "%s", szMessage);
}
