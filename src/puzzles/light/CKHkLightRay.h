#pragma once
// A beam of the light puzzle: each frame it shines it casts its line along the node's up
// axis, lights the nearest target it sees and tells targets when light arrives, settles and
// leaves, and tells its owning mirror what it reaches. Two beam models fade between the free
// beam and the beam on a target; a fog-box shaft from the component's pool shows the light.
#include <cstdint>

#include "puzzles/light/CKHkLightBase.h"

class CAnimationDictionary;
class CNode;
class CKTimer;

class CKHkLightRay : public CKHkLightBase {
    K_DECLARE_CLASS(CKHkLightRay, CKHkLightBase)
public:
    // m_ui8OnStates.
    static constexpr uint8_t kOnWhenOff = 0x01;
    static constexpr uint8_t kOnWhenOn = 0x02;
    static constexpr uint8_t kDefaultMaxOpacity = 254;

    CKHkLightRay() = default;

    int Load(CKStream* a_pStream, int a_iKind) override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    void SetOn(bool a_bOn) override;
    void Restart(int) override { SetOn(false); }
    void ResetToInitial() override { PlaceFromState(); }
    void PlaceFromState() override;
    void OnActivate() override;
    void OnDeactivate() override;
    void Update(CKTimer* a_pFrame) override;

    // One frame of the light's path at the running time: the cast, the target and the
    // messages to targets and source.
    void TraceLight(float a_fNow);
    void ResetRay();
    // min(|origin - end|, range).
    float BeamLength() const;

    CAnimationDictionary* m_pBeamAnims = nullptr;
    CAnimationDictionary* m_pTargetBeamAnims = nullptr;
    CNode* m_pTargetBeam = nullptr;
    uint8_t m_ui8OnStates = 0;
    uint8_t m_ui8MaxOpacity = kDefaultMaxOpacity;
    CKHkLightBase* m_pLitTarget = nullptr;
    CKHkLightBase* m_pCandidate = nullptr;
    float m_fFreeBeamWeight = 0.0f;
    float m_fTargetBeamWeight = 0.0f;

private:
    // Tells the source what the ray reaches (null: nothing); answers its reply.
    int TellSource(const CVector3* a_pPoint);
    // The target loses the light: its arriving state cleared and the leaving message sent.
    void Leave(CKHkLightBase* a_pTarget);
    void RebuildBeamMatrix();
    void UpdateShaft();
};
