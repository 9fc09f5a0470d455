// The run of a contest event, phase by phase: the explanation page, the scene, the goal
// message, the contest game, the record pages, the opponent draws and the outcome, in the
// story mode and in the contest mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/interfaces/CKSrvTriggerInterface.h"
#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/loc/CKLocText.h"
#include "core/loc/CKLocTextAccessor.h"
#include "core/loc/CLocManager.h"
#include "core/math/CKRandom15.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKYellowPages.h"
#include "game/displays/CKY6InGameCertamicCenter.h"
#include "game/manager/CKY6GameManager.h"
#include "game/structure/CKY6Player.h"
#include "support/core/RecordingTriggers.h"
#include "support/game/LocLanguages.h"
#include "writers/platform/ByteWriter.h"
#include "support/gameplay/FakeHeroes.h"
#include "ui/pages/CFlashMessageBox2d.h"

using namespace testdata;

// Named, so that the batch this file is compiled with cannot meet its helpers.
namespace event_run_test {

// Takes the place of the modal message box, so a phase that shows a text gets its answer at once
// and the run goes on inside the same step. Both overloads answer the default they were given and
// note their call in m_Kinds.
class RecordingBox : public CFlashMessageBox2d {
public:
    int ShowModalText(CKObject* a_pText, int a_iKind, int a_iDefault, Callback, float, float) override {
        m_Texts.push_back(a_pText);
        // Kind and default share one number, the kind in the tens: kind 1 with default 0 is noted
        // as 10. This stays unambiguous while the default is a single digit.
        m_Kinds.push_back(a_iKind * 10 + a_iDefault);
        return a_iDefault;
    }
    int ShowModal(const char16_t* a_pText, int a_iKind, int a_iDefault, Callback, float a_fScale, float a_fTimeOut,
                  bool a_bLock) override {
        // The characters are copied into a string of the box's own, so the caller's buffer may go
        // away after the call.
        m_Messages.push_back(a_pText);
        m_Kinds.push_back(a_iKind * 10 + a_iDefault);
        EXPECT_EQ(a_fScale, 1.0f);
        EXPECT_EQ(a_fTimeOut, -1.0f);
        EXPECT_FALSE(a_bLock);
        return a_iDefault;
    }
    // Object texts are kept as bare pointers: a test compares which text object was shown, not its
    // wording.
    std::vector<CKObject*> m_Texts;
    std::vector<std::u16string> m_Messages;
    std::vector<int> m_Kinds;
};

// The contest game as the manager sees it: a message handler. It keeps each message with its raw
// parameter, so a test can check the very address that was sent.
class ContestGame : public CKObject {
public:
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2072; }
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override {
        m_Messages.push_back({a_ui16Message, a_pParam});
        return 0;
    }
    std::vector<std::pair<uint16_t, void*>> m_Messages;
};

// The display that phase 10 asks whether an announcement is still up. Only m_bAnnouncing matters
// to these tests; the other overrides give fixed answers to complete the class.
class Announcer : public CKY6InGameCertamicCenter {
public:
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2073; }
    uint8_t OnFrame(int, uint8_t) override { return 0; }
    const char* GetPageName() override { return "Announcer"; }
    uint8_t GetResult() override { return 0; }
    bool IsAnnouncing() override { return m_bAnnouncing; }
    bool m_bAnnouncing = false;
};

// A hero group whose contest mode the test switches, independently of the manager's own
// FLAG2_CONTEST_MODE. It notes each pairing the opponent draws hand over instead of carrying it
// out.
class Heroes : public FakeHeroGroup {
public:
    bool IsEventMode() override { return m_bEventMode; }
    void AssignPlayers(uint8_t a_ui8Leader, uint8_t a_ui8Second, bool a_bIndependent) override {
        m_Assigned.push_back({a_ui8Leader, a_ui8Second, a_bIndependent});
    }
    struct Assignment {
        uint8_t leader, second;
        bool independent;
    };
    bool m_bEventMode = false;
    std::vector<Assignment> m_Assigned;
};

// A manager whose hero group the test gives.
class Manager : public CKY6GameManager {
public:
    CKObject* GetHeroGroup() override { return m_pHeroes; }
    CKObject* m_pHeroes = nullptr;
};

// Sets up event 2 by hand with its texts, goals, game and hero group, so that a test can put the
// manager in a phase, step it once and look at what it left behind. The message box, trigger
// server and text manager are global slots, so the fixture must put them back or empty them for
// the tests that follow.
class GameManagerEventRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pOldBox = CFlashMessageBox2d::Install(&m_Box);
        m_pOldTriggers = CKYellowPages::GetSrvTrigger();
        CKYellowPages::SetSrvTrigger(&m_Triggers);
        LoadLanguage();
        // Init comes before the fields are filled in, so nothing it writes can undo the setup
        // below.
        m_Manager.Init();
        m_Manager.m_pCurrentPlayer = &m_Player;
        m_Player.m_ui16UnlockC = 0;
        // The event's list borrows a member of the fixture and holds one null entry. TearDown
        // swaps in an empty list before the manager is released.
        m_Manager.m_GameEvents[2].m_ppEntries = &m_pEntry;
        m_Manager.m_GameEvents[2].m_ui32Count = 1;
        // The manager's texts: entry n says "T<n>"; entry 18 names the points.
        for (int i = 0; i < kTexts; ++i) m_Said[i] = u"T" + std::u16string(1, char16_t(u'A' + i));
        m_Said[18] = u"Reach %POINTS% points";
        m_Texts.m_ppTexts = static_cast<CKObject**>(MemCalloc(kTexts, sizeof(CKObject*)));
        m_Texts.m_ui32Count = kTexts;
        for (int i = 0; i < kTexts; ++i) {
            // The text objects borrow the buffers of m_Said. Each string, entry 18 included, must
            // have its final value before this loop, since a later assignment could move the
            // buffer and leave the pointer dangling.
            m_aTexts[i].m_pText = reinterpret_cast<const uint16_t*>(m_Said[i].c_str());
            m_Texts.m_ppTexts[i] = &m_aTexts[i];
        }
        m_Manager.m_pTexts = &m_Texts;
        // Event 2's texts: a single text, the fallback of every entry.
        m_EventSaid = u"%DISTANCE% m or %POINTS% pts, %POINTS%!";
        m_EventText.m_pText = reinterpret_cast<const uint16_t*>(m_EventSaid.c_str());
        m_EventTexts.m_pSingleText = &m_EventText;
        m_Manager.m_pEventRefsC[2] = &m_EventTexts;
        m_Manager.m_ui8CurrentEvent = 2;
        // Fractions that tell rounding from cutting off: 12.6 must be shown as 13, while 20.4 must
        // be shown as 20. The second index is the step within the event.
        m_Manager.m_fEventGoals[2][0] = 12.6f;
        m_Manager.m_fEventGoals[2][1] = 20.4f;
        // These fill %DISTANCE%: 99.5 is shown as 100, and 150 stays as it is.
        m_Manager.m_fEventGoalsB[2][0] = 99.5f;
        m_Manager.m_fEventGoalsB[2][1] = 150.0f;
        m_Manager.m_pEventGames[2] = &m_Game;
        m_Manager.m_pHeroes = &m_Heroes;
    }
    void TearDown() override {
        // Everything the manager borrowed from the fixture or a test is unhooked first, so that
        // Release and Shutdown find no pointer to it. The global slots follow, and the text
        // manager is deleted only once its slot is empty.
        m_Manager.m_GameEvents[2] = CKEventList();
        m_Manager.m_pTexts = nullptr;
        m_Manager.m_pCurrentPlayer = nullptr;
        m_Manager.m_pDisplays[CKY6InGameCertamicCenter::kDisplayIndex] = nullptr;
        std::fill(std::begin(m_Manager.m_pEventRefsC), std::end(m_Manager.m_pEventRefsC), nullptr);
        std::fill(std::begin(m_Manager.m_pEventGames), std::end(m_Manager.m_pEventGames), nullptr);
        std::fill(std::begin(m_Manager.m_pEventScenes), std::end(m_Manager.m_pEventScenes), nullptr);
        m_Manager.m_pHeroes = nullptr;
        m_Manager.Release();
        m_Manager.Shutdown();
        CKYellowPages::SetSrvCinematic(nullptr);
        CKYellowPages::SetSrvTrigger(m_pOldTriggers);
        CFlashMessageBox2d::Install(m_pOldBox);
        CKYellowPages::SetLocManager(nullptr);
        delete m_pLoc;
        // The draw test seeds the shared generator; without this, later tests would depend on
        // whether it ran before them.
        CKRandom15::Seed(CKRandom15::kDefaultSeed);
    }
    void LoadLanguage() {
        m_pLoc = new CLocManager();
        CKYellowPages::SetLocManager(m_pLoc);
        ASSERT_TRUE(testdata::LoadLanguages(m_pLoc, 0));
    }
    // Steps from a_ui8Phase once; answers the phase it left.
    uint8_t StepFrom(uint8_t a_ui8Phase) {
        m_Manager.m_ui8ResultsPhase = a_ui8Phase;
        // The phase stays in the manager, so a plain StepEventRun after this call carries on from
        // where this step ended.
        return m_Manager.StepEventRun();
    }
    void Contest(bool a_bContest) {
        if (a_bContest)
            m_Manager.m_ui32Flags2 |= CKY6GameManager::FLAG2_CONTEST_MODE;
        else
            m_Manager.m_ui32Flags2 &= ~CKY6GameManager::FLAG2_CONTEST_MODE;
    }

    // The highest index is 23. Entry n ends in the letter n places after A, so entry 19 reads
    // "TT".
    static constexpr int kTexts = 24;
    RecordingBox m_Box;
    CFlashMessageBox2d* m_pOldBox = nullptr;
    testdata::RecordingTriggers m_Triggers{0};
    CKSrvTriggerInterface* m_pOldTriggers = nullptr;
    CLocManager* m_pLoc = nullptr;
    std::u16string m_Said[kTexts];
    CKLocText m_aTexts[kTexts];
    CKLocTextAccessor m_Texts;
    std::u16string m_EventSaid;
    CKLocText m_EventText;
    CKLocTextAccessor m_EventTexts;
    ContestGame m_Game;
    Heroes m_Heroes;
    CKObject* m_pEntry = nullptr;
    CKY6Player m_Player;
    // Declared last and therefore destroyed first, while the texts, game, heroes and player it was
    // given still exist.
    Manager m_Manager;
};

TEST_F(GameManagerEventRunTest, TheStartWaitsForBit23ThenAsksForTheExplanationPage) {
    m_Manager.m_ui8ScriptByte = 9;
    m_Manager.m_ui32Flags2 |= CKY6GameManager::FLAG2_PAUSE_MENU12;
    EXPECT_EQ(StepFrom(1), 1);
    EXPECT_EQ(m_Manager.m_ui32NextMenuCount, 0u);
    m_Manager.m_ui32Flags2 &= ~CKY6GameManager::FLAG2_PAUSE_MENU12;
    EXPECT_EQ(m_Manager.StepEventRun(), 2);
    // The script byte is set aside when the run starts; phase 16 brings it back at the end.
    EXPECT_EQ(m_Manager.m_ui8SavedScriptByte, 9);
    EXPECT_NE(m_Manager.m_ui32Flags2 & CKY6GameManager::FLAG2_PAUSE_MENU17, 0u);
    ASSERT_EQ(m_Manager.m_ui32NextMenuCount, 1u);
    EXPECT_EQ(m_Manager.m_NextMenus[0], 17);
    // One step leaves these phases as they are: phase 5, for instance, moves on when
    // kMsgSceneEnded arrives. Phase 0 is where a finished run rests.
    for (uint8_t ui8Waiting : {2, 5, 9, 12, 0}) EXPECT_EQ(StepFrom(ui8Waiting), ui8Waiting) << int(ui8Waiting);
}

TEST_F(GameManagerEventRunTest, TheSceneWaitsUntilPlayHasSettled) {
    // A leftover step from an earlier event: phase 3 must set it back to 0 so that the event
    // begins with its first step.
    m_Manager.m_ui8ResultsStep = 2;
    EXPECT_EQ(StepFrom(3), 4);
    EXPECT_EQ(m_Manager.m_ui8ResultsStep, 0);
    m_Manager.m_bRestartPending = 1;
    EXPECT_FALSE(m_Manager.IsPlaySettled());
    EXPECT_EQ(m_Manager.StepEventRun(), 4) << "a checkpoint restart is pending";
    m_Manager.m_bRestartPending = 0;
    EXPECT_EQ(m_Manager.StepEventRun(), 7) << "no scene: straight to the goals";

    FakeCinematics cinematics;
    CKYellowPages::SetSrvCinematic(&cinematics);
    CKLocText scene;
    m_Manager.m_pEventScenes[2] = &scene;
    EXPECT_EQ(StepFrom(4), 5);
    EXPECT_EQ(cinematics.m_Started, std::vector<CKObject*>{&scene});
    EXPECT_EQ(m_Manager.StepEventRun(), 5) << "waits for the scene's end";
    // After the message, one step reaches phase 7. The contest mode, stepped from phase 6 below,
    // passes over 7 and its goal message to 8.
    m_Manager.HandleMessage(CKY6GameManager::kMsgSceneEnded, nullptr);
    EXPECT_EQ(m_Manager.StepEventRun(), 7);
    Contest(true);
    EXPECT_EQ(StepFrom(6), 8) << "no goals in the contest mode";
}

TEST_F(GameManagerEventRunTest, TheGoalMessageNamesTheStepsGoalsWithoutDecimals) {
    m_Manager.m_ui8ScriptByte = 4;
    EXPECT_EQ(StepFrom(7), 8);
    EXPECT_EQ(m_Manager.m_ui8ScriptByte, 0);
    ASSERT_EQ(m_Box.m_Messages.size(), 1u);
    // Step 0 takes entry 18 and fills in 13, then adds the event's own text with 100 and 13;
    // %POINTS% is replaced at both places there. The separators are a backslash followed by an n,
    // not real line breaks.
    EXPECT_EQ(m_Box.m_Messages[0], u"Reach 13 points \\n\\n\\n100 m or 13 pts, 13! \\n\\n");
    EXPECT_EQ(m_Box.m_Kinds[0], 10) << "kind 1, default 0";

    m_Manager.m_ui8ResultsStep = 1;
    EXPECT_EQ(StepFrom(7), 8);
    EXPECT_EQ(m_Box.m_Messages[1], u"TT \\n\\n\\n150 m or 20 pts, 20! \\n\\n") << "entry 19 has no goals in it";

    // The contest game hears of the step's goals.
    EXPECT_EQ(m_Manager.StepEventRun(), 9);
    ASSERT_EQ(m_Game.m_Messages.size(), 1u);
    EXPECT_EQ(m_Game.m_Messages[0].first, 2389);
    // The parameter is the address of the goal inside the manager's table, not a copy, and step 1
    // selects the second column.
    EXPECT_EQ(m_Game.m_Messages[0].second, &m_Manager.m_fEventGoals[2][1]);
    Contest(true);
    m_Manager.m_ui8EventResult = 3;
    EXPECT_EQ(StepFrom(8), 9);
    EXPECT_EQ(m_Game.m_Messages[1].second, nullptr) << "no goals in the contest mode";
    EXPECT_EQ(m_Manager.m_ui8EventResult, 0);
}

TEST_F(GameManagerEventRunTest, TheLastEventShowsNoGoalsAndPutsTheSecondPlayerAside) {
    m_Manager.m_ui8CurrentEvent = 8;
    m_Manager.m_bTwoPlayers = 1;
    m_Heroes.m_bEventMode = true;
    EXPECT_EQ(StepFrom(7), 8);
    EXPECT_TRUE(m_Box.m_Messages.empty());
    // The last event goes directly to step 2, the final one, so phase 14 has no further opponent
    // to draw.
    EXPECT_EQ(m_Manager.m_ui8ResultsStep, 2);
    EXPECT_EQ(m_Manager.m_ui8SavedTwoPlayers, 0) << "the group's contest mode outside the contest mode";
    EXPECT_EQ(m_Manager.m_bTwoPlayers, 0);
    // The pass before cleared the flag, so it is set again to show that only the group's mode
    // changes what is saved.
    m_Manager.m_bTwoPlayers = 1;
    m_Heroes.m_bEventMode = false;
    EXPECT_EQ(StepFrom(7), 8);
    EXPECT_EQ(m_Manager.m_ui8SavedTwoPlayers, 1);
}

TEST_F(GameManagerEventRunTest, AfterTheGameTheRecordPageOrTheOutcomeFollows) {
    Announcer announcer;
    announcer.m_bAnnouncing = true;
    m_Manager.m_pDisplays[CKY6InGameCertamicCenter::kDisplayIndex] = &announcer;
    EXPECT_EQ(StepFrom(10), 10) << "the announcement is still up";
    announcer.m_bAnnouncing = false;
    EXPECT_EQ(m_Manager.StepEventRun(), 11);
    // With result 1 the run goes to the outcome in phase 15 and leaves out the record page of
    // phase 11.
    m_Manager.m_ui8EventResult = 1;
    EXPECT_EQ(StepFrom(10), 15);

    m_Manager.m_ui32Flags2 |= CKY6GameManager::kFlag2RecordBrowse;
    EXPECT_EQ(StepFrom(11), 12);
    EXPECT_NE(m_Manager.m_ui32Flags2 & CKY6GameManager::FLAG2_PAUSE_MENU4, 0u);
    EXPECT_EQ(m_Manager.m_ui32Flags2 & CKY6GameManager::kFlag2RecordBrowse, 0u);
    EXPECT_EQ(m_Manager.m_NextMenus[0], 4);
    EXPECT_EQ(StepFrom(13), 14);

    // The outcome: the step's text, then the series pause.
    m_Manager.m_ui8ResultsStep = 1;
    EXPECT_EQ(StepFrom(15), 16);
    // Step 1 shows entry 22, compared by address.
    EXPECT_EQ(m_Box.m_Texts, std::vector<CKObject*>{&m_aTexts[22]});
    EXPECT_NE(m_Manager.m_ui32Flags2 & CKY6GameManager::FLAG2_PAUSE_MENU20, 0u);
    m_Manager.m_ui8SavedScriptByte = 6;
    EXPECT_EQ(m_Manager.StepEventRun(), 0);
    EXPECT_EQ(m_Manager.m_bRestoreTwoPlayers, 1);
    EXPECT_EQ(m_Manager.m_ui8ScriptByte, 6);

    // The last event of the story ends quietly with bit 23.
    m_Manager.m_ui8CurrentEvent = 8;
    m_Manager.m_bRestoreTwoPlayers = 0;
    EXPECT_EQ(StepFrom(15), 16);
    // The count is still 1 from the event before, so no second text was shown.
    EXPECT_EQ(m_Box.m_Texts.size(), 1u);
    EXPECT_NE(m_Manager.m_ui32Flags2 & CKY6GameManager::FLAG2_PAUSE_MENU12, 0u);
    EXPECT_EQ(m_Manager.StepEventRun(), 0);
    EXPECT_EQ(m_Manager.m_bRestoreTwoPlayers, 0);

    // The contest mode waits at the record page and at once after the game.
    Contest(true);
    announcer.m_bAnnouncing = true;
    EXPECT_EQ(StepFrom(10), 11);
    EXPECT_EQ(StepFrom(13), 13);
}

TEST_F(GameManagerEventRunTest, OpponentDrawsNeverRepeatAnEarlierOpponent) {
    m_Heroes.m_bEventMode = true;
    m_Manager.m_ui8HeroOfPlayer[0] = 3;
    // The remainder by 5 picks the current opponent, so 60 seeds try each of the five picks twelve
    // times. Seed 7 starts from pick 2: the first draw must give 0, 1, 3 or 4, and the second one
    // of the three then left.
    for (uint32_t ui32Seed = 1; ui32Seed <= 60; ++ui32Seed) {
        CKRandom15::Seed(ui32Seed);
        m_Heroes.m_Assigned.clear();
        const uint8_t ui8Current = CKY6GameManager::kOpponentOfPick[ui32Seed % 5];
        m_Manager.m_ui8HeroOfPlayer[1] = ui8Current;
        // The round before ended with step 2 and a pending restart; both are set back so that each
        // seed begins a fresh event.
        m_Manager.m_ui8ResultsStep = 0;
        m_Manager.m_bRestartPending = 0;
        EXPECT_EQ(StepFrom(14), 7);
        EXPECT_EQ(m_Manager.m_ui8ResultsStep, 1);
        EXPECT_EQ(m_Manager.m_bRestartPending, 1);
        const uint8_t ui8First = m_Manager.m_ui8LastPick[1];
        EXPECT_EQ(m_Manager.m_ui8LastPick[0], ui32Seed % 5);
        EXPECT_NE(ui8First, ui32Seed % 5) << "seed " << ui32Seed << ": the current opponent again";
        EXPECT_EQ(m_Manager.m_ui8HeroOfPlayer[1], CKY6GameManager::kOpponentOfPick[ui8First]);

        EXPECT_EQ(StepFrom(14), 7);
        EXPECT_EQ(m_Manager.m_ui8ResultsStep, 2);
        // The second draw is read back from the hero given to player 1, turned into its pick
        // again, to compare it with the two earlier picks.
        const uint8_t ui8Second = CKY6GameManager::GetPickOfOpponent(m_Manager.m_ui8HeroOfPlayer[1]);
        EXPECT_NE(ui8Second, ui8First) << "seed " << ui32Seed;
        EXPECT_NE(ui8Second, ui32Seed % 5) << "seed " << ui32Seed;
        ASSERT_EQ(m_Heroes.m_Assigned.size(), 2u);
        EXPECT_EQ(m_Heroes.m_Assigned[1].leader, 3);
        EXPECT_EQ(m_Heroes.m_Assigned[1].second, m_Manager.m_ui8HeroOfPlayer[1]);
        EXPECT_FALSE(m_Heroes.m_Assigned[1].independent) << "the group's contest mode in the story";
    }
    // Outside the group's contest mode the current opponent is hero 1 (pick 4).
    m_Heroes.m_bEventMode = false;
    m_Manager.m_bTwoPlayers = 1;
    m_Heroes.m_Assigned.clear();
    m_Manager.m_ui8ResultsStep = 0;
    StepFrom(14);
    EXPECT_EQ(m_Manager.m_ui8LastPick[0], 4);
    ASSERT_EQ(m_Heroes.m_Assigned.size(), 1u);
    // The pair is the fixed heroes 0 and 1, although player 0's hero was set to 3 above and the
    // draw has just chosen a new opponent.
    EXPECT_EQ(m_Heroes.m_Assigned[0].leader, 0);
    EXPECT_EQ(m_Heroes.m_Assigned[0].second, 1);
    EXPECT_TRUE(m_Heroes.m_Assigned[0].independent);
}

TEST_F(GameManagerEventRunTest, TheThirdStepEndsTheEventAndUnlocksIt) {
    m_Manager.m_ui8ResultsStep = 2;
    EXPECT_EQ(StepFrom(14), 16);
    // Each event has its own bit: event 2 gives 4, and event 8 adds 256 below, for 260 together.
    // Earlier bits must survive, and SetUp zeroes the field so that the whole value can be
    // compared.
    EXPECT_EQ(m_Player.m_ui16UnlockC, 1u << 2);
    ASSERT_EQ(m_Triggers.m_Signals.size(), 1u);
    EXPECT_EQ(m_Triggers.m_Signals[0].list, &m_Manager.m_GameEvents[2]);
    // The story's last event skips the draws.
    m_Manager.m_ui8CurrentEvent = 8;
    // Even at step 0 the last event goes to phase 16, where event 2 would have drawn an opponent
    // and returned to phase 7.
    m_Manager.m_ui8ResultsStep = 0;
    EXPECT_EQ(StepFrom(14), 16);
    EXPECT_EQ(m_Player.m_ui16UnlockC, (1u << 2) | (1u << 8));
    // A step past the third does nothing.
    m_Manager.m_ui8CurrentEvent = 2;
    m_Manager.m_ui8ResultsStep = 3;
    EXPECT_EQ(StepFrom(14), 14);
}

TEST_F(GameManagerEventRunTest, TheEndMenuAndTheShownPlayer) {
    EXPECT_EQ(m_Manager.RequestEventEndMenu(), 1);
    // The mask limits the check to the two flags the request must raise, whatever else is set.
    // Phase 11 is where the browse flag is cleared again.
    EXPECT_EQ(m_Manager.m_ui32Flags2 & (CKY6GameManager::FLAG2_PAUSE_MENU4 | CKY6GameManager::kFlag2RecordBrowse),
              CKY6GameManager::FLAG2_PAUSE_MENU4 | CKY6GameManager::kFlag2RecordBrowse);
    EXPECT_EQ(m_Manager.m_NextMenus[0], 4);
    m_Manager.SetShownPlayer(1);
    EXPECT_EQ(m_Manager.m_ui8RecordView, 1);
}

}  // namespace event_run_test
