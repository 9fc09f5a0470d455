/*
 * Checks how a keyboard device turns key presses into a table of 144 key values, and how key
 * indexes, virtual keys and glyph indexes map to each other. The fixture builds the keyboard for
 * one of two routes, then a test queues presses with Send, calls Poll once per simulated frame and
 * reads the current and previous value arrays. Values change only at a poll, so a test must send
 * before it polls. The last two tests use the lookup functions alone and need no platform fixture.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "devices/input/hardware/CKInputKeyboard.h"
#include "NullInputFixture.h"
#include "platform/Window.h"

namespace {

using namespace platform;

// A key message as the window procedure hands it over.
struct Message {
    uint32_t virtualKey;
    bool down;
    uint8_t scanCode = 0;
    bool extended = false;
    bool repeat = false;
};

// Packs the message the way Windows lays out the lParam of a key message: repeat count 1 in the
// low bits, scan code from bit 16, extended flag in bit 24, previous state in bit 30 and release
// in bit 31. Releasing the left arrow (scan code 0x4B, extended) gives 0xC14B0001.
uint32_t Flags(const Message& a_rMessage) {
    uint32_t flags = 1u | (uint32_t(a_rMessage.scanCode) << 16);
    if (a_rMessage.extended) flags |= 1u << 24;
    // A release also sets bit 30, because the key was down before it.
    if (a_rMessage.repeat || !a_rMessage.down) flags |= 1u << 30;
    if (!a_rMessage.down) flags |= 1u << 31;
    return flags;
}

// The presses come as the input layer's events, or as the window's key messages to a
// keyboard that has no input layer.
enum class Route { Events, WindowMessages };

class InputKeyboardTest : public NullInputFixture {
protected:
    void SetUp() override {
        NullInputFixture::SetUp();
        Make(Route::Events);
    }
    // Sets the keyboard up again for one route, so a test can call it repeatedly and start each
    // time with no key down. The route is settled while the device is created: the input layer is
    // hidden during Init and Create for the window-message route.
    void Make(Route a_eRoute) {
        m_eRoute = a_eRoute;
        platform::Input* pKept = Platform::Get().input;
        if (a_eRoute == Route::WindowMessages) Platform::Get().input = nullptr;
        m_Keyboard.Init(nullptr);
        EXPECT_EQ(m_Keyboard.Create(), 1);
        // Put back in both cases, since the fixture's input is still needed after creation. EXPECT
        // rather than ASSERT above lets this line run even when Create fails.
        Platform::Get().input = pKept;
    }
    // Delivers the messages in order but does not poll, so everything in one call falls within the
    // same frame. Both routes carry the same flags word, which lets one table of cases serve both.
    void Send(const std::vector<Message>& a_rMessages) {
        for (const Message& m : a_rMessages) {
            if (m_eRoute == Route::Events)
                NullInputFixture::Input().m_Keys.push_back(KeyEvent{m.virtualKey, Flags(m), m.down});
            else
                m_Keyboard.OnKeyMessage(m.virtualKey, static_cast<intptr_t>(Flags(m)), m.down ? 1 : 0);
        }
    }
    // Collects only the nonzero values, keyed by key index. Comparing the whole map therefore also
    // proves that no other key went down.
    std::map<int, uint8_t> Down() const {
        std::map<int, uint8_t> down;
        for (int i = 0; i < 144; ++i)
            if (m_Keyboard.m_aui8CurrentValues[i]) down[i] = m_Keyboard.m_aui8CurrentValues[i];
        return down;
    }

    CKInputKeyboard m_Keyboard;
    Route m_eRoute = Route::Events;
};

TEST_F(InputKeyboardTest, KeyMessagesBecomeKeysOnTheNextPoll) {
    struct Case {
        std::string name;
        std::vector<Message> messages;
        std::map<int, uint8_t> down;
    };
    // Expected keys are table indexes, not virtual keys. One virtual key can lead to several
    // indexes: VKEY_RETURN gives 27, or 105 with the extended flag, and VKEY_SHIFT gives 41 or 53
    // by scan code. Two virtual keys can also share an index, as the separator and slash do with
    // 52. In the alt-graph case the left control that arrives ahead of the extended alt must
    // vanish, leaving 117 without 28.
    const Case kCases[] = {
        {"letter", {{VKEY_A, true}}, {{29, 255}}},
        {"letter tapped within the frame", {{VKEY_A, true}, {VKEY_A, false}}, {{29, 255}}},
        {"repeat keeps it down", {{VKEY_A, true}, {VKEY_A, true, 0, false, true}}, {{29, 255}}},
        {"digit zero", {{VKEY_0, true}}, {{10, 255}}},
        {"main enter", {{VKEY_RETURN, true, 0x1C}}, {{27, 255}}},
        {"numeric-pad enter", {{VKEY_RETURN, true, 0x1C, true}}, {{105, 255}}},
        {"arrow of the extended block", {{VKEY_UP, true, 0x48, true}}, {{120, 255}}},
        {"F1 is never a key", {{VKEY_F1, true}}, {}},
        {"F15 is never a key", {{VKEY_F1 + 14, true}}, {}},
        {"the enter stand-in is ignored", {{VKEY_EXECUTE, true}}, {}},
        {"a key outside the table", {{VKEY_SNAPSHOT, true}}, {}},
        {"separator", {{VKEY_SEPARATOR, true}}, {{52, 255}}},
        {"slash", {{VKEY_OEM_2, true}}, {{52, 255}}},
        {"shift by its left scan code", {{VKEY_SHIFT, true, 0x2A}}, {{41, 255}}},
        {"shift by its right scan code", {{VKEY_SHIFT, true, 0x36}}, {{53, 255}}},
        {"both shifts, right tapped within the frame",
         {{VKEY_SHIFT, true, 0x2A}, {VKEY_SHIFT, true, 0x36}, {VKEY_SHIFT, false, 0x36}},
         {{41, 255}, {53, 255}}},
        {"left control", {{VKEY_CONTROL, true, 0x1D}}, {{28, 255}}},
        {"right control", {{VKEY_CONTROL, true, 0x1D, true}}, {{106, 255}}},
        {"left alt", {{VKEY_MENU, true, 0x38}}, {{55, 255}}},
        {"sided left shift", {{VKEY_LSHIFT, true, 0x2A}}, {{41, 255}}},
        {"sided right alt", {{VKEY_RMENU, true, 0x38, true}}, {{117, 255}}},
        {"alt-graph is right alt alone", {{VKEY_CONTROL, true, 0x1D}, {VKEY_MENU, true, 0x38, true}}, {{117, 255}}},
    };
    for (Route eRoute : {Route::Events, Route::WindowMessages}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.name + (eRoute == Route::Events ? " (events)" : " (window messages)"));
            // Most cases leave their key down, so without a new setup it would show up in the next
            // case's map.
            Make(eRoute);
            Send(c.messages);
            ASSERT_EQ(m_Keyboard.Poll(), 1);
            EXPECT_EQ(Down(), c.down);
        }
    }
}

TEST_F(InputKeyboardTest, WindowMessagesAreNotCountedAgainWhileTheInputLayerHandsOverKeys) {
    // SetUp chose the events route, so a message passed straight to the keyboard must have no
    // effect. Otherwise one press could arrive twice, once by each way.
    m_Keyboard.OnKeyMessage(VKEY_A, 1, 1);
    ASSERT_EQ(m_Keyboard.Poll(), 1);
    EXPECT_EQ(Down(), (std::map<int, uint8_t>{}));
}

TEST_F(InputKeyboardTest, AHeldKeyStaysUntilItsRelease) {
    Send({{VKEY_SPACE, true}});
    ASSERT_EQ(m_Keyboard.Poll(), 1);
    // The first poll sees the press as new: current is down while previous is still 0. The pair of
    // arrays is what tells a new press from a held key.
    EXPECT_EQ(m_Keyboard.m_aui8PreviousValues[56], 0);
    Send({{VKEY_SPACE, true, 0, false, true}});
    ASSERT_EQ(m_Keyboard.Poll(), 1);
    EXPECT_EQ(m_Keyboard.m_aui8PreviousValues[56], 255);
    EXPECT_EQ(m_Keyboard.m_aui8CurrentValues[56], 255);
    Send({{VKEY_SPACE, false}});
    ASSERT_EQ(m_Keyboard.Poll(), 1);
    // On the release frame the pair is reversed, 255 before and 0 now.
    EXPECT_EQ(m_Keyboard.m_aui8PreviousValues[56], 255);
    EXPECT_EQ(m_Keyboard.m_aui8CurrentValues[56], 0);
}

// A press and its release both before one poll (a quick tap on a slow frame) read as down
// for that poll and up on the next, whichever way the keys arrive.
TEST_F(InputKeyboardTest, ATapShorterThanAFrameIsSeenForOnePoll) {
    for (Route eRoute : {Route::Events, Route::WindowMessages}) {
        SCOPED_TRACE(eRoute == Route::Events ? "events" : "window messages");
        Make(eRoute);
        // Both messages are sent before the poll. Applying them plainly in order would end with
        // the key up and lose the tap.
        Send({{VKEY_LEFT, true, 0x4B, true}, {VKEY_LEFT, false, 0x4B, true}});
        ASSERT_EQ(m_Keyboard.Poll(), 1);
        EXPECT_EQ(Down(), (std::map<int, uint8_t>{{122, 255}}));
        ASSERT_EQ(m_Keyboard.Poll(), 1);
        EXPECT_EQ(m_Keyboard.m_aui8PreviousValues[122], 255);
        EXPECT_EQ(Down(), (std::map<int, uint8_t>{}));
        // A shift let go on a later frame stays down on the other side only.
        Send({{VKEY_SHIFT, true, 0x2A}, {VKEY_SHIFT, true, 0x36}});
        ASSERT_EQ(m_Keyboard.Poll(), 1);
        Send({{VKEY_SHIFT, false, 0x36}});
        ASSERT_EQ(m_Keyboard.Poll(), 1);
        EXPECT_EQ(Down(), (std::map<int, uint8_t>{{41, 255}}));
        // Clears the remaining shift, so that the last check can expect the arrow key alone.
        Send({{VKEY_SHIFT, false, 0x2A}});
        ASSERT_EQ(m_Keyboard.Poll(), 1);
        // Pressed again after the tap: down, then held.
        Send({{VKEY_LEFT, true, 0x4B, true}});
        ASSERT_EQ(m_Keyboard.Poll(), 1);
        // No message is sent between these two polls; a real hold has to last without repeats,
        // unlike the tap above.
        ASSERT_EQ(m_Keyboard.Poll(), 1);
        EXPECT_EQ(Down(), (std::map<int, uint8_t>{{122, 255}}));
    }
}

TEST_F(InputKeyboardTest, WithoutTheFocusEveryKeyReadsZeroButMessagesAreKept) {
    Send({{VKEY_A + ('W' - 'A'), true}});
    ASSERT_EQ(m_Keyboard.Poll(), 1);
    // The W release is never sent, so the device must remember the key as down while it reports
    // zeros.
    NullInputFixture::Input().m_bFocus = false;
    ASSERT_EQ(m_Keyboard.Poll(), 1);
    EXPECT_EQ(Down(), (std::map<int, uint8_t>{}));
    // The previous values are cleared too, although the poll before this one had W down. Losing
    // the focus thus doesn't look like a release of the key.
    EXPECT_EQ(m_Keyboard.m_aui8PreviousValues[16], 0);
    NullInputFixture::Input().m_bFocus = true;
    ASSERT_EQ(m_Keyboard.Poll(), 1);
    // W is down again with no new message, which shows that the held state is kept apart from the
    // reported values.
    EXPECT_EQ(Down(), (std::map<int, uint8_t>{{16, 255}}));
}

// Goes from key to virtual key and back. The opposite direction would not work as a test, because
// two virtual keys may name the same key.
TEST(InputKeyboardTableTest, EveryKeyWithAVirtualKeyMapsBack) {
    int iKeys = 0;
    for (int i = 0; i < 144; ++i) {
        uint32_t ui32VirtualKey = CKInputKeyboard::GetKeyVirtualKey(static_cast<uint8_t>(i));
        if (!ui32VirtualKey) continue;
        ++iKeys;
        EXPECT_EQ(CKInputKeyboard::GetVirtualKeyKey(ui32VirtualKey), i) << i;
    }
    // Keeps the loop honest: keys without a virtual key are skipped, so a table of zeros would
    // otherwise pass.
    EXPECT_EQ(iKeys, 110);
    for (int i : {12, 25, 42, 94, 99, 101, 104, 107, 114, 116, 132, 143})
        EXPECT_EQ(CKInputKeyboard::GetKeyVirtualKey(static_cast<uint8_t>(i)), 0u) << i;
    // Valid indexes end at 143, so 144 is the first one past the table and must answer 0.
    EXPECT_EQ(CKInputKeyboard::GetKeyVirtualKey(144), 0u);
    EXPECT_EQ(CKInputKeyboard::GetVirtualKeyKey(1000), CKInputKeyboard::kNoKey);
}

TEST(InputKeyboardTableTest, GlyphIndexes) {
    CKInputKeyboard keyboard;
    // Many pairs sit at the two ends of a stretch with a constant offset: 65 and 93 both lie 17
    // above their glyph, 96 and 135 both 18. Codes such as 22, 58 and 255 all answer 11, the
    // shared result for codes without a glyph of their own.
    const std::pair<uint32_t, int> kVirtualKeys[] = {
        {8, 1},     {9, 2},     {12, 3},    {13, 4},    {16, 5},    {19, 8},    {21, 10},   {22, 11},
        {23, 13},   {25, 15},   {26, 11},   {27, 17},   {57, 47},   {58, 11},   {65, 48},   {93, 76},
        {96, 78},   {135, 117}, {136, 11},  {144, 118}, {145, 119}, {160, 126}, {165, 131}, {186, 150},
        {192, 156}, {219, 157}, {223, 161}, {226, 163}, {229, 166}, {246, 182}, {254, 190}, {255, 11},
    };
    for (auto [ui32VirtualKey, iGlyph] : kVirtualKeys)
        EXPECT_EQ(keyboard.GetVirtualKeyGlyphIndex(ui32VirtualKey), iGlyph) << ui32VirtualKey;
    // Key 29 is the letter A and gives 48, the same glyph as virtual key 65. Keys 12 and 143 have
    // no virtual key and 200 is past the table; all three fall back to 11.
    const std::pair<uint8_t, int> kKeys[] = {{12, 11}, {0, 17}, {29, 48}, {105, 33}, {120, 28}, {143, 11}, {200, 11}};
    for (auto [ui8Key, iGlyph] : kKeys) EXPECT_EQ(keyboard.GetKeyGlyphIndex(ui8Key), iGlyph) << int(ui8Key);
}

}  // namespace
