#pragma once
// The header of an audio stream file: its segments (with per-track loop starts and
// markers) and its tracks (where each lies in a data block, in which format). Names point
// into the kept header image; everything else is copied out of it.
#include <cstdint>

#include "platform/audio/AudioFormat.h"

struct StreamMarker {
    bool m_bHasId = false;
    AudioGuid m_Id;
    const char* m_szName = nullptr;
};

struct StreamSegment {
    bool m_bHasId = false;
    AudioGuid m_Id;
    const char* m_szName = nullptr;
    uint32_t* m_pui32LoopStarts = nullptr;  // one byte offset per track, or null
    uint32_t m_ui32MarkerCount = 0;
    StreamMarker* m_pMarkers = nullptr;  // null when the segment has no marker table
    uint32_t m_ui32DataSize = 0;              // bytes; the block count is this / block size
    uint32_t m_ui32DataOffset = 0;            // from the first data block
};

struct StreamTrack {
    bool m_bHasId = false;
    AudioGuid m_Id;
    const char* m_szName = nullptr;
    uint32_t m_ui32SamplesPerFrameUnit = 0;
    uint32_t m_ui32BlockSize = 0;  // the word after it: some writers put the track's block size there, others 0
    bool m_bHasFormat = false;
    AudioFormat m_Format;
    uint16_t m_ui16ChannelRun = 0;  // bytes per channel run within a block
    uint16_t m_ui16FrameUnit = 0;   // bytes
    uint16_t m_ui16SpliceRepeat = 0;
    uint32_t m_ui32BytesPerBlock = 0;
    uint32_t m_ui32BlockOffset = 0;
};

struct StreamHeader {
    bool m_bHasId = false;
    AudioGuid m_Id;
    const char* m_szName = nullptr;
    uint32_t m_ui32SegmentCount = 0;
    StreamSegment* m_pSegments = nullptr;
    uint32_t m_ui32TrackCount = 0;
    StreamTrack* m_pTracks = nullptr;
    uint32_t m_ui32BlockSize = 0;       // bytes of one block, all tracks together
    uint32_t m_ui32FirstBlockOffset = 0;  // absolute file offset of the first data block
    uint32_t m_ui32DataChunkSize = 0;     // bytes of the data chunk that follows the header
    uint8_t* m_pImage = nullptr;          // the header image as read
    uint32_t m_ui32ImageSize = 0;
};

// Empty header owning a copy-to-be image of a_ui32ImageSize bytes; null when memory ran out.
StreamHeader* StreamHeaderCreate(uint32_t a_ui32ImageSize);
// Takes partly built headers too.
void StreamHeaderDestroy(StreamHeader* a_pHeader);
