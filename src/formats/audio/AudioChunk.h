#pragma once
// The audio kit's chunk layer: 12-byte headers (always little-endian, whatever byte order
// the records inside use), the search for a chunk of a type, and byte swapping of records
// and samples stored in the opposite byte order.
#include <cstdint>

struct BinStream;

enum EAudioChunkType : uint32_t {
    AUDIO_CHUNK_WAVE = 0x802,
    AUDIO_CHUNK_WAVE_HEADER = 0x803,
    AUDIO_CHUNK_WAVE_DATA = 0x804,
    AUDIO_CHUNK_SOUND_DICTIONARY = 0x809,
    AUDIO_CHUNK_DICTIONARY_HEADER = 0x80A,
    AUDIO_CHUNK_WAVE_LIST = 0x80C,
    AUDIO_CHUNK_STREAM_CONTAINER = 0x80D,
    AUDIO_CHUNK_STREAM_HEADER = 0x80E,
    AUDIO_CHUNK_STREAM_DATA = 0x80F,
};

struct AudioChunkHeader {
    uint32_t m_ui32Type = 0;
    uint32_t m_ui32Size = 0;
    uint32_t m_ui32Version = 0;
    uint32_t m_ui32Build = 0;
    uint32_t m_ui32IsComplex = 0;  // always 0
};

// Null after a short read. Headers are never swapped; the flag is only taken.
BinStream* AudioReadChunkHeader(BinStream* a_pStream, AudioChunkHeader* a_pHeader, bool a_bSwap);
// Skips chunks of other types up to one of the type, whose header it gives; no version
// check. The stream then stands at its data.
bool AudioSeekChunk(BinStream* a_pStream, uint32_t a_ui32Type, AudioChunkHeader* a_pHeader);
// As AudioSeekChunk; the found chunk must have an accepted version. The stream
// then stands at its data.
bool AudioFindChunk(BinStream* a_pStream, uint32_t a_ui32Type, uint32_t* a_pui32Size, uint32_t* a_pui32Version);
// Reverses a_ui32Count bytes in place; answers a_ui32Count / 2.
uint32_t AudioSwapBytes(void* a_pBuffer, uint32_t a_ui32Count);
// Unit 2 swaps each 16-bit pair, unit 4 each 32-bit word; other units leave the data.
void AudioSwapSamples(void* a_pBuffer, uint32_t a_ui32Length, uint32_t a_ui32Unit);

// Records an audio failure at the stream's position.
void AudioFail(BinStream* a_pStream, uint32_t a_ui32Code, uint32_t a_ui32ChunkType, const char* a_szFormat, ...)
    __attribute__((format(printf, 4, 5)));
