#pragma once
// The sample level's effects, played by the effect service's pooled nodes and the level's
// particle components as gameplay will play them: a button prompt borrowed over the lever
// by the lever's stand-in (its owner key), steered there every frame; a torch whose spark
// component bursts every few seconds; and an aim cursor borrowed over the arena's target
// spot, which appears, pulses for a while and is dismissed, then comes back. What begins
// and ends is said on the standard output.
#include <cstdint>

#include "core/math/CVector3.h"

class CKFxDataInterface;
class CKFxNodeInterface;
class CKParticlesCpnt;
class CKTargetCursorNodeFx;

class CKFxDemo {
public:
    // Where the stand-ins stand: the lever's foot, the torch's flame and the cursor's spot.
    static constexpr float kLever[3] = {-4.0f, 0.0f, 7.0f};
    static constexpr float kTorch[3] = {-8.0f, 2.6f, 9.0f};
    static constexpr float kTarget[3] = {2.5f, 3.0f, 10.0f};
    static constexpr float kBurstSeconds = 3.0f;
    // The cursor shows this long, then rests this long after its fade-out.
    static constexpr float kCursorShown = 4.0f;
    static constexpr float kCursorRest = 2.0f;

    // The prompt's and the cursor's data and the torch's component; a missing one leaves
    // its part out.
    void Bind(CKFxDataInterface* a_pPrompt, CKFxDataInterface* a_pCursor, CKParticlesCpnt* a_pTorch);
    void Update(float a_fDelta);
    // Forgets what it borrowed: the level ends or starts over, and the effect service
    // frees every node then.
    void Reset();

    bool IsBound() const { return m_bBound; }
    CKFxNodeInterface* GetPromptNode() const { return m_pPrompt; }
    CKTargetCursorNodeFx* GetCursorNode() const { return m_pCursor; }
    uint32_t GetTorchBursts() const { return m_ui32Bursts; }
    uint32_t GetCursorShows() const { return m_ui32Shows; }

private:
    void UpdatePrompt();
    void UpdateTorch(float a_fDelta);
    void UpdateCursor(float a_fDelta);

    CKFxDataInterface* m_pPromptData = nullptr;
    CKFxDataInterface* m_pCursorData = nullptr;
    CKParticlesCpnt* m_pTorch = nullptr;
    CKFxNodeInterface* m_pPrompt = nullptr;
    CKTargetCursorNodeFx* m_pCursor = nullptr;
    float m_fTorchClock = 0.0f;
    float m_fCursorClock = 0.0f;
    uint32_t m_ui32Bursts = 0;
    uint32_t m_ui32Shows = 0;
    bool m_bBound = false;
    bool m_bPromptSaid = false;
};
