#pragma once
// A list of 20-byte records (five words of the 32-bit layout), its nodes from the
// 24-byte pool.
#include "core/memory/CKPooledListBase.h"

template <class TValue>
class CKPooledNodeList : public CKPooledListBase<TValue, 24> {
    static_assert(sizeof(TValue) <= 40, "five 32-bit words of the original, each may be a pointer here");
};
