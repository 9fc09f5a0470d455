#pragma once
// Small reading helpers the two-dimensional and particle readers share. Values are read
// through BinStreamReadOrFail and decoded little-endian one by one.
#include <bit>
#include <cstdint>
#include <cstring>

#include "formats/BinStream.h"
#include "formats/KitError.h"
#include "formats/KitFieldReader.h"

// a_ui32Count 32-bit values (unsigned, signed or real) in runs of at most 64.
template <class Value>
inline bool ReadValues(BinStream* a_pStream, Value* a_pOut, uint32_t a_ui32Count) {
    static_assert(sizeof(Value) == 4, "32-bit values only");
    uint8_t aui8Run[256];
    for (uint32_t ui32Done = 0; ui32Done < a_ui32Count;) {
        uint32_t ui32Run = a_ui32Count - ui32Done < 64 ? a_ui32Count - ui32Done : 64;
        if (!BinStreamReadOrFail(a_pStream, aui8Run, ui32Run * 4)) return false;
        for (uint32_t i = 0; i < ui32Run; ++i) a_pOut[ui32Done + i] = std::bit_cast<Value>(kitfields::Le32(aui8Run + 4 * i));
        ui32Done += ui32Run;
    }
    return true;
}

// 32-bit values into a block the kit keeps as words in host order.
inline bool ReadWordsInto(BinStream* a_pStream, uint8_t* a_pOut, uint32_t a_ui32Count) {
    uint32_t aui32Run[64];
    for (uint32_t ui32Done = 0; ui32Done < a_ui32Count;) {
        uint32_t ui32Run = a_ui32Count - ui32Done < 64 ? a_ui32Count - ui32Done : 64;
        if (!ReadValues(a_pStream, aui32Run, ui32Run)) return false;
        std::memcpy(a_pOut + 4 * ui32Done, aui32Run, 4 * ui32Run);
        ui32Done += ui32Run;
    }
    return true;
}

inline bool ReadWord(BinStream* a_pStream, uint32_t* a_pui32Value) { return ReadValues(a_pStream, a_pui32Value, 1); }

inline bool ReadFloat(BinStream* a_pStream, float* a_pfValue) { return ReadValues(a_pStream, a_pfValue, 1); }

// A count of items of at least a_ui32ItemSize bytes each must fit in what the stream (or
// the chunk it stands in) has left; checked before anything is allocated for them.
inline bool CountFits(BinStream* a_pStream, uint64_t a_ui64Count, uint32_t a_ui32ItemSize, uint32_t a_ui32Chunk,
                      const char* a_szWhat) {
    if (a_ui64Count * a_ui32ItemSize <= BinStreamRemaining(a_pStream)) return true;
    BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, a_ui32Chunk, "%llu %s beyond the bytes left",
                  static_cast<unsigned long long>(a_ui64Count), a_szWhat);
    return false;
}
