/*
 * Plays sound through OpenAL, giving callers its own integer handles in place of AL names.
 * OpenOutput builds an Output with device, context, extension entry points and reverb, and
 * CloseLocked takes it apart again; in between, a call locks m_Mutex, looks up its handle and
 * makes the context current before it touches AL. Where success is reported, AL's error flag is
 * cleared before the call and read after it. A destroyed buffer loses its handle at once, while
 * its AL name may wait in the orphan list until a source lets it go.
 */
#include "platform/real/RealAudio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/real/ReverbSettings.h"

namespace platform {

namespace {

using RealAudioLock = std::lock_guard<std::mutex>;

// AL returns an untyped pointer, so the caller names the function type. A missing function comes
// back as null and has to be tested for.
template <typename F>
F AlProc(const char* name) {
    return reinterpret_cast<F>(alGetProcAddress(name));
}

// A null device finds functions that are needed before any device is open, as the loopback set is.
template <typename F>
F AlcProc(ALCdevice* device, const char* name) {
    return reinterpret_cast<F>(alcGetProcAddress(device, name));
}

// Negative or not-a-number values are refused by AL as a whole call; they become 0.
float AlNonNegative(float value) { return value >= 0.0f ? value : 0.0f; }

// One infinite or not-a-number component rejects the whole vector, and the setters then leave the
// previous value in AL.
bool AlFinite3(const float v[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

}  // namespace

// Lives as long as one opened device; a null m_Output means closed. It has no destructor that
// releases AL objects, so whoever drops it must close the device and context first.
struct RealAudio::Output {
    struct Source {
        // The name AL gave, which differs from the handle that callers hold.
        ALuint name = 0;
        bool relative = false;
        float maximum = 0.0f;  // kept; the mix is silent from the roll-off end already
    };

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    // True when samples are fetched through RenderLoopback instead of going to a sound device.
    bool loopback = false;
    uint32_t rate = 0;
    uint32_t maxSources = 32;
    // Open BeginBatch calls; just the outermost pair reaches AL.
    int batchDepth = 0;

    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    // These two are either both set or both null.
    LPALDEFERUPDATESSOFT deferUpdates = nullptr;
    LPALPROCESSUPDATESSOFT processUpdates = nullptr;

    // Reverb: one effect in one slot that every world source sends to. reverbType is
    // AL_EFFECT_NULL when the device has none.
    ALenum reverbType = AL_EFFECT_NULL;
    // For the effect and the slot, 0 means that none was made, and CloseLocked then skips it.
    ALuint effect = 0;
    ALuint slot = 0;
    LPALGENEFFECTS genEffects = nullptr;
    LPALDELETEEFFECTS deleteEffects = nullptr;
    LPALEFFECTI effecti = nullptr;
    LPALEFFECTF effectf = nullptr;
    LPALGENAUXILIARYEFFECTSLOTS genSlots = nullptr;
    LPALDELETEAUXILIARYEFFECTSLOTS deleteSlots = nullptr;
    LPALAUXILIARYEFFECTSLOTI sloti = nullptr;

    // This map and the next mirror each other and must change together. The reverse one turns AL
    // names from a finished queue back into handles.
    std::unordered_map<uint32_t, ALuint> buffers;
    std::unordered_map<ALuint, uint32_t> bufferHandles;
    std::unordered_map<uint32_t, Source> sources;
    // Buffers the kit let go while a source still held them; deleted once free.
    std::vector<ALuint> orphans;

    // Another output (a second RealAudio) may have taken the process-wide context.
    void MakeCurrent() const {
        if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    }
    // The pointer holds until that source is erased, since an unordered_map does not move its
    // elements when it grows.
    Source* FindSource(uint32_t handle) {
        auto it = sources.find(handle);
        return it == sources.end() ? nullptr : &it->second;
    }
    // Runs f on a live source with this context current; AL's complaints are dropped.
    template <typename F>
    void OnSource(uint32_t handle, F&& f) {
        // An unknown handle is skipped without a word and f does not run.
        if (Source* s = FindSource(handle)) {
            MakeCurrent();
            f(*s);
            alGetError();
        }
    }
    ALuint FindBuffer(uint32_t handle) const {
        auto it = buffers.find(handle);
        return it == buffers.end() ? 0 : it->second;
    }
    void ReapOrphans() {
        std::erase_if(orphans, [](ALuint name) {
            // Clears an older error first. Otherwise a delete that worked would look refused, and
            // its dead name would stay in the list for good.
            alGetError();
            alDeleteBuffers(1, &name);
            return alGetError() == AL_NO_ERROR;
        });
    }
    void ConnectSend(const Source& s) const {
        if (reverbType == AL_EFFECT_NULL) return;
        // Send 0 is the single send asked for in OpenOutput. A relative source gets the null slot,
        // so it stays dry.
        alSource3i(s.name, AL_AUXILIARY_SEND_FILTER, s.relative ? AL_EFFECTSLOT_NULL : static_cast<ALint>(slot), 0,
                   AL_FILTER_NULL);
        alGetError();
    }
    // Needs the new context current. If any step fails, reverbType stays AL_EFFECT_NULL and the
    // output works without reverb; whatever was made by then is deleted by CloseLocked.
    void SetUpReverb() {
        genEffects = AlProc<LPALGENEFFECTS>("alGenEffects");
        deleteEffects = AlProc<LPALDELETEEFFECTS>("alDeleteEffects");
        effecti = AlProc<LPALEFFECTI>("alEffecti");
        effectf = AlProc<LPALEFFECTF>("alEffectf");
        genSlots = AlProc<LPALGENAUXILIARYEFFECTSLOTS>("alGenAuxiliaryEffectSlots");
        deleteSlots = AlProc<LPALDELETEAUXILIARYEFFECTSLOTS>("alDeleteAuxiliaryEffectSlots");
        sloti = AlProc<LPALAUXILIARYEFFECTSLOTI>("alAuxiliaryEffectSloti");
        // One missing entry point rules out all of them, so later code need not test each pointer.
        if (!genEffects || !deleteEffects || !effecti || !effectf || !genSlots || !deleteSlots || !sloti) return;
        alGetError();
        genSlots(1, &slot);
        if (alGetError() != AL_NO_ERROR) {
            slot = 0;
            return;
        }
        genEffects(1, &effect);
        if (alGetError() != AL_NO_ERROR) {
            effect = 0;
            return;
        }
        // The EAX reverb takes every parameter of the set (the HF reference too).
        for (ALenum type : {AL_EFFECT_EAXREVERB, AL_EFFECT_REVERB}) {
            // A device without this effect type answers with an error, and the loop moves on to
            // the plain reverb.
            effecti(effect, AL_EFFECT_TYPE, type);
            if (alGetError() == AL_NO_ERROR) {
                reverbType = type;
                return;
            }
        }
    }
    // The caller has made sure that reverbType is not AL_EFFECT_NULL. Each row pairs the two
    // effects' names for one value, and a plain name of 0 marks a value that the plain reverb
    // lacks.
    void ApplyReverb(const ReverbSettings& r) const {
        const bool eax = reverbType == AL_EFFECT_EAXREVERB;
        const struct {
            ALenum eax, plain;
            float value;
        } values[] = {
            {AL_EAXREVERB_GAIN, AL_REVERB_GAIN, r.gain},
            {AL_EAXREVERB_GAINHF, AL_REVERB_GAINHF, r.gainHF},
            {AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, AL_REVERB_ROOM_ROLLOFF_FACTOR, r.roomRolloffFactor},
            {AL_EAXREVERB_DECAY_TIME, AL_REVERB_DECAY_TIME, r.decayTime},
            {AL_EAXREVERB_DECAY_HFRATIO, AL_REVERB_DECAY_HFRATIO, r.decayHFRatio},
            {AL_EAXREVERB_REFLECTIONS_GAIN, AL_REVERB_REFLECTIONS_GAIN, r.reflectionsGain},
            {AL_EAXREVERB_REFLECTIONS_DELAY, AL_REVERB_REFLECTIONS_DELAY, r.reflectionsDelay},
            {AL_EAXREVERB_LATE_REVERB_GAIN, AL_REVERB_LATE_REVERB_GAIN, r.lateReverbGain},
            {AL_EAXREVERB_LATE_REVERB_DELAY, AL_REVERB_LATE_REVERB_DELAY, r.lateReverbDelay},
            {AL_EAXREVERB_DIFFUSION, AL_REVERB_DIFFUSION, r.diffusion},
            {AL_EAXREVERB_DENSITY, AL_REVERB_DENSITY, r.density},
            {AL_EAXREVERB_HFREFERENCE, 0, r.hfReference},
        };
        for (const auto& v : values) {
            if (eax) effectf(effect, v.eax, v.value);
            else if (v.plain != 0) effectf(effect, v.plain, v.value);
        }
        // A slot takes an effect's values when the effect is loaded into it.
        sloti(slot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(effect));
    }
};

RealAudio::RealAudio() = default;

RealAudio::~RealAudio() { CloseOutput(); }

// The default device opens when there is something to play on: a sound card, or
// OpenAL's null back end when it is asked for.
bool RealAudio::ProbeOutputDevice() {
    // Opened just to see whether it works; no context is made and the device is closed again.
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return false;
    alcCloseDevice(device);
    return true;
}

bool RealAudio::OpenOutput(const AudioOutputConfig& config) {
    RealAudioLock lock(m_Mutex);
    // An open output is kept as it is; the caller must close it before opening with other
    // settings.
    if (m_Output) return false;
    // Built in a local and moved into m_Output as the last step, so a failure on the way leaves
    // the output closed.
    auto out = std::make_unique<Output>();
    std::vector<ALCint> attributes;
    if (config.loopback) {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
        // The rate must be positive and fit the signed integer that ALC takes.
        if ((config.channels != 1 && config.channels != 2) || config.sampleRate == 0 || config.sampleRate > INT_MAX)
            return false;
        auto openLoopback = AlcProc<LPALCLOOPBACKOPENDEVICESOFT>(nullptr, "alcLoopbackOpenDeviceSOFT");
        auto formatSupported = AlcProc<LPALCISRENDERFORMATSUPPORTEDSOFT>(nullptr, "alcIsRenderFormatSupportedSOFT");
        out->renderSamples = AlcProc<LPALCRENDERSAMPLESSOFT>(nullptr, "alcRenderSamplesSOFT");
        if (!openLoopback || !formatSupported || !out->renderSamples) return false;
        out->device = openLoopback(nullptr);
        if (!out->device) return false;
        const ALCint channels = config.channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT;
        const ALCint rate = static_cast<ALCint>(config.sampleRate);
        // Tested before the context is made, because a loopback context needs a format the device
        // can render. From here on, each failure has to close the device itself.
        if (!formatSupported(out->device, rate, channels, ALC_FLOAT_SOFT)) {
            alcCloseDevice(out->device);
            return false;
        }
        // Names and values alternate in this list. A loopback device has no format of its own, so
        // type, channels and rate are all given.
        attributes = {ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FORMAT_CHANNELS_SOFT, channels, ALC_FREQUENCY, rate};
        out->loopback = true;
    } else {
        out->device = alcOpenDevice(nullptr);
        if (!out->device) return false;
    }
    // Plain panning and no limiter: a sound placed left comes out left, at its own level.
    if (alcIsExtensionPresent(out->device, "ALC_SOFT_HRTF"))
        attributes.insert(attributes.end(), {ALC_HRTF_SOFT, ALC_FALSE});
    // The attribute has a meaning just where the extension exists, so the device is asked first.
    if (alcIsExtensionPresent(out->device, "ALC_SOFT_output_limiter"))
        attributes.insert(attributes.end(), {ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE});
    const bool efx = alcIsExtensionPresent(out->device, "ALC_EXT_EFX");
    // One send for each source is enough for the single reverb slot.
    if (efx) attributes.insert(attributes.end(), {ALC_MAX_AUXILIARY_SENDS, 1});
    // The zero ends the list for ALC, so it has to follow the last pair.
    attributes.push_back(0);

    out->context = alcCreateContext(out->device, attributes.data());
    if (!out->context || !alcMakeContextCurrent(out->context)) {
        // A context may exist that could not be made current; it goes before its device.
        if (out->context) alcDestroyContext(out->context);
        alcCloseDevice(out->device);
        return false;
    }
    ALCint value = 0;
    alcGetIntegerv(out->device, ALC_MONO_SOURCES, 1, &value);
    // The value stays 0 when the device gives no answer, and 32 is assumed then.
    out->maxSources = value > 0 ? static_cast<uint32_t>(value) : 32;
    value = 0;
    alcGetIntegerv(out->device, ALC_FREQUENCY, 1, &value);
    // Without an answer a loopback output reports the rate it was asked for, and a real device
    // reports 0 for unknown.
    out->rate = value > 0 ? static_cast<uint32_t>(value) : (out->loopback ? config.sampleRate : 0);

    // The distance model is state of the context, so it is set once here. SourceSetDistances
    // counts on this model.
    alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
    if (alIsExtensionPresent("AL_SOFT_deferred_updates")) {
        out->deferUpdates = AlProc<LPALDEFERUPDATESSOFT>("alDeferUpdatesSOFT");
        out->processUpdates = AlProc<LPALPROCESSUPDATESSOFT>("alProcessUpdatesSOFT");
        // One without the other is of no use, as updates held back could not be let through. With
        // both null, batches suspend the context instead.
        if (!out->deferUpdates || !out->processUpdates) out->deferUpdates = nullptr, out->processUpdates = nullptr;
    }
    // Comes after the context is current, since creating the slot and effect works on the current
    // context.
    if (efx) out->SetUpReverb();
    alGetError();
    m_Output = std::move(out);
    return true;
}

void RealAudio::CloseOutput() {
    RealAudioLock lock(m_Mutex);
    CloseLocked();
}

// The caller holds m_Mutex. CloseOutput takes the lock for it, and locking again here would hang,
// as the mutex is not recursive.
void RealAudio::CloseLocked() {
    if (!m_Output) return;
    Output& out = *m_Output;
    out.MakeCurrent();
    // Lets through the updates of a batch that was still open.
    if (out.batchDepth > 0 && out.processUpdates) out.processUpdates();
    // Sources first: a buffer still attached to one cannot be deleted.
    for (auto& [handle, s] : out.sources) {
        alSourceStop(s.name);
        alSourcei(s.name, AL_BUFFER, 0);
        alDeleteSources(1, &s.name);
    }
    // Buffers still in use by their handles join those already let go, so one sweep deletes both.
    for (auto& [handle, name] : out.buffers) out.orphans.push_back(name);
    out.ReapOrphans();
    if (out.slot) {
        // The slot drops its effect first, so neither is in use when it is deleted.
        out.sloti(out.slot, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
        out.deleteSlots(1, &out.slot);
    }
    if (out.effect) out.deleteEffects(1, &out.effect);
    alGetError();
    // The context must not be current when it is destroyed, and the device closes last, once no
    // context is left on it.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(out.context);
    alcCloseDevice(out.device);
    m_Output.reset();
}

bool RealAudio::IsOutputOpen() const {
    RealAudioLock lock(m_Mutex);
    return m_Output != nullptr;
}

uint32_t RealAudio::MaxSources() const {
    RealAudioLock lock(m_Mutex);
    return m_Output ? m_Output->maxSources : 0;
}

uint32_t RealAudio::OutputRate() const {
    RealAudioLock lock(m_Mutex);
    return m_Output ? m_Output->rate : 0;
}

void RealAudio::BeginBatch() {
    RealAudioLock lock(m_Mutex);
    if (!m_Output) return;
    Output& out = *m_Output;
    out.MakeCurrent();
    // Batches nest: the first call takes the depth from 0 to 1 and holds updates back, and a
    // second inside it just counts to 2.
    if (out.batchDepth++ > 0) return;
    if (out.deferUpdates) out.deferUpdates();
    else alcSuspendContext(out.context);
}

void RealAudio::EndBatch() {
    RealAudioLock lock(m_Mutex);
    // An end without a begin is ignored, which keeps the depth from falling below 0.
    if (!m_Output || m_Output->batchDepth == 0) return;
    Output& out = *m_Output;
    out.MakeCurrent();
    // Inner ends just count down; the changes take effect together at the outermost one.
    if (--out.batchDepth > 0) return;
    if (out.processUpdates) out.processUpdates();
    else alcProcessContext(out.context);
}

void RealAudio::SetMasterGain(float gain) {
    RealAudioLock lock(m_Mutex);
    if (!m_Output) return;
    m_Output->MakeCurrent();
    // A negative or not-a-number gain becomes silence.
    alListenerf(AL_GAIN, AlNonNegative(gain));
    alGetError();
}

void RealAudio::SetSpeakerLayout(uint32_t layout) {
    // The device's channels are fixed when it opens; the layout is only remembered.
    RealAudioLock lock(m_Mutex);
    // With no output open the old layout stays.
    if (m_Output) m_uiSpeakerLayout = layout;
}

uint32_t RealAudio::GetSpeakerLayout() const {
    RealAudioLock lock(m_Mutex);
    return m_uiSpeakerLayout;
}

bool RealAudio::SetEnvironment(const float params[12]) {
    RealAudioLock lock(m_Mutex);
    // Copied before the checks, so m_afEnvironment holds the latest set even when the call returns
    // false because there is no output or no reverb.
    std::memcpy(m_afEnvironment, params, sizeof m_afEnvironment);
    if (!m_Output || m_Output->reverbType == AL_EFFECT_NULL) return false;
    m_Output->MakeCurrent();
    // An error left by an earlier call would otherwise be taken for a failure of this one.
    alGetError();
    m_Output->ApplyReverb(ReverbFromEnvironment(params));
    return alGetError() == AL_NO_ERROR;
}

uint32_t RealAudio::CreateBuffer() {
    RealAudioLock lock(m_Mutex);
    if (!m_Output) return 0;
    Output& out = *m_Output;
    out.MakeCurrent();
    alGetError();
    ALuint name = 0;
    alGenBuffers(1, &name);
    if (alGetError() != AL_NO_ERROR || name == 0) return 0;
    // Buffers and sources draw from the same counter. Its numbers are kept apart from AL names
    // because AL may give a deleted name out again.
    const uint32_t handle = m_uiNextHandle++;
    out.buffers[handle] = name;
    out.bufferHandles[name] = handle;
    return handle;
}

bool RealAudio::FillBuffer(uint32_t buffer, const int16_t* samples, uint32_t frames, uint32_t channels,
                           uint32_t rate) {
    RealAudioLock lock(m_Mutex);
    if (!m_Output || (channels != 1 && channels != 2) || rate == 0 || rate > INT_MAX) return false;
    // The size in bytes must fit a signed int: for stereo the limit is INT_MAX / 4 = 536870911
    // frames, which makes 2147483644 bytes. No samples are needed when frames is 0.
    if (frames > static_cast<uint32_t>(INT_MAX) / (2 * channels) || (!samples && frames > 0)) return false;
    const ALuint name = m_Output->FindBuffer(buffer);
    if (!name) return false;
    m_Output->MakeCurrent();
    alGetError();
    // AL copies the samples, so the caller may free or reuse its array afterwards. AL refuses to
    // refill a buffer that a source still holds, and the result is then false.
    alBufferData(name, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples,
                 static_cast<ALsizei>(frames * channels * 2), static_cast<ALsizei>(rate));
    return alGetError() == AL_NO_ERROR;
}

void RealAudio::DestroyBuffer(uint32_t buffer) {
    RealAudioLock lock(m_Mutex);
    if (!m_Output) return;
    Output& out = *m_Output;
    const ALuint name = out.FindBuffer(buffer);
    if (!name) return;
    out.MakeCurrent();
    // The handle stops working here, even if a source goes on playing the sound. The AL name waits
    // among the orphans until it can be deleted.
    out.buffers.erase(buffer);
    out.bufferHandles.erase(name);
    out.orphans.push_back(name);
    out.ReapOrphans();
}

uint32_t RealAudio::CreateSource() {
    RealAudioLock lock(m_Mutex);
    if (!m_Output) return 0;
    Output& out = *m_Output;
    out.MakeCurrent();
    alGetError();
    Output::Source s;
    alGenSources(1, &s.name);
    // AL limits how many sources can exist, so callers must expect 0 here.
    if (alGetError() != AL_NO_ERROR || s.name == 0) return 0;
    // A new source is not relative, so it starts out connected to the reverb.
    out.ConnectSend(s);
    const uint32_t handle = m_uiNextHandle++;
    out.sources[handle] = s;
    return handle;
}

void RealAudio::DestroySource(uint32_t source) {
    RealAudioLock lock(m_Mutex);
    if (!m_Output) return;
    Output& out = *m_Output;
    Output::Source* s = out.FindSource(source);
    if (!s) return;
    out.MakeCurrent();
    alSourceStop(s->name);
    // Detaching releases the source's buffers, which is why the orphans are tried again at the
    // end.
    alSourcei(s->name, AL_BUFFER, 0);
    alDeleteSources(1, &s->name);
    alGetError();
    // The pointer s is dead after this line, so AL must be done with the source by now.
    out.sources.erase(source);
    out.ReapOrphans();
}

void RealAudio::SourceSetBuffer(uint32_t source, uint32_t buffer) {
    RealAudioLock lock(m_Mutex);
    if (!m_Output) return;
    Output& out = *m_Output;
    Output::Source* s = out.FindSource(source);
    // Buffer 0 means detach. Any other number without a buffer behind it leaves the source as it
    // was.
    const ALuint name = buffer ? out.FindBuffer(buffer) : 0;
    if (!s || (buffer && !name)) return;
    out.MakeCurrent();
    // AL changes the buffer of a stopped source only.
    ALint state = AL_INITIAL;
    alGetSourcei(s->name, AL_SOURCE_STATE, &state);
    // A paused source counts as in use too, so it is stopped as well.
    if (state == AL_PLAYING || state == AL_PAUSED) alSourceStop(s->name);
    alSourcei(s->name, AL_BUFFER, static_cast<ALint>(name));
    alGetError();
    // The buffer just replaced may have been destroyed earlier and can go now.
    out.ReapOrphans();
}

void RealAudio::SourcePlay(uint32_t source) {
    RealAudioLock lock(m_Mutex);
    if (m_Output) m_Output->OnSource(source, [](Output::Source& s) { alSourcePlay(s.name); });
}

void RealAudio::SourcePause(uint32_t source) {
    RealAudioLock lock(m_Mutex);
    if (m_Output) m_Output->OnSource(source, [](Output::Source& s) { alSourcePause(s.name); });
}

void RealAudio::SourceStop(uint32_t source) {
    RealAudioLock lock(m_Mutex);
    if (m_Output) m_Output->OnSource(source, [](Output::Source& s) { alSourceStop(s.name); });
}

// Initial is also the answer for an unknown source or a closed output, so callers cannot tell
// these apart from a source that has not played.
AudioSourceState RealAudio::SourceGetState(uint32_t source) {
    RealAudioLock lock(m_Mutex);
    if (!m_Output) return AudioSourceState::Initial;
    Output::Source* s = m_Output->FindSource(source);
    if (!s) return AudioSourceState::Initial;
    m_Output->MakeCurrent();
    ALint state = AL_INITIAL;
    alGetSourcei(s->name, AL_SOURCE_STATE, &state);
    alGetError();
    switch (state) {
        case AL_PLAYING: return AudioSourceState::Playing;
        case AL_PAUSED: return AudioSourceState::Paused;
        case AL_STOPPED: return AudioSourceState::Stopped;
        default: return AudioSourceState::Initial;
    }
}

// Past the end AL keeps the old offset.
void RealAudio::SourceSetOffset(uint32_t source, uint32_t frames) {
    RealAudioLock lock(m_Mutex);
    // AL takes a signed offset. Larger values are capped, so 3000000000 becomes 2147483647 and
    // does not turn negative.
    const ALint offset = static_cast<ALint>(std::min<uint32_t>(frames, INT_MAX));
    if (m_Output) m_Output->OnSource(source, [&](Output::Source& s) { alSourcei(s.name, AL_SAMPLE_OFFSET, offset); });
}

uint32_t RealAudio::SourceGetOffset(uint32_t source) {
    RealAudioLock lock(m_Mutex);
    if (!m_Output) return 0;
    Output::Source* s = m_Output->FindSource(source);
    if (!s) return 0;
    m_Output->MakeCurrent();
    ALint offset = 0;
    alGetSourcei(s->name, AL_SAMPLE_OFFSET, &offset);
    alGetError();
    return offset > 0 ? static_cast<uint32_t>(offset) : 0;
}

void RealAudio::SourceSetGain(uint32_t source, float gain) {
    RealAudioLock lock(m_Mutex);
    const float level = AlNonNegative(gain);
    if (m_Output) m_Output->OnSource(source, [&](Output::Source& s) { alSourcef(s.name, AL_GAIN, level); });
}

void RealAudio::SourceSetPitch(uint32_t source, float pitch) {
    RealAudioLock lock(m_Mutex);
    // Zero, negative and not-a-number pitches all fail this comparison and leave the old pitch,
    // unlike a bad gain, which becomes 0.
    if (m_Output && pitch > 0.0f)
        m_Output->OnSource(source, [&](Output::Source& s) { alSourcef(s.name, AL_PITCH, pitch); });
}

void RealAudio::SourceSetLooping(uint32_t source, bool looping) {
    RealAudioLock lock(m_Mutex);
    const ALint value = looping ? AL_TRUE : AL_FALSE;
    if (m_Output) m_Output->OnSource(source, [&](Output::Source& s) { alSourcei(s.name, AL_LOOPING, value); });
}

// Only sounds of the world reverberate.
void RealAudio::SourceSetRelative(uint32_t source, bool relative) {
    RealAudioLock lock(m_Mutex);
    if (!m_Output) return;
    m_Output->OnSource(source, [&](Output::Source& s) {
        // Stored before ConnectSend runs, since that reads it to choose between the reverb slot
        // and none.
        s.relative = relative;
        alSourcei(s.name, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE);
        m_Output->ConnectSend(s);
    });
}

namespace {

// The output's axes are left-handed (x right, y up, z ahead of an unturned listener);
// OpenAL's are right-handed, so z turns round on the way in.
struct Vec3 {
    // Wrapped in a struct because a function cannot return a plain array.
    float v[3];
};
// (1, 2, 3) becomes (1, 2, -3). The result is a temporary that lives until the end of the full
// expression, long enough for the AL call it is passed to.
Vec3 RightHanded(const float xyz[3]) { return {{xyz[0], xyz[1], -xyz[2]}}; }

}  // namespace

void RealAudio::SourceSetPosition(uint32_t source, const float xyz[3]) {
    RealAudioLock lock(m_Mutex);
    if (m_Output && AlFinite3(xyz))
        m_Output->OnSource(source, [&](Output::Source& s) { alSourcefv(s.name, AL_POSITION, RightHanded(xyz).v); });
}

void RealAudio::SourceSetVelocity(uint32_t source, const float xyz[3]) {
    RealAudioLock lock(m_Mutex);
    if (m_Output && AlFinite3(xyz))
        m_Output->OnSource(source, [&](Output::Source& s) { alSourcefv(s.name, AL_VELOCITY, RightHanded(xyz).v); });
}

// The linear clamped model is full up to the reference distance and, with roll-off 1,
// silent from the maximum distance on: that is the roll-off end.
void RealAudio::SourceSetDistances(uint32_t source, float reference, float rolloffEnd, float maximum) {
    RealAudioLock lock(m_Mutex);
    if (!m_Output) return;
    // A reference that is negative, infinite or not a number becomes 0.
    const float ref = std::isfinite(reference) ? AlNonNegative(reference) : 0.0f;
    // The end does not fall below the reference: with reference 10 and end 5 both are 10. A
    // non-finite end also falls back to the reference.
    const float end = std::isfinite(rolloffEnd) ? std::max(ref, rolloffEnd) : ref;
    m_Output->OnSource(source, [&](Output::Source& s) {
        alSourcef(s.name, AL_REFERENCE_DISTANCE, ref);
        // AL's maximum distance gets the roll-off end, not the maximum argument. With reference 10
        // and end 50, a source at 30 plays at 1 - (30 - 10) / (50 - 10) = 0.5.
        alSourcef(s.name, AL_MAX_DISTANCE, end);
        alSourcef(s.name, AL_ROLLOFF_FACTOR, 1.0f);
        s.maximum = maximum;
    });
}

bool RealAudio::SourceQueueBuffer(uint32_t source, uint32_t buffer) {
    RealAudioLock lock(m_Mutex);
    if (!m_Output) return false;
    Output& out = *m_Output;
    Output::Source* s = out.FindSource(source);
    const ALuint name = out.FindBuffer(buffer);
    // Unlike SourceSetBuffer, buffer 0 has no meaning here and is refused.
    if (!s || !name) return false;
    out.MakeCurrent();
    alGetError();
    // A source holding a static buffer lets it go before it takes a queue.
    ALint type = AL_UNDETERMINED;
    alGetSourcei(s->name, AL_SOURCE_TYPE, &type);
    if (type == AL_STATIC) alSourcei(s->name, AL_BUFFER, 0);
    // Joins the end of the queue. AL refuses a buffer whose format differs from those already
    // queued, and the call then returns false.
    alSourceQueueBuffers(s->name, 1, &name);
    return alGetError() == AL_NO_ERROR;
}

uint32_t RealAudio::SourceUnqueueProcessed(uint32_t source, uint32_t* buffers, uint32_t max) {
    RealAudioLock lock(m_Mutex);
    if (!m_Output || !buffers || max == 0) return 0;
    Output& out = *m_Output;
    Output::Source* s = out.FindSource(source);
    if (!s) return 0;
    out.MakeCurrent();
    alGetError();
    ALint type = AL_UNDETERMINED, processed = 0;
    alGetSourcei(s->name, AL_SOURCE_TYPE, &type);
    alGetSourcei(s->name, AL_BUFFERS_PROCESSED, &processed);
    // Just a streaming source has a queue to take buffers from.
    if (type != AL_STREAMING || processed <= 0) return 0;
    // Never asks for more than have finished, which AL would refuse as a whole: with 5 processed
    // and max 3 it takes 3, and the other 2 wait for the next call.
    std::vector<ALuint> names(std::min<uint32_t>(max, static_cast<uint32_t>(processed)));
    alSourceUnqueueBuffers(s->name, static_cast<ALsizei>(names.size()), names.data());
    if (alGetError() != AL_NO_ERROR) return 0;
    // Buffers the kit destroyed while queued have no handle any more; they are freed now.
    uint32_t n = 0;
    for (ALuint name : names) {
        auto it = out.bufferHandles.find(name);
        // Buffers without a handle are left out, so the result can be smaller than the number
        // unqueued: 3 taken off with one destroyed gives 2.
        if (it != out.bufferHandles.end()) buffers[n++] = it->second;
    }
    out.ReapOrphans();
    return n;
}

uint32_t RealAudio::SourceQueuedCount(uint32_t source) {
    RealAudioLock lock(m_Mutex);
    if (!m_Output) return 0;
    Output::Source* s = m_Output->FindSource(source);
    if (!s) return 0;
    m_Output->MakeCurrent();
    ALint type = AL_UNDETERMINED, queued = 0;
    alGetSourcei(s->name, AL_SOURCE_TYPE, &type);
    alGetSourcei(s->name, AL_BUFFERS_QUEUED, &queued);
    alGetError();
    // A source with a static buffer has no queue and reports 0.
    return type == AL_STREAMING && queued > 0 ? static_cast<uint32_t>(queued) : 0;
}

void RealAudio::ListenerSet(const float position[3], const float velocity[3], const float at[3], const float up[3]) {
    RealAudioLock lock(m_Mutex);
    if (!m_Output) return;
    m_Output->MakeCurrent();
    // Position and velocity are checked apart, so a bad value in one does not hold back the other.
    if (AlFinite3(position)) alListenerfv(AL_POSITION, RightHanded(position).v);
    if (AlFinite3(velocity)) alListenerfv(AL_VELOCITY, RightHanded(velocity).v);
    // AL takes both directions in one call, so a bad value in either keeps the old orientation.
    if (AlFinite3(at) && AlFinite3(up)) {
        // The z parts turn round as in RightHanded: looking along (0, 0, 1) becomes (0, 0, -1),
        // which is straight ahead in OpenAL.
        const float orientation[6] = {at[0], at[1], -at[2], up[0], up[1], -up[2]};
        alListenerfv(AL_ORIENTATION, orientation);
    }
    alGetError();
}

void RealAudio::SetDopplerFactor(float factor) {
    RealAudioLock lock(m_Mutex);
    if (!m_Output) return;
    m_Output->MakeCurrent();
    // An infinite or not-a-number factor becomes 1, AL's default, and a negative one becomes 0,
    // which turns the effect off.
    alDopplerFactor(std::isfinite(factor) ? AlNonNegative(factor) : 1.0f);
    alGetError();
}

bool RealAudio::RenderLoopback(float* out, uint32_t frames) {
    RealAudioLock lock(m_Mutex);
    // No context is made current here, because rendering works on the device it is given.
    if (!m_Output || !m_Output->loopback || !out || frames > INT_MAX) return false;
    // Writes interleaved floats in the channel count chosen at opening, so 480 stereo frames need
    // room for 960 floats. Asking for 0 frames succeeds without rendering.
    if (frames > 0) m_Output->renderSamples(m_Output->device, out, static_cast<ALCsizei>(frames));
    return true;
}

}  // namespace platform
