#pragma once
// core/io: streams (memory, file, buffered), the file system and its devices, the save
// device and the 128-bit identifiers.
//
// The engine's byte stream: every object's Save and Load goes through one. Numbers are
// little-endian in every stream. A stream also carries the objects that turn object
// pointers into references and back.
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/memory/CKHeapObject.h"

class CKReferenceResolver;
class CKSavingManager;
class CKObject;
struct KitStream;

class CKStream : public CKHeapObject {
public:
    enum EAccess : uint32_t { ACCESS_NONE = 0, ACCESS_READ = 1, ACCESS_WRITE = 2, ACCESS_READ_WRITE = 3, ACCESS_UNSET = 4 };
    enum EWhence : int { SEEK_FROM_START = 0, SEEK_FROM_CURRENT = 1, SEEK_FROM_END = 2 };

    CKStream();
    virtual ~CKStream();

    virtual bool Open(const void* a_pTarget, int a_iMode, int a_iParameter) = 0;
    virtual int Close() = 0;
    // Answers the bytes read; fewer than asked at the end of the stream.
    virtual int32_t Read(void* a_pBuffer, int32_t a_i32Count) = 0;
    virtual int32_t Write(const void* a_pBuffer, int32_t a_i32Count) = 0;
    // Whence 2 counts the offset backwards from the end. Answers 0 on success.
    virtual int Seek(int32_t a_i32Offset, int a_iWhence) = 0;
    virtual char* ReadLine(char* a_pBuffer, int32_t a_i32Count);
    virtual int32_t WriteText(const char* a_szText);
    virtual int32_t Printf(const char* a_szFormat, ...);
    virtual bool IsEof() = 0;
    virtual int Flush() = 0;
    virtual int32_t Tell() = 0;
    virtual int32_t GetSize();

    // Links the saving manager as reference writer (access 2, 3) and the reference
    // resolver (access 1, 3) of the directory of managers.
    void SetAccess(uint32_t a_ui32Access);
    uint32_t GetAccess() const { return m_ui32Access; }
    CKReferenceResolver* GetReferenceResolver() const { return m_pReferenceResolver; }
    CKSavingManager* GetReferenceWriter() const { return m_pReferenceWriter; }
    void SetReferenceResolver(CKReferenceResolver* a_p) { m_pReferenceResolver = a_p; }
    void SetReferenceWriter(CKSavingManager* a_p) { m_pReferenceWriter = a_p; }
    KitStream* GetKitStream() const { return m_pKitStream; }
    void SetKitStream(KitStream* a_p) { m_pKitStream = a_p; }

    // -1 writes only the count -1; otherwise a 32-bit count of UTF-16 units and the units.
    int32_t WriteWideString(const uint16_t* a_pText);
    // A signed 16-bit byte count, then the text; cut to a_i32BufferSize - 1 characters.
    // Answers the bytes read, the count included (a cut text's skipped rest is not counted).
    int32_t ReadString(char* a_pBuffer, int32_t a_i32BufferSize) {
        if (WindowHas(2)) {
            int32_t i32Length = static_cast<int16_t>(m_pReadCursor[0] | (m_pReadCursor[1] << 8));
            // A whole text that fits the buffer: the common case, taken at once.
            if (i32Length > 0 && (a_i32BufferSize < 0 || i32Length < a_i32BufferSize) &&
                WindowHas(2 + static_cast<uint32_t>(i32Length))) {
                std::memcpy(a_pBuffer, m_pReadCursor + 2, static_cast<size_t>(i32Length));
                a_pBuffer[i32Length] = 0;
                m_pReadCursor += 2 + i32Length;
                return 2 + i32Length;
            }
        }
        return ReadStringSlow(a_pBuffer, a_i32BufferSize);
    }
    // A texture reference through the reference resolver.
    void ReadSharedReference(void** a_ppOut, uint8_t a_ui8AddReference);

    // ---- checked reading of untrusted data --------------------------------------
    // A read that comes up short marks the stream; loaders test the mark after every
    // object record instead of trusting each field. What a short read could not fill is
    // zero, never the bytes of an earlier read.
    //
    // Objects load field by field, millions of fields per level: the reads below take
    // their bytes straight from the stream's read window (the loaded block of a file
    // stream, the buffer of a memory stream) and call into the stream only when the
    // window holds too few bytes. Streams without a window go through Read every time.
    bool HasReadError() const { return m_bReadError != 0; }
    void SetReadError() { m_bReadError = 1; }
    void ClearReadError() { m_bReadError = 0; }
    // Bytes between the position and the end.
    int64_t Remaining();
    // True when a_ui64Count elements of a_ui64ElementSize bytes can still be in the
    // stream; otherwise marks the stream and answers false.
    bool CheckCount(uint64_t a_ui64Count, uint64_t a_ui64ElementSize);
    // Reads exactly a_i32Count bytes or marks the stream (and zero-fills what is missing).
    bool ReadExact(void* a_pBuffer, int32_t a_i32Count) {
        if (a_i32Count > 0 && WindowHas(static_cast<uint32_t>(a_i32Count))) {
            std::memcpy(a_pBuffer, m_pReadCursor, static_cast<size_t>(a_i32Count));
            m_pReadCursor += a_i32Count;
            return true;
        }
        return ReadExactSlow(a_pBuffer, a_i32Count);
    }
    uint8_t ReadU8() {
        if (WindowHas(1)) return *m_pReadCursor++;
        return ReadU8Slow();
    }
    uint16_t ReadU16() {
        if (WindowHas(2)) return TakeLittle<uint16_t>();
        return ReadU16Slow();
    }
    int16_t ReadI16() { return static_cast<int16_t>(ReadU16()); }
    uint32_t ReadU32() {
        if (WindowHas(4)) return TakeLittle<uint32_t>();
        return ReadU32Slow();
    }
    int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
    float ReadF32() { return std::bit_cast<float>(ReadU32()); }
    // Arrays of a_ui32Count little-endian elements: one bounds check and one copy when
    // the window holds them all. False (and the stream marked) when the stream ends
    // first; the elements it could not fill are zero.
    bool ReadBytes(void* a_pOut, uint32_t a_ui32Count) { return ReadArray(a_pOut, a_ui32Count, 1); }
    bool ReadU16s(uint16_t* a_pOut, uint32_t a_ui32Count) { return ReadArray(a_pOut, a_ui32Count, 2); }
    bool ReadU32s(uint32_t* a_pOut, uint32_t a_ui32Count) { return ReadArray(a_pOut, a_ui32Count, 4); }
    bool ReadI32s(int32_t* a_pOut, uint32_t a_ui32Count) { return ReadArray(a_pOut, a_ui32Count, 4); }
    bool ReadF32s(float* a_pOut, uint32_t a_ui32Count) { return ReadArray(a_pOut, a_ui32Count, 4); }
    // Loaders' counted reads: a_ui32Count 32-bit or 16-bit elements. Answer the bytes read;
    // a count the stream cannot hold reads nothing, marks the stream and answers 0.
    int32_t ReadArray32(void* a_pBuffer, uint32_t a_ui32Count) { return ReadCounted(a_pBuffer, a_ui32Count, 4); }
    int32_t ReadArray16(void* a_pBuffer, uint32_t a_ui32Count) { return ReadCounted(a_pBuffer, a_ui32Count, 2); }
    // Passes over a_i32Count bytes; a count below 0 or past the end marks the stream and
    // moves nothing.
    bool Skip(int32_t a_i32Count) {
        if (a_i32Count >= 0 && WindowHas(static_cast<uint32_t>(a_i32Count))) {
            m_pReadCursor += a_i32Count;
            return true;
        }
        return SkipSlow(a_i32Count);
    }
    void WriteU8(uint8_t a_ui8);
    void WriteU16(uint16_t a_ui16);
    void WriteU32(uint32_t a_ui32);
    void WriteI32(int32_t a_i32) { WriteU32(static_cast<uint32_t>(a_i32)); }
    void WriteF32(float a_f);

    // A write that the stream took only in part, or refused, marks it.
    bool HasWriteError() const { return m_bWriteError != 0; }
    void SetWriteError() { m_bWriteError = 1; }
    void ClearWriteError() { m_bWriteError = 0; }

protected:
    // The read window: [m_pReadCursor, m_pReadEnd) are the stream's next bytes, from its
    // position on, in memory the stream owns or is told about before it changes. Both
    // null when there is none. A stream that keeps a window counts what the reads took
    // from it (the cursor's advance) into its position before any of its own operations,
    // and sets the window again after them.
    void SetReadWindow(const uint8_t* a_pCursor, const uint8_t* a_pEnd) {
        m_pReadCursor = a_pCursor;
        m_pReadEnd = a_pEnd;
    }
    void DropReadWindow() { m_pReadCursor = m_pReadEnd = nullptr; }

    KitStream* m_pKitStream;
    uint32_t m_ui32Access;
    CKSavingManager* m_pReferenceWriter;
    CKReferenceResolver* m_pReferenceResolver;
    const uint8_t* m_pReadCursor;
    const uint8_t* m_pReadEnd;
    uint8_t m_bReadError;
    uint8_t m_bWriteError;

private:
    bool WindowHas(uint32_t a_ui32Count) const {
        return static_cast<size_t>(m_pReadEnd - m_pReadCursor) >= a_ui32Count;
    }
    template <class T>
    T TakeLittle() {
        T value;
        std::memcpy(&value, m_pReadCursor, sizeof(T));
        m_pReadCursor += sizeof(T);
        if constexpr (std::endian::native == std::endian::big) {
            if constexpr (sizeof(T) == 2) value = static_cast<T>(__builtin_bswap16(value));
            if constexpr (sizeof(T) == 4) value = static_cast<T>(__builtin_bswap32(value));
        }
        return value;
    }
    bool ReadArray(void* a_pOut, uint32_t a_ui32Count, uint32_t a_ui32ElementSize) {
        uint64_t ui64Bytes = static_cast<uint64_t>(a_ui32Count) * a_ui32ElementSize;
        if (ui64Bytes && static_cast<uint64_t>(m_pReadEnd - m_pReadCursor) >= ui64Bytes &&
            std::endian::native == std::endian::little) {
            std::memcpy(a_pOut, m_pReadCursor, static_cast<size_t>(ui64Bytes));
            m_pReadCursor += ui64Bytes;
            return true;
        }
        return ReadArraySlow(a_pOut, a_ui32Count, a_ui32ElementSize);
    }
    int32_t ReadCounted(void* a_pBuffer, uint32_t a_ui32Count, uint32_t a_ui32ElementSize) {
        if (a_ui32Count == 0) return 0;
        if (static_cast<uint64_t>(a_ui32Count) * a_ui32ElementSize > 0x7FFFFFFFu) {
            SetReadError();
            return 0;
        }
        if (!CheckCount(a_ui32Count, a_ui32ElementSize)) return 0;
        return ReadArray(a_pBuffer, a_ui32Count, a_ui32ElementSize)
                   ? static_cast<int32_t>(a_ui32Count * a_ui32ElementSize)
                   : 0;
    }
    // What the inline reads fall back on: through Read, which also refills the window.
    bool ReadExactSlow(void* a_pBuffer, int32_t a_i32Count);
    uint8_t ReadU8Slow();
    uint16_t ReadU16Slow();
    uint32_t ReadU32Slow();
    bool ReadArraySlow(void* a_pOut, uint32_t a_ui32Count, uint32_t a_ui32ElementSize);
    bool SkipSlow(int32_t a_i32Count);
    int32_t ReadStringSlow(char* a_pBuffer, int32_t a_i32BufferSize);
};

// Object references in records, through the stream's reference resolver (writer). A
// stream without one reads the 32-bit word and answers null (a word is no pointer here),
// and writes the null reference for a null object. Answer the bytes moved. The typed and
// checked readers are in core/io/CKStreamRefs.h.
int32_t StreamReadObjectRef(CKStream* a_pStream, CKObject** a_ppOut);
int32_t StreamReadObjectRefs(CKStream* a_pStream, CKObject** a_ppArray, uint32_t a_ui32Count);
int32_t StreamWriteObjectRef(CKStream* a_pStream, CKObject* a_pObject);
int32_t StreamWriteObjectRefs(CKStream* a_pStream, CKObject* const* a_ppArray, uint32_t a_ui32Count);
