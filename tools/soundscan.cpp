// soundscan: tells the sample game's music, speech and effects apart in a recording of its
// mix, window by window.
//
//   soundscan file.wav
//
// Reads a RIFF WAVE file (16-bit PCM or 32-bit float, mono or stereo, any rate: what
// OpenAL Soft's wave writer and audioprobe --wav write) and prints one line per hop of
// 20 ms: the time of the window's centre in seconds, then the amplitude (full scale 1) of
// what marks each sound of the sample in the two channels' mean:
//   music   the strongest of the melody's notes (a note sounds at every moment of it)
//   quick   the same over a window of about 46 ms, short enough to show a drop-out
//   speech  the voice's formant, which no other sound holds
//   hum     the lantern's hum
//   chime   the strongest partial in the band of the chimes' second partial
//   tone    the gesture's tone
// All but quick come from a window of about 186 ms. Exit code 0, or 1 with the reason
// on standard error when the file cannot be read.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "sample/content/formats/SampleSounds.h"

namespace {

struct Recording {
    uint32_t rate = 0;
    std::vector<float> mono;  // the channels' mean
};

uint32_t Le(const std::vector<uint8_t>& a_Bytes, size_t a_At, int a_iSize) {
    uint32_t ui32 = 0;
    for (int i = a_iSize - 1; i >= 0; --i) ui32 = (ui32 << 8) | a_Bytes[a_At + static_cast<size_t>(i)];
    return ui32;
}

bool ReadWave(const std::vector<uint8_t>& a_Bytes, Recording* a_pOut, std::string* a_pWhy) {
    if (a_Bytes.size() < 12 || std::memcmp(a_Bytes.data(), "RIFF", 4) != 0 || std::memcmp(a_Bytes.data() + 8, "WAVE", 4) != 0) {
        *a_pWhy = "not a RIFF WAVE file";
        return false;
    }
    uint32_t ui32Format = 0, ui32Channels = 0, ui32Bits = 0;
    size_t at = 12;
    while (at + 8 <= a_Bytes.size()) {
        const size_t size = Le(a_Bytes, at + 4, 4);
        const size_t body = at + 8;
        // The wave writer leaves the sizes open while it runs: data reaches the end of the file.
        const size_t end = std::memcmp(a_Bytes.data() + at, "data", 4) == 0 ? a_Bytes.size()
                                                                            : std::min(a_Bytes.size(), body + size);
        if (std::memcmp(a_Bytes.data() + at, "fmt ", 4) == 0 && end - body >= 16) {
            ui32Format = Le(a_Bytes, body, 2);
            ui32Channels = Le(a_Bytes, body + 2, 2);
            a_pOut->rate = Le(a_Bytes, body + 4, 4);
            ui32Bits = Le(a_Bytes, body + 14, 2);
            // The extensible format names the real one in its sub-format's first two bytes.
            if (ui32Format == 0xFFFE && end - body >= 26) ui32Format = Le(a_Bytes, body + 24, 2);
        } else if (std::memcmp(a_Bytes.data() + at, "data", 4) == 0) {
            const bool bFloat = ui32Format == 3 && ui32Bits == 32, bPcm = ui32Format == 1 && ui32Bits == 16;
            if (!(bFloat || bPcm) || (ui32Channels != 1 && ui32Channels != 2) || a_pOut->rate < 8000 ||
                a_pOut->rate > 192000) {
                *a_pWhy = "not 16-bit PCM or 32-bit float, mono or stereo, at 8000 to 192000 Hz";
                return false;
            }
            const size_t frameBytes = ui32Channels * ui32Bits / 8;
            const size_t frames = (end - body) / frameBytes;
            a_pOut->mono.resize(frames);
            for (size_t f = 0; f < frames; ++f) {
                float sum = 0.0f;
                for (uint32_t c = 0; c < ui32Channels; ++c) {
                    const size_t p = body + f * frameBytes + c * ui32Bits / 8;
                    if (bFloat) {
                        const uint32_t ui32 = Le(a_Bytes, p, 4);
                        float value;
                        std::memcpy(&value, &ui32, 4);
                        sum += std::isfinite(value) ? value : 0.0f;
                    } else {
                        sum += static_cast<float>(static_cast<int16_t>(Le(a_Bytes, p, 2))) / 32768.0f;
                    }
                }
                a_pOut->mono[f] = sum / static_cast<float>(ui32Channels);
            }
            return true;
        }
        at = body + size + (size & 1);
    }
    *a_pWhy = "no format and data chunks";
    return false;
}

using Complex = std::complex<double>;

void Fft(std::vector<Complex>* a_pData) {
    std::vector<Complex>& a = *a_pData;
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
        const Complex step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            Complex w(1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const Complex u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

// The amplitude spectrum of a Hann window of the recording centred on a frame: a sine of
// amplitude A at a bin's frequency reads A there.
class Spectrum {
public:
    Spectrum(const Recording& a_Recording, double a_dSeconds) : m_Recording(a_Recording) {
        m_Size = 1;
        while (static_cast<double>(m_Size) < a_dSeconds * a_Recording.rate) m_Size <<= 1;
        m_Window.resize(m_Size);
        for (size_t i = 0; i < m_Size; ++i)
            m_Window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(m_Size));
        m_Data.resize(m_Size);
        m_Amplitude.resize(m_Size / 2);
    }

    void At(size_t a_Centre) {
        const auto start = static_cast<int64_t>(a_Centre) - static_cast<int64_t>(m_Size / 2);
        for (size_t i = 0; i < m_Size; ++i) {
            const int64_t f = start + static_cast<int64_t>(i);
            const bool bIn = f >= 0 && f < static_cast<int64_t>(m_Recording.mono.size());
            m_Data[i] = bIn ? m_Recording.mono[static_cast<size_t>(f)] * m_Window[i] : 0.0;
        }
        Fft(&m_Data);
        for (size_t i = 0; i < m_Size / 2; ++i) m_Amplitude[i] = 4.0 * std::abs(m_Data[i]) / static_cast<double>(m_Size);
    }

    // The strongest bin within half a bin's spread of the frequency (a tone between two bins
    // reads lower in each).
    double Tone(double a_dHz) const { return Band(a_dHz * (1.0 - kSpread) - BinHz(), a_dHz * (1.0 + kSpread) + BinHz()); }
    double Band(double a_dLow, double a_dHigh) const {
        double dMax = 0.0;
        for (size_t i = Bin(a_dLow); i <= Bin(a_dHigh) && i < m_Amplitude.size(); ++i) dMax = std::max(dMax, m_Amplitude[i]);
        return dMax;
    }

private:
    static constexpr double kSpread = 0.002;
    double BinHz() const { return static_cast<double>(m_Recording.rate) / static_cast<double>(m_Size); }
    size_t Bin(double a_dHz) const { return static_cast<size_t>(std::lround(std::max(0.0, a_dHz) / BinHz())); }

    const Recording& m_Recording;
    size_t m_Size = 0;
    std::vector<double> m_Window;
    std::vector<Complex> m_Data;
    std::vector<double> m_Amplitude;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: soundscan file.wav\n");
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "soundscan: %s: cannot be read\n", argv[1]);
        return 1;
    }
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Recording recording;
    std::string why;
    if (!ReadWave(bytes, &recording, &why)) {
        std::fprintf(stderr, "soundscan: %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    const std::vector<double> notes = testdata::SampleMusicNotesHz();
    const double dChimeLow = testdata::kSampleChimeHz * 2.0 * (1.0 - testdata::kSampleChimePitchRange);
    const double dChimeHigh = testdata::kSampleChimeHz * 2.0 * (1.0 + testdata::kSampleChimePitchRange);
    Spectrum slow(recording, 0.18), quick(recording, 0.045);
    const size_t hop = recording.rate / 50;
    std::printf("time music quick speech hum chime tone\n");
    for (size_t centre = 0; centre < recording.mono.size(); centre += hop) {
        slow.At(centre);
        quick.At(centre);
        double dMusic = 0.0, dQuick = 0.0;
        for (double hz : notes) {
            dMusic = std::max(dMusic, slow.Tone(hz));
            dQuick = std::max(dQuick, quick.Tone(hz));
        }
        std::printf("%.2f %.4f %.4f %.4f %.4f %.4f %.4f\n", static_cast<double>(centre) / recording.rate, dMusic,
                    dQuick, slow.Tone(testdata::kSampleSpeechFormantHz), slow.Tone(testdata::kSampleHumHz),
                    slow.Band(dChimeLow, dChimeHigh), slow.Tone(testdata::kSampleToneHz));
    }
    return 0;
}
