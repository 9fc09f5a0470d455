/*
 * Builds the stream's higher operations on the virtual Read, Write, Seek and Tell that a derived
 * stream supplies. The slow reads run when the inline ones in the header find too few bytes in the
 * read window. Numbers go through ReadExactSlow, which zeroes what is missing and sets the read
 * mark; that mark stays until cleared, so a loader can test it once after many fields. The free
 * functions at the end hand object pointers to the resolver or writer, which SetAccess or the
 * setters must have linked beforehand.
 */
#include "core/io/CKStream.h"

#include <cstdarg>
#include <cstring>

#include "core/io/CKReferenceResolver.h"
#include "core/io/CKStreamTextureHook.h"
#include "core/objects/CKObject.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CoreUtilities.h"
#include "core/saving/CKSavingManager.h"

namespace {
// Null until a routine is installed; ReadSharedReference tests it, so textures read before then
// gain no use.
StreamTextureAddRef g_pfnTextureAddRef = nullptr;
}

void SetStreamTextureAddRef(StreamTextureAddRef a_pfnAddRef) { g_pfnTextureAddRef = a_pfnAddRef; }

// With both window pointers null the window is zero bytes long, so inline reads of one byte or
// more take the slow path until a derived stream sets a window.
CKStream::CKStream()
    : m_pKitStream(nullptr),
      m_ui32Access(ACCESS_UNSET),
      m_pReferenceWriter(nullptr),
      m_pReferenceResolver(nullptr),
      m_pReadCursor(nullptr),
      m_pReadEnd(nullptr),
      m_bReadError(0),
      m_bWriteError(0) {}

CKStream::~CKStream() {}

// Looks the managers up at the time of the call and keeps the pointers. A direction that is not
// asked for keeps whatever link it had.
void CKStream::SetAccess(uint32_t a_ui32Access) {
    m_ui32Access = a_ui32Access;
    if (a_ui32Access == ACCESS_WRITE || a_ui32Access == ACCESS_READ_WRITE)
        m_pReferenceWriter = CKYellowPages::GetSavingManager();
    if (a_ui32Access == ACCESS_READ || a_ui32Access == ACCESS_READ_WRITE)
        m_pReferenceResolver = CKYellowPages::GetReferenceResolver();
}

char* CKStream::ReadLine(char* a_pBuffer, int32_t a_i32Count) {
    for (int32_t i = 0; i < a_i32Count; ++i) {
        if (Read(a_pBuffer + i, 1) != 1) break;
        if (a_pBuffer[i] == '\r' || a_pBuffer[i] == '\n') break;
    }
    return nullptr;
}

// Writes each run between line feeds in one call and puts CR LF in place of each line feed. "a\nb"
// goes out as "a", CR LF, "b" and answers 4 when all is taken.
int32_t CKStream::WriteText(const char* a_szText) {
    static const char s_acLineEnd[2] = {'\r', '\n'};
    int32_t i32Written = 0;
    const char* pRun = a_szText;
    for (const char* p = a_szText;; ++p) {
        if (*p != '\n' && *p != 0) continue;
        // Empty runs, as between two line feeds in a row, need no call. The run before the
        // terminator is written here too, before the loop ends.
        if (p > pRun) i32Written += Write(pRun, static_cast<int32_t>(p - pRun));
        if (*p == 0) break;
        i32Written += Write(s_acLineEnd, 2);
        pRun = p + 1;
    }
    return i32Written;
}

int32_t CKStream::Printf(const char*, ...) { return 0; }

// Measures by moving to the end, so the position is saved first and put back afterwards.
int32_t CKStream::GetSize() {
    int32_t i32Position = Tell();
    Seek(0, SEEK_FROM_END);
    int32_t i32Size = Tell();
    Seek(i32Position, SEEK_FROM_START);
    return i32Size;
}

int32_t CKStream::WriteWideString(const uint16_t* a_pText) {
    if (!a_pText) {
        WriteI32(-1);
        return 4;
    }
    // The count leaves out the terminator, and none is written.
    uint32_t ui32Count = static_cast<uint32_t>(WStrLen(a_pText));
    WriteU32(ui32Count);
    int32_t i32Written = 4;
    // Little-endian units, in pieces so a long text needs no allocation.
    uint8_t aui8Piece[256];
    uint32_t ui32Done = 0;
    while (ui32Done < ui32Count) {
        uint32_t n = ui32Count - ui32Done;
        // A piece holds 128 units: a text of 300 goes out as 128, 128 and 44, and the answer is 4
        // + 600 = 604.
        if (n > sizeof(aui8Piece) / 2) n = sizeof(aui8Piece) / 2;
        for (uint32_t i = 0; i < n; ++i) {
            aui8Piece[2 * i] = static_cast<uint8_t>(a_pText[ui32Done + i] & 0xFF);
            aui8Piece[2 * i + 1] = static_cast<uint8_t>(a_pText[ui32Done + i] >> 8);
        }
        i32Written += Write(aui8Piece, static_cast<int32_t>(2 * n));
        ui32Done += n;
    }
    return i32Written;
}

// Handles what the inline ReadString passes on: a text outside the window, an empty one, or one to
// be cut. A negative buffer size means no limit, so the caller must have room for up to 32767
// bytes and the terminator.
int32_t CKStream::ReadStringSlow(char* a_pBuffer, int32_t a_i32BufferSize) {
    uint8_t aui8Count[2];
    bool bCounted = ReadExact(aui8Count, 2);
    int32_t i32Length = static_cast<int16_t>(aui8Count[0] | (aui8Count[1] << 8));
    // A count below 1 is an empty text with no bytes after it. A buffer size of 0 means not even a
    // terminator may be stored.
    if (!bCounted || i32Length < 1) {
        if (a_i32BufferSize != 0) a_pBuffer[0] = 0;
        return bCounted ? 2 : 0;
    }
    if (a_i32BufferSize < 0 || i32Length < a_i32BufferSize) {
        int32_t i32Read = Read(a_pBuffer, i32Length);
        if (i32Read < 0) i32Read = 0;
        // A text cut by the end of the stream ends where the bytes end.
        if (i32Read < i32Length) SetReadError();
        a_pBuffer[i32Read] = 0;
        return 2 + i32Read;
    }
    if (a_i32BufferSize == 0) {
        Skip(i32Length);
        return 2;
    }
    // The text is at least as long as the buffer, so the buffer is filled whole and its last byte
    // then gives way to the terminator. Length 10 and size 4: 4 bytes are read, 6 passed over, 3
    // characters kept, and the answer is 6.
    int32_t i32Read = Read(a_pBuffer, a_i32BufferSize);
    if (i32Read < 0) i32Read = 0;
    if (i32Read < a_i32BufferSize) {
        SetReadError();
        a_pBuffer[i32Read] = 0;
        return 2 + i32Read;
    }
    // Moves past the part that did not fit, so the next field is read from its own start.
    if (Seek(i32Length - a_i32BufferSize, SEEK_FROM_CURRENT) != 0) SetReadError();
    a_pBuffer[a_i32BufferSize - 1] = 0;
    return 2 + i32Read;
}

void CKStream::ReadSharedReference(void** a_ppOut, uint8_t a_ui8AddReference) {
    // Only a zero flag clears the output here; with another flag and no resolver, the caller's
    // value stays in place.
    if (a_ui8AddReference == 0) *a_ppOut = nullptr;
    if (!m_pReferenceResolver) return;
    m_pReferenceResolver->ReadTextureRef(this, a_ppOut);
    if (a_ui8AddReference && *a_ppOut && g_pfnTextureAddRef) g_pfnTextureAddRef(*a_ppOut);
}

// ---------------------------------------------------------------- checked reading

int64_t CKStream::Remaining() {
    // Taken in 64 bits so the subtraction cannot overflow; a position past the end gives 0.
    int64_t i64Left = static_cast<int64_t>(GetSize()) - static_cast<int64_t>(Tell());
    return i64Left > 0 ? i64Left : 0;
}

bool CKStream::CheckCount(uint64_t a_ui64Count, uint64_t a_ui64ElementSize) {
    if (a_ui64ElementSize == 0 || a_ui64Count == 0) return true;
    uint64_t ui64Left = static_cast<uint64_t>(Remaining());
    // Divides instead of multiplying, since the product of two 64-bit values could wrap around.
    // With 10 bytes left and elements of 4, 10 / 4 = 2, so a count of 3 is refused.
    if (a_ui64Count > ui64Left / a_ui64ElementSize) {
        SetReadError();
        return false;
    }
    return true;
}

// A negative count marks the stream without touching the buffer; a count of 0 succeeds without
// calling Read.
bool CKStream::ReadExactSlow(void* a_pBuffer, int32_t a_i32Count) {
    if (a_i32Count < 0) {
        SetReadError();
        return false;
    }
    if (a_i32Count == 0) return true;
    int32_t i32Read = Read(a_pBuffer, a_i32Count);
    // A failed Read counts as no bytes, so the fill below covers the whole buffer. If 5 of 8 bytes
    // arrive, the last 3 become zero.
    if (i32Read < 0) i32Read = 0;
    if (i32Read < a_i32Count) {
        std::memset(static_cast<uint8_t*>(a_pBuffer) + i32Read, 0, static_cast<size_t>(a_i32Count - i32Read));
        SetReadError();
        return false;
    }
    return true;
}

uint8_t CKStream::ReadU8Slow() {
    uint8_t ui8 = 0;
    ReadExactSlow(&ui8, 1);
    return ui8;
}

uint16_t CKStream::ReadU16Slow() {
    uint8_t a[2];
    ReadExactSlow(a, 2);
    // Put together by shifts, so the host's byte order does not matter. If only the byte 0x34
    // arrives, the result is 0x0034 and the stream is marked.
    return static_cast<uint16_t>(a[0] | (a[1] << 8));
}

uint32_t CKStream::ReadU32Slow() {
    uint8_t a[4];
    ReadExactSlow(a, 4);
    // Each byte is widened before its shift, because a top byte of 0x80 or more moved up by 24
    // would not fit a signed int.
    return static_cast<uint32_t>(a[0]) | (static_cast<uint32_t>(a[1]) << 8) | (static_cast<uint32_t>(a[2]) << 16) |
           (static_cast<uint32_t>(a[3]) << 24);
}

bool CKStream::ReadArraySlow(void* a_pOut, uint32_t a_ui32Count, uint32_t a_ui32ElementSize) {
    uint8_t* pOut = static_cast<uint8_t*>(a_pOut);
    // The product is formed in 64 bits: two 32-bit factors cannot overflow it.
    uint64_t ui64Bytes = static_cast<uint64_t>(a_ui32Count) * a_ui32ElementSize;
    uint64_t ui64Done = 0;
    bool bWhole = true;
    // Read takes 32-bit counts: a larger array comes in pieces.
    while (ui64Done < ui64Bytes) {
        uint64_t ui64Left = ui64Bytes - ui64Done;
        int32_t i32Piece = static_cast<int32_t>(ui64Left < (1u << 30) ? ui64Left : (1u << 30));
        if (!ReadExactSlow(pOut + ui64Done, i32Piece)) {
            // ReadExactSlow zeroed the rest of its piece; the pieces after it get the same.
            ui64Done += static_cast<uint64_t>(i32Piece);
            std::memset(pOut + ui64Done, 0, static_cast<size_t>(ui64Bytes - ui64Done));
            bWhole = false;
            break;
        }
        ui64Done += static_cast<uint64_t>(i32Piece);
    }
    if constexpr (std::endian::native == std::endian::big) {
        // Reverses each element in place by swapping its outer bytes inwards; single bytes need no
        // swap.
        for (uint64_t i = 0; i + a_ui32ElementSize <= ui64Bytes && a_ui32ElementSize > 1; i += a_ui32ElementSize)
            for (uint32_t b = 0; b < a_ui32ElementSize / 2; ++b) {
                uint8_t ui8 = pOut[i + b];
                pOut[i + b] = pOut[i + a_ui32ElementSize - 1 - b];
                pOut[i + a_ui32ElementSize - 1 - b] = ui8;
            }
    }
    return bWhole;
}

bool CKStream::SkipSlow(int32_t a_i32Count) {
    // Checked before the move, so a refused skip leaves the position where it was.
    if (a_i32Count < 0 || a_i32Count > Remaining()) {
        SetReadError();
        return false;
    }
    if (a_i32Count == 0) return true;
    if (Seek(a_i32Count, SEEK_FROM_CURRENT) != 0) {
        SetReadError();
        return false;
    }
    return true;
}

void CKStream::WriteU8(uint8_t a_ui8) {
    if (Write(&a_ui8, 1) != 1) SetWriteError();
}

void CKStream::WriteU16(uint16_t a_ui16) {
    uint8_t a[2] = {static_cast<uint8_t>(a_ui16 & 0xFF), static_cast<uint8_t>(a_ui16 >> 8)};
    if (Write(a, 2) != 2) SetWriteError();
}

void CKStream::WriteU32(uint32_t a_ui32) {
    uint8_t a[4] = {static_cast<uint8_t>(a_ui32 & 0xFF), static_cast<uint8_t>((a_ui32 >> 8) & 0xFF),
                    static_cast<uint8_t>((a_ui32 >> 16) & 0xFF), static_cast<uint8_t>(a_ui32 >> 24)};
    if (Write(a, 4) != 4) SetWriteError();
}

void CKStream::WriteF32(float a_f) {
    uint32_t ui32Bits;
    // Copies the bit pattern, so the value is not converted to an integer.
    std::memcpy(&ui32Bits, &a_f, 4);
    WriteU32(ui32Bits);
}

// ---------------------------------------------------------------- object references

int32_t StreamReadObjectRef(CKStream* a_pStream, CKObject** a_ppOut) {
    if (CKReferenceResolver* pResolver = a_pStream->GetReferenceResolver())
        return pResolver->ReadObjectRef(a_pStream, a_ppOut);
    // Without a resolver the word names no object; it is passed over so that the fields
    // after it stay in place.
    uint8_t a[4];
    *a_ppOut = nullptr;
    return a_pStream->ReadExact(a, 4) ? 4 : 0;
}

int32_t StreamReadObjectRefs(CKStream* a_pStream, CKObject** a_ppArray, uint32_t a_ui32Count) {
    if (CKReferenceResolver* pResolver = a_pStream->GetReferenceResolver())
        return pResolver->ReadObjectRefs(a_pStream, a_ppArray, a_ui32Count);
    int32_t i32Total = 0;
    // Goes on after a short read so that every entry is set to null. Three references with 10
    // bytes left answer 8.
    for (uint32_t i = 0; i < a_ui32Count; ++i) i32Total += StreamReadObjectRef(a_pStream, &a_ppArray[i]);
    return i32Total;
}

int32_t StreamWriteObjectRef(CKStream* a_pStream, CKObject* a_pObject) {
    if (CKSavingManager* pWriter = a_pStream->GetReferenceWriter()) return pWriter->WriteObjectRef(a_pStream, a_pObject);
    // Only a writer knows an object's reference; a pointer cut to 32 bits is none. An
    // object is refused: the null reference takes its place, so every later field stays
    // where its reader looks for it, and the stream is marked as failed so the caller
    // knows not to keep what it wrote. A null object is the null reference anyway.
    if (a_pObject) a_pStream->SetWriteError();
    const uint8_t aui8Null[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    int32_t i32Written = a_pStream->Write(aui8Null, 4);
    // Catches a short write of the null reference itself, which for a null object is the only
    // cause of a mark here.
    if (i32Written != 4) a_pStream->SetWriteError();
    return i32Written;
}

int32_t StreamWriteObjectRefs(CKStream* a_pStream, CKObject* const* a_ppArray, uint32_t a_ui32Count) {
    if (CKSavingManager* pWriter = a_pStream->GetReferenceWriter())
        return pWriter->WriteObjectRefs(a_pStream, a_ppArray, a_ui32Count);
    int32_t i32Total = 0;
    for (uint32_t i = 0; i < a_ui32Count; ++i) i32Total += StreamWriteObjectRef(a_pStream, a_ppArray[i]);
    return i32Total;
}
