/*
 * Keeps a 128-bit identifier as four 32-bit words and moves it to and from streams and text. Read
 * and Parse clear the identifier when their input is incomplete, so a failure leaves the null
 * identifier and not a mixture of old and new words.
 */
#include "core/io/CUniqueId.h"

#include <cstdio>

#include "core/io/CKStream.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"

const CUniqueId CUniqueId::Null = {{0, 0, 0, 0}};

void CUniqueId::Clear() {
    for (uint32_t& ui32Word : m_aui32Words) ui32Word = 0;
}

bool CUniqueId::IsNull() const {
    // The OR is zero only when all four words are.
    return (m_aui32Words[0] | m_aui32Words[1] | m_aui32Words[2] | m_aui32Words[3]) == 0;
}

bool CUniqueId::IsEqual(const CUniqueId& a_Other) const {
    for (int i = 0; i < 4; ++i)
        if (m_aui32Words[i] != a_Other.m_aui32Words[i]) return false;
    return true;
}

bool CUniqueId::IsDifferent(const CUniqueId& a_Other) const { return !IsEqual(a_Other); }

const CUniqueId& CUniqueId::Copy(const CUniqueId& a_Source) {
    for (int i = 0; i < 4; ++i) m_aui32Words[i] = a_Source.m_aui32Words[i];
    return a_Source;
}

int32_t CUniqueId::Write(CKStream* a_pStream) const {
    uint8_t aui8Bytes[16];
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b) aui8Bytes[4 * i + b] = static_cast<uint8_t>(m_aui32Words[i] >> (8 * b));
    return a_pStream->Write(aui8Bytes, sizeof(aui8Bytes));
}

int32_t CUniqueId::Read(CKStream* a_pStream) {
    uint8_t aui8Bytes[16] = {};
    int32_t i32Read = a_pStream->Read(aui8Bytes, sizeof(aui8Bytes));
    if (i32Read != static_cast<int32_t>(sizeof(aui8Bytes))) {
        // A cut identifier names nothing: leave none behind and mark the stream.
        Clear();
        a_pStream->SetReadError();
        return i32Read;
    }
    for (int i = 0; i < 4; ++i) {
        uint32_t ui32Word = 0;
        for (int b = 0; b < 4; ++b) ui32Word |= static_cast<uint32_t>(aui8Bytes[4 * i + b]) << (8 * b);
        m_aui32Words[i] = ui32Word;
    }
    return i32Read;
}

bool CUniqueId::Parse(const char* a_szText) {
    // Scanned into locals, so a text with fewer than four numbers never leaves part of itself in
    // the identifier.
    unsigned int auiWords[4];
    if (!a_szText ||
        std::sscanf(a_szText, "0x%x, 0x%x, 0x%x, 0x%x", &auiWords[0], &auiWords[1], &auiWords[2], &auiWords[3]) != 4) {
        Clear();
        return false;
    }
    for (int i = 0; i < 4; ++i) m_aui32Words[i] = auiWords[i];
    return true;
}

// Derives the identifier from the timer alone, so equal times give equal identifiers, and a
// missing clock or timer gives the null one.
int CUniqueId::Generate() {
    CKClock* pClock = CKClock::GetInstance();
    CKTimer* pTimer = pClock ? pClock->GetTimer() : nullptr;
    double dMicroseconds = pTimer ? pTimer->GetTime() * 1000000.0 : 0.0;
    // Truncated toward zero; a time that does not fit (or is not a number) gives 0.
    int64_t i64Value = 0;
    // Converting a double outside the 64-bit range is undefined; a NaN fails both comparisons and
    // is kept out as well.
    if (dMicroseconds > -9.2e18 && dMicroseconds < 9.2e18) i64Value = static_cast<int64_t>(dMicroseconds);
    uint64_t ui64Value = static_cast<uint64_t>(i64Value);
    // Splits the microseconds into low and high words: 5000 seconds are 5000000000, giving
    // 705032704 and 1.
    m_aui32Words[0] = static_cast<uint32_t>(ui64Value);
    m_aui32Words[1] = static_cast<uint32_t>(ui64Value >> 32);
    m_aui32Words[2] = 0;
    m_aui32Words[3] = 0;
    return 0;
}
