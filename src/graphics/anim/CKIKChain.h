#pragma once
// Inverse kinematics on a chain of links by cyclic coordinate descent, within the joint
// limits of the current limit set, or a single bone aimed with two angles.
#include <cstdint>

#include "graphics/anim/CKChain.h"
#include "graphics/anim/CKIKLimitSet.h"

struct KitMatrix;

// One link, from the root toward the tip.
struct CKIKLink {
    float m_afJoint[3] = {0, 0, 0};
    uint32_t m_ui32Bone = 0;
    KitMatrix* m_pMatrix = nullptr;        // into the skeleton's matrices
    KitMatrix* m_pParentMatrix = nullptr;  // the previous link's (the root bone's for link 0)
    float m_afSaved[4] = {0, 0, 0, 1};     // the rotation after the last solve
};

class CKIKChain : public CKChain {
    K_DECLARE_CLASS(CKIKChain, CKChain)
public:
    static constexpr uint8_t kSweepSteps = 50;

    CKIKChain();
    ~CKIKChain() override;

    void Release() override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    uint32_t GetLinkBone(uint32_t a_ui32Link) override;
    uint32_t Solve(CKTimer* a_pFrame) override;
    virtual void Clear();

    // Answer 1 on reaching the goal, else 0.
    uint8_t SolveTolerance();
    uint8_t SolveSweeps();

    uint32_t m_ui32RootBone;
    uint8_t m_ui8LimitSetCount;
    uint8_t m_ui8CurrentSet;
    CKIKLimitSet** m_ppLimitSets;
    uint8_t m_ui8LinkCount;
    CKIKLink** m_ppLinks;
    float m_afEffector[3];
    uint8_t m_ui8Enabled;
    uint32_t m_ui32SubMode;
    uint32_t m_ui32Type;
    float m_afTarget[3];
    float m_fTolerance;  // squared distance
    uint8_t m_ui8MaxIterations;
    float m_fSpeed;
    float m_fResult;

private:
    // Cosines past these bands are taken as aligned (or opposed): no usable axis, no turn.
    static constexpr float kToleranceBand = 0.999f;
    static constexpr float kSweepBand = 0.995f;
    // The sweeps' final test: the tip this well aligned counts as reached.
    static constexpr float kAlignedCos = 0.98f;

    void FreeArrays();
    CKIKLimitSet* CurrentSet() const { return m_ppLimitSets[m_ui8CurrentSet]; }
    // Fills the links' matrices from the frames and recomputes joints and effector.
    bool Prepare();
    // The cosine between target and effector seen from the link, and whether a rotation
    // inside the band (-a_fBand, a_fBand) was made.
    float Step(uint32_t a_ui32Link, float a_fBand, bool* a_pbRotated);
    void ClampToLimit(float a_afRotation[4], uint32_t a_ui32Link) const;
    void Rebuild(uint32_t a_ui32FromLink);
    void SaveRotations(uint32_t a_ui32First, uint32_t a_ui32Last);
    void RestoreRotations(uint32_t a_ui32First, uint32_t a_ui32Last);
    void LimitSpeed(const float a_afStart[3], float a_fFrameTime);
    void Aim(float a_fFrameTime);
};
