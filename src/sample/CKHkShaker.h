#pragma once
// A mechanism that shakes its scene node now and then: after each rest it starts its
// quake and, while the quake runs, the node carries the quake's shake (the node is the
// inner node of a prop, whose parent holds its place). The sample level's rattling crate
// is one.
#include "sample/SampleClassIds.h"
#include "gameplay/CKHook.h"

class CKQuakeCpntUpdater;

class CKHkShaker : public CKHook {
    K_DECLARE_CLASS(CKHkShaker, CKHook)
public:
    // The hook record, then the quake updater (an object reference), the rest between two
    // shakes in seconds, the intensity of the shake and the camera quake launcher that
    // shakes the view with it (a reference, may be null).
    int Load(CKStream* a_pStream, int a_iKind) override;
    // At rest, the quake stopped, the node's matrix the identity.
    void ResetToInitial() override;
    void Update(CKTimer* a_pFrame) override;
    void SetOn(bool a_bOn) override { m_bOn = a_bOn; }

    bool IsShaking() const;
    uint32_t GetShakesStarted() const { return m_ui32Shakes; }

    CKQuakeCpntUpdater* m_pUpdater = nullptr;
    float m_fRest = 1.0f;
    float m_fIntensity = 1.0f;
    CKObject* m_pQuakeLauncher = nullptr;

private:
    float m_fClock = 0.0f;
    uint32_t m_ui32Shakes = 0;
    bool m_bOn = true;
};
