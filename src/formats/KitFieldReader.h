#pragma once
// Little-endian fields of a chunk, each failure recorded against the chunk being read.
#include <cstdint>
#include <cstring>

#include "formats/BinStream.h"
#include "formats/KitError.h"

namespace kitfields {

inline bool Bytes(BinStream* a_pStream, void* a_pOut, uint32_t a_ui32Count, uint32_t a_ui32Chunk, const char* a_szWhat) {
    if (a_ui32Count == 0) return true;
    if (BinStreamRemaining(a_pStream) < a_ui32Count || !BinStreamReadOrFail(a_pStream, a_pOut, a_ui32Count)) {
        BinStreamFail(a_pStream, KIT_ERR_SHORT_READ, a_ui32Chunk, "short read of %s (%u bytes)", a_szWhat, a_ui32Count);
        return false;
    }
    return true;
}

inline bool U32(BinStream* a_pStream, uint32_t* a_pOut, uint32_t a_ui32Chunk, const char* a_szWhat) {
    uint8_t ab[4];
    if (!Bytes(a_pStream, ab, 4, a_ui32Chunk, a_szWhat)) return false;
    *a_pOut = uint32_t(ab[0]) | uint32_t(ab[1]) << 8 | uint32_t(ab[2]) << 16 | uint32_t(ab[3]) << 24;
    return true;
}

inline bool I32(BinStream* a_pStream, int32_t* a_pOut, uint32_t a_ui32Chunk, const char* a_szWhat) {
    uint32_t u;
    if (!U32(a_pStream, &u, a_ui32Chunk, a_szWhat)) return false;
    *a_pOut = int32_t(u);
    return true;
}

inline bool F32(BinStream* a_pStream, float* a_pOut, uint32_t a_ui32Chunk, const char* a_szWhat) {
    uint32_t u;
    if (!U32(a_pStream, &u, a_ui32Chunk, a_szWhat)) return false;
    std::memcpy(a_pOut, &u, 4);
    return true;
}

inline uint32_t Le32(const uint8_t* a_p) {
    return uint32_t(a_p[0]) | uint32_t(a_p[1]) << 8 | uint32_t(a_p[2]) << 16 | uint32_t(a_p[3]) << 24;
}
inline uint16_t Le16(const uint8_t* a_p) { return uint16_t(a_p[0] | a_p[1] << 8); }

// Finds the struct child (the stream refuses one larger than what remains).
inline bool FindStruct(BinStream* a_pStream, uint32_t* a_pui32Size) {
    uint32_t ui32Version = 0;
    return BinStreamFindChunk(a_pStream, CHUNK_STRUCT, a_pui32Size, &ui32Version);
}

inline bool Skip(BinStream* a_pStream, uint32_t a_ui32Count, uint32_t a_ui32Chunk, const char* a_szWhat) {
    if (a_ui32Count == 0) return true;
    if (BinStreamRemaining(a_pStream) < a_ui32Count || !BinStreamSkip(a_pStream, a_ui32Count)) {
        BinStreamFail(a_pStream, KIT_ERR_SHORT_READ, a_ui32Chunk, "short skip of %s (%u bytes)", a_szWhat, a_ui32Count);
        return false;
    }
    return true;
}

// Finds the struct child and reads it into a zeroed record: a shorter struct leaves the
// rest zero, the surplus of a longer one is skipped.
inline bool Struct(BinStream* a_pStream, uint32_t a_ui32Chunk, void* a_pRecord, uint32_t a_ui32RecordSize) {
    uint32_t ui32Size = 0;
    std::memset(a_pRecord, 0, a_ui32RecordSize);
    if (!FindStruct(a_pStream, &ui32Size)) return false;
    uint32_t ui32Read = ui32Size < a_ui32RecordSize ? ui32Size : a_ui32RecordSize;
    return Bytes(a_pStream, a_pRecord, ui32Read, a_ui32Chunk, "struct") &&
           Skip(a_pStream, ui32Size - ui32Read, a_ui32Chunk, "the struct's surplus");
}

}  // namespace kitfields
