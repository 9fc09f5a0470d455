// Camera sectors: the shapes that hold the followed point, the camera a sector chooses by
// its distance rule and angle class, switching on and off, and the level record.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cameras/service/CameraServiceRig.h"
#include "collision/service/CollisionWorld.h"
#include "core/loading/RecordErrors.h"
#include "graphics/SceneTestSupport.h"
#include "writers/cameras/ServiceRecords.h"
#include "support/core/MapResolver.h"

namespace camerasectortest {

using cameratest::CameraServiceRig;
using cameratest::TestCamera;

// One row of the table for Contains: the box, the shape number, the point and the expected answer.
// The name becomes the suffix of the test's name, so it has to be unique and made of letters,
// digits and underscores.
struct ContainsCase {
    const char* name;
    uint8_t shape;
    CVector3 min, max, point;
    bool inside;
};

class SectorContains : public testing::TestWithParam<ContainsCase> {};

TEST_P(SectorContains, TheBoxBoundsEveryShape) {
    const ContainsCase& c = GetParam();
    CKCameraSector sector;
    // The box type takes its maximum first, while the case lists the minimum first. Swapping them
    // here would turn the box inside out, and the points expected inside would fail.
    sector.m_Box = CAxisAlignedBox{c.max, c.min};
    // The shape number shares its byte with the on and off flags and sits above them at
    // kShapeShift. The flags stay zero here, so Contains is asked about an inactive sector and
    // still has to answer from the shape alone.
    sector.m_ui8Flags = static_cast<uint8_t>(c.shape << CKCameraSector::kShapeShift);
    EXPECT_EQ(sector.Contains(c.point), c.inside);
}

// A box 4 wide in x, 2 high and 6 deep in z: the round shapes have radius 2 about (2, 1, 3).
constexpr CVector3 kMin{0, 0, 0}, kMax{4, 2, 6};
// The round shapes take their radius from half the x extent, and the box limits them as well. For
// the cylinder, z = 5.1 is 2.1 from the centre and fails, although half the depth would be 3. For
// the sphere, (2, 2, 4.8) is 1 up and 1.8 along, about 2.06 away, so it fails where the cylinder
// would measure 1.8. In the shallow box the centre is at z = 1, so z = 2.5 is only 1.5 away, yet
// it lies past the box's end at 2.
INSTANTIATE_TEST_SUITE_P(
    Shapes, SectorContains,
    testing::Values(ContainsCase{"box_corner", 0, kMin, kMax, {4, 2, 6}, true},
                    ContainsCase{"box_other_corner", 0, kMin, kMax, {0, 0, 0}, true},
                    ContainsCase{"box_past_x", 0, kMin, kMax, {4.001f, 1, 3}, false},
                    ContainsCase{"box_below", 0, kMin, kMax, {2, -0.001f, 3}, false},
                    ContainsCase{"cylinder_on_its_circle", 1, kMin, kMax, {0, 1, 3}, true},
                    ContainsCase{"cylinder_radius_from_x_not_z", 1, kMin, kMax, {2, 1, 5.1f}, false},
                    ContainsCase{"cylinder_ignores_height", 1, kMin, kMax, {2, 2, 4.9f}, true},
                    ContainsCase{"cylinder_box_corner_outside", 1, kMin, kMax, {0.2f, 1, 0.2f}, false},
                    ContainsCase{"cylinder_limited_by_a_shallow_box", 1, {0, 0, 0}, {4, 2, 2}, {2, 1, 2.5f}, false},
                    ContainsCase{"sphere_centre", 2, kMin, kMax, {2, 1, 3}, true},
                    ContainsCase{"sphere_counts_height", 2, kMin, kMax, {2, 2, 4.8f}, false},
                    ContainsCase{"never_holds_a_point", 3, kMin, kMax, {2, 1, 3}, false}),
    [](const testing::TestParamInfo<ContainsCase>& info) { return std::string(info.param.name); });

// One row for ChooseCamera. Positions and directions are parallel lists: entry i of both describes
// camera i, so they must have the same length, and chosen is an index into the same order.
struct ChoiceCase {
    const char* name;
    uint8_t distanceRule;
    uint8_t angleClass;
    bool threeDimensional;
    std::vector<CVector3> positions;  // each camera looks along its direction
    std::vector<CVector3> directions;
    int chosen;  // index, -1 for none
};

class SectorChoice : public testing::TestWithParam<ChoiceCase> {
protected:
    CameraServiceRig m_Rig;
};

// The followed point is the origin, the view stands at (0, 0, -10) looking along +z.
TEST_P(SectorChoice, TheDistanceRuleAndTheAngleClassPickOneCamera) {
    const ChoiceCase& c = GetParam();
    m_Rig.m_Service.m_RawFollowedPoint = CVector3{0, 0, 0};
    m_Rig.SetOutput({0, 0, -10}, {0, 0, 1});
    std::vector<CKCameraBase*> cameras;
    for (size_t i = 0; i < c.positions.size(); ++i) {
        CVector3 target;
        // A camera is given a target and not a direction, so the target is the position plus the
        // direction. The direction need not have length 1: {0.3, 0, 1} is about 1.04 long and its
        // cosine to the view is about 0.96.
        Vector3Add(&target, &c.positions[i], &c.directions[i]);
        cameras.push_back(m_Rig.AddCamera(c.positions[i], target));
    }
    // The cameras go in by list order, which matters for the ties and for the case where the last
    // one wins. The box reaches 50 to each side of the followed point, so the point is well inside
    // it.
    CKCameraSector* pSector = m_Rig.AddSector({-50, -50, -50}, {50, 50, 50}, cameras);
    pSector->m_ui8DistanceRule = c.distanceRule;
    pSector->m_ui8AngleClass = c.angleClass;
    if (c.threeDimensional) pSector->m_ui8Flags |= CKCameraSector::kFlagThreeDimensional;
    // A chosen index of -1 stands for no camera and is compared as a null pointer.
    EXPECT_EQ(pSector->ChooseCamera(), c.chosen < 0 ? nullptr : cameras[static_cast<size_t>(c.chosen)]);
    // The count is checked on every camera, the losers included, and also in the cases that choose
    // none. A choice that skipped activating a camera it was going to reject would fail here.
    for (const auto& pCamera : m_Rig.m_Cameras) EXPECT_EQ(pCamera->m_iActivations, 1) << "placed before it is tested";
}

// Against the view along +z these have cosines 1, -1 and 0.
const CVector3 kAlong{0, 0, 1}, kAway{0, 0, -1}, kSide{1, 0, 0};
// With a distance rule, the distance picks one camera and the angle class then accepts or refuses
// that one: in the_nearest_failing_the_angle_gives_none the camera at x = 1 looks away, and the
// one at x = 3 is not tried in its place. Distances to the view are taken from (0, 0, -10), so z =
// 5, -8 and 0 give 15, 2 and 10. Height matters for (0, 9, 1): it is 1 away in the plane but about
// 9.06 in three dimensions, against 2 for the other camera.
INSTANTIATE_TEST_SUITE_P(
    Rules, SectorChoice,
    testing::Values(
        ChoiceCase{"nearest_to_the_followed_point", 1, 0, false, {{3, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {kAlong, kAlong, kAlong}, 1},
        ChoiceCase{"farthest_from_the_followed_point", 2, 0, false, {{3, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {kAlong, kAlong, kAlong}, 0},
        ChoiceCase{"nearest_to_the_view", 3, 0, false, {{0, 0, 5}, {0, 0, -8}, {0, 0, 0}}, {kAlong, kAlong, kAlong}, 1},
        ChoiceCase{"farthest_from_the_view", 4, 0, false, {{0, 0, 5}, {0, 0, -8}, {0, 0, 0}}, {kAlong, kAlong, kAlong}, 0},
        ChoiceCase{"equal_distances_keep_the_first", 1, 0, false, {{2, 0, 0}, {0, 0, 2}, {-2, 0, 0}}, {kAlong, kAlong, kAlong}, 0},
        ChoiceCase{"height_ignored_in_the_plane", 1, 0, false, {{0, 9, 1}, {0, 0, 2}}, {kAlong, kAlong}, 0},
        ChoiceCase{"height_counted_in_three_dimensions", 1, 0, true, {{0, 9, 1}, {0, 0, 2}}, {kAlong, kAlong}, 1},
        ChoiceCase{"the_nearest_failing_the_angle_gives_none", 1, 5, false, {{1, 0, 0}, {3, 0, 0}}, {kAway, kAlong}, -1},
        ChoiceCase{"the_nearest_passing_the_angle", 1, 5, false, {{3, 0, 0}, {1, 0, 0}}, {kAway, kAlong}, 1},
        ChoiceCase{"no_rule_most_along_the_view", 0, 1, false, {{0, 0, 0}, {5, 0, 0}, {9, 0, 0}}, {kSide, {0.3f, 0, 1}, kAway}, 1},
        ChoiceCase{"no_rule_nothing_within_the_class", 0, 8, false, {{0, 0, 0}, {5, 0, 0}}, {kSide, {1, 0, 1}}, -1},
        ChoiceCase{"no_rule_no_class_takes_the_last", 0, 0, false, {{0, 0, 0}, {5, 0, 0}}, {kAlong, kAway}, 1},
        ChoiceCase{"a_class_past_ten_never_passes", 0, 11, false, {{0, 0, 0}}, {kAlong}, -1},
        ChoiceCase{"a_rule_past_four_never_passes", 5, 0, false, {{0, 0, 0}}, {kAlong}, -1}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// The pairs on both sides of a limit pin it down: class 2 passes 89 degrees and refuses 91, class
// 5 passes 59 and refuses 61, class 10 passes 9 and refuses 11. Class 11 refuses even a camera
// that looks exactly along the view.
struct AngleCase {
    float degrees;  // between the camera's direction and the view, in the horizontal plane
    uint8_t angleClass;
    bool passes;
};

TEST(SectorAngle, EachClassAsksTheDirectionToBeatItsCosine) {
    CameraServiceRig rig;
    TestCamera* pCamera = rig.AddCamera({0, 0, 0}, {0, 0, 1});
    CKCameraSector sector;
    // The same vector goes in for both direction arguments of TestAngle, so this test cannot tell
    // which of the two a class uses.
    const CVector3 at{0, 0, 1};
    for (const AngleCase& c : {AngleCase{179, 0, true}, AngleCase{179, 1, true}, AngleCase{89, 2, true},
                               AngleCase{91, 2, false}, AngleCase{79, 3, true}, AngleCase{81, 3, false},
                               AngleCase{59, 5, true}, AngleCase{61, 5, false}, AngleCase{45, 6, true},
                               AngleCase{45, 7, false}, AngleCase{9, 10, true}, AngleCase{11, 10, false},
                               AngleCase{0, 11, false}}) {
        // Sine and cosine give a horizontal direction of length 1, turned by the angle from +z.
        // The downward part of 0.7 would show if it were counted: at 9 degrees the cosine would
        // drop from 0.988 to about 0.81, and class 10 would refuse the camera.
        const float fRadians = c.degrees * 3.14159265f / 180.0f;
        // Height does not count: the camera also looks down.
        pCamera->m_Target = CVector3{std::sin(fRadians), -0.7f, std::cos(fRadians)};
        sector.m_ui8AngleClass = c.angleClass;
        // TestAngle both reads and writes the best cosine, so it starts afresh for each case. A
        // value left from the case before would act as a second limit beside the class.
        float fBest = CKCameraSector::kNoBestDot;
        EXPECT_EQ(sector.TestAngle(pCamera, at, at, &fBest), c.passes) << c.degrees << " degrees, class " << +c.angleClass;
        // For class 0 only the pass is checked, and nothing is claimed about the best value.
        if (c.passes && c.angleClass != 0) {
            EXPECT_NEAR(fBest, std::cos(fRadians), 1e-5f) << "the best becomes its cosine";
            // The bar is raised to 0.001 above the camera's own cosine. The class would still let
            // it pass, so a refusal can come only from the comparison with the best so far.
            float fBetter = fBest + 0.001f;
            EXPECT_FALSE(sector.TestAngle(pCamera, at, at, &fBetter)) << "not better than the best so far";
        }
    }
}

TEST(SectorState, MessagesCommandsAndRestartSwitchIt) {
    CKCameraSector sector;
    // The sector starts with the initial flag alone. Switching it on and off must leave that flag
    // in place, because Restart(0) further down reads it.
    sector.m_ui8Flags = CKCameraSector::kFlagInitiallyActive;
    EXPECT_EQ(sector.HandleMessage(CKCameraSector::kMsgActivate, nullptr), 0);
    EXPECT_TRUE(sector.IsActive());
    EXPECT_EQ(sector.HandleMessage(CKCameraSector::kMsgDeactivate, nullptr), 0);
    EXPECT_FALSE(sector.IsActive());
    // HandleMessage returns 0 for the two messages it acts on and 1 for one it does not know.
    EXPECT_EQ(sector.HandleMessage(0x702, nullptr), 1);

    // The value decides and not the kind: 0 switches the sector on and 1 switches it off, the
    // reverse of what a boolean would suggest.
    CKCameraSector::Command command{7, 0};
    EXPECT_EQ(sector.OnCommand(&command), 1);
    EXPECT_TRUE(sector.IsActive()) << "the kind is not looked at";
    // The sector is on at this point, so a value of 2 that was treated like 1 would show as a
    // switch off.
    command.m_i32Value = 2;
    sector.OnCommand(&command);
    EXPECT_TRUE(sector.IsActive()) << "other values do nothing";
    command.m_i32Value = 1;
    sector.OnCommand(&command);
    EXPECT_FALSE(sector.IsActive());

    // The sector is off while its initial flag is set, so a Restart(1) that did reset the state
    // would turn it on and be noticed.
    sector.Restart(1);
    EXPECT_FALSE(sector.IsActive()) << "a restarted sector keeps its state";
    sector.Restart(0);
    EXPECT_TRUE(sector.IsActive());
    // The whole flag byte is replaced: on now, but not initially on. Restart(0) therefore has to
    // clear the active flag as well as being able to set it.
    sector.m_ui8Flags = CKCameraSector::kFlagActive;
    sector.Restart(0);
    EXPECT_FALSE(sector.IsActive()) << "not initially active";
}

// The required sector number is the level's current streamed sector, 0 any.
class SectorLevel : public collisionworld::CollisionWorld {};

TEST_F(SectorLevel, ASectorNumberEnablesItOnlyInThatStreamedSector) {
    // The three streamed sectors have the same box, so it is the EnterSector call, not a
    // difference in their bounds, that makes 2 the current one.
    for (int i = 0; i < 3; ++i) AddSector({{-10, -10, -10}, {10, 10, 10}});
    BuildLevel();
    EnterSector(2);
    CKCameraSector sector;
    sector.m_ui8Flags = CKCameraSector::kFlagActive;
    for (uint32_t ui32Required : {0u, 1u, 2u}) {
        sector.m_ui32RequiredSector = ui32Required;
        // With sector 2 current, a requirement of 0 matches anywhere, 2 matches exactly and 1 does
        // not.
        EXPECT_EQ(sector.IsEnabled(), ui32Required != 1) << "required " << ui32Required;
    }
    // A requirement of 0 passes everywhere, so the refusal that follows can come only from the
    // sector being off.
    sector.SetActive(false);
    sector.m_ui32RequiredSector = 0;
    EXPECT_FALSE(sector.IsEnabled());
}

// The level record.
class SectorRecord : public testing::Test {
protected:
    // The numbers are the keys of the resolver's map and also what the record stores as
    // references.
    enum Ref : int32_t { REF_CAMERA_A = 1, REF_CAMERA_B, REF_ATTACHED, REF_ENTRY, REF_OTHER };
    void SetUp() override {
        // The last record error outlives a test, so it is cleared before and after each one.
        // Otherwise a message from an earlier load could satisfy a search for an error text.
        ClearLastRecordError();
        m_Resolver.m_Objects[REF_CAMERA_A] = &m_CameraA;
        m_Resolver.m_Objects[REF_CAMERA_B] = &m_CameraB;
        m_Resolver.m_Objects[REF_ATTACHED] = &m_Attached;
        m_Resolver.m_Objects[REF_ENTRY] = &m_Entry;
        m_Resolver.m_Objects[REF_OTHER] = &m_Other;
    }
    void TearDown() override { ClearLastRecordError(); }

    // The field values mostly differ from one another, so that two fields read in the wrong order
    // show up. The cameras are listed B before A to prove that the record's order is kept.
    static testdata::CameraSectorSpec Spec() {
        testdata::CameraSectorSpec spec;
        spec.flags = 0x57;
        spec.boxMax[0] = 4;
        spec.boxMin[2] = -6;
        spec.cameras = {REF_CAMERA_B, REF_CAMERA_A};
        spec.storedValue = 0xABCD;
        // The value does not fit in a byte: GetEntryCurve must give 2, the low byte, while saving
        // must write 0x102 again in full.
        spec.entryCurve = 0x102;
        spec.exitCurve = 3;
        spec.attached = REF_ATTACHED;
        spec.rule = 9;
        spec.distanceRule = 2;
        spec.angleClass = 6;
        spec.transitionFlags = 5;
        spec.requiredSector = 4;
        spec.leaveEvents = {REF_ENTRY};
        spec.enterEvents = {REF_ENTRY, REF_OTHER};
        spec.activeTime = 3.0f;
        return spec;
    }

    CameraServiceRig m_Rig;  // its trigger service keeps the event lists' entries
    TestCamera m_CameraA{{0, 0, 0}, {0, 0, 1}}, m_CameraB{{0, 0, 0}, {0, 0, 1}};
    CSGMovable m_Attached, m_Entry, m_Other;
    testdata::MapResolver m_Resolver;
};

TEST_F(SectorRecord, ItSavesWhatItLoadsEventListsIncluded) {
    const std::vector<uint8_t> bytes = testdata::RecordData(testdata::CameraSectorRecord(Spec()));
    CKCameraSector sector;
    ASSERT_TRUE(scenetest::LoadRecord(&sector, bytes, &m_Resolver)) << LastRecordError();
    EXPECT_EQ(sector.m_Cameras, (std::vector<CKCameraBase*>{&m_CameraB, &m_CameraA}));
    // The capacity equals the count, so the list was sized once from the record and did not grow
    // camera by camera.
    EXPECT_EQ(sector.m_Cameras.capacity(), 2u);
    EXPECT_EQ(sector.GetShape(), CKCameraSector::SHAPE_SPHERE);
    EXPECT_EQ(sector.m_Box.m_Max.x, 4.0f);
    EXPECT_EQ(sector.m_Box.m_Min.z, -6.0f);
    EXPECT_EQ(sector.GetEntryCurve(), 2) << "the low byte";
    EXPECT_EQ(sector.m_pAttached, &m_Attached);
    EXPECT_EQ(sector.m_ui8DistanceRule, 2);
    EXPECT_EQ(sector.m_ui8AngleClass, 6);
    EXPECT_EQ(sector.m_ui8TransitionFlags, 5);
    EXPECT_EQ(sector.m_ui32RequiredSector, 4u);
    EXPECT_EQ(sector.m_LeaveEvents.m_ui32Count, 1u);
    EXPECT_EQ(sector.m_EnterEvents.m_ui32Count, 2u);
    EXPECT_EQ(sector.m_fActiveTime, 3.0f);

    // The writer uses the resolver's own map the other way round, turning pointers back into the
    // numbers they were loaded from.
    testdata::MapRefWriter writer(m_Resolver);
    // Comparing the bytes also covers what is not checked by name above, such as the stored value
    // 0xABCD, the rule and the upper part of the entry curve.
    EXPECT_EQ(scenetest::SavedRecord(&sector, &writer), bytes);
}

TEST_F(SectorRecord, ACameraCountOrReferenceItCannotHoldRefusesTheRecord) {
    struct Case {
        const char* name;
        int64_t count;
        std::vector<int32_t> cameras;
        const char* error;
    };
    // The first case claims 1000 cameras with one reference present. In the second, REF_OTHER
    // resolves to an object that is no camera; the message counts from 0, so the second reference
    // is camera 1 of 2.
    for (const Case& c : {Case{"count past the end", 1000, {REF_CAMERA_A}, "1000 cameras"},
                          Case{"a node for a camera", -1, {REF_CAMERA_A, REF_OTHER}, "camera 1 of 2"}}) {
        testdata::CameraSectorSpec spec = Spec();
        spec.cameraCount = c.count;
        spec.cameras = c.cameras;
        CKCameraSector sector;
        EXPECT_FALSE(scenetest::LoadRecord(&sector, testdata::RecordData(testdata::CameraSectorRecord(spec)), &m_Resolver))
            << c.name;
        const std::string error = LastRecordError();
        EXPECT_NE(error.find("camera sector"), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // In the second case camera 0 is valid, so an empty list shows that a refused record
        // leaves no partial list behind.
        EXPECT_TRUE(sector.m_Cameras.empty()) << c.name;
        // Without this, the next case could find its text in the message of this one.
        ClearLastRecordError();
    }
}

}  // namespace camerasectortest
