#pragma once
// The 3D listener: follows the active camera or a target object, and gives the kit its
// orientation, position, velocity and Doppler factor each frame.
#include <cstdint>

#include "core/math/CVector3.h"

struct AudioListener;
struct AudioOutputDevice;
struct CMatrix;
class CKObject;

class CKSoundListener {
public:
    CKSoundListener();
    ~CKSoundListener();

    // Creates the kit listener on the device (none without a device).
    void Init(AudioOutputDevice* a_pDevice);
    void Shutdown();
    void Update(float a_fDt);

    void SetTarget(CKObject* a_pObject);
    // The level's objects go: the listener forgets its target and orientation object and
    // follows the camera again.
    void ForgetObjects();
    void SetPositionFromCamera(bool a_bFromCamera) { m_i32PositionMode = a_bFromCamera ? 0 : 1; }
    void SetOrientationFromCamera(bool a_bFromCamera) { m_i32OrientationMode = a_bFromCamera ? 0 : 1; }
    const CVector3& GetPosition() const { return m_PreviousPosition; }

    AudioListener* m_pKitListener;
    CKObject* m_pTarget;
    CKObject* m_pOrientationObject;
    float m_fDopplerFactor;
    float m_fDistanceFactor;
    float m_fVelocityFactor;
    CVector3 m_PreviousPosition;
    CVector3 m_Velocity;
    // Orientation with the listener position: where 2D sounds are placed. Without a
    // camera or target it keeps what it holds.
    CMatrix* m_pMatrix;
    int32_t m_i32PositionMode;     // 0 active camera, 1 target object
    int32_t m_i32OrientationMode;  // 0 active camera, 1 orientation object
    uint8_t m_bEnabled;
};
