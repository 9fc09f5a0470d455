#pragma once
// Little-endian fields of a chunk, decoded one at a time from the stream's bytes: integers,
// reals and matrices alike, never by laying file bytes over an in-memory record or array
// (whose layout, alignment and byte order are the host's). Each failure is recorded
// against the chunk being read.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "formats/BinStream.h"
#include "formats/KitError.h"
#include "formats/KitLittleEndian.h"
#include "platform/kit/KitMatrix.h"

namespace kitfields {

// The kit's 64-byte matrix: right and the flag word, up, at and position each with a pad
// word. The flag word is kept as stored, the pads are not (they carry nothing).
constexpr uint32_t kMatrixBytes = 64;
inline void LeMatrix(const uint8_t* a_p, KitMatrix* a_pMatrix) {
    for (int i = 0; i < 3; ++i) {
        a_pMatrix->m_afRight[i] = LeF32(a_p + 4 * i);
        a_pMatrix->m_afUp[i] = LeF32(a_p + 16 + 4 * i);
        a_pMatrix->m_afAt[i] = LeF32(a_p + 32 + 4 * i);
        a_pMatrix->m_afPos[i] = LeF32(a_p + 48 + 4 * i);
    }
    a_pMatrix->m_ui32Flags = Le32(a_p + 12);
    a_pMatrix->m_ui32Pad1 = a_pMatrix->m_ui32Pad2 = a_pMatrix->m_ui32Pad3 = 0;
}
inline void PutLeMatrix(uint8_t* a_p, const KitMatrix& a_Matrix) {
    for (int i = 0; i < 3; ++i) {
        PutLe32(a_p + 4 * i, std::bit_cast<uint32_t>(a_Matrix.m_afRight[i]));
        PutLe32(a_p + 16 + 4 * i, std::bit_cast<uint32_t>(a_Matrix.m_afUp[i]));
        PutLe32(a_p + 32 + 4 * i, std::bit_cast<uint32_t>(a_Matrix.m_afAt[i]));
        PutLe32(a_p + 48 + 4 * i, std::bit_cast<uint32_t>(a_Matrix.m_afPos[i]));
    }
    PutLe32(a_p + 12, a_Matrix.m_ui32Flags);
    PutLe32(a_p + 28, 0);
    PutLe32(a_p + 44, 0);
    PutLe32(a_p + 60, 0);
}

[[gnu::cold]] inline bool FailShort(BinStream* a_pStream, uint64_t a_ui64Count, uint32_t a_ui32Chunk,
                                    const char* a_szWhat) {
    BinStreamFail(a_pStream, KIT_ERR_SHORT_READ, a_ui32Chunk, "short read of %s (%llu bytes)", a_szWhat,
                  static_cast<unsigned long long>(a_ui64Count));
    return false;
}

// Raw bytes, for what is bytes in the file and in memory (colours, names, pixels, opaque
// device images).
inline bool Bytes(BinStream* a_pStream, void* a_pOut, uint32_t a_ui32Count, uint32_t a_ui32Chunk, const char* a_szWhat) {
    if (a_ui32Count == 0) return true;
    if (const uint8_t* pLent = BinStreamLend(a_pStream, a_ui32Count)) {
        std::memcpy(a_pOut, pLent, a_ui32Count);
        return true;
    }
    if (BinStreamRemaining(a_pStream) < a_ui32Count || !BinStreamReadOrFail(a_pStream, a_pOut, a_ui32Count))
        return FailShort(a_pStream, a_ui32Count, a_ui32Chunk, a_szWhat);
    return true;
}

// a_ui32Count items of a_ui32Size bytes, handed to a_Decode(bytes, first item, items) in
// runs: in place on a memory stream, through a small staging buffer otherwise. Every item
// must be there before the first is decoded.
template <class Decode>
bool Items(BinStream* a_pStream, uint32_t a_ui32Count, uint32_t a_ui32Size, uint32_t a_ui32Chunk, const char* a_szWhat,
           Decode&& a_Decode) {
    static constexpr uint32_t kStaging = 1024;
    if (a_ui32Count == 0) return true;
    uint64_t ui64Bytes = uint64_t(a_ui32Count) * a_ui32Size;
    if (ui64Bytes > BinStreamRemaining(a_pStream)) return FailShort(a_pStream, ui64Bytes, a_ui32Chunk, a_szWhat);
    if (const uint8_t* pLent = BinStreamLend(a_pStream, uint32_t(ui64Bytes))) {
        a_Decode(pLent, 0u, a_ui32Count);
        return true;
    }
    uint8_t aui8Staging[kStaging];
    uint32_t ui32PerRun = a_ui32Size <= kStaging ? kStaging / a_ui32Size : 0;
    if (ui32PerRun == 0) return FailShort(a_pStream, ui64Bytes, a_ui32Chunk, a_szWhat);
    for (uint32_t ui32Done = 0; ui32Done < a_ui32Count;) {
        uint32_t ui32Run = a_ui32Count - ui32Done < ui32PerRun ? a_ui32Count - ui32Done : ui32PerRun;
        if (!Bytes(a_pStream, aui8Staging, ui32Run * a_ui32Size, a_ui32Chunk, a_szWhat)) return false;
        a_Decode(static_cast<const uint8_t*>(aui8Staging), ui32Done, ui32Run);
        ui32Done += ui32Run;
    }
    return true;
}

// Long runs go to the decode loops of KitFieldReader.cpp; a few values are decoded here.
constexpr uint32_t kShortRun = 16;
void DecodeU32s(uint32_t* a_pOut, const uint8_t* a_p, size_t a_Count);
void DecodeF32s(float* a_pOut, const uint8_t* a_p, size_t a_Count);
void DecodeU16s(uint16_t* a_pOut, const uint8_t* a_p, size_t a_Count);

inline bool U32s(BinStream* a_pStream, uint32_t* a_pOut, uint32_t a_ui32Count, uint32_t a_ui32Chunk, const char* a_szWhat) {
    return Items(a_pStream, a_ui32Count, 4, a_ui32Chunk, a_szWhat, [a_pOut](const uint8_t* p, uint32_t first, uint32_t n) {
        if (n >= kShortRun) return DecodeU32s(a_pOut + first, p, n);
        for (uint32_t i = 0; i < n; ++i) a_pOut[first + i] = Le32(p + 4 * i);
    });
}
inline bool I32s(BinStream* a_pStream, int32_t* a_pOut, uint32_t a_ui32Count, uint32_t a_ui32Chunk, const char* a_szWhat) {
    return Items(a_pStream, a_ui32Count, 4, a_ui32Chunk, a_szWhat, [a_pOut](const uint8_t* p, uint32_t first, uint32_t n) {
        int32_t* pOut = a_pOut + first;
        for (size_t i = 0; i < n; ++i) pOut[i] = LeI32(p + 4 * i);
    });
}
inline bool F32s(BinStream* a_pStream, float* a_pOut, uint32_t a_ui32Count, uint32_t a_ui32Chunk, const char* a_szWhat) {
    return Items(a_pStream, a_ui32Count, 4, a_ui32Chunk, a_szWhat, [a_pOut](const uint8_t* p, uint32_t first, uint32_t n) {
        if (n >= kShortRun) return DecodeF32s(a_pOut + first, p, n);
        for (uint32_t i = 0; i < n; ++i) a_pOut[first + i] = LeF32(p + 4 * i);
    });
}
inline bool U16s(BinStream* a_pStream, uint16_t* a_pOut, uint32_t a_ui32Count, uint32_t a_ui32Chunk, const char* a_szWhat) {
    return Items(a_pStream, a_ui32Count, 2, a_ui32Chunk, a_szWhat, [a_pOut](const uint8_t* p, uint32_t first, uint32_t n) {
        if (n >= kShortRun) return DecodeU16s(a_pOut + first, p, n);
        for (uint32_t i = 0; i < n; ++i) a_pOut[first + i] = Le16(p + 2 * i);
    });
}
// 32-bit words (integers or reals) into a block the kit keeps as words in host order.
inline bool Words(BinStream* a_pStream, uint8_t* a_pOut, uint32_t a_ui32Count, uint32_t a_ui32Chunk, const char* a_szWhat) {
    return Items(a_pStream, a_ui32Count, 4, a_ui32Chunk, a_szWhat, [a_pOut](const uint8_t* p, uint32_t first, uint32_t n) {
        uint8_t* pOut = a_pOut + 4 * size_t(first);
        for (size_t i = 0; i < n; ++i) {
            uint32_t ui32Word = Le32(p + 4 * i);
            std::memcpy(pOut + 4 * i, &ui32Word, 4);
        }
    });
}

inline bool U32(BinStream* a_pStream, uint32_t* a_pOut, uint32_t a_ui32Chunk, const char* a_szWhat) {
    if (const uint8_t* pLent = BinStreamLend(a_pStream, 4)) {
        *a_pOut = Le32(pLent);
        return true;
    }
    return U32s(a_pStream, a_pOut, 1, a_ui32Chunk, a_szWhat);
}

inline bool I32(BinStream* a_pStream, int32_t* a_pOut, uint32_t a_ui32Chunk, const char* a_szWhat) {
    if (const uint8_t* pLent = BinStreamLend(a_pStream, 4)) {
        *a_pOut = LeI32(pLent);
        return true;
    }
    return I32s(a_pStream, a_pOut, 1, a_ui32Chunk, a_szWhat);
}

inline bool F32(BinStream* a_pStream, float* a_pOut, uint32_t a_ui32Chunk, const char* a_szWhat) {
    if (const uint8_t* pLent = BinStreamLend(a_pStream, 4)) {
        *a_pOut = LeF32(pLent);
        return true;
    }
    return F32s(a_pStream, a_pOut, 1, a_ui32Chunk, a_szWhat);
}

// Finds the struct child (the stream refuses one larger than what remains).
inline bool FindStruct(BinStream* a_pStream, uint32_t* a_pui32Size) {
    uint32_t ui32Version = 0;
    return BinStreamFindChunk(a_pStream, CHUNK_STRUCT, a_pui32Size, &ui32Version);
}

inline bool Skip(BinStream* a_pStream, uint32_t a_ui32Count, uint32_t a_ui32Chunk, const char* a_szWhat) {
    if (a_ui32Count == 0) return true;
    if (BinStreamLend(a_pStream, a_ui32Count)) return true;
    if (BinStreamRemaining(a_pStream) < a_ui32Count || !BinStreamSkip(a_pStream, a_ui32Count)) {
        BinStreamFail(a_pStream, KIT_ERR_SHORT_READ, a_ui32Chunk, "short skip of %s (%u bytes)", a_szWhat, a_ui32Count);
        return false;
    }
    return true;
}

// Finds the struct child and reads it into a zeroed byte record: a shorter struct leaves
// the rest zero, the surplus of a longer one is skipped. The caller decodes the fields.
inline bool Struct(BinStream* a_pStream, uint32_t a_ui32Chunk, uint8_t* a_pRecord, uint32_t a_ui32RecordSize) {
    uint32_t ui32Size = 0;
    std::memset(a_pRecord, 0, a_ui32RecordSize);
    if (!FindStruct(a_pStream, &ui32Size)) return false;
    uint32_t ui32Read = ui32Size < a_ui32RecordSize ? ui32Size : a_ui32RecordSize;
    return Bytes(a_pStream, a_pRecord, ui32Read, a_ui32Chunk, "struct") &&
           Skip(a_pStream, ui32Size - ui32Read, a_ui32Chunk, "the struct's surplus");
}

}  // namespace kitfields
