#pragma once
// A position that follows the mouse pointer when the data asks for it, else the direction
// commands. A consumed position reads as none until the pointer moves away from it.
#include "devices/input/blocks/positions/CKInputBlockPosition.h"

class WIN32_CKInputBlockPosition : public CKInputBlockPosition {
    K_DECLARE_CLASS(WIN32_CKInputBlockPosition, CKInputBlockPosition)
public:
    // How far (in screen fractions, on either axis) the pointer moves before a consumed
    // position counts again.
    static constexpr float kMoveThreshold = 0.01f;

    WIN32_CKInputBlockPosition();

    // The block record, then speed and use pointer.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Start() override;
    void Stop() override;
    void Update(float a_fTimeStep) override;
    void ConsumePosition() override;

    void SetUsePointer(bool a_b) { m_ui8UsePointer = a_b ? 1 : 0; }
    bool IsConsumed() const { return m_ui8Consumed != 0; }

    uint8_t m_ui8UsePointer;
    // Whether the input manager had a mouse at Start (the source reads its cursor).
    bool m_bHasPointer;
    float m_afSavedPosition[2];
    uint8_t m_ui8Consumed;
};
