#pragma once
// The levels' general-purpose moving object: a hook that drives its scene node along one
// of five motions, which scripted messages choose and switch: a slide back and forth
// along an axis (at constant speed or along a key curve), a swing around a pivot axis, a
// spin about one of eight fixed axes, a turn toward the leader hero within a range, and a
// turn to a commanded heading that fires event lists on arrival and when ready again. The
// node is scaled at the end of every update.
#include <cstdint>

#include "core/math/CVector3.h"
#include "core/objects/CKEventList.h"
#include "core/objects/CKHookRoot.h"
#include "gameplay/GameplayClassIds.h"

class CKCurve2DCpnt;
struct CMatrix;

class CKHkDynamicObject : public CKHookRoot {
    K_DECLARE_CLASS(CKHkDynamicObject, CKHookRoot)
public:
    // Motion flags.
    static constexpr uint32_t kSlide = 0x1;
    static constexpr uint32_t kSwing = 0x2;  // ignored while sliding
    static constexpr uint32_t kSpin = 0x4;
    static constexpr uint32_t kFaceLeader = 0x8;
    static constexpr uint32_t kTurn = 0x10;
    static constexpr uint32_t kSwingTurnsNode = 0x20;
    static constexpr uint32_t kSpinAxisShift = 6;
    static constexpr uint32_t kSwingAxisShift = 9;
    static constexpr uint32_t kAxisCodeMask = 0x7;
    static constexpr uint32_t kSwingAxisFromBase = 0x1000;
    static constexpr uint32_t kSlideBackAndForth = 0x2000;
    static constexpr uint32_t kSlideRestarts = 0x4000;
    static constexpr uint32_t kSlideOnCurve = 0x8000;
    static constexpr uint32_t kSpinOnCurve = 0x10000;
    static constexpr uint32_t kSwingOnCurve = 0x20000;
    static constexpr uint32_t kTurnOnCurve = 0x40000;
    static constexpr uint32_t kMotionBits = kSlide | kSwing | kSpin | kFaceLeader | kTurn | kSwingTurnsNode;

    // Scripted messages; the parameter, where one is used, is an f32 in degrees.
    enum EMessage : uint16_t {
        MSG_TURN_TO = 0x0496,
        MSG_TURN_BY = 0x0497,
        MSG_STOP = 0x0498,
        MSG_START_SLIDE = 0x0499,
        MSG_START_SWING = 0x049a,
        MSG_START_SPIN = 0x049b,
        MSG_START_TURN = 0x049c,
        MSG_START_FACING = 0x049d,
        MSG_STOP_SLIDE = 0x049e,
        MSG_STOP_SWING = 0x049f,
        MSG_STOP_SPIN = 0x04a0,
        MSG_STOP_TURN = 0x04a1,
        MSG_STOP_FACING = 0x04a2,
    };
    // The scripting conditions' query: the heading in whole degrees.
    static constexpr uint32_t kHeadingQuery = 16;

    ~CKHkDynamicObject() override;

    // The unit direction of an axis code (spin and swing).
    static CVector3 AxisOfCode(uint32_t a_ui32Code);

    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int Notify(int a_iCode) override;
    int Save(CKStream*, int) override { return 1; }
    // The hook record, then (kind 0) the motion parameters, the two placements and the
    // two event lists.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }
    void Restart(int a_iMode) override;
    // Value 0 selects placement A, anything else placement B.
    int OnCommand(void* a_pCommand) override;
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;
    void ResetToInitial() override;
    void PlaceFromState() override;
    void Update(CKTimer* a_pFrame) override;
    void OnActivate() override;
    void OnDeactivate() override;

    // round((heading - heading offset) in degrees).
    float GetHeadingDegrees() const;

    CMatrix* m_pBaseMatrix = nullptr;       // placement A
    CMatrix* m_pAlternateMatrix = nullptr;  // placement B
    uint32_t m_ui32MotionFlags = 0;
    CVector3 m_SlideAxis = {0.0f, 0.0f, 0.0f};
    float m_fSlideSpeed = 0.0f;        // per second
    float m_fSlideLength = 0.0f;
    float m_fSlideCurveLength = 0.0f;  // seconds
    CKCurve2DCpnt* m_pSlideCurve = nullptr;
    CVector3 m_PivotPoint = {0.0f, 0.0f, 0.0f};
    CVector3 m_SwingAxis = {0.0f, 0.0f, 0.0f};
    float m_fSwingPeriod = 0.0f;
    float m_fSwingSpeed = 0.0f;  // degrees per second
    CKCurve2DCpnt* m_pSwingCurve = nullptr;
    float m_fFacingLimit = 0.0f;      // radians either side
    float m_fFacingTurnSpeed = 0.0f;  // radians per second
    float m_fFacingRange = 0.0f;
    float m_fSpinSpeed = 0.0f;  // degrees per second
    float m_fSpinPeriod = 0.0f;
    CKCurve2DCpnt* m_pSpinCurve = nullptr;
    CKCurve2DCpnt* m_pTurnCurve = nullptr;  // fraction of a commanded turn over time
    float m_fTurnSpeed = 0.0f;              // radians per second
    float m_fReadyDelay = 0.0f;
    float m_fScale = 1.0f;
    CKObject* m_pFirstExtraRef = nullptr;
    CKEventList m_ArrivedEvents;
    CKEventList m_ReadyEvents;
    uint32_t m_ui32InitialFlags = 0;
    CVector3 m_SpinAxis = {0.0f, 1.0f, 0.0f};
    float m_fHeading = 0.0f;        // degrees while spinning, radians while facing or turning
    float m_fSlidePosition = 0.0f;  // also the swing angle in degrees
    float m_fCurveTime = 0.0f;      // on the slide, swing or turn curve
    float m_fSpinCurveTime = 0.0f;
    int8_t m_i8Direction = 1;
    float m_fTargetHeading = 0.0f;
    float m_fStartHeading = 0.0f;
    float m_fDelayTimer = 0.0f;
    CMatrix* m_pRestMatrix = nullptr;  // where the motions start from
    float m_fHeadingOffset = 0.0f;
    CKObject* m_pSecondExtraRef = nullptr;

private:
    void FreeMatrices();
    void ComputeSpinAxis();
    void ComputeSwingAxis();
    // Slide position, curve times and target to 0, direction +1.
    void ResetMotion();
    // The node's current local matrix with the rest position; heading, spin curve time
    // and target to 0.
    void TakeRestRotationFromNode();
    void TakeRestPositionFromNode();
    // The turn's end: arrived events, heading wrapped, ready delay started.
    void Arrive();
    void TurnTo(float a_fDegrees);
    void TurnBy(float a_fDegrees);

    void UpdateSlide(float a_fDelta);
    void UpdateSwing(float a_fDelta);
    void UpdateSpin(float a_fDelta, const CVector3* a_pPosition);
    void UpdateFacing(float a_fDelta, const CVector3* a_pPosition);
    void UpdateTurn(float a_fDelta, const CVector3* a_pPosition);
    // Node matrix := rest matrix turned by the heading about the vertical, at the position.
    void FaceHeading(const CVector3* a_pPosition);
    void ApplyScale();
};
