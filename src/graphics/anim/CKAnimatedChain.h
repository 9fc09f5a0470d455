#pragma once
// Turns a run of bones toward a target by sampling a grid of authored poses indexed by yaw
// and pitch, moving at a limited angular rate.
#include <cstdint>

#include "core/math/CQuaternion.h"
#include "graphics/anim/CKChain.h"

class CKAnimatedChain : public CKChain {
    K_DECLARE_CLASS(CKAnimatedChain, CKChain)
public:
    enum EFlags : uint16_t {
        kFlagLookAt = 0x001,
        kFlagSmooth = 0x002,
        kFlagReturn = 0x004,
        kFlagAnglesGiven = 0x008,
        kFlagDirection = 0x010,
        kFlagArrived = 0x020,
        kFlagSecondGrid = 0x040,
        kFlagFilterOnly = 0x080,
        kFlagTakeStored = 0x100,
        kFlagOutside = 0x200,
    };
    static constexpr uint8_t kFirstLinkBone = 0xFF;

    CKAnimatedChain();
    ~CKAnimatedChain() override;

    // Runs the step the flags choose; 1 when none applies.
    uint32_t Solve(CKTimer* a_pFrame) override;
    uint32_t GetLinkBone(uint32_t a_ui32Link) override;
    // Frees the link bones, the keys and the target and stored poses.
    void Release() override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;

    // Target angles from the target point, seen from the reference bone.
    void ComputeTargetAngles();
    // Fills the target pose from the grids at the target angles.
    void EvaluateGrid();

    uint8_t m_ui8LinkCount;
    uint8_t m_ui8KeyCount;
    uint8_t m_ui8ReferenceBone;
    uint8_t m_ui8AimBone;
    uint32_t* m_pui32LinkBones;
    float* m_pfYawKeys;
    float* m_pfPitchKeys;
    float m_fTargetYaw, m_fTargetPitch;
    float m_afTargetPoint[3];
    float m_fCurrentYaw, m_fCurrentPitch;
    // [link][pitch key][yaw key], supplied by the user.
    CQuaternion*** m_pppPoseGrid;
    CQuaternion*** m_pppSecondGrid;
    CQuaternion* m_pTargetPose;  // one per link, owned
    CQuaternion* m_pStoredPose;  // one per link, owned
    float m_fRateAcceleration;
    float m_fCurrentRate;  // radians per second
    float m_fBaseRate, m_fMinRate, m_fMaxRate;
    float m_fSecondGridWeight;
    float m_fSmoothing;
    uint16_t m_ui16Flags;

private:
    void FreeArrays();
    bool HasFlag(uint16_t a_ui16Flag) const { return (m_ui16Flags & a_ui16Flag) != 0; }
    void SetFlag(uint16_t a_ui16Flag, bool a_bOn) {
        m_ui16Flags = uint16_t(a_bOn ? (m_ui16Flags | a_ui16Flag) : (m_ui16Flags & ~a_ui16Flag));
    }
    bool Bound() const;
    void LookAt(float a_fFrameTime);
    // Moves the current angles toward the target; answers the fraction of the way taken.
    float Advance(float a_fFrameTime, bool* a_pbArrived);
};
