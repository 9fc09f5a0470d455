#pragma once
// The rendering kit's binary stream: a tree of chunks, each opened by a 12-byte header
// (type, size, library stamp), read and written little-endian. The engine opens it on the
// "QMV:" device so that it shares the position of the registered engine stream; tests,
// benchmarks and fuzzers open it on a memory block.
#include <cstdint>

#include "formats/KitLittleEndian.h"
#include "platform/kit/KitMatrix.h"

struct KitStream;

enum EBinStreamKind : uint32_t {
    BINSTREAM_FILE = 1,      // an open kit stream
    BINSTREAM_FILENAME = 2,  // a file given by name, opened through the kit's devices
    BINSTREAM_MEMORY = 3,    // a memory block
    BINSTREAM_CUSTOM = 4,    // caller callbacks
};

enum EBinStreamAccess : uint32_t { BINSTREAM_READ = 1, BINSTREAM_WRITE = 2, BINSTREAM_APPEND = 3 };

// Data of a memory stream: reading uses the caller's block; writing starts with its own
// 512-byte block, which closing hands back (BinStreamClose's out block).
struct BinStreamMemory {
    uint32_t m_ui32Position = 0;
    uint32_t m_ui32Size = 0;
    uint8_t* m_pBlock = nullptr;
};

struct BinStreamCustom {
    bool (*m_pfnClose)(void* a_pUser) = nullptr;
    uint32_t (*m_pfnRead)(void* a_pUser, void* a_pBuffer, uint32_t a_ui32Count) = nullptr;
    bool (*m_pfnWrite)(void* a_pUser, const void* a_pBuffer, uint32_t a_ui32Count) = nullptr;
    bool (*m_pfnSkip)(void* a_pUser, uint32_t a_ui32Count) = nullptr;
    void* m_pUser = nullptr;
};

struct BinStream {
    uint32_t m_ui32Kind = 0;
    uint32_t m_ui32Access = 0;
    uint64_t m_ui64Position = 0;
    KitStream* m_pFile = nullptr;
    BinStreamMemory m_Memory;
    BinStreamCustom m_Custom;
    uint8_t m_bOwned = 0;
    // The position up to which the stream can give bytes (memory: the block's end; file:
    // the file's end when the device tells its size; else unbounded), narrowed to the
    // enclosing chunk while a reader is inside it. Readers check counts against
    // BinStreamRemaining() before they allocate.
    uint64_t m_ui64Limit = UINT64_MAX;
};

// The decoded header.
struct ChunkHeaderInfo {
    uint32_t m_ui32Type = 0;
    uint32_t m_ui32Size = 0;
    uint32_t m_ui32Version = 0;
    uint32_t m_ui32Build = 0;
    uint32_t m_ui32IsComplex = 0;
};

constexpr uint32_t kChunkHeaderSize = 12;
constexpr uint32_t kKitVersionMin = 0x35000;
constexpr uint32_t kKitVersionMax = 0x37002;
constexpr uint32_t kKitWriteVersion = 0x37002;
constexpr uint32_t kKitWriteBuild = 0x65;

enum EChunkType : uint32_t {
    CHUNK_STRUCT = 0x1,
    CHUNK_STRING = 0x2,
    CHUNK_EXTENSION = 0x3,
    CHUNK_CAMERA = 0x5,
    CHUNK_TEXTURE = 0x6,
    CHUNK_MATERIAL = 0x7,
    CHUNK_MATERIAL_LIST = 0x8,
    CHUNK_MATRIX = 0xD,
    CHUNK_FRAME_LIST = 0xE,
    CHUNK_GEOMETRY = 0xF,
    CHUNK_CLUMP = 0x10,
    CHUNK_LIGHT = 0x12,
    CHUNK_WIDE_STRING = 0x13,
    CHUNK_ATOMIC = 0x14,
    CHUNK_NATIVE_TEXTURE = 0x15,
    CHUNK_TEXTURE_DICTIONARY = 0x16,
    CHUNK_IMAGE = 0x18,
    CHUNK_GEOMETRY_LIST = 0x1A,
    CHUNK_ANIMATION = 0x1B,
    CHUNK_TEAM = 0x1C,
    CHUNK_TEAM_DICTIONARY = 0x22,
};

// Library stamp: packed form for versions with a build, old form (version >> 8) otherwise.
uint32_t KitPackStamp(uint32_t a_ui32Version, uint32_t a_ui32Build);
inline uint32_t KitStampVersion(uint32_t a_ui32Stamp) {
    if (a_ui32Stamp & 0xFFFF0000u) return ((((a_ui32Stamp >> 22) & 0x3FF) << 8) + 0x30000) | ((a_ui32Stamp >> 16) & 0x3F);
    return a_ui32Stamp << 8;
}
inline void KitUnpackStamp(uint32_t a_ui32Stamp, uint32_t* a_pui32Version, uint32_t* a_pui32Build) {
    if (a_pui32Version) *a_pui32Version = KitStampVersion(a_ui32Stamp);
    if (a_pui32Build) *a_pui32Build = (a_ui32Stamp & 0xFFFF0000u) ? a_ui32Stamp & 0xFFFF : 0;
}
inline bool KitVersionAccepted(uint32_t a_ui32Version) {
    return a_ui32Version >= kKitVersionMin && a_ui32Version <= kKitVersionMax;
}

// a_pData: kind 1 a KitStream*, kind 2 a file name, kind 3 a BinStreamMemory* (its block
// and size; for writing it may be null), kind 4 a BinStreamCustom*.
BinStream* BinStreamOpen(uint32_t a_ui32Kind, uint32_t a_ui32Access, const void* a_pData);
// A read stream over a block the caller keeps alive until the stream is closed.
BinStream* BinStreamOpenMemory(const void* a_pData, uint32_t a_ui32Size);
// A memory stream opened for writing hands back its block (MemFree it) and size.
bool BinStreamClose(BinStream* a_pStream, BinStreamMemory* a_pOutBlock);
uint32_t BinStreamRead(BinStream* a_pStream, void* a_pBuffer, uint32_t a_ui32Count);
BinStream* BinStreamReadOrFail(BinStream* a_pStream, void* a_pBuffer, uint32_t a_ui32Count);
BinStream* BinStreamWrite(BinStream* a_pStream, const void* a_pBuffer, uint32_t a_ui32Count);
BinStream* BinStreamWriteBuffered(BinStream* a_pStream, const void* a_pBuffer, uint32_t a_ui32Count);
BinStream* BinStreamSkip(BinStream* a_pStream, uint32_t a_ui32Count);
// The position up to which the stream can give bytes (see m_ui64Limit).
inline uint64_t BinStreamReadableEnd(const BinStream* a_pStream) {
    uint64_t ui64End = a_pStream->m_ui64Limit;
    if (a_pStream->m_ui32Kind == BINSTREAM_MEMORY && a_pStream->m_ui32Access == BINSTREAM_READ &&
        a_pStream->m_Memory.m_ui32Size < ui64End)
        ui64End = a_pStream->m_Memory.m_ui32Size;
    return ui64End;
}
// The bytes the stream can still give.
inline uint64_t BinStreamRemaining(const BinStream* a_pStream) {
    if (!a_pStream) return 0;
    uint64_t ui64End = BinStreamReadableEnd(a_pStream);
    if (ui64End == UINT64_MAX) return UINT64_MAX;
    return ui64End > a_pStream->m_ui64Position ? ui64End - a_pStream->m_ui64Position : 0;
}
// A memory stream being read shows its next a_ui32Count bytes in place; any other stream,
// or fewer bytes left, shows nothing (null).
inline const uint8_t* BinStreamPeek(const BinStream* a_pStream, uint64_t a_ui64Count) {
    if (a_pStream->m_ui32Kind != BINSTREAM_MEMORY || a_pStream->m_ui32Access != BINSTREAM_READ) return nullptr;
    uint64_t ui64End = a_pStream->m_Memory.m_ui32Size < a_pStream->m_ui64Limit ? a_pStream->m_Memory.m_ui32Size
                                                                                : a_pStream->m_ui64Limit;
    if (a_pStream->m_ui64Position + a_ui64Count > ui64End) return nullptr;
    return a_pStream->m_Memory.m_pBlock + a_pStream->m_Memory.m_ui32Position;
}
// Moves a memory stream past bytes that BinStreamPeek showed.
inline void BinStreamPass(BinStream* a_pStream, uint32_t a_ui32Count) {
    a_pStream->m_Memory.m_ui32Position += a_ui32Count;
    a_pStream->m_ui64Position += a_ui32Count;
}
// The same bytes lent, the stream moving past them, so that readers decode fields straight
// from the block; on null the caller reads through BinStreamRead.
inline const uint8_t* BinStreamLend(BinStream* a_pStream, uint32_t a_ui32Count) {
    const uint8_t* pBytes = BinStreamPeek(a_pStream, a_ui32Count);
    if (pBytes) BinStreamPass(a_pStream, a_ui32Count);
    return pBytes;
}
inline uint64_t BinStreamTell(const BinStream* a_pStream) { return a_pStream ? a_pStream->m_ui64Position : 0; }
// Narrows the stream to the a_ui32Size bytes that follow (a chunk's data), so that nothing
// inside can read past the chunk; answers the previous limit for BinStreamLeaveChunk.
// A size beyond what remains is cut to what remains.
inline uint64_t BinStreamEnterChunk(BinStream* a_pStream, uint32_t a_ui32Size) {
    uint64_t ui64Saved = a_pStream->m_ui64Limit;
    uint64_t ui64End = a_pStream->m_ui64Position + a_ui32Size;
    if (ui64End < a_pStream->m_ui64Limit) a_pStream->m_ui64Limit = ui64End;
    return ui64Saved;
}
inline void BinStreamLeaveChunk(BinStream* a_pStream, uint64_t a_ui64SavedLimit) { a_pStream->m_ui64Limit = a_ui64SavedLimit; }

// Enters a chunk for the life of the scope.
class BinStreamChunkScope {
public:
    BinStreamChunkScope(BinStream* a_pStream, uint32_t a_ui32Size)
        : m_pStream(a_pStream), m_ui64Saved(BinStreamEnterChunk(a_pStream, a_ui32Size)) {}
    ~BinStreamChunkScope() { BinStreamLeaveChunk(m_pStream, m_ui64Saved); }
    BinStreamChunkScope(const BinStreamChunkScope&) = delete;
    BinStreamChunkScope& operator=(const BinStreamChunkScope&) = delete;

private:
    BinStream* m_pStream;
    uint64_t m_ui64Saved;
};

// A header whose size exceeds what remains (a child larger than its parent) fails.
bool BinStreamReadChunkHeader(BinStream* a_pStream, uint32_t* a_pui32Type, uint32_t* a_pui32Size,
                              uint32_t* a_pui32Version, uint32_t* a_pui32Build);
BinStream* BinStreamReadChunkHeaderInfo(BinStream* a_pStream, ChunkHeaderInfo* a_pInfo);
BinStream* BinStreamWriteChunkHeader(BinStream* a_pStream, uint32_t a_ui32Type, uint32_t a_ui32Size,
                                     uint32_t a_ui32Version = kKitWriteVersion, uint32_t a_ui32Build = kKitWriteBuild);
// The type of the chunk most recently found on this thread, named by failures that know no type.
inline thread_local uint32_t t_ui32KitFoundType = 0;
// Skips whole chunks at this level until one of the type comes; the stream then stands at
// its data. A version outside the accepted range fails (the stream after the header).
bool BinStreamFindChunkFrom(BinStream* a_pStream, uint32_t a_ui32Type, uint32_t* a_pui32Size, uint32_t* a_pui32Version);
inline bool BinStreamFindChunk(BinStream* a_pStream, uint32_t a_ui32Type, uint32_t* a_pui32Size, uint32_t* a_pui32Version) {
    // Most searches find the wanted chunk next in a memory block: taken here without a call.
    if (const uint8_t* pHeader = BinStreamPeek(a_pStream, kChunkHeaderSize)) {
        uint32_t ui32Size = kitfields::Le32(pHeader + 4);
        uint32_t ui32Version = KitStampVersion(kitfields::Le32(pHeader + 8));
        if (kitfields::Le32(pHeader) == a_ui32Type && KitVersionAccepted(ui32Version) &&
            BinStreamPeek(a_pStream, uint64_t(kChunkHeaderSize) + ui32Size)) {
            BinStreamPass(a_pStream, kChunkHeaderSize);
            t_ui32KitFoundType = a_ui32Type;
            if (a_pui32Size) *a_pui32Size = ui32Size;
            if (a_pui32Version) *a_pui32Version = ui32Version;
            return true;
        }
    }
    return BinStreamFindChunkFrom(a_pStream, a_ui32Type, a_pui32Size, a_pui32Version);
}
uint32_t ChunkIsComplex(const ChunkHeaderInfo* a_pInfo);

// 32-bit integer and real arrays, each value little-endian (a_ui32Bytes a multiple of 4).
BinStream* BinStreamReadInt32s(BinStream* a_pStream, void* a_pOut, uint32_t a_ui32Bytes);
BinStream* BinStreamWriteInt32s(BinStream* a_pStream, const void* a_pIn, uint32_t a_ui32Bytes);
BinStream* BinStreamReadReals(BinStream* a_pStream, float* a_pOut, uint32_t a_ui32Bytes);
BinStream* BinStreamWriteReals(BinStream* a_pStream, const float* a_pIn, uint32_t a_ui32Bytes);

// String chunk (0x2; 0x13 wide strings are read as their low bytes). Reading into
// a_pBuffer needs a_ui32BufferSize bytes of room (a longer string fails); with no buffer a
// new block (MemFree it) is answered. The text is always terminated.
const char* StringChunkWrite(const char* a_szText, BinStream* a_pStream);
char* StringChunkRead(char* a_pBuffer, uint32_t a_ui32BufferSize, BinStream* a_pStream);
uint32_t StringChunkSize(const char* a_szText);  // the data size: length + 1 rounded up to 4

// Matrix chunk (0xD).
void KitMatrixOrthonormalize(KitMatrix* a_pMatrix);
const KitMatrix* MatrixChunkWrite(const KitMatrix* a_pMatrix, BinStream* a_pStream);
// With no matrix given a new one (MemFree it) is answered.
KitMatrix* MatrixChunkRead(BinStream* a_pStream, KitMatrix* a_pMatrix);

// Records a failure of the rendering kit at the stream's position.
void BinStreamFail(BinStream* a_pStream, uint32_t a_ui32Code, uint32_t a_ui32ChunkType, const char* a_szFormat, ...)
    __attribute__((format(printf, 4, 5)));
