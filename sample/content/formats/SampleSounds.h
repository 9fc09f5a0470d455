#pragma once
// The sample game's sounds, generated: a wave dictionary of four effects (a tone, a noise
// burst, an IMA ADPCM chime and a stereo hum that loops), a music stream of two IMA ADPCM
// segments that each loop without a gap, a speech stream of three spoken PCM lines, and
// an ambience stream: a stereo drone in console ADPCM whose channels lie in separate runs
// of each block. Every stream header carries identifiers and names for the stream, its
// segments and its track.
// The signals are exposed beside the bytes so that tests can compare what decodes, and so
// are the frequencies that tell each sound apart in a mix of them all.
#include <cstdint>
#include <string>
#include <vector>

namespace testdata {

constexpr uint32_t kSampleSoundRate = 22050;

constexpr uint32_t kSampleWaveCount = 4;
extern const char* const kSampleWaveNames[kSampleWaveCount];  // Tone, Noise, Chime, Hum
constexpr const char* kSampleSoundDictionaryName = "Sample sounds";
// The dictionary on its own, as the sample folder holds it for audioprobe.
constexpr const char* kSampleSoundDictionaryFile = "Sounds.dict";
enum ESampleWave : uint32_t { kSampleTone, kSampleNoise, kSampleChime, kSampleHum };

constexpr const char* kSampleMusicFile = "Music.rws";
constexpr const char* kSampleSpeechFile = "Speech.rws";
// 56 ADPCM frame units of both channels: 3584 frames.
constexpr uint32_t kSampleMusicBlockSize = 56 * 72;
constexpr uint32_t kSampleMusicSegments = 2;
// 1024 mono 16-bit samples.
constexpr uint32_t kSampleSpeechBlockSize = 2048;
constexpr uint32_t kSampleSpeechLines = 3;
constexpr const char* kSampleAmbienceFile = "Ambience.rws";
// Each block: a run of 126 console ADPCM frames (3528 samples) per channel, left first.
constexpr uint32_t kSampleAmbienceRunBytes = 126 * 16;
constexpr uint32_t kSampleAmbienceBlockSize = 2 * kSampleAmbienceRunBytes;
constexpr uint32_t kSampleAmbienceBlocks = 15;
// The drone's two notes, left and right: whole cycles over the segment, which loops.
constexpr double kSampleAmbienceLeftHz = 110.0;
constexpr double kSampleAmbienceRightHz = 165.0;

// What marks each sound in a mix: the tone's pitch, the chime's first partial (the second,
// twice it, lies above every other sound's notes) and the spread of pitch it is rung
// with, the hum's fundamental, and a formant that every syllable of the speech carries and
// no other sound holds.
constexpr double kSampleToneHz = 440.0;
constexpr double kSampleChimeHz = 1318.5;
constexpr float kSampleChimePitchRange = 0.06f;
constexpr double kSampleHumHz = 105.0;
constexpr double kSampleSpeechFormantHz = 3150.0;
// The pitches of the music's melody, one of which sounds at every moment of it.
std::vector<double> SampleMusicNotesHz();

// The 0x809 container as the sound dictionary's load finds it after its own fields.
std::vector<uint8_t> SampleSoundDictionary();

// Sample frames of a wave of the dictionary (0 past the last).
uint32_t SampleWaveFrames(uint32_t a_ui32Wave);

// Interleaved 16-bit frames of what the waves and segments hold.
std::vector<int16_t> SampleToneSignal();                  // mono, 440 Hz
std::vector<int16_t> SampleChimeSignal();                 // mono, whole ADPCM units
std::vector<int16_t> SampleHumSignal();                   // stereo, whole cycles
std::vector<int16_t> SampleMusicSignal(uint32_t a_ui32Segment);  // stereo, whole blocks
std::vector<int16_t> SampleSpeechSignal(uint32_t a_ui32Line);    // mono, whole blocks
std::vector<int16_t> SampleAmbienceSignal();                     // stereo, whole blocks

std::vector<uint8_t> SampleMusicStream();
std::vector<uint8_t> SampleSpeechStream();
std::vector<uint8_t> SampleAmbienceStream();

// Writes kSampleMusicFile, kSampleSpeechFile and kSampleAmbienceFile into the folder
// (made when missing); false with the path that could not be written.
bool WriteSampleStreams(const std::string& a_Folder, std::string* a_pError);

}  // namespace testdata
