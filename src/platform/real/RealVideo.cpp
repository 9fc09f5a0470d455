// Video files through FFmpeg: the whole file is demuxed at open (packets kept in memory,
// which gives the exact frame count and the key-frame table), frames are decoded on demand
// and converted to 32-bit pixels once per decoded frame; the chosen audio tracks are decoded
// a little ahead of the picture and queued on platform audio sources.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/Video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace platform {
namespace {

// Each thread has its own text, so a failed open is explained only to the thread that made it. The
// open functions clear it first; later frame decoding and pixel conversion failures overwrite it.
thread_local std::string t_Error;

// Limits on what a file may ask of us.
constexpr uint64_t kMaxFileBytes = 1ull << 30;
// Counts the packets of all streams, including those of sound tracks that were not asked for.
constexpr size_t kMaxPackets = 1u << 22;
// At 4 bytes a pixel the largest picture takes 8192 * 8192 * 4 = 268435456 bytes, and its row
// pitch of 32768 fits an int.
constexpr int kMaxSide = 8192;
// Audio is decoded this far ahead of the picture; at most this many buffers wait per source.
constexpr double kAudioLead = 0.5;
constexpr uint32_t kMaxQueuedBuffers = 64;
// Decoder calls one DoFrame may make before it gives up on a frame.
constexpr int kMaxDecodeSteps = 1 << 16;

// What the game's videos come in: Bink files, and the lossless Matroska files the build
// makes for the sample data and the tests. FFmpeg would open a great deal more (the kit's
// texture dictionaries among them), so every other container and codec is refused.
constexpr const char* kPlayedFormats[] = {"bink", "matroska,webm"};
constexpr AVCodecID kPlayedVideoCodecs[] = {AV_CODEC_ID_BINKVIDEO, AV_CODEC_ID_FFV1};
constexpr AVCodecID kPlayedAudioCodecs[] = {AV_CODEC_ID_BINKAUDIO_RDFT, AV_CODEC_ID_BINKAUDIO_DCT,
                                            AV_CODEC_ID_PCM_S16LE};
// The same codecs by decoder name, for the decoders FFmpeg opens itself to read the streams.
constexpr const char* kPlayedDecoders = "binkvideo,ffv1,binkaudio_rdft,binkaudio_dct,pcm_s16le";

// The array is taken by reference so that its length N is deduced and a list can grow without a
// count to keep in step.
template <size_t N>
bool IsPlayed(const AVCodecID (&a_aeCodecs)[N], AVCodecID a_eCodec) {
    return std::find(std::begin(a_aeCodecs), std::end(a_aeCodecs), a_eCodec) != std::end(a_aeCodecs);
}

std::string AvText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// FFmpeg's log level is one setting for the whole process, so it is set once; call_once makes
// opens on several threads wait until it is done.
void QuietLibraries() {
    static std::once_flag s_Once;
    std::call_once(s_Once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Seconds from the platform clock. Without a clock, or with a frequency of 0, time stands still at
// 0.0: the frame a Goto lands on is due, later ones are not.
double Now() {
    Clock* pClock = Get().clock;
    const uint64_t ui64Frequency = pClock ? pClock->Frequency() : 0;
    return ui64Frequency ? double(pClock->Counter()) / double(ui64Frequency) : 0.0;
}

// A read position over bytes owned by the caller; nothing is copied here, so they must stay valid
// while m_pIo reads them. position never passes size, which keeps the subtraction in ReadMemory
// from wrapping.
struct MemoryReader {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
};

// FFmpeg's read callback. A short read is fine, but the end must be reported as AVERROR_EOF and
// not as 0. With 10 bytes and position 8, a request for 4 gives 2, and the next one gives the end.
int ReadMemory(void* opaque, uint8_t* buffer, int size) {
    auto* pReader = static_cast<MemoryReader*>(opaque);
    const size_t left = pReader->size - pReader->position;
    if (left == 0 || size <= 0) return AVERROR_EOF;
    const size_t n = std::min(left, size_t(size));
    std::memcpy(buffer, pReader->data + pReader->position, n);
    pReader->position += n;
    return int(n);
}

int64_t SeekMemory(void* opaque, int64_t offset, int whence) {
    auto* pReader = static_cast<MemoryReader*>(opaque);
    // A size query, not a move: the position stays where it is.
    if (whence & AVSEEK_SIZE) return int64_t(pReader->size);
    // FFmpeg may add this flag to the origin, and the comparisons below need the bare SEEK_ value.
    whence &= ~AVSEEK_FORCE;
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = int64_t(pReader->position);
    else if (whence == SEEK_END)
        base = int64_t(pReader->size);
    else if (whence != SEEK_SET)
        return -1;
    const int64_t target = base + offset;
    // A target equal to the size is allowed, and the next read then reports the end. With 100
    // bytes, SEEK_END and -10 give 90, while SEEK_END and 1 is refused without moving.
    if (target < 0 || target > int64_t(pReader->size)) return -1;
    pReader->position = size_t(target);
    return target;
}

// One wanted sound track, from stored packets to the output source. It has no destructor: the
// packets, codec and resampler are raw pointers released by RealVideoFile, so a copy must never be
// released as well.
struct AudioTrack {
    int32_t index = 0;  // the track number (audio streams in file order)
    int stream = -1;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    // The track's packets with their times (seconds from the stream's start), and the
    // next one to decode.
    std::vector<AVPacket*> packets;
    // Runs parallel to packets and never decreases, as the binary search in Goto requires.
    std::vector<double> times;
    size_t next = 0;
    // Decoded samples not queued yet, in the output's format.
    std::vector<int16_t> pending;
    // The format of the samples in pending; both are 0 until the first frame has been decoded.
    uint32_t channels = 0, rate = 0;
    // The output source, its gain, and its buffers, oldest first.
    uint32_t source = 0;
    // Kept here because the volume may be set before the source exists; FeedAudio applies it when
    // it creates the source.
    float volume = 1.0f;
    // Needed so that StopSource can destroy buffers that have not finished playing.
    std::vector<uint32_t> queued;
};

// Frames are numbered from 1. NextFrame and Goto only choose m_ui32Current; DoFrame decodes up to
// it into m_pFrame, and CopyToBufferRect converts that picture when asked. Three counters drive
// this: the frame wanted, the frame the decoder has reached (m_ui32Output) and the frame held
// (m_ui32Decoded). The methods rely on an Open that succeeded, which guarantees at least one
// frame, a video codec and the work frames.
class RealVideoFile final : public VideoFile {
public:
    // Also runs after an open that failed halfway, when some of these pointers are still null;
    // FFmpeg's free functions accept that.
    ~RealVideoFile() override {
        for (AudioTrack& track : m_Tracks) {
            StopSource(track, true);
            for (AVPacket* pPacket : track.packets) av_packet_free(&pPacket);
            swr_free(&track.resampler);
            avcodec_free_context(&track.codec);
        }
        for (AVPacket* pPacket : m_VideoPackets) av_packet_free(&pPacket);
        sws_freeContext(m_pScaler);
        av_frame_free(&m_pFrame);
        av_frame_free(&m_pNewFrame);
        av_frame_free(&m_pAudioFrame);
        avcodec_free_context(&m_pVideoCodec);
        // Leaves m_pIo alone because of AVFMT_FLAG_CUSTOM_IO, so the reader is released
        // separately, and only after the container that uses it.
        avformat_close_input(&m_pFormat);
        if (m_bFileIo) {
            avio_closep(&m_pIo);
        } else if (m_pIo) {
            // FFmpeg may have replaced the buffer given to avio_alloc_context, so the one the
            // context holds now is freed, and before the context, which does not free it itself.
            av_freep(&m_pIo->buffer);
            avio_context_free(&m_pIo);
        }
    }

    bool OpenFile(const char* a_szPath, const VideoOpenOptions& a_Options) {
        // The game's data paths separate their folders with backslashes, as the files do.
        std::string native(std::strlen(a_szPath) + 1, '\0');
        ToNativePath(a_szPath, native.data(), native.size());
        // Cuts the string back to the length of the converted path, dropping the unused zero bytes
        // of the buffer.
        native.resize(std::strlen(native.c_str()));
        // Always a local file: a path that looks like a URL names no network or other protocol.
        const int r = avio_open(&m_pIo, ("file:" + native).c_str(), AVIO_FLAG_READ);
        if (r < 0) return Fail("cannot open the file: " + AvText(r));
        // Set only once the file is open, as it tells the destructor to close m_pIo as a file and
        // not as a memory reader.
        m_bFileIo = true;
        return Open(a_szPath, a_Options);
    }

    // Opens the container read through m_pIo, if it is one the game plays, and reads every
    // packet; false with t_Error set on failure.
    bool Open(const char* a_szName, const VideoOpenOptions& a_Options) {
        // The container is named before any of its readers sees more than the probe.
        const AVInputFormat* pInput = nullptr;
        // Reads the start of the data to recognise the format, then makes those bytes available
        // again, so the real open still begins at the first byte.
        int r = av_probe_input_buffer2(m_pIo, &pInput, a_szName, nullptr, 0, 0);
        if (r < 0 || !pInput) return Fail("cannot open the file: " + AvText(r < 0 ? r : AVERROR_INVALIDDATA));
        // Whole names are compared: "matroska,webm" is the single name of one FFmpeg demuxer, not
        // a list of two.
        if (std::find_if(std::begin(kPlayedFormats), std::end(kPlayedFormats), [pInput](const char* szName) {
                return std::strcmp(szName, pInput->name) == 0;
            }) == std::end(kPlayedFormats))
            return Fail(std::string("video format '") + pInput->name + "' is not played");
        m_pFormat = avformat_alloc_context();
        if (!m_pFormat) return Fail("out of memory");
        m_pFormat->pb = m_pIo;
        // Marks the reader as ours, so that neither a failed open nor avformat_close_input closes
        // it.
        m_pFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
        // The context frees this string itself, so it needs a copy from FFmpeg's allocator and not
        // the constant.
        m_pFormat->codec_whitelist = av_strdup(kPlayedDecoders);
        if (!m_pFormat->codec_whitelist) return Fail("out of memory");
        // Passing pInput holds FFmpeg to the format checked above instead of letting it choose
        // again.
        r = avformat_open_input(&m_pFormat, a_szName, pInput, nullptr);
        if (r < 0) {
            m_pFormat = nullptr;  // freed by the failed open
            return Fail("cannot open the file: " + AvText(r));
        }
        // May read and decode some packets to learn the stream parameters. FFmpeg keeps those
        // packets and av_read_frame returns them later, so the frame count still starts at the
        // first one.
        r = avformat_find_stream_info(m_pFormat, nullptr);
        if (r < 0) return Fail("cannot read the streams: " + AvText(r));
        m_iVideoStream = av_find_best_stream(m_pFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (m_iVideoStream < 0) return Fail("the file has no video stream");
        AVStream* pStream = m_pFormat->streams[m_iVideoStream];
        const AVCodecParameters* pParams = pStream->codecpar;
        if (!IsPlayed(kPlayedVideoCodecs, pParams->codec_id))
            return Fail(std::string("video codec '") + avcodec_get_name(pParams->codec_id) + "' is not played");
        // The size is checked before the codec is opened, and later buffer sizes and int casts
        // depend on this range.
        if (pParams->width <= 0 || pParams->height <= 0 || pParams->width > kMaxSide || pParams->height > kMaxSide)
            return Fail("picture size " + std::to_string(pParams->width) + "x" + std::to_string(pParams->height) +
                        " out of range");
        m_ui32Width = uint32_t(pParams->width);
        m_ui32Height = uint32_t(pParams->height);
        AVRational rate = pStream->avg_frame_rate;
        if (rate.num <= 0 || rate.den <= 0) rate = pStream->r_frame_rate;
        // The average rate is preferred, then the stream's base rate, then 25 per second. Both
        // parts must be positive because FrameTime divides by the rate. 30000/1001 is kept as rate
        // 30000 and divisor 1001, about 0.0334 s a frame.
        if (rate.num <= 0 || rate.den <= 0 || av_q2d(rate) > 1000.0) rate = AVRational{25, 1};
        m_ui32Rate = uint32_t(rate.num);
        m_ui32Divisor = uint32_t(rate.den);
        if (!OpenCodec(pParams, &m_pVideoCodec)) return false;

        int32_t i32AudioIndex = 0;
        // Track numbers count audio streams only, wanted or not. For the streams video, audio,
        // audio the tracks are 0 and 1, and asking for track 1 opens stream 2.
        for (unsigned i = 0; i < m_pFormat->nb_streams; ++i) {
            if (m_pFormat->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
            const int32_t i32Track = i32AudioIndex++;
            ++m_ui32AudioTracks;
            // At most four entries of the list are looked at, and none when the count is negative.
            const bool bWanted = std::find(a_Options.tracks, a_Options.tracks + std::clamp(a_Options.trackCount, 0, 4),
                                           i32Track) != a_Options.tracks + std::clamp(a_Options.trackCount, 0, 4);
            if (!bWanted) continue;
            AudioTrack track;
            track.index = i32Track;
            track.stream = int(i);
            const AVCodecParameters* pTrackParams = m_pFormat->streams[i]->codecpar;
            if (!IsPlayed(kPlayedAudioCodecs, pTrackParams->codec_id) || !OpenCodec(pTrackParams, &track.codec)) {
                // OpenCodec can fail after allocating the context, and this track never reaches
                // m_Tracks, where the destructor would free it.
                avcodec_free_context(&track.codec);
                // The open goes on, so the text OpenCodec may have left must not look like its
                // result.
                t_Error.clear();
                continue;  // a sound track we do not or cannot decode plays silent
            }
            // The codec pointer now belongs to the entry in m_Tracks; the local track goes out of
            // scope without freeing anything.
            m_Tracks.push_back(std::move(track));
        }
        // Must follow the track loop: packets of streams without an entry in m_Tracks are thrown
        // away while reading.
        if (!ReadPackets()) return false;
        if (m_VideoPackets.empty()) return Fail("the file has no video frames");
        m_pFrame = av_frame_alloc();
        m_pNewFrame = av_frame_alloc();
        m_pAudioFrame = av_frame_alloc();
        if (!m_pFrame || !m_pNewFrame || !m_pAudioFrame) return Fail("out of memory");
        // Starts the clock and feeds the first sound, so it has to come after m_pAudioFrame is
        // allocated and the packets are read.
        Goto(1);
        return true;
    }

    bool OpenMemory(const uint8_t* a_pData, size_t a_Size, const VideoOpenOptions& a_Options) {
        // A member and not a local, because the callbacks keep its address for as long as m_pIo
        // exists.
        m_Memory = MemoryReader{a_pData, a_Size, 0};
        constexpr int kIoBuffer = 1 << 14;
        // Must come from FFmpeg's allocator, since FFmpeg may free or replace it.
        auto* pBuffer = static_cast<uint8_t*>(av_malloc(kIoBuffer));
        if (!pBuffer) return Fail("out of memory");
        m_pIo = avio_alloc_context(pBuffer, kIoBuffer, 0, &m_Memory, &ReadMemory, nullptr, &SeekMemory);
        if (!m_pIo) {
            // Until the context exists nothing else owns the buffer.
            av_free(pBuffer);
            return Fail("out of memory");
        }
        return Open("", a_Options);
    }

    // Each video packet counts as one frame. kMaxPackets keeps the number well inside 32 bits.
    uint32_t FrameCount() const override { return uint32_t(m_VideoPackets.size()); }
    uint32_t Width() const override { return m_ui32Width; }
    uint32_t Height() const override { return m_ui32Height; }
    uint32_t FrameRate() const override { return m_ui32Rate; }
    uint32_t FrameRateDivisor() const override { return m_ui32Divisor; }
    uint32_t AudioTrackCount() const override { return m_ui32AudioTracks; }
    uint32_t PlayingTrackCount() const override { return uint32_t(m_Tracks.size()); }
    uint32_t CurrentFrame() const override { return m_ui32Current; }

    // The small addition absorbs rounding in the sums. At 25 frames a second, after Goto(1) at
    // time 10.00, frame 1 is due at 10.00 and frame 2 at 10.04. While paused no frame is due.
    bool IsFrameDue() override {
        if (m_bPaused) return false;
        return Now() + 1e-9 >= FrameDueTime(m_ui32Current);
    }

    // A frame is shown one step after it is made current, so late means two frame times.
    bool ShouldSkip() override { return !m_bPaused && Now() > FrameDueTime(m_ui32Current + 2); }

    // Brings m_pFrame to the current frame by feeding packets and counting the pictures that come
    // out. On failure the previous picture stays available for copying and t_Error names the
    // frame.
    bool DoFrame() override {
        // Comes first so that sound keeps flowing when the picture is already there or cannot be
        // decoded.
        FeedAudio();
        if (m_ui32Decoded == m_ui32Current) return true;
        const uint32_t ui32Key = GetKeyFrame(m_ui32Current);
        // Decoding only runs forward, so a restart is needed with no picture yet, when the wanted
        // frame lies behind the decoder, or when a later key frame offers a shorter way. With key
        // frames 1 and 31 and the decoder at 10, frame 12 continues, frame 40 restarts at 31 and
        // frame 5 at 1.
        if (m_ui32Decoded == 0 || m_ui32Current < m_ui32Output || ui32Key > m_ui32Output) {
            // Start again from the key frame.
            avcodec_flush_buffers(m_pVideoCodec);
            // The flush also ends the drained state, so the end of the stream has to be signalled
            // again later.
            m_bDrained = false;
            // Packets are indexed from 0 and frames from 1: for key frame 31 the next packet is
            // 30, and 30 frames count as already given.
            m_NextPacket = ui32Key - 1;
            m_ui32Output = ui32Key - 1;
        }
        for (int step = 0; step < kMaxDecodeSteps; ++step) {
            av_frame_unref(m_pNewFrame);
            const int r = avcodec_receive_frame(m_pVideoCodec, m_pNewFrame);
            if (r == 0) {
                // Pictures before the wanted one are decoded only because later ones depend on
                // them; they are counted and dropped.
                if (++m_ui32Output != m_ui32Current) continue;
                // A frame is decoded only when it can be converted, so that its copy
                // cannot fail; one that cannot leaves the previous picture.
                if (!PrepareConverter(m_pNewFrame, m_ePixels)) return DecodeFailed(t_Error);
                av_frame_unref(m_pFrame);
                // Hands over the picture without copying pixels and leaves m_pNewFrame empty for
                // the next call.
                av_frame_move_ref(m_pFrame, m_pNewFrame);
                m_ui32Decoded = m_ui32Current;
                // m_Pixels still shows the previous picture; the next copy converts the new one.
                m_bConverted = false;
                m_bHavePicture = true;
                return true;
            }
            // EAGAIN only means that the decoder wants another packet; anything else ends the
            // attempt.
            if (r != AVERROR(EAGAIN)) return DecodeFailed(r == AVERROR_EOF ? "no more frames" : AvText(r));
            if (m_NextPacket < m_VideoPackets.size()) {
                const int s = avcodec_send_packet(m_pVideoCodec, m_VideoPackets[m_NextPacket++]);
                if (s < 0 && s != AVERROR(EAGAIN)) {
                    // A damaged frame still takes its number.
                    if (++m_ui32Output == m_ui32Current) return DecodeFailed("damaged frame: " + AvText(s));
                }
            } else if (!m_bDrained) {
                // An empty packet tells the decoder that no more input follows, so it gives out
                // the pictures it still holds.
                avcodec_send_packet(m_pVideoCodec, nullptr);
                m_bDrained = true;
            } else {
                return DecodeFailed("no more frames");
            }
        }
        return DecodeFailed("the decoder made no progress");
    }

    // After the last frame playback wraps to frame 1 through Goto, which also restarts the clock
    // and the sound. A plain step leaves the clock base alone, so frame times do not drift.
    void NextFrame() override {
        if (m_ui32Current < FrameCount()) {
            ++m_ui32Current;
            FeedAudio();
        } else {
            Goto(1);
        }
    }

    // Finds the last key frame at or before the given one. With key frames 1, 31 and 61, frame 45
    // gives 31 and frame 61 gives itself. A frame past the end counts as the last; 0 gives 0.
    uint32_t GetKeyFrame(uint32_t a_ui32Frame) const override {
        if (a_ui32Frame == 0 || m_KeyFrames.empty()) return 0;
        const uint32_t ui32Frame = std::min(a_ui32Frame, FrameCount());
        auto it = std::upper_bound(m_KeyFrames.begin(), m_KeyFrames.end(), ui32Frame);
        return it == m_KeyFrames.begin() ? 1 : *(it - 1);
    }

    // Makes the frame current and due now, and moves each sound track to the matching time.
    // Nothing is decoded for the picture, so copies show the old one until DoFrame runs.
    void Goto(uint32_t a_ui32Frame) override {
        m_ui32Current = std::clamp<uint32_t>(a_ui32Frame, 1, FrameCount());
        m_dClockBase = Now();
        m_ui32ClockFrame = m_ui32Current;
        // Pause adds the time since m_dPausedAt to the base when it resumes. Restarting that span
        // here makes the new frame due exactly at the moment of resuming.
        if (m_bPaused) m_dPausedAt = m_dClockBase;
        const double dTime = FrameTime() * double(m_ui32Current - 1);
        for (AudioTrack& track : m_Tracks) {
            StopSource(track, false);
            track.pending.clear();
            // The first packet that starts at or after the frame's time, with a little slack for
            // rounding. At 25 frames a second frame 26 starts at 1.0 s. Past the last packet next
            // equals the packet count and the track stays silent.
            track.next = size_t(std::lower_bound(track.times.begin(), track.times.end(), dTime - 1e-6) - track.times.begin());
            // Samples the decoder still holds belong to the old position.
            if (track.codec) avcodec_flush_buffers(track.codec);
        }
        FeedAudio();
    }

    // Copies a rectangle without scaling. Both rectangles must fit entirely; otherwise nothing is
    // written and the result is false. The pitch is in bytes, the other measures in pixels.
    bool CopyToBufferRect(void* a_pDest, uint32_t a_ui32Pitch, uint32_t a_ui32DestHeight, uint32_t a_ui32DestX,
                          uint32_t a_ui32DestY, uint32_t a_ui32SrcX, uint32_t a_ui32SrcY, uint32_t a_ui32Width,
                          uint32_t a_ui32Height, VideoPixels a_ePixels) override {
        if (!m_bHavePicture || !a_pDest) return false;
        // The sums are made in 64 bits: in 32 bits an offset of 4294967295 plus a width of 2 would
        // wrap to 1 and pass.
        if (uint64_t(a_ui32SrcX) + a_ui32Width > m_ui32Width || uint64_t(a_ui32SrcY) + a_ui32Height > m_ui32Height)
            return false;
        if ((uint64_t(a_ui32DestX) + a_ui32Width) * 4 > a_ui32Pitch ||
            uint64_t(a_ui32DestY) + a_ui32Height > a_ui32DestHeight)
            return false;
        if (!Convert(a_ePixels)) return false;
        const size_t rowBytes = size_t(a_ui32Width) * 4;
        for (uint32_t y = 0; y < a_ui32Height; ++y) {
            // Rows of m_Pixels follow each other without padding. In a picture 640 wide, source
            // position (10, 2) starts at byte (2 * 640 + 10) * 4 = 5160.
            const uint8_t* pFrom = m_Pixels.data() + (size_t(a_ui32SrcY + y) * m_ui32Width + a_ui32SrcX) * 4;
            uint8_t* pTo = static_cast<uint8_t*>(a_pDest) + size_t(a_ui32DestY + y) * a_ui32Pitch + size_t(a_ui32DestX) * 4;
            std::memcpy(pTo, pFrom, rowBytes);
        }
        return true;
    }

    void Pause(bool a_bPaused) override {
        // A second pause must not move m_dPausedAt, or the time already spent paused would be
        // lost.
        if (a_bPaused == m_bPaused) return;
        Audio* pAudio = Get().audio;
        if (a_bPaused) {
            m_dPausedAt = Now();
            for (AudioTrack& track : m_Tracks)
                if (track.source && pAudio) pAudio->SourcePause(track.source);
        } else {
            // Shifts the due times by the length of the pause: base 10, paused at 12 and resumed
            // at 15 gives base 13.
            m_dClockBase += Now() - m_dPausedAt;
        }
        m_bPaused = a_bPaused;
        // Runs after m_bPaused is cleared, since FeedAudio starts no source while paused.
        if (!a_bPaused) FeedAudio();
    }
    bool IsPaused() const override { return m_bPaused; }

    void SetVolume(int32_t a_i32Track, float a_fVolume) override {
        for (AudioTrack& track : m_Tracks) {
            if (track.index != a_i32Track) continue;
            // Infinities and NaN become silence; NaN would pass through std::clamp unchanged.
            track.volume = std::isfinite(a_fVolume) ? std::clamp(a_fVolume, 0.0f, 1.0f) : 0.0f;
            if (track.source && Get().audio) Get().audio->SourceSetGain(track.source, track.volume);
        }
    }
    bool HasReadError() const override { return m_bReadError; }
    // 0 both for a track that is not played and for one whose source has not been created.
    uint32_t TrackSource(int32_t a_i32Track) const override {
        for (const AudioTrack& track : m_Tracks)
            if (track.index == a_i32Track) return track.source;
        return 0;
    }

private:
    // Always returns false, so that a failing method can record the reason and return in one
    // statement.
    bool Fail(const std::string& a_Text) {
        t_Error = a_Text;
        return false;
    }

    bool DecodeFailed(const std::string& a_Text) {
        // a_Text may be t_Error itself: the new text is complete before it is assigned.
        t_Error = "frame " + std::to_string(m_ui32Current) + ": " + a_Text;
        return false;
    }

    // On failure the context may remain in *a_ppCodec; the caller or the destructor has to free
    // it.
    bool OpenCodec(const AVCodecParameters* a_pParams, AVCodecContext** a_ppCodec) {
        const AVCodec* pCodec = avcodec_find_decoder(a_pParams->codec_id);
        if (!pCodec) return Fail(std::string("no decoder for ") + avcodec_get_name(a_pParams->codec_id));
        *a_ppCodec = avcodec_alloc_context3(pCodec);
        if (!*a_ppCodec) return Fail("out of memory");
        if (avcodec_parameters_to_context(*a_ppCodec, a_pParams) < 0) return Fail("bad codec parameters");
        (*a_ppCodec)->thread_count = 1;
        const int r = avcodec_open2(*a_ppCodec, pCodec, nullptr);
        if (r < 0) return Fail(std::string("cannot open the ") + pCodec->name + " decoder: " + AvText(r));
        return true;
    }

    // Sorts the whole file into the video packets and those of the wanted tracks, which then own
    // them. Every other packet is freed at once but still counts toward the limits.
    bool ReadPackets() {
        uint64_t ui64Bytes = 0;
        size_t packets = 0;
        for (;;) {
            AVPacket* pPacket = av_packet_alloc();
            if (!pPacket) return Fail("out of memory");
            const int r = av_read_frame(m_pFormat, pPacket);
            if (r < 0) {
                av_packet_free(&pPacket);
                // A file cut short keeps the frames read so far.
                break;
            }
            ui64Bytes += uint64_t(pPacket->size);
            if (++packets > kMaxPackets || ui64Bytes > kMaxFileBytes) {
                av_packet_free(&pPacket);
                return Fail("the file is larger than a video may be");
            }
            if (pPacket->stream_index == m_iVideoStream) {
                // The first packet is entered even without a key flag, so the table is never empty
                // when there are frames and always begins with 1.
                if (pPacket->flags & AV_PKT_FLAG_KEY || m_VideoPackets.empty())
                    m_KeyFrames.push_back(uint32_t(m_VideoPackets.size() + 1));
                m_VideoPackets.push_back(pPacket);
                continue;
            }
            AudioTrack* pTrack = nullptr;
            for (AudioTrack& track : m_Tracks)
                if (track.stream == pPacket->stream_index) pTrack = &track;
            if (!pTrack) {
                av_packet_free(&pPacket);
                continue;
            }
            const AVStream* pStream = m_pFormat->streams[pTrack->stream];
            // Times count from the stream's own start: with a time base of 1/1000, start 40 and
            // stamp 1040 give 1.0 s. A missing presentation stamp falls back to the decoding
            // stamp, and a missing one of both to 0.
            const int64_t i64Start = pStream->start_time != AV_NOPTS_VALUE ? pStream->start_time : 0;
            const int64_t i64Stamp = pPacket->pts != AV_NOPTS_VALUE ? pPacket->pts : pPacket->dts;
            double dTime = i64Stamp != AV_NOPTS_VALUE ? double(i64Stamp - i64Start) * av_q2d(pStream->time_base) : 0.0;
            if (!std::isfinite(dTime) || dTime < 0.0) dTime = 0.0;
            // A stamp that runs backwards, or is missing, takes the time of the packet before it,
            // which keeps times sorted.
            if (!pTrack->times.empty()) dTime = std::max(dTime, pTrack->times.back());
            pTrack->times.push_back(dTime);
            pTrack->packets.push_back(pPacket);
        }
        return true;
    }

    double FrameTime() const { return double(m_ui32Divisor) / double(m_ui32Rate); }
    double FrameDueTime(uint32_t a_ui32Frame) const {
        // Subtracts as doubles, because the unsigned difference would wrap for a frame before
        // m_ui32ClockFrame.
        return m_dClockBase + FrameTime() * (double(a_ui32Frame) - double(m_ui32ClockFrame));
    }

    // Readies the converter for a decoded picture; false when it cannot be converted.
    bool PrepareConverter(const AVFrame* a_pFrame, VideoPixels a_ePixels) {
        // m_Pixels and the copy bounds are based on the size read at open, so a picture of another
        // size is refused.
        if (a_pFrame->width != int(m_ui32Width) || a_pFrame->height != int(m_ui32Height))
            return Fail("the decoded picture changed size");
        const AVPixelFormat eFormat = AVPixelFormat(a_pFrame->format);
        const char* szFormat = av_get_pix_fmt_name(eFormat);
        if (!szFormat || !sws_isSupportedInput(eFormat))
            return Fail(std::string("cannot convert pictures of the form '") + (szFormat ? szFormat : "none") + "'");
        const AVPixelFormat eTarget = a_ePixels == VideoPixels::RGBA ? AV_PIX_FMT_RGBA : AV_PIX_FMT_BGRA;
        // Returns the same context while nothing changes and otherwise replaces it, freeing the
        // old one, so the result must always be stored back. Source and target sizes are equal, so
        // point sampling loses nothing.
        m_pScaler = sws_getCachedContext(m_pScaler, a_pFrame->width, a_pFrame->height, eFormat, int(m_ui32Width),
                                         int(m_ui32Height), eTarget, SWS_POINT, nullptr, nullptr, nullptr);
        if (!m_pScaler) return Fail("cannot convert the picture");
        return true;
    }

    bool Convert(VideoPixels a_ePixels) {
        // Several copies of one frame in the same pixel order share a single conversion.
        if (m_bConverted && m_ePixels == a_ePixels) return true;
        // The next frames are readied for the order asked last.
        m_bConverted = false;
        m_ePixels = a_ePixels;
        // The converter may still be set up for the other pixel order, so it is readied again for
        // this one.
        if (!PrepareConverter(m_pFrame, a_ePixels)) return false;
        m_Pixels.resize(size_t(m_ui32Width) * m_ui32Height * 4);
        uint8_t* apPlanes[4] = {m_Pixels.data(), nullptr, nullptr, nullptr};
        const int aiPitches[4] = {int(m_ui32Width) * 4, 0, 0, 0};
        if (sws_scale(m_pScaler, m_pFrame->data, m_pFrame->linesize, 0, m_pFrame->height, apPlanes, aiPitches) <= 0)
            return Fail("cannot convert the picture");
        m_bConverted = true;
        return true;
    }

    // Stops the source and detaches its buffers before destroying them. With a_bDestroy false the
    // source stays for reuse, keeping its gain, as Goto needs. Samples in pending are left to the
    // caller.
    void StopSource(AudioTrack& a_Track, bool a_bDestroy) {
        Audio* pAudio = Get().audio;
        if (!pAudio || !a_Track.source) return;
        pAudio->SourceStop(a_Track.source);
        pAudio->SourceSetBuffer(a_Track.source, 0);
        for (uint32_t buffer : a_Track.queued) pAudio->DestroyBuffer(buffer);
        a_Track.queued.clear();
        if (a_bDestroy) {
            pAudio->DestroySource(a_Track.source);
            a_Track.source = 0;
        }
    }

    // Decodes one audio packet into the track's pending samples.
    void DecodeAudio(AudioTrack& a_Track, AVPacket* a_pPacket) {
        // A packet the decoder refuses is skipped and the track goes on with the next one.
        if (avcodec_send_packet(a_Track.codec, a_pPacket) < 0) return;
        // One packet may hold several frames, so the decoder is emptied before it gets another.
        while (avcodec_receive_frame(a_Track.codec, m_pAudioFrame) == 0) {
            const AVFrame* pFrame = m_pAudioFrame;
            const int iChannels = pFrame->ch_layout.nb_channels;
            if (iChannels <= 0 || pFrame->sample_rate <= 0 || pFrame->nb_samples <= 0) {
                av_frame_unref(m_pAudioFrame);
                continue;
            }
            // Mono stays mono; anything wider is mixed to stereo, so 6 channels become 2. The
            // sample rate is not changed.
            const uint32_t ui32OutChannels = iChannels >= 2 ? 2 : 1;
            if (!a_Track.resampler || a_Track.rate != uint32_t(pFrame->sample_rate) || a_Track.channels != ui32OutChannels) {
                // A format change starts the track's output again.
                swr_free(&a_Track.resampler);
                AVChannelLayout out;
                av_channel_layout_default(&out, int(ui32OutChannels));
                if (swr_alloc_set_opts2(&a_Track.resampler, &out, AV_SAMPLE_FMT_S16, pFrame->sample_rate,
                                        &m_pAudioFrame->ch_layout, AVSampleFormat(pFrame->format), pFrame->sample_rate, 0,
                                        nullptr) < 0 ||
                    swr_init(a_Track.resampler) < 0) {
                    swr_free(&a_Track.resampler);
                    av_frame_unref(m_pAudioFrame);
                    continue;
                }
                // pending goes out as one buffer with one rate and channel count, so samples of
                // the old format cannot stay in it.
                a_Track.pending.clear();
                a_Track.rate = uint32_t(pFrame->sample_rate);
                a_Track.channels = ui32OutChannels;
            }
            // An upper bound in samples per channel; the vector is grown to it and cut back to
            // what was made. In stereo, 100 old values and room for 1024 give 2148, and 1000
            // samples made leave 2100.
            const int iRoom = swr_get_out_samples(a_Track.resampler, pFrame->nb_samples);
            if (iRoom > 0) {
                const size_t old = a_Track.pending.size();
                a_Track.pending.resize(old + size_t(iRoom) * ui32OutChannels);
                uint8_t* pOut = reinterpret_cast<uint8_t*>(a_Track.pending.data() + old);
                const int iMade = swr_convert(a_Track.resampler, &pOut, iRoom,
                                              const_cast<const uint8_t**>(pFrame->extended_data), pFrame->nb_samples);
                a_Track.pending.resize(old + size_t(std::max(iMade, 0)) * ui32OutChannels);
            }
            av_frame_unref(m_pAudioFrame);
        }
    }

    // Collects finished buffers, decodes up to the horizon, queues the result and keeps the source
    // playing. It is called from DoFrame, NextFrame, Goto and on resuming, and sound advances only
    // through these calls.
    void FeedAudio() {
        Audio* pAudio = Get().audio;
        if (!pAudio || m_Tracks.empty()) return;
        // Follows the current frame and not the clock: at 25 frames a second, frame 26 lets
        // packets up to 1.0 + 0.5 = 1.5 s be decoded.
        const double dHorizon = FrameTime() * double(m_ui32Current - 1) + kAudioLead;
        for (AudioTrack& track : m_Tracks) {
            if (!track.source) {
                track.source = pAudio->CreateSource();
                // Without a source nothing is decoded, so the track keeps its place and tries
                // again at the next call.
                if (!track.source) continue;
                pAudio->SourceSetRelative(track.source, true);
                pAudio->SourceSetGain(track.source, track.volume);
            }
            uint32_t aui32Done[16];
            // Takes finished buffers in groups of up to 16 until none are left. They leave queued
            // too, so StopSource does not destroy them twice.
            for (uint32_t n; (n = pAudio->SourceUnqueueProcessed(track.source, aui32Done, 16)) > 0;)
                for (uint32_t i = 0; i < n; ++i) {
                    pAudio->DestroyBuffer(aui32Done[i]);
                    std::erase(track.queued, aui32Done[i]);
                }
            // Finished buffers are still collected during a pause, but nothing new is decoded or
            // started.
            if (m_bPaused) continue;
            while (track.next < track.packets.size() && track.times[track.next] <= dHorizon)
                DecodeAudio(track, track.packets[track.next++]);
            // At the limit the samples stay in pending, and later packets are added behind them in
            // order.
            if (!track.pending.empty() && track.channels && pAudio->SourceQueuedCount(track.source) < kMaxQueuedBuffers) {
                const uint32_t buffer = pAudio->CreateBuffer();
                const uint32_t frames = uint32_t(track.pending.size() / track.channels);
                if (buffer && pAudio->FillBuffer(buffer, track.pending.data(), frames, track.channels, track.rate) &&
                    pAudio->SourceQueueBuffer(track.source, buffer)) {
                    track.pending.clear();
                    track.queued.push_back(buffer);
                } else if (buffer) {
                    // The samples stay in pending for the next call; only the buffer that could
                    // not be used is given back.
                    pAudio->DestroyBuffer(buffer);
                }
            }
            // Starts a source that is new, was paused or stopped, or ran dry; one already playing
            // is left alone so that it does not start over.
            if (pAudio->SourceQueuedCount(track.source) > 0 &&
                pAudio->SourceGetState(track.source) != AudioSourceState::Playing)
                pAudio->SourcePlay(track.source);
        }
    }

    AVFormatContext* m_pFormat = nullptr;
    // Owned here and not by m_pFormat, which only borrows it.
    AVIOContext* m_pIo = nullptr;
    bool m_bFileIo = false;  // m_pIo reads a file (else m_Memory)
    MemoryReader m_Memory;
    AVCodecContext* m_pVideoCodec = nullptr;
    int m_iVideoStream = -1;
    // Owned; the packet at index i holds frame i + 1. They are kept after decoding so that Goto
    // can return to them.
    std::vector<AVPacket*> m_VideoPackets;
    std::vector<uint32_t> m_KeyFrames;  // ascending, 1-based
    std::vector<AudioTrack> m_Tracks;
    uint32_t m_ui32AudioTracks = 0;
    AVFrame* m_pFrame = nullptr;     // the picture of frame m_ui32Decoded
    AVFrame* m_pNewFrame = nullptr;  // what the decoder gives, until it is the current frame
    AVFrame* m_pAudioFrame = nullptr;
    SwsContext* m_pScaler = nullptr;
    std::vector<uint8_t> m_Pixels;
    bool m_bConverted = false;                  // m_Pixels holds m_pFrame's picture
    VideoPixels m_ePixels = VideoPixels::RGBA;  // the order of m_Pixels, the last a copy asked for
    bool m_bHavePicture = false;
    bool m_bDrained = false;
    bool m_bReadError = false;
    // Index in m_VideoPackets of the next packet to send to the decoder.
    size_t m_NextPacket = 0;
    uint32_t m_ui32Output = 0;   // frames the decoder gave since the last key frame start
    uint32_t m_ui32Decoded = 0;  // the frame in m_pFrame, 0 when none
    uint32_t m_ui32Width = 0, m_ui32Height = 0;
    uint32_t m_ui32Rate = 25, m_ui32Divisor = 1;
    // Stays between 1 and FrameCount() once the file is open.
    uint32_t m_ui32Current = 1;
    // Forms a pair with m_ui32ClockFrame: that frame is due at this time and the others are
    // counted from it, so the two must change together.
    double m_dClockBase = 0.0;
    uint32_t m_ui32ClockFrame = 1;
    bool m_bPaused = false;
    // Has meaning only while m_bPaused is set.
    double m_dPausedAt = 0.0;
};

}  // namespace

// Returns null on failure, with the reason left in t_Error; the half-opened object releases what
// it had acquired as it goes out of scope.
std::unique_ptr<VideoFile> VideoOpen(const char* a_szPath, const VideoOpenOptions& a_Options) {
    QuietLibraries();
    t_Error.clear();
    if (!a_szPath) {
        t_Error = "no file name";
        return nullptr;
    }
    auto pFile = std::make_unique<RealVideoFile>();
    if (!pFile->OpenFile(a_szPath, a_Options)) return nullptr;
    return pFile;
}

// The bytes are not copied as a whole. The packets are read out of them before this returns.
std::unique_ptr<VideoFile> VideoOpenMemory(const uint8_t* a_pData, size_t a_Size, const VideoOpenOptions& a_Options) {
    QuietLibraries();
    t_Error.clear();
    if (!a_pData || a_Size == 0) {
        t_Error = "no data";
        return nullptr;
    }
    auto pFile = std::make_unique<RealVideoFile>();
    if (!pFile->OpenMemory(a_pData, a_Size, a_Options)) return nullptr;
    return pFile;
}

// The pointer refers to the calling thread's own string and holds only until that thread's next
// open or failure changes it.
const char* VideoGetError() { return t_Error.c_str(); }

}  // namespace platform
