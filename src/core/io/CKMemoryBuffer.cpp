/*
 * Holds one block of bytes and keeps the streams that read it directly consistent while the block
 * moves, shrinks or goes away. Streams link themselves into m_pStreams; before the data is
 * reallocated, shrunk or freed, WindowsChanging walks that list so that each stream turns its raw
 * read pointer back into a position. Create and Attach first free what was held, and the used size
 * stays at or below the capacity.
 */
#include "core/io/CKMemoryBuffer.h"

#include <cstring>

#include "core/io/CKMemoryStream.h"
#include "core/memory/CKMemoryManager.h"

CKMemoryBuffer::CKMemoryBuffer()
    : m_pData(nullptr),
      m_ui32Granularity(0),
      m_ui32Capacity(0),
      m_ui32Size(0),
      m_ui32Readers(0),
      m_ui32Writers(0),
      m_bBorrowed(0),
      m_pStreams(nullptr) {}

CKMemoryBuffer::~CKMemoryBuffer() {
    // Runs while the streams are still linked, so their positions are settled before the data
    // goes.
    Free();
    // A stream still open on the buffer is left with none rather than with a dangling one.
    while (CKMemoryStream* pStream = m_pStreams) {
        m_pStreams = pStream->m_pNextOnBuffer;
        pStream->m_pNextOnBuffer = nullptr;
        pStream->m_pBuffer = nullptr;
    }
}

void CKMemoryBuffer::WindowsChanging() {
    for (CKMemoryStream* pStream = m_pStreams; pStream; pStream = pStream->m_pNextOnBuffer) pStream->WindowChanging();
}

bool CKMemoryBuffer::Create(uint32_t a_ui32Capacity, uint32_t a_ui32Granularity) {
    Free();
    if (a_ui32Capacity < 10) a_ui32Capacity = 10;
    m_pData = static_cast<uint8_t*>(MemCalloc(a_ui32Capacity, 1));
    if (!m_pData) return false;
    m_ui32Granularity = a_ui32Granularity;
    m_ui32Capacity = a_ui32Capacity;
    m_ui32Size = 0;
    m_ui32Readers = 0;
    m_ui32Writers = 0;
    m_bBorrowed = 0;
    return true;
}

void CKMemoryBuffer::Attach(void* a_pData, uint32_t a_ui32Size) {
    Free();
    m_pData = static_cast<uint8_t*>(a_pData);
    m_ui32Granularity = 0;
    m_ui32Capacity = a_ui32Size;
    m_ui32Size = a_ui32Size;
    m_bBorrowed = 1;
}

bool CKMemoryBuffer::Reserve(uint32_t a_ui32Size) {
    if (m_ui32Capacity >= a_ui32Size) return true;
    if (m_bBorrowed || m_ui32Granularity == 0) return false;
    // Rounds up to a whole number of granularity steps, in 64 bits so the sum cannot wrap: 300
    // bytes with granularity 256 gives 512.
    uint64_t ui64Capacity = (static_cast<uint64_t>(a_ui32Size) + m_ui32Granularity - 1) / m_ui32Granularity *
                            m_ui32Granularity;
    if (ui64Capacity > UINT32_MAX) return false;
    // Must come before the realloc, since a stream works out its position from pointers into the
    // old block.
    WindowsChanging();
    uint8_t* pData = static_cast<uint8_t*>(MemRealloc(m_pData, static_cast<size_t>(ui64Capacity)));
    if (!pData) return false;
    std::memset(pData + m_ui32Capacity, 0, static_cast<size_t>(ui64Capacity - m_ui32Capacity));
    m_pData = pData;
    m_ui32Capacity = static_cast<uint32_t>(ui64Capacity);
    return true;
}

bool CKMemoryBuffer::SetSize(uint32_t a_ui32Size) {
    // Only shrinking leaves windows that reach past the new end; growth that moves the data is
    // handled in Reserve.
    if (a_ui32Size < m_ui32Size) WindowsChanging();
    bool bRoom = Reserve(a_ui32Size);
    m_ui32Size = a_ui32Size <= m_ui32Capacity ? a_ui32Size : m_ui32Capacity;
    return bRoom;
}

void CKMemoryBuffer::RaiseSize(uint32_t a_ui32Size) {
    if (a_ui32Size > m_ui32Capacity) a_ui32Size = m_ui32Capacity;
    // Rewriting earlier bytes never shortens the contents: with 100 used, a write ending at 40
    // leaves 100.
    if (m_ui32Size < a_ui32Size) m_ui32Size = a_ui32Size;
}

void CKMemoryBuffer::Free() {
    WindowsChanging();
    if (!m_bBorrowed) MemFree(m_pData);
    m_pData = nullptr;
    m_ui32Capacity = 0;
    m_ui32Size = 0;
    m_bBorrowed = 0;
}
