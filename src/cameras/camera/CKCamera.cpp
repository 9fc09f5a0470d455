/*
 * Reads and writes a camera record with a short tail of move values, and plays that move while the
 * camera is active. Activate must run before Update, because it stores the view that every frame's
 * offset is added to and sets the clock back to zero. Deactivate restores that same view.
 */
#include "cameras/camera/CKCamera.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKCamera);

// The whole record goes into locals first, so a refused one leaves the camera's members as they
// were.
int CKCamera::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    SCameraBlock block;
    const int iResult = ReadCameraBlock(a_pStream, &block, "camera");
    if (iResult != 1) return iResult;
    const float fRoll = a_pStream->ReadF32();
    const float fDuration = a_pStream->ReadF32();
    const float fSideways = a_pStream->ReadF32();
    const float fUpward = a_pStream->ReadF32();
    const float fForward = a_pStream->ReadF32();
    // One check after the five reads covers them all.
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "camera", "the move ends early");
    TakeCameraBlock(block);
    m_fLoadedRoll = fRoll;
    m_fMoveDuration = fDuration;
    m_fMoveSideways = fSideways;
    m_fMoveUpward = fUpward;
    m_fMoveForward = fForward;
    return 1;
}

int CKCamera::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    WriteCameraBlock(a_pStream);
    a_pStream->WriteF32(m_fLoadedRoll);
    a_pStream->WriteF32(m_fMoveDuration);
    a_pStream->WriteF32(m_fMoveSideways);
    a_pStream->WriteF32(m_fMoveUpward);
    a_pStream->WriteF32(m_fMoveForward);
    return 1;
}

void CKCamera::Activate(const CVector3*) {
    m_SavedPosition = m_Position;
    m_SavedTarget = m_Target;
    m_fElapsed = 0.0f;
}

void CKCamera::Deactivate() {
    m_Position = m_SavedPosition;
    m_Target = m_SavedTarget;
}

void CKCamera::Update(float a_fDt) {
    // A zero duration means no move, and leaving here also keeps the division below away from
    // zero.
    if (m_fMoveDuration == 0.0f || m_fElapsed >= m_fMoveDuration) return;
    m_fElapsed += a_fDt;
    CVector3 forward;
    // Position and target shift by the same offset, so this direction stays the same throughout
    // the move.
    Vector3Subtract(&forward, &m_Target, &m_Position);
    Vector3Normalize(&forward);
    CVector3 move;
    Vector3Scale(&move, &forward, m_fMoveForward);
    if (m_fMoveSideways != 0.0f || m_fMoveUpward != 0.0f) {
        // The view's own side and up, left unnormalised: straight up or down they vanish.
        CVector3 side, up;
        // Both axes have the length of the view's horizontal part: pitched 60 degrees, that is
        // 0.5, so a sideways amount of 4 moves the camera 2.
        Vector3Cross(&side, &CVector3::YAxis, &forward);
        Vector3Cross(&up, &forward, &side);
        Vector3AddScaledInPlace(&move, &side, m_fMoveSideways);
        Vector3AddScaledInPlace(&move, &up, m_fMoveUpward);
    }
    // With a duration of 2 and 0.5 elapsed, a quarter of the offset applies. A frame that
    // overshoots the duration skips the scaling and lands exactly on the end.
    if (m_fElapsed < m_fMoveDuration) Vector3ScaleInPlace(&move, m_fElapsed / m_fMoveDuration);
    Vector3Add(&m_Position, &m_SavedPosition, &move);
    Vector3Add(&m_Target, &m_SavedTarget, &move);
}

// The target is left alone, so the view direction changes. Writing the saved position too makes
// the next Update and Deactivate start from the new place.
void CKCamera::SetPosition(const CVector3& a_Position) {
    m_Position = a_Position;
    m_SavedPosition = a_Position;
}
