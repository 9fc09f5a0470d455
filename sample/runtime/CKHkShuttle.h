#pragma once
// A mechanism that carries its scene node back and forth along a fixed line: from its
// start to its end and back again, once every period, easing in and out at each end. The
// sample level's moving platform is one (it carries the platform's moving ground), and
// the streamed sectors place a few more, which join the registry of active mechanisms
// while their sectors stream in and leave it when they go.
#include "core/math/CVector3.h"
#include "sample/runtime/SampleClassIds.h"
#include "gameplay/CKHook.h"

class CKHkShuttle : public CKHook {
    K_DECLARE_CLASS(CKHkShuttle, CKHook)
public:
    // Shorter periods would shake rather than carry.
    static constexpr float kMinPeriod = 0.1f;

    // The hook record, then the start and the end of the line (world x, y, z each), the
    // period in seconds and the ground the node carries (an object reference, may be none).
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Back to the start of the line.
    void ResetToInitial() override;
    void Update(CKTimer* a_pFrame) override;
    // Switched off, the node rests where it is.
    void SetOn(bool a_bOn) override { m_bOn = a_bOn; }
    int GetGroundCount() override { return m_pGround ? 1 : 0; }
    CKObject* GetGround(int a_iIndex) override { return a_iIndex == 0 ? m_pGround : nullptr; }

    // Where along the line the node stands: 0 at the start, 1 at the end.
    float GetTravel() const { return m_fTravel; }
    bool IsOn() const { return m_bOn; }
    // The point of the line at travel a_fTravel.
    CVector3 PointAt(float a_fTravel) const;

    CVector3 m_Start{0.0f, 0.0f, 0.0f};
    CVector3 m_End{0.0f, 0.0f, 0.0f};
    float m_fPeriod = 1.0f;
    CKObject* m_pGround = nullptr;

private:
    void Place();

    float m_fClock = 0.0f;
    float m_fTravel = 0.0f;
    bool m_bOn = true;
};
