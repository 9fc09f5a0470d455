/*
 * Overwrites single bits by clearing the position and then ORing in the value's low bit, and frees
 * objects that need no destructor work.
 */
#include "core/memory/CoreBits.h"

#include "core/memory/CKMemoryManager.h"

uint32_t* SetFlagBit(uint32_t* a_pWord, uint32_t a_ui32Bit, uint8_t a_ui8Value) {
    // The mask wraps the index, so 35 addresses bit 3; a shift by 32 or more would be undefined.
    uint32_t ui32Bit = a_ui32Bit & 31u;
    *a_pWord = (*a_pWord & ~(1u << ui32Bit)) | (uint32_t(a_ui8Value & 1u) << ui32Bit);
    return a_pWord;
}

uint8_t* SetBitInByte(uint8_t* a_pByte, uint32_t a_ui32Bit, uint8_t a_ui8Value) {
    uint32_t ui32Bit = a_ui32Bit & 7u;
    *a_pByte = static_cast<uint8_t>((*a_pByte & ~(1u << ui32Bit)) | (uint32_t(a_ui8Value & 1u) << ui32Bit));
    return a_pByte;
}

void* DeleteTrivial(void* a_pObject, uint32_t a_ui32Flags) {
    if (a_ui32Flags & 1u) MemFree(a_pObject);
    return a_pObject;
}
