#pragma once
// The program-wide list of pointers, its nodes from the 8-byte pool.
#include "core/memory/CKPooledListBase.h"

class CPtrList : public CKPooledListBase<void*, 8> {};

extern template class CKPooledListBase<void*, 8>;
