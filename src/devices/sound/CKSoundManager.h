#pragma once
// The engine manager that owns all audio: the kit output with its master volume, speaker
// mode and environment effect, the sound instance manager and the stream manager.
#include <cstdint>

#include "core/interfaces/CKSoundInterface.h"
#include "devices/DevicesClassIds.h"

class CKSoundInstanceManager;
class CKSoundOutput;
class CKSoundOutputEffect;
class CKStreamManager;

class CKSoundManager : public CKSoundInterface {
    K_DECLARE_CLASS(CKSoundManager, CKSoundInterface)
public:
    static constexpr int32_t kReadFailureMessage = 200;
    static constexpr const char* kNoCardText =
        "No sound card decteted.\n\nPlease check if sound card is installed on your PC or if drivers are installed.";
    static constexpr const char* kNoCardCaption = "Sound card required :";

    CKSoundManager();
    ~CKSoundManager() override;
    // The sound manager of the directory, or null.
    static CKSoundManager* Get();

    void PreUnload() override;
    void Release() override;
    int Notify(int a_iCode) override;
    // Kind 0 level record, 1 game mix and stream groups, 3 language mix.
    int Load(CKStream* a_pStream, int a_iKind) override;

    void ResetToInitial() override;
    void PlaceFromState() override;
    void StopRunning() override;
    void Suspend() override;
    void Unsuspend() override;
    void Update(CKTimer* a_pFrame) override;
    void OnSectorLoaded(int a_iSector) override;
    void DeactivateIf(int) override {}
    void OnSectorUnloading(int a_iSector) override;

    // 0 when the audio file devices cannot be mounted; no output is not a failure.
    int Init(CApplicationRecord* a_pRecord) override;
    // The game loop ignores the answer.
    int Shutdown() override;
    void BeginFrame(CKTimer* a_pFrame) override;
    void EndFrame(CKTimer* a_pFrame) override;
    void LoadLocalisedData(CKTimer* a_pFrame, int a_iArgument) override;

    void SetMasterVolume(float a_fVolume) override;
    float GetMasterVolume() const override;
    void MuteEffects() override;
    void RestoreEffects() override;
    void HoldStreams() override;
    void ReleaseStreamHold() override;
    float GetMusicCoefficient() const override;
    float GetSpeechCoefficient() const override;

    void SetVolumes(float a_fMaster, float a_fMusic, float a_fSpeech, float a_fEffects) override;
    void SetEffectsVolume(float a_fVolume);
    float GetEffectsVolume() const { return m_fEffectsVolume; }
    // Modes 0 stereo, 1 mono, 2 headphones, 3 surround, 4 5.1, 5 7.1.
    void SetSpeakerMode(int a_iMode) override;
    int GetSpeakerMode() const override;
    void SelectOutputEffect(uint32_t a_ui32Index);
    void ApplyOutputEffect(CKSoundOutputEffect* a_pEffect);
    // Kind 0 no stream object held, 1 every player paused or stopped, 2 no media.
    void WaitForStreams(int a_iKind);
    bool IsLive() const;

    // The kit layout of a speaker mode, and back.
    static uint32_t LayoutOfMode(int a_iMode);
    static int ModeOfLayout(uint32_t a_ui32Layout);

    CKSoundOutput* m_pOutput;
    CKSoundInstanceManager* m_pInstances;
    CKStreamManager* m_pStreams;
    float m_fEffectsVolume;
    uint8_t m_bSuspendedByMessage;
    uint8_t m_bMessageShownByWait;
    uint8_t m_bSuspended;
    uint8_t m_bEffectsMuted;
    float m_fSavedEffectsVolume;
    float m_afLanguageMix[3];  // music, middle, effects
    float m_afGameMix[3];
    uint8_t m_bInWait;
    // The volume of the line a sequence speaks now.
    float m_fCurrentSpeechVolume = 1.0f;

private:
    void EndMessageSuspensionIfDone();
    void TearDown();
};
