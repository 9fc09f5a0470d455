#pragma once
// What the lower layers ask of the camera service: the renderer's fog values, the view's
// position and volume, the followed object and camera requests. The free functions answer
// the service's values, or the defaults when there is no camera service.
#include <cstdint>

#include "core/objects/CKService.h"

struct CColor;
struct CVector3;
class CKObject;

class CKSrvCameraInterface : public CKService {
public:
    // The renderer's fog values (the current camera's fog data, blended while the view
    // blends): the main pass's colour, distance (percent of its far clip distance) and
    // density, the second pass's colour, distance and density, and the far-distance
    // percentage of the second pass.
    virtual void GetMainFogColor(CColor* a_pOut) = 0;
    virtual void GetFogColor(CColor* a_pOut) = 0;
    virtual float GetMainFogDistance() = 0;
    virtual float GetMainFogDensity() = 0;
    virtual float GetSecondFogDistance() = 0;
    virtual float GetFarDistance() = 0;
    virtual float GetSecondFogDensity() = 0;
    // The view's position, world space.
    virtual const CVector3* GetCameraPosition() = 0;
    // The unit direction the view looks along, world space; null when there is no view.
    virtual const CVector3* GetCameraDirection() { return nullptr; }
    // The sphere against the view planes a_ui32LastPlane down to 0 (5: all six): 0
    // outside, 1 intersecting, 2 inside.
    virtual uint8_t ClassifySphere(const CVector3& a_Centre, float a_fRadius, uint32_t a_ui32LastPlane) {
        (void)a_Centre, (void)a_fRadius, (void)a_ui32LastPlane;
        return 2;
    }
    // The point that distance queries (beacons) measure from: the view the current camera
    // asked for; world space.
    virtual const CVector3* GetReferencePoint() { return GetCameraPosition(); }
    // View plane a_i32Index (0 near, 1 far, 2 right, 3 left, 4 top, 5 bottom): its normal
    // points out of the view, n . p + d > 0 outside. False when there is no view.
    virtual bool GetViewPlane(int32_t a_i32Index, CVector3* a_pNormal, float* a_pfDistance) {
        (void)a_i32Index, (void)a_pNormal, (void)a_pfDistance;
        return false;
    }
    // The followed object (a scene node).
    virtual CKObject* GetCameraTarget() { return nullptr; }
    // Follows the node over the blend time unless it already is the followed object.
    virtual void ActivateCamera(CKObject* a_pTarget, float a_fBlendTime, bool a_bImmediate) {
        (void)a_pTarget, (void)a_fBlendTime, (void)a_bImmediate;
    }
    // Makes the node the followed object: immediate looks for the sector camera at once
    // (a cut), otherwise the view turns to the new target over the blend time.
    virtual void SwitchCamera(CKObject* a_pTarget, float a_fBlendTime, bool a_bImmediate) {
        (void)a_pTarget, (void)a_fBlendTime, (void)a_bImmediate;
    }
    // The next camera starts from this position (null: from its own choice).
    virtual void KeepBlendStart(const CVector3* a_pPosition) { (void)a_pPosition; }
    // A second node the view keeps in frame with the followed one, or null.
    virtual void SetOverrideTarget(CKObject* a_pTarget) { (void)a_pTarget; }
    virtual bool HasOverrideTarget() { return false; }
    // The view planes (0 near, 1 far, 2 right, 3 left, 4 top, 5 bottom) a point is not
    // clearly inside of (bit j) and clearly outside of (bit j + 6), within the tolerance.
    virtual uint32_t ClassifyPoint(float a_fX, float a_fY, float a_fZ, float a_fTolerance) {
        (void)a_fX, (void)a_fY, (void)a_fZ, (void)a_fTolerance;
        return 0;
    }
    // The direction a move along leaves the view by plane j: the top plane's normal, the
    // others' flattened; untouched without a view.
    virtual void GetPlaneDirection(CVector3* a_pOut, uint32_t a_ui32Plane) { (void)a_pOut, (void)a_ui32Plane; }
    // The forward axis the pads' sticks are read against; false without one.
    virtual bool GetControlDirection(CVector3* a_pOut) {
        (void)a_pOut;
        return false;
    }
    // The camera in use, and a request for another: it becomes current in the next update,
    // over the blend time and curve (0 linear, 1 cosine, 2 quadratic, 3 square root, 12
    // cut); null asks for no camera.
    virtual CKObject* GetCurrentCamera() { return nullptr; }
    virtual void RequestCamera(CKObject* a_pCamera, float a_fBlendTime, uint8_t a_ui8Curve) {
        (void)a_pCamera, (void)a_fBlendTime, (void)a_ui8Curve;
    }
    // Objects that steer the camera themselves, at most four: while one holds it the camera
    // sectors are not consulted. False when it cannot be added; removing an object that
    // does not hold it changes nothing.
    virtual bool AddHolder(CKObject* a_pHolder) {
        (void)a_pHolder;
        return false;
    }
    virtual bool RemoveHolder(CKObject* a_pHolder) {
        (void)a_pHolder;
        return false;
    }
    virtual uint32_t GetHolderCount() const { return 0; }
    // The camera of the sector the followed object stands in (a_bStop: stop at the first
    // accepted sector without a camera); null when none.
    virtual CKObject* FindSectorCamera(bool a_bStop) {
        (void)a_bStop;
        return nullptr;
    }
    // The camera sets of the level: the set becomes current when it exists, is not empty
    // and is not current already.
    virtual void SelectCameraSet(int32_t a_i32Set) { (void)a_i32Set; }
    virtual int32_t GetCurrentCameraSet() { return -1; }
    // The leader jumped: the followed height is held on this plane.
    virtual void SetConstraintPlane(const CVector3& a_Normal) { (void)a_Normal; }
    // The service's flags (bit 18 lead off, 19 no target refresh, 21 camera control).
    virtual uint32_t GetFlags() { return 0; }
    virtual void SetFlags(uint32_t a_ui32Mask, bool a_bOn) { (void)a_ui32Mask, (void)a_bOn; }
};

// A quake launcher as gameplay code holds it: starts a quake of its row at full strength;
// false when none starts.
class CKQuakeLaunchInterface {
public:
    virtual ~CKQuakeLaunchInterface() = default;
    virtual bool Launch() = 0;
};

// The camera service of the directory of managers, or null.
CKSrvCameraInterface* GetSrvCameraInterface();

namespace srv_camera {
constexpr float kDefaultMainFogDistance = 0.01f;
constexpr float kDefaultMainFogDensity = 0.01f;
constexpr float kDefaultSecondFogDistance = 0.01f;
constexpr float kDefaultFarDistance = 100.0f;
constexpr float kDefaultSecondFogDensity = 100.0f;

// Opaque white without a camera service.
void GetMainFogColor(CColor* a_pOut);
void GetFogColor(CColor* a_pOut);
float GetMainFogDistance();
float GetMainFogDensity();
float GetSecondFogDistance();
float GetFarDistance();
float GetSecondFogDensity();
// Null without a camera service.
const CVector3* GetCameraPosition();
const CVector3* GetCameraDirection();
// Without a camera service: every sphere inside (2), no reference point (null), no view
// plane (false).
uint8_t ClassifySphere(const CVector3& a_Centre, float a_fRadius, uint32_t a_ui32LastPlane);
const CVector3* GetReferencePoint();
bool GetViewPlane(int32_t a_i32Index, CVector3* a_pNormal, float* a_pfDistance);
// Starts a quake through the launcher (a CKQuakeLaunchInterface); false without one.
bool LaunchQuake(CKObject* a_pLauncher);
}  // namespace srv_camera
