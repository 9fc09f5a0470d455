/*
 * Runs a target cursor through its phases: it appears, pulses until dismissed, then fades and goes
 * idle. Start begins the appear phase, and each Update advances the current phase's timer, alpha,
 * scale and angle before PlaceCursor builds the node's matrix from them. The cursor's plain
 * position lives in m_pMatrix, separate from the node's matrix, which is rebuilt at every placing.
 * Moving, appearing and dismissing are accepted from the owner alone.
 */
#include "effects/icons/CKTargetCursorNodeFx.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "effects/icons/CKTargetCursorFxData.h"
#include "gameplay/NodeLooks.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/scene/CNode.h"

K_REGISTER_CLASS(CKTargetCursorNodeFx);

namespace {

constexpr const char* kTargetCursorNodeRecord = "target cursor node";

// Weight 1 gives the first alpha and weight 0 the second: 0.25 between 200 and 100 gives 125. The
// value is clamped while still a float, because converting one outside the byte range would be
// undefined, and its fraction is cut off.
uint8_t CursorAlphaBetween(float a_fWeight, uint8_t a_ui8At1, uint8_t a_ui8At0) {
    const float fAlpha = a_fWeight * a_ui8At1 + (1.0f - a_fWeight) * a_ui8At0;
    return static_cast<uint8_t>(fAlpha <= 0.0f ? 0 : fAlpha >= 255.0f ? 255 : static_cast<int32_t>(fAlpha));
}

}  // namespace

CKTargetCursorNodeFx::~CKTargetCursorNodeFx() {
    if (m_pMatrix) CMatrix::Destroy(m_pMatrix);
}

int CKTargetCursorNodeFx::LoadFields(CKStream* a_pStream, int a_iKind) {
    // Kinds other than 0 carry no fields of this class and count as read. For kind 0 a null
    // reference is accepted and leaves the cursor without a node, a state the other methods test
    // for.
    if (a_iKind != 0) return 1;
    CKObject* pCursor = nullptr;
    StreamReadObjectRef(a_pStream, &pCursor);
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, kTargetCursorNodeRecord, "the record ends inside its cursor node reference");
    // The class is checked before the static cast below, which would not notice a wrong type.
    if (pCursor && !pCursor->IsKindOf(CNode::kClassId))
        return RefuseRecord(a_pStream, kTargetCursorNodeRecord, "a cursor node that is no scene node");
    m_pCursorNode = static_cast<CNode*>(pCursor);
    return 1;
}

void CKTargetCursorNodeFx::SaveFields(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) StreamWriteObjectRef(a_pStream, m_pCursorNode);
}

int CKTargetCursorNodeFx::AfterLoad(int a_iKind) {
    // Created once, so that a repeated call neither leaks the matrix nor loses the position in it.
    if (!m_pMatrix) m_pMatrix = CMatrix::Create();
    return CKNodeFx3d::AfterLoad(a_iKind);
}

void CKTargetCursorNodeFx::Release() {
    // The pointer is cleared after the matrix is destroyed, since the destructor destroys whatever
    // is still set.
    if (m_pMatrix) CMatrix::Destroy(m_pMatrix);
    m_pMatrix = nullptr;
    CKNodeFx3d::Release();
}

int CKTargetCursorNodeFx::Notify(int a_iCode) {
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return CKNodeFx3d::Notify(a_iCode);
}

const CKTargetCursorFxData* CKTargetCursorNodeFx::GetCursorData() const {
    return dynamic_cast<const CKTargetCursorFxData*>(m_pFxData);
}

void CKTargetCursorNodeFx::SetFlag(uint8_t a_ui8Flag, bool a_bOn) {
    m_ui8Flags = a_bOn ? static_cast<uint8_t>(m_ui8Flags | a_ui8Flag) : static_cast<uint8_t>(m_ui8Flags & ~a_ui8Flag);
}

void CKTargetCursorNodeFx::ApplyAlpha() {
    if (m_pCursorNode) SetClumpVisibility(m_pCursorNode, m_ui8Alpha, false);
}

// ---------------------------------------------------------------- steering

void CKTargetCursorNodeFx::SetPosition(void* a_pOwner, float a_fX, float a_fY, float a_fZ) {
    // The position goes into both matrices. PlaceCursor starts from m_pMatrix and overwrites the
    // node's matrix, so a position written to the node alone would be lost at the next Update;
    // writing the node too moves it at once.
    if (!IsOwnedBy(a_pOwner) || !m_pCursorNode) return;
    const CVector3 position{a_fX, a_fY, a_fZ};
    if (m_pMatrix) MatrixSetPos(m_pMatrix, &position);
    MatrixSetPos(m_pCursorNode->GetModellingMatrix(), &position);
    m_pCursorNode->MarkChanged();
}

void CKTargetCursorNodeFx::Appear(void* a_pOwner) {
    const CKTargetCursorFxData* pData = GetCursorData();
    if (!IsOwnedBy(a_pOwner) || !m_pCursorNode || !pData) return;
    // A fade in progress is cancelled and the angle starts again from zero. With an appear time of
    // 0 the phase is skipped and the pulse begins at its minimum alpha and scale, both rising.
    SetFlag(kDismissing, false);
    m_f32Angle = 0.0f;
    m_f32Timer = pData->m_f32AppearTime;
    if (m_f32Timer != 0.0f) {
        SetFlag(kAppearing, true);
        m_ui8Alpha = pData->m_ui8AppearAlphaStart;
        m_f32ScaleNow = pData->m_f32AppearScaleStart;
    } else {
        SetFlag(kAppearing, false);
        m_ui8Alpha = pData->m_ui8PulseAlphaMin;
        m_f32ScaleNow = pData->m_f32PulseScaleMin;
        SetFlag(kAlphaRising, true);
        SetFlag(kScaleRising, true);
    }
    ApplyAlpha();
}

void CKTargetCursorNodeFx::BeginDismiss(void* a_pOwner, bool a_bImmediate) {
    if (!IsOwnedBy(a_pOwner)) return;
    const CKTargetCursorFxData* pData = GetCursorData();
    // The alpha and scale of this moment are kept as the start of the fade, so it begins without a
    // jump wherever the pulse stood. Without data, without a dismiss time or on an immediate
    // request the cursor ends at once.
    if (pData && pData->m_f32DismissTime > 0.0f && !a_bImmediate) {
        SetFlag(kDismissing, true);
        m_f32Timer = pData->m_f32DismissTime;
        m_ui8DismissAlphaFrom = m_ui8Alpha;
        m_f32DismissScaleFrom = m_f32ScaleNow;
    } else {
        End();
    }
}

void CKTargetCursorNodeFx::Dismiss(void* a_pOwner, bool a_bImmediate) {
    // Dismissing tests the ownership, so it has to come before the base class is told to release
    // the owner.
    BeginDismiss(a_pOwner, a_bImmediate);
    CKNodeFx::Release(a_pOwner);
}

// ---------------------------------------------------------------- life

void CKTargetCursorNodeFx::Start() {
    m_ui8Flags = static_cast<uint8_t>((m_ui8Flags | kOwned) & ~kIdle);
    // Appear ignores anyone but the owner, hence the stored owner is passed. The kept matrix then
    // returns to identity, which puts the cursor at the origin, so a position has to be set after
    // Start.
    if (m_pCursorNode) {
        m_pCursorNode->SetFrozen(false);
        Appear(m_pOwner);
    }
    if (m_pMatrix) m_pMatrix->SetIdentity();
    SetFlag(kNoCameraFacing, false);
}

void CKTargetCursorNodeFx::End() {
    // The data and the kept matrix stay, because Update goes on to place the cursor after calling
    // this at the end of a fade.
    m_ui8Flags |= kIdle;
    if (m_pCursorNode) m_pCursorNode->SetFrozen(true);
}

void CKTargetCursorNodeFx::Pulse(const CKTargetCursorFxData& a_Data, float a_fStep) {
    // Alpha and scale each run up and down between their limits with their own speed and
    // direction. With alpha limits 100 and 200, speed 80 and a step of 0.25, alpha moves by 20:
    // from 190 it would reach 210, so it is held at 200 and turns downward.
    const int32_t i32AlphaStep = static_cast<int32_t>(a_fStep * a_Data.m_f32PulseAlphaSpeed);
    int32_t i32Alpha = m_ui8Alpha;
    if (m_ui8Flags & kAlphaRising) {
        i32Alpha += i32AlphaStep;
        if (i32Alpha >= a_Data.m_ui8PulseAlphaMax) i32Alpha = a_Data.m_ui8PulseAlphaMax, SetFlag(kAlphaRising, false);
    } else {
        i32Alpha -= i32AlphaStep;
        if (i32Alpha <= a_Data.m_ui8PulseAlphaMin) i32Alpha = a_Data.m_ui8PulseAlphaMin, SetFlag(kAlphaRising, true);
    }
    m_ui8Alpha = static_cast<uint8_t>(i32Alpha < 0 ? 0 : i32Alpha > 255 ? 255 : i32Alpha);
    const float fScaleStep = a_fStep * a_Data.m_f32PulseScaleSpeed;
    if (m_ui8Flags & kScaleRising) {
        m_f32ScaleNow += fScaleStep;
        if (m_f32ScaleNow >= a_Data.m_f32PulseScaleMax) m_f32ScaleNow = a_Data.m_f32PulseScaleMax, SetFlag(kScaleRising, false);
    } else {
        m_f32ScaleNow -= fScaleStep;
        if (m_f32ScaleNow <= a_Data.m_f32PulseScaleMin) m_f32ScaleNow = a_Data.m_f32PulseScaleMin, SetFlag(kScaleRising, true);
    }
}

void CKTargetCursorNodeFx::Update(CKTimer* a_pFrame) {
    const CKTargetCursorFxData* pData = GetCursorData();
    if (!m_pCursorNode || !pData || !a_pFrame) return;
    const CKTargetCursorFxData& data = *pData;
    const float fStep = a_pFrame->GetDelta(0);
    const uint8_t ui8AlphaBefore = m_ui8Alpha;
    float fSpin;
    if (m_ui8Flags & kAppearing) {
        m_f32Timer -= fStep;
        if (m_f32Timer <= 0.0f) {
            // The pulse goes on from where the appear phase leaves it.
            bool bScaleUp = data.m_f32AppearScaleStart <= data.m_f32AppearScaleEnd;
            // A scale at or beyond a pulse limit has to head back inside, whichever way the appear
            // phase was going. Moving outward, the first Pulse would snap it to the limit instead
            // of letting it move there. Alpha follows the same rule.
            if (m_f32ScaleNow <= data.m_f32PulseScaleMin) bScaleUp = true;
            else if (m_f32ScaleNow >= data.m_f32PulseScaleMax) bScaleUp = false;
            bool bAlphaUp = data.m_ui8AppearAlphaStart <= data.m_ui8AppearAlphaEnd;
            if (m_ui8Alpha <= data.m_ui8PulseAlphaMin) bAlphaUp = true;
            else if (m_ui8Alpha >= data.m_ui8PulseAlphaMax) bAlphaUp = false;
            SetFlag(kScaleRising, bScaleUp);
            SetFlag(kAlphaRising, bAlphaUp);
            m_f32Timer = 0.0f;
            SetFlag(kAppearing, false);
        }
        // The weight is the share of time left, from 1 at the start to 0 at the end, and the timer
        // was set to exactly 0 above so that the last step lands on the end values. With an appear
        // time of 0.5 and 0.125 left it is 0.25, and a scale going from 2 to 1 stands at 1.25.
        const float fG = data.m_f32AppearTime != 0.0f ? m_f32Timer / data.m_f32AppearTime : 0.0f;
        m_ui8Alpha = CursorAlphaBetween(fG, data.m_ui8AppearAlphaStart, data.m_ui8AppearAlphaEnd);
        m_f32ScaleNow = fG * data.m_f32AppearScaleStart + (1.0f - fG) * data.m_f32AppearScaleEnd;
        fSpin = data.m_f32AppearSpin;
    } else if (m_ui8Flags & kDismissing) {
        m_f32Timer -= fStep;
        if (m_f32Timer <= 0.0f) {
            m_f32Timer = 0.0f;
            SetFlag(kDismissing, false);
            End();
        }
        // Works like the appear phase, but starts from the values saved by BeginDismiss. On the
        // last step End has already run, and the final alpha and scale are still applied below.
        const float fG = data.m_f32DismissTime != 0.0f ? m_f32Timer / data.m_f32DismissTime : 0.0f;
        m_ui8Alpha = CursorAlphaBetween(fG, m_ui8DismissAlphaFrom, data.m_ui8DismissAlphaEnd);
        m_f32ScaleNow = (1.0f - fG) * data.m_f32DismissScaleEnd + fG * m_f32DismissScaleFrom;
        fSpin = data.m_f32DismissSpin;
    } else {
        Pulse(data, fStep);
        fSpin = data.m_f32IdleSpin;
    }
    // The phase picks the spin speed, while the angle carries on across phases and so does not
    // jump when one changes.
    m_f32Angle += fStep * fSpin;
    PlaceCursor(data);
    if (m_ui8Alpha != ui8AlphaBefore) ApplyAlpha();
}

void CKTargetCursorNodeFx::PlaceCursor(const CKTargetCursorFxData& a_Data) {
    const CVector3* pCameraPosition = srv_camera::GetCameraPosition();
    const CVector3 camera = pCameraPosition ? *pCameraPosition : CVector3{0.0f, 0.0f, 0.0f};
    CMatrix matrix;
    // Works on a copy, because turning and scaling the kept matrix itself would build up from one
    // update to the next. The caller has checked that the cursor node exists.
    if (m_pMatrix)
        matrix.Copy(m_pMatrix);
    else
        matrix.SetIdentity();
    const CVector3 position = matrix.m_Pos;
    CVector3 fromCamera;
    Vector3Subtract(&fromCamera, &position, &camera);
    const float fFactor = a_Data.FactorAtDistance(Vector3Length(&fromCamera));

    const CVector3* pDirection = srv_camera::GetCameraDirection();
    if (!(m_ui8Flags & kNoCameraFacing) && pDirection) {
        // This vector is horizontal and at right angles to the view direction. Looking straight up
        // or down makes it zero, so another perpendicular is used: direction (0, -1, 0) gives (-1,
        // 0, 0).
        CVector3 side{pDirection->z, 0.0f, -pDirection->x};
        if (Vector3LengthSquared(&side) == 0.0f) side = CVector3{pDirection->y, -pDirection->x, 0.0f};
        Vector3Normalize(&side);
        matrix.BuildAtFixedUpFromCross(pDirection, &side);
    }
    // The spin turns about the axis just aimed along the view, so it has to follow the facing
    // step. The size is the distance factor times the phase's scale, for example 1.25 * 2 = 2.5.
    matrix.RotateAroundLocalAt(m_f32Angle);
    const float fSize = fFactor * m_f32ScaleNow;
    matrix.ScaleAxes(fSize, fSize, fSize);

    // The offset turns with a frame looking from the camera at the cursor.
    CVector3 turned = position;
    CVector3 at = fromCamera;
    // With the camera exactly at the cursor there is no direction to build a frame from, and the
    // offset is left out. Otherwise x goes to the right, y up and z away from the camera: camera
    // at the origin, cursor at (0, 0, 10) and offset (1, 0, -2) give (1, 0, 8). The distance
    // factor above was taken from the place before the offset.
    if (Vector3Normalize(&at) != 0.0f) {
        const CVector3 up{0.0f, 1.0f, 0.0f};
        CVector3 right, frameUp;
        Vector3Cross(&right, &up, &at);
        Vector3Normalize(&right);
        Vector3Cross(&frameUp, &at, &right);
        Vector3AddScaledInPlace(&turned, &right, a_Data.m_vOffset.x);
        Vector3AddScaledInPlace(&turned, &frameUp, a_Data.m_vOffset.y);
        Vector3AddScaledInPlace(&turned, &at, a_Data.m_vOffset.z);
    }
    matrix.m_Pos = turned;
    m_pCursorNode->SetMatrix(&matrix);
}
