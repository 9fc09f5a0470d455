/*
 * Opens a stream file step by step through asynchronous reads and then keeps a ring of its blocks
 * filled for a player. While opening, each finished read leads to the next: container chunk,
 * header chunk, header prefix, header image, data chunk. Once ready, read-ahead marks free blocks
 * and queues requests, completed transfers mark them filled, and the player takes blocks and
 * returns them. A recursive lock guards the ring and queue, and one transfer runs at a time. At a
 * loop point, the segment's end and its first block are joined in a separate buffer so that
 * playback has no gap.
 */
#include "formats/audio/StreamFileSource.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "formats/audio/AudioChunk.h"
#include "formats/audio/AudioStreamFile.h"
#include "formats/KitError.h"
#include "formats/KitLittleEndian.h"
#include "platform/audio/StreamHeader.h"
#include "platform/kit/KitFileSystem.h"

namespace {

// Steps of the opening, in order, and the marks of a source that is done.
enum : uint32_t {
    // The step bits accumulate, and OnTransferDone picks its handler by the latest one set. READY
    // joins them at the end, whereas CLOSED replaces them all.
    OPEN_PENDING = 0x1,
    CONTAINER_SOUGHT = 0x2,
    HEADER_SOUGHT = 0x4,
    PREFIX_READ = 0x8,
    HEADER_READ = 0x10,
    DATA_SOUGHT = 0x20,
    READY = 0x40,
    CLOSED = 0x100,
};

// A block this large would make a ring of tens of megabytes; no stream needs it.
constexpr uint32_t kStreamMaxBlockBytes = 1u << 20;
constexpr uint32_t kStreamChunkHeaderBytes = 12;

using SourceLock = std::lock_guard<std::recursive_mutex>;

void SetError(StreamFileSource* a_pSource, const char* a_szFormat, ...) __attribute__((format(printf, 2, 3)));
// Builds the text in two stages so that the prefix and the stream's name, cut to 60 characters,
// always come first. The kit error gets the finished text as a "%s" argument, since a percent sign
// in a file name must not be taken as a format.
void SetError(StreamFileSource* a_pSource, const char* a_szFormat, ...) {
    char szWhat[160];
    va_list args;
    va_start(args, a_szFormat);
    std::vsnprintf(szWhat, sizeof szWhat, a_szFormat, args);
    va_end(args);
    std::snprintf(a_pSource->m_szError, sizeof a_pSource->m_szError, "K_Err: stream %.60s: %s", a_pSource->m_szName,
                  szWhat);
    KitErrorSet(KIT_MODULE_AUDIO, KIT_ERR_BAD_DATA, AUDIO_CHUNK_STREAM_CONTAINER, 0, "%s", a_pSource->m_szError);
}

// Memory from here has to go back through Release, which uses the same user pointer and the
// matching choice between the caller's functions and the C library.
void* Allocate(StreamFileSource* a_pSource, size_t a_Size) {
    const StreamFileSourceParams& p = a_pSource->m_Params;
    return p.m_pfnAlloc ? p.m_pfnAlloc(a_Size, p.m_pAllocUser) : std::malloc(a_Size);
}

void Release(StreamFileSource* a_pSource, void* a_pMemory) {
    if (!a_pMemory) return;
    const StreamFileSourceParams& p = a_pSource->m_Params;
    if (p.m_pfnFree)
        p.m_pfnFree(a_pMemory, p.m_pAllocUser);
    else
        std::free(a_pMemory);
}

// Needs the header, so it may be used only between OnPrefix and the close.
uint32_t BlockSize(const StreamFileSource* a_pSource) { return a_pSource->m_pHeader->m_ui32BlockSize; }

// Every nonzero notification leaves the source closed.
void Notify(StreamFileSource* a_pSource, uint32_t a_ui32Code) {
    // Closing comes before the callback, which therefore finds no file, ring or header, but can
    // still read m_szError. Every caller in this code returns straight after notifying.
    if (a_ui32Code != STREAM_NOTIFY_READY) StreamFileSourceClose(a_pSource);
    if (a_pSource->m_Params.m_pfnNotify)
        a_pSource->m_Params.m_pfnNotify(a_pSource, a_ui32Code, a_pSource->m_Params.m_pNotifyUser);
}

// ---------------------------------------------------------------- transfers in sectors

void Step(StreamFileSource* a_pSource);
void Kick(StreamFileSource* a_pSource);
void OnTransferDone(StreamFileSource* a_pSource, bool a_bDone);

// Reads a byte range of any alignment. m_Current must already hold the same start position,
// because Step and SectorDone work out the place in the target from it. m_bBusy stays set until
// OnTransferDone.
void StartTransfer(StreamFileSource* a_pSource, uint64_t a_ui64Position, uint8_t* a_pTarget, uint64_t a_ui64Count) {
    a_pSource->m_bBusy = true;
    a_pSource->m_pTarget = a_pTarget;
    a_pSource->m_ui64TransferPos = a_ui64Position;
    a_pSource->m_ui64TransferEnd = a_ui64Position + a_ui64Count;
    Step(a_pSource);
}

void SectorDone(KitFile*, int64_t a_i64Bytes, uint32_t a_ui32Status, void* a_pUser);

// The next piece of the transfer: a whole number of sectors straight into the target, or
// one sector through the sector buffer where the transfer starts or ends inside it.
void Step(StreamFileSource* a_pSource) {
    StreamFileSource& s = *a_pSource;
    // Also the way out for a range of zero bytes, which completes without touching the file.
    if (s.m_ui64TransferPos >= s.m_ui64TransferEnd) {
        OnTransferDone(a_pSource, true);
        return;
    }
    // The mask works only for a sector size that is a power of two.
    uint64_t ui64Sector = s.m_ui64TransferPos & ~static_cast<uint64_t>(StreamFileSource::kSector - 1);
    uint64_t ui64Left = s.m_ui64TransferEnd - s.m_ui64TransferPos;
    // With 2048-byte sectors, for example, 5000 bytes from position 3000 go in three pieces: 1096
    // bytes out of the sector at 2048, one whole sector at 4096, and 1856 bytes out of the sector
    // at 6144.
    bool bPartial = ui64Sector != s.m_ui64TransferPos || ui64Left < StreamFileSource::kSector;
    uint64_t ui64Count = bPartial ? StreamFileSource::kSector : ui64Left & ~static_cast<uint64_t>(StreamFileSource::kSector - 1);
    uint8_t* pInto = bPartial ? s.m_aui8Sector : s.m_pTarget + (s.m_ui64TransferPos - s.m_Current.m_ui64Position);
    // Tells SectorDone whether the bytes are in the sector buffer or already in the target.
    s.m_bSectorPiece = bPartial;
    // When the position or the read is refused, the transfer ends here as failed.
    if (KitFileSetPosition(s.m_pFile, static_cast<int64_t>(ui64Sector), KIT_SEEK_START) != static_cast<int64_t>(ui64Sector) ||
        !KitFileReadAsync(s.m_pFile, pInto, static_cast<int64_t>(ui64Count), &SectorDone, a_pSource))
        OnTransferDone(a_pSource, false);
}

void SectorDone(KitFile*, int64_t a_i64Bytes, uint32_t a_ui32Status, void* a_pUser) {
    StreamFileSource& s = *static_cast<StreamFileSource*>(a_pUser);
    // Step left the transfer position alone, so the same sums give the piece that was asked for.
    uint64_t ui64Sector = s.m_ui64TransferPos & ~static_cast<uint64_t>(StreamFileSource::kSector - 1);
    uint64_t ui64Left = s.m_ui64TransferEnd - s.m_ui64TransferPos;
    uint64_t ui64Got = a_i64Bytes > 0 ? static_cast<uint64_t>(a_i64Bytes) : 0;
    if (a_ui32Status != 0) {
        OnTransferDone(&s, false);
        return;
    }
    if (s.m_bSectorPiece) {
        uint64_t ui64Skip = s.m_ui64TransferPos - ui64Sector;
        uint64_t ui64Take = StreamFileSource::kSector - ui64Skip < ui64Left ? StreamFileSource::kSector - ui64Skip : ui64Left;
        // Only the bytes the transfer needs must have come. A file that ends inside its last
        // sector can thus still be read to its end.
        if (ui64Got < ui64Skip + ui64Take) {
            OnTransferDone(&s, false);
            return;
        }
        std::memcpy(s.m_pTarget + (s.m_ui64TransferPos - s.m_Current.m_ui64Position), s.m_aui8Sector + ui64Skip, ui64Take);
        s.m_ui64TransferPos += ui64Take;
    } else {
        // A piece of whole sectors must arrive complete; a shorter one fails the whole transfer.
        uint64_t ui64Want = ui64Left & ~static_cast<uint64_t>(StreamFileSource::kSector - 1);
        if (ui64Got < ui64Want) {
            OnTransferDone(&s, false);
            return;
        }
        s.m_ui64TransferPos += ui64Want;
    }
    Step(&s);
}

// ---------------------------------------------------------------- opening

void ReadAt(StreamFileSource* a_pSource, uint64_t a_ui64Position, uint8_t* a_pTarget, uint32_t a_ui32Count) {
    // A fresh request with just the position is enough for the opening, whose reads go to the
    // header buffers and not to ring blocks.
    a_pSource->m_Current = StreamFileRequest{};
    a_pSource->m_Current.m_ui64Position = a_ui64Position;
    StartTransfer(a_pSource, a_ui64Position, a_pTarget, a_ui32Count);
}

void ReadChunkHeader(StreamFileSource* a_pSource, uint64_t a_ui64Position) {
    // This check also ends the search for a chunk: each skipped chunk moves the position on by at
    // least 12 bytes, until no header fits into the file.
    if (a_ui64Position + kStreamChunkHeaderBytes > static_cast<uint64_t>(a_pSource->m_i64FileSize)) {
        SetError(a_pSource, "no chunk 0x%X before the end of the file", a_pSource->m_ui32ExpectedChunk);
        Notify(a_pSource, STREAM_NOTIFY_NOT_FOUND);
        return;
    }
    a_pSource->m_ui64DataChunkStart = a_ui64Position;  // where this header lies, until the data is found
    ReadAt(a_pSource, a_ui64Position, a_pSource->m_aui8ChunkHeader, kStreamChunkHeaderBytes);
}

// Sizes and allocates the ring once the header has given the block size. On false the caller
// notifies, and the close releases whatever was allocated.
bool SetUpRings(StreamFileSource* a_pSource) {
    StreamFileSource& s = *a_pSource;
    const StreamFileSourceParams& p = s.m_Params;
    uint32_t ui32Block = BlockSize(a_pSource);
    StreamRingPlan plan;
    if (ui32Block > kStreamMaxBlockBytes || !StreamRingPlanMake(ui32Block, p.m_ui64RingSize, p.m_ui32BlocksPerRead,
                                                          p.m_ui32RefillThreshold, 0, p.m_ui32SpliceCount, &plan)) {
        SetError(a_pSource, "blocks of %u bytes do not fit a ring", ui32Block);
        return false;
    }
    // The cap comes before the allocation, and the blocks per read are cut to the capped count
    // further down.
    if (plan.m_ui32BlockCount > 4096) plan.m_ui32BlockCount = 4096;
    s.m_pRing = static_cast<uint8_t*>(
        Allocate(a_pSource, static_cast<size_t>(plan.m_ui32BlockCount) * (ui32Block + kStreamBlockOverhead)));
    if (!s.m_pRing) {
        SetError(a_pSource, "no memory for the block ring");
        return false;
    }
    s.m_bOwnsRing = true;
    // Descriptors follow the block data, on an 8-byte boundary the overhead leaves room for.
    size_t descriptors = (static_cast<size_t>(plan.m_ui32BlockCount) * ui32Block + 7) & ~static_cast<size_t>(7);
    // Three blocks of 2050 bytes fill 6150, so the descriptors start at 6152. Rounding costs at
    // most 7 bytes in total, and the assertion below keeps 8 spare for each block.
    s.m_pBlocks = reinterpret_cast<StreamBlockDescriptor*>(s.m_pRing + descriptors);
    static_assert(sizeof(StreamBlockDescriptor) + 8 <= kStreamBlockOverhead);
    s.m_ui32BlockCount = plan.m_ui32BlockCount;
    s.m_ui32BlocksPerRead = plan.m_ui32BlocksPerRead < plan.m_ui32BlockCount ? plan.m_ui32BlocksPerRead : plan.m_ui32BlockCount;
    s.m_ui32RefillThreshold = plan.m_ui32RefillThreshold;
    for (uint32_t i = 0; i < s.m_ui32BlockCount; ++i) {
        // The ring is raw memory, so each descriptor has to be constructed in place before its
        // fields are used.
        new (&s.m_pBlocks[i]) StreamBlockDescriptor();
        s.m_pBlocks[i].m_pData = s.m_pRing + static_cast<size_t>(i) * ui32Block;
    }
    if (plan.m_ui32SpliceBlocks > 0) {
        // Missing splice memory is no error: StreamFileSourceTakeBlock then cuts the last block at
        // the loop point instead of joining it.
        s.m_pSplice = static_cast<uint8_t*>(Allocate(a_pSource, plan.m_ui64SpliceBytes));
        if (s.m_pSplice) s.m_ui32SpliceBlocks = plan.m_ui32SpliceBlocks;
    }
    return true;
}

// Segments must lie inside the data chunk and the first track must have a block share.
bool HeaderFitsData(StreamFileSource* a_pSource) {
    const StreamHeader& h = *a_pSource->m_pHeader;
    // The chunk size was already cut to the file's end, so a segment that passes lies in the file
    // as well.
    uint64_t ui64DataEnd = a_pSource->m_ui64DataChunkStart + a_pSource->m_ui32DataChunkSize;
    if (h.m_ui32SegmentCount == 0 || h.m_ui32TrackCount == 0) {
        SetError(a_pSource, "the header has no segment or no track");
        return false;
    }
    for (uint32_t i = 0; i < h.m_ui32SegmentCount; ++i) {
        const StreamSegment& segment = h.m_pSegments[i];
        // The sum is made in 64 bits so that large offsets cannot wrap past the test. With data
        // from 2048 to 12048, a first block at 2048, an offset of 8192 and a size of 4096 end at
        // 14336 and are refused.
        uint64_t ui64End = static_cast<uint64_t>(h.m_ui32FirstBlockOffset) + segment.m_ui32DataOffset + segment.m_ui32DataSize;
        if (h.m_ui32FirstBlockOffset < a_pSource->m_ui64DataChunkStart || ui64End > ui64DataEnd) {
            SetError(a_pSource, "segment %u lies outside the data chunk", i);
            return false;
        }
    }
    const StreamTrack& first = h.m_pTracks[0];
    // Later sums divide by both values of the first track, which also serves as the measure for
    // sample positions.
    if (first.m_ui32BytesPerBlock == 0 || first.m_ui16FrameUnit == 0) {
        SetError(a_pSource, "the first track has no share of a block");
        return false;
    }
    return true;
}

// Handles the headers of all three chunks. Before the header image is read it searches for the
// expected type, skipping others; afterwards the next chunk must be the data.
void OnChunkHeader(StreamFileSource* a_pSource) {
    StreamFileSource& s = *a_pSource;
    uint64_t ui64At = s.m_ui64DataChunkStart;
    uint32_t ui32Type = kitfields::Le32(s.m_aui8ChunkHeader);
    uint32_t ui32Size = kitfields::Le32(s.m_aui8ChunkHeader + 4);
    uint64_t ui64Data = ui64At + kStreamChunkHeaderBytes;
    if (s.m_ui32Flags & HEADER_READ) {
        if (ui32Type != AUDIO_CHUNK_STREAM_DATA) {
            SetError(a_pSource, "chunk 0x%X follows the header instead of the data", ui32Type);
            Notify(a_pSource, STREAM_NOTIFY_BAD_HEADER);
            return;
        }
        s.m_ui32Flags |= DATA_SOUGHT;
        // The field changes its meaning here, from the place of the chunk header to the first byte
        // of the data.
        s.m_ui64DataChunkStart = ui64Data;
        uint64_t ui64Room = static_cast<uint64_t>(s.m_i64FileSize) - ui64Data;
        s.m_ui32DataChunkSize = ui32Size < ui64Room ? ui32Size : static_cast<uint32_t>(ui64Room);
        if (!HeaderFitsData(a_pSource) || !SetUpRings(a_pSource)) {
            Notify(a_pSource, STREAM_NOTIFY_BAD_HEADER);
            return;
        }
        // READY must be set before the seek, which refuses a source that is not ready. The seek
        // precedes the notification, so a callback that reads ahead at once starts at the first
        // segment. The seek request waits in the queue until the next Kick.
        s.m_ui32Flags |= READY;
        s.m_bBusy = false;
        StreamFileSourceSeek(a_pSource, 0, 0, 0);
        Notify(a_pSource, STREAM_NOTIFY_READY);
        return;
    }
    if (ui32Type != s.m_ui32ExpectedChunk) {
        // Skips a foreign chunk with its content: at position 0 with 100 bytes of data, the next
        // header is expected at 112.
        ReadChunkHeader(a_pSource, ui64Data + ui32Size);
        return;
    }
    if (ui32Type == AUDIO_CHUNK_STREAM_CONTAINER) {
        s.m_ui32Flags |= CONTAINER_SOUGHT;
        s.m_ui32ExpectedChunk = AUDIO_CHUNK_STREAM_HEADER;
        // The container is entered, not skipped: the search goes on at its first content byte.
        ReadChunkHeader(a_pSource, ui64Data);
        return;
    }
    s.m_ui32Flags |= HEADER_SOUGHT;
    // Kept because the data chunk has to begin exactly here, however much of the header chunk the
    // image fills.
    s.m_ui64HeaderChunkEnd = ui64Data + ui32Size;
    if (ui32Size < kStreamHeaderPrefixSize || ui64Data + kStreamHeaderPrefixSize > static_cast<uint64_t>(s.m_i64FileSize)) {
        SetError(a_pSource, "short header prefix");
        Notify(a_pSource, STREAM_NOTIFY_READ_FAILED);
        return;
    }
    ReadAt(a_pSource, ui64Data, s.m_aui8Prefix, kStreamHeaderPrefixSize);
}

void OnPrefix(StreamFileSource* a_pSource) {
    StreamFileSource& s = *a_pSource;
    s.m_ui32Flags |= PREFIX_READ;
    uint32_t ui32Image = kitfields::Le32(s.m_aui8Prefix);
    uint64_t ui64Image = s.m_ui64TransferEnd;  // right after the prefix
    // The image must fit the chunk, the size limit and the file before anything is allocated for
    // it.
    if (ui64Image + ui32Image > s.m_ui64HeaderChunkEnd || ui32Image > kAudioMaxStreamHeaderBytes ||
        ui64Image + ui32Image > static_cast<uint64_t>(s.m_i64FileSize)) {
        SetError(a_pSource, "header image of %u bytes does not fit its chunk or the file", ui32Image);
        Notify(a_pSource, STREAM_NOTIFY_READ_FAILED);
        return;
    }
    s.m_pHeader = StreamHeaderCreate(ui32Image);
    if (!s.m_pHeader) {
        SetError(a_pSource, "no memory for the header");
        Notify(a_pSource, STREAM_NOTIFY_BAD_HEADER);
        return;
    }
    // The image is read straight into the header's own memory, so the header must not be destroyed
    // while this transfer runs.
    ReadAt(a_pSource, ui64Image, s.m_pHeader->m_pImage, ui32Image);
}

void OnImage(StreamFileSource* a_pSource) {
    StreamFileSource& s = *a_pSource;
    s.m_ui32Flags |= HEADER_READ;
    const char* szWhy = "";
    // The raw image becomes usable as a header only after this call; nothing reads its tracks or
    // segments earlier.
    if (!StreamHeaderFixUp(s.m_pHeader, &szWhy)) {
        SetError(a_pSource, "bad header: %s", szWhy);
        Notify(a_pSource, STREAM_NOTIFY_BAD_HEADER);
        return;
    }
    if (s.m_ui64HeaderChunkEnd + kStreamChunkHeaderBytes > static_cast<uint64_t>(s.m_i64FileSize)) {
        SetError(a_pSource, "no data chunk after the header");
        Notify(a_pSource, STREAM_NOTIFY_BAD_HEADER);
        return;
    }
    // OnChunkHeader takes the header's position from this field, so it has to be set before the
    // read.
    s.m_ui64DataChunkStart = s.m_ui64HeaderChunkEnd;
    ReadAt(a_pSource, s.m_ui64HeaderChunkEnd, s.m_aui8ChunkHeader, kStreamChunkHeaderBytes);
}

// ---------------------------------------------------------------- data

void OnBlocksRead(StreamFileSource* a_pSource, bool a_bDone) {
    StreamFileSource& s = *a_pSource;
    SourceLock lock(s.m_Lock);
    const StreamFileRequest& r = s.m_Current;
    if (!a_bDone) {
        // A failed read leaves the source open and sends no notification. The flag stops
        // read-ahead and the queue until StreamFileSourceFlush clears it.
        s.m_bFailed = true;
        SetError(a_pSource, "read of %u blocks at %llu failed", r.m_ui32BlockCount,
                 static_cast<unsigned long long>(r.m_ui64Position));
        return;
    }
    for (uint32_t i = 0; i < r.m_ui32BlockCount; ++i) {
        StreamBlockDescriptor& block = s.m_pBlocks[(r.m_ui32FirstBlock + i) % s.m_ui32BlockCount];
        // Only blocks still waiting for data turn filled, and the loop mark is carried over for
        // StreamFileSourceTakeBlock.
        if (block.m_ui32State & STREAM_BLOCK_REQUESTED)
            block.m_ui32State = STREAM_BLOCK_FILLED | (block.m_ui32State & STREAM_BLOCK_LAST);
    }
}

void OnTransferDone(StreamFileSource* a_pSource, bool a_bDone) {
    StreamFileSource& s = *a_pSource;
    // Cleared first, because the handlers below may start the next transfer.
    s.m_bBusy = false;
    // A transfer that ends after the close has no buffers left and is dropped.
    if (s.m_ui32Flags & CLOSED) return;
    if (s.m_ui32Flags & READY) {
        OnBlocksRead(a_pSource, a_bDone);
        if (!s.m_bFailed) Kick(a_pSource);
        return;
    }
    uint32_t f = s.m_ui32Flags;
    if (!a_bDone) {
        // Separates a failure in the header's prefix or image from one in a chunk header, as they
        // are notified under different codes.
        bool bHeaderRead = (f & HEADER_SOUGHT) && !(f & HEADER_READ);
        SetError(a_pSource, bHeaderRead ? "the header could not be read" : "a chunk could not be read");
        Notify(a_pSource, bHeaderRead ? STREAM_NOTIFY_READ_FAILED : STREAM_NOTIFY_NOT_FOUND);
        return;
    }
    // Tested from the latest step back to the earliest, since the earlier bits stay set.
    if (f & HEADER_READ)
        OnChunkHeader(a_pSource);
    else if (f & PREFIX_READ)
        OnImage(a_pSource);
    else if (f & HEADER_SOUGHT)
        OnPrefix(a_pSource);
    else
        OnChunkHeader(a_pSource);
}

// Starts the next queued request when the file is free.
void Kick(StreamFileSource* a_pSource) {
    // Seeks are carried out at once and the loop goes on, while the first read starts a transfer
    // and ends it. That transfer's completion calls Kick again, so the queue drains by itself.
    StreamFileSource& s = *a_pSource;
    for (;;) {
        StreamFileRequest request;
        uint8_t* pTarget = nullptr;
        {
            // Held only while a request is taken out, not during the file calls below.
            SourceLock lock(s.m_Lock);
            if (s.m_bBusy || s.m_bFailed || s.m_ui32QueueCount == 0 || !(s.m_ui32Flags & READY)) return;
            request = s.m_aQueue[s.m_ui32QueueHead];
            s.m_ui32QueueHead = (s.m_ui32QueueHead + 1) % StreamFileSource::kQueueSize;
            --s.m_ui32QueueCount;
            if (request.m_ui8Kind == STREAM_REQUEST_READ) {
                // One pointer serves the whole request because read-ahead splits at the ring's
                // end, which leaves the blocks of a request adjacent in memory.
                pTarget = s.m_pBlocks[request.m_ui32FirstBlock].m_pData;
                s.m_Current = request;
                s.m_ui32Reads++;
            }
        }
        if (request.m_ui8Kind == STREAM_REQUEST_SEEK) {
            if (KitFileSetPosition(s.m_pFile, static_cast<int64_t>(request.m_ui64Position), KIT_SEEK_START) < 0) {
                SourceLock lock(s.m_Lock);
                s.m_bFailed = true;
                SetError(a_pSource, "seek to %llu failed", static_cast<unsigned long long>(request.m_ui64Position));
                return;
            }
            continue;
        }
        StartTransfer(a_pSource, request.m_ui64Position, pTarget,
                      static_cast<uint64_t>(request.m_ui32BlockCount) * BlockSize(a_pSource));
        return;
    }
}

// The caller holds the lock. A full queue answers false and stays as it was.
bool Queue(StreamFileSource* a_pSource, const StreamFileRequest& a_Request) {
    StreamFileSource& s = *a_pSource;
    if (s.m_ui32QueueCount >= StreamFileSource::kQueueSize) return false;
    s.m_aQueue[(s.m_ui32QueueHead + s.m_ui32QueueCount) % StreamFileSource::kQueueSize] = a_Request;
    ++s.m_ui32QueueCount;
    return true;
}

// Gives part / whole as a 32-bit fixed-point fraction: 512 of 2048 is 0x40000000. A whole of 0
// gives 0, and a part equal to the whole is held at the largest value instead of wrapping to 0.
// The part must fit 32 bits for the shift.
uint32_t Fraction(uint64_t a_ui64Part, uint64_t a_ui64Whole) {
    if (a_ui64Whole == 0) return 0;
    uint64_t ui64Fraction = (a_ui64Part << 32) / a_ui64Whole;
    return ui64Fraction > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ui64Fraction);
}

bool Filled(const StreamBlockDescriptor& a_Block) {
    return (a_Block.m_ui32State & ~STREAM_BLOCK_LAST) == STREAM_BLOCK_FILLED;
}

// Joins the segment's end at the loop point to its first block, run by run, in the splice
// ring; answers the start fraction of the first block's remainder.
uint32_t Splice(StreamFileSource* a_pSource, const StreamBlockDescriptor& a_Last, const StreamBlockDescriptor& a_First) {
    StreamFileSource& s = *a_pSource;
    const StreamHeader& h = *s.m_pHeader;
    // The loop offset is stored plus one, so that 0 can mean "no loop point".
    uint32_t ui32Loop = static_cast<uint32_t>(s.m_ui64LoopOffset - 1);
    uint32_t ui32Follow = 0;
    std::memcpy(s.m_pSplice, a_Last.m_pData, BlockSize(a_pSource));
    for (uint32_t t = 0; t < h.m_ui32TrackCount; ++t) {
        StreamTrackLayout layout = StreamTrackLayoutOf(&h, t);
        // Every channel run keeps the last block's bytes up to the loop point and is topped up
        // from the start of the same run in the first block. For a run of 1024 bytes looping at
        // half, 512 are kept and 512 taken, and the first block later starts at 0x80000000.
        uint32_t ui32Keep = StreamRunBytesAt(layout, ui32Loop);
        uint32_t ui32Take = layout.m_ui32RunBytes - ui32Keep;
        for (uint32_t r = 0; r < layout.m_ui32Runs; ++r) {
            size_t run = h.m_pTracks[t].m_ui32BlockOffset + static_cast<size_t>(r) * layout.m_ui32RunBytes;
            std::memcpy(s.m_pSplice + run + ui32Keep, a_First.m_pData + run, ui32Take);
        }
        if (t == 0) ui32Follow = Fraction(ui32Take, layout.m_ui32RunBytes);
    }
    // Never 0, as StreamFileSourceTakeBlock reads a start fraction of 0 as a block still whole and
    // free to join.
    return ui32Follow ? ui32Follow : 1;
}

}  // namespace

// ---------------------------------------------------------------- interface

uint32_t StreamFileSourceBegin(StreamFileSource* a_pSource, const StreamFileSourceParams* a_pParams) {
    StreamFileSource& s = *a_pSource;
    // A wrong kind, a missing name or a name of the wrong form returns 0 without a notification; a
    // file that cannot be opened notifies and returns 0. A result of 1 says only that the opening
    // has begun, and its outcome comes through the notification.
    s.m_Params = *a_pParams;
    s.m_ui32Flags = 0;
    if (s.m_Params.m_ui32Kind != STREAM_SOURCE_BY_NAME || !a_pParams->m_szFileName) {
        std::snprintf(s.m_szError, sizeof s.m_szError, "K_Err: stream source of kind %u has no file name",
                      s.m_Params.m_ui32Kind);
        s.m_ui32Flags = CLOSED;
        return 0;
    }
    std::snprintf(s.m_szName, sizeof s.m_szName, "%s", a_pParams->m_szFileName);
    // Points the kept parameters at the source's own copy, so the caller's string need not outlive
    // the call.
    s.m_Params.m_szFileName = s.m_szName;
    if (!StreamFileSourceNameAccepted(s.m_szName)) {
        SetError(a_pSource, "not a stream file name (\"rws\" or \"rws;1\" expected)");
        s.m_ui32Flags = CLOSED;
        return 0;
    }
    s.m_ui32Flags = OPEN_PENDING;
    // Before the device table starts, disk files are still served.
    KitFileDevice* pDevice = KitFileSystemFind(s.m_szName);
    s.m_pFile = KitFileOpen(pDevice ? pDevice : KitStandardFileDevice(), s.m_szName, KIT_FILE_READ);
    s.m_i64FileSize = s.m_pFile ? KitFileGetSize(s.m_pFile) : -1;
    if (!s.m_pFile || s.m_i64FileSize < 0) {
        SetError(a_pSource, "the file could not be opened");
        Notify(a_pSource, STREAM_NOTIFY_NOT_FOUND);
        return 0;
    }
    s.m_ui32ExpectedChunk = AUDIO_CHUNK_STREAM_CONTAINER;
    ReadChunkHeader(a_pSource, 0);
    return 1;
}

void StreamFileSourceIoDone(KitFile*, int64_t a_i64Bytes, uint32_t a_ui32Status, void* a_pSource) {
    SectorDone(nullptr, a_i64Bytes, a_ui32Status, a_pSource);
}

void StreamFileSourceAdvance(StreamFileSource* a_pSource) {
    if (a_pSource->m_pFile && !(a_pSource->m_ui32Flags & CLOSED)) KitFileAdvance(a_pSource->m_pFile);
}

bool StreamFileSourceReady(const StreamFileSource* a_pSource) {
    return (a_pSource->m_ui32Flags & (READY | CLOSED)) == READY;
}

bool StreamFileSourceIsClosed(const StreamFileSource* a_pSource) { return (a_pSource->m_ui32Flags & CLOSED) != 0; }

void StreamFileSourceSetLoop(StreamFileSource* a_pSource, bool a_bLoop) {
    SourceLock lock(a_pSource->m_Lock);
    // The loop mark is put on a block when it is queued, so blocks queued before looping was
    // switched on do not carry it. Clearing m_bAtEnd lets the source count as starved again
    // instead of finished.
    a_pSource->m_bLooping = a_bLoop;
    if (a_bLoop) a_pSource->m_bAtEnd = false;
}

uint32_t StreamFileSourceReadAhead(StreamFileSource* a_pSource) {
    StreamFileSource& s = *a_pSource;
    uint32_t ui32Result;
    {
        SourceLock lock(s.m_Lock);
        if (!StreamFileSourceReady(a_pSource) || s.m_bFailed) return STREAM_READ_NOTHING;
        if (s.m_pBlocks[s.m_ui32NextFill].m_ui32State != STREAM_BLOCK_FREE) return STREAM_READ_NOTHING;
        uint32_t ui32Free = 0;
        while (ui32Free < s.m_ui32BlockCount &&
               s.m_pBlocks[(s.m_ui32NextFill + ui32Free) % s.m_ui32BlockCount].m_ui32State == STREAM_BLOCK_FREE)
            ++ui32Free;
        // Waits until enough blocks are free in one stretch. With 16 blocks and a threshold of 12,
        // nothing is read until 4 are free.
        if (ui32Free < s.m_ui32BlockCount - s.m_ui32RefillThreshold) return STREAM_READ_NOTHING;
        if (s.m_ui32BlocksRemaining == 0) {
            if (!s.m_bLooping) {
                s.m_bAtEnd = true;
                return STREAM_READ_END;
            }
            // A looping segment starts over by a seek without a flush, so the blocks already in
            // the ring play on and the new ones follow them.
            if (!StreamFileSourceSeek(a_pSource, s.m_ui32Segment, 0, 0)) return STREAM_READ_RESTART_FAILED;
            if (s.m_ui32BlocksRemaining == 0) return STREAM_READ_END;  // an empty segment
        }
        uint32_t ui32Count = s.m_ui32BlocksPerRead;
        if (ui32Count > ui32Free) ui32Count = ui32Free;
        if (ui32Count > s.m_ui32BlocksRemaining) ui32Count = s.m_ui32BlocksRemaining;
        // A read may not wrap around the ring. With 16 blocks, the next fill at 14 and 4 to read,
        // it becomes two requests of 2 blocks each.
        uint32_t ui32First = s.m_ui32BlockCount - s.m_ui32NextFill < ui32Count ? s.m_ui32BlockCount - s.m_ui32NextFill : ui32Count;
        uint32_t ui32Needed = ui32First < ui32Count ? 2 : 1;
        // Room for both pieces is checked before any block is marked, which is why the result of
        // Queue below can be ignored.
        if (s.m_ui32QueueCount + ui32Needed > StreamFileSource::kQueueSize) return STREAM_READ_QUEUE_FULL;
        const StreamHeader& h = *s.m_pHeader;
        const StreamSegment& segment = h.m_pSegments[s.m_ui32Segment];
        uint32_t ui32SegmentBlocks = segment.m_ui32DataSize / h.m_ui32BlockSize;
        uint64_t ui64Base = static_cast<uint64_t>(h.m_ui32FirstBlockOffset) + segment.m_ui32DataOffset;
        uint32_t ui32Pieces[2] = {ui32First, ui32Count - ui32First};
        for (uint32_t piece = 0; piece < ui32Needed; ++piece) {
            StreamFileRequest request;
            request.m_ui8Kind = STREAM_REQUEST_READ;
            request.m_ui32FirstBlock = s.m_ui32NextFill;
            request.m_ui32BlockCount = ui32Pieces[piece];
            request.m_ui64Position = ui64Base + static_cast<uint64_t>(s.m_ui32NextBlockIndex) * h.m_ui32BlockSize;
            for (uint32_t i = 0; i < ui32Pieces[piece]; ++i) {
                StreamBlockDescriptor& block = s.m_pBlocks[s.m_ui32NextFill];
                block.m_ui32State = STREAM_BLOCK_REQUESTED;
                block.m_ui64FilePosition = ui64Base + static_cast<uint64_t>(s.m_ui32NextBlockIndex) * h.m_ui32BlockSize;
                block.m_ui32Segment = s.m_ui32Segment;
                block.m_ui32BlockIndex = s.m_ui32NextBlockIndex;
                // Only the first block after a seek starts inside itself; the fraction is cleared
                // right after it is handed over.
                block.m_ui32StartFraction = s.m_ui32StartFraction;
                block.m_ui32EndFraction = 0;
                s.m_ui32StartFraction = 0;
                // Marks the segment's final block as the place for the join, provided the segment
                // has a loop point and looping is on at this moment.
                if (s.m_ui32NextBlockIndex + 1 == ui32SegmentBlocks && s.m_bLooping && s.m_ui64LoopOffset)
                    block.m_ui32State |= STREAM_BLOCK_LAST;
                ++s.m_ui32NextBlockIndex;
                s.m_ui32NextFill = (s.m_ui32NextFill + 1) % s.m_ui32BlockCount;
            }
            Queue(a_pSource, request);
        }
        s.m_ui32BlocksRemaining -= ui32Count;
        ui32Result = STREAM_READ_QUEUED;
    }
    // Called after the lock's scope has ended, so the file is not read under the lock.
    Kick(a_pSource);
    return ui32Result;
}

uint8_t* StreamFileSourceTakeBlock(StreamFileSource* a_pSource, StreamBlockDescriptor* a_pDescriptor) {
    StreamFileSource& s = *a_pSource;
    SourceLock lock(s.m_Lock);
    if (!StreamFileSourceReady(a_pSource)) return nullptr;
    uint32_t i = s.m_ui32NextOut;
    StreamBlockDescriptor& block = s.m_pBlocks[i];
    // Blocks leave in ring order; a later one that is ready does not overtake one still being
    // read.
    if (!Filled(block)) return nullptr;
    uint32_t j = (i + 1) % s.m_ui32BlockCount;
    StreamBlockDescriptor& next = s.m_pBlocks[j];
    *a_pDescriptor = block;
    a_pDescriptor->m_bLast = false;
    if (block.m_ui32State & STREAM_BLOCK_LAST) {
        bool bNextComes = next.m_ui32State & (STREAM_BLOCK_REQUESTED | STREAM_BLOCK_FILLED);
        // Joining needs the splice buffer to be free and the next block to be the untouched first
        // block of the same segment. There is one such buffer, so a second join has to wait for
        // the first to be returned or do without.
        bool bCanSplice = s.m_pSplice && s.m_ui32SpliceOf == UINT32_MAX && s.m_ui32BlockCount >= 2 && j != i &&
                          !(next.m_ui32State & STREAM_BLOCK_LAST) && next.m_ui32BlockIndex == 0 &&
                          next.m_ui32Segment == block.m_ui32Segment && next.m_ui32StartFraction == 0;
        if (bCanSplice && bNextComes && !Filled(next)) return nullptr;  // the join needs both blocks
        if (bCanSplice && Filled(next)) {
            // The part of the next block that is now in the splice buffer must not be heard twice,
            // so the block will start after it.
            next.m_ui32StartFraction = Splice(a_pSource, block, next);
            // Ties the splice buffer to the ring block it stands for; returning the buffer frees
            // that block.
            s.m_ui32SpliceOf = i;
            a_pDescriptor->m_pData = s.m_pSplice;
        } else if (s.m_ui64LoopOffset && (bNextComes || s.m_bLooping)) {
            // No room to join: the block ends at the loop point and the next starts over.
            a_pDescriptor->m_ui32EndFraction = static_cast<uint32_t>(s.m_ui64LoopOffset - 1);
        }
    }
    block.m_ui32State = STREAM_BLOCK_HANDED_OUT | (block.m_ui32State & STREAM_BLOCK_LAST);
    s.m_ui32NextOut = j;
    // The last block of the stream: nothing is left to queue, looping is off, and no further block
    // is on its way.
    if (s.m_ui32BlocksRemaining == 0 && !s.m_bLooping && !(next.m_ui32State & (STREAM_BLOCK_REQUESTED | STREAM_BLOCK_FILLED)))
        a_pDescriptor->m_bLast = true;
    return a_pDescriptor->m_pData;
}

void StreamFileSourceReturnBlock(StreamFileSource* a_pSource, const uint8_t* a_pData) {
    StreamFileSource& s = *a_pSource;
    SourceLock lock(s.m_Lock);
    if (!s.m_pBlocks || !a_pData) return;
    uint32_t ui32Index;
    // The splice buffer lies outside the ring, so its block is found through m_ui32SpliceOf and
    // not by the address.
    if (a_pData == s.m_pSplice && s.m_ui32SpliceOf != UINT32_MAX) {
        ui32Index = s.m_ui32SpliceOf;
        s.m_ui32SpliceOf = UINT32_MAX;
    } else {
        if (a_pData < s.m_pRing) return;
        size_t offset = static_cast<size_t>(a_pData - s.m_pRing);
        ui32Index = static_cast<uint32_t>(offset / BlockSize(a_pSource));
        // Accepts only the exact start of a block. With 4096-byte blocks, an offset of 8192 is
        // block 2, while 8200 is ignored.
        if (ui32Index >= s.m_ui32BlockCount || offset % BlockSize(a_pSource) != 0) return;
    }
    StreamBlockDescriptor& block = s.m_pBlocks[ui32Index];
    // A block returned twice, or returned after a flush has freed it, is ignored.
    if (!(block.m_ui32State & STREAM_BLOCK_HANDED_OUT)) return;
    block.m_ui32State = STREAM_BLOCK_FREE;
    block.m_ui32StartFraction = 0;
    // Blocks may come back in any order, so the oldest mark moves only over blocks that are free
    // without a break, and at most once around the ring.
    for (uint32_t n = 0; n < s.m_ui32BlockCount && s.m_ui32Oldest != s.m_ui32NextFill &&
                         s.m_pBlocks[s.m_ui32Oldest].m_ui32State == STREAM_BLOCK_FREE;
         ++n)
        s.m_ui32Oldest = (s.m_ui32Oldest + 1) % s.m_ui32BlockCount;
}

bool StreamFileSourceSeek(StreamFileSource* a_pSource, uint32_t a_ui32Segment, uint32_t a_ui32Track,
                          uint32_t a_ui32Offset) {
    StreamFileSource& s = *a_pSource;
    SourceLock lock(s.m_Lock);
    if (!StreamFileSourceReady(a_pSource)) return false;
    StreamPosition position;
    if (!StreamHeaderLocate(s.m_pHeader, a_ui32Segment, a_ui32Track, a_ui32Offset, &position)) return false;
    StreamFileRequest request;
    request.m_ui8Kind = STREAM_REQUEST_SEEK;
    request.m_ui64Position = position.m_ui64FilePosition;
    // Queued before any field changes, so a full queue leaves the reading position as it was.
    // Blocks already in the ring are kept; a jump that should drop them needs
    // StreamFileSourceFlush first, as a later flush would also drop this request.
    if (!Queue(a_pSource, request)) return false;
    // The loop offset is kept when the same segment starts over and worked out again for another
    // segment or when none is known.
    if (a_ui32Segment != s.m_ui32Segment || !(s.m_ui32Flags & READY) || s.m_ui64LoopOffset == 0)
        s.m_ui64LoopOffset = StreamSegmentLoopOffset(s.m_pHeader, a_ui32Segment);
    s.m_ui32Segment = a_ui32Segment;
    s.m_ui32NextBlockIndex = position.m_ui32BlockIndex;
    s.m_ui32BlocksRemaining = position.m_ui32BlocksRemaining;
    // With 300 bytes into a 1200-byte share of the block, playback starts at a quarter,
    // 0x40000000.
    s.m_ui32StartFraction = Fraction(position.m_ui32BlockOffset, s.m_pHeader->m_pTracks[a_ui32Track].m_ui32BytesPerBlock);
    s.m_bAtEnd = false;
    return true;
}

void StreamFileSourceFlush(StreamFileSource* a_pSource) {
    StreamFileSource& s = *a_pSource;
    if (!StreamFileSourceReady(a_pSource)) return;
    // Cancelled before the lock is taken, so that a completion running on another thread can still
    // get the lock in OnBlocksRead.
    if (s.m_bBusy) KitFileCancel(s.m_pFile);
    SourceLock lock(s.m_Lock);
    s.m_bBusy = false;
    s.m_ui32QueueCount = 0;
    s.m_ui32QueueHead = 0;
    // Blocks handed out are freed too, so the player must have stopped using them. The reading
    // position is not moved back; dropped blocks are read again only after a seek.
    for (uint32_t i = 0; i < s.m_ui32BlockCount; ++i) {
        s.m_pBlocks[i].m_ui32State = STREAM_BLOCK_FREE;
        s.m_pBlocks[i].m_ui32StartFraction = 0;
    }
    s.m_ui32NextFill = s.m_ui32NextOut = s.m_ui32Oldest = 0;
    s.m_ui32SpliceOf = UINT32_MAX;
    s.m_bAtEnd = false;
    s.m_bFailed = false;
}

void StreamFileSourceClose(StreamFileSource* a_pSource) {
    StreamFileSource& s = *a_pSource;
    if (s.m_ui32Flags & CLOSED) return;
    if (s.m_pFile) {
        // The file is stopped and closed before any memory goes, because a running read writes
        // into the ring or the header image.
        if (s.m_bBusy) KitFileCancel(s.m_pFile);
        KitFileClose(s.m_pFile);
        s.m_pFile = nullptr;
    }
    SourceLock lock(s.m_Lock);
    s.m_bBusy = false;
    // Pointers to blocks that were handed out become invalid here. The error text is left alone
    // and can be read after the close.
    if (s.m_bOwnsRing) Release(a_pSource, s.m_pRing);
    Release(a_pSource, s.m_pSplice);
    s.m_pRing = s.m_pSplice = nullptr;
    s.m_pBlocks = nullptr;
    s.m_ui32BlockCount = s.m_ui32SpliceBlocks = 0;
    s.m_ui32QueueCount = 0;
    StreamHeaderDestroy(s.m_pHeader);
    s.m_pHeader = nullptr;
    s.m_ui32Flags = CLOSED;
}

bool StreamFileSourceStarved(StreamFileSource* a_pSource) {
    StreamFileSource& s = *a_pSource;
    SourceLock lock(s.m_Lock);
    if (!StreamFileSourceReady(a_pSource)) return false;
    const StreamBlockDescriptor& block = s.m_pBlocks[s.m_ui32NextOut];
    // True while the next block is not there although more is due. A free block after the end was
    // reached means the stream has finished, not that it starves.
    return !Filled(block) && !(s.m_bAtEnd && block.m_ui32State == STREAM_BLOCK_FREE);
}

uint32_t StreamFileSourceBlocksInUse(StreamFileSource* a_pSource) {
    StreamFileSource& s = *a_pSource;
    SourceLock lock(s.m_Lock);
    uint32_t n = 0;
    // Counts blocks that are requested, filled or handed out.
    for (uint32_t i = 0; i < s.m_ui32BlockCount; ++i) n += s.m_pBlocks[i].m_ui32State != STREAM_BLOCK_FREE;
    return n;
}

uint64_t StreamFileSourceSamplePosition(const StreamFileSource* a_pSource, const StreamBlockDescriptor& a_Block) {
    const StreamHeader* pHeader = a_pSource->m_pHeader;
    if (!pHeader || pHeader->m_ui32TrackCount == 0) return 0;
    const StreamTrack& track = pHeader->m_pTracks[0];
    if (track.m_ui16FrameUnit == 0) return 0;
    // Counted within the segment, by the first track. With 4096 bytes per block, a frame unit of 2
    // bytes and 1 sample per unit, a block holds 2048 samples; block 3 starting at half gives 6144
    // + 1024 = 7168, or 3584 when two channels have separate runs.
    uint64_t ui64PerBlock = static_cast<uint64_t>(track.m_ui32BytesPerBlock) / track.m_ui16FrameUnit * track.m_ui32SamplesPerFrameUnit;
    uint64_t ui64Samples = a_Block.m_ui32BlockIndex * ui64PerBlock + ((a_Block.m_ui32StartFraction * ui64PerBlock) >> 32);
    uint32_t ui32Channels = track.m_Format.m_ui8Channels;
    if (!(track.m_Format.m_ui8Flags & AUDIO_FORMAT_ONE_RUN) && ui32Channels > 1) ui64Samples /= ui32Channels;
    return ui64Samples;
}

StreamTrackLayout StreamTrackLayoutOf(const StreamHeader* a_pHeader, uint32_t a_ui32Track) {
    const StreamTrack& track = a_pHeader->m_pTracks[a_ui32Track];
    uint32_t ui32Channels = track.m_bHasFormat && track.m_Format.m_ui8Channels ? track.m_Format.m_ui8Channels : 1;
    bool bOneRunFlag = track.m_bHasFormat && (track.m_Format.m_ui8Flags & AUDIO_FORMAT_ONE_RUN);
    // Runs shorter than a frame unit interleave whole units of every channel (ADPCM).
    bool bOneRun = bOneRunFlag || ui32Channels == 1 || track.m_ui16ChannelRun < track.m_ui16FrameUnit;
    StreamTrackLayout layout;
    uint32_t ui32Unit = track.m_ui16FrameUnit ? track.m_ui16FrameUnit : 1;
    if (bOneRun) {
        layout.m_ui32RunBytes = track.m_ui32BytesPerBlock;
        // Without the flag a single run holds units of every channel in turn, so a cut has to fall
        // on a full set: two channels with 36-byte units give 72.
        layout.m_ui32Unit = bOneRunFlag ? ui32Unit : ui32Unit * ui32Channels;
    } else {
        layout.m_ui32Runs = ui32Channels;
        // Each channel gets an equal, separate part of the track's share: 4096 bytes for two
        // channels are two runs of 2048.
        layout.m_ui32RunBytes = track.m_ui32BytesPerBlock / ui32Channels;
        layout.m_ui32Unit = ui32Unit;
    }
    return layout;
}

uint32_t StreamRunBytesAt(const StreamTrackLayout& a_Layout, uint32_t a_ui32Fraction) {
    // Rounds up because Fraction rounds down: 1 byte of 3 is stored as 1431655765, and only
    // rounding up brings it back to 1 instead of 0.
    uint64_t ui64Bytes = (static_cast<uint64_t>(a_ui32Fraction) * a_Layout.m_ui32RunBytes + 0xFFFFFFFFull) >> 32;
    uint64_t ui64Unit = a_Layout.m_ui32Unit ? a_Layout.m_ui32Unit : 1;
    // Moves the cut up to a whole unit, so no unit is split: a quarter of 1080 bytes is 270, which
    // becomes 288 with 36-byte units. The result is then held to the run's length.
    ui64Bytes = (ui64Bytes + ui64Unit - 1) / ui64Unit * ui64Unit;
    return ui64Bytes > a_Layout.m_ui32RunBytes ? a_Layout.m_ui32RunBytes : static_cast<uint32_t>(ui64Bytes);
}
