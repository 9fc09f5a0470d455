/*
 * Computes the sample's sounds from formulas and small tables, with no recorded audio, and packs
 * them as a wave dictionary and three stream files. The signal functions return 16-bit samples,
 * interleaved when stereo; these are stored as plain bytes or coded as ADPCM, then wrapped by
 * SoundDictionaryChunk or StreamFile. Signals meant for streams are sized to whole blocks
 * beforehand, because StreamFile joins segments without padding. The noise has a fixed seed and
 * identifiers come from names, so each build starts from the same values.
 */
#include "sample/content/formats/SampleSounds.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <numbers>
#include <string>
#include <utility>

#include "platform/audio/AudioBufferKind.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioFormat.h"
#include "writers/formats/AudioChunks.h"

namespace testdata {

// In the order of the dictionary's waves: SampleSoundDictionary picks these names by position, 0
// to 3.
const char* const kSampleWaveNames[kSampleWaveCount] = {"Tone", "Noise", "Chime", "Hum"};

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Frames in one music block. The division comes first and drops any remainder, so the block size
// has to be a multiple of 72.
constexpr uint32_t kMusicBlockFrames = kSampleMusicBlockSize / 72 * kAudioImaUnitFrames;
// Speech is mono with two bytes a sample, so a frame is two bytes.
constexpr uint32_t kSpeechBlockFrames = kSampleSpeechBlockSize / 2;

// Full scale is 1.0. Rounds to the nearest step and limits what goes beyond, so a peak flattens
// instead of wrapping to the other sign: 0.5 gives 16384, and 1.2 gives 32767.
int16_t Clamp16(double a_dValue) {
    return static_cast<int16_t>(std::clamp(std::lround(a_dValue * 32767.0), -32768L, 32767L));
}

// Rounds to the nearest whole frame: at a rate of 22050, 0.005 s is 110.25 frames and becomes 110.
uint32_t Frames(double a_dSeconds) { return static_cast<uint32_t>(std::lround(a_dSeconds * kSampleSoundRate)); }

// Rises and falls linearly over the given frames at either end, so a sound starts and
// stops at silence without a click.
double Fade(uint32_t a_ui32Frame, uint32_t a_ui32Length, uint32_t a_ui32In, uint32_t a_ui32Out) {
    // Where the two ramps overlap the lower gain wins. With a length of 1000, 20 frames in and 200
    // out, frame 10 gives 0.5 and frame 899, with 100 left, also gives 0.5. A ramp of zero frames
    // is skipped, so nothing divides by zero.
    double gain = 1.0;
    if (a_ui32Frame < a_ui32In) gain = static_cast<double>(a_ui32Frame) / a_ui32In;
    // Unsigned, so the frame must be below the length; otherwise this wraps to a huge count.
    uint32_t left = a_ui32Length - 1 - a_ui32Frame;
    if (left < a_ui32Out) gain = std::min(gain, static_cast<double>(left) / a_ui32Out);
    return gain;
}

// Writes the low byte first whatever the machine's own byte order. Going through uint16_t keeps
// the sign bits out of the shift: -2 is 0xFFFE and gives FE, FF.
std::vector<uint8_t> Le16(const std::vector<int16_t>& a_Samples) {
    std::vector<uint8_t> bytes;
    bytes.reserve(a_Samples.size() * 2);
    for (int16_t s : a_Samples) {
        auto u = static_cast<uint16_t>(s);
        bytes.push_back(static_cast<uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    return bytes;
}

// Takes interleaved samples. The buffer is sized for the frame count first, then cut to the number
// of bytes the encoder reports.
std::vector<uint8_t> Adpcm(const std::vector<int16_t>& a_Samples, uint32_t a_ui32Channels) {
    const auto frames = static_cast<uint32_t>(a_Samples.size() / a_ui32Channels);
    std::vector<uint8_t> bytes(AudioImaAdpcmBytesFor(frames, a_ui32Channels));
    bytes.resize(AudioEncodeImaAdpcm(a_Samples.data(), frames, a_ui32Channels, bytes.data()));
    return bytes;
}

// Noise from a linear congruential generator with a fixed seed, so each run yields the same
// samples. The 32-bit product is meant to wrap.
std::vector<int16_t> NoiseSignal() {
    const uint32_t frames = SampleWaveFrames(kSampleNoise);
    std::vector<int16_t> out(frames);
    uint32_t seed = 0x2545F491u;
    for (uint32_t i = 0; i < frames; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Uses the upper 24 bits, as the low bits of such a generator repeat after short periods.
        // The result lies from -1 up to just under 1.
        const double noise = static_cast<double>(seed >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
        out[i] = Clamp16(0.8 * noise * std::exp(-6.0 * i / frames) * Fade(i, frames, 20, 200));
    }
    return out;
}

// A stable identifier made from a name, so that every piece of a stream header that may
// carry one does.
AudioGuid NamedId(const std::string& a_Name) {
    // The 64-bit FNV-1a hash of the name. The cast to uint8_t stops a negative char from spreading
    // its sign over the upper bits.
    uint64_t hash = 0xCBF29CE484222325ull;
    for (char c : a_Name) hash = (hash ^ static_cast<uint8_t>(c)) * 0x100000001B3ull;
    AudioGuid id{static_cast<uint32_t>(hash), static_cast<uint16_t>(hash >> 32), static_cast<uint16_t>(hash >> 48), {}};
    // These eight bytes depend on the name's length alone, so names of equal length differ only in
    // the hash part above.
    for (uint32_t i = 0; i < 8; ++i) id.m_aui8Data4[i] = static_cast<uint8_t>(a_Name.size() * 31 + i * 17);
    return id;
}

// Streams pass 0 as the data size, because it is known only once StreamFile has joined the
// segments and sets it there.
AudioFormatSpec Format(uint32_t a_ui32Index, uint8_t a_ui8Bits, uint8_t a_ui8Channels, size_t a_DataSize) {
    AudioFormatSpec format;
    format.rate = kSampleSoundRate;
    format.dataSize = static_cast<uint32_t>(a_DataSize);
    format.bits = a_ui8Bits;
    format.channels = a_ui8Channels;
    format.id = g_aAudioFormatIds[a_ui32Index];
    return format;
}

WaveSpec Wave(const char* a_szName, AudioFormatSpec a_Format, std::vector<uint8_t> a_Samples) {
    WaveSpec wave;
    wave.stored = std::move(a_Format);
    wave.name = a_szName;
    // Waves read without an output device (the probe) live in memory.
    wave.bufferKind = g_AudioMemoryBufferKind.m_Id;
    wave.samples = std::move(a_Samples);
    return wave;
}

// A note of the music: a MIDI note number and its length in blocks.
struct Note {
    // Key 69 is 440 Hz and 12 keys make an octave; see KeyHz.
    int key;
    uint32_t blocks;
};

// Dividing by 12.0 keeps the fraction: key 81 gives 880 Hz and key 72 about 523.25 Hz.
double KeyHz(int a_iKey) { return 440.0 * std::pow(2.0, (a_iKey - 69) / 12.0); }

// The two halves of one phrase over a bass line; each half ends on silence, so either one
// repeats without a seam and the second follows the first.
const Note kMelody[kSampleMusicSegments][8] = {
    {{72, 2}, {76, 2}, {79, 2}, {76, 2}, {77, 2}, {81, 2}, {79, 2}, {76, 2}},
    {{74, 2}, {77, 2}, {81, 2}, {77, 2}, {76, 2}, {79, 2}, {84, 2}, {72, 2}},
};
// Two notes of 8 blocks match the melody's eight notes of 2, 16 blocks each. SampleMusicSignal
// sizes the mix from the melody, so a longer bass line would write past its end.
const Note kBass[kSampleMusicSegments][2] = {{{48, 8}, {53, 8}}, {{50, 8}, {55, 8}}};

// Adds notes one after another to one channel pair with the given gains.
void AddNotes(std::vector<double>* a_pMix, const Note* a_pNotes, size_t a_Count, double a_dLeft, double a_dRight) {
    // Counts frames, not samples; the left and right samples of frame f are at 2 * f and 2 * f +
    // 1. The mix must already hold the whole line, and since values are added, several calls can
    // layer their parts.
    uint32_t at = 0;
    for (size_t n = 0; n < a_Count; ++n) {
        const uint32_t length = a_pNotes[n].blocks * kMusicBlockFrames;
        // Each note starts again at phase zero; the fades at both ends hide the jump between
        // notes.
        const double hz = KeyHz(a_pNotes[n].key);
        for (uint32_t i = 0; i < length; ++i) {
            const double t = static_cast<double>(i) / kSampleSoundRate;
            const double v = (std::sin(kTwoPi * hz * t) + 0.25 * std::sin(2.0 * kTwoPi * hz * t)) *
                             Fade(i, length, Frames(0.005), Frames(0.03));
            (*a_pMix)[2 * (at + i)] += a_dLeft * v;
            (*a_pMix)[2 * (at + i) + 1] += a_dRight * v;
        }
        at += length;
    }
}

// One voiced stretch whose pitch glides evenly from fromHz to toHz, then silence for pauseAfter
// seconds.
struct Syllable {
    double seconds, fromHz, toHz, pauseAfter;
};

// The first line lasts 0.05 + 0.18 + 0.08 + 0.25 + 0.30 = 0.86 s before padding, the 0.05 being
// the silence SampleSpeechSignal puts in front. SampleSpeechStream names the lines one by one, so
// a new line needs an entry there too.
const std::vector<Syllable> kLines[kSampleSpeechLines] = {
    {{0.18, 170, 220, 0.08}, {0.25, 230, 160, 0.30}},
    {{0.15, 180, 190, 0.06}, {0.20, 200, 170, 0.06}, {0.30, 160, 260, 0.30}},
    {{0.22, 210, 150, 0.10}, {0.18, 190, 200, 0.08}, {0.35, 200, 120, 0.30}},
};

using NamedSegment = std::pair<const char*, std::vector<uint8_t>>;

// Fills in only what depends on the coding. StreamFile sets the identifier, the data size and the
// block sizes, and needs the format to be present.
StreamTrackSpec Track(const char* a_szName, AudioFormatSpec a_Format, uint32_t a_ui32SamplesPerUnit, uint16_t a_ui16FrameUnit,
                      uint16_t a_ui16ChannelRun) {
    StreamTrackSpec track;
    track.name = a_szName;
    track.format = std::move(a_Format);
    track.samplesPerFrameUnit = a_ui32SamplesPerUnit;
    track.frameUnit = a_ui16FrameUnit;
    track.channelRun = a_ui16ChannelRun;
    return track;
}

// One named track filling whole blocks; the segments lie one after another in the data
// and, when they loop, each loops back to its own first block. The stream, its segments
// and its track all carry a name and an identifier, and the track its block size.
std::vector<uint8_t> StreamFile(const char* a_szName, uint32_t a_ui32BlockSize,
                                const std::vector<NamedSegment>& a_Segments, bool a_bLoops, StreamTrackSpec a_Track) {
    // Each segment's bytes must already fill whole blocks, or the next one would start in the
    // middle of a block.
    StreamSpec spec;
    spec.name = a_szName;
    spec.id = NamedId(a_szName);
    spec.blockSize = a_ui32BlockSize;
    for (const auto& [name, bytes] : a_Segments) {
        StreamSegmentSpec segment;
        segment.name = name;
        // The stream's name goes in front, so equal segment names in two streams get different
        // identifiers. Within one stream a segment and the track need different names for the same
        // reason.
        segment.id = NamedId(std::string(a_szName) + "/" + name);
        if (a_bLoops) segment.loopStarts = std::vector<uint32_t>{0};
        // Taken before the bytes are appended, when the size is still this segment's start.
        segment.dataOffset = static_cast<uint32_t>(spec.data.size());
        segment.dataSize = static_cast<uint32_t>(bytes.size());
        spec.segments.push_back(segment);
        spec.data.insert(spec.data.end(), bytes.begin(), bytes.end());
    }
    a_Track.id = NamedId(std::string(a_szName) + "/" + a_Track.name.value_or(""));
    // Must follow the loop, when the data holds all the segments. The track was passed by value,
    // so the caller's copy stays as it was.
    a_Track.format->dataSize = static_cast<uint32_t>(spec.data.size());
    a_Track.bytesPerBlock = a_ui32BlockSize;
    a_Track.blockSize = a_ui32BlockSize;
    spec.tracks = {a_Track};
    return StreamContainer(spec);
}

// Each channel coded on its own from silence on, then cut into runs that take turns in
// the blocks.
std::vector<uint8_t> ConsoleAdpcmInRuns(const std::vector<int16_t>& a_Stereo, uint32_t a_ui32RunBytes) {
    // Takes interleaved stereo and returns run 0 of the left channel, run 0 of the right, run 1 of
    // the left and so on.
    const auto frames = static_cast<uint32_t>(a_Stereo.size() / 2);
    std::vector<uint8_t> channels[2];
    for (uint32_t c = 0; c < 2; ++c) {
        std::vector<int16_t> mono(frames);
        for (uint32_t i = 0; i < frames; ++i) mono[i] = a_Stereo[2 * i + c];
        channels[c].resize(AudioConsoleAdpcmBytesFor(frames, 1));
        channels[c].resize(AudioEncodeConsoleAdpcm(mono.data(), frames, 1, channels[c].data()));
        // Fills the last run with zero bytes, so that the copying below can take whole runs: 100
        // bytes in runs of 64 become 128.
        channels[c].resize((channels[c].size() + a_ui32RunBytes - 1) / a_ui32RunBytes * a_ui32RunBytes, 0);
    }
    std::vector<uint8_t> bytes;
    // Counts on both channels having the same length, as they code the same number of frames.
    for (size_t at = 0; at < channels[0].size(); at += a_ui32RunBytes)
        for (const std::vector<uint8_t>& channel : channels)
            bytes.insert(bytes.end(), channel.begin() + static_cast<std::ptrdiff_t>(at),
                         channel.begin() + static_cast<std::ptrdiff_t>(at + a_ui32RunBytes));
    return bytes;
}

}  // namespace

// Half a second at half of full scale, with 220 frames of fade at either end.
std::vector<int16_t> SampleToneSignal() {
    const uint32_t frames = Frames(0.5);
    std::vector<int16_t> out(frames);
    for (uint32_t i = 0; i < frames; ++i)
        out[i] = Clamp16(0.5 * std::sin(kTwoPi * kSampleToneHz * i / kSampleSoundRate) * Fade(i, frames, 220, 220));
    return out;
}

std::vector<int16_t> SampleChimeSignal() {
    // Rounded up to whole coding units, so the ADPCM has no partly filled last one: with units of
    // 64, 16538 frames become 16576.
    const uint32_t frames = (Frames(0.75) + kAudioImaUnitFrames - 1) / kAudioImaUnitFrames * kAudioImaUnitFrames;
    std::vector<int16_t> out(frames);
    // Frequency and strength of each partial. The strengths add up to 0.8, so the sum stays below
    // full scale.
    const double partials[3][2] = {{kSampleChimeHz, 0.5}, {2.0 * kSampleChimeHz, 0.2}, {3.0 * kSampleChimeHz, 0.1}};
    for (uint32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kSampleSoundRate;
        double v = 0.0;
        for (const auto& p : partials) v += p[1] * std::sin(kTwoPi * p[0] * t);
        // The decay alone would leave about 2 percent at the end; the fade takes that to silence.
        out[i] = Clamp16(v * std::exp(-5.0 * t) * Fade(i, frames, 10, 220));
    }
    return out;
}

std::vector<int16_t> SampleHumSignal() {
    // 105 Hz repeats every 210 frames: one second holds whole cycles and loops seamlessly.
    const uint32_t frames = kSampleSoundRate;
    // There is no fade here, since it would be heard as a dip at each repeat. The loop therefore
    // needs kSampleHumHz to be a whole number of cycles a second.
    std::vector<int16_t> out(2 * frames);
    for (uint32_t i = 0; i < frames; ++i) {
        const double phase = kTwoPi * kSampleHumHz * i / kSampleSoundRate;
        out[2 * i] = Clamp16(0.3 * std::sin(phase) + 0.15 * std::sin(2.0 * phase));
        out[2 * i + 1] = Clamp16(0.2 * std::sin(phase) + 0.2 * std::sin(2.0 * phase + 0.5));
    }
    return out;
}

std::vector<int16_t> SampleMusicSignal(uint32_t a_ui32Segment) {
    if (a_ui32Segment >= kSampleMusicSegments) return {};
    uint32_t blocks = 0;
    for (const Note& n : kMelody[a_ui32Segment]) blocks += n.blocks;
    const uint32_t frames = blocks * kMusicBlockFrames;
    // The parts are added as doubles and rounded once at the end. Each part peaks below 1.25 times
    // its gain, so left and right both stay under 0.6875 and nothing is clipped.
    std::vector<double> mix(2 * frames, 0.0);
    std::vector<int16_t> out(2 * frames);
    AddNotes(&mix, kMelody[a_ui32Segment], 8, 0.35, 0.25);
    AddNotes(&mix, kBass[a_ui32Segment], 2, 0.2, 0.3);
    for (size_t i = 0; i < mix.size(); ++i) out[i] = Clamp16(mix[i]);
    return out;
}

std::vector<int16_t> SampleSpeechSignal(uint32_t a_ui32Line) {
    if (a_ui32Line >= kSampleSpeechLines) return {};
    std::vector<int16_t> out(Frames(0.05), 0);
    for (const Syllable& s : kLines[a_ui32Line]) {
        const uint32_t frames = Frames(s.seconds);
        double phase = 0.0;
        for (uint32_t i = 0; i < frames; ++i) {
            // Halfway through a glide from 170 to 220 Hz this gives 195 Hz.
            const double hz = s.fromHz + (s.toHz - s.fromHz) * i / frames;
            // The phase is summed step by step because the pitch changes. Multiplying the current
            // pitch by the time would make the glide run too far.
            phase += kTwoPi * hz / kSampleSoundRate;
            // A voice-like tone: the fundamental with two falling harmonics, and a formant
            // that stays where it is whatever the pitch.
            const double formant = kTwoPi * kSampleSpeechFormantHz * i / kSampleSoundRate;
            const double v = 0.4 * std::sin(phase) + 0.2 * std::sin(2.0 * phase) + 0.1 * std::sin(3.0 * phase) +
                             0.1 * std::sin(formant);
            out.push_back(Clamp16(v * Fade(i, frames, Frames(0.02), Frames(0.04))));
        }
        out.resize(out.size() + Frames(s.pauseAfter), 0);
    }
    // Fills the last block with silence: with blocks of 1000 frames, 2300 become 3000, while an
    // exact multiple stays as it is.
    out.resize((out.size() + kSpeechBlockFrames - 1) / kSpeechBlockFrames * kSpeechBlockFrames, 0);
    return out;
}

std::vector<int16_t> SampleAmbienceSignal() {
    // Counted in whole coded runs, one per channel for each block. The loop has no fade, so the
    // tones and the swell must complete whole cycles in this length; changing one of the constants
    // can bring back a click.
    const uint32_t frames = kSampleAmbienceBlocks * (kSampleAmbienceRunBytes / kAudioConsoleFrameBytes) * kAudioConsoleFrameSamples;
    const double hz[2] = {kSampleAmbienceLeftHz, kSampleAmbienceRightHz};
    std::vector<int16_t> out(2 * frames);
    for (uint32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kSampleSoundRate;
        // A slow swell, six times over the loop.
        const double swell = 0.75 + 0.25 * std::sin(kTwoPi * 2.5 * t);
        for (uint32_t c = 0; c < 2; ++c)
            out[2 * i + c] = Clamp16(swell * (0.25 * std::sin(kTwoPi * hz[c] * t) + 0.08 * std::sin(2.0 * kTwoPi * hz[c] * t)));
    }
    return out;
}

// Lists the melody's pitches once each, in order of first use, without the bass: seven values.
// Comparing doubles for equality works because the same key runs through the same calculation.
std::vector<double> SampleMusicNotesHz() {
    std::vector<double> notes;
    for (const auto& segment : kMelody)
        for (const Note& n : segment)
            if (std::find(notes.begin(), notes.end(), KeyHz(n.key)) == notes.end()) notes.push_back(KeyHz(n.key));
    return notes;
}

uint32_t SampleWaveFrames(uint32_t a_ui32Wave) {
    switch (a_ui32Wave) {
        case kSampleTone: return static_cast<uint32_t>(SampleToneSignal().size());
        // Computed directly, because NoiseSignal asks this function for its length; calling it
        // here would never end.
        case kSampleNoise: return Frames(0.15);
        case kSampleChime: return static_cast<uint32_t>(SampleChimeSignal().size());
        // Two samples make one frame, as the hum is stereo.
        case kSampleHum: return static_cast<uint32_t>(SampleHumSignal().size() / 2);
        default: return 0;
    }
}

// Only the chime is coded as ADPCM, at 4 bits a sample; the others are 16-bit PCM. The bytes are
// made first because each format records their size.
std::vector<uint8_t> SampleSoundDictionary() {
    const std::vector<int16_t> chime = SampleChimeSignal();
    const std::vector<uint8_t> tone = Le16(SampleToneSignal());
    const std::vector<uint8_t> noise = Le16(NoiseSignal());
    const std::vector<uint8_t> chimeBytes = Adpcm(chime, 1);
    const std::vector<uint8_t> hum = Le16(SampleHumSignal());
    DictionarySpec dictionary;
    dictionary.name = kSampleSoundDictionaryName;
    dictionary.waves = {
        Wave(kSampleWaveNames[0], Format(AUDIO_FORMAT_PCM, 16, 1, tone.size()), tone),
        Wave(kSampleWaveNames[1], Format(AUDIO_FORMAT_PCM, 16, 1, noise.size()), noise),
        Wave(kSampleWaveNames[2], Format(AUDIO_FORMAT_IMA_ADPCM, 4, 1, chimeBytes.size()), chimeBytes),
        Wave(kSampleWaveNames[3], Format(AUDIO_FORMAT_PCM, 16, 2, hum.size()), hum),
    };
    return SoundDictionaryChunk(dictionary);
}

std::vector<uint8_t> SampleMusicStream() {
    return StreamFile("Sample music", kSampleMusicBlockSize,
                      {{"Verse", Adpcm(SampleMusicSignal(0), 2)}, {"Chorus", Adpcm(SampleMusicSignal(1), 2)}}, true,
                      Track("Music", Format(AUDIO_FORMAT_IMA_ADPCM, 4, 2, 0), kAudioImaUnitFrames, kAudioImaUnitBytes,
                            kAudioImaRunBytes));
}

// Played once, not looped. A unit is one sample of two bytes, and with a single channel its run is
// the whole block.
std::vector<uint8_t> SampleSpeechStream() {
    return StreamFile("Sample speech", kSampleSpeechBlockSize,
                      {{"Greeting", Le16(SampleSpeechSignal(0))},
                       {"Question", Le16(SampleSpeechSignal(1))},
                       {"Farewell", Le16(SampleSpeechSignal(2))}},
                      false, Track("Voice", Format(AUDIO_FORMAT_PCM, 16, 1, 0), 1, 2, kSampleSpeechBlockSize));
}

std::vector<uint8_t> SampleAmbienceStream() {
    // Coding tries every predictor and shift of every frame: done once.
    static const std::vector<uint8_t> s_Bytes =
        StreamFile("Sample ambience", kSampleAmbienceBlockSize,
                   {{"Loop", ConsoleAdpcmInRuns(SampleAmbienceSignal(), kSampleAmbienceRunBytes)}}, true,
                   Track("Drone", Format(AUDIO_FORMAT_CONSOLE_ADPCM, 4, 2, 0), kAudioConsoleFrameSamples,
                         kAudioConsoleFrameBytes, kSampleAmbienceRunBytes));
    // Returns a copy, so callers may change theirs without touching the kept bytes.
    return s_Bytes;
}

bool WriteSampleStreams(const std::string& a_Folder, std::string* a_pError) {
    std::error_code error;
    // This overload reports through the error code and does not throw. The code is not looked at:
    // a folder that could not be made shows up when the first file fails to write.
    std::filesystem::create_directories(a_Folder, error);
    const std::pair<const char*, std::vector<uint8_t>> files[] = {{kSampleMusicFile, SampleMusicStream()},
                                                                   {kSampleSpeechFile, SampleSpeechStream()},
                                                                   {kSampleAmbienceFile, SampleAmbienceStream()}};
    for (const auto& [name, bytes] : files) {
        const std::string path = (std::filesystem::path(a_Folder) / name).string();
        // Stops at the first failure and gives that file's path if asked. Files written before it
        // stay in place.
        if (!WriteFile(path, bytes)) {
            if (a_pError) *a_pError = path;
            return false;
        }
    }
    return true;
}

}  // namespace testdata
