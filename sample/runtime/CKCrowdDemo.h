#pragma once
// The sample level's crowd, tinted by the level's demonstrations: every spectator's shirt
// takes a colour of a small palette, and the colours move one spectator along every
// kStepSeconds.
#include <cstdint>

class CCloneManager;

class CKCrowdDemo {
public:
    static constexpr uint32_t kPaletteSize = 5;
    static constexpr uint8_t kPalette[kPaletteSize][4] = {
        {230, 60, 50, 255}, {250, 200, 40, 255}, {70, 190, 80, 255}, {60, 140, 240, 255}, {200, 90, 220, 255}};
    static constexpr float kStepSeconds = 1.5f;

    // Takes the clone manager and tints its crowd; nothing without one that has a team.
    void Bind(CCloneManager* a_pManager);
    void Update(float a_fDelta);

    bool IsBound() const { return m_pManager != nullptr; }
    uint32_t GetStep() const { return m_ui32Step; }
    // The palette entry spectator a_i32Clone wears now.
    uint32_t ColourOf(int32_t a_i32Clone) const { return (uint32_t(a_i32Clone) + m_ui32Step) % kPaletteSize; }

private:
    void Tint();

    CCloneManager* m_pManager = nullptr;
    uint32_t m_ui32Step = 0;
    float m_fClock = 0.0f;
};
