#pragma once
// Video files: open by path or from memory, step frames on our own presentation clock,
// copy the decoded picture into caller buffers and play the chosen sound tracks through
// the platform audio output. Frames are numbered from 1 to FrameCount().
//
// The real back end decodes with FFmpeg (Bink files included); tests run it headless with
// the null platform (its clock and its silent audio).
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

// Pixel order of CopyToBufferRect.
enum class VideoPixels : uint8_t { RGBA, BGRA };

struct VideoOpenOptions {
    // Indices of the audio tracks to play (in file order); tracks past the file's are ignored.
    static constexpr int kMaxTracks = 4;
    int32_t tracks[kMaxTracks] = {};
    int32_t trackCount = 0;
    // Decode the whole file up front (the loading video and preloaded videos).
    bool preload = false;
};

class VideoFile {
public:
    virtual ~VideoFile() = default;

    virtual uint32_t FrameCount() const = 0;
    virtual uint32_t Width() const = 0;
    virtual uint32_t Height() const = 0;
    // Frames per second as rate / divisor.
    virtual uint32_t FrameRate() const = 0;
    virtual uint32_t FrameRateDivisor() const = 0;
    // Audio tracks in the file, and the ones playing.
    virtual uint32_t AudioTrackCount() const = 0;
    virtual uint32_t PlayingTrackCount() const = 0;
    // The current frame, 1..FrameCount().
    virtual uint32_t CurrentFrame() const = 0;

    // False while the current frame's time has not come yet (Bink's "wait" answers the
    // opposite). A paused file is never due.
    virtual bool IsFrameDue() = 0;
    // True when the current frame is late by more than two frame times.
    virtual bool ShouldSkip() = 0;
    // Decodes the current frame; false when it cannot be decoded (the previous picture stays).
    virtual bool DoFrame() = 0;
    // Moves to the next frame (the last one wraps to the first) and feeds the sound.
    virtual void NextFrame() = 0;
    // The key frame at or before a frame (1-based; 0 when there is none).
    virtual uint32_t GetKeyFrame(uint32_t frame) const = 0;
    // Makes a frame current (decoded by the next DoFrame) and restarts the clock there.
    virtual void Goto(uint32_t frame) = 0;
    // Copies a rectangle of the decoded picture into a buffer of a_ui32Height rows of
    // a_ui32Pitch bytes, at (destX, destY). False when nothing is decoded yet or the
    // rectangle leaves the picture or the buffer.
    virtual bool CopyToBufferRect(void* dest, uint32_t pitch, uint32_t destHeight, uint32_t destX, uint32_t destY,
                                  uint32_t srcX, uint32_t srcY, uint32_t width, uint32_t height,
                                  VideoPixels pixels) = 0;
    virtual void Pause(bool paused) = 0;
    virtual bool IsPaused() const = 0;
    // Volume 0..1 of an audio track (its index in the file).
    virtual void SetVolume(int32_t track, float volume) = 0;
    // Set once the file could not be read or decoded any further.
    virtual bool HasReadError() const = 0;
    // The audio output's source of a playing track (0 when the track does not play).
    virtual uint32_t TrackSource(int32_t track) const = 0;
};

// Null with the reason in VideoGetError when the file cannot be opened or is not a video.
std::unique_ptr<VideoFile> VideoOpen(const char* path, const VideoOpenOptions& options);
// The same from bytes in memory, which must outlive the file.
std::unique_ptr<VideoFile> VideoOpenMemory(const uint8_t* data, size_t size, const VideoOpenOptions& options);
// The last open or decode failure of this thread ("" when none).
const char* VideoGetError();

}  // namespace platform
