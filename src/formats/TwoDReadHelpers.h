#pragma once
// Small reading helpers the two-dimensional and particle readers share.
#include <cstdint>

#include "formats/BinStream.h"
#include "formats/KitError.h"

inline bool ReadWord(BinStream* a_pStream, uint32_t* a_pui32Value) {
    return BinStreamReadOrFail(a_pStream, a_pui32Value, 4) != nullptr;
}

inline bool ReadFloat(BinStream* a_pStream, float* a_pfValue) {
    return BinStreamReadOrFail(a_pStream, a_pfValue, 4) != nullptr;
}

// A count of items of at least a_ui32ItemSize bytes each must fit in what the stream (or
// the chunk it stands in) has left; checked before anything is allocated for them.
inline bool CountFits(BinStream* a_pStream, uint64_t a_ui64Count, uint32_t a_ui32ItemSize, uint32_t a_ui32Chunk,
                      const char* a_szWhat) {
    if (a_ui64Count * a_ui32ItemSize <= BinStreamRemaining(a_pStream)) return true;
    BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, a_ui32Chunk, "%llu %s beyond the bytes left",
                  static_cast<unsigned long long>(a_ui64Count), a_szWhat);
    return false;
}
