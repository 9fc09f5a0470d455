#pragma once
// Bounded reading of an audio record image held in memory: every field is checked against
// the bytes left, and words and identifiers are swapped when the record was stored in the
// opposite byte order. The first failure sticks; Why() and Code() tell it.
#include <cstdint>

struct AudioFormat;
struct AudioGuid;

constexpr uint32_t kAudioMaxNameLength = 4096;

class AudioRecordReader {
public:
    AudioRecordReader(const uint8_t* a_pData, uint32_t a_ui32Size, bool a_bSwap)
        : m_pData(a_pData), m_ui32Size(a_ui32Size), m_bSwap(a_bSwap) {}

    bool U8(uint8_t* a_pOut);
    bool U16(uint16_t* a_pOut);
    bool U32(uint32_t* a_pOut);
    bool Guid(AudioGuid* a_pOut);
    bool Skip(uint32_t a_ui32Count);
    // A NUL-terminated name whose bytes and padding take strlen + 1 rounded up to
    // a_ui32Align; answers it in place in the image.
    const char* Name(uint32_t a_ui32Align);
    // A format descriptor (identifier and extra bytes allocated); its stored size is
    // rounded up to a_ui32Align. An identifier the kit does not know fails.
    bool Format(AudioFormat* a_pOut, uint32_t a_ui32Align);
    // a_ui32Count elements of a_ui32Size bytes still fit (no overflow).
    bool Fits(uint64_t a_ui64Count, uint64_t a_ui64Size) const { return a_ui64Count * a_ui64Size <= Remaining(); }

    uint32_t Position() const { return m_ui32Position; }
    uint32_t Remaining() const { return m_ui32Size - m_ui32Position; }
    bool Failed() const { return m_szWhy != nullptr; }
    const char* Why() const { return m_szWhy ? m_szWhy : ""; }
    uint32_t Code() const { return m_ui32Code; }
    bool Fail(uint32_t a_ui32Code, const char* a_szWhy);

private:
    bool Word(uint32_t a_ui32Width, uint32_t* a_pOut);  // 2 or 4 bytes
    bool Take(uint32_t a_ui32Count, const uint8_t** a_ppOut, const char* a_szWhat);

    const uint8_t* m_pData;
    uint32_t m_ui32Size;
    uint32_t m_ui32Position = 0;
    bool m_bSwap;
    const char* m_szWhy = nullptr;
    uint32_t m_ui32Code = 0;
};
