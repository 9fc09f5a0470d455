// The game's layer of the game manager: its part of the level record, its messages and
// queries, the load/save menu as the save flows' slot selector, and its small operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/interfaces/CKSrvTriggerInterface.h"
#include "core/loading/RecordErrors.h"
#include "core/loc/CKLocTextAccessor.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"
#include "game/displays/CKY6InGameInterfaceHola.h"
#include "game/manager/CKY6GameManager.h"
#include "game/menus/CKY6MenuLoadSave.h"
#include "game/structure/CKY6Player.h"
#include "support/core/RecordingTriggers.h"
#include "support/gameplay/FakeHeroes.h"
#include "writers/core/GameManagerRecords.h"
#include "writers/game/ProfileRecords.h"
#include "support/graphics/TableResolver.h"
#include "ui/pages/CFlashMessageBox2d.h"

using namespace testdata;

// Named, so that the batch this file is compiled with cannot meet its helpers.
namespace y6_manager_test {

// A plain object whose address is all that matters: the record tests load references and then
// compare pointers, so it needs no state. The ids of the three CKObject-based test classes that
// declare one (2048, 2049, 2050) differ.
class Thing : public CKObject {
public:
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2048; }
};

// Takes the place of the message box while a test runs, so that code which asks the player
// something returns at once and leaves a trace of what was shown.
class RecordingBox : public CFlashMessageBox2d {
public:
    struct Shown {
        CKObject* text;
        // The answer kept here is the default the caller passed in, which is also what the caller
        // gets back.
        int kind, answer;
    };
    // Answers with the caller's default without waiting for input. The callback and the two float
    // arguments are ignored, so a flow that relies on its callback being run would not advance
    // under this box.
    int ShowModalText(CKObject* a_pText, int a_iKind, int a_iDefault, Callback, float, float) override {
        m_Shown.push_back({a_pText, a_iKind, a_iDefault});
        return a_iDefault;
    }
    std::vector<Shown> m_Shown;
};

// The load/save page as the selector sees it: answers its frames, records its trigger.
class LoadSavePage : public CKY6MenuLoadSave {
public:
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2049; }
    // Notes the mode of each frame and answers the page's own id, so the page never moves on by
    // itself. The test of AfterSave relies on this: the manager has to close a page that does not
    // let go.
    uint8_t OnFrame(int a_iMode, uint8_t) override {
        m_Frames.push_back(a_iMode);
        return kMenuId;
    }
    void TriggerElement() override { ++m_iTriggers; }
    const char* GetPageName() override { return "Load Save"; }
    uint8_t GetResult() override { return kMenuId; }
    std::vector<int> m_Frames;
    int m_iTriggers = 0;
};

// A hero group with a switch for event mode and a counter of player count updates, the two things
// the second pad test has to steer and to observe.
class PlayingGroup : public FakeHeroGroup {
public:
    bool IsEventMode() override { return m_bEventMode; }
    void UpdatePlayerCount() override { ++m_iLeft; }
    bool m_bEventMode = false;
    int m_iLeft = 0;
};

// Keeps the pattern of each started wave, so a test can check both that the message reached the
// page and that its 32-bit value arrived whole.
class WavePage : public CKY6InGameInterfaceHola {
public:
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2050; }
    uint8_t OnFrame(int, uint8_t) override { return 0; }
    void StartWave(int32_t a_i32Pattern) override { m_Waves.push_back(a_i32Pattern); }
    const char* GetPageName() override { return "Wave"; }
    uint8_t GetResult() override { return 0; }
    std::vector<int32_t> m_Waves;
};

// Gives each test a fresh manager with a current player, a recording message box and a recording
// trigger service. Box and triggers are global, so SetUp keeps the previous ones and TearDown puts
// them back; otherwise later tests would reach into a destroyed fixture.
class Y6GameManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pOldBox = CFlashMessageBox2d::Install(&m_Box);
        m_pOldTriggers = CKYellowPages::GetSrvTrigger();
        CKYellowPages::SetSrvTrigger(&m_Triggers);
        m_Manager.Init();
        m_Manager.m_pCurrentPlayer = &m_Player;
        // The order of the table is what ties reference i to thing i. ThingAt depends on it, so
        // nothing may be put into the table ahead of the things.
        for (Thing& thing : m_aThings) m_Table.m_Objects.push_back(&thing);
    }
    void TearDown() override {
        // The player is a member of the fixture and not the manager's to release, so it is
        // unhooked before Release and Shutdown. The old trigger service and box come back only
        // after both, so whatever runs during shutdown still meets the recorders.
        m_Manager.m_pCurrentPlayer = nullptr;
        m_Manager.Release();
        m_Manager.Shutdown();
        CKYellowPages::SetSrvTrigger(m_pOldTriggers);
        CFlashMessageBox2d::Install(m_pOldBox);
    }
    // Reference i names thing i.
    CKObject* ThingAt(int32_t a_i32Ref) { return a_i32Ref < 0 ? nullptr : &m_aThings[a_i32Ref]; }
    // Builds the record from the spec and loads it as record kind 0, the level record; kind 1 is
    // the game record. The optional a_pLeft receives the number of bytes the loader did not read,
    // so a test can tell a complete read from one that stopped early.
    bool LoadLevel(const GameManagerLevelSpec& a_Spec, int64_t* a_pLeft = nullptr) {
        return LoadObjectBytes(&m_Manager, 0, RecordData(GameManagerLevelRecord(a_Spec)), &m_Table, a_pLeft);
    }

    // Has to stay above the highest reference FullLevel hands out, because ThingAt checks only for
    // negative references and would index past the array.
    static constexpr int kThings = 200;
    Thing m_aThings[kThings];
    TableResolver m_Table;
    testdata::RecordingTriggers m_Triggers;
    CKSrvTriggerInterface* m_pOldTriggers = nullptr;
    RecordingBox m_Box;
    CFlashMessageBox2d* m_pOldBox = nullptr;
    CKY6Player m_Player;
    // Declared last, so it is destroyed first, while the player, the things and the box it may
    // point to still exist.
    CKY6GameManager m_Manager;
};

// A level record whose every item has a value of its own: floats count up from 1.0 in
// steps of 0.5, references from 0, event list n holds n + 1 references.
GameManagerLevelSpec FullLevel() {
    // Distinct values make a swapped or shifted field show up: if the loader exchanged two
    // neighbouring floats, both comparisons would fail. Multiples of 0.5 of this size are exact in
    // a float, so the tests can compare with plain equality.
    GameManagerLevelSpec s;
    float f = 1.0f;
    // Adds before it returns, so the first value handed out is 1.5 and not 1.0: multiplierDuration
    // is 1.5, coinEffectInterval 2.0, comboWindow 2.5 and comboDecay 3.0. nextRef below returns
    // before it adds, so references do start at 0.
    auto next = [&f] { return f += 0.5f; };
    int32_t ref = 0;
    auto nextRef = [&ref] { return ref++; };
    // The layers below refuse objects of other kinds: their references name nothing, and
    // their event lists take the first references.
    s.levelLoadedEvents = {nextRef()};
    // References are handed out in the order of these statements: 0 went to the list above, this
    // one takes 1 and 2, and comboTrail later gets 3. Moving a line changes the values of those
    // after it, which is harmless as the tests compare against the spec and not against fixed
    // numbers.
    s.levelEventsC = {nextRef(), nextRef()};
    s.multiplierDuration = next(), s.coinEffectInterval = next(), s.comboWindow = next(), s.comboDecay = next();
    s.hitCountMax = 7;
    s.hitHoldTime = next(), s.counterShowDuration = next(), s.levelValue = -12345, s.meterUnused = next();
    s.meterFastLimit = next(), s.meterBase = next(), s.meterPerSkill = next();
    s.maxSkillA = 9;
    s.meterFastRate = next(), s.meterSlowRate = next(), s.meterGainPerHit = next(), s.meterLowThreshold = next();
    s.gaugeBase = next(), s.gaugeStep = next();
    s.maxSkillB = 11;
    s.gaugeThreshold = next();
    s.comboTrail = nextRef();
    for (size_t i = 0; i < s.athleteTextures.size(); ++i) s.athleteTextures[i] = "ATHLETE" + std::to_string(i);
    s.levelObject = nextRef(), s.levelPotions = nextRef(), s.levelRef2 = nextRef();
    // nextRef runs once per list, so a list repeats one reference: list 2 holds three copies of
    // the same one. That is why the tests check the count and the first entry only. The game lists
    // below start at 10 entries and work the same way.
    for (size_t i = 0; i < s.eventEndEvents.size(); ++i) s.eventEndEvents[i].assign(i + 1, nextRef());
    for (size_t i = 0; i < s.gameEvents.size(); ++i) s.gameEvents[i].assign(10 + i, nextRef());
    for (int32_t& r : s.eventRefsC) r = nextRef();
    for (int32_t& r : s.eventRefsA) r = nextRef();
    for (float& v : s.eventValues) v = next();
    for (int row = 0; row < 3; ++row) {
        for (float& v : s.eventTableA[row]) v = next();
        for (float& v : s.eventTableB[row]) v = next();
        for (float& v : s.eventTableC[row]) v = next();
    }
    for (int rank = 0; rank < kManagerRanks; ++rank)
        for (int event = 0; event < kManagerEvents; ++event) {
            // Rank and event are both part of the name and of the athlete number, so exchanged
            // indices are noticed: rank 4, event 8 gives the name "R4i" and athlete 48.
            s.recordNames[rank][event] = StoredName::Of(u"R" + std::u16string(1, char16_t(u'0' + rank)) +
                                                        std::u16string(1, char16_t(u'a' + event)));
            s.recordAthletes[rank][event] = static_cast<uint8_t>(10 * rank + event);
            for (float& v : s.recordValues[rank]) v = next();
        }
    for (int32_t& r : s.eventRefsB) r = nextRef();
    for (int32_t& r : s.eventScenes) r = nextRef();
    for (int32_t& r : s.eventGames) r = nextRef();
    for (auto& goals : s.eventGoals)
        for (float& v : goals) v = next();
    for (auto& goals : s.eventGoalsB)
        for (float& v : goals) v = next();
    for (int32_t& r : s.finaleObjects) r = nextRef();
    s.finaleMusic = nextRef(), s.finaleSkipDelay = next(), s.finaleDuration0 = next(), s.finaleCamera0 = nextRef();
    s.finaleAccel = next(), s.finaleMaxSpeed = next(), s.finaleTurnRate = next();
    for (int32_t& r : s.finaleFxSources) r = nextRef();
    s.finaleDuration1 = next();
    s.finaleCamera1 = nextRef(), s.finaleScreenFx = nextRef(), s.finaleScreenFxData = nextRef();
    s.resultsFx = nextRef(), s.resultsFxData = nextRef(), s.menuSounds = nextRef();
    return s;
}

TEST_F(Y6GameManagerTest, TheLevelRecordFillsEveryFieldOfTheGameLayer) {
    const GameManagerLevelSpec s = FullLevel();
    // Starts at -1 so that the 0 expected below can only come from the loader. A remainder of 0
    // matters as much as the fields: a record read short could still fill most of them correctly.
    int64_t i64Left = -1;
    ASSERT_TRUE(LoadLevel(s, &i64Left));
    EXPECT_EQ(i64Left, 0) << "the whole record is read";
    const CKY6GameManager& m = m_Manager;
    // The layers below read their part first.
    EXPECT_EQ(m.m_LevelLoadedEvents.m_ui32Count, 1u);
    ASSERT_EQ(m.m_LevelEventsC.m_ui32Count, 2u);
    EXPECT_EQ(m.m_LevelEventsC.m_ppEntries[1], ThingAt(s.levelEventsC[1]));

    EXPECT_EQ(m.m_fMultiplierDuration, s.multiplierDuration);
    EXPECT_EQ(m.m_fCoinEffectInterval, s.coinEffectInterval);
    EXPECT_EQ(m.m_fComboWindow, s.comboWindow);
    EXPECT_EQ(m.m_fComboDecay, s.comboDecay);
    EXPECT_EQ(m.m_ui8HitCountMax, 7);
    EXPECT_EQ(m.m_fHitHoldTime, s.hitHoldTime);
    EXPECT_EQ(m.m_fCounterShowDuration, s.counterShowDuration);
    EXPECT_EQ(m.m_i32LevelValue, -12345);
    EXPECT_EQ(m.m_fMeterUnused, s.meterUnused);
    EXPECT_EQ(m.m_fMeterFastLimit, s.meterFastLimit);
    EXPECT_EQ(m.m_fMeterBase, s.meterBase);
    EXPECT_EQ(m.m_fMeterPerSkill, s.meterPerSkill);
    EXPECT_EQ(m.m_ui8MaxSkillA, 9);
    EXPECT_EQ(m.m_fMeterFastRate, s.meterFastRate);
    EXPECT_EQ(m.m_fMeterSlowRate, s.meterSlowRate);
    EXPECT_EQ(m.m_fMeterGainPerHit, s.meterGainPerHit);
    EXPECT_EQ(m.m_fMeterLowThreshold, s.meterLowThreshold);
    EXPECT_EQ(m.m_fGaugeBase, s.gaugeBase);
    EXPECT_EQ(m.m_fGaugeStep, s.gaugeStep);
    EXPECT_EQ(m.m_ui8MaxSkillB, 11);
    EXPECT_EQ(m.m_fGaugeThreshold, s.gaugeThreshold);
    EXPECT_EQ(m.m_pComboTrail, ThingAt(s.comboTrail));
    EXPECT_EQ(m.m_pLevelObject, ThingAt(s.levelObject));
    EXPECT_EQ(m.m_pLevelPotions, ThingAt(s.levelPotions));
    EXPECT_EQ(m.m_pLevelRef2, ThingAt(s.levelRef2));
    // The arrays with one entry per event are checked together. The list count is asserted rather
    // than expected, because entry 0 is read right after it and would be invalid in an empty list.
    for (int i = 0; i < kManagerEvents; ++i) {
        ASSERT_EQ(m.m_EventEndEvents[i].m_ui32Count, uint32_t(i + 1)) << "end list " << i;
        EXPECT_EQ(m.m_EventEndEvents[i].m_ppEntries[0], ThingAt(s.eventEndEvents[i][0])) << i;
        EXPECT_EQ(m.m_pEventRefsC[i], ThingAt(s.eventRefsC[i])) << i;
        EXPECT_EQ(m.m_pEventRefsA[i], ThingAt(s.eventRefsA[i])) << i;
        EXPECT_EQ(m.m_pEventRefsB[i], ThingAt(s.eventRefsB[i])) << i;
        EXPECT_EQ(m.m_pEventScenes[i], ThingAt(s.eventScenes[i])) << i;
        EXPECT_EQ(m.m_pEventGames[i], ThingAt(s.eventGames[i])) << i;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(m.m_fEventGoals[i][k], s.eventGoals[i][k]);
            EXPECT_EQ(m.m_fEventGoalsB[i][k], s.eventGoalsB[i][k]);
        }
    }
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(m.m_GameEvents[i].m_ui32Count, uint32_t(10 + i)) << "game list " << i;
        EXPECT_EQ(m.m_GameEvents[i].m_ppEntries[0], ThingAt(s.gameEvents[i][0])) << i;
    }
    for (int i = 0; i < kManagerEventValues; ++i) EXPECT_EQ(m.m_EventValues[i], s.eventValues[i]) << i;
    for (int row = 0; row < 3; ++row) {
        for (int k = 0; k < 5; ++k) EXPECT_EQ(m.m_EventTables.m_aafA[row][k], s.eventTableA[row][k]);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(m.m_EventTables.m_aafB[row][k], s.eventTableB[row][k]);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(m.m_EventTables.m_aafC[row][k], s.eventTableC[row][k]);
    }
    for (int rank = 0; rank < kManagerRanks; ++rank)
        for (int event = 0; event < kManagerEvents; ++event) {
            // Building the string from the buffer stops at the first zero unit, so this also
            // checks that the loader ended the name.
            EXPECT_EQ(std::u16string(m.m_DefaultRecords.m_aaaName[rank][event]), s.recordNames[rank][event].units)
                << rank << "/" << event;
            EXPECT_EQ(m.m_DefaultRecords.m_aaui8Athlete[rank][event], s.recordAthletes[rank][event]);
            EXPECT_EQ(m.m_DefaultRecords.m_aafValues[rank][0], s.recordValues[rank][0]);
            EXPECT_EQ(m.m_DefaultRecords.m_aafValues[rank][49], s.recordValues[rank][49]);
        }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.m_pFinaleObjects[i], ThingAt(s.finaleObjects[i]));
        EXPECT_EQ(m.m_pFinaleFxSources[i], ThingAt(s.finaleFxSources[i]));
    }
    EXPECT_EQ(m.m_pFinaleMusic, ThingAt(s.finaleMusic));
    EXPECT_EQ(m.m_fFinaleSkipDelay, s.finaleSkipDelay);
    EXPECT_EQ(m.m_fFinaleDuration0, s.finaleDuration0);
    EXPECT_EQ(m.m_pFinaleCamera0, ThingAt(s.finaleCamera0));
    EXPECT_EQ(m.m_fFinaleAccel, s.finaleAccel);
    EXPECT_EQ(m.m_fFinaleMaxSpeed, s.finaleMaxSpeed);
    EXPECT_EQ(m.m_fFinaleTurnRate, s.finaleTurnRate);
    EXPECT_EQ(m.m_fFinaleDuration1, s.finaleDuration1);
    EXPECT_EQ(m.m_pFinaleCamera1, ThingAt(s.finaleCamera1));
    EXPECT_EQ(m.m_pFinaleScreenFx, ThingAt(s.finaleScreenFx));
    EXPECT_EQ(m.m_pFinaleScreenFxData, ThingAt(s.finaleScreenFxData));
    EXPECT_EQ(m.m_pResultsFx, ThingAt(s.resultsFx));
    EXPECT_EQ(m.m_pResultsFxData, ThingAt(s.resultsFxData));
    EXPECT_EQ(m.m_pMenuSounds, ThingAt(s.menuSounds));
}

// Loads record kind 1 through the same manager. The values differ from their positions (text
// variable 0 is 10, hero action 8 is 9), so an index stored in place of a value would be caught.
TEST_F(Y6GameManagerTest, TheGameRecordFillsTheLayersBelow) {
    GameManagerGameSpec s = GameManagerGameSpec::StartingAt(3);
    s.claimPriority = {7, 8, 9};
    s.gameStates = {kNoRef, kNoRef};
    s.textVariables = {10, 11, 12, 13, 14, 15, 16};
    s.menuVideo = -1;
    s.heroActions = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    s.actionA = 20, s.actionB = 21;
    int64_t i64Left = -1;
    ASSERT_TRUE(LoadObjectBytes(&m_Manager, 1, RecordData(GameManagerRecord(s)), &m_Table, &i64Left));
    EXPECT_EQ(i64Left, 0);
    EXPECT_EQ(m_Manager.GetNextLevel(), 3);
    EXPECT_EQ(m_Manager.m_ui32ClaimPriorityCount, 3u);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(m_Manager.GetTextVariableTable()[i], 10 + i);
    EXPECT_EQ(m_Manager.m_HeroActionTable[8], 9);
    EXPECT_EQ(m_Manager.m_ui8ActionB, 21);
}

TEST_F(Y6GameManagerTest, ALongNameIsClippedToItsBufferAndANoneNameLeftEmpty) {
    GameManagerLevelSpec s = FullLevel();
    // Names are stored from the highest rank and event down, so this one precedes all the others.
    // Of its 26 units 11 are kept, and the remaining 15 have to be skipped; if they were not, the
    // names after it would be read from the wrong place.
    s.recordNames[4][8] = StoredName::Of(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ");  // the first name of the record
    s.recordNames[0][0] = StoredName{-1, u""};                         // the last
    // Exactly 11 units, the longest name that fits beside the closing zero, so it must come
    // through uncut.
    s.recordNames[2][3] = StoredName::Of(u"ELEVENUNITS");
    int64_t i64Left = -1;
    ASSERT_TRUE(LoadLevel(s, &i64Left));
    EXPECT_EQ(i64Left, 0) << "the clipped units are passed over";
    const auto& names = m_Manager.m_DefaultRecords.m_aaaName;
    EXPECT_EQ(std::u16string(names[4][8]), u"ABCDEFGHIJK");
    EXPECT_EQ(names[4][8][CKY6GameManager::kNameCapacity - 1], u'\0');
    EXPECT_EQ(std::u16string(names[4][7]), s.recordNames[4][7].units) << "the next name is read from its place";
    EXPECT_EQ(std::u16string(names[0][0]), u"");
    EXPECT_EQ(std::u16string(names[2][3]), u"ELEVENUNITS");
    EXPECT_EQ(m_Manager.m_pMenuSounds, ThingAt(s.menuSounds));
}

// A refused record must leave the manager as it was. A good record is loaded first, which sets the
// multiplier duration to 1.5; the bad ones carry 99, so a loader that stored fields while still
// reading would be found out.
TEST_F(Y6GameManagerTest, BadLevelRecordsAreRefusedAndChangeNothing) {
    ASSERT_TRUE(LoadLevel(FullLevel()));
    const float fMultiplier = m_Manager.m_fMultiplierDuration;
    const std::u16string firstName = m_Manager.m_DefaultRecords.m_aaaName[4][8];

    struct Case {
        const char* what;
        GameManagerLevelSpec spec;
    };
    std::vector<Case> cases;
    GameManagerLevelSpec changed = FullLevel();
    changed.multiplierDuration = 99.0f;
    // The spec is copied into the case, and only that copy gets the bad name. Each case therefore
    // has a single defect on top of the changed duration. A length of -1 would be a valid empty
    // name, so -2 is the first negative one to refuse.
    cases.push_back({"a name length of -2", changed});
    cases.back().spec.recordNames[1][1] = StoredName{-2, u""};
    cases.push_back({"a name longer than what is left", changed});
    // Claims 1048576 units where the stream holds two, and it is the last name of the record, so
    // few bytes follow it.
    cases.back().spec.recordNames[0][0] = StoredName{1 << 20, u"AB"};
    cases.push_back({"a name length past any stream", changed});
    // Doubling this length to get bytes gives 4294967294, which is -2 as a signed 32-bit number. A
    // bounds check done in that width would let it pass.
    cases.back().spec.recordNames[3][5] = StoredName{0x7FFFFFFF, u""};
    for (const Case& c : cases) {
        // Without this, a message left by the previous case could satisfy the check for an error
        // text.
        ClearLastRecordError();
        EXPECT_FALSE(LoadLevel(c.spec)) << c.what;
        EXPECT_NE(std::string(LastRecordError()).find("K_Err: "), std::string::npos) << c.what;
        EXPECT_EQ(m_Manager.m_fMultiplierDuration, fMultiplier) << c.what << ": nothing changes";
        EXPECT_EQ(std::u16string(m_Manager.m_DefaultRecords.m_aaaName[4][8]), firstName) << c.what;
    }

    // Cut anywhere in the game layer's part: refused, nothing changed.
    const std::vector<uint8_t> bytes = RecordData(GameManagerLevelRecord(changed));
    ByteWriter lower;
    WriteGameManagerLevelLowerPart(lower, changed);
    // The first cut falls where the lower layers' part ends, so those layers read all they need
    // and the refusal comes from the game layer. The step of 37 leaves a remainder of 1 when
    // divided by 4, so successive cuts fall on different bytes within four-byte values. The full
    // size itself is excluded, as that record is valid.
    for (size_t cut = lower.Size(); cut < bytes.size(); cut += 37) {
        EXPECT_FALSE(LoadObjectBytes(&m_Manager, 0, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)),
                                     &m_Table))
            << "cut at " << cut;
        ASSERT_EQ(m_Manager.m_fMultiplierDuration, fMultiplier) << "cut at " << cut;
    }
}

// Sends the messages in table order to one manager and checks the effect of each. The cases build
// on each other: lives start at 5, message 9929 with 2 leaves 3, and the same message with 9 stops
// at 0 instead of going below. Reordering the rows changes what they should expect.
TEST_F(Y6GameManagerTest, MessagesChangeWhatTheirTableSays) {
    WavePage wave;
    m_Manager.m_pDisplays[CKY6InGameInterfaceHola::kDisplayIndex] = &wave;
    m_Player.m_ui8Lives = 5;
    m_Player.m_i32Coins = 40;
    struct Case {
        uint16_t message;
        int32_t value;
        // Evaluated only after the message was handled. It captures by reference, so it sees the
        // player, the manager and the wave page as they are then.
        std::function<bool()> done;
    };
    CKY6Player& p = m_Player;
    CKY6GameManager& g = m_Manager;
    const std::vector<Case> cases = {
        {9928, 6, [&] { return p.m_ui8Upgrade == 6; }},
        {9929, 2, [&] { return p.m_ui8Lives == 3; }},
        {9929, 9, [&] { return p.m_ui8Lives == 0; }},
        {9930, 0, [&] { return (g.m_ui32Flags2 & (1u << 12)) != 0; }},
        {9931, 0, [&] { return (g.m_ui32Flags2 & (1u << 13)) != 0; }},
        {9932, 0, [&] { return g.m_ui8ResultsPhase == 1; }},
        {9934, 0, [&] { return g.m_ui8ResultsPhase == 10; }},
        {9935, 3, [&] { return wave.m_Waves == std::vector<int32_t>{3}; }},
        {9936, 10, [&] { return (p.m_ui16EventsUnlocked & (1u << 10)) != 0; }},
        {9937, 4, [&] { return p.m_ui16UnlockB == (1u << 4); }},
        {9940, 0, [&] { return (p.m_ui16ShopOffered & 1u) && (p.m_ui16ShopBought & 1u); }},
        {9941, 0, [&] { return (p.m_ui16ShopOffered & (1u << 1)) != 0; }},
        {9945, 0, [&] { return (p.m_ui16ShopOffered & (1u << 5)) != 0 && (p.m_ui16ShopBought & (1u << 5)) == 0; }},
        {9946, 0, [&] { return (p.m_ui16ShopBought & (1u << 6)) && p.m_i32Coins == 0; }},
        {9947, 0, [&] { return (p.m_ui16ShopOffered & (1u << 7)) != 0; }},
        {9948, 0, [&] { return (p.m_ui16ShopOffered & (1u << 8)) != 0; }},
        {9950, 13, [&] { return (p.m_ui16UnlockD & (1u << 13)) != 0; }},
        {9951, 77, [&] { return g.m_ui8ScriptByte == 77; }},
        {9952, 0, [&] { return (g.m_ui32Flags2 & (1u << 23)) != 0; }},
        {9953, 12, [&] { return p.m_ui8Lives == 12; }},
    };
    // The row for 9937 compares the whole word, and the one for 9945 needs a bit of the bought
    // word to be clear, so these words must start at zero.
    p.m_ui16UnlockB = 0;
    p.m_ui16ShopOffered = p.m_ui16ShopBought = 0;
    for (const Case& c : cases) {
        int32_t i32Value = c.value;  // bytes are read from the first byte, patterns as 32 bits
        EXPECT_EQ(m_Manager.HandleMessage(c.message, &i32Value), 0) << c.message << ": consumed";
        EXPECT_TRUE(c.done()) << c.message;
    }
    // The page is a local of this test, so its slot has to be emptied before it goes out of scope.
    // The empty slot also serves the next check.
    m_Manager.m_pDisplays[CKY6InGameInterfaceHola::kDisplayIndex] = nullptr;
    int32_t i32Pattern = 1;
    EXPECT_EQ(m_Manager.HandleMessage(9935, &i32Pattern), 0) << "no wave page: nothing, still consumed";
    EXPECT_EQ(m_Manager.HandleMessage(9933, nullptr), 1) << "a gap in the table";
    // One past 9953, the last message in the table above. An answer of 1 means not consumed.
    EXPECT_EQ(m_Manager.HandleMessage(9954, nullptr), 1);
}

// Only phase 5 advances, to 6; the phases on both sides of it stay put. The answer is 1 even when
// the phase moves, so the message counts as unhandled and remains open to others.
TEST_F(Y6GameManagerTest, TheSceneEndMessageMovesOnlyPhaseFive) {
    for (uint8_t ui8Phase : {0, 1, 4, 5, 6, 10}) {
        m_Manager.m_ui8ResultsPhase = ui8Phase;
        EXPECT_EQ(m_Manager.HandleMessage(0x0501, nullptr), 1) << "not consumed";
        EXPECT_EQ(m_Manager.m_ui8ResultsPhase, ui8Phase == 5 ? 6 : ui8Phase);
    }
}

TEST_F(Y6GameManagerTest, TheTwoHandlersAnswersCombine) {
    const struct {
        // Taken from the rows: 3 beats the other answers, 2 comes next, then 0 for consumed, and 1
        // is left when nobody consumed it. A 5 is not among the answers that win, so 5 with 1
        // gives 1.
        int first, second, answer;
    } cases[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 1}, {1, 2, 2}, {2, 0, 2}, {0, 3, 3},
                 {3, 2, 3}, {2, 3, 3}, {5, 1, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(CKY6GameManager::CombineResults(c.first, c.second), c.answer) << c.first << "," << c.second;
    // Through the handler: a common message that the game layer does not know stays not
    // consumed only when neither consumed it.
    EXPECT_EQ(m_Manager.HandleMessage(0x266A, nullptr), 0) << "consumed below";
    EXPECT_EQ(m_Manager.HandleMessage(0x1234, nullptr), 1) << "consumed by neither";
}

TEST_F(Y6GameManagerTest, QueriesAnswerFromTheFlagsAndTheProfile) {
    // Asks for kind 1 first, which must fail and leave the binding untouched, and then binds the
    // same object as kind 0. Evaluating it afterwards shows that the failed attempt did no lasting
    // harm.
    auto predicate = [this](uint32_t a_ui32Query, uint32_t a_ui32Argument = 0) {
        CKQueryBinding binding;
        binding.m_ui32QueryId = a_ui32Query;
        EXPECT_EQ(m_Manager.BindQuery(&binding, 1), 1) << a_ui32Query << ": only kind 0 binds";
        EXPECT_FALSE(binding.IsBound()) << a_ui32Query;
        EXPECT_EQ(m_Manager.BindQuery(&binding, 0), 0) << a_ui32Query;
        return binding.Evaluate(&m_Manager, a_ui32Argument);
    };
    auto getter = [this](uint32_t a_ui32Query) {
        CKQueryBinding binding;
        binding.m_ui32QueryId = a_ui32Query;
        EXPECT_EQ(m_Manager.BindQuery(&binding, 0), 0) << a_ui32Query;
        return binding.GetInt(&m_Manager, 0);
    };
    m_Manager.m_ui32Flags2 = 0;
    EXPECT_FALSE(predicate(1200)) << "no potion group";
    EXPECT_FALSE(predicate(1204));
    EXPECT_FALSE(predicate(1205));
    // Query 1206 is the counterpart of the two before it: true only while neither bit 19, which
    // 1204 reads, nor bit 6, which 1205 reads, is set.
    EXPECT_TRUE(predicate(1206));
    m_Manager.m_ui32Flags2 = 1u << 19;
    EXPECT_TRUE(predicate(1204));
    EXPECT_FALSE(predicate(1206));
    m_Manager.m_ui32Flags2 = 1u << 6;
    EXPECT_TRUE(predicate(1205));
    EXPECT_FALSE(predicate(1206));
    // Outside event mode the getters answer their own players.
    m_Manager.m_ui8HeroOfPlayer[0] = 2, m_Manager.m_ui8HeroOfPlayer[1] = 0;
    // The answers are 0 and 1, the players' own numbers, although their heroes were set to 2 and
    // 0. Getters that returned the hero would fail both checks.
    EXPECT_EQ(getter(1202), 0);
    EXPECT_EQ(getter(1203), 1);

    m_Player.m_ui16UnlockB = 1u << 3;
    m_Player.m_ui16EventsUnlocked = 1u << 8;
    m_Player.m_ui16UnlockD = 1u << 0;
    m_Player.m_ui16ShopBought = 1u << 15;
    const struct {
        uint32_t query, bit;
    } bits[] = {{1201, 3}, {1207, 8}, {1208, 0}, {1209, 15}};
    for (const auto& b : bits) {
        EXPECT_TRUE(predicate(b.query, b.bit)) << b.query;
        // Asks for a neighbouring bit that is clear. Bit 0 has none below it, and subtracting 1
        // from an unsigned 0 would wrap around, so it uses bit 1 instead.
        EXPECT_FALSE(predicate(b.query, b.bit == 0 ? 1 : b.bit - 1)) << b.query;
        // The words have 16 bits. Shifting a 32-bit value by 40 is undefined in C++, so the query
        // has to answer false without relying on such a shift.
        EXPECT_FALSE(predicate(b.query, 40)) << b.query << ": past the word";
    }
    CKQueryBinding unknown;
    unknown.m_ui32QueryId = 1210;
    EXPECT_EQ(m_Manager.BindQuery(&unknown, 0), 1);
}

TEST_F(Y6GameManagerTest, MenuIdsPointersAndSmallAnswers) {
    const struct {
        uint8_t in, out;
    } menus[] = {{0, 41}, {41, 41}, {7, 36}, {35, 36}, {36, 36}, {5, 5}, {2, 2}, {42, 42}};
    // 0 leads to 41, and 7 and 35 both lead to 36; the other ids in the list come back unchanged,
    // among them the targets 41 and 36, so mapping an id twice is harmless.
    for (const auto& c : menus) EXPECT_EQ(m_Manager.MapMenuId(c.in), c.out) << int(c.in);
    m_Manager.m_PointerPositions[1] = {0.25f, 0.75f};
    // Compares addresses, so the caller must get the stored position and not a copy. Argument 7
    // ends up at entry 1, not beyond the array.
    EXPECT_EQ(m_Manager.GetPointerPosition(7), &m_Manager.m_PointerPositions[1]);
    EXPECT_EQ(m_Manager.GetPointerPosition(7)->m_fY, 0.75f);
    EXPECT_EQ(m_Manager.GetPointerPosition(0), &m_Manager.m_PointerPositions[0]);
    EXPECT_EQ(m_Manager.GetMaxPlayers(), 2);
    EXPECT_EQ(m_Manager.GetPlayerCount(), 1);
    m_Manager.m_bTwoPlayers = 1;
    EXPECT_EQ(m_Manager.GetPlayerCount(), 2);
    EXPECT_EQ(m_Manager.GetPlayerClassId(), 21516u);
    EXPECT_EQ(m_Manager.GetFixedFactor(), 2.0f);
}

TEST_F(Y6GameManagerTest, ASaveRequestOutsideTheStoryModeOnlySaysSo) {
    CKLocTextAccessor texts;
    std::vector<CKObject*> entries(30, nullptr);
    Thing noSave;
    // The notice is found by its index in the text table, so the array must reach past 28, and
    // only this entry is filled: a different index would show a null text.
    entries[28] = &noSave;
    texts.m_ppTexts = entries.data();
    texts.m_ui32Count = 30;
    m_Manager.m_pTexts = &texts;
    m_Manager.m_ui32Flags2 = 0;
    m_Manager.RequestSaveNow(0, 1);
    ASSERT_EQ(m_Box.m_Shown.size(), 1u);
    EXPECT_EQ(m_Box.m_Shown[0].text, &noSave);
    EXPECT_EQ(m_Box.m_Shown[0].kind, 1);
    EXPECT_EQ(m_Box.m_Shown[0].answer, 0);
    EXPECT_FALSE(m_Manager.IsBusy()) << "nothing requested";
    // A first argument of 1 marks the automatic save. The count of shown boxes stays at 1, the one
    // from the manual request above.
    m_Manager.RequestSaveNow(1, 0);
    EXPECT_EQ(m_Box.m_Shown.size(), 1u) << "an automatic save says nothing";
    EXPECT_FALSE(m_Manager.IsBusy());
    m_Manager.m_ui32Flags2 = CKY6GameManager::FLAG2_STORY_MODE;
    m_Manager.RequestSaveNow(0, 0);
    EXPECT_TRUE(m_Manager.IsBusy()) << "in the story mode the save is requested";
    // The array belongs to the vector. Both pointers are cleared before the locals are destroyed,
    // so neither the accessor nor the manager is left with them.
    texts.m_ppTexts = nullptr;
    m_Manager.m_pTexts = nullptr;
}

// Walks through one selection: open the page, poll while nothing is chosen, then poll with each
// kind of choice. PollSaveSelector returns true while the page is still undecided and false once
// there is a result.
TEST_F(Y6GameManagerTest, TheSelectorReportsThePagesChoice) {
    LoadSavePage page;
    m_Manager.m_pMenus[CKY6GameManager::kLoadSaveMenu] = &page;
    m_Manager.OpenSaveSelector(0);
    EXPECT_EQ(m_Manager.GetOpenMenu(), CKY6GameManager::kLoadSaveMenu);
    // The argument and the page's flag run opposite ways: OpenSaveSelector(0) gives save mode 1,
    // and OpenSaveSelector(1) further down gives 0.
    EXPECT_EQ(page.m_bSaveMode, 1);
    EXPECT_EQ(page.m_Frames, std::vector<int>{1}) << "opened";

    CKGameManagerBase::SSaveChoice choice;
    EXPECT_TRUE(m_Manager.PollSaveSelector(0, &choice)) << "no slot yet";
    EXPECT_EQ(choice.m_i32Slot, -1);
    m_Manager.m_i32CurrentSlot = 3;  // the page takes slot 3
    EXPECT_FALSE(m_Manager.PollSaveSelector(0, &choice));
    EXPECT_EQ(choice.m_i32Slot, 3);
    EXPECT_EQ(choice.m_i32Action, 0);
    page.m_bSlotAction = 1;
    EXPECT_FALSE(m_Manager.PollSaveSelector(0, &choice));
    EXPECT_EQ(choice.m_i32Action, 1);
    // Each flag is cleared before the next is set, so the action reported (0 for a plain slot, 1
    // for m_bSlotAction, 2 for m_bChoice2) can come from one flag alone.
    page.m_bSlotAction = 0;
    page.m_bChoice2 = 1;
    EXPECT_FALSE(m_Manager.PollSaveSelector(0, &choice));
    EXPECT_EQ(choice.m_i32Action, 2);
    page.m_bChoice2 = 0;
    // Slot 3 is still current at this point, so the -1 below shows that going back overrides a
    // slot already taken.
    page.m_bBack = 1;
    EXPECT_FALSE(m_Manager.PollSaveSelector(0, &choice)) << "the way back ends the poll";
    EXPECT_EQ(choice.m_i32Slot, -1);
    EXPECT_EQ(m_Manager.m_i32SelectedSlot, -1);

    // Reopened while open: the page runs its open frame again, in load mode.
    page.m_Frames.clear();
    m_Manager.OpenSaveSelector(1);
    EXPECT_EQ(page.m_bSaveMode, 0);
    EXPECT_EQ(page.m_Frames, std::vector<int>{1});
    m_Manager.m_pMenus[CKY6GameManager::kLoadSaveMenu] = nullptr;
}

TEST_F(Y6GameManagerTest, WithoutTheLoadSaveMenuTheFirstSlotIsTakenAtOnce) {
    // No page was put into the menu table, so the selector has nothing to open. The first poll
    // must finish with slot 0 and action 0, or a save flow would wait forever for a choice nobody
    // can make.
    m_Manager.OpenSaveSelector(0);
    CKGameManagerBase::SSaveChoice choice;
    EXPECT_FALSE(m_Manager.PollSaveSelector(0, &choice)) << "done at once";
    EXPECT_EQ(choice.m_i32Slot, 0);
    EXPECT_EQ(choice.m_i32Action, 0);
}

TEST_F(Y6GameManagerTest, AfterASaveTheFrontEndMenusGoOn) {
    LoadSavePage page;
    m_Manager.m_pMenus[CKY6GameManager::kLoadSaveMenu] = &page;
    m_Manager.OpenSaveSelector(0);
    // Assigned rather than added, so this is the only flag set and the outcome depends on it, the
    // result code and the selected slot.
    m_Manager.m_ui32Flags2 = CKY6GameManager::FLAG2_SLOTS_EMPTY;
    m_Manager.m_i32SelectedSlot = -1;
    m_Manager.AfterSave(2);
    EXPECT_EQ(m_Manager.m_ui32NextMenuCount, 1u);
    EXPECT_EQ(m_Manager.m_NextMenus[0], 2) << "result 2 does nothing";
    m_Manager.AfterSave(1);
    EXPECT_EQ(m_Manager.m_NextMenus[0], 41) << "no slot: back to the main menu";
    m_Manager.m_i32SelectedSlot = 2;
    m_Manager.AfterSave(0);
    EXPECT_EQ(m_Manager.m_NextMenus[0], 8) << "a slot: the game page";

    // Loading or saving from the menus: the page is finished and closed, even when it
    // never lets go.
    m_Manager.m_ui32Flags2 = CKY6GameManager::FLAG2_SLOTS_USED;
    // With the other slot flag the result leads to closing the page instead of choosing a next
    // menu. The single trigger shows that the page was finished once, not on repeated tries.
    m_Manager.AfterSave(3);
    EXPECT_EQ(page.m_iTriggers, 1);
    EXPECT_NE(m_Manager.GetOpenMenu(), CKY6GameManager::kLoadSaveMenu);
    m_Manager.m_pMenus[CKY6GameManager::kLoadSaveMenu] = nullptr;
}

TEST_F(Y6GameManagerTest, ASecondPadThatStaysAwayEndsTwoPlayerPlay) {
    PlayingGroup group;
    m_Manager.m_pHeroGroup = &group;
    m_Manager.m_bTwoPlayers = 1;
    m_Manager.m_bSecondPlayerPaused = 1;
    // Puts the menus in the hands of player 1 alone. If the flow hands them to player 0 for the
    // message box and forgets to restore them, the two flag checks below fail.
    m_Manager.m_ui32Flags |= CKCommonGameManager::FLAG_MENUS_PLAYER1;
    m_Manager.m_ui32Flags &= ~CKCommonGameManager::FLAG_MENUS_PLAYER0;
    EXPECT_TRUE(m_Manager.OnSecondPadCheck());
    ASSERT_EQ(m_Box.m_Shown.size(), 1u);
    EXPECT_EQ(m_Box.m_Shown[0].kind, 1);
    EXPECT_EQ(m_Manager.m_bTwoPlayers, 0);
    EXPECT_EQ(m_Manager.m_bSecondPlayerPaused, 0);
    EXPECT_EQ(group.m_iLeft, 1);
    EXPECT_TRUE(m_Manager.m_ui32Flags & CKCommonGameManager::FLAG_MENUS_PLAYER1) << "the menus' player comes back";
    EXPECT_FALSE(m_Manager.m_ui32Flags & CKCommonGameManager::FLAG_MENUS_PLAYER0);

    // In event mode the check still answers true but shows nothing, so the count of boxes stays at
    // 1 from the first call.
    group.m_bEventMode = true;
    EXPECT_TRUE(m_Manager.OnSecondPadCheck());
    EXPECT_EQ(m_Box.m_Shown.size(), 1u) << "no box in event mode";
    m_Manager.m_pHeroGroup = nullptr;
}

TEST_F(Y6GameManagerTest, TheSpawnRecordNeedsACurrentSpawnPoint) {
    // The fixture sets no spawn point, so the answer has to be null and callers must be ready for
    // that.
    EXPECT_EQ(m_Manager.GetSpawnRecord(0), nullptr);
}

}  // namespace y6_manager_test
