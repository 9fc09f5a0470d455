#pragma once
// The base of every camera of the level: the free camera and the tracks. A camera only
// computes a position, a target, a field of view, a far distance and a roll each frame; the
// camera service chooses the current one, activates and updates it, and builds the view.
// The base also carries the wall and ground avoidance that several tracks share; its state
// lives in the service so that it carries over from one camera to the next.
#include <cstdint>

#include "cameras/CamerasClassIds.h"
#include "core/math/CVector3.h"
#include "core/objects/CKObject.h"

class CKCameraFogDatas;
class CKSrvCamera;
struct CMatrix;

class CKCameraBase : public CKObject {
    K_DECLARE_ABSTRACT_CLASS(CKCameraBase, CKObject)
public:
    // Flags bits.
    static constexpr uint32_t kFlagPositionSmoothing = 1u << 5;
    static constexpr uint32_t kFlagTargetSmoothing = 1u << 6;
    static constexpr uint32_t kFlagFraming = 1u << 8;
    static constexpr uint32_t kFlagGroundCollision = 1u << 12;
    static constexpr uint32_t kFlagWallCollision = 1u << 13;
    static constexpr uint32_t kFlagRestraint = 1u << 16;
    static constexpr uint32_t kPlacementModeShift = 18;
    static constexpr uint32_t kPlacementModeMask = 3u << kPlacementModeShift;
    // The service holds this many collision profiles; a camera's index must be below it.
    static constexpr uint8_t kCollisionProfileCount = 10;
    // The camera block of the level stream, in bytes.
    static constexpr uint32_t kBlockBytes = 62;
    // Query 0: this camera is the current one.
    static constexpr uint32_t kIsCurrentQuery = 0;

    CKCameraBase();

    // Code 0 registers with the saving manager; every code goes on to the fog data.
    int Notify(int a_iCode) override;
    // The camera block, for the level pass (kind 0) only. A collision profile of 10 or more
    // or a fog data that does not resolve refuses the record.
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;

    // --- camera operations
    // The camera becomes current and places itself at once; a_pStart is where the service
    // wants the view to start from, or null.
    virtual void Activate(const CVector3* a_pStart) = 0;
    virtual void Suspend() {}
    virtual void Deactivate() = 0;
    virtual void Unsuspend() {}
    virtual void Update(float a_fDt) = 0;
    // A cut-scene's camera step waits for it (a path at its end).
    virtual bool IsFinished() { return false; }
    virtual void Rewind() {}
    virtual bool HasGroundCollision() { return (m_ui32Flags & kFlagGroundCollision) != 0; }
    // Keep the camera out of walls and clear of grounds and ceilings; the position is
    // read and corrected in place.
    virtual void AvoidWalls(float a_fDt, const CVector3& a_Followed, CVector3& a_Position);
    virtual void AvoidGround(CVector3 a_Target, CVector3& a_Position);
    // The service's target-height spring constants.
    virtual void GetHeightSpring(float* a_pfStiffness, float* a_pfDamping);
    virtual float GetClearance() { return 0.0f; }
    virtual float GetRoll() { return m_fRoll; }
    virtual bool AllowsViewCorrection() { return true; }
    virtual bool AllowsBeaconFocus() { return true; }
    virtual bool LooksAtFocus() { return false; }

    // Half extents of the view at a distance, from the field of view and the display's
    // aspect (the same frustum the service's view planes use).
    void GetViewHalfExtents(float a_fDistance, float* a_pfHalfWidth, float* a_pfHalfHeight) const;
    // Turns a frame toward an aim point; only the vertical part of the hint counts.
    static void LookAt(const CVector3& a_Aim, const CVector3& a_Hint, CMatrix* a_pFrame);
    // The focused camera beacon's framing preset while one has the focus, else the camera's.
    uint8_t GetFramingPreset();
    bool IsCurrentCamera();

    // The camera service of the directory of managers, or null.
    static CKSrvCamera* GetService();

    CKObject* m_pFollowedObject = nullptr;
    uint32_t m_ui32Flags = 0;
    uint8_t m_ui8PositionSmoothingPreset = 0;
    uint8_t m_ui8TargetSmoothingPreset = 0;
    uint8_t m_ui8FramingPreset = 0;
    uint8_t m_ui8CollisionProfile = 0;
    float m_fFarDistance = 100.0f;
    float m_fFieldOfView = 70.0f;
    CVector3 m_Position{0.0f, 0.0f, 0.0f};
    CVector3 m_Target{0.0f, 0.0f, 1.0f};
    CKCameraFogDatas* m_pFogDatas = nullptr;
    uint8_t m_ui8TransitionOverride = 0;
    uint32_t m_ui32TransitionKind = 0;
    uint8_t m_ui8OcclusionTest = 0;
    float m_fRoll = 0.0f;
    float m_fSwayAmplitude = 0.0f;
    float m_fSwayFrequency = 0.0f;
};
