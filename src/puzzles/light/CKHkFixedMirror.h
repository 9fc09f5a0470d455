#pragma once
// A mirror that cannot be turned: light that rests on it for its delay within its largest
// incidence angle switches on its first ray, pointed along the reflection (or at a fixed
// aim target); a second light switches on the second ray. A glow fades in along a curve
// while light arrives.
#include <cstdint>

#include "puzzles/light/CKHkLightBase.h"

class CKHkLightRay;
class CKTimer;

// A curve of (progress, value) pairs, read with the record.
struct CKLightCurve {
    struct SKey {
        float m_fAt;
        float m_fValue;
    };
    SKey* m_pKeys = nullptr;
    uint32_t m_ui32Count = 0;

    // The last pair at or below the time, interpolated toward the next; 1 when none.
    float Evaluate(float a_fAt) const;
    // A 32-bit count and the pairs; false (the stream marked) when the record cannot hold them.
    bool Read(CKStream* a_pStream);
    void Free();
};

class CKHkFixedMirror : public CKHkLightBase {
    K_DECLARE_CLASS(CKHkFixedMirror, CKHkLightBase)
public:
    enum ESound : uint32_t { SOUND_ARRIVING = 0, SOUND_ACTIVATED = 1 };
    static constexpr float kDefaultSpare = 0.5f;

    CKHkFixedMirror() = default;
    ~CKHkFixedMirror() override;

    int Load(CKStream* a_pStream, int a_iKind) override;
    void ReleaseRuntime() override { m_GlowCurve.Free(); }
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    void ReceiveLight(float a_fTime) override;
    void ResetToInitial() override { PlaceFromState(); }
    void PlaceFromState() override;
    void OnActivate() override;
    void OnDeactivate() override;
    void Update(CKTimer* a_pFrame) override;

    // Degrees between the light's direction and the mirror's facing (its node's at axis).
    float GetIncidenceAngle(const CVector3& a_Direction) const;
    void OrientRays();

    CKObject* m_pSpareRef = nullptr;
    CNode* m_pGlow = nullptr;
    CKSoundDictionaryID* m_pSounds = nullptr;
    CKHkLightBase* m_pAimTarget = nullptr;
    CKHkLightRay* m_pPrimaryRay = nullptr;
    CKHkLightRay* m_pSecondaryRay = nullptr;
    float m_fMaxIncidence = 0.0f;
    CKObject* m_pMirrorVolume = nullptr;
    float m_fSpareValue = kDefaultSpare;
    CKLightCurve m_GlowCurve;
    CKHkLightBase* m_pPrimaryIn = nullptr;
    CKHkLightBase* m_pSecondaryIn = nullptr;

private:
    int TakeLight(CKHkLightBase* a_pSender);
    int DropLight(CKHkLightBase* a_pSender);
    // The ray's node placed in the mirror node's space at the offset from the emit spot,
    // pointing along the direction.
    void PlaceRay(CKHkLightRay* a_pRay, const CVector3& a_Offset, const CVector3& a_Direction);
    void PlaySound(ESound a_eSound);
};
