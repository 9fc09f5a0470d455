#pragma once
// A playable sound effect of a level: a wave with its mixing parameters, a position or
// an object it follows, and how many copies of it may sound at once. Every Play starts a
// sound instance that the instance manager runs on a voice.
#include <cstdint>

#include "core/math/CAxisAlignedBox.h"
#include "core/math/CVector3.h"
#include "core/memory/CPtrList.h"
#include "core/objects/CKObject.h"
#include "devices/DevicesClassIds.h"

class CKSoundInstance;
class CKWave;

class CKSound : public CKObject {
    K_DECLARE_CLASS(CKSound, CKObject)
public:
    enum EFlags : uint32_t {
        IN_BOX_ONLY = 0x001,
        LOOP = 0x002,
        TWO_D = 0x004,
        SECTOR_START = 0x008,
        ATTACHED = 0x010,
        MULTI_INSTANCE = 0x040,
        MUSIC = 0x080,
        START_DELAYED = 0x100,
    };
    enum ELimitPolicy : int32_t { POLICY_STOP_NEWEST = 1, POLICY_FADE_NEWEST = 2 };

    CKSound();
    ~CKSound() override;

    void Release() override;
    // 0x0100 plays, 0x0101 stops with the fade.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    // Always 1.
    int Play(float a_fOffset);
    int Stop(bool a_bAtOnce);
    bool IsPlaying() const;
    void SetLoop(bool a_bLoop);
    void SetPitch(float a_fPitch) { m_fPitch = a_fPitch; }
    void SetVolume(float a_fVolume);
    void SetPan(float a_fPan);
    void SetNearDistance(float a_fDistance);
    void SetFarDistance(float a_fDistance);
    void SetPosition(const CVector3& a_Position);
    void Set2D(bool a_b2D);
    int AttachTo(CKObject* a_pObject);
    CKWave* GetWave() const { return m_pWave; }
    CKSoundInstance* GetInstance(int a_iIndex) const;
    // Hz: the pitch, varied within the range, times the wave's rate, within 100..100000.
    float GetFrequency() const;

    bool Loops() const { return (m_ui32Flags & LOOP) != 0; }
    // Recomputes the position of a 2D sound from the pan.
    void UpdatePanPosition();

    float m_fVolume;
    float m_fPitch;
    float m_fPitchRange;
    float m_fPan;
    float m_fFadeInTime;
    float m_fFadeOutTime;
    CKObject* m_pAttachedObject;
    CVector3 m_Position;
    float m_fNearDistance;
    float m_fFarDistance;
    float m_fDelay;
    CAxisAlignedBox m_AudibilityBox;
    uint32_t m_ui32Flags;
    int32_t m_i32InstanceLimit;
    int32_t m_i32LimitPolicy;
    CPtrList m_Instances;  // CKSoundInstance*, most recently started first
    CKWave* m_pWave;
    int32_t m_i32Sector;
    uint32_t m_ui32Extra;
};
