#pragma once
// One thing to stream: a stream wave with its fades, volume ramp, loop flag and pitch.
// Playing it in a group queues it there; a player of the group opens and plays it and
// detaches it when it is done.
#include <cstdint>

#include "core/math/CLinearApproach.h"
#include "core/objects/CKObject.h"
#include "devices/DevicesClassIds.h"

class CKStreamGroup;
class CKStreamPlayer;
class CKStreamWave;

class CKStreamObject : public CKObject {
    K_DECLARE_CLASS(CKStreamObject, CKObject)
public:
    CKStreamObject();
    ~CKStreamObject() override;

    // Kind 0: wave, fade-in, fade-out, stop fade, pitch factor, loop (1 byte), volume.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    // As an embedded object: no fades, pitch and volume 1, no loop, no wave; then Reset.
    void Init();
    // Ramp at the volume, no next segment, no group, no player.
    void Reset();

    void Play(CKStreamGroup* a_pGroup, bool a_bFade);
    // 0 when it was not started in a group.
    int Stop(bool a_bFade);
    void Pause();
    void Resume();
    void SetNextSegment(int32_t a_i32Segment, float a_fTime);
    void SetVolumeRamp(float a_fTarget, float a_fTime, bool a_bAtOnce);
    // Segment -1 and time 0 without a player.
    void GetPosition(int32_t* a_pi32Segment, float* a_pfTime) const;
    float GetDuration() const;
    bool IsStopped() const;

    CKStreamWave* m_pWave;
    CKStreamGroup* m_pGroup;
    CKStreamPlayer* m_pPlayer;
    float m_fFadeInTime;
    float m_fFadeOutTime;
    float m_fStopFade;
    float m_fPitchFactor;
    int32_t m_i32NextSegment;
    float m_fSegmentTime;
    uint8_t m_bLoop;
    float m_fVolume;
    CLinearApproach m_Ramp;
    uint8_t m_bPaused;
};
