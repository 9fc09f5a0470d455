// The camera service's record, the objects that hold the camera, camera requests and set
// selection, its messages, and the averaged frame time that its update runs on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cameras/service/CameraServiceRig.h"
#include "collision/volumes/CKAACylinder.h"
#include "collision/volumes/CKOBB.h"
#include "core/loading/RecordErrors.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"
#include "gameplay/motion/CKQuakeCpntUpdater.h"
#include "graphics/SceneTestSupport.h"
#include "writers/cameras/ServiceRecords.h"
#include "support/core/MapResolver.h"

namespace cameraservicetest {

using cameratest::CameraServiceRig;
using cameratest::TestCamera;

// Loads a built record into the service. References in the record are numbers that the resolver
// maps to the fixture's objects, so a test can compare the loaded pointers with the addresses of
// its own members.
class ServiceRecord : public testing::Test {
protected:
    enum Ref : int32_t {
        REF_SECTOR_A = 1,
        REF_SECTOR_B,
        REF_NODE,
        REF_BODY,
        REF_CONTACT,
        REF_KEY,
        REF_UPDATER_A,
        REF_UPDATER_B,
    };
    // The last record error is kept outside the fixture. It is cleared before and after each test
    // so that one test's message can't be taken for another's.
    void SetUp() override {
        ClearLastRecordError();
        m_Resolver.m_Objects[REF_SECTOR_A] = &m_SectorA;
        m_Resolver.m_Objects[REF_SECTOR_B] = &m_SectorB;
        m_Resolver.m_Objects[REF_NODE] = &m_Node;
        m_Resolver.m_Objects[REF_BODY] = &m_Body;
        m_Resolver.m_Objects[REF_CONTACT] = &m_Contact;
        m_Resolver.m_Objects[REF_KEY] = &m_Key;
        m_Resolver.m_Objects[REF_UPDATER_A] = &m_UpdaterA;
        m_Resolver.m_Objects[REF_UPDATER_B] = &m_UpdaterB;
    }
    void TearDown() override { ClearLastRecordError(); }

    // A valid record that both tests start from. Each table cell changed here gets a number no
    // other changed cell has, so a table read in the wrong order or with the wrong row length
    // shows up in the checks.
    static testdata::CameraServiceSpec Spec() {
        testdata::CameraServiceSpec spec;
        // Sector B is in both sets: sets refer to sectors and may share them.
        spec.sets = {{REF_SECTOR_A, REF_SECTOR_B}, {REF_SECTOR_B}};
        spec.defaultTarget = REF_NODE;
        spec.bodyVolume = REF_BODY;
        spec.contactVolume = REF_CONTACT;
        spec.smoothingStiffness[12][2] = 11.0f;
        // The first index picks the kind of margin, the second the entry: row 4, column 9 is read
        // back as m_afFramingBottomMargin[9].
        spec.framing[4][9] = 0.75f;
        spec.blendPresets[11][1] = 1.25f;
        spec.approachPresets[9][2] = 8.0f;
        spec.fieldOfViewPresets[0][0] = 6.5f;
        spec.collisionProfiles[9][3] = 1.5f;
        spec.maxTwistSpeed = 2.5f;
        // The second row has a key but no updaters, and its key is a plain node, so the loader has
        // to accept an empty list and a key of another use.
        spec.quakeRows = {{REF_KEY, {REF_UPDATER_A, REF_UPDATER_B}}, {REF_NODE, {}}};
        spec.maxBlendAngle = 0.75f;
        spec.nearMargin = 0.2f;
        spec.farMargin = 4.0f;
        return spec;
    }

    CameraServiceRig m_Rig;
    CKCameraSector m_SectorA, m_SectorB;
    CSGMovable m_Node;
    CKOBB m_Body;
    CKAACylinder m_Contact;
    CSGMovable m_Key;
    CKQuakeCpntUpdater m_UpdaterA, m_UpdaterB;
    testdata::MapResolver m_Resolver;
};

TEST_F(ServiceRecord, EveryFieldLandsInItsPlace) {
    CKSrvCamera& service = m_Rig.m_Service;
    ASSERT_TRUE(scenetest::LoadRecord(&service, testdata::RecordData(testdata::CameraServiceRecord(Spec())), &m_Resolver))
        << LastRecordError();
    ASSERT_EQ(service.m_Sets.size(), 2u);
    EXPECT_EQ(service.m_Sets[0], (std::vector<CKCameraSector*>{&m_SectorA, &m_SectorB}));
    EXPECT_EQ(service.m_Sets[1], (std::vector<CKCameraSector*>{&m_SectorB}));
    EXPECT_EQ(service.m_pDefaultTarget, &m_Node);
    EXPECT_EQ(service.GetCameraTarget(), &m_Node) << "the default target is followed";
    // Spec() doesn't set this one, nor the stored value and the height spring below; they are
    // checked at the numbers they have without a change.
    EXPECT_EQ(service.m_aSmoothingDamping[0].x, 6.0f);
    EXPECT_EQ(service.m_aSmoothingStiffness[12].z, 11.0f);
    EXPECT_EQ(service.m_afFramingBottomMargin[9], 0.75f);
    EXPECT_EQ(service.m_pBodyVolume, &m_Body);
    EXPECT_EQ(service.m_pContactVolume, &m_Contact);
    EXPECT_EQ(service.m_aui32StoredValues[1], 9u);
    EXPECT_EQ(service.m_aBlendPresets[11].m_fSpeedOffset, 1.25f);
    EXPECT_EQ(service.m_aApproachPresets[9].m_fAcceleration, 8.0f);
    EXPECT_EQ(service.m_aFieldOfViewPresets[0].m_fDeceleration, 6.5f);
    EXPECT_EQ(service.m_aCollisionProfiles[9].m_fCylinderHeight, 1.5f);
    EXPECT_EQ(service.m_fHeightSpringDamping, 5.0f);
    EXPECT_EQ(service.m_fHeightSpringStiffness, 30.0f);
    EXPECT_EQ(service.m_fMaxTwistSpeed, 2.5f);
    ASSERT_EQ(service.m_QuakeRows.size(), 2u);
    EXPECT_EQ(service.m_QuakeRows[0].m_pKey, &m_Key);
    EXPECT_EQ(service.m_QuakeRows[0].m_Updaters, (std::vector<CKQuakeCpntUpdater*>{&m_UpdaterA, &m_UpdaterB}));
    EXPECT_EQ(service.m_QuakeRows[1].m_pKey, &m_Node) << "a key may be any object";
    EXPECT_EQ(service.m_fMaxBlendAngle, 0.75f);
    EXPECT_EQ(service.m_fNearPlaneMargin, 0.2f);
    EXPECT_EQ(service.m_fFarPlaneMargin, 4.0f);
    // The reader is null, so this call can return only if the kind is tested before anything is
    // read.
    EXPECT_EQ(service.Load(nullptr, 1), 1) << "other kinds read nothing";
}

// Each case spoils one thing in an otherwise valid record. The load must fail, the message must
// name both the camera service and the spoiled part, and the service must be left with no sets,
// rows or default target.
TEST_F(ServiceRecord, ADamagedRecordIsRefusedAndKeepsNothing) {
    // The damage is a plain function pointer, so the lambdas can't capture; they change only the
    // spec they are given. Cases that leave out the cut drop no bytes.
    struct Case {
        const char* name;
        void (*damage)(testdata::CameraServiceSpec&);
        const char* error;
        size_t cut = 0;  // bytes dropped from the end
    };
    // The kind cases use references that do resolve, but to an object of the wrong class, such as
    // a node where a sector belongs. In the sector counts, -1 leaves set 0 without an error, so
    // the message names set 1.
    const Case cases[] = {
        {"set count", [](testdata::CameraServiceSpec& s) { s.setCount = 100000; }, "100000 camera sector sets"},
        {"sector count", [](testdata::CameraServiceSpec& s) { s.sectorCounts = {-1, 5000}; }, "set 1: 5000 sectors"},
        {"sector kind", [](testdata::CameraServiceSpec& s) { s.sets[1] = {REF_NODE}; }, "camera sector reference"},
        {"target kind", [](testdata::CameraServiceSpec& s) { s.defaultTarget = REF_UPDATER_A; }, "default target"},
        {"quake row count", [](testdata::CameraServiceSpec& s) { s.quakeRowCount = 70000; }, "70000 quake rows"},
        {"updater count", [](testdata::CameraServiceSpec& s) { s.quakeRows[1].updaterCount = 900; },
         "quake row 1: 900 updaters"},
        {"updater kind", [](testdata::CameraServiceSpec& s) { s.quakeRows[0].updaters[1] = REF_SECTOR_A; },
         "quake updater reference"},
        {"short record", [](testdata::CameraServiceSpec&) {}, "plane margins", 2},
    };
    for (const Case& c : cases) {
        testdata::CameraServiceSpec spec = Spec();
        c.damage(spec);
        std::vector<uint8_t> bytes = testdata::RecordData(testdata::CameraServiceRecord(spec));
        // Only the short record case shrinks the data. Losing the last two bytes leaves the plane
        // margins incomplete, while the sets, the target and the quake rows before them are whole;
        // they must be dropped all the same.
        bytes.resize(bytes.size() - c.cut);
        // One service takes all the cases in turn, so anything a refused load left behind would
        // also be there in the next case.
        CKSrvCamera& service = m_Rig.m_Service;
        EXPECT_FALSE(scenetest::LoadRecord(&service, bytes, &m_Resolver)) << c.name;
        const std::string error = LastRecordError();
        EXPECT_NE(error.find("camera service"), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(service.m_Sets.empty()) << c.name;
        EXPECT_TRUE(service.m_QuakeRows.empty()) << c.name;
        EXPECT_EQ(service.m_pDefaultTarget, nullptr) << c.name;
        ClearLastRecordError();
    }
}

TEST(ServiceHolders, AtMostFourHoldAndOnlyAHolderLetsGo) {
    CameraServiceRig rig;
    CKSrvCamera& service = rig.m_Service;
    // One more than the service has places for, so the last can be refused.
    CSGMovable holders[5];
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(service.AddHolder(&holders[i])) << i;
    // Adding a holder twice succeeds but takes no second place: the count below is still 4. One
    // RemoveHolder is then enough to let go, however often it was added.
    EXPECT_TRUE(service.AddHolder(&holders[1])) << "a holder already holds";
    EXPECT_EQ(service.GetHolderCount(), 4u);
    EXPECT_FALSE(service.AddHolder(&holders[4])) << "a fifth is refused";
    EXPECT_FALSE(service.AddHolder(nullptr));
    EXPECT_EQ(service.GetHolderCount(), 4u);

    // A failed removal must not move or drop anybody, which the count and the last place show.
    EXPECT_FALSE(service.RemoveHolder(&holders[4])) << "it never held";
    EXPECT_EQ(service.GetHolderCount(), 4u);
    EXPECT_EQ(service.m_apHolders[3], &holders[3]);
    // Removal fills the gap with the last entry instead of shifting the rest: 0, 1, 2, 3 becomes
    // 0, 3, 2. The order of holders is therefore not kept.
    EXPECT_TRUE(service.RemoveHolder(&holders[1]));
    EXPECT_EQ(service.GetHolderCount(), 3u);
    EXPECT_EQ(service.m_apHolders[1], &holders[3]) << "the last takes the freed place";
    EXPECT_FALSE(service.RemoveHolder(&holders[1])) << "it let go already";
    EXPECT_TRUE(service.AddHolder(&holders[4])) << "room again";
}

TEST(ServiceRequests, ARequestWaitsForTheNextUpdateUnlessACutIsPending) {
    CameraServiceRig rig;
    CKSrvCamera& service = rig.m_Service;
    TestCamera* pCurrent = rig.AddCamera({0, 0, 0}, {0, 0, 1});
    TestCamera* pOther = rig.AddCamera({1, 0, 0}, {1, 0, 1});
    service.m_pCurrentCamera = pCurrent;

    // Passed as a plain object, so the service itself has to find out whether it is a camera and
    // whether it is the current one.
    service.RequestCamera(static_cast<CKObject*>(pCurrent), 2.0f, 1);
    EXPECT_EQ(service.m_pPendingCamera, nullptr) << "the current camera is not asked for again";
    service.RequestCamera(static_cast<CKObject*>(&rig.m_Followed), 2.0f, 1);
    EXPECT_EQ(service.m_pPendingCamera, nullptr) << "a node is no camera";

    // The last argument decides whether the blend angle is to be tested. The shorter call below
    // leaves it out and sets the flag.
    service.RequestCamera(pOther, 2.0f, CKSrvCamera::kCurveQuadratic, false);
    EXPECT_EQ(service.m_pPendingCamera, pOther);
    EXPECT_EQ(service.m_fRequestedBlendTime, 2.0f);
    EXPECT_EQ(service.m_ui8RequestedCurve, CKSrvCamera::kCurveQuadratic);
    EXPECT_FALSE(service.GetFlags() & CKSrvCamera::kTestBlendAngle);
    // Asking again for the camera that is already pending isn't ignored: the new time and curve
    // replace the old ones, 0.5 for 2.0 here.
    service.RequestCamera(static_cast<CKObject*>(pOther), 0.5f, CKSrvCamera::kCurveCosine);
    EXPECT_TRUE(service.GetFlags() & CKSrvCamera::kTestBlendAngle);

    // With a cut pending, a request still changes the pending camera, here to none, but its 3.0
    // and square root curve are dropped in favour of the earlier 0.5 and cosine.
    service.SetFlags(CKSrvCamera::kCutPending, true);
    service.RequestCamera(nullptr, 3.0f, CKSrvCamera::kCurveSquareRoot);
    EXPECT_EQ(service.m_pPendingCamera, nullptr) << "a request for no camera";
    EXPECT_EQ(service.m_fRequestedBlendTime, 0.5f) << "the pending cut keeps its timing";
    EXPECT_EQ(service.m_ui8RequestedCurve, CKSrvCamera::kCurveCosine);
}

TEST(ServiceSets, ASetIsSelectedOnlyWhenItHoldsSectors) {
    CameraServiceRig rig;
    CKSrvCamera& service = rig.m_Service;
    rig.AddSector({0, 0, 0}, {1, 1, 1}, {}, 0);
    // Adding to set 2 grows the list to three sets and leaves set 1 in the middle without sectors.
    rig.AddSector({0, 0, 0}, {1, 1, 1}, {}, 2);
    ASSERT_EQ(service.m_Sets.size(), 3u);
    // Set 1 is empty, 3 is one past the end and -1 lies before the start. Each is ignored and the
    // selection stays at 0.
    for (int32_t i32Asked : {1, 3, -1}) {
        service.SelectCameraSet(i32Asked);
        EXPECT_EQ(service.GetCurrentCameraSet(), 0) << "set " << i32Asked;
    }
    service.SelectCameraSet(2);
    EXPECT_EQ(service.GetCurrentCameraSet(), 2);
}

// The return value tells the outcomes apart: 0 for a message that was consumed, 2 for one that
// lacks the data it needs, 1 for one the service doesn't handle.
TEST(ServiceMessages, PresetsPushesAndStopsAreConsumed) {
    CameraServiceRig rig;
    CKSrvCamera& service = rig.m_Service;
    EXPECT_EQ(service.m_ui32FieldOfViewPreset, 1u);
    uint32_t ui32Preset = 7;
    EXPECT_EQ(service.HandleMessage(CKSrvCamera::kMsgFieldOfViewPreset, &ui32Preset), 0);
    EXPECT_EQ(service.m_ui32FieldOfViewPreset, 7u);
    EXPECT_EQ(service.HandleMessage(CKSrvCamera::kMsgFieldOfViewPreset, nullptr), 2);
    EXPECT_EQ(service.HandleMessage(CKSrvCamera::kMsgFieldOfViewChange, nullptr), 2);
    float fFactor = 1.5f;
    EXPECT_EQ(service.HandleMessage(CKSrvCamera::kMsgFieldOfViewChange, &fFactor), 0);
    // A push and the stop below carry no data, so null is accepted here where the field-of-view
    // messages refuse it.
    EXPECT_EQ(service.HandleMessage(CKSrvCamera::kMsgContactPush, nullptr), 0);
    EXPECT_TRUE(service.GetFlags() & CKSrvCamera::kPushReceived);
    EXPECT_EQ(service.HandleMessage(CKSrvCamera::kMsgStopQuakes, nullptr), 0);
    EXPECT_EQ(service.HandleMessage(0x605, nullptr), 1);
}

// A node that notes the codes it is told.
class NotedNode : public CSGMovable {
public:
    int Notify(int a_iCode) override {
        m_Codes.push_back(a_iCode);
        return 1;
    }
    std::vector<int> m_Codes;
};

TEST(ServiceNotify, CodesReachTheChainAndEachSectorOnce) {
    CameraServiceRig rig;
    CKSrvCamera& service = rig.m_Service;
    // The same sector goes into two sets. A service that simply walked its sets would tell it
    // twice.
    CKCameraSector* pShared = rig.AddSector({0, 0, 0}, {1, 1, 1}, {}, 0);
    service.m_Sets.resize(2);
    service.m_Sets[1].push_back(pShared);
    NotedNode attached, chain;
    pShared->m_pAttached = &attached;
    service.m_pNotifyChain = &chain;
    // The three codes take different ways: 0 goes to the sectors and the chain, 5 to the sectors
    // only, 2 to neither. The sector passes what it gets to its attached node, which is how the
    // test sees it.
    for (int iCode : {0, 5, 2}) EXPECT_EQ(service.Notify(iCode), 1);
    EXPECT_EQ(attached.m_Codes, (std::vector<int>{0, 5})) << "codes 0, 4, 5 and 6 reach the sectors, once each";
    EXPECT_EQ(chain.m_Codes, (std::vector<int>{0})) << "only code 0 goes along the chain";

    // A sector whose attached object leads back to the service is told once.
    pShared->m_pAttached = &service;
    EXPECT_EQ(service.Notify(4), 1);
    // The shortest loop: a sector attached to itself. The call has to come back instead of telling
    // itself without end.
    pShared->m_pAttached = pShared;
    EXPECT_EQ(pShared->Notify(4), 1);
    // Releasing must also cope with that loop, and it has to drop the link.
    pShared->Release();
    EXPECT_EQ(pShared->m_pAttached, nullptr);
}

// A frame record whose channels the test sets.
class SetFrame : public CKTimer {
public:
    // The three time channels are set apart, so a test can give each its own value and see which
    // one the service reads.
    SetFrame(uint32_t a_ui32State, float a_fScaled, float a_fUnscaled, float a_fRaw) {
        m_ui32State = a_ui32State;
        m_afDelta[0] = a_fScaled;
        m_afDelta[1] = a_fUnscaled;
        m_afDelta[2] = a_fRaw;
    }
    double GetTime() override { return 0.0; }
    int Init() override { return 1; }
    void Release() override {}
};

TEST(ServiceFrameTime, TheViewMovesByTheAverageOfTheLast150UnscaledFrames) {
    CameraServiceRig rig;
    CKSrvCamera& service = rig.m_Service;
    TestCamera* pCamera = rig.AddCamera({0, 2, -5}, {0, 0, 0});
    service.m_pCurrentCamera = pCamera;
    const float fStart = service.m_fFrameTimeAverage;
    ASSERT_GT(fStart, 0.0f) << "the ring starts full";

    // Only a running timer moves the view, by its unscaled time.
    for (uint32_t ui32State : {CKTimer::SUSPENDED, CKTimer::STOPPED, CKTimer::PAUSED}) {
        // All channels hold time, so an empty step list shows that the timer's state alone held
        // the view back.
        SetFrame frame(ui32State, 0.05f, 0.05f, 0.05f);
        service.Update(&frame);
    }
    EXPECT_TRUE(pCamera->m_Steps.empty());
    // Each channel differs, so the step shows which was used. From an average of 0.02, the
    // unscaled 0.5 gives 0.02 + 0.48 / 150 = 0.0232; the scaled 0.9 would give about 0.0259.
    SetFrame running(CKTimer::RUNNING, 0.9f, 0.5f, 0.3f);
    service.Update(&running);
    ASSERT_EQ(pCamera->m_Steps.size(), 1u);
    EXPECT_NEAR(pCamera->m_Steps[0], fStart + (0.5f - fStart) / 150.0f, 1e-6f) << "a long frame counts for 1/150";

    // The ring wraps: 150 equal frames later the average is that frame.
    for (int i = 0; i < 150; ++i) service.AverageFrameTime(0.04f);
    EXPECT_NEAR(service.m_fFrameTimeAverage, 0.04f, 1e-5f);
    // One running frame and 150 more make 151 steps through 150 places, which ends at 1. The three
    // frames of halted timers didn't advance the index, or it would be 4.
    EXPECT_EQ(service.m_ui32FrameTimeIndex, 1u);
    // One 0.04 is replaced by 0.1, which raises the average by 0.06 / 150 to 0.0404. This call
    // also moves the index to 2, where the reset below must leave it.
    EXPECT_NEAR(service.AverageFrameTime(0.1f), 0.04f + 0.06f / 150.0f, 1e-5f);

    // Without a clock frame a reset keeps a ring that has an average, and fills an empty
    // one with 0.02 s frames.
    ASSERT_EQ(CKClock::GetInstance(), nullptr) << "the suite runs without a clock";
    const float fAverage = service.m_fFrameTimeAverage;
    service.ResetFrameTimes();
    EXPECT_EQ(service.m_fFrameTimeAverage, fAverage);
    EXPECT_EQ(service.m_ui32FrameTimeIndex, 2u);
    // An average of zero is what marks the ring as empty, even though its places still hold times.
    service.m_fFrameTimeAverage = 0.0f;
    service.ResetFrameTimes();
    EXPECT_EQ(service.m_ui32FrameTimeIndex, 0u);
    // 150 places of 0.02 s add up to 3.0.
    EXPECT_NEAR(service.m_fFrameTimeSum, 3.0f, 1e-5f);
    // Shows that the places themselves were refilled and not just the sum. With an old 0.04 in the
    // replaced place, the sum would fall to 2.98 and the average to about 0.01987.
    EXPECT_NEAR(service.AverageFrameTime(0.02f), 0.02f, 1e-6f);
}

}  // namespace cameraservicetest
