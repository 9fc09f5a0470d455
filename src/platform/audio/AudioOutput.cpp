// The output device over the platform's audio output: master volume, speaker layout,
// environment and the update bracket.
#include <cstring>
#include <new>

#include "platform/Audio.h"
#include "platform/Platform.h"
#include "platform/audio/AudioKit.h"
#include "platform/audio/AudioKitParts.h"

namespace {

// Positions of the environment values held as 32-bit integers (millibels); the others
// are floats.
constexpr bool kEnvironmentIsInteger[12] = {true, true, false, false, false, true, false, true, false, false, false, false};

}  // namespace

// The platform output is opened before the device object exists, so a failed allocation has to
// close it again.
AudioOutputDevice* AudioOutputOpen(bool a_bLoopback) {
    platform::Audio* pAudio = platform::Get().audio;
    platform::AudioOutputConfig config;
    config.loopback = a_bLoopback;
    if (!pAudio->OpenOutput(config)) return nullptr;
    AudioOutputDevice* pDevice = new (std::nothrow) AudioOutputDevice;
    if (!pDevice) {
        pAudio->CloseOutput();
        return nullptr;
    }
    const uint32_t ui32Sources = pAudio->MaxSources();
    // The capacity field has 16 bits: 70000 sources are held as 65535, where a bare cast would
    // wrap to 4464.
    pDevice->m_ui16VoiceCapacity = static_cast<uint16_t>(ui32Sources > 0xFFFF ? 0xFFFF : ui32Sources);
    pDevice->m_ui32SpeakerLayout = pAudio->GetSpeakerLayout();
    pAudio->SetMasterGain(pDevice->m_fMasterVolume);
    return pDevice;
}

// Takes things down from user to used: streams, voices, listener, wave buffers, then the output
// itself. The voice loop always takes the current head, so it ends only because AudioVoiceDestroy
// unlinks the voice from the list. Pointers to the device's voices and listener are dead
// afterwards.
void AudioOutputClose(AudioOutputDevice* a_pDevice) {
    if (!a_pDevice) return;
    if (a_pDevice->m_pfnCloseStreams) a_pDevice->m_pfnCloseStreams(a_pDevice);
    while (a_pDevice->m_pFirstVoice) AudioVoiceDestroy(a_pDevice->m_pFirstVoice);
    if (a_pDevice->m_pListener) AudioListenerDestroy(a_pDevice->m_pListener);
    AudioWaveFreeDeviceBuffers(a_pDevice);
    platform::Audio* pAudio = platform::Get().audio;
    // Closes a bracket the caller left open, so that BeginBatch stays paired with EndBatch.
    if (a_pDevice->m_bInUpdate) pAudio->EndBatch();
    pAudio->CloseOutput();
    delete a_pDevice;
}

void AudioOutputSetMasterVolume(AudioOutputDevice* a_pDevice, float a_fVolume) {
    if (!a_pDevice) return;
    // The negated test also catches NaN, which becomes 0.
    if (!(a_fVolume >= 0.0f)) a_fVolume = 0.0f;
    if (a_fVolume > 1.0f) a_fVolume = 1.0f;
    a_pDevice->m_fMasterVolume = a_fVolume;
    platform::Get().audio->SetMasterGain(a_fVolume);
}

void AudioOutputSetSpeakerLayout(AudioOutputDevice* a_pDevice, uint32_t a_ui32Layout) {
    if (!a_pDevice) return;
    a_pDevice->m_ui32SpeakerLayout = a_ui32Layout;
    platform::Get().audio->SetSpeakerLayout(a_ui32Layout);
}

uint32_t AudioOutputGetSpeakerLayout(const AudioOutputDevice* a_pDevice) {
    return a_pDevice ? a_pDevice->m_ui32SpeakerLayout : 0;
}

void AudioOutputSetEnvironment(AudioOutputDevice* a_pDevice, const void* a_pParameters48) {
    if (!a_pDevice || !a_pParameters48) return;
    std::memcpy(a_pDevice->m_aui8Environment, a_pParameters48, sizeof a_pDevice->m_aui8Environment);
    // Only the raw bytes are kept here. AudioOutputEndUpdate converts and sends them, so a change
    // made outside a bracket waits for the end of the next one.
    a_pDevice->m_bEnvironmentChanged = true;
}

void AudioOutputBeginUpdate(AudioOutputDevice* a_pDevice) {
    // Brackets do not count depth: after two Begins, the first End closes the batch and the second
    // does nothing.
    if (!a_pDevice || a_pDevice->m_bInUpdate) return;
    a_pDevice->m_bInUpdate = true;
    platform::Get().audio->BeginBatch();
}

void AudioOutputEndUpdate(AudioOutputDevice* a_pDevice) {
    if (!a_pDevice || !a_pDevice->m_bInUpdate) return;
    platform::Audio* pAudio = platform::Get().audio;
    if (a_pDevice->m_bEnvironmentChanged) {
        float afParameters[12];
        for (int i = 0; i < 12; ++i) {
            const uint8_t* pValue = a_pDevice->m_aui8Environment + 4 * i;
            // Integer values are converted by value, so a stored -1000 becomes -1000.0f; reading
            // its bits as a float would give NaN. memcpy avoids any alignment demand on the byte
            // array.
            if (kEnvironmentIsInteger[i]) {
                int32_t i32;
                std::memcpy(&i32, pValue, 4);
                afParameters[i] = static_cast<float>(i32);
            } else {
                std::memcpy(&afParameters[i], pValue, 4);
            }
        }
        // Sent before EndBatch, so the new environment still falls inside the bracket. The flag is
        // then cleared, and later brackets skip this work until the next change.
        pAudio->SetEnvironment(afParameters);
        a_pDevice->m_bEnvironmentChanged = false;
    }
    a_pDevice->m_bInUpdate = false;
    pAudio->EndBatch();
}

bool AudioOutputInUpdate(const AudioOutputDevice* a_pDevice) { return a_pDevice && a_pDevice->m_bInUpdate; }
