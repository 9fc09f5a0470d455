#include "ui/flash/FlashStrings.h"

#include <cstring>
#include <new>

#include "platform/kit/2d/KitFont2d.h"
#include "platform/kit/2d/KitGraphic2d.h"

namespace flashstrings {

namespace {
// Longer than any text a movie element writes: a name compared against more is not it.
constexpr uint32_t kMaxUnits = 1024;

bool IsWide(const Graphic2d* a_pString) {
    return a_pString->m_pFont && (a_pString->m_pFont->m_ui32Flags & FONT2D_WIDE);
}

uint16_t Lower(uint16_t a_ui16Char) { return a_ui16Char >= 'A' && a_ui16Char <= 'Z' ? uint16_t(a_ui16Char + 32) : a_ui16Char; }
}  // namespace

uint32_t Read(const Graphic2d* a_pString, uint16_t* a_pOut, uint32_t a_ui32Max) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(a_pString->m_pText);
    if (!p) return 0;
    // The bytes the stored length vouches for: its two-byte steps and the closing pair.
    const uint64_t ui64Bytes = uint64_t(a_pString->m_ui32TextLength) * 2 + 2;
    uint32_t n = 0;
    if (IsWide(a_pString)) {
        for (uint64_t i = 0; i + 1 < ui64Bytes && n < a_ui32Max; i += 2) {
            const uint16_t ui16Unit = uint16_t(p[i] | (p[i + 1] << 8));
            if (!ui16Unit) break;
            a_pOut[n++] = ui16Unit;
        }
    } else {
        for (uint64_t i = 0; i < ui64Bytes && n < a_ui32Max && p[i]; ++i) a_pOut[n++] = p[i];
    }
    return n;
}

bool Equals(const Graphic2d* a_pString, const uint16_t* a_pText, uint32_t a_ui32Length) {
    uint16_t aUnits[kMaxUnits];
    if (a_ui32Length >= kMaxUnits) return false;
    const uint32_t ui32Have = Read(a_pString, aUnits, kMaxUnits);
    return ui32Have == a_ui32Length && std::memcmp(aUnits, a_pText, 2 * size_t(a_ui32Length)) == 0;
}

bool MatchesName(const Graphic2d* a_pString, const char* a_szName) {
    if (!a_szName) return false;
    const size_t length = std::strlen(a_szName);
    if (length >= kMaxUnits) return false;
    uint16_t aUnits[kMaxUnits];
    if (Read(a_pString, aUnits, kMaxUnits) != length) return false;
    for (size_t i = 0; i < length; ++i)
        if (Lower(aUnits[i]) != Lower(static_cast<uint8_t>(a_szName[i]))) return false;
    return true;
}

bool Write(Graphic2d* a_pString, const uint16_t* a_pText, uint32_t a_ui32Length) {
    const bool bWide = IsWide(a_pString);
    const size_t bytes = (bWide ? 2 : 1) * size_t(a_ui32Length);
    // The kit frees the text with the object, as an array of bytes; four zero bytes end it,
    // enough for the closing pair after an odd narrow count.
    char* pText = new (std::nothrow) char[bytes + 4];
    if (!pText) return false;
    for (uint32_t i = 0; i < a_ui32Length; ++i) {
        if (bWide) {
            pText[2 * i] = char(a_pText[i] & 0xFF);
            pText[2 * i + 1] = char(a_pText[i] >> 8);
        } else {
            pText[i] = a_pText[i] <= 0xFF ? char(a_pText[i]) : '?';
        }
    }
    std::memset(pText + bytes, 0, 4);
    delete[] a_pString->m_pText;
    a_pString->m_pText = pText;
    a_pString->m_ui32TextLength = bWide ? a_ui32Length : (a_ui32Length + 1) / 2;
    return true;
}

uint32_t Length(const uint16_t* a_pText, uint32_t a_ui32Max) {
    uint32_t n = 0;
    while (a_pText && n < a_ui32Max && a_pText[n]) ++n;
    return n;
}

}  // namespace flashstrings
