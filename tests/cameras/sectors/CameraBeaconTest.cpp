// The camera beacon as a level object: its record (written back as read, event lists
// included), the records it refuses, its zone following the node, and its switches.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "cameras/service/BeaconsFixture.h"
#include "core/loading/RecordErrors.h"
#include "gameplay/CKHook.h"
#include "writers/cameras/BeaconRecords.h"

namespace cameratest {

using testdata::CameraBeaconRecord;
using testdata::CameraBeaconSpec;
using testdata::RecordData;

class CameraBeaconTest : public BeaconsFixture {
protected:
    CameraBeaconTest() { m_Resolver.m_Objects = {&m_Zone, &m_Node, &m_aOperands[0], &m_aOperands[1], &m_aOperands[2]}; }

    static CameraBeaconSpec FullSpec() {
        CameraBeaconSpec spec;
        spec.hook.flags = 0x40;
        spec.hook.activation = 7;
        spec.hook.node = 1;
        spec.flags = 0x7;
        spec.priority = 4;
        spec.zone = 0;
        spec.zoneOffset[1] = 1.5f;
        spec.facingThreshold = 0.25f;
        spec.framingPreset = 9;
        spec.delay = 1.25f;
        spec.gainedEvents = {2, 3};
        spec.lostEvents = {4};
        return spec;
    }

    testdata::TableResolver m_Resolver;
    CMultiGeometryBasic m_Zone;
    CNode m_Node;
    EventOperand m_aOperands[3];
};

TEST_F(CameraBeaconTest, LoadThenSaveGivesTheSameBytesEventListsIncluded) {
    CameraBeaconSpec bare;
    bare.zone = 0;
    for (const CameraBeaconSpec& spec : {FullSpec(), bare}) {
        CKCameraBeacon beacon;
        ASSERT_TRUE(scenetest::LoadRecord(&beacon, RecordData(CameraBeaconRecord(spec)), &m_Resolver))
            << LastRecordError();
        scenetest::TableWriter writer(m_Resolver.m_Objects);
        EXPECT_EQ(scenetest::SavedRecord(&beacon, &writer), RecordData(CameraBeaconRecord(spec)))
            << spec.gainedEvents.size() << " gained and " << spec.lostEvents.size() << " lost events";
    }
    CKCameraBeacon beacon;
    ASSERT_TRUE(scenetest::LoadRecord(&beacon, RecordData(CameraBeaconRecord(FullSpec())), &m_Resolver));
    EXPECT_EQ(beacon.m_pZone, &m_Zone);
    EXPECT_EQ(beacon.m_pNode, &m_Node);
    EXPECT_EQ(beacon.m_FocusGainedEvents.m_ui32Count, 2u);
    EXPECT_EQ(beacon.m_FocusLostEvents.m_ppEntries[0], &m_aOperands[2]);
    EXPECT_EQ(beacon.GetFramingPreset(), 9);
    EXPECT_TRUE(beacon.KeepsPitch());
}

TEST_F(CameraBeaconTest, ABadRecordIsRefusedAndTheBeaconLeftAsItWas) {
    struct Case {
        const char* what;
        CameraBeaconSpec spec;
    };
    std::vector<Case> cases(4, Case{"", FullSpec()});
    cases[0].what = "a framing preset past the ten";
    cases[0].spec.framingPreset = 10;
    cases[1].what = "a zone that is no shape";
    cases[1].spec.zone = 1;
    cases[2].what = "a delay that is no number";
    cases[2].spec.delay = std::numeric_limits<float>::quiet_NaN();
    cases[3].what = "an event list longer than the record";
    cases[3].spec.lostCount = 50;
    for (const Case& c : cases) {
        CKCameraBeacon beacon;
        EXPECT_FALSE(scenetest::LoadRecord(&beacon, RecordData(CameraBeaconRecord(c.spec)), &m_Resolver)) << c.what;
        EXPECT_NE(std::string(LastRecordError()).find("camera beacon"), std::string::npos) << c.what;
        EXPECT_EQ(beacon.m_pNode, nullptr) << c.what;
        EXPECT_EQ(beacon.m_pZone, nullptr) << c.what;
        EXPECT_EQ(beacon.m_ui8Priority, 0) << c.what;
    }
}

TEST_F(CameraBeaconTest, AZoneThatFollowsTheNodeIsCentredOnTheOffsetInTheParentsSpace) {
    CNode parent;
    parent.GetWorldMatrix()->m_Pos = CVector3{10, 0, 0};
    struct Case {
        const char* what;
        uint8_t kind;
        float shape[6];
        float expected[6];
    };
    const Case cases[] = {
        {"a box keeps its size", CMultiGeometryBasic::kBox, {1, 2, 3, -1, 0, -3}, {11, 2, 3, 9, 0, -3}},
        {"a sphere gets the centre", CMultiGeometryBasic::kSphere, {0, 0, 0, 2, 4, 0}, {10, 1, 0, 2, 4, 0}},
    };
    for (const Case& c : cases) {
        CKCameraBeacon& beacon = AddBeacon({0, 0, 20}, 0);
        beacon.m_pNode->m_pParent = &parent;
        beacon.m_ui8Flags = CKCameraBeacon::kFlagZoneFollowsNode;
        beacon.m_ZoneOffset = CVector3{0, 1, 0};
        beacon.SetActive(false);  // the zone follows even while the beacon is off
        m_Beacons.back().zone.m_ui8ShapeKind = c.kind;
        float* afShape = beacon.m_pZone->m_afShape;
        for (int i = 0; i < 6; ++i) afShape[i] = c.shape[i];
        beacon.OnAnchorUpdate(&m_Frame);
        for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(afShape[i], c.expected[i]) << c.what << ", value " << i;
        beacon.m_pNode->m_pParent = nullptr;
    }
}

TEST_F(CameraBeaconTest, MessagesCommandsAndTheLoadedFlagSwitchTheBeacon) {
    CKCameraBeacon& beacon = AddBeacon({0, 0, 20}, 0);
    Frame(0.1f);
    ASSERT_EQ(beacon.m_ui8RunFlags, CKCameraBeacon::kRunActive | CKCameraBeacon::kRunInside);
    EXPECT_EQ(beacon.HandleMessage(CKCameraBeacon::kMsgDeactivate, nullptr), 0);
    EXPECT_EQ(beacon.m_ui8RunFlags, 0) << "off forgets the zone";
    EXPECT_EQ(beacon.HandleMessage(CKCameraBeacon::kMsgActivate, nullptr), 0);
    EXPECT_EQ(beacon.m_ui8RunFlags, CKCameraBeacon::kRunActive);
    EXPECT_EQ(beacon.HandleMessage(0x702, nullptr), 1);

    CKHook::Command command{0, 1};
    EXPECT_EQ(beacon.OnCommand(&command), 1);
    EXPECT_EQ(beacon.m_ui8RunFlags, 0);
    command.m_i32Value = 0;
    beacon.OnCommand(&command);
    EXPECT_EQ(beacon.m_ui8RunFlags, CKCameraBeacon::kRunActive);

    for (uint8_t ui8Flags : {uint8_t(0), uint8_t(CKCameraBeacon::kFlagInitiallyActive)}) {
        beacon.m_ui8Flags = ui8Flags;
        EXPECT_EQ(beacon.AfterLoad(0), 1);
        EXPECT_EQ(beacon.m_ui8RunFlags, ui8Flags) << "active as loaded";
        beacon.m_ui8RunFlags = CKCameraBeacon::kRunInside;
        beacon.Restart(0);
        EXPECT_EQ(beacon.m_ui8RunFlags, ui8Flags) << "restarted as loaded";
    }
}

}  // namespace cameratest
