// The game manager's input map: actions of the players on the commands of its own action
// map, the binding descriptors, the rebinding and redirection tests the input manager
// asks, the hero action queries, the menu key test and the control schemes.
#include <gtest/gtest.h>

#include "core/objects/CKYellowPages.h"
#include "core/runtime/CoreUtilities.h"
#include "devices/input/bindings/CKActionMap.h"
#include "devices/input/CKInput.h"
#include "devices/input/bindings/CKInputBinding.h"
#include "devices/input/bindings/CKInputMapping.h"
#include "game/manager/CKY6GameManager.h"
#include "support/devices/InputFakes.h"
#include "writers/devices/InputRecords.h"

using namespace testdata;

// Named, so that the batch this file is compiled with cannot meet its helpers.
namespace input_map_test {

// "IKCommonGameManager": 92 commands (two blocks of 44, then two actions per player), on
// keys 0 to 91; "Flash Manager": 40 commands (two blocks of 20), on keys 92 to 131; and
// one pad-only command in the menu map, past the blocks.
constexpr uint8_t kGameCommands = 92, kMenuCommands = 40, kMenuKey = kGameCommands;
constexpr uint8_t kPadOnlyCommand = kMenuCommands;
// Command 91 has a threshold filter.
constexpr uint8_t kFilteredCommand = 91, kFilterThreshold = 100;

InputMappingSpec MapSpec() {
    InputMappingSpec spec;
    spec.keyboards = 1;
    spec.pads = 1;
    spec.mapHashes = {HashString("IKCommonGameManager"), HashString("Flash Manager")};
    for (uint8_t c = 0; c < kGameCommands; ++c) {
        InputBindingSpec binding = InputBindingSpec().Alt(1, kInputKeyboard, c).Alt(2, kInputPad, 8).Continuous();
        if (c == kFilteredCommand) binding.Threshold(kFilterThreshold, 0, 255, 0);
        spec.bindings.push_back(binding);
    }
    for (uint8_t c = 0; c < kMenuCommands; ++c)
        spec.bindings.push_back(
            InputBindingSpec().Alt(1, kInputKeyboard, uint8_t(kMenuKey + c)).Alt(2, kInputPad, 9).Continuous());
    spec.bindings.push_back(InputBindingSpec().Alt(0, kInputPad, 10).Continuous());
    spec.mapCounts =
        std::vector<std::pair<uint8_t, uint8_t>>{{kGameCommands, 0}, {uint8_t(kMenuCommands + 1), 0}};
    return spec;
}

class GameManagerInputMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        CKInput::SetDeviceFactory(&m_Factory);
        ASSERT_EQ(m_Input.Init(nullptr), 1);
        inputtest::BytesStream stream(InputMappingBytes(MapSpec()));
        ASSERT_EQ(m_Input.Load(stream.Get(), 1), 1);
        CKYellowPages::SetInput(&m_Input);
        m_Input.SetControlScheme(1);  // every binding shows its key
        m_Game.Init();
        m_Game.AfterLoad(1);
        m_pGameMap = m_Input.GetActionMap(0, 0);
        m_pMenuMap = m_Input.GetActionMap(1, 0);
        ASSERT_NE(m_pGameMap, nullptr);
        ASSERT_NE(m_pMenuMap, nullptr);
        m_Game.m_pActionMap = m_pGameMap;
    }
    void TearDown() override {
        m_Game.m_pActionMap = nullptr;
        m_Game.Shutdown();
        CKYellowPages::SetInput(nullptr);
        m_Input.PreUnload();
        m_Input.Shutdown();
        CKInput::SetDeviceFactory(nullptr);
    }
    // Holds these keys (releasing every other) for one input frame.
    void Hold(std::initializer_list<uint8_t> a_Keys) {
        for (uint8_t k = 0; k < CKInputKeyboardBase::kKeyCount; ++k) m_Input.OnKeyMessage(k, 0, 0);
        for (uint8_t k : a_Keys) m_Input.OnKeyMessage(k, 0, 1);
        m_Timer.At(m_fTime += 0.1f);
        m_Input.BeginFrame(&m_Timer);
    }
    CKInputMapping* MappingOf(CKActionMap* a_pMap, uint32_t a_ui32Command) {
        CKInputBinding* pBinding = a_pMap->GetCommandBinding(a_ui32Command);
        return pBinding ? pBinding->GetMapping() : nullptr;
    }

    inputtest::FakeFactory m_Factory;
    CKInput m_Input;
    inputtest::SetTimer m_Timer;
    float m_fTime = 0.0f;
    CKY6GameManager m_Game;
    CKActionMap* m_pGameMap = nullptr;
    CKActionMap* m_pMenuMap = nullptr;
};

TEST_F(GameManagerInputMapTest, ActionsReadTheirPlayersCommand) {
    // Command held -> which actions of which players see it down.
    const struct {
        uint8_t command;
        int32_t action;
        int player;
    } cases[] = {
        {47, 3, 1}, {91, 45, 1}, {88, 44, 0}, {89, 45, 0}, {90, 44, 1}, {0, 0, 0}, {43, 43, 0}, {87, 43, 1},
    };
    for (const auto& c : cases) {
        Hold({c.command});
        for (int iPlayer = 0; iPlayer < 2; ++iPlayer)
            for (int32_t i32Action = 0; i32Action < 46; ++i32Action) {
                const bool bDown = i32Action == c.action && iPlayer == c.player;
                EXPECT_EQ(m_Game.IsActionDown(i32Action, iPlayer), bDown ? 255 : 0)
                    << "command " << int(c.command) << ": action " << i32Action << " of player " << iPlayer;
            }
    }
    EXPECT_EQ(m_Game.GetActionsPerPlayer(), 44);
    EXPECT_STREQ(m_Game.GetInputMapName(), "IKCommonGameManager");
    EXPECT_EQ(m_Game.IsActionDown(-1, 0), 0);
    EXPECT_EQ(m_Game.IsActionDown(3, -1), 0);

    // The filter's judgement and the hold time of the same command.
    Hold({kFilteredCommand});
    EXPECT_TRUE(m_Game.WasActionTriggered(45, 1));
    EXPECT_FALSE(m_Game.WasActionTriggered(44, 1)) << "a command without filter has no trigger test";
    EXPECT_NEAR(m_Game.GetActionValue(45, 1), 0.1f, 1e-4f);
    Hold({kFilteredCommand});
    EXPECT_NEAR(m_Game.GetActionValue(45, 1), 0.2f, 1e-4f);
    Hold({});
    EXPECT_FALSE(m_Game.WasActionTriggered(45, 1));
    EXPECT_EQ(m_Game.GetActionValue(45, 1), 0.0f);

    // Without the map nothing is down.
    Hold({47});
    m_Game.m_pActionMap = nullptr;
    EXPECT_EQ(m_Game.IsActionDown(3, 1), 0);
    EXPECT_FALSE(m_Game.WasActionTriggered(3, 1));
}

TEST_F(GameManagerInputMapTest, OnlyTheFirstEightCommandsHaveActions) {
    const struct {
        int32_t command;
        uint8_t action;
    } cases[] = {{0, 10}, {3, 13}, {7, 17}, {8, 255}, {-1, 255}, {44, 255}};
    for (const auto& c : cases) EXPECT_EQ(m_Game.GetActionForCommand(c.command), c.action) << c.command;
}

TEST_F(GameManagerInputMapTest, BindingDescriptorsNameTheConfigurableCommandsInTheirOrder) {
    const int32_t aCommands[18] = {2, 3, 5, 4, 6, 7, 8, 9, 1, 0, 12, 13, 10, 11, 16, 17, 14, 15};
    for (int i = 0; i < 36; ++i) {
        const int32_t i32Command = aCommands[i % 18] + 44 * (i / 18);
        EXPECT_EQ(m_Game.GetEntryBinding(i), m_pGameMap->GetCommandBinding(uint32_t(i32Command))) << "entry " << i;
        ASSERT_EQ(m_Game.m_Bindings[i].m_ui32Count, 1u);
        const auto* pRecord = static_cast<const CKCommonGameManager::SBindingRecord*>(m_Game.m_Bindings[i].m_pData);
        EXPECT_EQ(pRecord->m_i32Command, i32Command);
        EXPECT_EQ(pRecord->m_i32Map, 0);
        EXPECT_EQ(pRecord->m_i32Entry, 0);
    }
    EXPECT_EQ(m_Game.GetEntryBinding(36), nullptr);
    EXPECT_EQ(m_Game.GetEntryBinding(-1), nullptr);
}

TEST_F(GameManagerInputMapTest, RedirectionMovesAnIndexIntoThePlayersBlockOfTheManagersOrTheMenuMap) {
    const uint32_t kGame = HashString("IKCommonGameManager"), kMenu = HashString("Flash Manager");
    const struct {
        int kind;
        uint32_t hash;
        int32_t offset, index, expected;
    } cases[] = {
        {1, kGame, 0, 5, 49},  {0, kGame, 0, 49, 5}, {1, kGame, 0, 49, 49}, {0, kGame, 0, 5, 5},
        {1, kMenu, 0, 3, 23},  {0, kMenu, 0, 23, 3}, {1, kMenu, 0, 23, 23}, {0, kMenu, 0, 3, 3},
        {1, 12345u, 0, 3, 3},  {0, 12345u, 0, 50, 50},
        {1, kGame, 1, 5, 5},  // no such entry
        {2, kGame, 0, 5, 5},   // no such player
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m_Game.MapBindingToPlayer(c.kind, c.hash, c.offset, c.index), c.expected)
            << c.kind << " " << c.hash << " " << c.offset << " " << c.index;
        EXPECT_EQ(m_Game.RedirectCommand(c.kind, c.hash, c.offset, c.index), c.expected) << "the engine's name";
    }
    EXPECT_TRUE(m_Game.IsFlashMenuMap(kMenu, 0));
    EXPECT_TRUE(m_Game.IsMenuActionMap(kMenu, 0));
    EXPECT_FALSE(m_Game.IsFlashMenuMap(kGame, 0));
    EXPECT_FALSE(m_Game.IsFlashMenuMap(kMenu, 1));

    // A map that is not the manager's own keeps its indexes even under the manager's name.
    m_Game.m_pActionMap = nullptr;
    EXPECT_EQ(m_Game.MapBindingToPlayer(1, kGame, 0, 5), 5);
}

TEST_F(GameManagerInputMapTest, OnlyBindingsOfTheManagersMapBelongToAPlayer) {
    const struct {
        uint32_t command;
        bool first, second;
    } cases[] = {{3, true, false}, {43, true, false}, {44, false, true}, {91, false, true}};
    for (const auto& c : cases) {
        CKInputBinding* pBinding = m_pGameMap->GetCommandBinding(c.command);
        EXPECT_EQ(m_Game.CanRebind(0, m_pGameMap, pBinding), c.first) << c.command;
        EXPECT_EQ(m_Game.CanRebind(1, m_pGameMap, pBinding), c.second) << c.command;
        EXPECT_EQ(m_Game.AcceptsControlSwap(0, m_pGameMap, pBinding), c.first) << "the engine's name";
    }
    CKInputBinding* pMenuBinding = m_pMenuMap->GetCommandBinding(3);
    for (int iKind = 0; iKind < 2; ++iKind) {
        EXPECT_FALSE(m_Game.CanRebind(iKind, m_pMenuMap, pMenuBinding)) << "another map, kind " << iKind;
        EXPECT_FALSE(m_Game.CanRebind(iKind, m_pGameMap, pMenuBinding)) << "a binding the map lacks, kind " << iKind;
    }
    m_Game.m_pActionMap = nullptr;
    EXPECT_FALSE(m_Game.CanRebind(0, m_pGameMap, m_pGameMap->GetCommandBinding(3)));
}

TEST_F(GameManagerInputMapTest, HeroActionsReadTheActionPlayersBlock) {
    for (uint8_t& rAction : m_Game.m_HeroActionTable) rAction = 255;
    m_Game.m_HeroActionTable[5] = 3;
    m_Game.m_ui8ActionPlayer = 1;
    Hold({47});
    EXPECT_EQ(m_Game.GetHeroActionState(5), 255);
    EXPECT_EQ(m_Game.GetHeroActionState(4), 0) << "entry 255: no action";
    EXPECT_EQ(m_Game.GetHeroActionState(9), 0) << "past the table";
    m_Game.m_ui8ActionA = 4;
    m_Game.m_ui8ActionB = 2;
    EXPECT_EQ(m_Game.GetHeroActionAState(1), 255);
    EXPECT_EQ(m_Game.GetHeroActionBState(3), 255);
    EXPECT_EQ(m_Game.GetHeroActionAState(0), 0);
    m_Game.m_ui8ActionA = 255;
    EXPECT_EQ(m_Game.GetHeroActionAState(1), 0) << "no A actions";
    m_Game.m_ui8ActionPlayer = 0;
    EXPECT_EQ(m_Game.GetHeroActionState(5), 0) << "player 0's command 3 is up";

    // An entry of 255 answers without the map; so does every entry without it.
    m_Game.m_ui8ActionPlayer = 1;
    m_Game.m_pActionMap = nullptr;
    EXPECT_EQ(m_Game.GetHeroActionState(4), 0);
    EXPECT_EQ(m_Game.GetHeroActionState(5), 0);
}

TEST_F(GameManagerInputMapTest, AMenuKeyDownIsAKeyOfTheMenuMap) {
    Hold({});
    EXPECT_FALSE(m_Game.IsAnyMenuInputDown());
    Hold({uint8_t(kMenuKey + 27)});
    EXPECT_TRUE(m_Game.IsAnyMenuInputDown()) << "the second player's block counts too";
    Hold({3});
    EXPECT_FALSE(m_Game.IsAnyMenuInputDown()) << "a key of the manager's map";
    // A key that only the user's alternative names counts as well.
    CKInputMapping* pMapping = MappingOf(m_pMenuMap, 6);
    ASSERT_NE(pMapping, nullptr);
    pMapping->MapControl(0, 140, &m_Input, CKInputMapping::kKeyboard, 3);
    Hold({140});
    EXPECT_TRUE(m_Game.IsAnyMenuInputDown());
    CKYellowPages::SetInput(nullptr);
    EXPECT_FALSE(m_Game.IsAnyMenuInputDown()) << "no input manager";
}

// What asks the sequences to skip a line: the skip command of the player's menu block.
TEST_F(GameManagerInputMapTest, ThePlayersCommandStateIsItsMenuSkipCommand) {
    const struct {
        uint8_t key;
        uint8_t player0, player1;
    } cases[] = {
        {uint8_t(kMenuKey + 14), 255, 0}, {uint8_t(kMenuKey + 34), 0, 255}, {uint8_t(kMenuKey + 13), 0, 0}, {14, 0, 0},
    };
    for (const auto& c : cases) {
        Hold({c.key});
        EXPECT_EQ(m_Game.GetPlayerCommandState(0), c.player0) << "key " << int(c.key);
        EXPECT_EQ(m_Game.GetPlayerCommandState(1), c.player1) << "key " << int(c.key);
        EXPECT_EQ(m_Game.GetPlayerCommandState(2), 0);
        EXPECT_EQ(m_Game.GetPlayerCommandState(-1), 0);
    }
    CKYellowPages::SetInput(nullptr);
    Hold({uint8_t(kMenuKey + 14)});
    EXPECT_EQ(m_Game.GetPlayerCommandState(0), 0) << "no input manager";
}

TEST_F(GameManagerInputMapTest, ResettingAPlayersControlsBringsBackTheDefaultKeysOfItsCommandsOnly) {
    // Every configurable command of both players gets a key of the player's own.
    for (int i = 0; i < 36; ++i) {
        CKInputMapping* pMapping = m_Game.GetEntryBinding(i)->GetMapping();
        pMapping->MapControl(0, uint8_t(135 + i % 8), &m_Input, CKInputMapping::kKeyboard, 3);
        pMapping->CopyAlternative(4, 3);
    }
    m_Game.ResetPlayerControls(1);
    for (int i = 0; i < 36; ++i) {
        const CKInputMapping* pMapping = m_Game.GetEntryBinding(i)->GetMapping();
        const auto* pRecord = static_cast<const CKCommonGameManager::SBindingRecord*>(m_Game.m_Bindings[i].m_pData);
        const uint8_t ui8Own = uint8_t(135 + i % 8);
        const uint8_t ui8Expected = i >= 18 ? uint8_t(pRecord->m_i32Command) : ui8Own;
        EXPECT_EQ(pMapping->m_aui8Controls[3], ui8Expected) << "entry " << i;
        EXPECT_EQ(pMapping->m_aui8Controls[4], ui8Expected) << "entry " << i << ": a shown key follows";
    }
    m_Game.ResetPlayerControls(5);  // no such player: nothing, no fault
}

TEST_F(GameManagerInputMapTest, AControlSchemeShowsItsAlternativeOnThePlayersCommands) {
    // Scheme 2 (the pad alternative) for player 1: its 18 descriptors and its menu block.
    m_Game.SelectControlScheme(1, 2);
    for (int i = 0; i < 36; ++i) {
        const CKInputMapping* pMapping = m_Game.GetEntryBinding(i)->GetMapping();
        EXPECT_EQ(pMapping->m_ai32Kinds[4], i >= 18 ? CKInputMapping::kPad : CKInputMapping::kKeyboard) << "entry " << i;
    }
    for (uint32_t c = 0; c < kMenuCommands; ++c) {
        const CKInputMapping* pMapping = MappingOf(m_pMenuMap, c);
        EXPECT_EQ(pMapping->m_ai32Kinds[4], c >= 20 ? CKInputMapping::kPad : CKInputMapping::kKeyboard) << c;
    }
    // Scheme 0 switches only what the pad slot reports: a pad of no buttons and no
    // directional group, nothing.
    m_Game.SelectControlScheme(0, 0);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(m_Game.GetEntryBinding(i)->GetMapping()->m_ai32Kinds[4], CKInputMapping::kKeyboard) << i;
    // Scheme 1 takes player 1 back to the keys.
    m_Game.SelectControlScheme(1, 1);
    for (int i = 18; i < 36; ++i)
        EXPECT_EQ(m_Game.GetEntryBinding(i)->GetMapping()->m_ai32Kinds[4], CKInputMapping::kKeyboard) << i;
}

TEST_F(GameManagerInputMapTest, TheInputSchemeReachesEveryBindingAndFollowsTheSettings) {
    // Scheme 2 (the pads'), unlike a player's scheme, shows on commands no descriptor names.
    m_Game.SelectInputScheme(2);
    EXPECT_EQ(m_Input.GetControlScheme(), 2);
    for (uint32_t c = 0; c < kGameCommands; ++c) EXPECT_EQ(MappingOf(m_pGameMap, c)->m_ai32Kinds[4], CKInputMapping::kPad) << c;
    for (uint32_t c = 0; c < kMenuCommands; ++c) EXPECT_EQ(MappingOf(m_pMenuMap, c)->m_ai32Kinds[4], CKInputMapping::kPad) << c;

    // Resetting the pads shows the default controls (scheme 1) again.
    m_Game.ResetPadSettings();
    EXPECT_EQ(m_Input.GetControlScheme(), 1);
    for (uint32_t c = 0; c < kGameCommands; ++c)
        EXPECT_EQ(MappingOf(m_pGameMap, c)->m_ai32Kinds[4], CKInputMapping::kKeyboard) << c;

    // Settings read back at start-up show the players' own controls (scheme 3); applied
    // later, or without settings read back, they leave the input manager's scheme alone.
    struct Case {
        uint8_t state;
        int32_t savedLanguage;
        int32_t scheme;
    } cases[] = {
        {CKCommonGameManager::MAIN_PLAY, 0, 1},
        {CKCommonGameManager::MAIN_STARTUP, -1, 1},
        {CKCommonGameManager::MAIN_STARTUP, 0, 3},
    };
    for (const Case& c : cases) {
        m_Input.SetControlScheme(1);
        m_Game.m_MainStates.m_ui8Current = c.state;
        m_Game.m_i32SavedLanguage = c.savedLanguage;
        m_Game.ApplySettingsBlock(&m_Game.m_AppliedSettings, true);
        EXPECT_EQ(m_Input.GetControlScheme(), c.scheme) << "state " << int(c.state) << ", language " << c.savedLanguage;
    }
    m_Game.m_MainStates.m_ui8Current = CKCommonGameManager::kNoState;

    m_Input.SetControlScheme(1);
    CKYellowPages::SetInput(nullptr);
    m_Game.SelectInputScheme(2);  // no input manager: nothing, no fault
    EXPECT_EQ(m_Input.GetControlScheme(), 1);
}

}  // namespace input_map_test
