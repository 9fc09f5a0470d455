#pragma once
// A point that follows a target at a bounded speed; the fog box moves its sprites with it
// and gameplay objects use it to ease a point toward where it should be.
#include "core/math/CVector3.h"

class CKStream;

struct CKPointChaser {
    // Bytes of one chaser in a level record: target, current point, speed.
    static constexpr int kStreamSize = 28;

    CVector3 m_vTarget;
    CVector3 m_vCurrent;
    float m_fSpeed;  // units per second

    // Moves the current point toward the target by frame time x speed; within one step it
    // lands exactly on the target and stays there. Answers the current point.
    const CVector3* Update(float a_fFrameTime);
    bool HasReachedTarget() const { return !VectorsDiffer(&m_vCurrent, &m_vTarget); }

    // Target, current point, speed as 32-bit floats.
    void Read(CKStream* a_pStream);
    void Write(CKStream* a_pStream) const;
};
