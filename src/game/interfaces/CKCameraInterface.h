#pragma once
// A camera as a scripted sequence drives it: placed in the world, aimed at a point, and
// turned by its own turn value (degrees).
struct CVector3;

class CKCameraInterface {
public:
    virtual ~CKCameraInterface() = default;
    // World space.
    virtual const CVector3* GetCameraPosition() = 0;
    virtual void SetCameraPosition(const CVector3& a_Position) = 0;
    virtual void LookAt(const CVector3& a_Target) = 0;
    virtual float GetTurn() = 0;
    virtual void SetTurn(float a_fTurn) = 0;
};
