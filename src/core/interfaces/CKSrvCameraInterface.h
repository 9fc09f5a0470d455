#pragma once
// What the graphics side asks of the camera service: fog colours, starts and densities of
// the main and background cameras, and the current camera position. The free functions
// answer the service's values, or the defaults when there is no camera service.
#include <cstdint>

#include "core/objects/CKService.h"

struct CColor;
struct CVector3;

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
}  // namespace srv_camera
