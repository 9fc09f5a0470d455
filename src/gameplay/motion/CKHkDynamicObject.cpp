/*
 * Moves a scene node by code: it slides or swings for position, and spins, faces the leading hero
 * or turns to a commanded heading for rotation. Load checks a record before taking it over,
 * AfterLoad prepares the rest matrix and the axes, and messages switch the motion flags. Each
 * Update runs at most one position step, then at most one rotation step, then the scale. The steps
 * build on the rest matrix, so starting a motion first takes the node's present position or
 * rotation into it. Turns report through the arrived and ready event lists.
 */
#include "gameplay/motion/CKHkDynamicObject.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKQueryBinding.h"
#include "core/runtime/CKTimer.h"
#include "gameplay/motion/CKCurve2DCpnt.h"
#include "gameplay/CKHook.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "graphics/scene/CNode.h"

K_REGISTER_CLASS(CKHkDynamicObject);

namespace {

constexpr float kDynPi = 3.1415927f;
constexpr float kDynTwoPi = 6.2831855f;
constexpr float kDynHalfPi = 1.5707964f;
constexpr float kDynDegToRad = 0.01745329f;
constexpr float kDynRadToDeg = 57.29578f;
constexpr float kDynSqrtHalf = 0.70710677f;
constexpr float kDynSqrtThird = 0.5773505f;

// A heading about to be compared with a target on the other side of the half turn is
// moved by a full turn, so that the turn goes the short way.
void DynBringToSide(float* a_pfHeading, float a_fTarget) {
    // With a heading of 3.0 and a target of -3.0 the heading becomes about -3.283, which leaves
    // 0.283 to turn instead of 6.0. Both values describe the same direction, so the node does not
    // jump.
    if (a_fTarget < 0.0f && *a_pfHeading > kDynHalfPi)
        *a_pfHeading -= kDynTwoPi;
    else if (a_fTarget > 0.0f && *a_pfHeading < -kDynHalfPi)
        *a_pfHeading += kDynTwoPi;
}

// Into [-pi, pi]; one full turn covers the commands the levels give, the remainder the rest.
float DynWrapHalfTurn(float a_fAngle) {
    if (a_fAngle > kDynPi)
        a_fAngle -= kDynTwoPi;
    else if (a_fAngle < -kDynPi)
        a_fAngle += kDynTwoPi;
    // fmod keeps the sign and leaves less than a full turn, so one more correction is enough. For
    // 1000 degrees, 17.453 becomes 11.170 above, then 4.887 here and finally -1.396, which is -80
    // degrees.
    if (a_fAngle > kDynPi || a_fAngle < -kDynPi) {
        a_fAngle = std::fmod(a_fAngle, kDynTwoPi);
        if (a_fAngle > kDynPi)
            a_fAngle -= kDynTwoPi;
        else if (a_fAngle < -kDynPi)
            a_fAngle += kDynTwoPi;
    }
    return a_fAngle;
}

// One statement for each component, which fixes the order of the reads as x, y, z.
CVector3 DynReadVector(CKStream* a_pStream) {
    CVector3 v;
    v.x = a_pStream->ReadF32();
    v.y = a_pStream->ReadF32();
    v.z = a_pStream->ReadF32();
    return v;
}

bool DynIsFiniteMatrix(const CMatrix& a_M) {
    return IsFinite(a_M.m_Right) && IsFinite(a_M.m_Up) && IsFinite(a_M.m_At) &&
           IsFinite(a_M.m_Pos);
}

void DynSetNodePosition(CNode* a_pNode, const CVector3* a_pPosition) {
    // The position goes straight into the node's matrix, so the node has to be told of the change
    // separately.
    MatrixSetPos(a_pNode->GetModellingMatrix(), a_pPosition);
    a_pNode->MarkChanged();
}

float DynHeadingQuery(CKObject* a_pObject, uint32_t) { return static_cast<CKHkDynamicObject*>(a_pObject)->GetHeadingDegrees(); }

}  // namespace

CKHkDynamicObject::~CKHkDynamicObject() { FreeMatrices(); }

CVector3 CKHkDynamicObject::AxisOfCode(uint32_t a_ui32Code) {
    // The mask lets callers pass flags that are merely shifted, with other bits still above the
    // code. The diagonal axes are scaled to unit length, like the plain ones.
    switch (a_ui32Code & kAxisCodeMask) {
        case 0: return {1.0f, 0.0f, 0.0f};
        case 2: return {0.0f, 0.0f, 1.0f};
        case 3: return {kDynSqrtHalf, kDynSqrtHalf, 0.0f};
        case 4: return {0.0f, kDynSqrtHalf, kDynSqrtHalf};
        case 5: return {kDynSqrtHalf, 0.0f, kDynSqrtHalf};
        case 6: return {kDynSqrtThird, kDynSqrtThird, kDynSqrtThird};
        default: return {0.0f, 1.0f, 0.0f};  // 1 and 7
    }
}

void CKHkDynamicObject::FreeMatrices() {
    // Release and the destructor both come here; clearing each pointer makes a second call
    // harmless.
    for (CMatrix** pp : {&m_pBaseMatrix, &m_pAlternateMatrix, &m_pRestMatrix}) {
        if (*pp) CMatrix::Destroy(*pp);
        *pp = nullptr;
    }
}

void CKHkDynamicObject::Release() { FreeMatrices(); }

int CKHkDynamicObject::Notify(int a_iCode) { return CKHook::NotifyNode(this, a_iCode); }

// ---------------------------------------------------------------- record

int CKHkDynamicObject::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // The hook record writes its fields at once: kept, so that a refusal further on
    // leaves the object as it was.
    const CKHook::SHookFields kept(this);
    const int iHook = CKHook::LoadHookRecord(this, a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return iHook;
    auto refuse = [&](const char* a_szWhat) {
        kept.Restore(this);
        return RefuseRecord(a_pStream, "dynamic object", "%s", a_szWhat);
    };

    const float fFacingTurnSpeed = a_pStream->ReadF32();
    const float fFacingLimit = a_pStream->ReadF32();
    const float fFacingRange = a_pStream->ReadF32();
    const uint32_t ui32Flags = a_pStream->ReadU32();
    CKCurve2DCpnt *pSlideCurve = nullptr, *pSpinCurve = nullptr, *pSwingCurve = nullptr, *pTurnCurve = nullptr;
    StreamReadRef(a_pStream, &pSlideCurve);
    const CVector3 slideAxis = DynReadVector(a_pStream);
    const float fSlideSpeed = a_pStream->ReadF32();
    const float fSlideLength = a_pStream->ReadF32();
    const float fSlideCurveLength = a_pStream->ReadF32();
    StreamReadRef(a_pStream, &pSpinCurve);
    const float fSpinSpeed = a_pStream->ReadF32();
    const float fSpinPeriod = a_pStream->ReadF32();
    StreamReadRef(a_pStream, &pSwingCurve);
    const CVector3 pivot = DynReadVector(a_pStream);
    const CVector3 swingAxis = DynReadVector(a_pStream);
    const float fSwingSpeed = a_pStream->ReadF32();
    const float fSwingPeriod = a_pStream->ReadF32();
    StreamReadRef(a_pStream, &pTurnCurve);
    const float fTurnSpeed = a_pStream->ReadF32();
    const float fReadyDelay = a_pStream->ReadF32();
    CKObject *pFirstExtra = nullptr, *pSecondExtra = nullptr;
    StreamReadRef(a_pStream, &pFirstExtra);
    const float fScale = a_pStream->ReadF32();
    CMatrix base, alternate;
    base.SetIdentity();
    alternate.SetIdentity();
    base.Read(a_pStream);
    alternate.Read(a_pStream);
    StreamReadRef(a_pStream, &pSecondExtra);
    CKEventList arrived, ready;
    arrived.Load(a_pStream, 0);
    ready.Load(a_pStream, 0);
    // One check covers all the reads above, because none of the values has been used or stored
    // yet.
    if (a_pStream->HasReadError())
        return refuse("short read, a curve that is not a 2D curve, or an event list longer than the record");

    // Every number a motion computes with; one that is not finite would carry into the
    // node's matrix. The loaded swing axis is replaced after loading and is not checked.
    const struct {
        const char* m_szName;
        float m_fValue;
    } numbers[] = {{"facing turn speed", fFacingTurnSpeed}, {"facing limit", fFacingLimit},
                   {"facing range", fFacingRange},          {"slide axis", slideAxis.x},
                   {"slide axis", slideAxis.y},             {"slide axis", slideAxis.z},
                   {"slide speed", fSlideSpeed},            {"slide length", fSlideLength},
                   {"slide curve length", fSlideCurveLength}, {"spin speed", fSpinSpeed},
                   {"spin period", fSpinPeriod},            {"pivot point", pivot.x},
                   {"pivot point", pivot.y},                {"pivot point", pivot.z},
                   {"swing speed", fSwingSpeed},            {"swing period", fSwingPeriod},
                   {"turn speed", fTurnSpeed},              {"ready delay", fReadyDelay},
                   {"scale", fScale}};
    for (const auto& number : numbers)
        if (!std::isfinite(number.m_fValue)) {
            // The longest name gives a text of 48 characters, well within the buffer.
            char szWhat[96];
            std::snprintf(szWhat, sizeof(szWhat), "a %s that is not a finite number", number.m_szName);
            return refuse(szWhat);
        }
    if (!DynIsFiniteMatrix(base)) return refuse("placement A holds a number that is not finite");
    if (!DynIsFiniteMatrix(alternate)) return refuse("placement B holds a number that is not finite");
    // The swing along its curve reads the curve every frame.
    if ((ui32Flags & kSwingOnCurve) && !pSwingCurve) return refuse("the swing follows its curve but names none");

    // Both new matrices must exist before an old one is destroyed, so that running out of memory
    // leaves the present placements in use. This is the last step that can refuse the record.
    CMatrix* pBase = CMatrix::Create();
    CMatrix* pAlternate = CMatrix::Create();
    if (!pBase || !pAlternate) {
        if (pBase) CMatrix::Destroy(pBase);
        if (pAlternate) CMatrix::Destroy(pAlternate);
        return refuse("no memory for the two placements");
    }
    pBase->Copy(&base);
    pAlternate->Copy(&alternate);
    if (m_pBaseMatrix) CMatrix::Destroy(m_pBaseMatrix);
    if (m_pAlternateMatrix) CMatrix::Destroy(m_pAlternateMatrix);
    m_pBaseMatrix = pBase;
    m_pAlternateMatrix = pAlternate;

    m_fFacingTurnSpeed = fFacingTurnSpeed;
    m_fFacingLimit = fFacingLimit;
    m_fFacingRange = fFacingRange;
    m_ui32MotionFlags = ui32Flags;
    m_pSlideCurve = pSlideCurve;
    m_SlideAxis = slideAxis;
    m_fSlideSpeed = fSlideSpeed;
    m_fSlideLength = fSlideLength;
    m_fSlideCurveLength = fSlideCurveLength;
    m_pSpinCurve = pSpinCurve;
    m_fSpinSpeed = fSpinSpeed;
    m_fSpinPeriod = fSpinPeriod;
    m_pSwingCurve = pSwingCurve;
    m_PivotPoint = pivot;
    m_SwingAxis = swingAxis;
    m_fSwingSpeed = fSwingSpeed;
    m_fSwingPeriod = fSwingPeriod;
    m_pTurnCurve = pTurnCurve;
    m_fTurnSpeed = fTurnSpeed;
    m_fReadyDelay = fReadyDelay;
    m_pFirstExtraRef = pFirstExtra;
    m_fScale = fScale;
    m_pSecondExtraRef = pSecondExtra;
    m_ArrivedEvents = arrived;
    m_ReadyEvents = ready;
    return 1;
}

int CKHkDynamicObject::AfterLoad(int a_iKind) {
    CKEntity::AfterLoad(a_iKind);
    // Created once and reused by later calls. If creation fails the pointer stays null, and the
    // methods that use the rest matrix test for that.
    if (!m_pRestMatrix) m_pRestMatrix = CMatrix::Create();
    // Placement A until the level's start says otherwise, so that an early activation
    // does not put the node at the origin.
    if (m_pRestMatrix && m_pBaseMatrix) m_pRestMatrix->Copy(m_pBaseMatrix);
    ComputeSpinAxis();
    // Replaces the swing axis taken from the record with the one coded in the flags.
    ComputeSwingAxis();
    return 1;
}

void CKHkDynamicObject::ComputeSpinAxis() {
    // The spin axis is carried into the base placement in every case, while the swing axis follows
    // it only with its own flag. Both need the base matrix to be loaded first.
    m_SpinAxis = AxisOfCode(m_ui32MotionFlags >> kSpinAxisShift);
    if (m_pBaseMatrix) m_pBaseMatrix->TransformVectors(&m_SpinAxis, &m_SpinAxis, 1);
}

void CKHkDynamicObject::ComputeSwingAxis() {
    m_SwingAxis = AxisOfCode(m_ui32MotionFlags >> kSwingAxisShift);
    if ((m_ui32MotionFlags & kSwingAxisFromBase) && m_pBaseMatrix)
        m_pBaseMatrix->TransformVectors(&m_SwingAxis, &m_SwingAxis, 1);
}

// ---------------------------------------------------------------- phases

void CKHkDynamicObject::ResetMotion() {
    // The slide and the swing share m_fSlidePosition, as a distance in one and an angle in the
    // other, and m_fCurveTime serves the slide, swing and turn curves. The heading is left alone
    // here: Restart and PlaceFromState clear it themselves, and OnCommand keeps it.
    m_fSlidePosition = 0.0f;
    m_fCurveTime = 0.0f;
    m_fSpinCurveTime = 0.0f;
    m_fTargetHeading = 0.0f;
    m_i8Direction = 1;
}

void CKHkDynamicObject::Restart(int) {
    ResetMotion();
    m_fHeading = 0.0f;
    m_fHeadingOffset = 0.0f;
    ComputeSpinAxis();
    if (m_pRestMatrix && m_pBaseMatrix) m_pRestMatrix->Copy(m_pBaseMatrix);
}

int CKHkDynamicObject::OnCommand(void* a_pCommand) {
    ResetMotion();
    ComputeSpinAxis();
    const auto* pCommand = static_cast<const CKHook::Command*>(a_pCommand);
    if (!m_pRestMatrix || !m_pBaseMatrix || !m_pAlternateMatrix) return 1;
    // No command, or the value 0, selects placement A; any other value selects placement B. Only
    // the rest matrix changes here, and the node follows when a later step applies it.
    if (!pCommand || pCommand->m_i32Value == 0) {
        m_pRestMatrix->Copy(m_pBaseMatrix);
        m_fHeadingOffset = 0.0f;
    } else {
        m_pRestMatrix->Copy(m_pAlternateMatrix);
        // TurnTo adds this offset and GetHeadingDegrees takes it off again. With angles of 0.5 for
        // A and 2.0 for B it is 1.5: a command that converts to 0.2 aims at 1.7 and is reported as
        // 0.2 again, in degrees.
        m_fHeadingOffset = m_pAlternateMatrix->m_At.GetAngleAroundY() - m_pBaseMatrix->m_At.GetAngleAroundY();
    }
    return 1;
}

int CKHkDynamicObject::BindQuery(CKQueryBinding* a_pBinding, int a_iKind) {
    // Returns 1 for a query that is not answered here and 0 once the binding is filled in.
    if (a_iKind != 0 || !a_pBinding || a_pBinding->m_ui32QueryId != kHeadingQuery) return 1;
    BindFloatQuery(a_pBinding, &DynHeadingQuery);
    a_pBinding->m_pObject = this;
    return 0;
}

float CKHkDynamicObject::GetHeadingDegrees() const {
    // Rounding to whole degrees hides the small error of converting to radians and back, so that a
    // turn to 90 reads as 90.
    return std::round((m_fHeading - m_fHeadingOffset) * kDynRadToDeg);
}

void CKHkDynamicObject::ResetToInitial() {
    ResetMotion();
    m_fDelayTimer = 0.0f;
    ComputeSpinAxis();
    // Messages change the motion flags while the level runs. This copy is what PlaceFromState and
    // OnDeactivate go back to, so it has to be taken before either of them is called.
    m_ui32InitialFlags = m_ui32MotionFlags;
}

void CKHkDynamicObject::PlaceFromState() {
    // An inactive object keeps its motion state and its node untouched.
    if (m_ui32Flags & kInactiveBit) return;
    ResetMotion();
    m_fHeading = 0.0f;
    m_fDelayTimer = 0.0f;
    ComputeSpinAxis();
    m_ui32MotionFlags = m_ui32InitialFlags;
    if (m_pNode && m_pNode->GetFrame() && m_pRestMatrix) m_pNode->SetMatrix(m_pRestMatrix);
}

void CKHkDynamicObject::OnActivate() {
    if (m_pNode && m_pNode->GetFrame() && m_pRestMatrix) m_pNode->SetMatrix(m_pRestMatrix);
}

void CKHkDynamicObject::OnDeactivate() {
    // Deactivation returns the node to placement A, even if a command had chosen B or a message
    // had moved the rest matrix.
    if (m_pNode && m_pNode->GetFrame() && m_pBaseMatrix) m_pNode->SetMatrix(m_pBaseMatrix);
    m_ui32MotionFlags = m_ui32InitialFlags;
}

// ---------------------------------------------------------------- messages

void CKHkDynamicObject::TakeRestPositionFromNode() {
    // Slide and swing are computed from the rest position, so without this a motion started away
    // from it would make the node jump. The rest rotation is kept.
    if (m_pRestMatrix && m_pNode && m_pNode->GetFrame())
        MatrixSetPos(m_pRestMatrix, &m_pNode->GetModellingMatrix()->m_Pos);
}

void CKHkDynamicObject::TakeRestRotationFromNode() {
    if (m_pRestMatrix && m_pNode && m_pNode->GetFrame()) {
        // Copy overwrites the whole matrix, so the rest position is saved and put back.
        const CVector3 position = m_pRestMatrix->m_Pos;
        m_pRestMatrix->Copy(m_pNode->GetModellingMatrix());
        MatrixSetPos(m_pRestMatrix, &position);
    }
    // The rotation reached so far is now part of the rest matrix; keeping the heading would apply
    // it a second time.
    m_fHeading = 0.0f;
    m_fSpinCurveTime = 0.0f;
    m_fTargetHeading = 0.0f;
}

void CKHkDynamicObject::Arrive() {
    m_ArrivedEvents.Signal(this);
    // Full turns are dropped, so a heading of 7.0 becomes about 0.717. The target is set to the
    // same value, which is how UpdateTurn sees that no turn is pending.
    m_fHeading = std::fmod(m_fHeading, kDynTwoPi);
    m_fTargetHeading = m_fHeading;
    // A delay above zero holds back further turning, and UpdateTurn fires the ready events when it
    // runs out.
    m_fDelayTimer = m_fReadyDelay;
}

void CKHkDynamicObject::TurnTo(float a_fDegrees) {
    m_fCurveTime = 0.0f;
    // The target is wrapped first, because the side test needs it within a half turn. From 170
    // degrees, a command of 200 with no offset gives a target of -160; the heading becomes -190
    // and the node turns by 30.
    m_fTargetHeading = DynWrapHalfTurn(a_fDegrees * kDynDegToRad + m_fHeadingOffset);
    DynBringToSide(&m_fHeading, m_fTargetHeading);
    // Taken after the heading may have moved by a full turn, since the turn curve blends from this
    // value.
    m_fStartHeading = m_fHeading;
    // UpdateTurn returns at once when heading and target are equal, so the arrival has to be
    // reported here.
    if (m_fTargetHeading == m_fHeading) Arrive();
}

void CKHkDynamicObject::TurnBy(float a_fDegrees) {
    // The angle is not wrapped, so 720 makes two full turns. From a heading of 30 degrees, a
    // command of 90 aims at 120, or at 90 when the turn follows its curve.
    m_fCurveTime = 0.0f;
    m_fTargetHeading = a_fDegrees * kDynDegToRad;
    // Along the turn curve the parameter is the target itself.
    if (!(m_ui32MotionFlags & kTurnOnCurve)) m_fTargetHeading += m_fHeading;
    m_fStartHeading = m_fHeading;
    if (m_fDelayTimer <= 0.0f) m_ReadyEvents.Signal(this);
}

int CKHkDynamicObject::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    uint32_t& flags = m_ui32MotionFlags;
    switch (a_ui16Message) {
        case MSG_TURN_TO:
        case MSG_TURN_BY: {
            // A turn command counts only while the turn motion is switched on; otherwise it is
            // dropped, not kept for later.
            if (!(flags & kTurn) || !a_pParam) return 0;
            float fDegrees;
            // Copied by bytes, because the parameter is untyped and need not be aligned for a
            // float.
            std::memcpy(&fDegrees, a_pParam, sizeof(fDegrees));
            // A command that is not a number would stay in the heading for good.
            if (!std::isfinite(fDegrees)) return 0;
            a_ui16Message == MSG_TURN_TO ? TurnTo(fDegrees) : TurnBy(fDegrees);
            return 0;
        }
        case MSG_STOP: flags &= ~kMotionBits; return 1;
        case MSG_START_SLIDE:
            // A repeated start is ignored, so that it does not throw a running slide back to its
            // beginning. The other start messages do the same.
            if (flags & kSlide) return 1;
            // Slide and swing both set the position, so starting one ends the other.
            flags = (flags | kSlide) & ~(kSwing | kSwingTurnsNode);
            TakeRestPositionFromNode();
            m_fSlidePosition = 0.0f;
            m_fCurveTime = 0.0f;
            return 1;
        case MSG_START_SWING:
            if (flags & kSwing) return 1;
            flags = (flags & ~kSlide) | kSwing;
            TakeRestPositionFromNode();
            m_fSlidePosition = 0.0f;
            m_fCurveTime = 0.0f;
            return 1;
        case MSG_START_SPIN:
            if (flags & kSpin) return 1;
            // Spin, turn and facing all set the rotation, so each start clears the other two. The
            // swing also loses its turning of the node, which would compete for the same matrix.
            flags = (flags | kSpin) & ~(kFaceLeader | kTurn | kSwingTurnsNode);
            TakeRestRotationFromNode();
            return 1;
        case MSG_START_TURN:
            if (flags & kTurn) return 1;
            flags = (flags | kTurn) & ~(kSpin | kFaceLeader | kSwingTurnsNode);
            TakeRestRotationFromNode();
            return 1;
        case MSG_START_FACING:
            if (flags & kFaceLeader) return 1;
            flags = (flags | kFaceLeader) & ~(kSpin | kTurn | kSwingTurnsNode);
            TakeRestRotationFromNode();
            return 1;
        case MSG_STOP_SLIDE: flags &= ~kSlide; return 1;
        case MSG_STOP_SWING: flags &= ~kSwing; return 1;
        case MSG_STOP_SPIN: flags &= ~kSpin; return 1;
        case MSG_STOP_TURN: flags &= ~kTurn; return 1;
        case MSG_STOP_FACING: flags &= ~kFaceLeader; return 1;
        default: return 1;
    }
}

// ---------------------------------------------------------------- update

void CKHkDynamicObject::Update(CKTimer* a_pFrame) {
    if (!a_pFrame || !m_pNode || !m_pNode->GetFrame() || !m_pRestMatrix) return;
    const float fDelta = a_pFrame->GetDelta(0);
    // A negative or non-finite time step would run the motions backwards or spoil their sums for
    // good, so the frame is skipped.
    if (!std::isfinite(fDelta) || fDelta < 0.0f) return;
    if (m_ui32MotionFlags & kSlide)
        UpdateSlide(fDelta);
    else if (m_ui32MotionFlags & kSwing)
        UpdateSwing(fDelta);
    // Taken after the slide or swing, and by value: the rotation steps overwrite the node's matrix
    // with the rest matrix and then put this position back.
    const CVector3 position = m_pNode->GetModellingMatrix()->m_Pos;
    if (m_ui32MotionFlags & kSpin)
        UpdateSpin(fDelta, &position);
    else if (m_ui32MotionFlags & kFaceLeader)
        UpdateFacing(fDelta, &position);
    else if (m_ui32MotionFlags & kTurn)
        UpdateTurn(fDelta, &position);
    ApplyScale();
}

void CKHkDynamicObject::UpdateSlide(float a_fDelta) {
    const CVector3& rest = m_pRestMatrix->m_Pos;
    const float fDirection = static_cast<float>(m_i8Direction);
    CVector3 position;
    if (!(m_ui32MotionFlags & kSlideOnCurve)) {
        const float fDistance = fDirection * m_fSlideSpeed * a_fDelta + m_fSlidePosition;
        // Both ends count as reached. With length 10, speed 4 and a step of 0.5, a slide at 9
        // comes to 11 and is placed at 10; going back and forth, it reverses and stands at 8 in
        // the next frame.
        if (fDistance > 0.0f && fDistance < m_fSlideLength) {
            m_fSlidePosition = fDistance;
            Vector3AddScaled(&position, &rest, &m_SlideAxis, fDistance);
        } else {
            if (m_i8Direction > 0)
                Vector3AddScaled(&position, &rest, &m_SlideAxis, m_fSlideLength);
            else
                position = rest;
            // With neither flag set, the stored distance stays as it was, so the following frames
            // reach the end again and the node rests there.
            if (m_ui32MotionFlags & kSlideRestarts) {
                m_fSlidePosition = 0.0f;
                position = rest;
            } else if (m_ui32MotionFlags & kSlideBackAndForth) {
                m_fSlidePosition = m_i8Direction > 0 ? m_fSlideLength : 0.0f;
                m_i8Direction = static_cast<int8_t>(-m_i8Direction);
            }
        }
    } else {
        // On the way back the direction is -1, so the curve is read backwards in time.
        m_fCurveTime = fDirection * a_fDelta + m_fCurveTime;
        if (!m_pSlideCurve) {
            position = rest;
        } else {
            if (m_fCurveTime > 0.0f && m_fCurveTime < m_fSlideCurveLength) {
                m_fSlidePosition = m_pSlideCurve->Evaluate(m_fCurveTime);
            } else if (m_ui32MotionFlags & kSlideRestarts) {
                m_fCurveTime = 0.0f;
                m_fSlidePosition = 0.0f;
            } else if (m_ui32MotionFlags & kSlideBackAndForth) {
                m_fCurveTime = m_i8Direction > 0 ? m_fSlideCurveLength : 0.0f;
                m_i8Direction = static_cast<int8_t>(-m_i8Direction);
            } else {
                // Time is held at the end, and the position keeps the last value read from the
                // curve.
                m_fCurveTime = m_fSlideCurveLength;
            }
            Vector3AddScaled(&position, &rest, &m_SlideAxis, m_fSlidePosition);
        }
    }
    DynSetNodePosition(m_pNode, &position);
}

void CKHkDynamicObject::UpdateSwing(float a_fDelta) {
    if (m_ui32MotionFlags & kSwingOnCurve) {
        m_fCurveTime += a_fDelta;
        // Subtracting the period keeps the excess and so the rhythm: with a period of 2, a time of
        // 2.2 goes on at 0.2.
        if (m_fCurveTime > m_fSwingPeriod) m_fCurveTime -= m_fSwingPeriod;
        m_fSlidePosition = m_pSwingCurve ? m_pSwingCurve->Evaluate(m_fCurveTime) : 0.0f;
    } else {
        m_fSlidePosition += m_fSwingSpeed * a_fDelta;
    }
    const CVector3 rest = m_pRestMatrix->m_Pos;
    if (!(m_ui32MotionFlags & kSwingTurnsNode)) {
        // A scratch matrix is swung around the pivot and only its position is used, so the node
        // changes place but keeps its orientation.
        CMatrix swung;
        swung.SetIdentity();
        MatrixSetPos(&swung, &rest);
        swung.RotateAroundPoint(&m_PivotPoint, &m_SwingAxis, m_fSlidePosition);
        DynSetNodePosition(m_pNode, &swung.m_Pos);
        return;
    }
    // Facing the swing axis: the direction from the node to the axis, across the axis.
    CVector3 toAxis;
    Vector3Subtract(&toAxis, &m_PivotPoint, &rest);
    const float fAxisSq = Vector3LengthSquared(&m_SwingAxis);
    // Takes out the part that runs along the axis. With a difference of (3, 4, 0) and the axis (0,
    // 1, 0), (3, 0, 0) remains. The test avoids dividing by zero.
    if (fAxisSq > 0.0f) Vector3AddScaledInPlace(&toAxis, &m_SwingAxis, -Vector3Dot(&toAxis, &m_SwingAxis) / fAxisSq);
    const float fLengthSq = Vector3LengthSquared(&toAxis);
    if (fLengthSq > 0.0f) Vector3ScaleInPlace(&toAxis, 1.0f / std::sqrt(fLengthSq));
    // The pose is rebuilt from the rest position each frame and then turned by the whole angle, so
    // rounding errors do not add up. The rotation has to come last, as it moves both place and
    // orientation.
    m_pNode->LookAlong(&toAxis, &m_pRestMatrix->m_Up);
    DynSetNodePosition(m_pNode, &rest);
    m_pNode->RotateAroundPoint(&m_PivotPoint, &m_SwingAxis, m_fSlidePosition);
}

void CKHkDynamicObject::UpdateSpin(float a_fDelta, const CVector3* a_pPosition) {
    if (m_ui32MotionFlags & kSpinOnCurve) {
        m_fSpinCurveTime += a_fDelta;
        // Starts again at exactly 0; unlike the swing, the time beyond the period is dropped.
        if (m_fSpinCurveTime > m_fSpinPeriod) m_fSpinCurveTime = 0.0f;
        m_fHeading = m_pSpinCurve ? m_pSpinCurve->Evaluate(m_fSpinCurveTime) : 0.0f;
    } else {
        m_fHeading += m_fSpinSpeed * a_fDelta;
    }
    m_pNode->SetMatrix(m_pRestMatrix);
    // The heading is passed on as it is, whereas FaceHeading converts it from radians. Spin speed
    // and curve values are therefore in degrees. The start messages clear the heading, so the two
    // units do not mix when they change the motion.
    m_pNode->Rotate(&m_SpinAxis, m_fHeading);
    DynSetNodePosition(m_pNode, a_pPosition);
}

void CKHkDynamicObject::UpdateFacing(float a_fDelta, const CVector3* a_pPosition) {
    CKHeroGroupInterface* pHeroes = GetHeroGroupInterface();
    CKHeroInterface* pLeader = pHeroes ? pHeroes->GetLeader() : nullptr;
    const CVector3* pTarget = pLeader ? pLeader->GetPosition() : nullptr;
    // Without a leader there is nothing to face: the node is left as it is.
    if (!pTarget) return;
    // The height difference is left out, so the node turns only around the vertical axis.
    CVector3 toLeader = {pTarget->x - a_pPosition->x, 0.0f, pTarget->z - a_pPosition->z};
    const float fDistance = std::sqrt(toLeader.x * toLeader.x + toLeader.z * toLeader.z);
    if (fDistance > 0.0f)
        Vector3ScaleInPlace(&toLeader, 1.0f / fDistance);
    else
        toLeader = CVector3::Zero;
    // Beyond the range the heading is not changed, but it is still applied below, so the node goes
    // on facing where it last did.
    if (fDistance <= m_fFacingRange) {
        float fCos = Vector3Dot(&toLeader, &m_pRestMatrix->m_At);
        // Rounding can push the product slightly past 1, for which acos has no result.
        fCos = fCos > 1.0f ? 1.0f : (fCos < -1.0f ? -1.0f : fCos);
        float fAngle = std::acos(fCos);
        // acos gives only the size of the angle, from 0 to pi; the rest matrix's right vector
        // decides the side.
        if (Vector3Dot(&toLeader, &m_pRestMatrix->m_Right) < 0.0f) fAngle = -fAngle;
        if (fAngle > m_fFacingLimit) fAngle = m_fFacingLimit;
        if (fAngle < -m_fFacingLimit) fAngle = -m_fFacingLimit;
        DynBringToSide(&m_fHeading, fAngle);
        const float fStep = m_fFacingTurnSpeed * a_fDelta;
        // The step stops at the wanted angle. From 0.9 towards 1.0 with a step of 0.25 the heading
        // lands on 1.0, where an unlimited step would swing to and fro around it.
        if (m_fHeading < fAngle)
            m_fHeading = m_fHeading + fStep < fAngle ? m_fHeading + fStep : fAngle;
        else if (m_fHeading > fAngle)
            m_fHeading = m_fHeading - fStep > fAngle ? m_fHeading - fStep : fAngle;
    }
    FaceHeading(a_pPosition);
}

void CKHkDynamicObject::UpdateTurn(float a_fDelta, const CVector3* a_pPosition) {
    // No turning happens while the delay runs. A target set meanwhile waits, and the turn begins
    // in the update after the ready events.
    if (m_fDelayTimer > 0.0f) {
        m_fDelayTimer -= a_fDelta;
        if (m_fDelayTimer <= 0.0f) {
            m_fDelayTimer = 0.0f;
            m_ReadyEvents.Signal(this);
        }
        return;
    }
    if (m_fHeading == m_fTargetHeading) return;
    // A turn ends with its arrival as soon as the heading reaches the target, whether it
    // lands on it or passes it: otherwise the arrived and ready events would not follow.
    if (m_ui32MotionFlags & kTurnOnCurve) {
        m_fCurveTime += a_fDelta;
        const uint32_t ui32Keys = m_pTurnCurve ? m_pTurnCurve->GetKeyCount() : 0;
        // The time of the last key is the length of the turn. Without a curve the turn completes
        // at once, and with an empty one as soon as time has passed.
        const float fLast = ui32Keys ? m_pTurnCurve->m_Curve.m_Curve.Keys()[ui32Keys - 1].m_fTime : 0.0f;
        if (m_pTurnCurve && m_fCurveTime <= fLast) {
            // The curve gives the share of the way covered: from 0.5 to 1.5, a value of 0.25 gives
            // a heading of 0.75, and a value of 1 is the target.
            m_fHeading = m_fStartHeading + (m_fTargetHeading - m_fStartHeading) * m_pTurnCurve->Evaluate(m_fCurveTime);
            if (m_fHeading == m_fTargetHeading) Arrive();
        } else {
            m_fCurveTime = fLast;
            m_fHeading = m_fTargetHeading;
            Arrive();
        }
    } else {
        const float fStep = m_fTurnSpeed * a_fDelta;
        if (m_fHeading < m_fTargetHeading) {
            m_fHeading += fStep;
            if (m_fHeading >= m_fTargetHeading) {
                // Set to the target exactly, so that the equality test above holds in the next
                // update and the arrival is reported once.
                m_fHeading = m_fTargetHeading;
                Arrive();
            }
        } else {
            m_fHeading -= fStep;
            if (m_fHeading <= m_fTargetHeading) {
                m_fHeading = m_fTargetHeading;
                Arrive();
            }
        }
    }
    FaceHeading(a_pPosition);
}

void CKHkDynamicObject::FaceHeading(const CVector3* a_pPosition) {
    // Starting from the rest matrix makes the heading an absolute angle, not one added each frame.
    // It also brings the rest position along, which the last line replaces.
    m_pNode->SetMatrix(m_pRestMatrix);
    m_pNode->Rotate(&CVector3::YAxis, m_fHeading * kDynRadToDeg);
    DynSetNodePosition(m_pNode, a_pPosition);
}

void CKHkDynamicObject::ApplyScale() {
    CMatrix* pMatrix = m_pNode->GetModellingMatrix();
    Vector3ScaleInPlace(&pMatrix->m_Right, m_fScale);
    Vector3ScaleInPlace(&pMatrix->m_Up, m_fScale);
    Vector3ScaleInPlace(&pMatrix->m_At, m_fScale);
    // The axes were changed directly in the matrix, so its stored type and identity marks may no
    // longer describe it.
    pMatrix->m_ui32Flags &= ~(CMatrix::kTypeMask | CMatrix::kFlagIdentity);
    m_pNode->MarkChanged();
}
