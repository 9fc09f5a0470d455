/*
 * Plays stream files by cycling a few platform buffers per player: a block is taken from the
 * stream source, decoded to 16-bit samples, queued on the output, and given back once it has
 * sounded. Play and pause only record a request; Update carries it out, called for each player in
 * turn by a poll from the worker thread or from outside. Stopping and seeking act at once through
 * Rewind, which resets the stream source, the decoder history and the reported position together.
 * Player state is touched under one kit-wide lock, while a second lock guards the worker's start
 * and end and is taken first wherever both are needed.
 */
#include "formats/audio/AudioStreamPlayer.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "formats/audio/AudioStreamFile.h"
#include "formats/audio/StreamFileSource.h"
#include "platform/Audio.h"
#include "platform/Platform.h"
#include "platform/Threads.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioKit.h"
#include "platform/audio/StreamHeader.h"

namespace {

// As the sound code asks for its streams.
constexpr uint32_t kBlocksPerRead = 7;
constexpr uint32_t kSpliceBlocks = 2;
constexpr uint32_t kBuffers = 4;
// One more buffer than is ever queued: a seek decodes the new place into it before the old
// place stops.
constexpr uint32_t kAllBuffers = kBuffers + 1;
// The timeout paces the refills: in this code the wake object is signalled only to end the worker,
// so in normal play each round comes from this wait running out.
constexpr int kPollMs = 17;

}  // namespace

// A buffer is in the free list, in the queue, or held for a moment by Update between DecodeNext
// and Enqueue. The two counts together therefore never pass kAllBuffers, which is why the arrays
// are filled without bounds checks. Callers hold the kit lock for every access once the player is
// listed.
struct AudioStreamPlayer {
    // Set to Opening by AudioStreamPlayerSetSource and moved on to Ready or Failed by the source's
    // notification; decoding and seeking need Ready.
    enum class Phase : uint8_t { None, Opening, Ready, Failed };
    // What the caller wants, kept apart from the phase so that play can be asked for while the
    // stream is still opening and takes effect once it is ready.
    enum class Request : uint8_t { Stop, Play, Pause };
    struct Queued {
        uint32_t m_ui32Buffer = 0;
        const uint8_t* m_pBlock = nullptr;  // null once a seek has taken the blocks back
        uint32_t m_ui32Segment = 0;
        // First frame of the buffer, counted in its segment; the reported position is this plus
        // the output's offset.
        uint64_t m_ui64Frame = 0;
        uint32_t m_ui32Frames = 0;
    };

    AudioOutputDevice* m_pDevice = nullptr;
    uint32_t m_ui32Source = 0;
    uint32_t m_aui32Buffers[kAllBuffers] = {};
    // Used as a stack: the last m_ui32FreeCount entry is the next to be filled.
    uint32_t m_aui32Free[kAllBuffers] = {};
    uint32_t m_ui32FreeCount = 0;
    Queued m_aQueued[kAllBuffers];  // oldest first
    uint32_t m_ui32QueuedCount = 0;

    StreamFileSource* m_pSource = nullptr;
    Phase m_Phase = Phase::None;
    Request m_Request = Request::Stop;
    bool m_bLoop = false;
    // Set once Update has acted on a pause; until then the state reads as pausing rather than
    // paused.
    bool m_bPausedOut = false;
    // The source was set playing and not stopped since: if it is found stopped, it ran dry.
    bool m_bSounding = false;
    // A seek while playing: what is queued sounds on until the new place has been read.
    bool m_bSeeking = false;
    std::string m_Error;

    AudioDecoder m_Decoder;
    AudioDecoder m_RunDecoder;  // one channel: the coding of each run when channels lie in runs
    StreamTrackLayout m_Layout;
    uint32_t m_ui32Rate = 0;
    // Must be reset whenever decoding jumps to a place that does not follow the last block, as
    // Rewind does.
    AudioDecodeHistory m_aHistory[2];  // per channel, carried from block to block
    std::vector<int16_t> m_Run;
    // Interleaved samples of one block. Being empty also means that decoding has not been set up
    // for the present source, so it has to be cleared along with the source.
    std::vector<int16_t> m_Pcm;

    int32_t m_i32Segment = 0;  // where play stands while nothing is queued
    uint64_t m_ui64Frame = 0;
};

namespace {

// Where both locks are needed, m_Life is taken before m_Lock. The worker takes only m_Lock, so it
// can be joined while m_Life is held but not while m_Lock is.
struct StreamKit {
    std::recursive_mutex m_Lock;  // the player list and every player operation
    std::mutex m_Life;            // starting and joining the worker
    std::vector<AudioStreamPlayer*> m_Players;
    platform::ThreadHandle* m_pThread = nullptr;
    platform::SyncObject* m_pWake = nullptr;
    std::atomic<bool> m_bStop{false};
    bool m_bManual = false;
    std::atomic<bool> m_bClosed{false};
    std::atomic<uint32_t> m_ui32Underruns{0};
};

StreamKit& Kit() {
    static StreamKit* s_pKit = new StreamKit();  // outlives every player and the worker
    return *s_pKit;
}

using KitLock = std::lock_guard<std::recursive_mutex>;
using Phase = AudioStreamPlayer::Phase;
using Request = AudioStreamPlayer::Request;
using Queued = AudioStreamPlayer::Queued;

platform::Audio& Out() { return *platform::Get().audio; }

void Worker(void*) {
    StreamKit& kit = Kit();
    platform::Threads* pThreads = platform::Get().threads;
    while (!kit.m_bStop.load()) {
        pThreads->Wait(kit.m_pWake, kPollMs);
        // Looked at again after the wait, so that the wake sent at shutdown does not cost another
        // round over the players.
        if (kit.m_bStop.load()) break;
        AudioStreamPlayersPoll();
    }
}

// Takes back every buffer from the platform source and returns their blocks.
void DrainQueue(AudioStreamPlayer* a_pPlayer) {
    AudioStreamPlayer& p = *a_pPlayer;
    Out().SourceStop(p.m_ui32Source);
    // The list and its count are ignored: the player's own queue decides what becomes free, so its
    // bookkeeping ends up empty whatever the output reports.
    uint32_t aui32Done[kAllBuffers];
    Out().SourceUnqueueProcessed(p.m_ui32Source, aui32Done, kAllBuffers);
    Out().SourceSetBuffer(p.m_ui32Source, 0);
    for (uint32_t i = 0; i < p.m_ui32QueuedCount; ++i) {
        if (p.m_pSource) StreamFileSourceReturnBlock(p.m_pSource, p.m_aQueued[i].m_pBlock);
        p.m_aui32Free[p.m_ui32FreeCount++] = p.m_aQueued[i].m_ui32Buffer;
    }
    p.m_ui32QueuedCount = 0;
    p.m_bPausedOut = false;
    p.m_bSeeking = false;
    // A stop made on purpose must not be taken for an underrun when Update next finds the output
    // stopped.
    p.m_bSounding = false;
}

// The queue is drained first because its blocks go back to the source that is about to be deleted.
// Emptying m_Pcm also makes Update set up decoding afresh for the next source. The phase is left
// to the caller.
void ReleaseSource(AudioStreamPlayer* a_pPlayer) {
    AudioStreamPlayer& p = *a_pPlayer;
    DrainQueue(a_pPlayer);
    if (p.m_pSource) {
        StreamFileSourceClose(p.m_pSource);
        delete p.m_pSource;
        p.m_pSource = nullptr;
    }
    p.m_Run = {};
    p.m_Pcm = {};
}

void Fail(AudioStreamPlayer* a_pPlayer, const char* a_szWhy) {
    // Copied before the source is released, so even a text held by the source would still be
    // readable here.
    a_pPlayer->m_Error = a_szWhy;
    ReleaseSource(a_pPlayer);
    a_pPlayer->m_Phase = Phase::Failed;
}

// Only the phase and the error change here. A failed source stays allocated until Update sees the
// Failed phase after its advance and releases it.
void OnNotify(StreamFileSource* a_pSource, uint32_t a_ui32Code, void* a_pUser) {
    AudioStreamPlayer& p = *static_cast<AudioStreamPlayer*>(a_pUser);
    if (a_ui32Code == STREAM_NOTIFY_READY) {
        p.m_Phase = Phase::Ready;
        return;
    }
    p.m_Error = a_pSource->m_szError[0] ? a_pSource->m_szError : "K_Err: stream could not be opened";
    p.m_Phase = Phase::Failed;
}

// The first track decides how blocks decode; false (with the error) when it cannot play.
bool SetUpDecoding(AudioStreamPlayer* a_pPlayer) {
    AudioStreamPlayer& p = *a_pPlayer;
    const StreamHeader& h = *p.m_pSource->m_pHeader;
    const StreamTrack& track = h.m_pTracks[0];
    char szWhy[300];
    // Stands when the track has no format; otherwise the decoder lookup can put its own reason in
    // its place.
    const char* szReason = "the first track has no format";
    if (track.m_bHasFormat && AudioDecoderFind(track.m_Format, &p.m_Decoder, &szReason)) {
        p.m_Layout = StreamTrackLayoutOf(&h, 0);
        p.m_RunDecoder = AudioDecoderOneChannel(p.m_Decoder);
        szReason = nullptr;
        // Decode steps through the channels and uses the channel number as the run number, so
        // split channels need exactly one run each: two runs with a one-channel format are
        // refused.
        if (track.m_Format.m_ui32SampleRate == 0)
            szReason = "the first track has no sample rate";
        else if (p.m_Layout.m_ui32Runs > 1 && p.m_Layout.m_ui32Runs != p.m_Decoder.channels)
            szReason = "the channel runs do not match the channels";
        else if (p.m_Layout.m_ui32Runs > 1 && AudioDecoderFrames(p.m_RunDecoder, p.m_Layout.m_ui32RunBytes) == 0)
            szReason = "a channel run holds no whole unit of its coding";
    }
    if (szReason) {
        // The name is copied into the message before Fail deletes the source that holds it.
        std::snprintf(szWhy, sizeof szWhy, "K_Err: stream %.160s: %s", p.m_pSource->m_szName, szReason);
        Fail(a_pPlayer, szWhy);
        return false;
    }
    p.m_ui32Rate = track.m_Format.m_ui32SampleRate;
    // Sized for a whole block, since a part of one never decodes to more. The extra frame keeps
    // the buffer from being empty, which Update would read as not set up: 100 stereo frames give
    // (100 + 1) * 2 = 202 samples.
    const uint32_t ui32Frames = AudioDecoderFrames(p.m_Decoder, track.m_ui32BytesPerBlock) + 1;
    p.m_Pcm.assign(static_cast<size_t>(ui32Frames) * p.m_Decoder.channels, 0);
    if (p.m_Layout.m_ui32Runs > 1) p.m_Run.assign(AudioDecoderFrames(p.m_RunDecoder, p.m_Layout.m_ui32RunBytes) + 1, 0);
    // Looping may have been chosen before the stream was ready, when it was only remembered in the
    // player.
    StreamFileSourceSetLoop(p.m_pSource, p.m_bLoop);
    return true;
}

// Decodes the first track's part of a block into the buffer; answers the frames.
uint32_t Decode(AudioStreamPlayer* a_pPlayer, const StreamBlockDescriptor& a_Block, uint32_t a_ui32Buffer) {
    AudioStreamPlayer& p = *a_pPlayer;
    const StreamTrack& track = p.m_pSource->m_pHeader->m_pTracks[0];
    const StreamTrackLayout& layout = p.m_Layout;
    const uint8_t* pBase = a_Block.m_pData + track.m_ui32BlockOffset;
    uint32_t ui32Start = StreamRunBytesAt(layout, a_Block.m_ui32StartFraction);
    // An end fraction of 0 means that the block is used to its end.
    uint32_t ui32End = a_Block.m_ui32EndFraction ? StreamRunBytesAt(layout, a_Block.m_ui32EndFraction) : layout.m_ui32RunBytes;
    // Keeps the unsigned length from wrapping: a start of 600 and an end of 400 would otherwise
    // give 4294967096 bytes instead of none.
    if (ui32End < ui32Start) ui32End = ui32Start;
    // A segment's data were coded from silence on.
    if (a_Block.m_ui32BlockIndex == 0 && ui32Start == 0) std::fill(std::begin(p.m_aHistory), std::end(p.m_aHistory), AudioDecodeHistory());
    uint32_t ui32Frames = 0;
    if (layout.m_ui32Runs > 1) {
        // Channels lie one run after another: each decodes alone, then they interleave.
        const uint32_t ui32Channels = p.m_Decoder.channels;
        for (uint32_t c = 0; c < ui32Channels; ++c) {
            // The start applies inside each run, not to the block as a whole. With runs of 1024
            // bytes and a start of 64, channel 1 begins 1024 + 64 = 1088 bytes after the track's
            // base.
            const uint8_t* pRun = pBase + static_cast<size_t>(c) * layout.m_ui32RunBytes + ui32Start;
            const uint32_t ui32Got = AudioDecode(p.m_RunDecoder, pRun, ui32End - ui32Start, p.m_Run.data(), &p.m_aHistory[c]);
            // The shortest run sets the count, so no frame goes out with a channel missing.
            if (c == 0 || ui32Got < ui32Frames) ui32Frames = ui32Got;
            // In stereo, sample 5 of channel 1 lands at 5 * 2 + 1 = 11.
            for (uint32_t i = 0; i < ui32Got; ++i) p.m_Pcm[static_cast<size_t>(i) * ui32Channels + c] = p.m_Run[i];
        }
    } else {
        ui32Frames = AudioDecode(p.m_Decoder, pBase + ui32Start, ui32End - ui32Start, p.m_Pcm.data(), p.m_aHistory);
    }
    if (ui32Frames == 0) return 0;
    // A buffer the output will not fill counts as no frames, so DecodeNext treats it like a block
    // that did not decode.
    return Out().FillBuffer(a_ui32Buffer, p.m_Pcm.data(), ui32Frames, p.m_Decoder.channels, p.m_ui32Rate) ? ui32Frames : 0;
}

// Takes the next block read and decodes it into a free buffer, which leaves the free list;
// false when no block is ready or no buffer is free. A block that does not decode is skipped.
bool DecodeNext(AudioStreamPlayer* a_pPlayer, Queued* a_pOut) {
    AudioStreamPlayer& p = *a_pPlayer;
    StreamBlockDescriptor block;
    while (p.m_ui32FreeCount > 0) {
        const uint8_t* pData = StreamFileSourceTakeBlock(p.m_pSource, &block);
        if (!pData) return false;
        // Only looked at here and taken off the stack after decoding succeeds, so a skipped block
        // leaves the same buffer for the next one.
        const uint32_t ui32Buffer = p.m_aui32Free[p.m_ui32FreeCount - 1];
        const uint32_t ui32Frames = Decode(a_pPlayer, block, ui32Buffer);
        if (ui32Frames == 0) {
            // Given back at once, or the skipped block would go on taking up room in the source's
            // ring.
            StreamFileSourceReturnBlock(p.m_pSource, pData);
            continue;
        }
        --p.m_ui32FreeCount;
        *a_pOut = {ui32Buffer, pData, block.m_ui32Segment, StreamFileSourceSamplePosition(p.m_pSource, block), ui32Frames};
        return true;
    }
    return false;
}

// Queues a decoded buffer behind the others; one the output refuses is free again and its
// block skipped.
bool Enqueue(AudioStreamPlayer* a_pPlayer, const Queued& a_Queued) {
    AudioStreamPlayer& p = *a_pPlayer;
    if (!Out().SourceQueueBuffer(p.m_ui32Source, a_Queued.m_ui32Buffer)) {
        StreamFileSourceReturnBlock(p.m_pSource, a_Queued.m_pBlock);
        p.m_aui32Free[p.m_ui32FreeCount++] = a_Queued.m_ui32Buffer;
        return false;
    }
    p.m_aQueued[p.m_ui32QueuedCount++] = a_Queued;
    return true;
}

// To a place in a segment, reading from there. Nothing queued stays, unless a_bSounding:
// then the queued buffers play on (the flush takes their blocks back) until Update has the
// new place's first block, so that the change leaves no silence while the file is read.
void Rewind(AudioStreamPlayer* a_pPlayer, int32_t a_i32Segment, uint32_t a_ui32Bytes, bool a_bSounding = false) {
    AudioStreamPlayer& p = *a_pPlayer;
    if (a_bSounding && p.m_ui32QueuedCount > 0) {
        // With the block cleared, Update later frees the buffer without returning the block a
        // second time or moving the position back to the old place.
        for (uint32_t i = 0; i < p.m_ui32QueuedCount; ++i) p.m_aQueued[i].m_pBlock = nullptr;
        p.m_bSeeking = true;
    } else {
        DrainQueue(a_pPlayer);
    }
    StreamFileSourceFlush(p.m_pSource);
    std::fill(std::begin(p.m_aHistory), std::end(p.m_aHistory), AudioDecodeHistory());
    // A refused seek leaves the reported position as it was.
    if (!StreamFileSourceSeek(p.m_pSource, static_cast<uint32_t>(a_i32Segment), 0, a_ui32Bytes)) return;
    p.m_i32Segment = a_i32Segment;
    // The frame is worked out from where the source now stands, not from the bytes asked for, so
    // the reported position agrees with where reading really starts.
    StreamBlockDescriptor start;
    start.m_ui32BlockIndex = p.m_pSource->m_ui32NextBlockIndex;
    start.m_ui32StartFraction = p.m_pSource->m_ui32StartFraction;
    p.m_ui64Frame = StreamFileSourceSamplePosition(p.m_pSource, start);
}

// One round for one player, with the kit lock held. The order matters: played buffers are retired
// before new blocks are decoded, because those need the freed buffers, and the output is started
// only after the queue has been filled.
void Update(AudioStreamPlayer* a_pPlayer) {
    AudioStreamPlayer& p = *a_pPlayer;
    if (!p.m_pSource) return;
    StreamFileSourceAdvance(p.m_pSource);
    if (p.m_Phase == Phase::Failed && p.m_pSource) {
        ReleaseSource(a_pPlayer);
        return;
    }
    if (p.m_Phase != Phase::Ready) return;
    // Runs once per source, in the first round after it becomes ready. On failure the source is
    // already gone, so nothing below may run.
    if (p.m_Pcm.empty() && !SetUpDecoding(a_pPlayer)) return;
    if (p.m_pSource->m_bFailed) {
        std::string why = p.m_pSource->m_szError;
        Fail(a_pPlayer, why.c_str());
        return;
    }
    // Played buffers give their blocks back.
    uint32_t aui32Done[kAllBuffers];
    uint32_t ui32Done = Out().SourceUnqueueProcessed(p.m_ui32Source, aui32Done, kAllBuffers);
    // Only the number of finished buffers is used; they are taken to finish in the order they were
    // queued, so each one is the front entry.
    for (uint32_t n = 0; n < ui32Done && p.m_ui32QueuedCount > 0; ++n) {
        Queued q = p.m_aQueued[0];
        std::copy(p.m_aQueued + 1, p.m_aQueued + p.m_ui32QueuedCount, p.m_aQueued);
        --p.m_ui32QueuedCount;
        p.m_aui32Free[p.m_ui32FreeCount++] = q.m_ui32Buffer;
        // What played before a seek says nothing of where play stands now.
        if (!q.m_pBlock) continue;
        StreamFileSourceReturnBlock(p.m_pSource, q.m_pBlock);
        p.m_i32Segment = static_cast<int32_t>(q.m_ui32Segment);
        // The position just after this buffer, which is reported if the queue runs empty: a buffer
        // of 480 frames starting at 4800 leaves 5280.
        p.m_ui64Frame = q.m_ui64Frame + q.m_ui32Frames;
    }
    // A stopped player retires what has played but reads nothing ahead.
    if (p.m_Request == Request::Stop) return;
    StreamFileSourceReadAhead(p.m_pSource);
    StreamFileSourceAdvance(p.m_pSource);
    Queued next;
    if (p.m_bSeeking && !StreamFileSourceStarved(p.m_pSource)) {
        // The new place is ready: its first block is decoded (into the spare buffer at
        // least) before the old place stops, and sounds straight after it.
        const bool bFirst = DecodeNext(a_pPlayer, &next);
        DrainQueue(a_pPlayer);
        // If a pause was asked for during the seek, the new place is queued but stays silent.
        if (bFirst && Enqueue(a_pPlayer, next) && p.m_Request == Request::Play) {
            Out().SourcePlay(p.m_ui32Source);
            p.m_bSounding = true;
        }
    }
    while (p.m_ui32QueuedCount < kBuffers && DecodeNext(a_pPlayer, &next)) Enqueue(a_pPlayer, next);
    platform::AudioSourceState eState = Out().SourceGetState(p.m_ui32Source);
    if (p.m_Request == Request::Pause) {
        // Only a sounding output is paused. One that has not started is simply left alone, with
        // its buffers waiting.
        if (eState == platform::AudioSourceState::Playing) Out().SourcePause(p.m_ui32Source);
        p.m_bPausedOut = true;
        return;
    }
    p.m_bPausedOut = false;
    if (p.m_ui32QueuedCount > 0) {
        // The same call starts a fresh output, resumes a paused one and restarts one that ran dry;
        // only the last counts as an underrun.
        if (eState != platform::AudioSourceState::Playing) {
            // Stopped by itself while play went on: it played out every buffer before the
            // next came, and the gap was heard.
            if (p.m_bSounding && eState == platform::AudioSourceState::Stopped) ++Kit().m_ui32Underruns;
            Out().SourcePlay(p.m_ui32Source);
            p.m_bSounding = true;
        }
        return;
    }
    // Nothing left to play: the stream has played out.
    if (p.m_pSource->m_bAtEnd && StreamFileSourceBlocksInUse(p.m_pSource) == 0) {
        // The request falls back to stop and the source returns to the start of its segment, so a
        // later play begins there again.
        p.m_Request = Request::Stop;
        Rewind(a_pPlayer, static_cast<int32_t>(p.m_pSource->m_ui32Segment), 0);
    }
}

uint32_t StateOf(AudioStreamPlayer* a_pPlayer) {
    AudioStreamPlayer& p = *a_pPlayer;
    switch (p.m_Phase) {
        case Phase::None: return AUDIO_STREAM_NONE;
        case Phase::Opening: return AUDIO_STREAM_OPENING;
        case Phase::Failed: return AUDIO_STREAM_NO_MEDIA;
        case Phase::Ready: break;
    }
    platform::AudioSourceState eState = Out().SourceGetState(p.m_ui32Source);
    bool bPlaying = eState == platform::AudioSourceState::Playing;
    switch (p.m_Request) {
        // Stopping lasts until the queue is empty, even if the output is already silent.
        case Request::Stop: return bPlaying || p.m_ui32QueuedCount > 0 ? AUDIO_STREAM_STOPPING : AUDIO_STREAM_STOPPED;
        case Request::Pause: return p.m_bPausedOut && !bPlaying ? AUDIO_STREAM_PAUSED : AUDIO_STREAM_PAUSING;
        case Request::Play: break;
    }
    if (bPlaying) return AUDIO_STREAM_PLAYING;
    // Play was asked for but nothing sounds. That is starvation only if the source is waiting for
    // data; otherwise the next round can start the output, and it already counts as playing.
    return p.m_pSource && StreamFileSourceStarved(p.m_pSource) ? AUDIO_STREAM_STARVED : AUDIO_STREAM_PLAYING;
}

void CloseStreamsOf(AudioOutputDevice* a_pDevice) {
    std::vector<AudioStreamPlayer*> players;
    {
        // The matching players are copied out because destroying one changes the list. The lock is
        // dropped before that, since AudioStreamPlayerDestroy takes m_Life first and may join a
        // worker that needs m_Lock.
        KitLock lock(Kit().m_Lock);
        for (AudioStreamPlayer* p : Kit().m_Players)
            if (p->m_pDevice == a_pDevice) players.push_back(p);
    }
    for (AudioStreamPlayer* p : players) AudioStreamPlayerDestroy(p);
}

}  // namespace

// ---------------------------------------------------------------- the kit

void AudioStreamPlayersSetManual(bool a_bManual) {
    // Takes effect when a player is next created; a worker already running is not stopped.
    std::lock_guard<std::mutex> life(Kit().m_Life);
    Kit().m_bManual = a_bManual;
}

// Checked only when a source is set, so streams already open play on.
void AudioStreamPlayersSetClosed(bool a_bClosed) { Kit().m_bClosed = a_bClosed; }

bool AudioStreamPlayersAreClosed() { return Kit().m_bClosed; }

uint32_t AudioStreamPlayersUnderruns() { return Kit().m_ui32Underruns.load(); }

void AudioStreamPlayersPoll() {
    KitLock lock(Kit().m_Lock);
    for (AudioStreamPlayer* p : Kit().m_Players) Update(p);
}

uint32_t AudioStreamPlayerCount() {
    KitLock lock(Kit().m_Lock);
    return static_cast<uint32_t>(Kit().m_Players.size());
}

// Null until the source is ready. The lock is released on return, so the pointer holds only until
// the player changes its source, fails or is destroyed.
StreamFileSource* AudioStreamPlayerSource(AudioStreamPlayer* a_pPlayer) {
    KitLock lock(Kit().m_Lock);
    return a_pPlayer && a_pPlayer->m_pSource && StreamFileSourceReady(a_pPlayer->m_pSource) ? a_pPlayer->m_pSource
                                                                                            : nullptr;
}

AudioStreamPlayer* AudioStreamPlayerCreate(AudioOutputDevice* a_pDevice) {
    StreamKit& kit = Kit();
    std::lock_guard<std::mutex> life(kit.m_Life);
    uint32_t ui32Source = Out().CreateSource();
    if (!ui32Source) return nullptr;
    AudioStreamPlayer* p = new (std::nothrow) AudioStreamPlayer();
    if (!p) {
        Out().DestroySource(ui32Source);
        return nullptr;
    }
    p->m_pDevice = a_pDevice;
    p->m_ui32Source = ui32Source;
    Out().SourceSetRelative(ui32Source, true);
    for (uint32_t i = 0; i < kAllBuffers; ++i) {
        p->m_aui32Buffers[i] = Out().CreateBuffer();
        if (!p->m_aui32Buffers[i]) {
            // Undoes the buffers made so far. The player is not listed yet, so the worker cannot
            // have seen it.
            for (uint32_t j = 0; j < i; ++j) Out().DestroyBuffer(p->m_aui32Buffers[j]);
            Out().DestroySource(ui32Source);
            delete p;
            return nullptr;
        }
        p->m_aui32Free[p->m_ui32FreeCount++] = p->m_aui32Buffers[i];
    }
    // Lets the device close its players through a function pointer when it goes away.
    if (a_pDevice) a_pDevice->m_pfnCloseStreams = &CloseStreamsOf;
    {
        KitLock lock(kit.m_Lock);
        kit.m_Players.push_back(p);
    }
    if (!kit.m_pThread && !kit.m_bManual) {
        platform::Threads* pThreads = platform::Get().threads;
        // The previous worker was ended by setting this flag, so a new one would quit at once if
        // it stayed set.
        kit.m_bStop = false;
        kit.m_pWake = pThreads->CreateSemaphore(0, 1);
        kit.m_pThread = kit.m_pWake ? pThreads->StartThread(&Worker, nullptr, 0) : nullptr;
    }
    return p;
}

void AudioStreamPlayerDestroy(AudioStreamPlayer* a_pPlayer) {
    if (!a_pPlayer) return;
    StreamKit& kit = Kit();
    std::lock_guard<std::mutex> life(kit.m_Life);
    bool bLast;
    {
        KitLock lock(kit.m_Lock);
        auto it = std::find(kit.m_Players.begin(), kit.m_Players.end(), a_pPlayer);
        // A pointer that is not listed is ignored without being read, so destroying a player twice
        // does nothing the second time.
        if (it == kit.m_Players.end()) return;
        kit.m_Players.erase(it);
        ReleaseSource(a_pPlayer);
        // The output source goes before its buffers, so none is destroyed while still attached to
        // it.
        Out().DestroySource(a_pPlayer->m_ui32Source);
        for (uint32_t ui32Buffer : a_pPlayer->m_aui32Buffers) Out().DestroyBuffer(ui32Buffer);
        delete a_pPlayer;
        bLast = kit.m_Players.empty();
    }
    // Joined outside m_Lock, because the worker may be waiting for that lock to finish its round.
    // m_Life is still held, so no player can be created between the check and the join.
    if (bLast && kit.m_pThread) {
        platform::Threads* pThreads = platform::Get().threads;
        // Set before the signal, so the woken worker finds it and leaves.
        kit.m_bStop = true;
        pThreads->Signal(kit.m_pWake);
        pThreads->Join(kit.m_pThread);
        pThreads->Close(kit.m_pWake);
        kit.m_pThread = nullptr;
        kit.m_pWake = nullptr;
    }
}

void AudioStreamPlayerSetSource(AudioStreamPlayer* a_pPlayer, const char* a_szPath) {
    if (!a_pPlayer) return;
    KitLock lock(Kit().m_Lock);
    AudioStreamPlayer& p = *a_pPlayer;
    // Even the same path is opened anew. Loop, volume and pitch carry over, while the request
    // falls back to stop, so play has to be asked for after this call. A null path leaves the
    // player without a source.
    ReleaseSource(a_pPlayer);
    p.m_Phase = Phase::None;
    p.m_Request = Request::Stop;
    p.m_Error.clear();
    p.m_i32Segment = 0;
    p.m_ui64Frame = 0;
    if (!a_szPath) return;
    if (Kit().m_bClosed) {
        Fail(a_pPlayer, "K_Err: streams are closed in this session");
        return;
    }
    p.m_pSource = new (std::nothrow) StreamFileSource();
    if (!p.m_pSource) {
        p.m_Phase = Phase::Failed;
        p.m_Error = "K_Err: no memory for a stream source";
        return;
    }
    StreamFileSourceParams params;
    params.m_szFileName = a_szPath;
    params.m_ui32Kind = STREAM_SOURCE_BY_NAME;
    params.m_ui32BlocksPerRead = kBlocksPerRead;
    params.m_ui32SpliceCount = kSpliceBlocks;
    params.m_pfnNotify = &OnNotify;
    params.m_pNotifyUser = a_pPlayer;
    // Set before the source begins, so that a notification arriving during that call is not
    // overwritten.
    p.m_Phase = Phase::Opening;
    if (!StreamFileSourceBegin(p.m_pSource, &params)) {
        std::string why = p.m_pSource->m_szError[0] ? p.m_pSource->m_szError : "K_Err: stream could not be opened";
        Fail(a_pPlayer, why.c_str());
    }
}

void AudioStreamPlayerPlay(AudioStreamPlayer* a_pPlayer) {
    if (!a_pPlayer) return;
    KitLock lock(Kit().m_Lock);
    a_pPlayer->m_Request = Request::Play;
}

void AudioStreamPlayerPause(AudioStreamPlayer* a_pPlayer) {
    if (!a_pPlayer) return;
    KitLock lock(Kit().m_Lock);
    // A new pause has yet to be carried out, while a repeated one keeps its paused state.
    if (a_pPlayer->m_Request != Request::Pause) a_pPlayer->m_bPausedOut = false;
    a_pPlayer->m_Request = Request::Pause;
}

void AudioStreamPlayerStop(AudioStreamPlayer* a_pPlayer) {
    if (!a_pPlayer) return;
    KitLock lock(Kit().m_Lock);
    AudioStreamPlayer& p = *a_pPlayer;
    p.m_Request = Request::Stop;
    // Acts at once instead of waiting for Update: the queue is dropped and the source goes back to
    // the start of its current segment. While the stream is still opening, only the request
    // changes.
    if (p.m_Phase == Phase::Ready && p.m_pSource) Rewind(a_pPlayer, static_cast<int32_t>(p.m_pSource->m_ui32Segment), 0);
}

void AudioStreamPlayerSetLoop(AudioStreamPlayer* a_pPlayer, bool a_bLoop) {
    if (!a_pPlayer) return;
    KitLock lock(Kit().m_Lock);
    a_pPlayer->m_bLoop = a_bLoop;
    // Before the stream is ready the choice is only stored, and SetUpDecoding hands it on.
    if (a_pPlayer->m_pSource && a_pPlayer->m_Phase == Phase::Ready) StreamFileSourceSetLoop(a_pPlayer->m_pSource, a_bLoop);
}

void AudioStreamPlayerSetVolume(AudioStreamPlayer* a_pPlayer, float a_fVolume) {
    if (!a_pPlayer) return;
    KitLock lock(Kit().m_Lock);
    // Negative volumes become silence.
    Out().SourceSetGain(a_pPlayer->m_ui32Source, a_fVolume < 0.0f ? 0.0f : a_fVolume);
}

void AudioStreamPlayerSetPitch(AudioStreamPlayer* a_pPlayer, float a_fFactor) {
    if (!a_pPlayer) return;
    KitLock lock(Kit().m_Lock);
    // Zero, negative and not-a-number factors fall back to normal pitch.
    Out().SourceSetPitch(a_pPlayer->m_ui32Source, a_fFactor > 0.0f ? a_fFactor : 1.0f);
}

void AudioStreamPlayerGetPosition(AudioStreamPlayer* a_pPlayer, int32_t* a_pi32Segment, float* a_pfSeconds) {
    int32_t i32Segment = 0;
    float fSeconds = 0.0f;
    if (a_pPlayer) {
        KitLock lock(Kit().m_Lock);
        AudioStreamPlayer& p = *a_pPlayer;
        if (p.m_Phase == Phase::Ready && p.m_ui32Rate) {
            uint64_t ui64Frame = p.m_ui64Frame;
            i32Segment = p.m_i32Segment;
            // The oldest queued buffer is the one sounding. If it starts at frame 88200 and the
            // output is 4410 frames in, at 44100 Hz the answer is 92610 / 44100 = 2.1 seconds.
            // During a seek the queue still belongs to the old place, so the new place is reported
            // instead.
            if (p.m_ui32QueuedCount > 0 && !p.m_bSeeking) {
                i32Segment = static_cast<int32_t>(p.m_aQueued[0].m_ui32Segment);
                ui64Frame = p.m_aQueued[0].m_ui64Frame + Out().SourceGetOffset(p.m_ui32Source);
            }
            // Divided in double because a float cannot hold every whole frame count above
            // 16777216, about 380 seconds at 44100 Hz.
            fSeconds = static_cast<float>(static_cast<double>(ui64Frame) / p.m_ui32Rate);
        }
    }
    if (a_pi32Segment) *a_pi32Segment = i32Segment;
    if (a_pfSeconds) *a_pfSeconds = fSeconds;
}

void AudioStreamPlayerSetPosition(AudioStreamPlayer* a_pPlayer, int32_t a_i32Segment, float a_fSeconds) {
    if (!a_pPlayer) return;
    KitLock lock(Kit().m_Lock);
    AudioStreamPlayer& p = *a_pPlayer;
    if (p.m_Phase != Phase::Ready || !p.m_pSource || a_i32Segment < 0 ||
        static_cast<uint32_t>(a_i32Segment) >= p.m_pSource->m_pHeader->m_ui32SegmentCount)
        return;
    uint32_t ui32Bytes = StreamTrackSecondsToBytes(p.m_pSource->m_pHeader, 0, a_fSeconds);
    // Only a playing stream keeps its old buffers sounding. A paused or stopped one drops them at
    // once, and a paused one stays silent while the new place is queued.
    Rewind(a_pPlayer, a_i32Segment, ui32Bytes, p.m_Request == Request::Play);
}

uint32_t AudioStreamPlayerGetState(AudioStreamPlayer* a_pPlayer) {
    if (!a_pPlayer) return AUDIO_STREAM_NONE;
    KitLock lock(Kit().m_Lock);
    return StateOf(a_pPlayer);
}

// The text belongs to the player and is read after the lock is released, so it should be used
// before the source is changed or the player destroyed.
const char* AudioStreamPlayerGetError(AudioStreamPlayer* a_pPlayer) {
    if (!a_pPlayer) return "";
    KitLock lock(Kit().m_Lock);
    return a_pPlayer->m_Error.c_str();
}
