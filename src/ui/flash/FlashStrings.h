#pragma once
// The text of a movie's string objects: UTF-16, little-endian, two bytes per character,
// with two zero bytes after it; its length counted in characters.
#include <cstdint>

struct Graphic2d;

namespace flashstrings {

// The string's text is exactly these characters.
bool Equals(const Graphic2d* a_pString, const uint16_t* a_pText, uint32_t a_ui32Length);
// The string's text is the name, letters compared without case.
bool MatchesName(const Graphic2d* a_pString, const char* a_szName);
// Replaces the string's text; false, the text unchanged, when memory runs out.
bool Write(Graphic2d* a_pString, const uint16_t* a_pText, uint32_t a_ui32Length);
// Characters up to the terminator, at most a_ui32Max.
uint32_t Length(const uint16_t* a_pText, uint32_t a_ui32Max);

}  // namespace flashstrings
