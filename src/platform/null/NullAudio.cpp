/*
 * Simulates an audio device without sound: buffers and sources live in maps keyed by handle, and
 * time passes only when Advance is called. Buffers are created, filled and then either set on a
 * source or queued on it; Advance moves playing sources forward, and played queue entries wait
 * until they are unqueued. One recursive mutex guards this state in the methods defined here,
 * apart from the two private helpers, which rely on their caller's lock. Handles for buffers and
 * sources come from one counter that starts at 1, so 0 can mean failure or no buffer.
 */
#include "platform/null/NullAudio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

using Lock = std::lock_guard<std::recursive_mutex>;

bool NullAudio::OpenOutput(const AudioOutputConfig& config) {
    Lock lock(m_Mutex);
    // A second open without a close fails and leaves the first configuration in place.
    if (!m_bHasDevice || m_bOpen) return false;
    m_bOpen = true;
    m_Config = config;
    return true;
}

void NullAudio::CloseOutput() {
    Lock lock(m_Mutex);
    // Closing drops all buffers and sources but leaves the handle counter alone, so handles from
    // before the close are not given out again after a reopen. Settings such as master gain and
    // speaker layout also stay.
    m_Sources.clear();
    m_Buffers.clear();
    m_bOpen = false;
}

bool NullAudio::IsOutputOpen() const {
    Lock lock(m_Mutex);
    return m_bOpen;
}

uint32_t NullAudio::OutputRate() const {
    Lock lock(m_Mutex);
    return m_bOpen ? m_Config.sampleRate : 0;
}

void NullAudio::BeginBatch() {
    Lock lock(m_Mutex);
    ++m_iBatchDepth;
}

void NullAudio::EndBatch() {
    Lock lock(m_Mutex);
    // Only the end that closes the outermost batch is counted: two begins followed by two ends add
    // one to m_uiBatches. An end without a begin is ignored, so the depth never falls below zero
    // here.
    if (m_iBatchDepth > 0 && --m_iBatchDepth == 0) ++m_uiBatches;
}

void NullAudio::SetMasterGain(float gain) {
    Lock lock(m_Mutex);
    m_fMasterGain = gain;
}

void NullAudio::SetSpeakerLayout(uint32_t layout) {
    Lock lock(m_Mutex);
    if (m_bOpen) m_uiSpeakerLayout = layout;
}

uint32_t NullAudio::GetSpeakerLayout() const {
    Lock lock(m_Mutex);
    return m_uiSpeakerLayout;
}

bool NullAudio::SetEnvironment(const float params[12]) {
    Lock lock(m_Mutex);
    // The values are stored and the set is counted even when the answer is false, so a test can
    // see what was asked for on a device without environment support.
    std::memcpy(m_afEnvironment, params, sizeof m_afEnvironment);
    ++m_uiEnvironmentSets;
    return m_bOpen && m_bHasEnvironment;
}

uint32_t NullAudio::CreateBuffer() {
    Lock lock(m_Mutex);
    if (!m_bOpen) return 0;
    const uint32_t id = m_uiNextHandle++;
    m_Buffers[id] = Buffer();
    return id;
}

bool NullAudio::FillBuffer(uint32_t buffer, const int16_t* samples, uint32_t frames, uint32_t channels, uint32_t rate) {
    Lock lock(m_Mutex);
    auto it = m_Buffers.find(buffer);
    if (it == m_Buffers.end() || (channels != 1 && channels != 2) || rate == 0) return false;
    // The caller must supply frames * channels values: 100 frames in 2 channels are 200 samples.
    // Widening before the multiplication keeps large counts from wrapping at 32 bits. The samples
    // are copied, so the caller's array is free afterwards.
    it->second.samples.assign(samples, samples + static_cast<size_t>(frames) * channels);
    it->second.frames = frames;
    it->second.channels = channels;
    it->second.rate = rate;
    return true;
}

void NullAudio::DestroyBuffer(uint32_t buffer) {
    Lock lock(m_Mutex);
    m_Buffers.erase(buffer);
}

uint32_t NullAudio::CreateSource() {
    Lock lock(m_Mutex);
    // Fails while the output is closed or when m_uiMaxSources sources already exist; destroying
    // one makes room again.
    if (!m_bOpen || m_Sources.size() >= m_uiMaxSources) return 0;
    const uint32_t id = m_uiNextHandle++;
    m_Sources[id] = Source();
    return id;
}

void NullAudio::DestroySource(uint32_t source) {
    Lock lock(m_Mutex);
    m_Sources.erase(source);
}

// Takes no lock itself. The pointer stays valid while other sources come and go, because map nodes
// don't move, but not past the erasing of this source, so it must be used under the caller's lock.
NullAudio::Source* NullAudio::FindSource(uint32_t source) {
    auto it = m_Sources.find(source);
    return it == m_Sources.end() ? nullptr : &it->second;
}

void NullAudio::SourceSetBuffer(uint32_t source, uint32_t buffer) {
    Lock lock(m_Mutex);
    if (Source* s = FindSource(source)) {
        // A static buffer and a queue exclude each other, so the queue and its progress go. The
        // play state is left as it was.
        s->buffer = buffer;
        s->queue.clear();
        s->processed = 0;
        s->offset = 0.0;
    }
}

void NullAudio::SourcePlay(uint32_t source) {
    Lock lock(m_Mutex);
    if (Source* s = FindSource(source)) {
        // A stopped source starts again from the beginning; a paused one goes on.
        if (s->state == AudioSourceState::Stopped) s->offset = 0.0;
        s->state = AudioSourceState::Playing;
        ++s->plays;
    }
}

void NullAudio::SourcePause(uint32_t source) {
    Lock lock(m_Mutex);
    // Only a playing source can be paused; on one that is initial or stopped the call does
    // nothing.
    if (Source* s = FindSource(source); s && s->state == AudioSourceState::Playing) s->state = AudioSourceState::Paused;
}

void NullAudio::SourceStop(uint32_t source) {
    Lock lock(m_Mutex);
    if (Source* s = FindSource(source)) {
        s->state = AudioSourceState::Stopped;
        // Counting the whole queue as processed lets SourceUnqueueProcessed hand back every buffer
        // after a stop.
        s->processed = static_cast<uint32_t>(s->queue.size());  // a stopped queue has played out
        s->offset = 0.0;
    }
}

AudioSourceState NullAudio::SourceGetState(uint32_t source) {
    Lock lock(m_Mutex);
    Source* s = FindSource(source);
    return s ? s->state : AudioSourceState::Initial;
}

// A queued source counts its offset from the oldest buffer still queued, played or not,
// as a device does.
void NullAudio::SourceSetOffset(uint32_t source, uint32_t frames) {
    Lock lock(m_Mutex);
    Source* s = FindSource(source);
    if (!s) return;
    if (s->queue.empty()) {
        s->offset = frames;
        return;
    }
    uint32_t index = 0;
    // Whole buffers are skipped while the position lies beyond them. With 100 and 200 frames
    // queued, frame 150 gives index 1 and offset 50. The loop stops at the last entry, so index
    // always names a queued buffer.
    while (index + 1 < s->queue.size() && frames >= m_Buffers[s->queue[index]].frames) {
        frames -= m_Buffers[s->queue[index]].frames;
        ++index;
    }
    s->processed = index;
    s->offset = frames;
}

uint32_t NullAudio::SourceGetOffset(uint32_t source) {
    Lock lock(m_Mutex);
    Source* s = FindSource(source);
    if (!s) return 0;
    double frames = s->offset;
    // Adds back the played buffers still in the queue, the reverse of SourceSetOffset: 50 frames
    // into the second buffer after one of 100 reads as 150. Once the first is unqueued the same
    // spot reads as 50.
    for (uint32_t i = 0; i < s->processed && i < s->queue.size(); ++i) frames += m_Buffers[s->queue[i]].frames;
    return static_cast<uint32_t>(frames);
}

void NullAudio::SourceSetGain(uint32_t source, float gain) {
    Lock lock(m_Mutex);
    if (Source* s = FindSource(source)) s->gain = gain;
}

void NullAudio::SourceSetPitch(uint32_t source, float pitch) {
    Lock lock(m_Mutex);
    if (Source* s = FindSource(source)) s->pitch = pitch;
}

void NullAudio::SourceSetLooping(uint32_t source, bool looping) {
    Lock lock(m_Mutex);
    if (Source* s = FindSource(source)) s->looping = looping;
}

void NullAudio::SourceSetRelative(uint32_t source, bool relative) {
    Lock lock(m_Mutex);
    if (Source* s = FindSource(source)) s->relative = relative;
}

void NullAudio::SourceSetPosition(uint32_t source, const float xyz[3]) {
    Lock lock(m_Mutex);
    if (Source* s = FindSource(source)) std::copy(xyz, xyz + 3, s->position);
}

void NullAudio::SourceSetVelocity(uint32_t source, const float xyz[3]) {
    Lock lock(m_Mutex);
    if (Source* s = FindSource(source)) std::copy(xyz, xyz + 3, s->velocity);
}

void NullAudio::SourceSetDistances(uint32_t source, float reference, float rolloffEnd, float maximum) {
    Lock lock(m_Mutex);
    if (Source* s = FindSource(source)) {
        s->reference = reference;
        s->rolloffEnd = rolloffEnd;
        s->maximum = maximum;
    }
}

bool NullAudio::SourceQueueBuffer(uint32_t source, uint32_t buffer) {
    Lock lock(m_Mutex);
    Source* s = FindSource(source);
    if (!s || !m_Buffers.count(buffer)) return false;
    // Handle 0 is never given to a buffer, so a source whose queue is later emptied finds no
    // static buffer and stops at the next Advance.
    s->buffer = 0;
    s->queue.push_back(buffer);
    return true;
}

uint32_t NullAudio::SourceUnqueueProcessed(uint32_t source, uint32_t* buffers, uint32_t max) {
    Lock lock(m_Mutex);
    Source* s = FindSource(source);
    if (!s) return 0;
    uint32_t n = 0;
    while (n < max && s->processed > 0 && !s->queue.empty()) {
        buffers[n++] = s->queue.front();
        s->queue.pop_front();
        // processed is also the index of the buffer now playing, so it must drop with each one
        // taken from the front. The buffer being played is not counted in it and stays queued.
        --s->processed;
    }
    return n;
}

uint32_t NullAudio::SourceQueuedCount(uint32_t source) {
    Lock lock(m_Mutex);
    Source* s = FindSource(source);
    return s ? static_cast<uint32_t>(s->queue.size()) : 0;
}

void NullAudio::ListenerSet(const float position[3], const float velocity[3], const float at[3], const float up[3]) {
    Lock lock(m_Mutex);
    std::copy(position, position + 3, m_afListenerPosition);
    std::copy(velocity, velocity + 3, m_afListenerVelocity);
    std::copy(at, at + 3, m_afListenerAt);
    std::copy(up, up + 3, m_afListenerUp);
}

void NullAudio::SetDopplerFactor(float factor) {
    Lock lock(m_Mutex);
    m_fDoppler = factor;
}

// Moves one source forward under the lock held by Advance. A source with an empty queue plays its
// static buffer, otherwise the queue is played; looping matters only for the static buffer.
void NullAudio::AdvanceSource(Source& s, double seconds) {
    if (s.state != AudioSourceState::Playing) return;
    if (s.queue.empty()) {
        auto it = m_Buffers.find(s.buffer);
        if (it == m_Buffers.end() || it->second.frames == 0) {
            s.state = AudioSourceState::Stopped;
            return;
        }
        const Buffer& b = it->second;
        s.offset += seconds * b.rate * s.pitch;
        if (s.offset >= b.frames) {
            if (s.looping) {
                // The remainder keeps the overshoot, even across several rounds: a looping buffer
                // of 1000 frames at 1000 Hz and pitch 1, advanced 2.5 seconds from the start, ends
                // at frame 500.
                s.offset = std::fmod(s.offset, static_cast<double>(b.frames));
            } else {
                s.offset = 0.0;
                s.state = AudioSourceState::Stopped;
            }
        }
        return;
    }
    // Spends the time buffer by buffer. With two buffers of 1000 frames at 1000 Hz and pitch 1,
    // 1.5 seconds use up the first and leave processed at 1 and offset at 500.
    double left = seconds;
    while (left > 0.0) {
        if (s.processed >= s.queue.size()) {
            s.state = AudioSourceState::Stopped;  // ran dry
            s.offset = 0.0;
            return;
        }
        const Buffer& b = m_Buffers[s.queue[s.processed]];
        // The floor of one frame per second keeps the division below valid when the pitch or the
        // buffer's rate is zero.
        const double rate = std::max(1.0, b.rate * static_cast<double>(s.pitch));
        const double remaining = (b.frames - s.offset) / rate;
        // When the time ends exactly with a buffer, that buffer counts as processed. If it was the
        // last, the source still reads as playing until the next Advance with time to spend finds
        // the queue dry.
        if (remaining > left) {
            s.offset += left * rate;
            return;
        }
        left -= remaining;
        s.offset = 0.0;
        ++s.processed;
    }
}

void NullAudio::Advance(double seconds) {
    Lock lock(m_Mutex);
    for (auto& [id, s] : m_Sources) AdvanceSource(s, seconds);
}

bool NullAudio::GetSource(uint32_t source, Source* out) const {
    Lock lock(m_Mutex);
    auto it = m_Sources.find(source);
    if (it == m_Sources.end()) return false;
    *out = it->second;
    return true;
}

bool NullAudio::GetBuffer(uint32_t buffer, Buffer* out) const {
    Lock lock(m_Mutex);
    auto it = m_Buffers.find(buffer);
    if (it == m_Buffers.end()) return false;
    *out = it->second;
    return true;
}

size_t NullAudio::SourceCount() const {
    Lock lock(m_Mutex);
    return m_Sources.size();
}

size_t NullAudio::BufferCount() const {
    Lock lock(m_Mutex);
    return m_Buffers.size();
}

// Puts the fields back to their initial values from the header, including the device traits a test
// may have changed, so the two must be kept in step. The mutex can't be assigned, which rules out
// replacing the whole object. Handles start at 1 again, so those from before the reset may be
// given out anew.
void NullAudio::Reset() {
    Lock lock(m_Mutex);
    m_bOpen = false;
    m_Config = AudioOutputConfig();
    m_uiNextHandle = 1;
    m_Buffers.clear();
    m_Sources.clear();
    m_bHasDevice = true;
    m_uiMaxSources = 32;
    m_bHasEnvironment = true;
    m_fMasterGain = 1.0f;
    m_uiSpeakerLayout = 1;
    std::fill(std::begin(m_afEnvironment), std::end(m_afEnvironment), 0.0f);
    m_uiEnvironmentSets = 0;
    m_iBatchDepth = 0;
    m_uiBatches = 0;
    for (float* v : {m_afListenerPosition, m_afListenerVelocity, m_afListenerAt, m_afListenerUp}) std::fill(v, v + 3, 0.0f);
    m_fDoppler = 1.0f;
}

}  // namespace platform
