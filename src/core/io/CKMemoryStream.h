#pragma once
// A stream over a CKMemoryBuffer. It never reads or writes outside the buffer: reads
// stop at the used size, and writes that a buffer cannot grow for come up short. The
// buffer knows the streams open on it, so that a change made through one of them (or
// to the buffer itself) never leaves another reading memory that moved.
#include <cstdint>

#include "core/io/CKStream.h"

class CKMemoryBuffer;

class CKMemoryStream : public CKStream {
public:
    CKMemoryStream();
    ~CKMemoryStream() override;

    // a_pTarget is the CKMemoryBuffer; false when it has no data. Write-only access
    // empties the buffer.
    bool Open(const void* a_pTarget, int a_iMode, int a_iParameter) override;
    int Close() override;
    int32_t Read(void* a_pBuffer, int32_t a_i32Count) override;
    int32_t Write(const void* a_pBuffer, int32_t a_i32Count) override;
    // Answers 0, or 1 when the whence or the target is refused (nothing moves).
    int Seek(int32_t a_i32Offset, int a_iWhence) override;
    char* ReadLine(char* a_pBuffer, int32_t a_i32Count) override;
    // Appends the text as it is; answers 0.
    int32_t WriteText(const char* a_szText) override;
    __attribute__((format(printf, 2, 3))) int32_t Printf(const char* a_szFormat, ...) override;
    bool IsEof() override;
    int Flush() override { return 0; }
    int32_t Tell() override {
        SettleWindow();
        return m_i32Position;
    }

    CKMemoryBuffer* GetBuffer() const { return m_pBuffer; }

private:
    friend class CKMemoryBuffer;

    // The read window runs from the position to the buffer's used size. The buffer
    // settles and drops it before its data moves or shrinks (WindowChanging).
    void SettleWindow() {
        if (m_pReadCursor) m_i32Position = static_cast<int32_t>(m_pReadCursor - m_pWindowData);
    }
    void ExposeWindow();
    void WindowChanging() {
        SettleWindow();
        DropReadWindow();
    }
    void Detach();

    int32_t m_i32Position;
    CKMemoryBuffer* m_pBuffer;
    const uint8_t* m_pWindowData;     // the buffer's data when the window was set
    CKMemoryStream* m_pNextOnBuffer;  // the next stream open on the same buffer
};
