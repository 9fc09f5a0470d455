#pragma once
#include <memory>
#include <mutex>

#include "platform/Audio.h"
#include "platform/Platform.h"

namespace platform {

// The audio stand-in over OpenAL Soft. One context, current for the whole process, so the
// kit's stream worker calls in as the main thread does; one mutex keeps every AL call and
// the handle tables together (AL's error state is per context, not per thread).
class RealAudio : public Audio {
public:
    RealAudio();
    ~RealAudio() override;
    RealAudio(const RealAudio&) = delete;
    RealAudio& operator=(const RealAudio&) = delete;

    bool ProbeOutputDevice() override;

    bool OpenOutput(const AudioOutputConfig& config) override;
    void CloseOutput() override;
    bool IsOutputOpen() const override;
    uint32_t MaxSources() const override;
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

    bool RenderLoopback(float* out, uint32_t frames) override;

private:
    struct Output;  // the device, its context and the live handles

    void CloseLocked();

    mutable std::mutex m_Mutex;
    std::unique_ptr<Output> m_Output;
    // Handles count on across outputs, so one left over from a closed output never
    // names an object of the next.
    uint32_t m_uiNextHandle = 1;
    uint32_t m_uiSpeakerLayout = 1;
    float m_afEnvironment[12] = {};
};

}  // namespace platform
