#pragma once
// Small operations the enemies share with the rest of the game: the unset test of a
// seven-bit index, a search in a four-entry pointer array and the uniform scaling of a
// frame matrix's axes.
#include <cstdint>

struct CMatrix;

// True when the low seven bits of the byte are all set (0x7F or 0xFF): an unset index,
// or a navigation cell that is blocked for the mover.
inline bool IsNoneId7(const uint8_t* a_pui8Value) { return (*a_pui8Value & 0x7F) == 0x7F; }

// Up to four pointers held in place, then their count.
struct CKPtrArray4 {
    static constexpr uint32_t kCapacity = 4;

    void* m_apItems[kCapacity];
    uint32_t m_ui32Count;

    // Scans the entries from the first; on a match writes its index (when a_pui32Index is
    // not null) and answers true. A count of 0 reads no entry; a count above 4 is held to 4.
    bool Find(const void* a_pItem, uint32_t* a_pui32Index) const;
};

// Multiplies the right, up and at rows by a_fScale (the position stays) and clears the
// matrix's unit-rows and identity bits: it is no longer orthonormal.
void ScaleMatrixAxes(CMatrix* a_pMatrix, float a_fScale);
