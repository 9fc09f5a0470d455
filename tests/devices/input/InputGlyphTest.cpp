// Command glyphs: the font character of the control bound to a command, and the glyph
// animations of the texts.
#include <gtest/gtest.h>

#include "core/runtime/CoreUtilities.h"
#include "devices/input/CKGlyphAnimation.h"
#include "devices/input/hardware/CKInputKeyboard.h"
#include "support/core/FakeManagers.h"
#include "InputRig.h"

using namespace testdata;

namespace {

// A fake keyboard that answers the real keyboard's glyph indices.
class GlyphKeyboard : public inputtest::FakeKeyboard {
public:
    using FakeKeyboard::FakeKeyboard;
    // Only the index lookup goes to the real keyboard class; the remaining behaviour, including
    // polling, is the fake's.
    int GetKeyGlyphIndex(uint8_t a_ui8Key) override { return m_Real.GetKeyGlyphIndex(a_ui8Key); }
    CKInputKeyboard m_Real;
};

class GlyphFactory : public inputtest::FakeFactory {
public:
    // The keyboard gets the factory's own log, so its calls are recorded together with those of
    // the other devices.
    CKInputKeyboardBase* CreateKeyboard() override { return new GlyphKeyboard(&m_Log); }
};

// The menus serve player 1; their commands move one up.
class GlyphMenuGameManager : public FakeGameManager {
public:
    bool IsMenuActionMap(uint32_t a_ui32Hash, int a_iGroup) override { return a_ui32Hash == m_ui32Menu && a_iGroup == 0; }
    int GetMenuPlayer() override { return 1; }
    // Moves any command up by one, whatever the map, and remembers the player it was asked for, so
    // a test can tell that the menu player was used.
    int RedirectCommand(int a_iPlayer, uint32_t, int, int a_iCommand) override {
        m_iRedirectedFor = a_iPlayer;
        return a_iCommand + 1;
    }
    // Off until a test sets the flag, and even then only player 1 has a pad.
    bool IsPadAssigned(int a_iPlayer) override { return a_iPlayer == 1 && m_bPad; }
    uint32_t m_ui32Menu = HashString("Flash Manager");
    bool m_bPad = false;
    int m_iRedirectedFor = -1;
};

const uint32_t kGlyphGameMap = HashString("IKCommonGameManager"), kGlyphMenuMap = HashString("Flash Manager");

// Game map: 0 pad button A (8) and key 29, 1 mouse control 3, 2 nothing, 3 key 12 (a key
// without virtual key). Menu map: 0 key 5, 1 pad control 10 (alternative 2) and key 29.
InputMappingSpec GlyphSpec() {
    InputMappingSpec spec;
    spec.pads = 1;
    spec.mice = 1;
    spec.keyboards = 1;
    spec.mapHashes = {kGlyphGameMap, kGlyphMenuMap};
    spec.bindings = {
        InputBindingSpec().Alt(0, kInputPad, 8).Alt(1, kInputKeyboard, 29),
        InputBindingSpec().Alt(2, kInputMouse, 3),
        InputBindingSpec(),
        InputBindingSpec().Alt(1, kInputKeyboard, 12),
        InputBindingSpec().Alt(1, kInputKeyboard, 5),
        InputBindingSpec().Alt(2, kInputPad, 10).Alt(1, kInputKeyboard, 29),
    };
    spec.mapCounts = std::vector<std::pair<uint8_t, uint8_t>>{{4, 0}, {2, 0}};
    // Animation 7 shows command 0 for 0.25 s in its normal look and 0.25 s highlighted. Animation
    // 9 has one frame for command 1 with a duration of zero.
    spec.glyphs = {{7, {{kGlyphGameMap, 0, 0, 0, 0.25f}, {kGlyphGameMap, 0, 0, 1, 0.25f}}}, {9, {{kGlyphGameMap, 0, 1, 0, 0.0f}}}};
    return spec;
}

class InputGlyphTest : public ::testing::Test {
protected:
    GlyphMenuGameManager m_Game;
    GlyphFactory m_Factory;
    InputRig m_Rig{GlyphSpec(), &m_Game, &m_Factory};
    CKInput& m_Input = m_Rig.input;
};

// A code is the start of the device's range plus twice the glyph index, plus one for the pressed
// look. Pad button 8 gives 0xE800 + 16, and key 29 with glyph 48 gives 0xEE00 + 96 = 0xEE60. The
// ranges start at 0xE800 for a generic pad, 0xEA00 for an Xbox pad, 0xEC00 for the mouse and
// 0xEE00 for the keyboard. With nothing to show, the code is 0x3F, or 0x40 when pressed.
TEST_F(InputGlyphTest, TheBoundControlChoosesTheCode) {
    struct Case {
        const char* what;
        int32_t scheme;
        bool xbox;
        uint32_t map;
        int32_t command;
        uint8_t highlight;
        bool keyboardOnly;
        int expected;
    } cases[] = {
        {"generic pad button A", 0, false, kGlyphGameMap, 0, 0, false, 0xE800 + 16},
        {"pressed look", 0, false, kGlyphGameMap, 0, 1, false, 0xE800 + 17},
        {"Xbox pad button A", 0, true, kGlyphGameMap, 0, 0, false, 0xEA00 + 16},
        {"key 29 is glyph 48", 0, false, kGlyphGameMap, 0, 0, true, 0xEE60},
        {"key 29 on show", 3, false, kGlyphGameMap, 0, 1, false, 0xEE61},
        {"mouse control 3", 2, false, kGlyphGameMap, 1, 0, false, 0xEC06},
        {"nothing bound", 0, false, kGlyphGameMap, 2, 0, false, 0x3F},
        {"nothing bound, pressed", 0, false, kGlyphGameMap, 2, 1, true, 0x40},
        {"a key without virtual key", 0, false, kGlyphGameMap, 3, 0, true, 0xEE00 + 2 * 11},
        {"a command past the map", 0, false, kGlyphGameMap, 9, 0, false, 0x3F},
        {"an unknown map", 0, false, 12345, 0, 0, false, 0x3F},
    };
    for (const Case& c : cases) {
        // Scheme and pad layout last from one case to the next, so both are set each time.
        m_Input.SetControlScheme(c.scheme);
        m_Factory.m_Pads[0]->m_bXbox = c.xbox;
        EXPECT_EQ(m_Input.HasXboxLayoutPad(), c.xbox);
        EXPECT_EQ(m_Input.GetCommandGlyph(c.map, 0, c.command, c.highlight, c.keyboardOnly), c.expected) << c.what;
    }
}

TEST_F(InputGlyphTest, TheMenusShowTheControlsOfTheirPlayer) {
    m_Input.SetControlScheme(3);
    // The lookup goes through RedirectCommand, so command 0 of the menu map ends at binding 5,
    // which has key 29 and pad control 10.
    EXPECT_EQ(m_Input.GetCommandGlyph(kGlyphMenuMap, 0, 0, 0, false), 0xEE60) << "command 0 is moved to command 1, shown by its key";
    EXPECT_EQ(m_Game.m_iRedirectedFor, 1);
    // The scheme is still 3; the pad assigned to the menu player alone changes the choice to pad
    // control 10, which gives twice 10 as the offset.
    m_Game.m_bPad = true;
    EXPECT_EQ(m_Input.GetCommandGlyph(kGlyphMenuMap, 0, 0, 0, false), 0xE800 + 20) << "with a pad, the pad's control";
}

TEST_F(InputGlyphTest, AnimationsStepThroughTheirFramesWithTheFrameTime) {
    ASSERT_EQ(m_Input.GetGlyphAnimationCount(), 2u);
    m_Input.SetControlScheme(0);
    // At 0.125 s the first frame is on show. At 0.25 s its duration is used up and the second
    // follows, lasting until 0.5 s, when the animation wraps to the first. The step of 0.125 is
    // exact in binary floating point, so these limits are hit without rounding.
    const int expected[] = {0xE810, 0xE811, 0xE811, 0xE810, 0xE810, 0xE811};
    float fTime = 0.0f;
    for (int iCode : expected) {
        m_Rig.FrameAt(fTime += 0.125f);
        // The 7 is the key of the animation in the glyph table, not a keyboard key.
        const CKGlyphAnimationFrame* pFrame = m_Input.FindCommandByKey(7);
        ASSERT_NE(pFrame, nullptr);
        EXPECT_EQ(m_Input.GetCommandGlyph(pFrame->m_ui32MapNameHash, pFrame->m_i32ActionGroup, pFrame->m_i32Command,
                                          pFrame->m_bHighlight, false),
                  iCode)
            << fTime;
        EXPECT_EQ(m_Input.FindCommandByKey(9)->m_i32Command, 1) << "a frame without duration stays";
    }
    EXPECT_EQ(m_Input.FindCommandByKey(5), nullptr);
    // The last step left animation 7 on its highlighted frame, so the reset visibly takes it back
    // to the first.
    m_Input.ResetToInitial();
    EXPECT_EQ(m_Input.FindCommandByKey(7)->m_bHighlight, 0);
}

}  // namespace
