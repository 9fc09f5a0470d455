#include "ui/flash/FlashStrings.h"

#include <cstring>
#include <new>

#include "platform/kit/KitGraphic2d.h"

namespace flashstrings {

namespace {
uint16_t CharAt(const Graphic2d* a_pString, uint32_t a_ui32Index) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(a_pString->m_pText) + 2 * a_ui32Index;
    return uint16_t(p[0] | (p[1] << 8));
}

uint16_t Lower(uint16_t a_ui16Char) { return a_ui16Char >= 'A' && a_ui16Char <= 'Z' ? uint16_t(a_ui16Char + 32) : a_ui16Char; }
}  // namespace

bool Equals(const Graphic2d* a_pString, const uint16_t* a_pText, uint32_t a_ui32Length) {
    const uint32_t ui32Have = a_pString->m_pText ? a_pString->m_ui32TextLength : 0;
    if (ui32Have != a_ui32Length) return false;
    for (uint32_t i = 0; i < a_ui32Length; ++i)
        if (CharAt(a_pString, i) != a_pText[i]) return false;
    return true;
}

bool MatchesName(const Graphic2d* a_pString, const char* a_szName) {
    if (!a_szName) return false;
    const uint32_t ui32Length = a_pString->m_pText ? a_pString->m_ui32TextLength : 0;
    if (std::strlen(a_szName) != ui32Length) return false;
    for (uint32_t i = 0; i < ui32Length; ++i)
        if (Lower(CharAt(a_pString, i)) != Lower(static_cast<uint8_t>(a_szName[i]))) return false;
    return true;
}

bool Write(Graphic2d* a_pString, const uint16_t* a_pText, uint32_t a_ui32Length) {
    // The kit frees the text with the object, as an array of bytes; two zero bytes end it
    // and two more keep the reader's slack.
    char* pText = new (std::nothrow) char[2 * size_t(a_ui32Length) + 4];
    if (!pText) return false;
    for (uint32_t i = 0; i < a_ui32Length; ++i) {
        pText[2 * i] = char(a_pText[i] & 0xFF);
        pText[2 * i + 1] = char(a_pText[i] >> 8);
    }
    std::memset(pText + 2 * size_t(a_ui32Length), 0, 4);
    delete[] a_pString->m_pText;
    a_pString->m_pText = pText;
    a_pString->m_ui32TextLength = a_ui32Length;
    return true;
}

uint32_t Length(const uint16_t* a_pText, uint32_t a_ui32Max) {
    uint32_t n = 0;
    while (a_pText && n < a_ui32Max && a_pText[n]) ++n;
    return n;
}

}  // namespace flashstrings
