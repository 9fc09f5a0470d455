#pragma once
// A volume of the level with a list of cameras: while the followed object is inside, the
// camera service lets the sector choose which of its cameras shows it. The sector picks
// by a distance rule and an angle class, names the blend curve its camera comes in with,
// signals its event lists when it is entered and left, and can switch itself off when
// left (one-shot) or some time after it became current.
#include <cstdint>
#include <vector>

#include "cameras/CamerasClassIds.h"
#include "core/math/CAxisAlignedBox.h"
#include "core/math/CVector3.h"
#include "core/objects/CKEventList.h"
#include "core/objects/CKObject.h"

class CKCameraBase;

class CKCameraSector : public CKObject {
    K_DECLARE_CLASS(CKCameraSector, CKObject)
public:
    // Flags byte.
    static constexpr uint8_t kFlagInitiallyActive = 1u << 0;
    static constexpr uint8_t kFlagActive = 1u << 1;
    static constexpr uint8_t kFlagThreeDimensional = 1u << 2;
    static constexpr uint8_t kFlagCurrentWithoutCamera = 1u << 3;
    static constexpr uint8_t kFlagOneShot = 1u << 4;
    static constexpr uint8_t kShapeShift = 5;
    static constexpr uint8_t kShapeMask = 3u << kShapeShift;
    enum EShape : uint8_t { SHAPE_BOX = 0, SHAPE_CYLINDER = 1, SHAPE_SPHERE = 2, SHAPE_NONE = 3 };
    // Transition flags byte.
    static constexpr uint8_t kTransitionExitCurve = 1u << 0;
    static constexpr uint8_t kTransitionAngleCut = 1u << 1;
    static constexpr uint8_t kTransitionNoLineOfSight = 1u << 2;
    // Distance rules 0 (none) to 4 and angle classes 0 (none) to 10; larger values never
    // pass their test.
    static constexpr uint8_t kLastDistanceRule = 4;
    static constexpr uint8_t kLastAngleClass = 10;
    // The lowest float: no best direction yet.
    static constexpr float kNoBestDot = -3.4028235e38f;
    static constexpr float kNoBestDistance = -1.0f;

    static constexpr uint16_t kMsgActivate = 0x700;
    static constexpr uint16_t kMsgDeactivate = 0x701;

    // The record of OnCommand: value 0 activates, 1 deactivates.
    struct Command {
        int32_t m_i32Kind;
        int32_t m_i32Value;
    };

    CKCameraSector();
    ~CKCameraSector() override;

    // Releases the attached object and frees the camera array.
    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Code 0 registers the sector with the saving manager; every code goes on to the
    // attached object.
    int Notify(int a_iCode) override;
    // The level record (kind 0) as Load reads it, event lists included.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // The level record (kind 0). A camera count the stream cannot hold, or a camera
    // reference that names no camera, refuses the record.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    // Not restarted (0): back to the initial active state.
    void Restart(int a_iArgument) override;
    int OnCommand(void* a_pCommand) override;

    bool IsActive() const { return (m_ui8Flags & kFlagActive) != 0; }
    void SetActive(bool a_bActive);
    uint8_t GetShape() const { return static_cast<uint8_t>((m_ui8Flags & kShapeMask) >> kShapeShift); }
    bool IsThreeDimensional() const { return (m_ui8Flags & kFlagThreeDimensional) != 0; }
    uint8_t GetEntryCurve() const { return static_cast<uint8_t>(m_ui32EntryCurve & 0xFFu); }
    uint8_t GetExitCurve() const { return static_cast<uint8_t>(m_ui32ExitCurve & 0xFFu); }
    bool HasCameras() const { return !m_Cameras.empty(); }

    // Active, and the level's current streamed sector is the required one (0: any).
    bool IsEnabled() const;
    // Inside the box (bounds included) and the shape.
    bool Contains(const CVector3& a_Point) const;
    // One of the cameras by the distance rule and the angle class, read against the camera
    // service's view; null when none passes. Every camera but the current one is
    // activated first, so that it has placed itself.
    CKCameraBase* ChooseCamera();
    // The distance rule for a camera: the squared distance to the followed point (rules
    // 1, 2) or to the view position (rules 3, 4), nearer (odd) or farther (even) than the
    // best so far; a pass makes it the best.
    bool TestDistance(CKCameraBase* a_pCamera, const CVector3& a_Followed, const CVector3& a_View,
                      float* a_pfBest) const;
    // The angle class for a camera: its direction against the view direction a_At (the
    // horizontal one a_Horizontal unless three-dimensional), above the class's cosine and
    // the best so far; a pass makes it the best.
    bool TestAngle(CKCameraBase* a_pCamera, const CVector3& a_At, const CVector3& a_Horizontal,
                   float* a_pfBest) const;
    void OnEnter();
    // A one-shot or timed sector signals its leave events and switches itself off.
    void OnLeave();

    CAxisAlignedBox m_Box{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    std::vector<CKCameraBase*> m_Cameras;
    CKObject* m_pAttached = nullptr;
    uint8_t m_ui8Rule = 0;
    uint8_t m_ui8Flags = 0;
    uint8_t m_ui8AngleClass = 0;
    uint8_t m_ui8DistanceRule = 0;
    uint32_t m_ui32StoredValue = 0;
    uint32_t m_ui32EntryCurve = 0;
    uint8_t m_ui8TransitionFlags = 0;
    uint32_t m_ui32ExitCurve = 0;
    uint32_t m_ui32RequiredSector = 0;
    CKEventList m_LeaveEvents;
    CKEventList m_EnterEvents;
    float m_fActiveTime = 0.0f;

private:
    bool m_bNotifying = false;
};
