// Control capture for the key configuration page: arming, assigning, swapping with the
// command that had the control, and the game manager's refusals.
#include <gtest/gtest.h>

#include "core/runtime/CoreUtilities.h"
#include "devices/input/bindings/CKActionMap.h"
#include "devices/input/bindings/CKInputBinding.h"
#include "devices/input/bindings/CKInputMapping.h"
#include "support/core/FakeManagers.h"
#include "InputRig.h"

using namespace testdata;

namespace {

// The free key must not be bound by CaptureSpec, and neither may the key after it, which the first
// test also presses.
constexpr uint8_t kCaptureFirstKey = 10, kCaptureMenuKey = 30, kCaptureFreeKey = 60, kCapturePadButton = 8;
constexpr int kCaptureBlock = 4;  // commands per player in the game map

// Lets a control go only from a command of the same player in the game manager's own map.
class SwapGameManager : public FakeGameManager {
public:
    // Searches the map for the command that holds the binding and decides by its index: player 0
    // gives up commands 0 to 3, the other player 4 to 7. A foreign map, or a binding that no
    // command of the map holds, is refused.
    bool AcceptsControlSwap(int a_iPlayer, CKActionMap* a_pMap, CKInputBinding* a_pBinding) override {
        if (a_pMap != m_pOwnMap) return false;
        for (int c = a_pMap->m_ui8BindingCommandCount - 1; c >= 0; --c)
            if (a_pMap->GetCommandBinding(c) == a_pBinding) return a_iPlayer == 0 ? c < kCaptureBlock : c >= kCaptureBlock;
        return false;
    }
    // Not owned. It has to be set again for each new rig, because with another rig's map a swap
    // would be refused.
    CKActionMap* m_pOwnMap = nullptr;
};

// The game map: commands 0-7 on keys 10-17 (player 0 owns 0-3); the menu map: command 0 on
// key 30. Every binding shows its keyboard control.
InputMappingSpec CaptureSpec() {
    InputMappingSpec spec;
    spec.pads = 1;
    spec.mice = 1;
    spec.keyboards = 1;
    spec.padLabels = std::vector<int32_t>(24, 0);
    // The label is what a capture of this button reports as its control code, 508.
    spec.padLabels[kCapturePadButton] = 508;
    spec.mapHashes = {HashString("IKCommonGameManager"), HashString("Flash Manager")};
    // These become bindings 0 to 7 and the menu key below becomes binding 8, the index the last
    // case of the swap test looks at.
    for (uint8_t k = 0; k < 2 * kCaptureBlock; ++k) spec.bindings.push_back(InputBindingSpec().Alt(1, kInputKeyboard, kCaptureFirstKey + k));
    spec.bindings.push_back(InputBindingSpec().Alt(1, kInputKeyboard, kCaptureMenuKey));
    // Each pair counts binding commands and sequence commands; 8 and 1 together use up the nine
    // bindings.
    spec.mapCounts = std::vector<std::pair<uint8_t, uint8_t>>{{2 * kCaptureBlock, 0}, {1, 0}};
    return spec;
}

class InputCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With scheme 3 the displayed control, slot 4 of a mapping, follows the user's control in
        // slot 3, so a captured key shows up in both.
        m_Input.SetControlScheme(3);
        m_Game.m_pOwnMap = m_Input.GetActionMap(0, 0);
    }
    // One frame of the page: the devices are read, then the capture runs.
    std::pair<int32_t, int32_t> Capture(int a_iPlayer, int32_t a_i32Command, uint32_t a_ui32Map, bool a_bKeyboardOnly) {
        // Time moves on before the devices are read, so a key or button set before this call is
        // already visible to the capture in the same call.
        m_fTime += 0.1f;
        m_Rig.FrameAt(m_fTime);
        CKActionMap* pMap = m_Input.GetActionMap(a_ui32Map, 0);
        // No test expects -7, so a call that leaves a result unwritten fails the comparison.
        int32_t result[2] = {-7, -7};
        m_Input.CaptureControl(a_iPlayer, &a_i32Command, &pMap, 1, result, a_bKeyboardOnly);
        return {result[0], result[1]};
    }
    // The user's and the displayed key of a game map command.
    std::pair<int, int> Keys(uint32_t a_ui32Binding) {
        const CKInputMapping* pMapping = m_Input.GetBinding(a_ui32Binding)->GetMapping();
        return {pMapping->m_aui8Controls[3], pMapping->m_aui8Controls[4]};
    }
    // Arms the capture, then presses the key for one capture.
    std::pair<int32_t, int32_t> PressKey(int a_iPlayer, int32_t a_i32Command, uint32_t a_ui32Map, uint8_t a_ui8Key) {
        // The first capture has to see no control down, otherwise it does not arm and the key
        // pressed next is ignored. The key is still down on return, so a caller must release it
        // before the next arming.
        EXPECT_EQ(Capture(a_iPlayer, a_i32Command, a_ui32Map, true).first, 0);
        m_Rig.Key(a_ui8Key, true);
        return Capture(a_iPlayer, a_i32Command, a_ui32Map, true);
    }

    SwapGameManager m_Game;
    inputtest::FakeFactory m_Factory;
    // The rig receives pointers to the game manager and the factory, so it is declared after them
    // and destroyed before them.
    InputRig m_Rig{CaptureSpec(), &m_Game, &m_Factory};
    CKInput& m_Input = m_Rig.input;
    float m_fTime = 0.0f;
};

TEST_F(InputCaptureTest, AKeyHeldWhenThePageOpensIsOnlyTakenAfterItsReleaseOrTwoSeconds) {
    m_Rig.Key(kCaptureFreeKey, true);
    // Two frames with the key held give nothing. The frame after the release arms the capture, and
    // only a control that goes down after that is taken.
    EXPECT_EQ(Capture(0, 1, 0, true).first, 0);
    EXPECT_EQ(Capture(0, 1, 0, true).first, 0);
    m_Rig.Key(kCaptureFreeKey, false);
    EXPECT_EQ(Capture(0, 1, 0, true).first, 0);
    EXPECT_TRUE(m_Input.IsCaptureArmed());
    m_Rig.Key(kCaptureFreeKey + 1, true);
    // A keyboard control is reported as 2000 plus the key, here 2061. Taking it also ends the
    // armed state.
    EXPECT_EQ(Capture(0, 1, 0, true), (std::pair<int32_t, int32_t>{1, 2000 + kCaptureFreeKey + 1}));
    EXPECT_FALSE(m_Input.IsCaptureArmed());

    // Held on: 2 s of frames of 0.5 s, then it is taken anyway.
    int iFrames = 0;
    // Key 61 is still down from the capture above, so this capture for command 2 starts with a
    // held control and has to wait out the guard time.
    std::pair<int32_t, int32_t> result{0, -1};
    while (result.first == 0 && iFrames < 10) {
        m_fTime += 0.4f;  // with the 0.1 s of Capture, frames of 0.5 s
        result = Capture(0, 2, 0, true);
        ++iFrames;
    }
    EXPECT_EQ(iFrames, 5) << "four frames fill the guard time, the fifth takes the key";
    EXPECT_EQ(result.second, 2000 + kCaptureFreeKey + 1);
}

TEST_F(InputCaptureTest, AKeyMovesBetweenCommandsOfOnePlayerAndNotAcrossPlayersOrMaps) {
    struct Case {
        const char* what;
        int player;
        int32_t command;
        uint32_t map;
        uint8_t key;
        int32_t outcome;
        std::pair<int, int> commandKeys, otherKeys;  // the command's binding, then binding `other`
        uint32_t other;
    } cases[] = {
        {"a free key", 0, 1, 0, kCaptureFreeKey, 1, {kCaptureFreeKey, kCaptureFreeKey}, {kCaptureFirstKey + 3, kCaptureFirstKey + 3}, 3},
        {"a key of the same player swaps", 0, 1, 0, kCaptureFirstKey + 3, 1, {kCaptureFirstKey + 3, kCaptureFirstKey + 3}, {kCaptureFirstKey + 1, kCaptureFirstKey + 1}, 3},
        {"player 1 swaps in its block", 1, 5, 0, kCaptureFirstKey + 6, 1, {kCaptureFirstKey + 6, kCaptureFirstKey + 6}, {kCaptureFirstKey + 5, kCaptureFirstKey + 5}, 6},
        {"a key of the other player", 0, 1, 0, kCaptureFirstKey + 5, 2, {kCaptureFirstKey + 1, kCaptureFirstKey + 1}, {kCaptureFirstKey + 5, kCaptureFirstKey + 5}, 5},
        {"a key of the menus", 0, 1, 0, kCaptureMenuKey, 2, {kCaptureFirstKey + 1, kCaptureFirstKey + 1}, {kCaptureMenuKey, kCaptureMenuKey}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh rig for each case keeps one case's swap out of the next one's starting keys.
        InputRig rig(CaptureSpec(), &m_Game, &m_Factory);
        rig.input.SetControlScheme(3);
        m_Game.m_pOwnMap = rig.input.GetActionMap(0, 0);
        CKActionMap* pMap = rig.input.GetActionMap(c.map, 0);
        int32_t result[2];
        float fTime = 0.0f;
        auto capture = [&] {
            rig.FrameAt(fTime += 0.1f);
            rig.input.CaptureControl(c.player, &c.command, &pMap, 1, result, true);
        };
        // Arms the capture while no key is down; the result that counts is the one of the second
        // call.
        capture();
        rig.Key(c.key, true);
        capture();
        EXPECT_EQ(result[0], c.outcome);
        // A refusal, outcome 2, reports no control, so the code is -1.
        EXPECT_EQ(result[1], c.outcome == 1 ? 2000 + c.key : -1);
        // In a swap both bindings change: command 1 starts on key 11 and binding 3 on key 13, and
        // afterwards they hold 13 and 11. In a refusal both keep their keys, which shows that
        // nothing was half moved.
        const CKInputMapping* pMine = pMap->GetCommandBinding(c.command)->GetMapping();
        const CKInputMapping* pOther = rig.input.GetBinding(c.other)->GetMapping();
        EXPECT_EQ((std::pair<int, int>{pMine->m_aui8Controls[3], pMine->m_aui8Controls[4]}), c.commandKeys);
        EXPECT_EQ((std::pair<int, int>{pOther->m_aui8Controls[3], pOther->m_aui8Controls[4]}), c.otherKeys);
    }
}

TEST_F(InputCaptureTest, KeyboardOnlyIgnoresAPadButtonUntilItIsReleased) {
    EXPECT_EQ(Capture(0, 1, 0, true).first, 0);
    // The button is not taken in keyboard-only mode, yet it counts as a control that is down and
    // disarms the capture.
    m_Factory.m_Pads[0]->m_aNext[kCapturePadButton] = 255;
    EXPECT_EQ(Capture(0, 1, 0, true).first, 0);
    m_Rig.Key(kCaptureFreeKey, true);
    EXPECT_EQ(Capture(0, 1, 0, true).first, 0) << "disarmed by the pad button, which is still held";
    m_Factory.m_Pads[0]->m_aNext[kCapturePadButton] = 0;
    m_Rig.Key(kCaptureFreeKey, false);
    // With the button and the key both up, this frame arms the capture again, and the next key
    // press is taken.
    EXPECT_EQ(Capture(0, 1, 0, true).first, 0);
    m_Rig.Key(kCaptureFreeKey, true);
    EXPECT_EQ(Capture(0, 1, 0, true).first, 1);
    EXPECT_EQ(Keys(1), (std::pair<int, int>{kCaptureFreeKey, kCaptureFreeKey}));
}

TEST_F(InputCaptureTest, AnyDeviceTakesAPadButtonAndTracksWhetherAPadIsMapped) {
    // CaptureSpec binds keys only, so the flag starts false and follows the captures below.
    ASSERT_FALSE(m_Input.IsPadMapped());
    EXPECT_EQ(Capture(0, 0, 0, false).first, 0);
    m_Factory.m_Pads[0]->m_aNext[kCapturePadButton] = 255;
    EXPECT_EQ(Capture(0, 0, 0, false), (std::pair<int32_t, int32_t>{1, 508}));
    const CKInputMapping* pMapping = m_Input.GetBinding(0)->GetMapping();
    EXPECT_EQ(pMapping->m_ai32Kinds[4], CKInputMapping::kPad);
    EXPECT_EQ(pMapping->m_aui8Controls[4], kCapturePadButton);
    EXPECT_TRUE(m_Input.IsPadMapped());

    // The button has to be up first, because PressKey expects its first capture to arm.
    m_Factory.m_Pads[0]->m_aNext[kCapturePadButton] = 0;
    EXPECT_EQ(PressKey(0, 0, 0, kCaptureFreeKey).first, 1) << "keyboard only: the key becomes the user's control";
    EXPECT_EQ(pMapping->m_aui8Controls[3], kCaptureFreeKey);
    // Keyboard-only capture writes the user's slot 3 but leaves a pad control in the displayed
    // slot 4. The any-device capture further down replaces the displayed control as well, and only
    // then does the pad count as no longer mapped.
    EXPECT_EQ(pMapping->m_ai32Kinds[4], CKInputMapping::kPad) << "a pad control on show stays";
    m_Rig.Key(kCaptureFreeKey, false);
    EXPECT_EQ(Capture(0, 0, 0, false).first, 0);
    m_Rig.Key(kCaptureFreeKey + 1, true);
    EXPECT_EQ(Capture(0, 0, 0, false).first, 1);
    EXPECT_EQ(pMapping->m_ai32Kinds[4], CKInputMapping::kKeyboard);
    EXPECT_FALSE(m_Input.IsPadMapped());
}

}  // namespace
