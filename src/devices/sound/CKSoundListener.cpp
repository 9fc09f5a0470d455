/*
 * Places the ear of the 3D mix once a frame. Update copies axes and position from the camera node
 * or a chosen object into m_pMatrix, derives a velocity from the distance moved since the last
 * call, and hands the results to the kit listener. The matrix and the previous position carry over
 * between calls, so when a source is gone the last placement stands.
 */
#include "devices/sound/CKSoundListener.h"

#include <new>

#include "core/math/CMatrix.h"
#include "graphics/CDisplay.h"
#include "graphics/scene/CSGMovable.h"
#include "platform/audio/AudioKit.h"

namespace {

// The world matrix of an object that is a scene node; null otherwise.
const CMatrix* MatrixOf(CKObject* a_pObject) {
    if (!a_pObject || !a_pObject->IsKindOf(CSGMovable::kClassId)) return nullptr;
    return static_cast<CSGMovable*>(a_pObject)->GetWorldMatrix();
}

const CMatrix* CameraMatrix() { return g_pCameraNode ? g_pCameraNode->GetWorldMatrix() : nullptr; }

}  // namespace

CKSoundListener::CKSoundListener()
    : m_pKitListener(nullptr),
      m_pTarget(nullptr),
      m_pOrientationObject(nullptr),
      m_fDopplerFactor(1.0f),
      m_fDistanceFactor(1.0f),
      m_fVelocityFactor(1.0f),
      m_PreviousPosition{0.0f, 0.0f, 0.0f},
      m_Velocity{0.0f, 0.0f, 0.0f},
      m_pMatrix(new (std::nothrow) CMatrix),
      m_i32PositionMode(0),
      m_i32OrientationMode(0),
      m_bEnabled(1) {
    if (m_pMatrix) m_pMatrix->SetIdentity();
}

CKSoundListener::~CKSoundListener() {
    Shutdown();
    delete m_pMatrix;
}

void CKSoundListener::Init(AudioOutputDevice* a_pDevice) {
    if (!m_pKitListener && a_pDevice) m_pKitListener = AudioListenerCreate(a_pDevice);
}

void CKSoundListener::Shutdown() {
    AudioListenerDestroy(m_pKitListener);
    m_pKitListener = nullptr;
}

void CKSoundListener::ForgetObjects() {
    m_pTarget = m_pOrientationObject = nullptr;
    m_i32PositionMode = m_i32OrientationMode = 0;
}

void CKSoundListener::SetTarget(CKObject* a_pObject) {
    m_pTarget = a_pObject;
    m_i32PositionMode = 1;
}

void CKSoundListener::Update(float a_fDt) {
    if (!m_pMatrix) return;
    AudioListenerSetDistanceFactor(m_pKitListener, m_fDistanceFactor);

    // The two modes choose their sources separately, so the position can follow a target while the
    // orientation stays with the camera. A source that is null or not a scene node gives no
    // matrix, and the old axes stay.
    const CMatrix* pOrientation = m_i32OrientationMode == 0 ? CameraMatrix() : MatrixOf(m_pOrientationObject);
    if (pOrientation) {
        m_pMatrix->m_Right = pOrientation->m_Right;
        m_pMatrix->m_Up = pOrientation->m_Up;
        m_pMatrix->m_At = pOrientation->m_At;
    }
    AudioListenerSetOrientation(m_pKitListener, &m_pMatrix->m_Right.x, &m_pMatrix->m_Up.x, &m_pMatrix->m_At.x);

    const CMatrix* pPlace = m_i32PositionMode == 0 ? CameraMatrix() : MatrixOf(m_pTarget);
    if (pPlace) m_pMatrix->m_Pos = pPlace->m_Pos;
    const CVector3 position = m_pMatrix->m_Pos;
    AudioListenerSetPosition(m_pKitListener, &position.x);

    // A zero frame time would divide by zero, so a sixtieth of a second stands in. A move of 0.5
    // units in that time gives 30 units per second before the velocity factor.
    const float fDt = a_fDt != 0.0f ? a_fDt : 0.016666668f;
    CVector3 velocity{(position.x - m_PreviousPosition.x) / fDt * m_fVelocityFactor,
                      (position.y - m_PreviousPosition.y) / fDt * m_fVelocityFactor,
                      (position.z - m_PreviousPosition.z) / fDt * m_fVelocityFactor};
    if (m_bEnabled) {
        AudioListenerSetDopplerFactor(m_pKitListener, m_fDopplerFactor);
        AudioListenerSetVelocity(m_pKitListener, &velocity.x);
    } else {
        static const float s_afZero[3] = {0.0f, 0.0f, 0.0f};
        AudioListenerSetDopplerFactor(m_pKitListener, 0.0f);
        AudioListenerSetVelocity(m_pKitListener, s_afZero);
    }
    // Stored with Doppler switched off too, so that switching it on again measures one frame's
    // move and not the whole way since.
    m_PreviousPosition = position;
    m_Velocity = velocity;
}
