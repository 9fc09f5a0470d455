#pragma once
// A list of 8-byte values (two words of the 32-bit layout, either of which may be a
// pointer), its nodes from the 12-byte pool.
#include "core/memory/CKPooledListBase.h"

template <class TValue>
class CKPooledList : public CKPooledListBase<TValue, 12> {
    static_assert(sizeof(TValue) <= 16, "two 32-bit words of the original, each may be a pointer here");
};
