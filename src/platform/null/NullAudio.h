#pragma once
// The silent audio twin: it keeps every buffer, source and listener setting the kit gives
// it, and plays on a clock the test turns (Advance), so voices end, loop and drain their
// queues as they would on a device.
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/Audio.h"

namespace platform {

class NullAudio : public Audio {
public:
    struct Buffer {
        std::vector<int16_t> samples;
        uint32_t frames = 0;
        uint32_t channels = 0;
        uint32_t rate = 0;
    };
    struct Source {
        uint32_t buffer = 0;
        std::deque<uint32_t> queue;  // oldest first; the first is the one playing
        uint32_t processed = 0;      // played buffers at the front of the queue
        AudioSourceState state = AudioSourceState::Initial;
        double offset = 0.0;  // frames into the static buffer or the queued buffer now playing
        float gain = 1.0f;
        float pitch = 1.0f;
        bool looping = false;
        bool relative = false;
        float position[3] = {};
        float velocity[3] = {};
        float reference = 1.0f, rolloffEnd = 0.0f, maximum = 0.0f;
        uint32_t plays = 0;  // SourcePlay calls
    };

    bool ProbeOutputDevice() override { return m_bHasDevice; }
    bool OpenOutput(const AudioOutputConfig& config) override;
    void CloseOutput() override;
    bool IsOutputOpen() const override;
    uint32_t MaxSources() const override { return m_uiMaxSources; }
    uint32_t OutputRate() const override;
    void BeginBatch() override;
    void EndBatch() override;
    void SetMasterGain(float gain) override;
    void SetSpeakerLayout(uint32_t layout) override;
    uint32_t GetSpeakerLayout() const override;
    bool SetEnvironment(const float params[12]) override;

    uint32_t CreateBuffer() override;
    bool FillBuffer(uint32_t buffer, const int16_t* samples, uint32_t frames, uint32_t channels, uint32_t rate) override;
    void DestroyBuffer(uint32_t buffer) override;

    uint32_t CreateSource() override;
    void DestroySource(uint32_t source) override;
    void SourceSetBuffer(uint32_t source, uint32_t buffer) override;
    void SourcePlay(uint32_t source) override;
    void SourcePause(uint32_t source) override;
    void SourceStop(uint32_t source) override;
    AudioSourceState SourceGetState(uint32_t source) override;
    void SourceSetOffset(uint32_t source, uint32_t frames) override;
    uint32_t SourceGetOffset(uint32_t source) override;
    void SourceSetGain(uint32_t source, float gain) override;
    void SourceSetPitch(uint32_t source, float pitch) override;
    void SourceSetLooping(uint32_t source, bool looping) override;
    void SourceSetRelative(uint32_t source, bool relative) override;
    void SourceSetPosition(uint32_t source, const float xyz[3]) override;
    void SourceSetVelocity(uint32_t source, const float xyz[3]) override;
    void SourceSetDistances(uint32_t source, float reference, float rolloffEnd, float maximum) override;
    bool SourceQueueBuffer(uint32_t source, uint32_t buffer) override;
    uint32_t SourceUnqueueProcessed(uint32_t source, uint32_t* buffers, uint32_t max) override;
    uint32_t SourceQueuedCount(uint32_t source) override;

    void ListenerSet(const float position[3], const float velocity[3], const float at[3], const float up[3]) override;
    void SetDopplerFactor(float factor) override;

    // Plays every playing source for the time: static buffers end or loop, queues drain
    // (a source whose queue runs dry stops, as a starved device source does).
    void Advance(double seconds);
    // Copies of what the kit set, for the tests; empty optional-like answers when unknown.
    bool GetSource(uint32_t source, Source* out) const;
    bool GetBuffer(uint32_t buffer, Buffer* out) const;
    size_t SourceCount() const;
    size_t BufferCount() const;
    void Reset();

    // What the tests want the device to be.
    bool m_bHasDevice = true;
    uint32_t m_uiMaxSources = 32;
    bool m_bHasEnvironment = true;

    // What the kit did (read under no lock only while no other thread plays).
    float m_fMasterGain = 1.0f;
    uint32_t m_uiSpeakerLayout = 1;
    float m_afEnvironment[12] = {};
    uint32_t m_uiEnvironmentSets = 0;
    int m_iBatchDepth = 0;
    uint32_t m_uiBatches = 0;
    float m_afListenerPosition[3] = {}, m_afListenerVelocity[3] = {}, m_afListenerAt[3] = {}, m_afListenerUp[3] = {};
    float m_fDoppler = 1.0f;

private:
    Source* FindSource(uint32_t source);
    void AdvanceSource(Source& s, double seconds);

    mutable std::recursive_mutex m_Mutex;
    bool m_bOpen = false;
    AudioOutputConfig m_Config;
    uint32_t m_uiNextHandle = 1;
    std::map<uint32_t, Buffer> m_Buffers;
    std::map<uint32_t, Source> m_Sources;
};

}  // namespace platform
