#pragma once
// A child chunk found by type and entered: nothing read inside can pass its end, and
// Finish() skips what its reader left of it.
#include <cstdint>

#include "formats/BinStream.h"

class KitChildChunk {
public:
    KitChildChunk(BinStream* a_pStream, uint32_t a_ui32Type) : m_pStream(a_pStream) {
        m_bFound = BinStreamFindChunk(a_pStream, a_ui32Type, &m_ui32Size, &m_ui32Version);
        if (m_bFound) m_ui64Saved = BinStreamEnterChunk(a_pStream, m_ui32Size);
    }
    ~KitChildChunk() {
        if (m_bFound) BinStreamLeaveChunk(m_pStream, m_ui64Saved);
    }
    KitChildChunk(const KitChildChunk&) = delete;
    KitChildChunk& operator=(const KitChildChunk&) = delete;

    bool Found() const { return m_bFound; }
    uint32_t Size() const { return m_ui32Size; }
    uint32_t Version() const { return m_ui32Version; }
    bool Finish() {
        uint64_t ui64Left = BinStreamRemaining(m_pStream);
        return ui64Left == 0 || BinStreamSkip(m_pStream, static_cast<uint32_t>(ui64Left)) != nullptr;
    }

private:
    BinStream* m_pStream;
    bool m_bFound = false;
    uint32_t m_ui32Size = 0;
    uint32_t m_ui32Version = 0;
    uint64_t m_ui64Saved = 0;
};
