#pragma once
// The asynchronous reader of an audio stream file: it opens the file through the kit's
// file devices, finds the first stream container, reads and fixes up its header, and then
// reads the data block by block into a ring, with read-ahead, looping and a splice ring
// that joins the loop point to the segment's start without a gap. Every step is driven by
// I/O completions, which arrive from KitFileAdvance on the file (the player's worker
// calls it). The caller serialises the operations; the source's own lock guards the ring
// and the request queue against the completions.
#include <cstddef>
#include <cstdint>
#include <mutex>

struct StreamHeader;
struct KitFile;
struct StreamFileSource;

enum EStreamSourceKind : uint32_t { STREAM_SOURCE_BY_NAME = 1 };

// Block states; the last block of a segment that loops with a splice also carries 0x10.
enum EStreamBlockState : uint32_t {
    STREAM_BLOCK_FREE = 1,
    STREAM_BLOCK_FILLED = 2,
    STREAM_BLOCK_HANDED_OUT = 4,
    STREAM_BLOCK_REQUESTED = 8,
    STREAM_BLOCK_LAST = 0x10,
};

enum EStreamReadAhead : uint32_t {
    STREAM_READ_RESTART_FAILED = 0,
    STREAM_READ_QUEUED = 1,
    STREAM_READ_QUEUE_FULL = 2,
    STREAM_READ_NOTHING = 3,
    STREAM_READ_END = 4,
};

struct StreamFileSourceParams {
    const char* m_szFileName = nullptr;
    uint32_t m_ui32Kind = STREAM_SOURCE_BY_NAME;
    uint64_t m_ui64RingSize = 0;       // 0: the blocks of one read
    uint32_t m_ui32BlocksPerRead = 0;  // 0: half the ring
    uint32_t m_ui32RefillThreshold = 0;  // 0: half the ring
    uint32_t m_ui32SpliceCount = 0;
    void* (*m_pfnAlloc)(size_t a_Size, void* a_pUser) = nullptr;  // null: the heap
    void (*m_pfnFree)(void* a_pMemory, void* a_pUser) = nullptr;
    void* m_pAllocUser = nullptr;
    void (*m_pfnNotify)(StreamFileSource* a_pSource, uint32_t a_ui32Code, void* a_pUser) = nullptr;
    void* m_pNotifyUser = nullptr;
};

// What a block of the ring holds and what an output gets when it takes one.
struct StreamBlockDescriptor {
    uint32_t m_ui32State = STREAM_BLOCK_FREE;
    uint64_t m_ui64FilePosition = 0;
    uint32_t m_ui32Segment = 0;
    uint32_t m_ui32BlockIndex = 0;    // within its segment
    uint32_t m_ui32StartFraction = 0;  // where the data start inside each channel run, of 2^32
    uint32_t m_ui32EndFraction = 0;    // where they end (0: the whole run)
    uint8_t* m_pData = nullptr;
    bool m_bLast = false;               // no block follows (the segment ends, no looping)
};

enum EStreamRequestKind : uint8_t { STREAM_REQUEST_SEEK = 1, STREAM_REQUEST_READ = 2 };
struct StreamFileRequest {
    uint8_t m_ui8Kind = 0;
    uint64_t m_ui64Position = 0;  // seek: the file position; read: the first block's
    uint32_t m_ui32FirstBlock = 0;  // read: ring index
    uint32_t m_ui32BlockCount = 0;
};

struct StreamFileSource {
    static constexpr uint32_t kQueueSize = 3;
    static constexpr uint32_t kSector = 2048;

    StreamFileSourceParams m_Params;
    char m_szName[1024] = {};
    KitFile* m_pFile = nullptr;
    uint32_t m_ui32Flags = 0;  // opening steps and the closed / failed marks
    uint32_t m_ui32ExpectedChunk = 0;
    uint8_t m_aui8ChunkHeader[12] = {};
    uint8_t m_aui8Prefix[20] = {};
    uint64_t m_ui64HeaderChunkEnd = 0;
    uint64_t m_ui64DataChunkStart = 0;
    uint32_t m_ui32DataChunkSize = 0;
    int64_t m_i64FileSize = 0;
    StreamHeader* m_pHeader = nullptr;
    uint32_t m_ui32Segment = 0;
    uint64_t m_ui64LoopOffset = 0;  // fraction + 1 of the segment's loop point; 0: none
    bool m_bLooping = false;
    bool m_bAtEnd = false;  // the last block of a non-looping segment has been requested
    bool m_bFailed = false;  // a data read failed: the stream cannot go on
    char m_szError[256] = {};

    // The ring: m_ui32BlockCount blocks of B bytes, then their descriptors.
    uint8_t* m_pRing = nullptr;
    bool m_bOwnsRing = false;
    StreamBlockDescriptor* m_pBlocks = nullptr;
    uint32_t m_ui32BlockCount = 0;
    uint32_t m_ui32BlocksPerRead = 0;
    uint32_t m_ui32RefillThreshold = 0;
    uint32_t m_ui32NextFill = 0;
    uint32_t m_ui32NextOut = 0;
    uint32_t m_ui32Oldest = 0;
    uint32_t m_ui32NextBlockIndex = 0;  // segment block the next request reads
    uint32_t m_ui32BlocksRemaining = 0;
    uint32_t m_ui32StartFraction = 0;  // of the next block handed out after a seek
    // The splice ring: blocks rebuilt round the loop point.
    uint8_t* m_pSplice = nullptr;
    uint32_t m_ui32SpliceBlocks = 0;
    uint32_t m_ui32SpliceOf = UINT32_MAX;  // ring block the handed-out splice block stands for
    uint32_t m_ui32SpliceFollow = 0;       // start fraction of the block after a splice (0: none)

    // Requests wait here until the file is free; one is in flight at a time.
    StreamFileRequest m_aQueue[kQueueSize];
    uint32_t m_ui32QueueHead = 0;
    uint32_t m_ui32QueueCount = 0;
    bool m_bBusy = false;
    // The transfer in flight, moved through a one-sector buffer where it is not aligned.
    StreamFileRequest m_Current;
    uint8_t* m_pTarget = nullptr;
    uint64_t m_ui64TransferPos = 0;
    uint64_t m_ui64TransferEnd = 0;
    uint8_t m_aui8Sector[kSector] = {};
    bool m_bSectorPiece = false;  // the piece in flight goes through the sector buffer
    uint32_t m_ui32Reads = 0;      // read requests issued, for the tests

    std::recursive_mutex m_Lock;
};

// 1 when the asynchronous open started, else 0 (a refused name, no file).
uint32_t StreamFileSourceBegin(StreamFileSource* a_pSource, const StreamFileSourceParams* a_pParams);
void StreamFileSourceIoDone(KitFile* a_pFile, int64_t a_i64Bytes, uint32_t a_ui32Status, void* a_pSource);
// Moves the file's transfer on (its completion runs from here).
void StreamFileSourceAdvance(StreamFileSource* a_pSource);
bool StreamFileSourceReady(const StreamFileSource* a_pSource);
bool StreamFileSourceIsClosed(const StreamFileSource* a_pSource);
uint32_t StreamFileSourceReadAhead(StreamFileSource* a_pSource);
uint8_t* StreamFileSourceTakeBlock(StreamFileSource* a_pSource, StreamBlockDescriptor* a_pDescriptor);
void StreamFileSourceReturnBlock(StreamFileSource* a_pSource, const uint8_t* a_pData);
// Positions the reader at a byte offset of a track in segment a_ui32Segment (a change of
// segment takes effect here); false when the position lies outside it.
bool StreamFileSourceSeek(StreamFileSource* a_pSource, uint32_t a_ui32Segment, uint32_t a_ui32Track,
                          uint32_t a_ui32Offset);
void StreamFileSourceFlush(StreamFileSource* a_pSource);
void StreamFileSourceClose(StreamFileSource* a_pSource);
void StreamFileSourceSetLoop(StreamFileSource* a_pSource, bool a_bLoop);
// True while the next block to hand out is not filled yet (and data remain).
bool StreamFileSourceStarved(StreamFileSource* a_pSource);
// Blocks not free (requested, filled or handed out).
uint32_t StreamFileSourceBlocksInUse(StreamFileSource* a_pSource);
// Frames from the start of its segment at which a handed-out block's data begin.
uint64_t StreamFileSourceSamplePosition(const StreamFileSource* a_pSource, const StreamBlockDescriptor& a_Block);

// How a track lies in each block: its channel runs, the bytes of each, and the unit the
// runs are cut in (a frame unit of every channel when they all form one run).
struct StreamTrackLayout {
    uint32_t m_ui32Runs = 1;
    uint32_t m_ui32RunBytes = 0;
    uint32_t m_ui32Unit = 1;
};
StreamTrackLayout StreamTrackLayoutOf(const StreamHeader* a_pHeader, uint32_t a_ui32Track);
// A fraction of a run in bytes, rounded up to the layout's unit and kept inside the run.
uint32_t StreamRunBytesAt(const StreamTrackLayout& a_Layout, uint32_t a_ui32Fraction);
