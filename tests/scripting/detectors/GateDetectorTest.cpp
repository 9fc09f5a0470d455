// Gates: the rectangle across one axis that a movable crosses between the detect service's
// previous position and where it stands now, in each of the six orientations, at the
// plane's edge and at the rectangle's; and a teleport that crosses nothing.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "scripting/detectors/DetectorFixture.h"

namespace gatedetectortest {

using detectortest::DetectorWorld;

// A move along the gate's axis, given as offsets from the centre: along the axis, and on
// the first and second of the two other axes (in x, y, z order).
struct GateMove {
    const char* name;
    float fromAxis, toAxis;
    float other1, other2;  // held during the move
    bool forward, backward;
};

// The gate: centre (1, 2, 3), half size 1 = 1, half size 2 = 2. "Forward" is the
// orientation's direction along its axis; a positive offset lies on the side it points to.
const GateMove kMoves[] = {
    {"crosses_forward", -1.0f, 1.0f, 0.0f, 0.0f, true, false},
    {"crosses_backward", 1.0f, -1.0f, 0.0f, 0.0f, false, true},
    {"stays_behind", -2.0f, -1.0f, 0.0f, 0.0f, false, false},
    {"starts_on_the_plane_going_forward", 0.0f, 1.0f, 0.0f, 0.0f, false, false},
    // The plane lies on the far side of the gate: leaving it backward crosses back.
    {"starts_on_the_plane_going_back", 0.0f, -1.0f, 0.0f, 0.0f, false, true},
    {"ends_on_the_plane_coming_forward", -1.0f, 0.0f, 0.0f, 0.0f, true, false},
    {"ends_on_the_plane_coming_back", 1.0f, 0.0f, 0.0f, 0.0f, false, false},
    {"stands_still", -1.0f, -1.0f, 0.0f, 0.0f, false, false},
    {"inside_the_second_half_size", -1.0f, 1.0f, 0.5f, 1.5f, true, false},
    {"past_the_first_half_size", -1.0f, 1.0f, 1.5f, 0.0f, false, false},
    {"on_the_first_edge", -1.0f, 1.0f, 1.0f, 0.0f, false, false},
    {"on_the_second_edge", 1.0f, -1.0f, 0.0f, -2.0f, false, false},
};

struct GateCase {
    uint8_t orientation;
    GateMove move;
};

void PrintTo(const GateCase& a_Case, std::ostream* a_pOut) {
    *a_pOut << "orientation " << int(a_Case.orientation) << ", " << a_Case.move.name;
}

std::vector<GateCase> AllGateCases() {
    std::vector<GateCase> cases;
    for (uint8_t o = 0; o < 6; ++o)
        for (const GateMove& move : kMoves) cases.push_back({o, move});
    return cases;
}

constexpr float kCentre[3] = {1.0f, 2.0f, 3.0f};

// The point at the offsets from the centre for the orientation.
CVector3 GatePoint(uint8_t a_ui8Orientation, float a_fAxis, float a_fOther1, float a_fOther2) {
    const int iAxis = a_ui8Orientation / 2;
    const float fSign = (a_ui8Orientation & 1) ? 1.0f : -1.0f;
    float af[3] = {kCentre[0], kCentre[1], kCentre[2]};
    af[iAxis] += fSign * a_fAxis;
    af[iAxis == 0 ? 1 : 0] += a_fOther1;
    af[iAxis == 2 ? 1 : 2] += a_fOther2;
    return {af[0], af[1], af[2]};
}

class GateDetector : public DetectorWorld, public testing::WithParamInterface<GateCase> {};

TEST_P(GateDetector, ReportsTheCrossingOfTheFrame) {
    const GateCase& c = GetParam();
    const GateMove& m = c.move;
    CSGMovable* pNode = AddNode(GatePoint(c.orientation, m.fromAxis, m.other1, m.other2));
    CKDetectorEvent* pGate = AddEventDetector(
        AddGeometry(testdata::GateShape({kCentre[0], kCentre[1], kCentre[2]}, 1.0f, 2.0f, c.orientation)),
        AddList({pNode}));
    BuildLevel({AddSectorDetector({pGate})}, {pGate->m_pMovables});
    Frame();
    ASSERT_FALSE(pGate->IsPresent(0) || pGate->IsPresent(2)) << "standing still crosses nothing";
    Move(pNode, GatePoint(c.orientation, m.toAxis, m.other1, m.other2));
    Frame();
    EXPECT_EQ(pGate->IsPresent(0), m.forward);
    EXPECT_FALSE(pGate->IsPresent(1)) << "a gate holds nobody";
    EXPECT_EQ(pGate->IsPresent(2), m.backward);
    EXPECT_EQ(Signalled(pGate->m_EnteredEvents), m.forward ? 1 : 0);
    EXPECT_EQ(Signalled(pGate->m_InsideEvents), 0);
    EXPECT_EQ(Signalled(pGate->m_LeftEvents), m.backward ? 1 : 0);
    Frame();
    EXPECT_FALSE(pGate->IsPresent(0) || pGate->IsPresent(2)) << "a crossing lasts one frame";
}

std::string GateCaseName(const testing::TestParamInfo<GateCase>& a_Info) {
    static const char* const kNames[] = {"minus_x", "plus_x", "minus_y", "plus_y", "minus_z", "plus_z"};
    return std::string(kNames[a_Info.param.orientation]) + "_" + a_Info.param.move.name;
}

INSTANTIATE_TEST_SUITE_P(Orientations, GateDetector, testing::ValuesIn(AllGateCases()), GateCaseName);

TEST(GateShape, AnOrientationPastFiveOrAnotherShapeNeverCrosses) {
    CMultiGeometry gate;
    gate.m_ui8ShapeKind = CMultiGeometryBasic::kSegmentShape;
    gate.m_afShape[3] = gate.m_afShape[4] = 10.0f;
    reinterpret_cast<uint8_t*>(gate.m_afShape)[CMultiGeometryBasic::kSegmentShapeBytes] = 1;
    const CVector3 from{-1, 0, 0}, to{1, 0, 0};
    ASSERT_TRUE(gate.Crosses(from, to));
    reinterpret_cast<uint8_t*>(gate.m_afShape)[CMultiGeometryBasic::kSegmentShapeBytes] = 6;
    EXPECT_FALSE(gate.Crosses(from, to));
    EXPECT_FALSE(gate.Crosses(to, from));
    gate.m_ui8ShapeKind = CMultiGeometryBasic::kBox;
    EXPECT_FALSE(gate.Crosses(from, to));
}

// Two movables: one crossing forward, one backward, in the same frame.
TEST_F(DetectorWorld, AGateReportsBothDirectionsOfDifferentMovables) {
    CSGMovable* pForward = AddNode({-1, 0, 0});
    CSGMovable* pBackward = AddNode({1, 0, 0});
    CKDetectorEvent* pGate =
        AddEventDetector(AddGeometry(testdata::GateShape({0, 0, 0}, 5, 5, 1)), AddList({pForward, pBackward}));
    BuildLevel({AddSectorDetector({pGate})}, {pGate->m_pMovables});
    Frame();
    Move(pForward, {1, 0, 0});
    Move(pBackward, {-1, 0, 0});
    Frame();
    EXPECT_TRUE(pGate->IsPresent(0));
    EXPECT_TRUE(pGate->IsPresent(2));
}

// A movable put somewhere else in one step crosses no gate once its previous position is
// reset; the same jump without the reset does.
TEST_F(DetectorWorld, ATeleportedMovableCrossesNothing) {
    for (const bool bReset : {false, true}) {
        CSGMovable* pNode = AddNode({-3, 0, 0});
        CKDetectorEvent* pGate = AddEventDetector(AddGeometry(testdata::GateShape({0, 0, 0}, 5, 5, 1)), AddList({pNode}));
        if (m_pLevel) {
            m_Sectors[0]->m_pRef1 = AddSectorDetector({pGate});
            m_pService->m_Lists = {pGate->m_pMovables};
            m_pService->OnSectorLoaded(0);
        } else {
            BuildLevel({AddSectorDetector({pGate})}, {pGate->m_pMovables});
        }
        Frame();
        const CVector3 target{3, 0, 0};
        Move(pNode, target);
        // As the hero code tells it, through the interface.
        if (bReset) GetSrvDetectInterface()->ResetPosition(pNode, target);
        Frame();
        EXPECT_EQ(pGate->IsPresent(0), !bReset) << (bReset ? "reset" : "not reset");
        EXPECT_FALSE(pGate->IsPresent(2));
    }
}

// The hero code's switches: a movable taken out of detection and back in starts from where
// it stands when it comes back, so the way it went meanwhile crosses nothing.
TEST_F(DetectorWorld, AMovableSwitchedBackOnStartsFromWhereItStands) {
    CSGMovable* pNode = AddNode({-3, 0, 0});
    CKDetectorEvent* pGate = AddEventDetector(AddGeometry(testdata::GateShape({0, 0, 0}, 5, 5, 1)), AddList({pNode}));
    BuildLevel({AddSectorDetector({pGate})}, {pGate->m_pMovables});
    CKSrvDetectInterface* pInterface = GetSrvDetectInterface();
    ASSERT_EQ(pInterface, m_pService.get());
    Frame();
    pInterface->DisableMovable(pNode);
    Move(pNode, {3, 0, 0});
    Frame();
    EXPECT_FALSE(pGate->IsPresent(0)) << "an untracked movable is not tested";
    pInterface->EnableMovable(pNode);
    Frame();
    EXPECT_FALSE(pGate->IsPresent(0));
    pInterface->EnableMovable(nullptr);
    pInterface->DisableMovable(nullptr);
    Move(pNode, {-3, 0, 0});
    Frame();
    EXPECT_TRUE(pGate->IsPresent(2)) << "tracked again, it crosses back";
}

}  // namespace gatedetectortest
