/*
 * Turns the header chunk of an audio stream into a StreamHeader and computes positions and sizes
 * from it. StreamHeaderRead finds the chunk, loads its image and lets FixUp run through it with an
 * AudioRecordReader: fixed fields, then ReadSegments, then ReadTracks. The pieces follow each
 * other without offsets, so each pass must consume exactly its own bytes in the stored order.
 * Names point into the image, which the header keeps. The later functions work from the finished
 * tables, except StreamRingPlanMake, which needs only sizes.
 */
#include "formats/audio/AudioStreamFile.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <strings.h>

#include "formats/audio/AudioChunk.h"
#include "formats/audio/AudioRecordReader.h"
#include "formats/BinStream.h"
#include "formats/KitError.h"
#include "platform/audio/StreamHeader.h"

namespace {

constexpr uint32_t kHeaderPieceAlign = 16;

// Marks a name that the image announces and a later pass reads.
const char kPendingName[] = "";

// Identifiers of every item first, then the names.
template <typename T>
bool ReadIdsThenNames(AudioRecordReader* a_pReader, T* a_pItems, uint32_t a_ui32Count) {
    // Two passes are needed because the identifiers of all items lie together before the first
    // name.
    for (uint32_t i = 0; i < a_ui32Count; ++i) {
        if (a_pItems[i].m_bHasId && !a_pReader->Guid(&a_pItems[i].m_Id)) return false;
    }
    for (uint32_t i = 0; i < a_ui32Count; ++i) {
        // The mark is recognised by its address, not its text, so it cannot be confused with a
        // name read from the image. A null name means that none is stored.
        if (a_pItems[i].m_szName == kPendingName && !(a_pItems[i].m_szName = a_pReader->Name(kHeaderPieceAlign)))
            return false;
    }
    return true;
}

template <typename T>
void TakePresence(T* a_pItem, uint32_t a_ui32HasId, uint32_t a_ui32HasName) {
    a_pItem->m_bHasId = a_ui32HasId != 0;
    a_pItem->m_szName = a_ui32HasName ? kPendingName : nullptr;
}

// Factor for a track's frame unit: its channel count, or 1 without a format, with the one-run flag
// or with 0 channels. It is never 0, which StreamHeaderLocate needs for its division.
uint32_t TrackChannels(const StreamTrack& a_Track) {
    if (!a_Track.m_bHasFormat || (a_Track.m_Format.m_ui8Flags & AUDIO_FORMAT_ONE_RUN) || a_Track.m_Format.m_ui8Channels == 0)
        return 1;
    return a_Track.m_Format.m_ui8Channels;
}

}  // namespace

namespace {

// Reads the segment records and all that hangs on them in stored order: records, loop starts,
// segment identifiers and names, marker records, marker identifiers, marker names. Each group
// covers all segments before the next begins, hence the separate loops.
bool ReadSegments(AudioRecordReader* a_pReader, StreamHeader* a_pHeader) {
    AudioRecordReader& r = *a_pReader;
    uint32_t ui32Count = a_pHeader->m_ui32SegmentCount;
    uint32_t ui32Tracks = a_pHeader->m_ui32TrackCount;
    // Bounds the count by the bytes left before it sizes an allocation, so a false count cannot
    // ask for a huge table.
    if (!r.Fits(ui32Count, kStreamSegmentSize)) return r.Fail(KIT_ERR_SHORT_READ, "segment table runs past the header");
    a_pHeader->m_pSegments = new (std::nothrow) StreamSegment[ui32Count > 0 ? ui32Count : 1];
    // Remembers per segment which tables follow, because they come only after the last segment
    // record.
    std::unique_ptr<uint8_t[]> pTables(new (std::nothrow) uint8_t[ui32Count > 0 ? ui32Count : 1]);
    if (!a_pHeader->m_pSegments || !pTables) return r.Fail(KIT_ERR_NO_MEMORY, "no memory for the segment table");
    enum : uint8_t { HAS_LOOPS = 1, HAS_MARKERS = 2 };
    uint32_t ui32Unused;
    for (uint32_t i = 0; i < ui32Count; ++i) {
        StreamSegment& segment = a_pHeader->m_pSegments[i];
        uint32_t ui32HasId, ui32HasName, ui32HasLoops, ui32HasMarkers;
        if (!r.U32(&ui32HasId) || !r.U32(&ui32HasName) || !r.U32(&ui32Unused) || !r.U32(&ui32HasLoops) ||
            !r.U32(&segment.m_ui32MarkerCount) || !r.U32(&ui32HasMarkers) || !r.U32(&segment.m_ui32DataSize) ||
            !r.U32(&segment.m_ui32DataOffset))
            return false;
        TakePresence(&segment, ui32HasId, ui32HasName);
        pTables[i] = (ui32HasLoops ? HAS_LOOPS : 0) | (ui32HasMarkers ? HAS_MARKERS : 0);
        // A count without a table is dropped, so a null marker pointer goes with a count of 0.
        if (!ui32HasMarkers) segment.m_ui32MarkerCount = 0;
    }
    for (uint32_t i = 0; i < ui32Count; ++i) {
        if (!(pTables[i] & HAS_LOOPS)) continue;
        if (!r.Fits(ui32Tracks, 4)) return r.Fail(KIT_ERR_SHORT_READ, "loop starts run past the header");
        uint32_t*& pLoops = a_pHeader->m_pSegments[i].m_pui32LoopStarts;
        pLoops = new (std::nothrow) uint32_t[ui32Tracks > 0 ? ui32Tracks : 1]();
        if (!pLoops) return r.Fail(KIT_ERR_NO_MEMORY, "no memory for loop starts");
        for (uint32_t t = 0; t < ui32Tracks; ++t) {
            if (!r.U32(&pLoops[t])) return false;
        }
    }
    if (!ReadIdsThenNames(&r, a_pHeader->m_pSegments, ui32Count)) return false;

    for (uint32_t i = 0; i < ui32Count; ++i) {
        StreamSegment& segment = a_pHeader->m_pSegments[i];
        if (!(pTables[i] & HAS_MARKERS)) continue;
        if (!r.Fits(segment.m_ui32MarkerCount, kStreamMarkerSize))
            return r.Fail(KIT_ERR_SHORT_READ, "marker table runs past the header");
        segment.m_pMarkers =
            new (std::nothrow) StreamMarker[segment.m_ui32MarkerCount > 0 ? segment.m_ui32MarkerCount : 1];
        if (!segment.m_pMarkers) return r.Fail(KIT_ERR_NO_MEMORY, "no memory for a marker table");
        for (uint32_t m = 0; m < segment.m_ui32MarkerCount; ++m) {
            uint32_t ui32HasId, ui32HasName;
            // A marker record takes 20 bytes: two flags and 12 bytes that are not kept.
            if (!r.U32(&ui32HasId) || !r.U32(&ui32HasName) || !r.Skip(12)) return false;
            TakePresence(&segment.m_pMarkers[m], ui32HasId, ui32HasName);
        }
    }
    // Identifiers of every marker of every segment, then their names.
    for (uint32_t i = 0; i < ui32Count; ++i) {
        StreamSegment& segment = a_pHeader->m_pSegments[i];
        for (uint32_t m = 0; segment.m_pMarkers && m < segment.m_ui32MarkerCount; ++m) {
            if (segment.m_pMarkers[m].m_bHasId && !r.Guid(&segment.m_pMarkers[m].m_Id)) return false;
        }
    }
    for (uint32_t i = 0; i < ui32Count; ++i) {
        StreamSegment& segment = a_pHeader->m_pSegments[i];
        for (uint32_t m = 0; segment.m_pMarkers && m < segment.m_ui32MarkerCount; ++m) {
            StreamMarker& marker = segment.m_pMarkers[m];
            if (marker.m_szName == kPendingName && !(marker.m_szName = r.Name(kHeaderPieceAlign))) return false;
        }
    }
    return true;
}

bool ReadTracks(AudioRecordReader* a_pReader, StreamHeader* a_pHeader) {
    AudioRecordReader& r = *a_pReader;
    uint32_t ui32Count = a_pHeader->m_ui32TrackCount;
    if (!r.Fits(ui32Count, kStreamTrackSize)) return r.Fail(KIT_ERR_SHORT_READ, "track table runs past the header");
    a_pHeader->m_pTracks = new (std::nothrow) StreamTrack[ui32Count > 0 ? ui32Count : 1];
    if (!a_pHeader->m_pTracks) return r.Fail(KIT_ERR_NO_MEMORY, "no memory for the track table");
    uint32_t ui32Unused;
    uint16_t ui16Unused;
    for (uint32_t i = 0; i < ui32Count; ++i) {
        StreamTrack& track = a_pHeader->m_pTracks[i];
        uint32_t ui32HasId, ui32HasName, ui32HasFormat;
        if (!r.U32(&ui32HasId) || !r.U32(&ui32HasName) || !r.U32(&ui32Unused) || !r.U32(&track.m_ui32SamplesPerFrameUnit) ||
            !r.U32(&track.m_ui32BlockSize) || !r.U32(&ui32HasFormat) || !r.U16(&track.m_ui16ChannelRun) ||
            !r.U16(&track.m_ui16FrameUnit) || !r.U16(&track.m_ui16SpliceRepeat) || !r.U16(&ui16Unused) ||
            !r.U32(&track.m_ui32BytesPerBlock) || !r.U32(&track.m_ui32BlockOffset))
            return false;
        TakePresence(&track, ui32HasId, ui32HasName);
        track.m_bHasFormat = ui32HasFormat != 0;
        // Added in 64 bits so that two large values cannot wrap. In a block of 2048 bytes a share
        // of 1024 at offset 1024 is accepted, at offset 1025 refused.
        if (static_cast<uint64_t>(track.m_ui32BlockOffset) + track.m_ui32BytesPerBlock > a_pHeader->m_ui32BlockSize)
            return r.Fail(KIT_ERR_BAD_DATA, "a track's share of a block lies outside the block");
    }
    for (uint32_t i = 0; i < ui32Count; ++i) {
        StreamTrack& track = a_pHeader->m_pTracks[i];
        if (track.m_bHasFormat && !r.Format(&track.m_Format, kHeaderPieceAlign)) return false;
    }
    if (!ReadIdsThenNames(&r, a_pHeader->m_pTracks, ui32Count)) return false;

    // IMA ADPCM always splits stereo data into fixed 36-byte frames of 64 samples.
    StreamTrack* pFirst = ui32Count > 0 ? &a_pHeader->m_pTracks[0] : nullptr;
    // Applies to the first track alone and overwrites its stored values. Unless the one-run flag
    // is set, StreamHeaderLocate then rounds to 2 * 36 = 72 bytes.
    if (pFirst && pFirst->m_Format.m_ui8Channels == 2 &&
        (AudioFormatHasId(pFirst->m_Format, AUDIO_FORMAT_IMA_ADPCM) ||
         AudioFormatHasId(pFirst->m_Format, AUDIO_FORMAT_IMA_ADPCM_2))) {
        pFirst->m_ui32SamplesPerFrameUnit = 64;
        pFirst->m_ui16FrameUnit = 36;
        pFirst->m_ui16ChannelRun = 4;
    }
    return true;
}

// Turns the image into the header's tables, in the order the pieces follow each other.
// The tables are sized by the counts, so a header left half-built here destroys cleanly.
bool FixUp(AudioRecordReader* a_pReader, StreamHeader* a_pHeader) {
    AudioRecordReader& r = *a_pReader;
    uint32_t ui32HasId, ui32HasName, ui32Unused;
    if (!r.U32(&ui32HasId) || !r.U32(&ui32HasName) || !r.U32(&ui32Unused) || !r.U32(&a_pHeader->m_ui32SegmentCount) ||
        !r.U32(&ui32Unused) || !r.U32(&a_pHeader->m_ui32TrackCount) || !r.U32(&ui32Unused) || !r.U32(&ui32Unused) ||
        !r.U32(&a_pHeader->m_ui32BlockSize) || !r.U32(&a_pHeader->m_ui32FirstBlockOffset) || !r.U32(&ui32Unused))
        return false;
    // StreamHeaderLocate divides by the block size, so 0 is refused here.
    if (a_pHeader->m_ui32BlockSize == 0) return r.Fail(KIT_ERR_BAD_DATA, "block size 0");
    a_pHeader->m_bHasId = ui32HasId != 0;
    if (a_pHeader->m_bHasId && !r.Guid(&a_pHeader->m_Id)) return false;
    if (ui32HasName && !(a_pHeader->m_szName = r.Name(kHeaderPieceAlign))) return false;
    return ReadSegments(&r, a_pHeader) && ReadTracks(&r, a_pHeader);
}

}  // namespace

// Looks at the text after the last dot, without regard to case, so a.b.RWS passes. The second form
// has the ;1 version suffix of ISO 9660 file names.
bool StreamFileSourceNameAccepted(const char* a_szName) {
    if (!a_szName) return false;
    const char* szDot = std::strrchr(a_szName, '.');
    if (!szDot) return false;
    return strcasecmp(szDot + 1, "rws") == 0 || strcasecmp(szDot + 1, "rws;1") == 0;
}

// Answers a header that the caller must destroy, or null with the stage that failed in
// a_pui32Notify, which may itself be null. On success the stream stands at the first byte of the
// data chunk.
StreamHeader* StreamHeaderRead(BinStream* a_pStream, uint32_t* a_pui32Notify) {
    uint32_t ui32Dummy;
    uint32_t& ui32Notify = a_pui32Notify ? *a_pui32Notify : ui32Dummy;
    ui32Notify = STREAM_NOTIFY_NOT_FOUND;
    AudioChunkHeader header;
    // Seeking the container reads just its header, so the second search goes on inside it.
    if (!AudioSeekChunk(a_pStream, AUDIO_CHUNK_STREAM_CONTAINER, &header) ||
        !AudioSeekChunk(a_pStream, AUDIO_CHUNK_STREAM_HEADER, &header))
        return nullptr;

    // Each stage sets its failure state in advance, and the early returns then leave the right one
    // behind.
    ui32Notify = STREAM_NOTIFY_READ_FAILED;
    uint32_t ui32ChunkSize = header.m_ui32Size;
    uint8_t aui8Prefix[kStreamHeaderPrefixSize];
    if (ui32ChunkSize < kStreamHeaderPrefixSize ||
        BinStreamRead(a_pStream, aui8Prefix, kStreamHeaderPrefixSize) != kStreamHeaderPrefixSize) {
        AudioFail(a_pStream, KIT_ERR_SHORT_READ, AUDIO_CHUNK_STREAM_HEADER, "short stream header prefix");
        return nullptr;
    }
    AudioRecordReader prefix(aui8Prefix, kStreamHeaderPrefixSize, false);
    uint32_t ui32ImageSize = 0;
    prefix.U32(&ui32ImageSize);
    // The subtraction cannot go below 0, because the chunk was just found large enough for the
    // prefix. All three limits are tested before memory is asked for.
    if (ui32ImageSize > ui32ChunkSize - kStreamHeaderPrefixSize || ui32ImageSize > kAudioMaxStreamHeaderBytes ||
        ui32ImageSize > BinStreamRemaining(a_pStream)) {
        AudioFail(a_pStream, KIT_ERR_SHORT_READ, AUDIO_CHUNK_STREAM_HEADER,
                  "header image of %u bytes does not fit the %u-byte chunk or the stream", ui32ImageSize, ui32ChunkSize);
        return nullptr;
    }
    StreamHeader* pHeader = StreamHeaderCreate(ui32ImageSize);
    if (!pHeader) {
        ui32Notify = STREAM_NOTIFY_BAD_HEADER;
        AudioFail(a_pStream, KIT_ERR_NO_MEMORY, AUDIO_CHUNK_STREAM_HEADER, "no memory for the stream header");
        return nullptr;
    }
    if (BinStreamRead(a_pStream, pHeader->m_pImage, ui32ImageSize) != ui32ImageSize) {
        StreamHeaderDestroy(pHeader);
        AudioFail(a_pStream, KIT_ERR_SHORT_READ, AUDIO_CHUNK_STREAM_HEADER, "short stream header image");
        return nullptr;
    }

    ui32Notify = STREAM_NOTIFY_BAD_HEADER;
    AudioRecordReader image(pHeader->m_pImage, ui32ImageSize, false);
    if (!FixUp(&image, pHeader)) {
        StreamHeaderDestroy(pHeader);
        // The reader still points at the destroyed image here, but Code, Why and Position do not
        // touch its bytes.
        AudioFail(a_pStream, image.Code(), AUDIO_CHUNK_STREAM_HEADER, "stream header: %s at image byte %u", image.Why(),
                  image.Position());
        return nullptr;
    }
    // Skips what the chunk holds beyond the image, so that the next header read is that of the
    // following chunk. It must be the data chunk; there is no search for one.
    if (!BinStreamSkip(a_pStream, ui32ChunkSize - kStreamHeaderPrefixSize - ui32ImageSize) ||
        !AudioReadChunkHeader(a_pStream, &header, false) || header.m_ui32Type != AUDIO_CHUNK_STREAM_DATA) {
        StreamHeaderDestroy(pHeader);
        AudioFail(a_pStream, KIT_ERR_BAD_DATA, AUDIO_CHUNK_STREAM_HEADER, "no data chunk after the stream header");
        return nullptr;
    }
    pHeader->m_ui32DataChunkSize = header.m_ui32Size;
    ui32Notify = STREAM_NOTIFY_READY;
    return pHeader;
}

// Builds the tables of a header whose image is already in place, without a stream. They must not
// exist yet, since FixUp assigns them without releasing old ones. On failure the half-built header
// stays with the caller.
bool StreamHeaderFixUp(StreamHeader* a_pHeader, const char** a_pszWhy) {
    AudioRecordReader image(a_pHeader->m_pImage, a_pHeader->m_ui32ImageSize, false);
    bool bDone = FixUp(&image, a_pHeader);
    if (!bDone && a_pszWhy) *a_pszWhy = image.Why();
    return bDone;
}

// Maps a byte offset in one track's own data to the block that holds it. With 2048-byte blocks,
// 1440 bytes of the track in each and a unit of 72, offset 1500 gives block 1 and, from the rest
// of 60, block offset 72. The file position is that of the block's start.
bool StreamHeaderLocate(const StreamHeader* a_pHeader, uint32_t a_ui32Segment, uint32_t a_ui32Track,
                        uint32_t a_ui32ByteOffset, StreamPosition* a_pPosition) {
    if (a_ui32Segment >= a_pHeader->m_ui32SegmentCount || a_ui32Track >= a_pHeader->m_ui32TrackCount) return false;
    const StreamSegment& segment = a_pHeader->m_pSegments[a_ui32Segment];
    const StreamTrack& track = a_pHeader->m_pTracks[a_ui32Track];
    if (track.m_ui32BytesPerBlock == 0 || track.m_ui16FrameUnit == 0) return false;
    uint32_t ui32Blocks = segment.m_ui32DataSize / a_pHeader->m_ui32BlockSize;
    uint32_t ui32Index = a_ui32ByteOffset / track.m_ui32BytesPerBlock;
    // An index equal to the block count is accepted: it is the end of the segment, with 0 blocks
    // remaining.
    if (ui32Index > ui32Blocks) return false;
    uint64_t ui64Unit = static_cast<uint64_t>(track.m_ui16FrameUnit) * TrackChannels(track);
    uint64_t ui64Rest = a_ui32ByteOffset % track.m_ui32BytesPerBlock;
    a_pPosition->m_ui32BlockIndex = ui32Index;
    a_pPosition->m_ui32BlockOffset = static_cast<uint32_t>((ui64Rest + ui64Unit - 1) / ui64Unit * ui64Unit);
    a_pPosition->m_ui64FilePosition = static_cast<uint64_t>(ui32Index) * a_pHeader->m_ui32BlockSize +
                                      segment.m_ui32DataOffset + a_pHeader->m_ui32FirstBlockOffset;
    a_pPosition->m_ui32BlocksRemaining = ui32Blocks - ui32Index;
    return true;
}

// Rounds up to whole frame units. One second at 44100 Hz with 64 samples per unit is 689.06, so
// 690 units; with two channels and 36-byte units that makes 690 * 72 = 49680 bytes.
uint32_t StreamTrackSecondsToBytes(const StreamHeader* a_pHeader, uint32_t a_ui32Track, double a_dSeconds) {
    if (a_ui32Track >= a_pHeader->m_ui32TrackCount || a_dSeconds <= 0) return 0;
    const StreamTrack& track = a_pHeader->m_pTracks[a_ui32Track];
    if (track.m_ui32SamplesPerFrameUnit == 0 || !track.m_bHasFormat) return 0;
    double dUnits = std::ceil(a_dSeconds * track.m_Format.m_ui32SampleRate / track.m_ui32SamplesPerFrameUnit);
    double dBytes = dUnits * TrackChannels(track) * track.m_ui16FrameUnit;
    // Saturates, because converting a double beyond the range of uint32_t is undefined.
    return dBytes >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(dBytes);
}

// Answers how far into its block a loop start lies, as a fraction of the track's bytes per block
// scaled by 2^32. The result is 0 when no start counts or when those that count lie on block
// boundaries.
uint64_t StreamSegmentLoopOffset(const StreamHeader* a_pHeader, uint32_t a_ui32Segment) {
    if (a_ui32Segment >= a_pHeader->m_ui32SegmentCount) return 0;
    const uint32_t* pLoops = a_pHeader->m_pSegments[a_ui32Segment].m_pui32LoopStarts;
    if (!pLoops) return 0;
    uint32_t ui32Latest = 0;
    uint64_t ui64Offset = 0;
    for (uint32_t t = 0; t < a_pHeader->m_ui32TrackCount; ++t) {
        uint32_t ui32Bytes = a_pHeader->m_pTracks[t].m_ui32BytesPerBlock;
        // Tracks are taken in order, and one counts only if it starts later than those counted
        // before. A start of 0 therefore never counts.
        if (pLoops[t] <= ui32Latest || ui32Bytes == 0) continue;
        ui32Latest = pLoops[t];
        // The added 1 makes up for the truncating division. With 2048 bytes per block a start of
        // 3072 leaves 1024, which gives 2147483648 + 1.
        uint64_t ui64Fraction = (static_cast<uint64_t>(pLoops[t] % ui32Bytes) << 32) / ui32Bytes + 1;
        if (ui64Fraction > ui64Offset) ui64Offset = ui64Fraction;
    }
    // Only a start exactly on a block boundary yields 1, so that value is turned back into 0.
    return ui64Offset == 1 ? 0 : ui64Offset;
}

// Divides a ring buffer, and a splice buffer if there is one, into blocks with their overhead.
// Zero arguments ask for defaults: with all of them 0 the ring has 2 blocks, reads 1 at a time and
// refills at 1. a_pPlan is written only on success.
bool StreamRingPlanMake(uint32_t a_ui32BlockSize, uint64_t a_ui64RingSize, uint32_t a_ui32BlocksPerRead,
                        uint32_t a_ui32RefillThreshold, uint64_t a_ui64SpliceSize, uint32_t a_ui32SpliceCount,
                        StreamRingPlan* a_pPlan) {
    uint64_t ui64Block = static_cast<uint64_t>(a_ui32BlockSize) + kStreamBlockOverhead;
    if (a_ui64RingSize == 0) a_ui64RingSize = (a_ui32BlocksPerRead ? a_ui32BlocksPerRead : 2) * ui64Block;
    uint64_t ui64Count = a_ui64RingSize / ui64Block;
    if (ui64Count == 0 || ui64Count > UINT32_MAX) return false;
    StreamRingPlan plan;
    plan.m_ui32BlockCount = static_cast<uint32_t>(ui64Count);
    plan.m_ui64RingBytes = a_ui64RingSize;
    uint32_t ui32Half = plan.m_ui32BlockCount / 2 ? plan.m_ui32BlockCount / 2 : 1;
    plan.m_ui32BlocksPerRead = a_ui32BlocksPerRead ? a_ui32BlocksPerRead : ui32Half;
    plan.m_ui32RefillThreshold = a_ui32RefillThreshold ? a_ui32RefillThreshold : ui32Half;
    // Neither value may exceed the ring: a request for 8 blocks per read in a ring of 5 becomes 5.
    if (plan.m_ui32BlocksPerRead > plan.m_ui32BlockCount) plan.m_ui32BlocksPerRead = plan.m_ui32BlockCount;
    if (plan.m_ui32RefillThreshold > plan.m_ui32BlockCount) plan.m_ui32RefillThreshold = plan.m_ui32BlockCount;
    uint64_t ui64Splice = static_cast<uint64_t>(a_ui32BlockSize) + kStreamSpliceOverhead;
    if (a_ui64SpliceSize == 0) a_ui64SpliceSize = a_ui32SpliceCount * ui64Splice;
    uint64_t ui64SpliceCount = a_ui64SpliceSize / ui64Splice;
    // Splice space too small for a single block is no failure; the plan then keeps its initial
    // splice values.
    if (ui64SpliceCount > 0 && ui64SpliceCount <= UINT32_MAX) {
        plan.m_ui32SpliceBlocks = static_cast<uint32_t>(ui64SpliceCount);
        plan.m_ui64SpliceBytes = a_ui64SpliceSize;
    }
    *a_pPlan = plan;
    return true;
}
