#pragma once
// The sample level's character, walked by the level's demonstrations: it walks a circle,
// stops to wave, walks on waving (both animations blended), and walks on again, each change
// a cross-fade of its animation player. The cycle repeats.
#include <cstdint>

class CAnimatedNode;
struct KitAnimation;

class CKCharacterDemo {
public:
    enum EPhase : uint32_t { PHASE_WALK, PHASE_WAVE, PHASE_WALK_WAVING, PHASE_COUNT };
    static constexpr float kPhaseSeconds[PHASE_COUNT] = {5.0f, 3.0f, 4.0f};
    static constexpr float kFadeSeconds = 0.4f;
    static constexpr float kWalkSpeed = 1.3f;  // units a second, with the stride of the walk
    static constexpr float kCircleRadius = 4.5f;
    static constexpr float kCircleCentre[2] = {-3.0f, -6.0f};  // x, z
    // Waving while walking: the wave's share of the blend.
    static constexpr float kWaveWeight = 0.5f;

    // Takes the character and its two animations; nothing plays without all three.
    void Bind(CAnimatedNode* a_pNode, const KitAnimation* a_pWalk, const KitAnimation* a_pWave);
    // Back to the start of the walk, at the start of the circle.
    void Reset();
    void Update(float a_fDelta);

    EPhase GetPhase() const { return m_ePhase; }
    float GetAngle() const { return m_fAngle; }
    bool IsBound() const { return m_pNode != nullptr; }

private:
    void Enter(EPhase a_ePhase);
    void Place();

    CAnimatedNode* m_pNode = nullptr;
    const KitAnimation* m_pWalk = nullptr;
    const KitAnimation* m_pWave = nullptr;
    EPhase m_ePhase = PHASE_WALK;
    float m_fPhaseClock = 0.0f;
    float m_fAngle = 0.0f;  // along the circle, radians
};
