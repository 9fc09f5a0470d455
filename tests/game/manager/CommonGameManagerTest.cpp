// The common layer of the game manager: its two state machines and the next-menu list,
// the hero claims, the pulses scripts read, the message boxes of the common messages and
// the helpers that answer for the heroes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKSector.h"
#include "core/loc/CKLocText.h"
#include "core/loc/CKLocTextAccessor.h"
#include "core/loc/CLocManager.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"
#include "core/structure/CKGameLevel.h"
#include "core/structure/CKGameSpawnPoint.h"
#include "core/structure/CKGameState.h"
#include "game/manager/CKCommonGameManager.h"
#include "game/structure/CKY6Player.h"
#include "support/game/LocLanguages.h"
#include "writers/platform/ByteWriter.h"
#include "support/gameplay/FakeHeroes.h"
#include "support/core/TestGameStructure.h"
#include "ui/pages/CFlashMessageBox2d.h"
#include "ui/flash/CKFlashUI.h"
#include "ui/pages/CKMenuBase.h"

using namespace testdata;

// Named, so that the batch this file is compiled with cannot meet its helpers.
namespace common_manager_test {

// What the pages were asked, in order: "<page>.<call>".
std::vector<std::string>& Calls() {
    // One list, kept for the whole run, takes the entries of the pages, the manager and the game
    // state, so their order across objects can be compared. It outlives each test, and a test that
    // compares it must start from an empty one.
    static std::vector<std::string> calls;
    return calls;
}

// A menu or display page that writes its calls to Calls() under its own name. A test steers the
// menu machine through m_ui8Answer, because the number OnFrame returns is taken as the menu to go
// to.
class RecordingPage : public CKMenuBase {
public:
    explicit RecordingPage(std::string a_Name) : m_Name(std::move(a_Name)) {}
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2046; }
    uint8_t OnFrame(int a_iMode, uint8_t a_ui8Argument) override {
        // The mode comes first, then the argument: "menu1.OnFrame(1,4)" is menu1 being opened with
        // menu 4 as the one left behind. std::to_string takes the uint8_t as a number, so it
        // prints 4 and not a character.
        Calls().push_back(m_Name + ".OnFrame(" + std::to_string(a_iMode) + "," + std::to_string(a_ui8Argument) + ")");
        return m_ui8Answer;
    }
    void Reopen() override { Calls().push_back(m_Name + ".Reopen"); }
    void Clear() override { Calls().push_back(m_Name + ".Clear"); }
    void SetVisible(bool a_bVisible) override {
        Calls().push_back(m_Name + ".SetVisible(" + std::to_string(a_bVisible) + ")");
    }
    const char* GetPageName() override { return m_Name.c_str(); }
    uint8_t GetResult() override { return m_ui8Answer; }

    std::string m_Name;
    // The answer is a menu number, so a page stays open only while it answers its own. The default
    // 0 names menu 0, and a test sets the answer before it steps an open page.
    uint8_t m_ui8Answer = 0;
};

// A concrete manager with four menus (rest menu 4) and three display pages, whose main
// states all run one recording handler.
class TestManager : public CKCommonGameManager {
public:
    // The rest menu equals the page count: pages are 0 to 3, and 4 is a state without a page.
    // GetMenuStateCount therefore says 5 while GetMenuCount says 4, the size of m_apMenus.
    static constexpr int kMenus = 4;
    static constexpr uint8_t kRest = 4;

    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2047; }
    void OpenSaveSelector(int) override {}
    void CloseSaveSelector(int) override {}
    uint32_t GetPlayerClassId() override { return 0; }
    uint32_t GetGameStructureClassId() override { return 0; }
    int GetMainPlayer() override { return 0; }
    uint8_t GetClosedMenu() override { return kRest; }
    uint8_t GetMainMenu() override { return 0; }
    uint8_t GetReturnMenu() override { return 0; }
    uint8_t GetRestMenu() override { return kRest; }
    int GetMenuStateCount() override { return kMenus + 1; }
    int GetMenuCount() override { return kMenus; }
    // The table starts all null and a test fills only the slots it needs. Resetting and stopping
    // pass over the empty slots.
    CKMenuBase** GetMenuTable() override { return m_apMenus; }
    int GetDisplayCount() override { return 3; }
    CKMenuBase** GetHudElements() override { return m_apDisplays; }
    int GetTextVariableCount() override { return 0; }
    const int32_t* GetTextVariableTable() override { return nullptr; }
    int GetMaxPlayers() override { return 2; }
    CKObject* GetHeroGroup() override { return m_pHeroes; }
    // With m_bRecordStates off the table is left as it was handed in, which is how the fixture's
    // manager runs. The state test turns the flag on before Init.
    void InstallStateHandlers(StateHandler* a_pTable) override {
        if (!m_bRecordStates) return;
        // Each state gets the same handler, so the handler has to ask GetMainState which state it
        // is running for.
        for (int i = 0; i < kMainStateCount; ++i)
            a_pTable[i] = static_cast<StateHandler>(&TestManager::RecordingHandler);
    }
    // The phase is 1 on entering, 2 on leaving and 0 for an update. The second number is the state
    // on the other side of the change: the old one on entering, the coming one on leaving.
    uint8_t RecordingHandler(int a_iPhase, uint8_t a_ui8Other) {
        Calls().push_back("state" + std::to_string(GetMainState()) + "." + std::to_string(a_iPhase) + "(" +
                          std::to_string(a_ui8Other) + ")");
        // Answering with the current state asks for no change, so the machine moves only when a
        // test tells it to.
        return GetMainState();
    }

    bool m_bRecordStates = false;
    CKMenuBase* m_apMenus[kMenus] = {};
    CKMenuBase* m_apDisplays[3] = {};
    // Null stands for a game without a hero group. A test that points this at a local group sets
    // it back to null before the group goes out of scope, since TearDown still shuts the manager
    // down afterwards.
    CKObject* m_pHeroes = nullptr;
};

// Stands in for the message box on screen: it notes what it was asked to show and answers at once
// with the default, so a test can send a message and go on. The callback is not called, which is
// why the handling of a chosen button has a test of its own.
class RecordingBox : public CFlashMessageBox2d {
public:
    struct Shown {
        // A copy of the text, so it can still be compared after the caller's buffer is gone.
        std::u16string text;
        int kind, answer;
        float scale, timeOut;
        bool lock;
    };
    int ShowModal(const char16_t* a_pText, int a_iKind, int a_iDefault, Callback, float a_fScale, float a_fTimeOut,
                  bool a_bLock) override {
        m_Shown.push_back({a_pText, a_iKind, a_iDefault, a_fScale, a_fTimeOut, a_bLock});
        return a_iDefault;
    }
    std::vector<Shown> m_Shown;
};

class CommonGameManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Empties what the test before left in the static list. The second clear below drops
        // whatever Init and AfterLoad add, so that a test sees only its own calls.
        Calls().clear();
        // Install hands back the box that was there before, and TearDown puts it back. Without
        // that the program would keep a pointer to a box that dies with this fixture.
        m_pOldBox = CFlashMessageBox2d::Install(&m_Box);
        m_Manager.Init();
        m_Manager.AfterLoad(0);
        Calls().clear();
    }
    void TearDown() override {
        CFlashMessageBox2d::Install(m_pOldBox);
        m_Manager.Shutdown();
        // Only tests that call LoadLanguage have a localisation manager to remove. The directory's
        // pointer is cleared before the delete, so nothing can look up an object that is already
        // gone.
        if (m_pLoc) {
            CKYellowPages::SetLocManager(nullptr);
            delete m_pLoc;
        }
    }
    // A language with no texts of its own, so that every text object shows its string.
    void LoadLanguage() {
        // The member takes the pointer before anything can fail, so TearDown frees it even when
        // the languages do not load.
        m_pLoc = new CLocManager();
        CKYellowPages::SetLocManager(m_pLoc);
        ASSERT_TRUE(testdata::LoadLanguages(m_pLoc, 0));
    }

    RecordingBox m_Box;
    CFlashMessageBox2d* m_pOldBox = nullptr;
    TestManager m_Manager;
    CLocManager* m_pLoc = nullptr;
};

// The fourteen rows run from 0x266C to 0x2679. The first seven give kinds 0 to 6 in order, the
// next five give kinds 2 to 6 again with another default, and the last two give kinds 5 and 6 a
// third default.
TEST_F(CommonGameManagerTest, TextMessagesShowOneBoxOfTheirKindAndDefault) {
    LoadLanguage();
    const std::u16string said = u"Insert a memory card";
    CKLocText text;
    // The text object is given the string's own characters, so the string has to live as long as
    // the text is used. The cast only changes the name of a 16-bit type.
    text.m_pText = reinterpret_cast<const uint16_t*>(said.c_str());
    const struct {
        uint16_t message;
        int kind, answer;
    } cases[] = {{0x266C, 0, 0}, {0x266D, 1, 0}, {0x266E, 2, 0}, {0x266F, 3, 5}, {0x2670, 4, 3},
                 {0x2671, 5, 5}, {0x2672, 6, 2}, {0x2673, 2, 1}, {0x2674, 3, 6}, {0x2675, 4, 1},
                 {0x2676, 5, 6}, {0x2677, 6, 3}, {0x2678, 5, 1}, {0x2679, 6, 4}};
    for (const auto& c : cases) {
        m_Box.m_Shown.clear();
        // An answer of 0 means the message was consumed and 1 that it was left to others, as the
        // check past the table shows.
        EXPECT_EQ(m_Manager.HandleMessage(c.message, &text), 0) << std::hex << c.message << ": consumed";
        // A fatal check, because the next line reads the first entry and an empty list has none.
        ASSERT_EQ(m_Box.m_Shown.size(), 1u) << std::hex << c.message;
        const RecordingBox::Shown& shown = m_Box.m_Shown[0];
        EXPECT_EQ(shown.text, said) << std::hex << c.message;
        EXPECT_EQ(shown.kind, c.kind) << std::hex << c.message;
        EXPECT_EQ(shown.answer, c.answer) << std::hex << c.message;
        EXPECT_EQ(shown.scale, 1.0f);
        EXPECT_EQ(shown.timeOut, -1.0f);
        EXPECT_TRUE(shown.lock);

        m_Box.m_Shown.clear();
        // A message that comes without a text object is still consumed, but there is nothing to
        // show and the box is not opened.
        EXPECT_EQ(m_Manager.HandleMessage(c.message, nullptr), 0);
        EXPECT_TRUE(m_Box.m_Shown.empty()) << std::hex << c.message << ": no text, no box";
    }
    m_Box.m_Shown.clear();
    // One number below the table the message is consumed as well, yet it shows no box. The
    // emptiness check after the next message covers both ends.
    EXPECT_EQ(m_Manager.HandleMessage(0x266B, &text), 0);
    EXPECT_EQ(m_Manager.HandleMessage(0x267A, &text), 1) << "past the table: not the common layer's";
    EXPECT_TRUE(m_Box.m_Shown.empty());
}

// The box text goes through a buffer of kMessageTextCapacity units that must also hold the closing
// zero, so at most one unit less than the capacity arrives.
TEST_F(CommonGameManagerTest, ATextLongerThanTheBoxBufferIsCutToIt) {
    LoadLanguage();
    std::u16string said(1500, u'x');
    // Runs through a to z and begins again at index 26, so text taken from the wrong place would
    // not match. A string of one repeated letter would hide that. The 1500 units must stay longer
    // than the buffer, or nothing would be cut.
    for (size_t i = 0; i < said.size(); ++i) said[i] = static_cast<char16_t>(u'a' + i % 26);
    CKLocText text;
    text.m_pText = reinterpret_cast<const uint16_t*>(said.c_str());
    m_Manager.HandleMessage(0x266C, &text);
    ASSERT_EQ(m_Box.m_Shown.size(), 1u);
    EXPECT_EQ(m_Box.m_Shown[0].text, said.substr(0, CKCommonGameManager::kMessageTextCapacity - 1));
}

TEST_F(CommonGameManagerTest, TheButtonChosenInTheMessageBoxRaisesItsLevelEventBit) {
    const uint32_t kEventBits = CKCommonGameManager::FLAG_LEVEL_EVENTS_A | CKCommonGameManager::FLAG_LEVEL_EVENTS_B |
                                CKCommonGameManager::FLAG_LEVEL_EVENTS_C;
    // Buttons 0, 1 and 2 raise 0x10000 shifted left by the button number, so button 2 gives
    // 0x40000. Button 3 and -1 lie outside that range and raise nothing.
    const std::pair<int, uint32_t> cases[] = {{0, 0x10000u}, {1, 0x20000u}, {2, 0x40000u}, {3, 0u}, {-1, 0u}};
    for (const auto& [button, bits] : cases) {
        // Starting each row from one unrelated bit removes the event bit of the row before and
        // also shows that recording a choice leaves the other flags as they were.
        m_Manager.m_ui32Flags = CKCommonGameManager::FLAG_MENUS_PLAYER0;
        static_cast<CKMenuGameManagerInterface&>(m_Manager).RecordBoxChoice(button);
        EXPECT_EQ(m_Manager.m_ui32Flags & kEventBits, bits) << "button " << button;
        EXPECT_TRUE(m_Manager.m_ui32Flags & CKCommonGameManager::FLAG_MENUS_PLAYER0) << "other bits stay";
    }
}

TEST_F(CommonGameManagerTest, AStateChangeExitsTheOldStateThenEntersTheNew) {
    // A manager of its own, because the fixture's one was initialised with recording off.
    TestManager manager;
    manager.m_bRecordStates = true;
    manager.Init();
    Calls().clear();
    manager.ChangeMainState(3);
    manager.ChangeMainState(5);
    // The first change has no state to leave, so there is no exit entry and the old state is
    // passed as 255. The change from 3 to 5 runs the exit while 3 is still the current state, then
    // enters 5 and tells it that 3 came before.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"state3.1(255)", "state3.2(5)", "state5.1(3)"}));

    // A request waits for the next step, which applies it before the new state's update.
    Calls().clear();
    manager.RequestMainState(7);
    EXPECT_EQ(manager.GetMainState(), 5);
    EXPECT_TRUE(Calls().empty());
    manager.StepMainState();
    // One step does all three: state 5 is left for 7, state 7 is entered from 5, and state 7 then
    // gets its first update.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"state5.2(7)", "state7.1(5)", "state7.0(0)"}));
    // Once the step is over, the previous state is no longer 5: both fields hold the state the
    // step ended in, and the request slot is free again.
    EXPECT_EQ(manager.m_ui8PrevMainState, 7);
    EXPECT_EQ(manager.m_ui8MainStateAfterStep, 7);
    EXPECT_EQ(manager.m_ui8RequestedMainState, CKCommonGameManager::kNoState);

    // Asking for the state it is in leaves no request behind.
    Calls().clear();
    manager.RequestMainState(7);
    EXPECT_EQ(manager.m_ui8RequestedMainState, CKCommonGameManager::kNoState);
    manager.StepMainState();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"state7.0(0)"}));

    // A state without a handler is refused, not called through.
    manager.ChangeMainState(CKCommonGameManager::kMainStateCount);
    // kMainStateCount is one past the last index of the handler table, so accepting it would read
    // beyond the table. The refused change leaves state 7 in place.
    EXPECT_EQ(manager.GetMainState(), 7);
    manager.Shutdown();
}

TEST_F(CommonGameManagerTest, TheMenuMachineOpensTheNextMenuAndFollowsThePagesAnswers) {
    RecordingPage menu1("menu1"), menu2("menu2");
    m_Manager.m_apMenus[1] = &menu1;
    m_Manager.m_apMenus[2] = &menu2;
    // Puts the machine at rest first, so that opening menu 1 has a known previous menu, number 4.
    m_Manager.ChangeMenu(TestManager::kRest);
    EXPECT_FALSE(m_Manager.IsMenuOpen());
    EXPECT_FALSE(m_Manager.SwitchMenu()) << "an empty list opens nothing";

    // This only fills the next-menu list. The page is opened by SwitchMenu, and the answer 1 set
    // here keeps menu 1 open when it is stepped.
    m_Manager.SetNextMenu(1);
    menu1.m_ui8Answer = 1;
    EXPECT_TRUE(m_Manager.SwitchMenu());
    EXPECT_EQ(m_Manager.GetOpenMenu(), 1);
    EXPECT_EQ(m_Manager.m_ui8PrevMenu, TestManager::kRest);
    EXPECT_TRUE(m_Manager.IsMenuOpen());
    // With the open menu already last in the list there is nothing to switch to. Without this rule
    // the page would be opened anew whenever the list is looked at.
    EXPECT_FALSE(m_Manager.SwitchMenu()) << "the open menu is already the last entry";
    m_Manager.StepMenuState();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"menu1.OnFrame(1,4)", "menu1.OnFrame(0,0)"}));

    // The page's answer is the next menu: exit of the old page, enter of the new one.
    Calls().clear();
    menu1.m_ui8Answer = 2;
    menu2.m_ui8Answer = 2;
    m_Manager.StepMenuState();
    EXPECT_EQ(m_Manager.GetOpenMenu(), 2);
    // Within one step menu1 is updated and answers 2, is left with 2 as the coming menu, and menu2
    // is opened with 1 as the one before. The first update of menu2 waits for the next step.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"menu1.OnFrame(0,0)", "menu1.OnFrame(2,2)", "menu2.OnFrame(1,1)"}));

    // Back to rest: the rest state asks no page.
    Calls().clear();
    menu2.m_ui8Answer = TestManager::kRest;
    m_Manager.StepMenuState();
    EXPECT_EQ(m_Manager.GetOpenMenu(), TestManager::kRest);
    m_Manager.StepMenuState();
    // The second step adds no entry. The rest menu's number 4 lies past the four slots of the menu
    // table, so it must not be used to look up a page.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"menu2.OnFrame(0,0)", "menu2.OnFrame(2,4)"}));
}

// An object of class index I (category 2: a mechanism).
template <uint32_t I>
class Claimant : public CKObject {
public:
    uint32_t GetCategory() const override { return 2; }
    // The priority list holds class indices, so types that differ in nothing but their index are
    // enough to rank claimants against each other.
    uint32_t GetClassIndex() const override { return I; }
};
using ClassA = Claimant<1500>;
using ClassB = Claimant<1501>;
using ClassC = Claimant<1502>;
using ClassD = Claimant<1503>;

// A hero that turns down one particular object as its holder. While m_pRefused is null it accepts
// any real object.
class PickyHero : public FakeHero {
public:
    bool CanBeHeldBy(CKObject* a_pHolder, EHoldMode) override { return a_pHolder != m_pRefused; }
    CKObject* m_pRefused = nullptr;
};

TEST_F(CommonGameManagerTest, ClaimsFollowThePriorityListAndTheHerosHold) {
    // A before B; C and D are not listed.
    m_Manager.m_pClaimPriority = new int32_t[10]{1500, 1501};
    // The array has room for ten but only the first two entries count. It is allocated with new[]
    // and handed over: the test does not delete it.
    m_Manager.m_ui32ClaimPriorityCapacity = 10;
    m_Manager.m_ui32ClaimPriorityCount = 2;
    // Two objects of one class, to show that the rank belongs to the class: the second cannot take
    // the claim from the first.
    ClassA a, a2;
    ClassB b;
    ClassC c;
    ClassD d;
    int parameter = 0;

    EXPECT_TRUE(m_Manager.ClaimHero(&b, &parameter, 0)) << "no hero group: nothing to ask";
    EXPECT_EQ(m_Manager.GetClaim(0)->m_pParameter, &parameter);
    EXPECT_TRUE(m_Manager.ClaimHero(&a, nullptr, 0)) << "A comes before B";
    EXPECT_EQ(m_Manager.GetClaim(0)->m_pObject, &a);
    // B stands after A in the list, so the claim stays with A. The refused claims here change
    // nothing, as the check of the claim's object further down confirms.
    EXPECT_FALSE(m_Manager.ClaimHero(&b, nullptr, 0)) << "B comes after A";
    EXPECT_FALSE(m_Manager.ClaimHero(&a2, nullptr, 0)) << "the same class holds it already";
    EXPECT_FALSE(m_Manager.ClaimHero(&c, nullptr, 0)) << "an unlisted class never passes a listed one";
    EXPECT_EQ(m_Manager.GetClaim(0)->m_pObject, &a);
    EXPECT_EQ(m_Manager.GetClaim(1)->m_pObject, nullptr) << "each player has his own claim";

    m_Manager.ClearClaims();
    EXPECT_TRUE(m_Manager.ClaimHero(&c, nullptr, 1));
    EXPECT_TRUE(m_Manager.ClaimHero(&d, nullptr, 1)) << "neither listed: the newer one takes it";
    EXPECT_TRUE(m_Manager.ClaimHero(&b, nullptr, 1)) << "a listed class passes an unlisted one";
    // GetMaxPlayers answers 2, so players 0 and 1 exist and 2 is the first number outside.
    EXPECT_FALSE(m_Manager.ClaimHero(&a, nullptr, 2)) << "no such player";

    FakeHeroGroup group;
    PickyHero hero0, hero1;
    hero1.m_i32Player = 1;  // the second leader: player 1
    group.Add(&hero0);
    group.Add(&hero1);
    m_Manager.m_pHeroes = &group;
    // The claims made so far have to go, or their ranking would decide before the heroes' answers
    // matter.
    m_Manager.ClearClaims();
    // The claim slot is empty now, so the refusal of c can only come from the hero already being
    // held by d.
    hero0.m_pHolder = &d;
    EXPECT_FALSE(m_Manager.ClaimHero(&c, nullptr, 0)) << "the hero is held by another object";
    EXPECT_TRUE(m_Manager.ClaimHero(&d, nullptr, 0)) << "its own holder may claim it";
    hero1.m_pRefused = &c;
    EXPECT_FALSE(m_Manager.ClaimHero(&c, nullptr, 1)) << "the hero will not be held by it";
    EXPECT_TRUE(m_Manager.ClaimHero(&d, nullptr, 1));
    // The group and its heroes are locals, so the manager lets go of them before they are
    // destroyed.
    m_Manager.m_pHeroes = nullptr;
}

TEST_F(CommonGameManagerTest, ALastFramesClaimantIsTheUseTargetOfItsPlayersControllerForOneFrame) {
    ClassA a;
    ClassB b;
    // Starts at a value that is not the expected mode, so the check below proves GetUseTarget
    // wrote it.
    uint8_t ui8Mode = 99;
    ASSERT_TRUE(m_Manager.ClaimHero(&a, nullptr, 0));
    ASSERT_TRUE(m_Manager.ClaimHero(&b, nullptr, 1));
    EXPECT_EQ(m_Manager.GetUseTarget(0, &ui8Mode), nullptr) << "a claim is a use target once its frame is over";
    // The frame's end: the claims are kept as the targets, then cleared.
    m_Manager.KeepUseTargets(true);
    // The order matters: the claims are copied to the targets first. Cleared before that, they
    // would leave nothing to keep.
    m_Manager.ClearClaims();
    EXPECT_EQ(m_Manager.GetUseTarget(0, &ui8Mode), &a);
    EXPECT_EQ(ui8Mode, CKHeroInterface::HOLD_CONTEST) << "the claim asked the hero as for a contest";
    // The mode is optional: a null pointer asks for the target alone.
    EXPECT_EQ(m_Manager.GetUseTarget(1, nullptr), &b) << "each controller its own player's";
    EXPECT_EQ(m_Manager.GetUseTarget(200, &ui8Mode), nullptr) << "no such controller";
    // A frame without claims leaves no target; nor does a level's start.
    m_Manager.KeepUseTargets(true);
    EXPECT_EQ(m_Manager.GetUseTarget(0, &ui8Mode), nullptr);
    ASSERT_TRUE(m_Manager.ClaimHero(&a, nullptr, 0));
    m_Manager.KeepUseTargets(true);
    // The claim on a is still standing here, so a plain keep would give the same target again. The
    // argument false empties the targets regardless, as at a level's start.
    m_Manager.KeepUseTargets(false);
    EXPECT_EQ(m_Manager.GetUseTarget(0, &ui8Mode), nullptr);
}

TEST_F(CommonGameManagerTest, APulseIsSeenByItsQueryInTheFrameAfterOnly) {
    // The asking operand's selector names the pulse.
    CKQueryBinding pulse;
    pulse.m_ui32QueryId = CKCommonGameManager::kPulseQuery;
    // BindQuery answers 1 when it binds nothing and 0 when it has bound, the same sense as
    // HandleMessage.
    EXPECT_EQ(m_Manager.BindQuery(&pulse, 1), 1) << "only kind 0 binds";
    EXPECT_FALSE(pulse.IsBound());
    EXPECT_EQ(m_Manager.BindQuery(&pulse, 0), 0);
    auto Ended = [&](uint32_t a_ui32Pulse) { return pulse.Evaluate(&m_Manager, a_ui32Pulse); };

    // The pulse number is the second argument less 8, so raising 10 gives pulse 2. That number is
    // also what the query is asked about.
    EXPECT_EQ(m_Manager.RaisePulse(0, 10), 2);
    EXPECT_FALSE(Ended(2)) << "the frame it is raised";
    m_Manager.EndPulses();
    EXPECT_TRUE(Ended(2)) << "the frame after";
    EXPECT_FALSE(Ended(3));
    EXPECT_FALSE(Ended(8));
    m_Manager.EndPulses();
    EXPECT_FALSE(Ended(2)) << "two frames after";

    // Raised two frames running, it has not ended yet.
    m_Manager.RaisePulse(0, 10);
    m_Manager.EndPulses();
    m_Manager.RaisePulse(0, 10);
    // The query is true only for a pulse raised in the last frame and not in this one. Raised
    // again here, pulse 2 is still going on.
    EXPECT_FALSE(Ended(2));

    // Two frame ends are needed to clear the ground: after the first, pulse 2 would count as just
    // ended.
    m_Manager.EndPulses();
    m_Manager.EndPulses();
    // The returned number does not tell whether the pulse counts. Status 1 still gives 2, and 16
    // gives 8, which is out of range, while 7 gives -1. None of the three is seen by a query.
    EXPECT_EQ(m_Manager.RaisePulse(1, 10), 2);
    EXPECT_EQ(m_Manager.RaisePulse(0, 16), 8);
    EXPECT_EQ(m_Manager.RaisePulse(0, 7), -1);
    m_Manager.EndPulses();
    for (uint32_t i = 0; i < CKCommonGameManager::kPulseCount; ++i)
        EXPECT_FALSE(Ended(i)) << "pulse " << i << ": only status 0 and pulses 8 to 15 count";

    CKQueryBinding getter;
    getter.m_ui32QueryId = CKCommonGameManager::kNoValueQuery;
    EXPECT_EQ(m_Manager.BindQuery(&getter, 0), 0);
    EXPECT_EQ(getter.GetInt(&m_Manager, 0), -1);
    getter.m_ui32QueryId = 1102;
    // The getter of the previous binding is removed first, so that IsBound tells about this call
    // alone: an id the manager does not answer leaves the binding empty.
    getter.m_pfnGetter = nullptr;
    m_Manager.BindQuery(&getter, 0);
    EXPECT_FALSE(getter.IsBound());
}

// Notes the two calls and does nothing else, so a test can tell a state that is applied with its
// rewards from one that is only applied.
class RecordingState : public CKGameState {
public:
    void Apply() override { Calls().push_back("Apply"); }
    void GrantRewards() override { Calls().push_back("GrantRewards"); }
};

TEST_F(CommonGameManagerTest, AGameStateIsAppliedOnlyByAnIndexOfTheList) {
    RecordingState state;
    m_Manager.m_pGameStates = new CKGameState*[1]{&state};
    m_Manager.m_ui32GameStateCapacity = m_Manager.m_ui32GameStateCount = 1;
    // With one state in the list, index 1 is the first outside it and 0xFFFFFFFF is what -1
    // becomes as an unsigned number. Both are refused before any state is touched.
    EXPECT_FALSE(m_Manager.ApplyGameState(1));
    EXPECT_FALSE(m_Manager.ApplyGameState(0xFFFFFFFFu));
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(m_Manager.ApplyGameState(0));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Apply", "GrantRewards"}));
}

class FrontEndStructure : public CTestGameStructure {
public:
    // Opens the base class's level list to the test. The list holds pointers, so the levels are
    // declared before the structure and outlive it.
    void AddLevel(CKGameLevel* a_pLevel) { m_GameLevels.Append(a_pLevel); }
};

TEST_F(CommonGameManagerTest, TheFrontEndLevelOpensItsMenusAtOnceAfterAGame) {
    // The loaded level is the one whose identifier starts with 7.
    CKLevel level;
    ByteWriter record;
    // The sixth value is the first word of the level's identifier. It is matched with the 7 given
    // to frontEnd below, while the other level has 8.
    record.U32(0).U32(0).I32(0).U8(0).U32(0).U32(7).U32(0).U32(0).U32(0);  // no sectors
    CKMemoryBuffer buffer;
    buffer.Attach(record.bytes.data(), static_cast<uint32_t>(record.bytes.size()));
    CKMemoryStream stream;
    stream.SetAccess(CKStream::ACCESS_READ);
    ASSERT_TRUE(stream.Open(&buffer, 0, 0));
    level.Load(&stream, 0);
    ASSERT_FALSE(stream.HasReadError());
    stream.Close();
    CKLevel* pOldLevel = CKYellowPages::GetLevel();
    CKYellowPages::SetLevel(&level);
    CKGameLevel frontEnd, other;
    frontEnd.m_LevelId.m_aui32Words[0] = 7;
    frontEnd.m_i32LevelNumber = 3;
    other.m_LevelId.m_aui32Words[0] = 8;
    FrontEndStructure structure;
    structure.AddLevel(&frontEnd);
    structure.AddLevel(&other);
    // The structure the manager came with is kept and put back at the end, because the one used
    // here is a local.
    CKGameStructure* pOwnStructure = m_Manager.m_pGameStructure;
    m_Manager.m_pGameStructure = &structure;
    m_Manager.m_pFrontEndLevel = &frontEnd;
    RecordingPage menu1("menu1"), display0("display0");
    m_Manager.m_apMenus[1] = &menu1;
    m_Manager.m_apDisplays[0] = &display0;

    m_Manager.ResetToInitial();
    EXPECT_EQ(m_Manager.GetMainState(), CKCommonGameManager::MAIN_IDLE) << "a first start: the start-up sequence";
    EXPECT_EQ(m_Manager.GetOpenMenu(), TestManager::kRest);
    EXPECT_EQ(m_Manager.m_ui32NextMenuCount, 1u);
    EXPECT_EQ(m_Manager.m_NextMenus[0], TestManager::kRest);
    // The reset reopens the menu page but not the display page, although both are in their tables.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"menu1.Reopen"}));
    EXPECT_TRUE(m_Manager.m_ui32Flags & CKCommonGameManager::FLAG_MENUS_PLAYER0);
    EXPECT_FALSE(m_Manager.m_ui32Flags & CKCommonGameManager::FLAG_MENUS_PLAYER1);

    // Nothing is loaded here. The call only leaves a request for level 3, the front end's number,
    // at sector 0, and the next reset sees that a game came before.
    m_Manager.ReturnToFrontEnd();
    EXPECT_EQ(m_Manager.m_i32LevelChange, 1);
    EXPECT_EQ(m_Manager.GetNextLevel(), 3);
    EXPECT_EQ(m_Manager.GetNextSector(), 0);
    m_Manager.ResetToInitial();
    EXPECT_EQ(m_Manager.GetMainState(), CKCommonGameManager::MAIN_FRONT_END) << "after a game: the menus at once";

    // The loaded level keeps its identifier 7, so naming the level with 8 as the front end makes
    // the loaded one an ordinary level.
    m_Manager.m_pFrontEndLevel = &other;
    m_Manager.ResetToInitial();
    EXPECT_EQ(m_Manager.GetMainState(), CKCommonGameManager::MAIN_PLAY) << "any other level is played";

    // Leaving the level closes every page and idles.
    Calls().clear();
    m_Manager.StopRunning();
    EXPECT_EQ(m_Manager.GetMainState(), CKCommonGameManager::MAIN_IDLE);
    // Both tables are cleared, the menus before the displays.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"menu1.Clear", "display0.Clear"}));

    m_Manager.m_pGameStructure = pOwnStructure;
    CKYellowPages::SetLevel(pOldLevel);
}

TEST_F(CommonGameManagerTest, HeroHelpersAnswerNeutrallyWithoutAHeroGroup) {
    EXPECT_EQ(m_Manager.GetCameraTarget(), nullptr);
    // Without heroes these helpers give a zero vector and not a null pointer, so a caller can read
    // the position without testing it first.
    for (const CVector3* p : {m_Manager.GetCameraTargetPosition(), m_Manager.GetLeaderPosition(),
                              m_Manager.GetCameraTargetVector(), m_Manager.GetLeaderFrontPoint()}) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->x, 0.0f);
        EXPECT_EQ(p->y, 0.0f);
        EXPECT_EQ(p->z, 0.0f);
    }
    EXPECT_EQ(m_Manager.GetPlayerCount(), 1);
    EXPECT_FALSE(m_Manager.IsHeroInputFrozen());
    EXPECT_EQ(m_Manager.GetHeroHoldMask(), 0u);
    // The setters find no group and do nothing. The input still reads as not frozen afterwards, so
    // the value is not stored for later.
    m_Manager.SetHeroInputFrozen(true);
    m_Manager.SetHeroHoldMask(0xFFu);
    m_Manager.SetAllHeroesHold(true);
    EXPECT_FALSE(m_Manager.IsHeroInputFrozen());

    // With a group the leader answers.
    FakeHeroGroup group;
    FakeHero hero(CVector3{1.0f, 2.0f, 3.0f});
    group.Add(&hero);
    m_Manager.m_pHeroes = &group;
    EXPECT_EQ(m_Manager.GetLeaderPosition()->z, 3.0f);
    EXPECT_EQ(m_Manager.GetLeaderFrontPoint()->x, 1.0f);
    m_Manager.m_pHeroes = nullptr;
}

TEST_F(CommonGameManagerTest, PagesSeeTheMenuPlayersPointerFlagsAndTheSectorsOfTheirMovies) {
    CKMenuGameManagerInterface* pPages = &m_Manager;
    m_Manager.m_ui32Flags = CKCommonGameManager::FLAG_MENUS_PLAYER1;
    EXPECT_FALSE(pPages->IsMenuPlayer(0));
    EXPECT_TRUE(pPages->IsMenuPlayer(1));
    EXPECT_FALSE(pPages->IsMenuPlayer(2));
    pPages->SetPlayerReadyFlag(3, true);
    // The mask covers both players' pointer bits, so this also proves that player 0's bit stayed
    // clear.
    EXPECT_EQ(m_Manager.m_ui32Flags & 0x1800u, CKCommonGameManager::FLAG_POINTER1_TAKEN) << "player 3 counts as 1";
    EXPECT_TRUE(pPages->IsPlayerReadyFlag(1));
    EXPECT_FALSE(pPages->IsPlayerReadyFlag(0));
    pPages->SetPlayerReadyFlag(1, false);
    EXPECT_FALSE(pPages->IsPlayerReadyFlag(1));
    // The page gets the address of the manager's own record, so what it writes there is seen by
    // the manager.
    EXPECT_EQ(pPages->GetPointerPositionRecord(1), &m_Manager.m_PointerPositions[1]);
    // An object of another class in the sprite slot is answered with null, so a page never treats
    // it as a sprite.
    CKSector notASprite;
    m_Manager.m_pPointerSprites[0] = &notASprite;
    EXPECT_EQ(pPages->GetPointerSprite(0), nullptr);
    m_Manager.m_pPointerSprites[0] = nullptr;
    EXPECT_FALSE(pPages->IsAnyMenuInputDown()) << "no input manager";
    m_Manager.SetNextMenu(1);
    pPages->SetNextMenu(3);
    // Setting the next menu replaces the list: the earlier entry 1 is gone and the count remains
    // one.
    EXPECT_EQ(m_Manager.m_ui32NextMenuCount, 1u);
    EXPECT_EQ(m_Manager.m_NextMenus[0], 3);

    // Only the display pages whose movie plays in the sector follow it.
    CKSector sector3, sector5;
    sector3.m_i16Index = 3;
    sector5.m_i16Index = 5;
    CKFlashUI movie3, movie5;
    movie3.m_pSector = &sector3;
    movie5.m_pSector = &sector5;
    RecordingPage inSector("display0"), elsewhere("display1"), without("display2");
    // The sector is found through the page's movie. The third page has no movie, and it has to be
    // passed over without following its null pointer.
    inSector.m_pFlashUI = &movie3;
    elsewhere.m_pFlashUI = &movie5;
    m_Manager.m_apDisplays[0] = &inSector;
    m_Manager.m_apDisplays[1] = &elsewhere;
    m_Manager.m_apDisplays[2] = &without;
    m_Manager.ActivateIf(3);
    m_Manager.DeactivateIf(3);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"display0.Reopen", "display0.Clear"}));
    // The loop takes each slot by reference, since a copy would leave the table pointing at the
    // local pages.
    for (CKMenuBase*& rDisplay : m_Manager.m_apDisplays) rDisplay = nullptr;
}

}  // namespace common_manager_test

namespace common_manager_test {

TEST_F(CommonGameManagerTest, AButtonsSpawnPointStaysInTheCurrentLevelGoesToAnotherOrReloadsFromTheProfile) {
    CTestGameStructure structure;
    m_Manager.m_pGameStructure = &structure;
    m_Manager.m_i32CurrentLevel = 3;
    CKGameLevel thisLevel, otherLevel;
    thisLevel.m_i32LevelNumber = 3;
    otherLevel.m_i32LevelNumber = 5;
    CKGameSpawnPoint here, there;
    here.m_pGameLevel = &thisLevel;
    here.m_i32Sector = 1;
    there.m_pGameLevel = &otherLevel;
    there.m_i32Sector = 2;
    // Reads what the manager answers while no level is asked for, so the check below does not
    // depend on the number used for that.
    const int32_t i32NoLevel = m_Manager.GetNextLevel();

    // The spawn point's level number 3 is the current level, so only the current spawn point
    // changes.
    m_Manager.EnterSpawnPoint(&here);
    EXPECT_EQ(structure.GetCurrentSpawnPoint(), &here);
    EXPECT_EQ(m_Manager.GetNextLevel(), i32NoLevel) << "the current level is not loaded again";

    m_Manager.EnterSpawnPoint(&there);
    EXPECT_EQ(structure.GetCurrentSpawnPoint(), &there);
    EXPECT_EQ(m_Manager.GetNextLevel(), 5);
    EXPECT_EQ(m_Manager.GetNextSector(), 2);

    // Null: the profile's progress is put back and the current spawn point's level loads.
    RecordingState state;
    CKY6Player player;
    player.m_pGameState = &state;
    m_Manager.m_pCurrentPlayer = &player;
    // Puts the spawn point back to level 3. After the step above it would otherwise be the one in
    // level 5.
    structure.SetCurrentSpawnPoint(&here);
    m_Manager.EnterSpawnPoint(nullptr);
    // Only Apply is called: putting the progress back does not grant its rewards again. The level
    // is then asked for although it is the current one, which a spawn point of the same level
    // would not do.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Apply"}));
    EXPECT_EQ(m_Manager.GetNextLevel(), 3);
    EXPECT_EQ(m_Manager.GetNextSector(), 1);
    m_Manager.m_pCurrentPlayer = nullptr;
    player.m_pGameState = nullptr;
    m_Manager.m_pGameStructure = nullptr;
}

TEST_F(CommonGameManagerTest, TheWidgetsSeeTheEditedSettingsInTheirStoredLayoutAndTheSpeakerTexts) {
    m_Manager.m_EditedSettings.m_i32SpeakerIndex = 3;
    m_Manager.m_EditedSettings.m_fMusicVolume = 0.25f;
    uint8_t aui8Block[CKMenuGameManagerInterface::kSettingsBlockSize];
    CKMenuGameManagerInterface& rPages = m_Manager;
    ASSERT_TRUE(rPages.GetEditedSettings(aui8Block));
    // The speaker index sits at byte 8 of the block and the music volume in bytes 24 to 27. The
    // widgets read by these offsets, so the layout has to stay fixed.
    EXPECT_EQ(aui8Block[8], 3);
    const uint8_t aui8Quarter[4] = {0x00, 0x00, 0x80, 0x3E};  // 0.25f, little-endian
    EXPECT_EQ(std::vector<uint8_t>(aui8Block + 24, aui8Block + 28), std::vector<uint8_t>(aui8Quarter, aui8Quarter + 4));
    aui8Block[28] = 1;  // vibration
    // The four bytes from 44 form 0x3F000000 with the lowest byte first, which is 0.5f. That value
    // is exact in binary, so it can be compared without a tolerance.
    aui8Block[44 + 3] = 0x3F;
    aui8Block[44 + 2] = 0x00;  // gamma 0.5f
    aui8Block[44 + 1] = 0x00;
    aui8Block[44] = 0x00;
    rPages.SetEditedSettings(aui8Block);
    EXPECT_EQ(m_Manager.m_EditedSettings.m_bVibration, 1);
    EXPECT_EQ(m_Manager.m_EditedSettings.m_fGamma, 0.5f);
    EXPECT_EQ(m_Manager.m_AppliedSettings.m_bVibration, 0) << "only the edited block changes";

    // The speaker texts follow the speaker table: indices 2 and 3 swap their texts.
    CKLocText texts[6];
    CKObject* apTexts[6];
    for (int i = 0; i < 6; ++i) apTexts[i] = &texts[i];
    CKLocTextAccessor accessor;
    accessor.m_ppTexts = apTexts;
    accessor.m_ui32Count = 6;
    m_Manager.m_pTexts = &accessor;
    const int expected[6] = {0, 1, 3, 2, 4, 5};
    // Mode 2 gives text 3 and mode 3 gives text 2, while the other four keep their own number.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(rPages.GetSpeakerModeText(i), &texts[expected[i]]) << i;
    EXPECT_EQ(rPages.GetSpeakerModeText(6), nullptr);
    EXPECT_EQ(rPages.GetSpeakerModeText(-1), nullptr);
    // With two texts left, mode 2 leads to text 3, which is past the end. The check has to be made
    // on the number after the swap.
    accessor.m_ui32Count = 2;
    EXPECT_EQ(rPages.GetSpeakerModeText(2), nullptr) << "a text past the list";
    // The array is a local that the accessor merely points at, so the accessor lets go of it
    // before either is destroyed.
    accessor.m_ppTexts = nullptr;
    accessor.m_ui32Count = 0;
    m_Manager.m_pTexts = nullptr;
}

}  // namespace common_manager_test
