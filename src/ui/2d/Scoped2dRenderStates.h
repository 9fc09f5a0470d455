#pragma once
// The render states of the 2D layer for the life of the object: the states in force are
// saved (on the renderer's stack when there is a renderer), the 2D states set, and the
// saved states put back at the end, whatever was drawn in between.
#include <cstdint>

class Scoped2dRenderStates {
public:
    Scoped2dRenderStates();
    ~Scoped2dRenderStates();
    Scoped2dRenderStates(const Scoped2dRenderStates&) = delete;
    Scoped2dRenderStates& operator=(const Scoped2dRenderStates&) = delete;

private:
    static constexpr int kStateCount = 9;
    // What a renderer-less draw restores (also kept when the renderer saves them).
    uintptr_t m_auSaved[kStateCount];
    // The renderer's stack does not keep the device's alpha-blend switch.
    uint32_t m_ui32AlphaBlend;
    bool m_bPushed;
};
