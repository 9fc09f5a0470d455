// Box and sphere detectors run by the detect service: the frames on which they report a
// movable entering, inside and leaving, the all-movables mode, switching them off, and the
// sectors whose detectors run.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/memory/CKMemoryManager.h"
#include "scripting/detectors/DetectorFixture.h"

namespace detectorpresencetest {

using detectortest::DetectorWorld;
using detectortest::Presence;
using detectortest::PresenceOf;

// Places scene nodes in and around detector volumes, runs the detect service frame by frame and
// compares the presence bits and the event lists signalled. Tests on DetectorWorld first create
// nodes, movable list, geometry and detectors, and then call BuildLevel, which hands the lists to
// the service and starts the level. From then on Frame advances the timer and updates the service,
// and the results are read from the detector's flags. A last group of checks works on a bare
// detector without any level.
constexpr Presence kNone{false, false, false};
// The inside bit is already set on the frame of entry, so an entering frame reports two bits,
// while a leaving frame reports left alone.
constexpr Presence kEntered{true, true, false};
constexpr Presence kInside{false, true, false};
constexpr Presence kLeft{false, false, true};

// One movable path: frames[f][n] is the position of movable n in frame f. Each frame needs as many
// positions as the first one, because the first decides how many nodes are created.
struct PathCase {
    const char* name;
    testdata::ShapeSpec shape;
    uint32_t flags;
    // Per frame, where each movable stands, and what the detector reports after it.
    std::vector<std::vector<CVector3>> frames;
    // Needs one entry per frame; the test indexes it with the frame number.
    std::vector<Presence> expected;
};

void PrintTo(const PathCase& a_Case, std::ostream* a_pOut) { *a_pOut << a_Case.name; }

class DetectorPath : public DetectorWorld, public testing::WithParamInterface<PathCase> {};

// Runs one detector in sector 0 along the path and checks its bits and its signals after each
// frame. The nodes are moved before the service runs, so a frame reports the positions of that
// same frame.
TEST_P(DetectorPath, ReportsEachFrame) {
    const PathCase& c = GetParam();
    std::vector<CSGMovable*> nodes;
    for (const CVector3& at : c.frames[0]) nodes.push_back(AddNode(at));
    CKDetectorEvent* pDetector = AddEventDetector(AddGeometry(c.shape), AddList(nodes), c.flags);
    BuildLevel({AddSectorDetector({pDetector})}, {pDetector->m_pMovables});
    for (size_t f = 0; f < c.frames.size(); ++f) {
        for (size_t n = 0; n < nodes.size(); ++n) DetectorWorld::Move(nodes[n], c.frames[f][n]);
        // The recorder keeps signals from all frames. Remembering its size here lets the
        // comparison below look only at what this frame added.
        const size_t uSignalled = m_Signals.m_Signals.size();
        Frame();
        EXPECT_EQ(PresenceOf(*pDetector), c.expected[f]) << "frame " << f;
        // One list per bit, in entered, inside, left order.
        std::vector<const CKEventList*> lists;
        // The comparison is by order as well as content: an entering frame must signal the entered
        // list first and the inside list second, and a quiet frame must signal nothing.
        if (c.expected[f].entered) lists.push_back(&pDetector->m_EnteredEvents);
        if (c.expected[f].inside) lists.push_back(&pDetector->m_InsideEvents);
        if (c.expected[f].left) lists.push_back(&pDetector->m_LeftEvents);
        const std::vector<const CKEventList*> signalled = m_Signals.Lists();
        EXPECT_EQ(std::vector<const CKEventList*>(signalled.begin() + static_cast<long>(uSignalled), signalled.end()),
                  lists)
            << "frame " << f;
    }
}

// Reaches from -2 to 2 on each axis, so kOut and kFar lie beyond it on opposite sides and kIn is
// its centre.
const testdata::ShapeSpec kBox = testdata::BoxShape({2, 2, 2}, {-2, -2, -2});
const testdata::ShapeSpec kSphere = testdata::SphereShape({0, 0, 0}, 2);
constexpr CVector3 kOut{5, 0, 0}, kIn{0, 0, 0}, kFar{-5, 0, 0};

// Borders count as inside: the box keeps (2, 2, 2) and loses the movable at 2.0001 on one axis,
// and the sphere keeps distance 2 but not (2, 0.01, 0), whose squared distance is 4.0001. Presence
// belongs to the detector, not to a movable: when two movables swap places in normal mode it stays
// inside, with no left or entered. The case names become test names, so they must be unique and
// use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Volumes, DetectorPath,
    testing::Values(
        PathCase{"box_enter_stay_leave", kBox, 0, {{kOut}, {kIn}, {kIn}, {kOut}, {kOut}},
                 {kNone, kEntered, kInside, kLeft, kNone}},
        PathCase{"box_starts_inside", kBox, 0, {{kIn}, {kIn}}, {kEntered, kInside}},
        PathCase{"box_maximum_corner_is_inside", kBox, 0, {{kOut}, {{2, 2, 2}}, {{2, 2, 2.0001f}}},
                 {kNone, kEntered, kLeft}},
        PathCase{"box_minimum_corner_is_inside", kBox, 0, {{{-2, -2, -2}}, {{-2.0001f, -2, -2}}}, {kEntered, kLeft}},
        PathCase{"sphere_on_its_radius", kSphere, 0, {{{2, 0, 0}}, {{2, 0.01f, 0}}}, {kEntered, kLeft}},
        PathCase{"normal_mode_one_of_two_is_enough", kBox, 0, {{kIn, kOut}, {kOut, kIn}, {kOut, kOut}},
                 {kEntered, kInside, kLeft}},
        PathCase{"all_mode_needs_every_movable", kBox, testdata::kDetectorAllMovables,
                 {{kIn, kOut}, {kIn, kIn}, {kOut, kIn}, {kOut, kFar}},
                 {kNone, kEntered, kLeft, kNone}}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// In all mode a detector with no movable to test holds nobody, not everybody.
TEST_F(DetectorWorld, AllModeWithNobodyTestedIsNotInside) {
    // The node stands in the box in every case, so only the tracked flag and the sector key decide
    // whether it is tested at all.
    struct Case {
        const char* name;
        uint8_t tracked;
        uint32_t sectorKey;  // the list's only entry; sector 3 is never loaded
        bool inside;
    };
    // The first case shows that the setup does detect; the other two leave nothing to test, where
    // a plain "no movable is outside" would wrongly hold.
    for (const Case& c : {Case{"tracked in the loaded sector", 1, 0, true}, Case{"not tracked", 0, 0, false},
                          Case{"sector not loaded", 1, 3, false}}) {
        CSGMovable* pNode = AddNode(kIn);
        CKDetectedMovable* pList =
            Load<CKDetectedMovable>(testdata::DetectedMovableRecord({{Ref(pNode), c.sectorKey, c.tracked}}));
        CKDetectorEvent* pDetector = AddEventDetector(AddGeometry(kBox), pList, testdata::kDetectorAllMovables);
        CKDetectorEvent* pEmpty = AddEventDetector(AddGeometry(kBox), AddList({}), testdata::kDetectorAllMovables);
        CKSectorDetector* pSectorDetector = AddSectorDetector({pDetector, pEmpty});
        // The level is built once, on the first pass. TearDown releases only the level m_pLevel
        // points to, so later passes swap in the new sector detector and list instead, and report
        // sector 0 as loaded again so that the new list's entries take effect.
        if (m_pLevel) {
            m_Sectors[0]->m_pRef1 = pSectorDetector;
            m_pService->m_Lists = {pList};
            m_pService->OnSectorLoaded(0);
        } else {
            BuildLevel({pSectorDetector}, {pList});
        }
        Frame();
        EXPECT_EQ(pDetector->IsPresent(1), c.inside) << c.name;
        EXPECT_FALSE(pEmpty->IsPresent(1)) << c.name << ": an empty list";
    }
}

// Disabling must wipe the presence bits in the message itself, because a disabled detector is not
// run and no later frame would clear them.
TEST_F(DetectorWorld, SwitchingOffClearsPresenceAtOnce) {
    CKDetectorEvent* pDetector = AddEventDetector(AddGeometry(kBox), AddList({AddNode(kIn)}));
    BuildLevel({AddSectorDetector({pDetector})}, {pDetector->m_pMovables});
    CKQueryBinding inside, enabled;
    inside.m_ui32QueryId = CKDetectorEvent::kInsideQuery;
    enabled.m_ui32QueryId = CKDetectorBase::kEnabledQuery;
    ASSERT_EQ(pDetector->BindQuery(&inside, 0), 0);
    ASSERT_EQ(pDetector->BindQuery(&enabled, 0), 0);
    CKQueryBinding other;
    other.m_ui32QueryId = 101;
    // BindQuery answers 0 for a query it bound and 1 for an unknown id or a kind other than 0.
    EXPECT_EQ(pDetector->BindQuery(&other, 0), 1);
    EXPECT_EQ(pDetector->BindQuery(&inside, 1), 1) << "another kind binds nothing";

    Frame();
    EXPECT_TRUE(inside.Evaluate(pDetector, 0));
    EXPECT_TRUE(enabled.Evaluate(pDetector, 0));
    EXPECT_EQ(pDetector->HandleMessage(CKDetectorBase::kMsgDisable, nullptr), 0);
    EXPECT_FALSE(inside.Evaluate(pDetector, 0)) << "before any frame";
    EXPECT_FALSE(enabled.Evaluate(pDetector, 0));
    EXPECT_EQ(pDetector->m_ui32Flags & CKDetectorBase::kPresenceBits, 0u);
    Frame();
    EXPECT_EQ(PresenceOf(*pDetector), kNone) << "a disabled detector does not run";

    EXPECT_EQ(pDetector->HandleMessage(CKDetectorBase::kMsgEnable, nullptr), 0);
    // The movable never moved. Since disabling forgot that it was inside, this frame reports an
    // entry rather than a continued stay.
    Frame();
    EXPECT_EQ(PresenceOf(*pDetector), kEntered) << "switched on again, the movable enters anew";
    EXPECT_EQ(pDetector->HandleMessage(0x1102, nullptr), 1);
}

// Works on a bare CKDetectorBase, as commands and restarts need neither level nor service.
TEST(DetectorState, CommandsAndRestartSwitchIt) {
    struct Case {
        const char* name;
        uint32_t kind;
        uint8_t value;
        int answer;
        bool enabledAfter;  // from enabled
    };
    // The value reads the other way round from the command's name: 1 disables and 0 enables.
    // OnCommand answers 1 when it took the command and 0 when it did not, the reverse of
    // HandleMessage and BindQuery.
    for (const Case& c : {Case{"disable", CKDetectorBase::kEnableCommand, 1, 1, false},
                          Case{"enable", CKDetectorBase::kEnableCommand, 0, 1, true},
                          Case{"another value", CKDetectorBase::kEnableCommand, 2, 0, true},
                          Case{"another kind", 50001, 1, 0, true}}) {
        CKDetectorBase detector;
        detector.m_ui32Flags = CKDetectorBase::kEnabled | CKDetectorBase::kInside;
        CKDetectorBase::Command command{c.kind, c.value};
        EXPECT_EQ(detector.OnCommand(&command), c.answer) << c.name;
        EXPECT_EQ(detector.IsEnabled(), c.enabledAfter) << c.name;
        // The detector starts with the inside bit set, so this shows that disabling drops it and
        // that every other outcome keeps it.
        EXPECT_EQ(detector.IsPresent(1), c.enabledAfter) << c.name;
    }
    // Restart with 0 copies the initially-enabled flag into the enabled state, in both directions;
    // any presently enabled detector without that flag is switched off.
    CKDetectorBase detector;
    detector.m_ui32Flags = CKDetectorBase::kInitiallyEnabled;
    detector.Restart(1);
    EXPECT_FALSE(detector.IsEnabled()) << "a restart with an argument keeps the state";
    detector.Restart(0);
    EXPECT_TRUE(detector.IsEnabled());
    detector.m_ui32Flags = CKDetectorBase::kEnabled;
    detector.Restart(0);
    EXPECT_FALSE(detector.IsEnabled()) << "not initially enabled";
}

// Detectors of a streamed sector run in that sector only, while the clock counts game time;
// stopped or paused, the service runs nothing, and a detector asked directly runs anyway.
TEST_F(DetectorWorld, ADetectorOfAnotherSectorIsSkippedWhileTheClockRuns) {
    CKDetectedMovable* pList = AddList({AddNode(kIn)});
    CKDetectorEvent* pCommon = AddEventDetector(AddGeometry(kBox), pList, 0, 0);
    // Numbered for sector 2 but listed below by sector 0. The service therefore reaches it while
    // sector 1 is current, and only the detector's own number check skips it.
    CKDetectorEvent* pSecond = AddEventDetector(AddGeometry(kBox), pList, 0, 2);
    CKDetectorEvent* pFirst = AddEventDetector(AddGeometry(kBox), pList, 0, 1);
    // Sector 1's detector sits among the common sector's: only its number keeps it out.
    BuildLevel({AddSectorDetector({pCommon, pSecond}), AddSectorDetector({pFirst})}, {pList}, 3);
    EnterSector(1);
    Frame();
    EXPECT_EQ(PresenceOf(*pCommon), kEntered);
    EXPECT_EQ(PresenceOf(*pFirst), kEntered) << "the current sector's detector runs";
    EXPECT_EQ(PresenceOf(*pSecond), kNone);

    // The bit is set by hand because this detector has not been run successfully yet; the skipped
    // call must return false and clear it.
    pSecond->m_ui32Flags |= CKDetectorBase::kInside;
    EXPECT_FALSE(pSecond->Detect());
    EXPECT_EQ(pSecond->m_ui32Flags & CKDetectorBase::kPresenceBits, 0u) << "a skipped detector forgets its presence";

    // With the clock not running the number check is off, so a direct Detect finds the movable
    // even though sector 1 is current. The presence is then cleared, so that a bit set by the
    // service would show.
    for (uint32_t ui32State : {CKTimer::SUSPENDED, CKTimer::STOPPED, CKTimer::PAUSED}) {
        m_Timer.Set(0.0f, 0.0f, ui32State);
        EXPECT_TRUE(pSecond->Detect()) << "state " << ui32State;
        EXPECT_TRUE(pSecond->IsPresent(1)) << "state " << ui32State;
        pSecond->ClearPresence();
        Frame(ui32State);
        EXPECT_EQ(PresenceOf(*pSecond), kNone) << "the service does nothing in state " << ui32State;
        // Still the result of the one running frame. Had the service run the detector again, it
        // would read kInside.
        EXPECT_EQ(PresenceOf(*pCommon), kEntered) << "state " << ui32State;
    }
}

// All four detectors would find the movable, so the ones left without presence are those the
// service did not ask.
TEST_F(DetectorWorld, TheServiceRunsTheCurrentAndTheCommonSectorAndSkipsMusicDetectors) {
    CKDetectedMovable* pList = AddList({AddNode(kIn)});
    CKDetectorEvent* pCommon = AddEventDetector(AddGeometry(kBox), pList);
    CKDetectorEvent* pMusicOnly = AddEventDetector(AddGeometry(kBox), pList, testdata::kDetectorNotRunByService);
    CKDetectorEvent* pFirst = AddEventDetector(AddGeometry(kBox), pList, 0, 1);
    CKDetectorEvent* pSecond = AddEventDetector(AddGeometry(kBox), pList, 0, 2);
    BuildLevel({AddSectorDetector({pCommon, pMusicOnly}), AddSectorDetector({pFirst}), AddSectorDetector({pSecond})},
               {pList});
    EnterSector(2);
    // Pausing the clock turns off the detectors' own sector check, which would otherwise hide a
    // wrong choice by the service. Update gets a null timer because a paused one makes it do
    // nothing.
    m_Timer.Set(0.0f, 0.0f, CKTimer::PAUSED);
    // Paused, any detector asked runs: only what the service asks shows.
    m_pService->Update(nullptr);
    EXPECT_TRUE(pCommon->IsPresent(1));
    EXPECT_TRUE(pSecond->IsPresent(1));
    EXPECT_FALSE(pFirst->IsPresent(1)) << "sector 1 is not loaded";
    EXPECT_FALSE(pMusicOnly->IsPresent(1)) << "the music service runs it";
}

TEST_F(DetectorWorld, RestartAndTheLevelStartResetEveryDetector) {
    CKDetectedMovable* pList = AddList({AddNode(kIn)});
    CKDetectorEvent* pOn = AddEventDetector(AddGeometry(kBox), pList);
    CKDetectorEvent* pOff = AddEventDetector(AddGeometry(kBox), pList);
    // Clears only the flag that Restart reads; the detector's enabled state changes when the
    // service restarts it.
    pOff->m_ui32Flags &= ~CKDetectorBase::kInitiallyEnabled;
    CKDetectorEvent* pStreamed = AddEventDetector(AddGeometry(kBox), pList, 0, 1);
    BuildLevel({AddSectorDetector({pOn, pOff}), AddSectorDetector({pStreamed})}, {pList}, 2);
    Frame();
    ASSERT_TRUE(pOn->IsPresent(1));
    // Switched off while its sector is not loaded, so that being enabled afterwards can only come
    // from the restart.
    pStreamed->SetEnabled(false);
    m_pService->Restart(0);
    EXPECT_TRUE(pOn->IsEnabled());
    EXPECT_FALSE(pOff->IsEnabled());
    EXPECT_TRUE(pStreamed->IsEnabled()) << "a sector that is not loaded is restarted too";
    // Starting the level forgets presence without running a detector. Without that, the next frame
    // would report kInside instead of a new entry.
    m_pService->AfterLevelLoad();
    EXPECT_EQ(PresenceOf(*pOn), kNone);
    Frame();
    EXPECT_EQ(PresenceOf(*pOn), kEntered) << "after the level start a movable inside enters again";
}

// The entries sit in the block their record took: playing the level asks the engine heap for
// nothing, entering and leaving sectors included.
TEST_F(DetectorWorld, FramesAllocateNothing) {
    CSGMovable* pNode = AddNode(kOut);
    // Names the same node twice, once for sector 0 and once for sector 1, so that loading sector 1
    // brings a second entry into use.
    CKDetectedMovable* pList =
        Load<CKDetectedMovable>(testdata::DetectedMovableRecord({{Ref(pNode), 0, 1}, {Ref(pNode), 1, 1}}));
    CKDetectorEvent* pBox = AddEventDetector(AddGeometry(kBox), pList);
    CKDetectorEvent* pGate = AddEventDetector(AddGeometry(testdata::GateShape({2.5f, 0, 0}, 5, 5, 1)), pList);
    BuildLevel({AddSectorDetector({pBox, pGate})}, {pList}, 2);
    // Taken after the level is built, so only the frames and the sector changes are measured.
    const uint64_t ui64Before = MemAllocationCount();
    for (int i = 0; i < 20; ++i) {
        Move(pNode, i % 2 ? kIn : kOut);
        // The entry of sector 1 is in use for frames 5 to 11. Both entries name one node, so the
        // signal counts below stay the same as with a single entry.
        if (i == 5) m_pService->OnSectorLoaded(1);
        if (i == 12) m_pService->DeactivateIf(1);
        Frame();
    }
    EXPECT_EQ(MemAllocationCount(), ui64Before);
    // The node is in the box on the 10 odd frames and out of it on the even ones, so each odd
    // frame is a new entry.
    EXPECT_EQ(Signalled(pBox->m_EnteredEvents), 10) << "the frames did run the detectors";
    // The gate stands at x = 2.5, between kOut at 5 and kIn at 0, and needs a move to report.
    // Frame 0 has none, leaving 19 crossings: 10 towards kIn, which signal left, and 9 back
    // towards kOut, which signal entered.
    EXPECT_EQ(Signalled(pGate->m_LeftEvents), 10);
    EXPECT_EQ(Signalled(pGate->m_EnteredEvents), 9);
}

}  // namespace detectorpresencetest
