/*
 * Instantiates the pooled list of untyped pointers, with 8 as its second argument.
 */
#include "core/CPtrList.h"

template class CKPooledListBase<void*, 8>;
