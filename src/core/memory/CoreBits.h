#pragma once
// Bit and word helpers shared by every subsystem.
#include <cstdint>

// Sets bit a_ui32Bit (0..31) of a flag word to a_ui8Value (0 or 1); answers the word.
uint32_t* SetFlagBit(uint32_t* a_pWord, uint32_t a_ui32Bit, uint8_t a_ui8Value);
// The same on one byte, bit 0..7.
uint8_t* SetBitInByte(uint8_t* a_pByte, uint32_t a_ui32Bit, uint8_t a_ui8Value);
// The deleting destructor of classes whose destructor does nothing: the object goes back
// to the engine heap when flag bit 0 is set. Answers the object.
void* DeleteTrivial(void* a_pObject, uint32_t a_ui32Flags);
