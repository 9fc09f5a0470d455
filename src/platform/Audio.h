#pragma once
// The sound output device: one output at a time, with sources (voices) that play a buffer
// or a queue of buffers in 3D around one listener. The audio kit (platform/audio/) builds
// its output device, voices, listener and stream players on these calls; nothing above
// src/platform calls them directly.
//
// Positions, velocities and the listener's axes are left-handed: x right, y up, z ahead of a
// listener that looks along +z.
//
// Handles are nonzero; 0 means none or failure. Every call is safe on a closed output and
// on a handle already destroyed (it does nothing, or answers 0 / false). Calls may come
// from the main thread and from the kit's stream worker at once.
#include <cstdint>

namespace platform {

struct AudioOutputConfig {
    // Loopback: nothing reaches a speaker; the mix is rendered on demand by RenderLoopback,
    // as 32-bit float samples, for tests and offline rendering.
    bool loopback = false;
    uint32_t sampleRate = 44100;  // loopback only; a device picks its own
    uint32_t channels = 2;        // loopback only: 1 or 2
};

enum class AudioSourceState : uint8_t { Initial, Playing, Paused, Stopped };

class Audio {
public:
    virtual ~Audio() = default;
    // True when the default output device can be opened.
    virtual bool ProbeOutputDevice() = 0;

    // Opens the output; false when no device (or no loopback renderer) is there.
    virtual bool OpenOutput(const AudioOutputConfig& config) { (void)config; return false; }
    // Destroys every source and buffer still alive, then closes the device.
    virtual void CloseOutput() {}
    virtual bool IsOutputOpen() const { return false; }
    // How many sources the device can play at once.
    virtual uint32_t MaxSources() const { return 0; }
    virtual uint32_t OutputRate() const { return 0; }
    // Changes between Begin and End reach the mix together.
    virtual void BeginBatch() {}
    virtual void EndBatch() {}
    virtual void SetMasterGain(float gain) { (void)gain; }
    // Speaker layout of the kit (1 stereo, 2 mono, 3 headphones, 4 surround, 5 5.1,
    // 6 7.1); the device applies what it can and remembers the rest.
    virtual void SetSpeakerLayout(uint32_t layout) { (void)layout; }
    virtual uint32_t GetSpeakerLayout() const { return 1; }
    // Environment reverb: twelve parameters in the kit's order. False when the device
    // has no reverb; the parameters are then only kept.
    virtual bool SetEnvironment(const float params[12]) { (void)params; return false; }

    // Buffers hold 16-bit signed interleaved samples, 1 or 2 channels.
    virtual uint32_t CreateBuffer() { return 0; }
    virtual bool FillBuffer(uint32_t buffer, const int16_t* samples, uint32_t frames, uint32_t channels,
                            uint32_t rate) {
        (void)buffer, (void)samples, (void)frames, (void)channels, (void)rate;
        return false;
    }
    virtual void DestroyBuffer(uint32_t buffer) { (void)buffer; }

    // 0 when the device has no source left.
    virtual uint32_t CreateSource() { return 0; }
    virtual void DestroySource(uint32_t source) { (void)source; }
    // One static buffer (0 detaches it and clears the queue); the source must be stopped.
    virtual void SourceSetBuffer(uint32_t source, uint32_t buffer) { (void)source, (void)buffer; }
    virtual void SourcePlay(uint32_t source) { (void)source; }
    virtual void SourcePause(uint32_t source) { (void)source; }
    virtual void SourceStop(uint32_t source) { (void)source; }
    virtual AudioSourceState SourceGetState(uint32_t source) { (void)source; return AudioSourceState::Initial; }
    // Frames from the start of the static buffer, or of the oldest queued buffer.
    virtual void SourceSetOffset(uint32_t source, uint32_t frames) { (void)source, (void)frames; }
    virtual uint32_t SourceGetOffset(uint32_t source) { (void)source; return 0; }
    virtual void SourceSetGain(uint32_t source, float gain) { (void)source, (void)gain; }
    // Playback rate factor (1 = the buffer's own rate).
    virtual void SourceSetPitch(uint32_t source, float pitch) { (void)source, (void)pitch; }
    virtual void SourceSetLooping(uint32_t source, bool looping) { (void)source, (void)looping; }
    // Relative sources sit at the listener (2D); others are placed in the world.
    virtual void SourceSetRelative(uint32_t source, bool relative) { (void)source, (void)relative; }
    virtual void SourceSetPosition(uint32_t source, const float xyz[3]) { (void)source, (void)xyz; }
    virtual void SourceSetVelocity(uint32_t source, const float xyz[3]) { (void)source, (void)xyz; }
    // Full gain up to reference, silent from maximum on.
    virtual void SourceSetDistances(uint32_t source, float reference, float rolloffEnd, float maximum) {
        (void)source, (void)reference, (void)rolloffEnd, (void)maximum;
    }
    // Streaming: buffers queued behind each other play without a gap.
    virtual bool SourceQueueBuffer(uint32_t source, uint32_t buffer) { (void)source, (void)buffer; return false; }
    // Takes back up to max buffers that have played; answers how many.
    virtual uint32_t SourceUnqueueProcessed(uint32_t source, uint32_t* buffers, uint32_t max) {
        (void)source, (void)buffers, (void)max;
        return 0;
    }
    virtual uint32_t SourceQueuedCount(uint32_t source) { (void)source; return 0; }

    // at and up are unit vectors.
    virtual void ListenerSet(const float position[3], const float velocity[3], const float at[3], const float up[3]) {
        (void)position, (void)velocity, (void)at, (void)up;
    }
    virtual void SetDopplerFactor(float factor) { (void)factor; }

    // Loopback outputs only: mixes the next frames into out (channels floats per frame).
    virtual bool RenderLoopback(float* out, uint32_t frames) { (void)out, (void)frames; return false; }
};

}  // namespace platform
