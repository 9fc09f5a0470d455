#pragma once
// The text of a movie's string objects as the kit keeps it: one byte per character, or two
// (little-endian) when the string's font has characters above 127, then zero bytes; the
// stored length counts two-byte steps up to the first pair of zero bytes, as the reader
// counts it. A string without a font is read one byte per character, as files store it.
#include <cstdint>

struct Graphic2d;

namespace flashstrings {

// The string's characters, at most a_ui32Max of them written to a_pOut; answers the count.
uint32_t Read(const Graphic2d* a_pString, uint16_t* a_pOut, uint32_t a_ui32Max);
// The string's text is exactly these characters.
bool Equals(const Graphic2d* a_pString, const uint16_t* a_pText, uint32_t a_ui32Length);
// The string's text is the name, letters compared without case.
bool MatchesName(const Graphic2d* a_pString, const char* a_szName);
// Replaces the string's text in its font's width (a character a narrow string cannot hold
// becomes '?'); false, the text unchanged, when memory runs out.
bool Write(Graphic2d* a_pString, const uint16_t* a_pText, uint32_t a_ui32Length);
// Characters up to the terminator, at most a_ui32Max.
uint32_t Length(const uint16_t* a_pText, uint32_t a_ui32Max);

}  // namespace flashstrings
