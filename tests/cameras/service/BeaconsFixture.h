#pragma once
// Camera beacons around the known view of ViewFixture: each beacon has its node (facing the
// camera), its box zone around the followed point and one entry in each event list; a
// trigger service stand-in counts the lists fired. Frame() runs what the renderer and the
// camera service do with beacons in one frame.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "cameras/sectors/CKCameraBeacon.h"
#include "cameras/service/ViewFixture.h"
#include "core/interfaces/CKSrvTriggerInterface.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CMultiGeometryBasic.h"
#include "support/core/RecordingTriggers.h"

namespace cameratest {

// What an event list names: any object.
class EventOperand : public CKObject {
    K_DECLARE_CLASS_WITH(EventOperand, CKObject, CKClassIdentity::Concrete(12, 2304, "EventOperand"))
};

class BeaconsFixture : public ViewFixture {
protected:
    struct Beacon {
        CKCameraBeacon hook;
        CNode node;
        CMultiGeometryBasic zone;
        CKObject* aEvents[2] = {};
    };

    BeaconsFixture() {
        CKYellowPages::SetSrvTrigger(&m_Triggers);
        m_Camera.m_ui32Flags = CKCameraBase::kFlagFraming;  // turns fully to a focused beacon
        SetFollowed(CVector3{0.0f, 0.0f, 5.0f});
    }
    ~BeaconsFixture() override {
        m_Beacons.clear();
        CKYellowPages::SetSrvTrigger(nullptr);
    }

    void SetFollowed(const CVector3& a_Point) {
        m_Service.m_FollowedPoint = a_Point;
        m_Service.m_RawFollowedPoint = a_Point;
    }

    // An active beacon at the position, facing -Z (the camera), whose zone is the box of
    // half size 1 around (0, 0, 5).
    CKCameraBeacon& AddBeacon(const CVector3& a_Position, uint8_t a_ui8Priority, float a_fDelay = 0.0f) {
        Beacon& b = m_Beacons.emplace_back();
        CMatrix* pWorld = b.node.GetWorldMatrix();
        pWorld->m_Right = CVector3{-1.0f, 0.0f, 0.0f};
        pWorld->m_At = CVector3{0.0f, 0.0f, -1.0f};
        pWorld->m_Pos = a_Position;
        b.zone.m_ui8ShapeKind = CMultiGeometryBasic::kBox;
        const float afBox[6] = {1, 1, 6, -1, -1, 4};
        for (int i = 0; i < 6; ++i) b.zone.m_afShape[i] = afBox[i];
        b.aEvents[0] = &m_Operand;
        b.aEvents[1] = &m_Operand;
        CKCameraBeacon& hook = b.hook;
        hook.m_pNode = &b.node;
        hook.m_pZone = &b.zone;
        hook.m_ui8Priority = a_ui8Priority;
        hook.m_fDelay = a_fDelay;
        hook.m_fFacingThreshold = 0.5f;
        hook.m_FocusGainedEvents = CKEventList{&b.aEvents[0], 1};
        hook.m_FocusLostEvents = CKEventList{&b.aEvents[1], 1};
        hook.SetActive(true);
        return hook;
    }

    // One frame: the anchors update the beacons (in the order given, or as added), the
    // service starts from its camera's own view, chooses the focus and turns, and what it
    // made becomes the output; the active list lasts one frame.
    void Frame(float a_fDt, std::vector<CKCameraBeacon*> a_Order = {}) {
        if (a_Order.empty())
            for (Beacon& b : m_Beacons) a_Order.push_back(&b.hook);
        m_Time += a_fDt;
        m_Frame.Set(m_Time, a_fDt);
        SetStraightView(&m_Service.m_Desired);
        for (CKCameraBeacon* p : a_Order) p->OnAnchorUpdate(&m_Frame);
        m_Service.UpdateBeaconFocus(a_fDt, a_fDt, true);
        m_Service.m_Output = m_Service.m_Desired;
        m_Service.m_ActiveBeacons.clear();
    }

    int Gained(const CKCameraBeacon& a_Beacon) const { return m_Triggers.Count(&a_Beacon.m_FocusGainedEvents); }
    int Lost(const CKCameraBeacon& a_Beacon) const { return m_Triggers.Count(&a_Beacon.m_FocusLostEvents); }

    testdata::RecordingTriggers m_Triggers{32};
    EventOperand m_Operand;
    std::deque<Beacon> m_Beacons;
    scenetest::TestTimer m_Frame;
    float m_Time = 0.0f;
};

}  // namespace cameratest
