#pragma once
// A screen position the player moves while the block runs: normalised, 0..1 on each axis
// with y upwards, (-1, -1) when there is none. The enclosing sequences hand it to the game.
#include "devices/input/blocks/CKInputBlock.h"

class CKInputBlockPosition : public CKInputBlock {
    K_DECLARE_ABSTRACT_CLASS(CKInputBlockPosition, CKInputBlock)
public:
    CKInputBlockPosition();

    // Takes the frame buffer's size and puts the position at the centre.
    void Start() override;
    void Stop() override;
    // Marks the position as used; only the pointer-driven variant acts.
    virtual void ConsumePosition() {}
    // The menus' keys take over from the pointer: the position is set aside until the
    // pointer moves again.
    void Freeze() { ConsumePosition(); }

    const float* GetPosition() const { return m_afPosition; }
    const float* GetScreenSize() const { return m_afScreenSize; }
    float GetSpeed() const { return m_fSpeed; }
    void SetSpeed(float a_fSpeed) { m_fSpeed = a_fSpeed; }

    float m_afPosition[2];
    float m_afScreenSize[2];
    float m_fSpeed;

protected:
    // Moves the position by the direction commands 0-3 of the block's player.
    void MoveByCommands(float a_fTimeStep);
    bool ReadPositionRecord(CKStream* a_pStream, const char* a_szRecord, BlockRecord& a_Record, float& a_fSpeed);
};
