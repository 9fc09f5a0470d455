#pragma once
// A block of engine memory that memory streams read and write: owned and growable in
// steps of its granularity, or borrowed from the caller and never grown.
#include <cstdint>

#include "core/memory/CKHeapObject.h"

class CKMemoryStream;

class CKMemoryBuffer : public CKHeapObject {
public:
    CKMemoryBuffer();
    virtual ~CKMemoryBuffer();

    // Zeroed data of at least 10 bytes; granularity 0 means the buffer never grows.
    bool Create(uint32_t a_ui32Capacity, uint32_t a_ui32Granularity);
    // Borrows the caller's bytes: capacity and used size are a_ui32Size.
    void Attach(void* a_pData, uint32_t a_ui32Size);
    // Makes room for a_ui32Size bytes; false when the buffer cannot hold them (borrowed,
    // granularity 0, or the heap had no room), and it is then unchanged.
    bool Reserve(uint32_t a_ui32Size);
    // Used size = a_ui32Size (never more than the capacity), after Reserve.
    bool SetSize(uint32_t a_ui32Size);
    void Free();

    uint8_t* GetData() const { return m_pData; }
    uint32_t GetGranularity() const { return m_ui32Granularity; }
    uint32_t GetCapacity() const { return m_ui32Capacity; }
    uint32_t GetSize() const { return m_ui32Size; }
    uint32_t GetReaderCount() const { return m_ui32Readers; }
    uint32_t GetWriterCount() const { return m_ui32Writers; }
    bool IsBorrowed() const { return m_bBorrowed != 0; }

    void AddReader() { ++m_ui32Readers; }
    void RemoveReader() { if (m_ui32Readers) --m_ui32Readers; }
    void AddWriter() { ++m_ui32Writers; }
    void RemoveWriter() { if (m_ui32Writers) --m_ui32Writers; }
    // The used size follows a stream's writes; never past the capacity.
    void RaiseSize(uint32_t a_ui32Size);

private:
    friend class CKMemoryStream;

    // Streams read straight from the data: before it moves or shrinks, each open one
    // counts what it took and forgets its window.
    void WindowsChanging();

    uint8_t* m_pData;
    uint32_t m_ui32Granularity;
    uint32_t m_ui32Capacity;
    uint32_t m_ui32Size;
    uint32_t m_ui32Readers;
    uint32_t m_ui32Writers;
    uint8_t m_bBorrowed;
    CKMemoryStream* m_pStreams;  // the streams open on this buffer
};
