/*
 * Emits the single shared instantiation of the pointer list's base template, matching the header's
 * extern declaration.
 */
#include "core/memory/CPtrList.h"

template class CKPooledListBase<void*, 8>;
