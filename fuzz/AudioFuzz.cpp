// Reads arbitrary bytes with every audio reader: wave dictionaries (new, swapped, into a
// given dictionary), single waves with and without an output device, and stream file
// headers with the block arithmetic over them. The first byte picks the reader.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/audio/AudioChunk.h"
#include "formats/audio/AudioStreamFile.h"
#include "formats/audio/AudioWaveStream.h"
#include "formats/BinStream.h"
#include "platform/audio/AudioOutputDevice.h"
#include "platform/audio/AudioWave.h"
#include "platform/audio/AudioWaveDictionary.h"
#include "platform/audio/StreamHeader.h"
#include "writers/formats/AudioChunks.h"

namespace {

// Inputs stay small, so sample buffers, tables and names stay small too.
constexpr size_t kMaxInput = 1u << 20;
// Position checks walk at most this many segments and tracks.
constexpr uint32_t kMaxWalked = 16;

// Aborts the process instead of returning an error, so the fuzzer records a broken rule as a crash
// and keeps the input.
void Check(bool a_bCondition) {
    if (!a_bCondition) std::abort();
}

void CheckWave(const AudioWave* a_pWave) {
    Check(a_pWave->m_ui32Filled <= a_pWave->m_ui32DataSize);
    Check(a_pWave->m_ui32DataSize <= kAudioMaxWaveBytes);
    Check(a_pWave->m_pBufferKind != nullptr);
}

void ReadDictionary(BinStream* a_pStream, uint32_t a_ui32Flags, bool a_bGiven) {
    // Counted before either dictionary exists, so the last check can demand the same number once
    // the dictionary is destroyed, whether the read succeeded or failed.
    uint32_t ui32Loaded = AudioWaveDictionaryLoadedCount();
    AudioWaveDictionary* pGiven = a_bGiven ? AudioWaveDictionaryCreate() : nullptr;
    AudioWaveDictionary* pDictionary = WaveDictionaryStreamRead(pGiven, a_pStream, nullptr, nullptr, nullptr, a_ui32Flags);
    // A refused read must leave the given dictionary empty, and a successful one must return that
    // same dictionary, not a new one.
    if (pGiven) Check(pDictionary == nullptr ? pGiven->m_ui32Count == 0 : pDictionary == pGiven);
    if (pDictionary) {
        uint32_t ui32Count = 0;
        for (const AudioWave* pWave = pDictionary->m_pFirst; pWave; pWave = pWave->m_pNext, ++ui32Count) CheckWave(pWave);
        Check(ui32Count == pDictionary->m_ui32Count);
    }
    // One call is enough: when both pointers are set, the check above has shown them equal. After
    // a refused read only the given one is left to destroy.
    AudioWaveDictionaryDestroy(pDictionary ? pDictionary : pGiven);
    Check(AudioWaveDictionaryLoadedCount() == ui32Loaded);
}

void ReadWave(BinStream* a_pStream, uint32_t a_ui32Flags, bool a_bDevice) {
    AudioOutputDevice device;
    AudioFormat target;
    target.m_ui8Channels = 1;
    if (!AudioFindChunk(a_pStream, AUDIO_CHUNK_WAVE, nullptr, nullptr)) return;
    // Bit 0x40 of the flags belongs to this target and asks for the one-channel format; only the
    // low six bits reach the reader. So 0x45 passes the target format and flags 0x05.
    AudioWave* pWave = WaveStreamRead(a_pStream, nullptr, a_bDevice ? &device : nullptr,
                                      (a_ui32Flags & 0x40) ? &target : nullptr, a_ui32Flags & 0x3F, nullptr);
    if (pWave) CheckWave(pWave);
    AudioWaveDestroy(pWave);
}

void ReadStream(BinStream* a_pStream) {
    uint32_t ui32Notify = 99;
    StreamHeader* pHeader = StreamHeaderRead(a_pStream, &ui32Notify);
    Check((pHeader != nullptr) == (ui32Notify == STREAM_NOTIFY_READY));
    if (!pHeader) return;
    // The counts come from the input, so the caps bound the work at 16 x 16 x 4 = 1,024 position
    // look-ups.
    uint32_t ui32Segments = pHeader->m_ui32SegmentCount < kMaxWalked ? pHeader->m_ui32SegmentCount : kMaxWalked;
    uint32_t ui32Tracks = pHeader->m_ui32TrackCount < kMaxWalked ? pHeader->m_ui32TrackCount : kMaxWalked;
    for (uint32_t s = 0; s < ui32Segments; ++s) {
        StreamSegmentLoopOffset(pHeader, s);
        for (uint32_t t = 0; t < ui32Tracks; ++t) {
            StreamPosition position;
            // The segment's first two bytes, the offset just past its data, and the largest value,
            // where a careless sum would wrap.
            const uint32_t aui32Offsets[] = {0, 1, pHeader->m_pSegments[s].m_ui32DataSize, UINT32_MAX};
            for (uint32_t ui32Offset : aui32Offsets) {
                // A located position cannot have more blocks left than the segment holds whole:
                // 4,096 bytes in blocks of 2,048 allow at most 2.
                if (StreamHeaderLocate(pHeader, s, t, ui32Offset, &position))
                    Check(position.m_ui32BlocksRemaining <= pHeader->m_pSegments[s].m_ui32DataSize / pHeader->m_ui32BlockSize);
            }
            StreamTrackSecondsToBytes(pHeader, t, 1.5);
        }
    }
    StreamRingPlan plan;
    // In an accepted plan, neither one read nor the refill mark may exceed the ring's block count.
    if (StreamRingPlanMake(pHeader->m_ui32BlockSize, 0, 7, 0, 0, 2, &plan))
        Check(plan.m_ui32BlocksPerRead <= plan.m_ui32BlockCount && StreamRingRefillAt(plan) <= plan.m_ui32BlockCount);
    StreamHeaderDestroy(pHeader);
}

}  // namespace

// The second byte holds the flags and the rest is the stream, empty for a two-byte input. Bit 4 of
// the first byte does not alter the remainder by 4, so it is a free switch: 5 picks ReadWave with
// a device, 1 without.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_Size) {
    if (a_Size < 2 || a_Size > kMaxInput) return 0;
    uint8_t ui8Pick = a_pData[0];
    uint8_t ui8Flags = a_pData[1];
    testdata::AudioReadStream stream(std::vector<uint8_t>(a_pData + 2, a_pData + a_Size));
    if (!stream.get()) return 0;
    switch (ui8Pick % 4) {
        case 0: ReadDictionary(stream.get(), ui8Flags & WAVE_READ_SWAP, (ui8Pick & 4) != 0); break;
        case 1: ReadWave(stream.get(), ui8Flags, (ui8Pick & 4) != 0); break;
        case 2: ReadStream(stream.get()); break;
        default: {
            // As the sound dictionary reads it: the container first.
            if (BinStreamFindChunk(stream.get(), AUDIO_CHUNK_SOUND_DICTIONARY, nullptr, nullptr))
                ReadDictionary(stream.get(), 0, false);
            break;
        }
    }
    return 0;
}
