/*
 * Makes the speech channels of sequences: from the installed factory when there is one, else as a
 * thin layer over a CKStreamObject that the channel owns. Playing joins the stream manager's
 * "Speech" group with the bank held by the sequence service, so both must exist by the time Play
 * is called, though not when the channel is made.
 */
#include "scripting/sequences/CKSekensSpeech.h"

#include "devices/sound/streams/CKStreamGroup.h"
#include "devices/sound/streams/CKStreamManager.h"
#include "devices/sound/streams/CKStreamObject.h"
#include "devices/sound/streams/CKStreamPlayer.h"
#include "scripting/sequences/CKSrvSekensor.h"

namespace {

CKSekensSpeech::Factory s_pfnSekensSpeechFactory = nullptr;

// Streams the service's speech bank through one stream object of the "Speech" group.
class CKSekensStreamSpeech final : public CKSekensSpeech {
public:
    CKSekensStreamSpeech() : m_pObject(new CKStreamObject()) {}
    ~CKSekensStreamSpeech() override { delete m_pObject; }
    CKSekensStreamSpeech(const CKSekensStreamSpeech&) = delete;
    CKSekensStreamSpeech& operator=(const CKSekensStreamSpeech&) = delete;

    void Play(float a_fVolume) override {
        CKStreamManager* pStreams = CKStreamManager::GetCurrent();
        CKStreamGroup* pGroup = pStreams ? pStreams->FindGroup(CKStreamManager::kSpeechGroup) : nullptr;
        CKSrvSekensor* pService = CKSrvSekensor::GetService();
        // Without the group or the service nothing is started and the caller is not told.
        if (!pGroup || !pService) return;
        m_pObject->m_pWave = pService->GetSpeechBank();
        m_pObject->m_fVolume = a_fVolume;
        m_pObject->Play(pGroup, false);
    }
    void Stop() override { m_pObject->Stop(false); }
    void Pause() override { m_pObject->Pause(); }
    void Resume() override { m_pObject->Resume(); }
    void SetNextSegment(int32_t a_i32Segment, float a_fTime) override {
        m_pObject->SetNextSegment(a_i32Segment, a_fTime);
    }
    void SetVolume(float a_fTarget, float a_fFadeTime, bool a_bAtOnce) override {
        m_pObject->SetVolumeRamp(a_fTarget, a_fFadeTime, a_bAtOnce);
    }
    void GetPosition(int32_t* a_pi32Segment, float* a_pfTime) const override {
        m_pObject->GetPosition(a_pi32Segment, a_pfTime);
    }
    bool IsIdle() const override { return m_pObject->IsStopped(); }
    bool IsPlaying() const override {
        // A stream object may have no player, so that is tested first; a player in another state
        // than PLAYING also answers false.
        return m_pObject->m_pPlayer && m_pObject->m_pPlayer->m_ui8State == CKStreamPlayer::PLAYING;
    }

private:
    CKStreamObject* m_pObject;
};

}  // namespace

CKSekensSpeech* CKSekensSpeech::Create(CKSekens* a_pOwner) {
    if (s_pfnSekensSpeechFactory) return s_pfnSekensSpeechFactory(a_pOwner);
    // The owner matters only to a factory; a stream channel does not keep it.
    return new CKSekensStreamSpeech();
}

CKSekensSpeech::Factory CKSekensSpeech::SetFactory(Factory a_pfnFactory) {
    // The previous factory is returned so that a caller can put it back; channels already made are
    // not affected.
    Factory pfnPrevious = s_pfnSekensSpeechFactory;
    s_pfnSekensSpeechFactory = a_pfnFactory;
    return pfnPrevious;
}
