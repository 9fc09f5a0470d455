#pragma once
// Audio stream files (".rws"): finding the first stream container, reading and fixing up
// its header (segments, markers, tracks and their formats), and the block arithmetic the
// stream reader positions itself with.
#include <cstdint>

struct StreamHeader;
struct BinStream;

// What the stream source tells its player about the opening.
enum EStreamNotify : uint32_t {
    STREAM_NOTIFY_READY = 0,        // header read, data chunk found
    STREAM_NOTIFY_BAD_HEADER = 1,   // no data chunk after the header, or the header does not fix up
    STREAM_NOTIFY_READ_FAILED = 5,  // the prefix or the header image could not be read
    STREAM_NOTIFY_NOT_FOUND = 6,    // a sought chunk could not be read
};

constexpr uint32_t kStreamHeaderPrefixSize = 20;
constexpr uint32_t kStreamHeaderFixedSize = 44;
constexpr uint32_t kStreamSegmentSize = 32;
constexpr uint32_t kStreamMarkerSize = 20;
constexpr uint32_t kStreamTrackSize = 40;
// Even speech banks with thousands of segments stay far below this.
constexpr uint32_t kAudioMaxStreamHeaderBytes = 4u << 20;

// Only "rws" and "rws;1" extensions, in any case, are stream files.
bool StreamFileSourceNameAccepted(const char* a_szName);

// Reads from the stream's position: skips chunks up to the first container (0x80D), finds
// its header (0x80E), reads and fixes it up, and checks that a data chunk (0x80F) follows;
// the stream then stands at the data. a_pui32Notify receives the code the source reports.
StreamHeader* StreamHeaderRead(BinStream* a_pStream, uint32_t* a_pui32Notify);
// Fixes up a header whose image was read by other means (the asynchronous stream source);
// false with the reason in a_pszWhy when the image does not hold together.
bool StreamHeaderFixUp(StreamHeader* a_pHeader, const char** a_pszWhy);

// Where a byte offset of one track lies in the current segment.
struct StreamPosition {
    uint32_t m_ui32BlockIndex = 0;
    uint32_t m_ui32BlockOffset = 0;  // rounded up to a whole frame unit of every channel
    uint64_t m_ui64FilePosition = 0; // of the block
    uint32_t m_ui32BlocksRemaining = 0;
};
// False for a segment or track out of range, a track without a block share or frame unit,
// or an offset past the segment's blocks.
bool StreamHeaderLocate(const StreamHeader* a_pHeader, uint32_t a_ui32Segment, uint32_t a_ui32Track,
                        uint32_t a_ui32ByteOffset, StreamPosition* a_pPosition);
// Seconds rounded up to whole frame units, in bytes of every channel of the track.
uint32_t StreamTrackSecondsToBytes(const StreamHeader* a_pHeader, uint32_t a_ui32Track, double a_dSeconds);
// The loop point of a segment inside its last block as a 32-bit binary fraction plus 1;
// 0 when every track loops at a block boundary (or the segment has no loop starts).
uint64_t StreamSegmentLoopOffset(const StreamHeader* a_pHeader, uint32_t a_ui32Segment);

// How a stream source lays out its block ring: each block is B bytes of data plus a
// 56-byte descriptor and bookkeeping; a splice block is B + 20 bytes.
struct StreamRingPlan {
    uint32_t m_ui32BlockCount = 0;
    uint32_t m_ui32BlocksPerRead = 0;
    uint32_t m_ui32RefillThreshold = 0;
    uint64_t m_ui64RingBytes = 0;
    uint32_t m_ui32SpliceBlocks = 0;  // 0: no splice ring (none asked, or too small for one block)
    uint64_t m_ui64SpliceBytes = 0;
};
constexpr uint32_t kStreamBlockOverhead = 56;
constexpr uint32_t kStreamSpliceOverhead = 20;
// Zero sizes and counts take their defaults: the ring holds the blocks of one read (2 when
// that is 0 too), reads and refills take half the ring. False when the ring holds no block.
bool StreamRingPlanMake(uint32_t a_ui32BlockSize, uint64_t a_ui64RingSize, uint32_t a_ui32BlocksPerRead,
                        uint32_t a_ui32RefillThreshold, uint64_t a_ui64SpliceSize, uint32_t a_ui32SpliceCount,
                        StreamRingPlan* a_pPlan);
// A refill is due once this many blocks are free.
inline uint32_t StreamRingRefillAt(const StreamRingPlan& a_Plan) {
    return a_Plan.m_ui32BlockCount - a_Plan.m_ui32RefillThreshold;
}
