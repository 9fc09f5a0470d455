#pragma once
// The service that decides which sequence speaks: one current, one queued behind it and
// one background sequence that fills silence. It names the level's speech bank.
#include <cstdint>

#include "core/interfaces/CKSrvSekensorInterface.h"
#include "scripting/ScriptingClassIds.h"

class CKSekens;
class CKStreamWave;

class CKSrvSekensor : public CKSrvSekensorInterface {
    K_DECLARE_CLASS(CKSrvSekensor, CKSrvSekensorInterface)
public:
    static constexpr uint32_t kFlagSubtitlesOn = 1u << 0;
    static constexpr uint32_t kFlagStopRequested = 1u << 1;
    static constexpr uint16_t kMsgStopNow = 0xF08;
    static constexpr uint16_t kMsgStopWhenAllowed = 0xF09;
    static constexpr float kSilenceAfterReset = 9999.99f;

    CKSrvSekensor();
    ~CKSrvSekensor() override;
    // The service of the directory of managers, or null.
    static CKSrvSekensor* GetService();

    int Init() override;
    int Shutdown() override;
    void Release() override;
    int Notify(int a_iCode) override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Kind 0: the level's sequences; kind 1: the delay table and queue time-outs; kind 2:
    // each sequence's localisation part.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    void Restart(int a_iArgument) override;
    void ResetToInitial() override;
    void PlaceFromState() override;
    void StopRunning() override;
    void Suspend() override;
    void Unsuspend() override;
    void Update(CKTimer* a_pFrame) override;
    void LoadLocalisedData(CKTimer* a_pFrame, int a_iArgument) override;

    CKObject* GetCurrentSpeaker() override;
    void SetSubtitlesEnabled(bool a_bOn) override;

    bool Play(CKSekens* a_pSekens);
    bool Stop(CKSekens* a_pSekens);
    bool RequestStop(CKSekens* a_pSekens);
    CKSekens* GetSekens(int32_t a_i32Index) const;
    void AddSekens(CKSekens* a_pSekens);
    bool IsCinematicSpeaking() const;
    float GetDelay(uint32_t a_ui32Index) const;
    bool AreSubtitlesEnabled() const { return (m_ui32Flags & kFlagSubtitlesOn) != 0; }

    CKSekens* GetCurrent() const { return m_pCurrent; }
    CKSekens* GetQueued() const { return m_pQueued; }
    CKSekens* GetBackground() const { return m_pBackground; }
    CKStreamWave* GetSpeechBank() const { return m_pSpeechBank; }
    // The speech bank's file, relative to the data path (LVL003/SPEECH/2_WIN0.rws).
    static void FormatSpeechBankName(char* a_szOut, uint32_t a_ui32Size, int32_t a_i32Level, int32_t a_i32Language);

    CKSekens** m_ppSekens = nullptr;
    uint32_t m_ui32SekensCount = 0;
    uint32_t m_ui32SekensCapacity = 0;
    int32_t m_i32CurrentIndex = -1;
    CKSekens* m_pCurrent = nullptr;
    CKSekens* m_pQueued = nullptr;
    CKSekens* m_pBackground = nullptr;
    uint8_t m_bBackgroundStarted = 0;
    uint32_t m_ui32Flags = 0;
    float* m_pfDelays = nullptr;
    uint32_t m_ui32DelayCount = 0;
    float m_fQueueTimeoutInterruptible = 0.0f;
    float m_fQueueTimeoutOther = 0.0f;
    float m_fQueuedAt = 0.0f;
    float m_fSilence = kSilenceAfterReset;
    CKStreamWave* m_pSpeechBank = nullptr;
    // The level's speech bank was not found: spoken sequences are refused.
    uint8_t m_bSpeechBankMissing = 0;
    // The last missing bank said, so that it is said once.
    char m_szReportedBank[260] = {};

private:
    // Stops the background sequence when it has started; it stays the background.
    void StopBackground();
    // Stops and forgets the current sequence, without starting the queued one.
    void DropCurrent();
    // Shows or hides the subtitles of the current and background sequences; the ones
    // driven by a video only when asked.
    void RefreshSubtitles(bool a_bWithVideo);
};
