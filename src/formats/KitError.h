#pragma once
// The kits' last-error record. Readers and writers report a failure by answering null
// (or false) after recording the module, the code and a message naming the chunk type and
// the stream offset; callers test only for null and may read the record for the message.
#include <cstdarg>
#include <cstdint>

enum EKitModule : uint32_t {
    KIT_MODULE_GRAPHICS = 1,  // the rendering kit's readers (scene, textures, 2D, particles)
    KIT_MODULE_AUDIO = 0x80,  // the audio kit's readers
};

enum EKitErrorCode : uint32_t {
    KIT_ERR_NONE = 0,
    KIT_ERR_PAST_END = 5,            // read or skip past the end of a memory stream or file
    KIT_ERR_BAD_ACCESS = 13,         // an access mode the stream kind does not support
    KIT_ERR_BAD_KIND = 14,           // an unknown stream kind
    KIT_ERR_NO_TEXTURE = 22,         // a texture could not be found or read
    KIT_ERR_FILE_OPEN = 0x80000002,  // a named file could not be opened
    KIT_ERR_BAD_VERSION = 0x80000004,
    KIT_ERR_NO_MEMORY = 0x80000013,
    KIT_ERR_SHORT_READ = 0x8000001A,  // a short read of a header, struct or array
    KIT_ERR_SHORT_WRITE = 0x8000001C,
    // Our own: a value that the structure does not allow (a child larger than its parent, an
    // index out of range, an unterminated name, a loop in a chain).
    KIT_ERR_BAD_DATA = 0x8000001D,
};

struct KitError {
    uint32_t m_ui32Module = 0;
    uint32_t m_ui32Code = KIT_ERR_NONE;
    uint32_t m_ui32ChunkType = 0;
    uint64_t m_ui64Offset = 0;
    char m_szMessage[256] = {};
};

// The calling thread's record (the main thread and the streaming thread read apart).
const KitError& KitLastError();
// The calling thread's last code alone, without writing a message still pending.
uint32_t KitLastErrorCode();
void KitErrorClear();
// Records the failure; the message reads "chunk 0x<type> at offset <n>: <what>".
void KitErrorSet(uint32_t a_ui32Module, uint32_t a_ui32Code, uint32_t a_ui32ChunkType, uint64_t a_ui64Offset,
                 const char* a_szFormat, ...) __attribute__((format(printf, 5, 6)));
void KitErrorSetV(uint32_t a_ui32Module, uint32_t a_ui32Code, uint32_t a_ui32ChunkType, uint64_t a_ui64Offset,
                  const char* a_szFormat, va_list a_Args) __attribute__((format(printf, 5, 0)));
// The same record for a failure that callers often expect and pass over (a texture name no
// dictionary holds): the message, a_szFormat with its one "%s" given a_szText (kept up to
// 127 bytes), is only written when someone reads the record.
void KitErrorSetLater(uint32_t a_ui32Module, uint32_t a_ui32Code, uint32_t a_ui32ChunkType, uint64_t a_ui64Offset,
                      const char* a_szFormat, const char* a_szText);
