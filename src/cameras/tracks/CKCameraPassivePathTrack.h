#pragma once
// A camera that slides along a path of the level to stay near the followed point without
// ever leaving the path: it chases the aim point with a damped spring on its distance
// along the path, between an inner and an outer radius, or sits at the path point nearest
// the aim point with an offset. Four of its values (a lead along the aim, the aim height,
// the camera height and the chase radius or path offset) glide toward targets that
// scripts set by message, at speeds from the camera service's approach presets.
#include <cstdint>

#include "cameras/camera/CKCameraBase.h"
#include "core/math/CBrakingApproach.h"

class CKPath;
class CKSpline4L;

class CKCameraPassivePathTrack : public CKCameraBase {
    K_DECLARE_CLASS(CKCameraPassivePathTrack, CKCameraBase)
public:
    // Flags bits 0-2: the mode.
    enum EMode : uint8_t {
        MODE_CHASE_END = 0,      // chase, starting at the path end nearer the aim
        MODE_CHASE_NEAREST = 1,  // chase, starting at the nearest point
        MODE_CHASE_VIEW = 2,     // chase, starting nearest the view it takes over from
        MODE_OFFSET = 3,         // nearest point plus an offset, at a constant speed
        MODE_OFFSET_SPRING = 4,  // the same, on the spring
        MODE_COUNT = 5,
    };
    static constexpr uint16_t kModeMask = 0x7;
    static constexpr uint16_t kFlagChase3d = 1u << 3;
    static constexpr uint16_t kFlagLead = 1u << 5;
    static constexpr uint16_t kFlagLoop = 1u << 6;
    static constexpr uint16_t kFlagForward = 1u << 7;
    static constexpr uint16_t kStartDirectionShift = 8;
    static constexpr uint16_t kStartDirectionMask = 3u << kStartDirectionShift;
    // The glides.
    enum EGlide : uint8_t { GLIDE_AIM_LEAD = 0, GLIDE_AIM_HEIGHT = 1, GLIDE_CAMERA_HEIGHT = 2, GLIDE_RADIUS = 3 };
    static constexpr uint32_t kGlideCount = 4;
    // Messages 0x600 + 2i set glide i's preset, 0x601 + 2i its target.
    static constexpr uint16_t kMsgFirstGlide = 0x600;
    static constexpr uint16_t kMsgLastGlide = 0x607;
    // The service's approach presets.
    static constexpr uint32_t kApproachPresetCount = 10;
    // The track's own part of the level record, after the camera block.
    static constexpr uint32_t kOwnBytes = 62;
    // A spring step that shrinks the gap by no more than this leaves the spring at rest.
    static constexpr float kRestStep = 0.00001f;
    // Coasting stops below this speed.
    static constexpr float kCoastSpeed = 0.2f;

    CKCameraPassivePathTrack();

    // The base's notification, then each path's.
    int Notify(int a_iCode) override;
    // The camera block, then the track's fields (level pass only). A path reference must
    // name a resampled spline (the nearest distance is asked of it) and the mode must be
    // one of the five.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    // 0x600 to 0x607; a preset index past the service's presets is refused.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;

    void Activate(const CVector3* a_pStart) override;
    void Deactivate() override {}
    void Update(float a_fDt) override;
    float GetRoll() override { return m_fLoadedRoll; }

    uint8_t GetMode() const { return static_cast<uint8_t>(m_ui16Flags & kModeMask); }
    bool IsLooping() const { return (m_ui16Flags & kFlagLoop) != 0; }
    float GetGlide(uint8_t a_ui8Glide) const { return m_aGlides[a_ui8Glide].m_fValue; }
    float GetPathLength() const;
    // The distance along a path of its point nearest to a_Point.
    static float NearestDistance(const CKSpline4L* a_pPath, const CVector3& a_Point);
    // The aim point before the lead: the aim path's point nearest the followed point (or
    // the followed point itself), raised by the aim height.
    CVector3 ComputeAim();
    // One step of the spring on the gap along the path; answers how much the gap shrank.
    float StepSpring(float a_fDt, float a_fDirection);
    // Height band, aim lead and, with flags bit 5, the sideways lead.
    void FinishPlacement(const CVector3& a_PathPoint, float a_fDt);

    float m_fAimDistance = 0.0f;
    float m_fDistance = 0.0f;
    float m_fRestGap = 0.0f;
    float m_fGap = 0.0f;
    float m_fSpringSpeed = 0.0f;
    int32_t m_i32LastDirection = 1;
    float m_fLead = 0.0f;
    CKSpline4L* m_pCameraPath = nullptr;
    CKSpline4L* m_pAimPath = nullptr;
    float m_fPathOffsetSpeed = 0.0f;
    float m_afInitialValues[kGlideCount] = {0.0f, 1.0f, 2.0f, 0.0f};
    float m_fInnerRadiusSquared = 0.0f;
    float m_fStiffness = 50.0f;
    float m_fDamping = 20.0f;
    float m_fMaxSpringSpeed = 20.0f;
    float m_fHeightBand = 0.0f;
    float m_fLeadGain = 0.12f;
    float m_fLeadRate = 0.3f;
    float m_fLoadedRoll = 0.0f;
    uint16_t m_ui16Flags = 0;
    uint32_t m_aui32PresetIndices[kGlideCount] = {};
    CBrakingApproach m_aGlides[kGlideCount] = {};
};
