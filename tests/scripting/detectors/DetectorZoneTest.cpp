// A detector as the heroes' zone hooks see it: run by the hook itself rather than by the
// detect service (which still reads the movables' places each frame, its list being the
// service's), its presence bits, and its geometry's shape against a hero's position.
#include <gtest/gtest.h>

#include "heroes/interfaces/CKDetectorZoneInterface.h"
#include "scripting/detectors/DetectorFixture.h"
#include "support/gameplay/FakeHeroes.h"

namespace detectorzonetest {

using detectortest::DetectorWorld;

TEST_F(DetectorWorld, ADetectorRunAsAZoneReportsWhatItsGeometryHolds) {
    CSGMovable* pNode = AddNode({10.0f, 0.0f, 0.0f});
    CKDetectorEvent* pDetector =
        AddEventDetector(AddGeometry(testdata::BoxShape({2, 2, 2}, {-2, -2, -2})), AddList({pNode}));
    BuildLevel({}, {pDetector->m_pMovables});
    CKDetectorZoneInterface* pZone = AsDetectorZone(pDetector);
    ASSERT_NE(pZone, nullptr);
    EXPECT_EQ(AsDetectorZone(pNode), nullptr);
    EXPECT_EQ(pZone->GetZoneShape(), pDetector->m_pGeometry);

    // Listed in no sector, the service runs it not.
    Frame();
    EXPECT_FALSE(pZone->IsPresent(CKDetectorZoneInterface::kZoneInside));
    Move(pNode, {2.0f, 2.0f, 2.0f});
    Frame();
    EXPECT_FALSE(pZone->IsPresent(CKDetectorZoneInterface::kZoneInside));
    ASSERT_TRUE(pZone->Detect());
    EXPECT_TRUE(pZone->IsPresent(CKDetectorZoneInterface::kZoneEntered));
    EXPECT_TRUE(pZone->IsPresent(CKDetectorZoneInterface::kZoneInside));
    Move(pNode, {2.5f, 0.0f, 0.0f});
    Frame();
    ASSERT_TRUE(pZone->Detect());
    EXPECT_TRUE(pZone->IsPresent(CKDetectorZoneInterface::kZoneLeft));
    EXPECT_EQ(Signalled(pDetector->m_LeftEvents), 1) << "the event detector's own lists still fire";

    testdata::FakeHero hero;
    hero.m_Position = {-2.0f, 2.0f, -2.0f};
    EXPECT_TRUE(IsInZoneShape(pZone, &hero)) << "on the box's bounds";
    hero.m_Position = {-2.0f, 2.01f, -2.0f};
    EXPECT_FALSE(IsInZoneShape(pZone, &hero));
    // Switched off, it reports nothing, whatever the shape holds.
    pDetector->SetEnabled(false);
    EXPECT_FALSE(pZone->Detect());
    EXPECT_FALSE(pZone->IsPresent(CKDetectorZoneInterface::kZoneLeft));
}

TEST_F(DetectorWorld, AGateHoldsNoHero) {
    CSGMovable* pNode = AddNode({0.0f, 0.0f, 0.0f});
    CKDetectorEvent* pDetector =
        AddEventDetector(AddGeometry(testdata::GateShape({0, 0, 0}, 2.0f, 2.0f, 1)), AddList({pNode}));
    testdata::FakeHero hero;
    EXPECT_FALSE(IsInZoneShape(pDetector, &hero));
    EXPECT_FALSE(IsInZoneShape(nullptr, &hero));
}

}  // namespace detectorzonetest
