// Waves at play time: the stored samples are decoded once, at the first bind to a voice,
// into a 16-bit buffer of the output, which the wave keeps until it or the output goes.
#include <memory>
#include <new>

#include "platform/Audio.h"
#include "platform/Platform.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioKit.h"
#include "platform/audio/AudioKitError.h"
#include "platform/audio/AudioKitParts.h"
#include "platform/audio/AudioWave.h"

namespace {

// The samples are held as the file stored them: the stored format says how to decode
// them; the playback format gives the rate they play at.
bool FindDecoder(const AudioWave* a_pWave, AudioDecoder* a_pDecoder, const char** a_pszWhy) {
    return AudioDecoderFind(a_pWave->m_StoredFormat, a_pDecoder, a_pszWhy);
}

uint32_t PlayRate(const AudioWave* a_pWave) {
    return a_pWave->m_Format.m_ui32SampleRate ? a_pWave->m_Format.m_ui32SampleRate
                                              : a_pWave->m_StoredFormat.m_ui32SampleRate;
}

}  // namespace

float AudioWaveGetDuration(const AudioWave* a_pWave) {
    AudioDecoder decoder;
    const char* szWhy = nullptr;
    const uint32_t ui32Rate = a_pWave ? PlayRate(a_pWave) : 0;
    if (!a_pWave || ui32Rate == 0 || !FindDecoder(a_pWave, &decoder, &szWhy)) return 0.0f;
    return static_cast<float>(static_cast<double>(AudioDecoderFrames(decoder, a_pWave->m_ui32DataSize)) / ui32Rate);
}

uint32_t AudioWaveGetSampleRate(const AudioWave* a_pWave) { return a_pWave ? PlayRate(a_pWave) : 0; }

uint32_t AudioWaveBindBuffer(AudioOutputDevice* a_pDevice, AudioWave* a_pWave) {
    if (a_pWave->m_ui32PlayBuffer && a_pWave->m_pPlayDevice == a_pDevice) return a_pWave->m_ui32PlayBuffer;
    AudioWaveFreePlayBuffer(a_pWave);
    AudioDecoder decoder;
    const char* szWhy = "";
    if (!FindDecoder(a_pWave, &decoder, &szWhy)) {
        AudioKitErrorSet("K_Err: wave \"%s\" cannot play: %s", a_pWave->m_szName ? a_pWave->m_szName : "", szWhy);
        return 0;
    }
    const uint32_t ui32Rate = PlayRate(a_pWave);
    if (ui32Rate == 0) {
        AudioKitErrorSet("K_Err: wave \"%s\" has no sample rate", a_pWave->m_szName ? a_pWave->m_szName : "");
        return 0;
    }
    const uint32_t ui32Frames = AudioDecoderFrames(decoder, a_pWave->m_ui32DataSize);
    std::unique_ptr<int16_t[]> pSamples(new (std::nothrow) int16_t[static_cast<size_t>(ui32Frames) * decoder.channels + 1]);
    if (!pSamples) {
        AudioKitErrorSet("K_Err: no memory to decode a wave of %u frames", ui32Frames);
        return 0;
    }
    const uint32_t ui32Got = AudioDecode(decoder, a_pWave->m_pData, a_pWave->m_ui32DataSize, pSamples.get());
    platform::Audio* pAudio = platform::Get().audio;
    const uint32_t ui32Buffer = pAudio->CreateBuffer();
    if (!ui32Buffer || !pAudio->FillBuffer(ui32Buffer, pSamples.get(), ui32Got, decoder.channels, ui32Rate)) {
        if (ui32Buffer) pAudio->DestroyBuffer(ui32Buffer);
        AudioKitErrorSet("K_Err: the output refused a wave buffer of %u frames", ui32Got);
        return 0;
    }
    a_pWave->m_ui32PlayBuffer = ui32Buffer;
    a_pWave->m_pPlayDevice = a_pDevice;
    AudioListPushFront(a_pDevice->m_pFirstPlayWave, a_pWave, &AudioWave::m_pPlayNext, &AudioWave::m_pPlayPrevious);
    return ui32Buffer;
}

void AudioWaveFreePlayBuffer(AudioWave* a_pWave) {
    if (!a_pWave || !a_pWave->m_pPlayDevice) return;
    // A voice still playing the wave lets go of it first: the platform keeps no buffer
    // that a source uses.
    for (AudioVoice* pVoice = a_pWave->m_pPlayDevice->m_pFirstVoice; pVoice; pVoice = pVoice->m_pNext)
        if (pVoice->m_pWave == a_pWave) AudioVoiceSetWave(pVoice, nullptr);
    if (a_pWave->m_ui32PlayBuffer) platform::Get().audio->DestroyBuffer(a_pWave->m_ui32PlayBuffer);
    a_pWave->m_ui32PlayBuffer = 0;
    AudioListUnlink(a_pWave->m_pPlayDevice->m_pFirstPlayWave, a_pWave, &AudioWave::m_pPlayNext,
                    &AudioWave::m_pPlayPrevious);
    a_pWave->m_pPlayDevice = nullptr;
}

void AudioWaveFreeDeviceBuffers(AudioOutputDevice* a_pDevice) {
    while (a_pDevice->m_pFirstPlayWave) AudioWaveFreePlayBuffer(a_pDevice->m_pFirstPlayWave);
}
