#pragma once
// What the graphics side asks of the camera service: fog colours, starts and densities of
// the main and background cameras, and the current camera position. The free functions
// answer the service's values, or the defaults when there is no camera service.
#include <cstdint>

#include "core/objects/CKService.h"

struct CColor;
struct CVector3;
class CKObject;

class CKSrvCameraInterface : public CKService {
public:
    // Fog colour of the current camera's fog data (background fog for GetFogColor).
    virtual void GetMainFogColor(CColor* a_pOut) = 0;
    virtual void GetFogColor(CColor* a_pOut) = 0;
    // Main camera's fog start, percent of its far clip distance.
    virtual float GetFogStart() = 0;
    virtual float GetFogDensity() = 0;
    virtual float GetBackgroundFogStart() = 0;
    // Far-distance percentage for the background camera.
    virtual float GetFarDistance() = 0;
    virtual float GetBackgroundFogDensity() = 0;
    // World space.
    virtual const CVector3* GetCameraPosition() = 0;
    // The sphere against the current camera's view planes 0 to a_i32LastPlane (5 = all six):
    // 0 outside, 1 intersecting, 2 inside.
    virtual int ClassifySphere(const CVector3* a_pCentre, float a_fRadius, int32_t a_i32LastPlane) {
        (void)a_pCentre, (void)a_fRadius, (void)a_i32LastPlane;
        return 2;
    }
    // The point that distance queries (beacons) measure from; world space.
    virtual const CVector3* GetReferencePoint() { return GetCameraPosition(); }
    // View plane a_i32Index (0 to 5) as a unit normal pointing into the view and the
    // distance term: n . p + d >= 0 inside. False when the camera has none.
    virtual bool GetViewPlane(int32_t a_i32Index, CVector3* a_pNormal, float* a_pfDistance) {
        (void)a_i32Index, (void)a_pNormal, (void)a_pfDistance;
        return false;
    }
    // Starts the first idle quake of the launcher's row (a CKQuakeCameraLauncher); 0 when
    // the launcher has no quake set.
    virtual int LaunchQuake(CKObject* a_pLauncher) {
        (void)a_pLauncher;
        return 0;
    }
    // The object the cameras follow, and switching them to another one over a blend time.
    virtual CKObject* GetCameraTarget() { return nullptr; }
    virtual void ActivateCamera(CKObject* a_pTarget, float a_fBlendTime) { (void)a_pTarget, (void)a_fBlendTime; }
    // The camera sets of the level: their count, the one in force (-1 none), whether
    // entry a_i32Set holds one, and making one current.
    virtual int32_t GetCameraSetCount() { return 0; }
    virtual int32_t GetCurrentCameraSet() { return -1; }
    virtual bool HasCameraSet(int32_t a_i32Set) {
        (void)a_i32Set;
        return false;
    }
    virtual void SetCurrentCameraSet(int32_t a_i32Set) { (void)a_i32Set; }
    // The camera in use, and a camera taken over at once: it becomes the next camera,
    // without a blend unless the cameras are locked.
    virtual CKObject* GetCurrentCamera() { return nullptr; }
    virtual void SwitchToCamera(CKObject* a_pCamera) { (void)a_pCamera; }
    // Objects that drive the cameras themselves (at most four; adding one twice keeps one).
    virtual void AddCameraUser(void* a_pUser) { (void)a_pUser; }
    virtual void RemoveCameraUser(void* a_pUser) { (void)a_pUser; }
    // The view moves to the camera object over the blend time (0: a cut); a_bFollow makes
    // it the followed object too.
    virtual void SwitchCamera(CKObject* a_pCamera, float a_fBlendTime, bool a_bFollow) {
        (void)a_pCamera, (void)a_fBlendTime, (void)a_bFollow;
    }
    // The running blend starts from the view as it is now.
    virtual void KeepBlendStart() {}
    // A second object the view keeps in frame, or null.
    virtual void SetOverrideTarget(CKObject* a_pTarget) { (void)a_pTarget; }
};

// The camera service of the directory of managers, or null.
CKSrvCameraInterface* GetSrvCameraInterface();

namespace srv_camera {
constexpr float kDefaultFogStart = 0.01f;
constexpr float kDefaultFogDensity = 0.01f;
constexpr float kDefaultBackgroundFogStart = 0.01f;
constexpr float kDefaultFarDistance = 100.0f;
constexpr float kDefaultBackgroundFogDensity = 100.0f;

// Opaque white without a camera service.
void GetMainFogColor(CColor* a_pOut);
void GetFogColor(CColor* a_pOut);
float GetFogStart();
float GetFogDensity();
float GetBackgroundFogStart();
float GetFarDistance();
float GetBackgroundFogDensity();
// Null without a camera service.
const CVector3* GetCameraPosition();
// Without a camera service: every sphere inside (2), no reference point (null), no view
// plane (false), no quake (0).
int ClassifySphere(const CVector3* a_pCentre, float a_fRadius, int32_t a_i32LastPlane);
const CVector3* GetReferencePoint();
bool GetViewPlane(int32_t a_i32Index, CVector3* a_pNormal, float* a_pfDistance);
int LaunchQuake(CKObject* a_pLauncher);
}  // namespace srv_camera
