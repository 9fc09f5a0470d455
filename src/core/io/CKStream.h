#pragma once
// The engine's byte stream: every object's Save and Load goes through one. Numbers are
// little-endian in every stream. A stream also carries the objects that turn object
// pointers into references and back.
#include <cstdint>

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
    int32_t ReadString(char* a_pBuffer, int32_t a_i32BufferSize);
    // A texture reference through the reference resolver.
    void ReadSharedReference(void** a_ppOut, uint8_t a_ui8AddReference);

    // ---- checked reading of untrusted data --------------------------------------
    // A read that comes up short marks the stream; loaders test the mark after every
    // object record instead of trusting each field.
    bool HasReadError() const { return m_bReadError != 0; }
    void SetReadError() { m_bReadError = 1; }
    void ClearReadError() { m_bReadError = 0; }
    // Bytes between the position and the end.
    int64_t Remaining();
    // True when a_ui64Count elements of a_ui64ElementSize bytes can still be in the
    // stream; otherwise marks the stream and answers false.
    bool CheckCount(uint64_t a_ui64Count, uint64_t a_ui64ElementSize);
    // Reads exactly a_i32Count bytes or marks the stream (and zero-fills what is missing).
    bool ReadExact(void* a_pBuffer, int32_t a_i32Count);
    uint8_t ReadU8();
    uint16_t ReadU16();
    int16_t ReadI16() { return static_cast<int16_t>(ReadU16()); }
    uint32_t ReadU32();
    int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
    float ReadF32();
    bool Skip(int32_t a_i32Count);
    void WriteU8(uint8_t a_ui8);
    void WriteU16(uint16_t a_ui16);
    void WriteU32(uint32_t a_ui32);
    void WriteI32(int32_t a_i32) { WriteU32(static_cast<uint32_t>(a_i32)); }
    void WriteF32(float a_f);

protected:
    KitStream* m_pKitStream;
    uint32_t m_ui32Access;
    CKSavingManager* m_pReferenceWriter;
    CKReferenceResolver* m_pReferenceResolver;
    uint8_t m_bReadError;
};

// Object references in records: through the stream's reference resolver (or writer)
// when it has one, else as raw 32-bit words. Answer the bytes moved.
int32_t StreamReadObjectRef(CKStream* a_pStream, CKObject** a_ppOut);
int32_t StreamReadObjectRefs(CKStream* a_pStream, CKObject** a_ppArray, uint32_t a_ui32Count);
int32_t StreamWriteObjectRef(CKStream* a_pStream, CKObject* a_pObject);
int32_t StreamWriteObjectRefs(CKStream* a_pStream, CKObject* const* a_ppArray, uint32_t a_ui32Count);

// Typed read: a resolved object that is not of kind T is bad data: the stream is
// marked and the pointer stays null. Without a resolver the raw word is kept.
bool StreamObjectIsKindOf(CKObject* a_pObject, uint32_t a_ui32ClassId);
template <class T>
int32_t StreamReadRef(CKStream* a_pStream, T** a_ppOut) {
    CKObject* p = nullptr;
    int32_t n = StreamReadObjectRef(a_pStream, &p);
    if (a_pStream->GetReferenceResolver() == nullptr) {
        *a_ppOut = reinterpret_cast<T*>(p);
    } else if (p && !StreamObjectIsKindOf(p, T::kClassId)) {
        a_pStream->SetReadError();
        *a_ppOut = nullptr;
    } else {
        *a_ppOut = static_cast<T*>(p);
    }
    return n;
}
