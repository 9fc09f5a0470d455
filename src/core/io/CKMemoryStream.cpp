/*
 * Reads and writes a shared memory buffer at a position of its own, while exposing the unread
 * bytes as a window that can be consumed without a call here. While a window is set, its cursor
 * holds the true position and m_i32Position may lag behind. Operations that use the position
 * therefore settle the window first, and those that move it expose a new window afterwards. Open
 * links the stream into the buffer's list, which lets the buffer drop the window before its data
 * changes, and Detach unlinks it.
 */
#include "core/io/CKMemoryStream.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/io/CKMemoryBuffer.h"
#include "core/memory/CKMemoryManager.h"

CKMemoryStream::CKMemoryStream()
    : m_i32Position(0), m_pBuffer(nullptr), m_pWindowData(nullptr), m_pNextOnBuffer(nullptr) {}

CKMemoryStream::~CKMemoryStream() {
    if (m_pBuffer) Close();
}

void CKMemoryStream::ExposeWindow() {
    uint8_t* pData = m_pBuffer ? m_pBuffer->GetData() : nullptr;
    // With nothing left to read, or a position stranded past the end because another stream shrank
    // the buffer, there is no window and m_i32Position alone counts.
    if (!pData || static_cast<uint32_t>(m_i32Position) >= m_pBuffer->GetSize()) {
        DropReadWindow();
        return;
    }
    // Kept as the base that SettleWindow subtracts from the cursor to get the position back.
    m_pWindowData = pData;
    SetReadWindow(pData + m_i32Position, pData + m_pBuffer->GetSize());
}

void CKMemoryStream::Detach() {
    DropReadWindow();
    if (!m_pBuffer) return;
    // Walks the links rather than the streams, so removing the first stream and removing a later
    // one are the same step.
    for (CKMemoryStream** ppLink = &m_pBuffer->m_pStreams; *ppLink; ppLink = &(*ppLink)->m_pNextOnBuffer) {
        if (*ppLink == this) {
            *ppLink = m_pNextOnBuffer;
            break;
        }
    }
    m_pNextOnBuffer = nullptr;
    m_pBuffer = nullptr;
}

bool CKMemoryStream::Open(const void* a_pTarget, int, int) {
    CKMemoryBuffer* pBuffer = const_cast<CKMemoryBuffer*>(static_cast<const CKMemoryBuffer*>(a_pTarget));
    // Checked before Detach, so a refused target leaves the stream on the buffer it had.
    if (!pBuffer || !pBuffer->GetData()) return false;
    Detach();
    m_pBuffer = pBuffer;
    m_pNextOnBuffer = pBuffer->m_pStreams;
    pBuffer->m_pStreams = this;
    if (m_ui32Access == ACCESS_READ) pBuffer->AddReader();
    if (m_ui32Access == ACCESS_WRITE || m_ui32Access == ACCESS_READ_WRITE) pBuffer->AddWriter();
    m_i32Position = 0;
    // Only write-only access empties the buffer; read-write keeps the contents. The capacity
    // stays, and other streams on the buffer drop their windows.
    if (m_ui32Access == ACCESS_WRITE) pBuffer->SetSize(0);
    ExposeWindow();
    return true;
}

int CKMemoryStream::Close() {
    SettleWindow();
    if (m_pBuffer) {
        // The counts are given back before Detach clears m_pBuffer. The access must still be what
        // it was at Open, or the wrong count drops.
        if (m_ui32Access == ACCESS_READ) m_pBuffer->RemoveReader();
        if (m_ui32Access == ACCESS_WRITE || m_ui32Access == ACCESS_READ_WRITE) m_pBuffer->RemoveWriter();
    }
    Detach();
    return 0;
}

int32_t CKMemoryStream::Write(const void* a_pBuffer, int32_t a_i32Count) {
    if (!m_pBuffer || a_i32Count <= 0) return 0;
    SettleWindow();
    int64_t i64End = static_cast<int64_t>(m_i32Position) + a_i32Count;
    // The position is a signed 32-bit value, so no write may end beyond INT32_MAX.
    if (i64End > INT32_MAX) i64End = INT32_MAX;
    // The answer is not needed, because the capacity is checked next. On a borrowed buffer of 100
    // bytes, writing 20 at position 90 stores 10.
    m_pBuffer->Reserve(static_cast<uint32_t>(i64End));
    // What the buffer could not make room for is not written.
    if (i64End > m_pBuffer->GetCapacity()) i64End = m_pBuffer->GetCapacity();
    int32_t n = static_cast<int32_t>(i64End - m_i32Position);
    if (n <= 0) return 0;
    std::memcpy(m_pBuffer->GetData() + m_i32Position, a_pBuffer, static_cast<size_t>(n));
    m_i32Position += n;
    m_pBuffer->RaiseSize(static_cast<uint32_t>(m_i32Position));
    ExposeWindow();
    return n;
}

int32_t CKMemoryStream::Read(void* a_pBuffer, int32_t a_i32Count) {
    if (!m_pBuffer || a_i32Count <= 0) return 0;
    SettleWindow();
    // Negative when the buffer was shrunk below this position; the read then gives 0 bytes.
    int64_t i64Left = static_cast<int64_t>(m_pBuffer->GetSize()) - m_i32Position;
    int32_t n = static_cast<int32_t>(i64Left < a_i32Count ? i64Left : a_i32Count);
    if (n <= 0) return 0;
    std::memcpy(a_pBuffer, m_pBuffer->GetData() + m_i32Position, static_cast<size_t>(n));
    m_i32Position += n;
    ExposeWindow();
    return n;
}

int CKMemoryStream::Seek(int32_t a_i32Offset, int a_iWhence) {
    if (!m_pBuffer) return 1;
    SettleWindow();
    int64_t i64Size = m_pBuffer->GetSize();
    int64_t i64Target;
    switch (a_iWhence) {
        case SEEK_FROM_START: i64Target = a_i32Offset; break;
        case SEEK_FROM_CURRENT: i64Target = static_cast<int64_t>(m_i32Position) + a_i32Offset; break;
        // The offset counts backwards from the end: with 100 bytes used, 10 goes to 90, while -1
        // would be 101 and is refused.
        case SEEK_FROM_END: i64Target = i64Size - a_i32Offset; break;
        default: return 1;
    }
    // Standing exactly at the used size is allowed; that is the end of the data.
    if (i64Target < 0 || i64Target > i64Size) return 1;
    m_i32Position = static_cast<int32_t>(i64Target);
    ExposeWindow();
    return 0;
}

char* CKMemoryStream::ReadLine(char* a_pBuffer, int32_t a_i32Count) {
    if (!m_pBuffer || a_i32Count <= 0) return nullptr;
    SettleWindow();
    // Answers null without moving unless the full count ends before the used size, however near
    // the next LF is. With 100 bytes used and position 90, a count of 9 passes and 10 does not.
    if (static_cast<int64_t>(m_i32Position) + a_i32Count >= m_pBuffer->GetSize()) return nullptr;
    const uint8_t* pSource = m_pBuffer->GetData() + m_i32Position;
    int32_t n = 0;
    bool bLineEnd = false;
    while (n < a_i32Count) {
        a_pBuffer[n] = static_cast<char>(pSource[n]);
        if (pSource[n++] == '\n') {
            bLineEnd = true;
            break;
        }
    }
    // The terminator goes after the LF, when the buffer still has room for it.
    if (bLineEnd && n < a_i32Count) a_pBuffer[n] = 0;
    m_i32Position += n;
    ExposeWindow();
    return a_pBuffer;
}

int32_t CKMemoryStream::WriteText(const char* a_szText) {
    // The terminating zero is not written, and a short write shows only in the position.
    Write(a_szText, static_cast<int32_t>(std::strlen(a_szText)));
    return 0;
}

int32_t CKMemoryStream::Printf(const char* a_szFormat, ...) {
    if (!m_pBuffer) return 0;
    SettleWindow();
    va_list args;
    va_start(args, a_szFormat);
    // The measuring pass uses up its argument list, so it gets a copy and args stays fresh for the
    // real formatting.
    va_list measure;
    va_copy(measure, args);
    int iLength = std::vsnprintf(nullptr, 0, a_szFormat, measure);
    va_end(measure);
    if (iLength < 0) {
        va_end(args);
        return 0;
    }
    // Grows as the buffer always did: 512 bytes when full, else twice the room left.
    int64_t i64Room = static_cast<int64_t>(m_pBuffer->GetCapacity()) - m_i32Position;
    // The extra byte is for the terminator that vsnprintf writes. With capacity 100, position 90,
    // granularity 64 and 30 characters, the room is 10, so 110 is asked for, the capacity becomes
    // 128 and the room 38, which is enough.
    while (i64Room < static_cast<int64_t>(iLength) + 1) {
        int64_t i64Want = i64Room <= 0 ? m_i32Position + 512LL : m_i32Position + 2 * i64Room;
        if (i64Want > INT32_MAX || !m_pBuffer->Reserve(static_cast<uint32_t>(i64Want))) break;
        i64Room = static_cast<int64_t>(m_pBuffer->GetCapacity()) - m_i32Position;
    }
    int32_t i32Written;
    if (i64Room >= static_cast<int64_t>(iLength) + 1) {
        std::vsnprintf(reinterpret_cast<char*>(m_pBuffer->GetData() + m_i32Position), static_cast<size_t>(i64Room),
                       a_szFormat, args);
        // The terminator is left out of the count, so the next write starts on top of it.
        i32Written = iLength;
    } else {
        // A buffer that cannot grow takes what fits.
        i32Written = i64Room > 0 ? static_cast<int32_t>(i64Room) : 0;
        // Formatting straight into the tight room would spend its last byte on a terminator. Going
        // through a temporary copy fills it all: 10 characters fit in a room of 10.
        char* pText = static_cast<char*>(MemAlloc(static_cast<size_t>(iLength) + 1));
        if (pText) {
            std::vsnprintf(pText, static_cast<size_t>(iLength) + 1, a_szFormat, args);
            std::memcpy(m_pBuffer->GetData() + m_i32Position, pText, static_cast<size_t>(i32Written));
            MemFree(pText);
        } else {
            // Without the temporary copy nothing was stored, so the position must not advance.
            i32Written = 0;
        }
    }
    va_end(args);
    m_i32Position += i32Written;
    m_pBuffer->RaiseSize(static_cast<uint32_t>(m_i32Position));
    ExposeWindow();
    return i32Written;
}

bool CKMemoryStream::IsEof() {
    SettleWindow();
    // A stream without a buffer counts as ended, so loops that read until the end stop.
    return !m_pBuffer || static_cast<uint32_t>(m_i32Position) >= m_pBuffer->GetSize();
}
