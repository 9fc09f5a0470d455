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
class CKGroundObject;
class CKSrvCamera;
struct CCollisionHit;
struct CKCameraAvoidance;
struct CKCameraCollisionProfile;
struct CKGroundContact;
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

protected:
    // The camera block as read, before the camera takes it: a track reads its own fields
    // after it and takes both only when the whole record is good.
    struct SCameraBlock {
        uint32_t m_ui32Flags;
        uint8_t m_ui8PositionSmoothingPreset, m_ui8TargetSmoothingPreset, m_ui8FramingPreset;
        float m_fFarDistance, m_fFieldOfView;
        CVector3 m_Position, m_Target;
        CKObject* m_pFollowedObject;
        uint8_t m_ui8CollisionProfile;
        CKCameraFogDatas* m_pFogDatas;
        uint8_t m_ui8TransitionOverride;
        uint32_t m_ui32TransitionKind;
        float m_fSwayAmplitude, m_fSwayFrequency;
        uint8_t m_ui8OcclusionTest;
    };
    // Reads the 62 bytes; 1, or the refusal's code with the record named a_szRecord (the
    // camera is not touched either way).
    static int ReadCameraBlock(CKStream* a_pStream, SCameraBlock* a_pBlock, const char* a_szRecord);
    void TakeCameraBlock(const SCameraBlock& a_Block);
    void WriteCameraBlock(CKStream* a_pStream) const;

    // --- pieces of the wall and ground avoidance, for the tracks that vary them
    // Collision filters: (include, exclude) mask pairs of the collision service.
    struct SAvoidanceMasks {
        uint32_t m_aui32Sweep[2];      // from the reference position to the camera
        uint32_t m_aui32Final[2];      // from the raised followed point to the camera
        uint32_t m_aui32NearPlane[2];  // the near plane's wall rays
    };
    // The base's filters; the final sweep leaves out other objects while the service's
    // target override is active.
    static SAvoidanceMasks BaseAvoidanceMasks(const CKSrvCamera& a_Service);
    // The service's profile this camera names (the first for an index out of range).
    const CKCameraCollisionProfile& SelectedProfile(const CKSrvCamera& a_Service) const;
    // Back to the reference position in a ground, to its height while the height is held,
    // and out along the physics push, whose backward part is removed by at most
    // a_fMaxBackward.
    static void ApplyReferenceAndPush(CKSrvCamera& a_Service, float a_fMaxBackward, CVector3& a_Position);
    // One step of the damped spring that brings the camera back after an obstacle; the
    // camera's x and z go to the spring's point. The new speed stays within
    // +-a_fMaxSpeed. True when the spring snapped onto its target.
    static bool StepAvoidanceSpring(CKCameraAvoidance& a_Avoidance, float a_fStiffness, float a_fDt, float a_fMaxSpeed,
                                    CVector3& a_Position);
    // The profile's cylinder moved from a_From to a_To: the collision service's answer
    // (0, free, without a service), the correction to the end and that of the first stop.
    static int SweepProfile(const CKCameraCollisionProfile& a_Profile, const CVector3& a_From, const CVector3& a_To,
                            const uint32_t* a_pMasks, CVector3* a_pCorrection, CVector3* a_pFirstStop);
    // The cylinder from the reference position to the camera, which stops at what it meets.
    static void SweepFromReference(CKSrvCamera& a_Service, const CKCameraCollisionProfile& a_Profile,
                                   const uint32_t* a_pMasks, CVector3& a_Position);
    // Keeps the near plane's top edge out of the walls between the raised followed point
    // and the camera: the camera goes down to the lower of the places the two wall rays
    // allow.
    void KeepNearPlaneOutOfWalls(CKSrvCamera& a_Service, const CVector3& a_Raised, const CVector3& a_Followed,
                                 const uint32_t* a_pMasks, CVector3& a_Position) const;
    // The spring starts again from the camera with this natural distance.
    static void RestartAvoidanceSpring(CKCameraAvoidance& a_Avoidance, const CVector3& a_Position,
                                       float a_fNaturalDistance);
    // Aims the spring at the corrected camera, then at the natural distance from the
    // raised followed point as far as the walls let it; the spring becomes active.
    static void AimAvoidanceSpring(CKCameraAvoidance& a_Avoidance, const CKCameraCollisionProfile& a_Profile,
                                   const CVector3& a_Raised, const CVector3& a_Position, const CVector3& a_Correction,
                                   const uint32_t* a_pMasks);

    // Ground flags the avoidance reads.
    static constexpr uint8_t kGroundHasSurfaceHeight = 1u << 1;
    static constexpr uint8_t kGroundCeiling = 1u << 3;
    // The ground query under the camera into the service's first contact; the query starts
    // from the stored height when the camera does not go down.
    void FindGroundUnder(CKSrvCamera& a_Service, const CVector3& a_Position, float a_fHalfHeight) const;
    // Under a ceiling: kept a half height and a bit below it.
    static void StayUnderCeiling(CKSrvCamera& a_Service, const CVector3& a_Target, float a_fHalfHeight,
                                 CVector3& a_Position);
    // On or just under a ground: raised to the margin above it (and above the ground's
    // lowest camera height); answers whether it was raised.
    static bool RiseAboveGround(CKSrvCamera& a_Service, float a_fMargin, CVector3& a_Position);
    // Deep in a ground: on it, or under the ceiling just below it when the target sees the
    // camera there.
    static void AvoidGroundInside(CKSrvCamera& a_Service, const CVector3& a_Target, float a_fHalfHeight,
                                  float a_fMargin, CVector3& a_Position);
    // No ground under the camera: back out of what lies between a_Start (or the stored
    // position) and the camera.
    void AvoidWithoutGround(CKSrvCamera& a_Service, const CVector3& a_Start, float a_fMargin,
                            CVector3& a_Position) const;
    // The camera on the contact's ground by the margin, with the ground's lowest camera
    // height.
    static void PlaceOnGround(const CKGroundContact& a_Contact, float a_fMargin, CVector3& a_Position);
    // A ground's lowest camera height, when it has one.
    static bool GetGroundMinimumHeight(const CKGroundObject* a_pGround, float* a_pfHeight);
    // The unit normal of the triangle a ray hit, in world space; zero when there is none.
    static CVector3 HitNormal(const CCollisionHit& a_Hit);
};
