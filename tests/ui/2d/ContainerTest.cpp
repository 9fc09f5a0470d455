// Containers: selection moves over invisible buttons with and without wrap, adding and
// moving objects, the rectangle union, drawing, and the container record.
#include <string>

#include "Ui2dFixture.h"
#include "core/loading/RecordErrors.h"
#include "writers/platform/ByteWriter.h"
#include "support/devices/InputFakes.h"
#include "support/core/MapResolver.h"
#include "ui/2d/CContainer2d.h"
#include "ui/2d/CScene2d.h"

using namespace ui2dtest;
using testdata::ByteWriter;
using testsupport::RecordingToolkit2d;

namespace {

// The fixture puts four buttons into one scene and leaves the other scene empty, with the first
// button selected. The container works on both scenes through pointers, and the scenes hold
// pointers to the buttons. Members are destroyed in reverse order, so the container goes first,
// then the scenes, and the buttons last.
class ContainerTest : public Ui2dTest {
protected:
    void SetUp() override {
        Ui2dTest::SetUp();
        // Both scenes are assigned before the first Add, because Add files a button in one and any
        // other object in the other.
        m_Container.m_pButtons = &m_Buttons;
        m_Container.m_pOthers = &m_Others;
        m_Container.Show();
        for (PlainButton2d& button : m_aButtons) m_Container.Add(&button);
        // Adding a button selects it, so the loop ends with the last one selected. This call moves
        // the selection to index 0, where the tests start.
        m_aButtons[0].Select();
    }
    // The index of the selected button, -1 for none; the container must agree.
    int Selected() {
        // -2 is an index no test expects, so a search that left the index unwritten would show up
        // even when no button is found.
        int32_t i32Index = -2;
        CObject2dBase* p = m_Container.FindSelectedButton(&i32Index);
        // -10 means that the returned button and the returned index disagree, and -20 below means
        // that the button is none of the four. No case expects either value, so a failure tells
        // which agreement broke.
        for (int i = 0; i < 4; ++i)
            if (p == &m_aButtons[i]) return i32Index == i ? i : -10;
        return p ? -20 : i32Index;
    }

    PlainButton2d m_aButtons[4];
    CScene2d m_Buttons, m_Others;
    CContainer2d m_Container;
};

// One move: the button selected at the start, which buttons are visible, the wrap setting and the
// direction. Then come the expected return value and the index selected afterwards.
struct SelectionMoveCase {
    const char* name;
    int selected;
    std::string visible;  // one character per button
    bool wrap;
    bool next;
    bool moved;
    int after;
};

TEST_F(ContainerTest, SelectionMovesToTheNextVisibleButton) {
    // With "1001" and button 0 selected, a step forward passes 1 and 2 and lands on 3. The last
    // two groups differ in their answer: from 0 in "1000" the wrap arrives at 0 itself, which is
    // visible, and counts as a move. From 1 in "0100" the wrap arrives at the invisible 0, the
    // search comes back to its start, and the answer is false.
    const SelectionMoveCase cases[] = {
        {"next", 0, "1111", false, true, true, 1},
        {"previous", 2, "1111", false, false, true, 1},
        {"over invisible ones", 0, "1001", false, true, true, 3},
        {"back over invisible ones", 3, "1001", false, false, true, 0},
        {"last without wrap", 3, "1111", false, true, false, 3},
        {"first without wrap", 0, "1111", false, false, false, 0},
        {"last with wrap", 3, "1111", true, true, true, 0},
        {"first with wrap", 0, "1111", true, false, true, 3},
        {"only invisible ones after it, no wrap", 2, "0010", false, true, false, 2},
        {"invisible to the end without wrap", 1, "1100", false, true, false, 1},
        {"wrap past the end over invisible ones", 2, "0110", true, true, true, 1},
        {"every other one invisible", 1, "0100", true, true, false, 1},
        {"every other one invisible, backwards", 1, "0100", true, false, false, 1},
        {"a wrap that lands on the selected one", 0, "1000", true, true, true, 0},
    };
    for (const SelectionMoveCase& c : cases) {
        // The previous case cleared visible bits in these same buttons, so all four are shown
        // again before the new pattern is applied.
        for (PlainButton2d& button : m_aButtons) button.Show();
        m_aButtons[c.selected].Select();
        // The complement is computed as an int, and the cast brings the mask back to the width of
        // the flags. Only the visible bit is cleared.
        for (int i = 0; i < 4; ++i)
            if (c.visible[i] == '0') m_aButtons[i].m_ui8Flags &= uint8_t(~CObject2dBase::FLAG_VISIBLE);
        // The wrap setting stays in the container from one case to the next, so each case sets or
        // clears it.
        c.wrap ? m_Container.SetWrap() : m_Container.ClearWrap();
        const bool bMoved = c.next ? m_Container.SelectNext() : m_Container.SelectPrevious();
        EXPECT_EQ(bMoved, c.moved) << c.name;
        EXPECT_EQ(Selected(), c.after) << c.name;
    }
}

TEST_F(ContainerTest, NoSelectedButtonMovesNothing) {
    m_aButtons[0].Deselect();
    // With wrap on, the end of the list cannot be the reason for a refusal. Only the missing
    // selection is left to explain it.
    m_Container.SetWrap();
    EXPECT_FALSE(m_Container.SelectNext());
    EXPECT_FALSE(m_Container.SelectPrevious());
    EXPECT_EQ(Selected(), -1);
}

TEST_F(ContainerTest, AddingAButtonSelectsItAndOtherObjectsGoToTheOtherScene) {
    PlainButton2d added;
    // Add answers with the index in the scene that took the object: 4 after the four buttons here,
    // and 0 for the text, which is the first in the other scene.
    EXPECT_EQ(m_Container.Add(&added), 4);
    EXPECT_TRUE(added.IsSelected());
    EXPECT_FALSE(m_aButtons[0].IsSelected());
    LogObject2d text("t");
    EXPECT_EQ(m_Container.Add(&text), 0);
    EXPECT_EQ(text.m_pScene, &m_Others);
    EXPECT_EQ(m_Buttons.m_ui32Count, 5u);
    EXPECT_EQ(m_Container.Remove(&text), &text);
    EXPECT_EQ(m_Container.Remove(&added), &added);
    // With the added button gone, indices 0 to 3 remain and 9 is out of range. Removing the button
    // at 3 leaves three, which is why selecting index 3 fails below.
    EXPECT_EQ(m_Container.RemoveButtonAt(9), nullptr);
    EXPECT_EQ(m_Container.RemoveButtonAt(3), &m_aButtons[3]);
    EXPECT_TRUE(m_Container.SelectButtonAt(1));
    EXPECT_TRUE(m_aButtons[1].IsSelected());
    EXPECT_FALSE(m_Container.SelectButtonAt(3));
}

TEST_F(ContainerTest, MovesToTheFrontAndBackStopAtTheEnds) {
    LogObject2d a("a"), b("b"), c("c");
    // The order starts as a, b, c. Moving b to the front gives b, a, c, and a to the back gives b,
    // c, a. One step up gives b, a, c, and one step down gives b, c, a again, from where a second
    // step down is refused.
    for (LogObject2d* p : {&a, &b, &c}) m_Container.Add(p);
    EXPECT_FALSE(m_Container.MoveOtherToFront(&c)) << "the last object stays";
    EXPECT_EQ(m_Others.m_pLast, &c);
    EXPECT_TRUE(m_Container.MoveOtherToFront(&b));
    EXPECT_EQ(m_Others.m_pFirst, &b);
    EXPECT_FALSE(m_Container.MoveOtherToBack(&b)) << "the first object stays";
    EXPECT_TRUE(m_Container.MoveOtherToBack(&a));
    EXPECT_EQ(m_Others.m_pLast, &a);
    EXPECT_TRUE(m_Container.MoveOtherUp(&a));
    EXPECT_TRUE(m_Container.MoveOtherDown(&a));
    EXPECT_FALSE(m_Container.MoveOtherDown(&a));
    EXPECT_FALSE(m_Container.MoveOtherUp(&m_aButtons[1])) << "not in the other scene";
    // The first button goes from index 0 to 1 and back to 0, where another step up has nowhere to
    // go.
    EXPECT_TRUE(m_Container.MoveButtonDown(&m_aButtons[0]));
    EXPECT_EQ(m_Buttons.GetAt(1), &m_aButtons[0]);
    EXPECT_TRUE(m_Container.MoveButtonUp(&m_aButtons[0]));
    EXPECT_FALSE(m_Container.MoveButtonUp(&m_aButtons[0]));
}

TEST_F(ContainerTest, RectangleIsTheUnionOfTheObjects) {
    CContainer2d empty;
    CScene2d none;
    // One empty scene stands in for both lists, so no object contributes to the rectangle.
    empty.m_pButtons = empty.m_pOthers = &none;
    CObject2dBase::SRect rect;
    empty.GetRect(&rect);
    // With nothing to unite, the minimum stays at 1 and the maximum at 0. A rectangle whose
    // minimum exceeds its maximum therefore means that there were no objects.
    EXPECT_EQ(rect.m_fMinX, 1.0f);
    EXPECT_EQ(rect.m_fMinY, 1.0f);
    EXPECT_EQ(rect.m_fMaxX, 0.0f);
    EXPECT_EQ(rect.m_fMaxY, 0.0f);

    // The buttons would add their own rectangles to the union, so they are taken out first.
    for (PlainButton2d& button : m_aButtons) m_Buttons.Remove(&button);
    LogObject2d a("a"), b("b");
    // Each object supplies two edges of the result: a has the smaller left edge 0.2 and the larger
    // maximum y 0.6, b the smaller minimum y 0.1 and the larger right edge 0.7. Taking either
    // rectangle whole would fail.
    a.m_Rect = {0.2f, 0.5f, 0.4f, 0.6f};
    b.m_Rect = {0.3f, 0.1f, 0.7f, 0.55f};
    m_Container.Add(&a);
    m_Container.Add(&b);
    m_Container.GetRect(&rect);
    EXPECT_EQ(rect.m_fMinX, 0.2f);
    EXPECT_EQ(rect.m_fMinY, 0.1f);
    EXPECT_EQ(rect.m_fMaxX, 0.7f);
    EXPECT_EQ(rect.m_fMaxY, 0.6f);

    m_Container.Scale(2.0f, 3.0f);
    EXPECT_EQ(a.m_afScaled[1], 3.0f);
    EXPECT_EQ(b.m_afScaled[0], 2.0f);
}

TEST_F(ContainerTest, DrawsTheOtherObjectsThenTheButtonsInsideOneTransform) {
    Log log;
    LogObject2d text("text", &log), button("button", &log, CObject2dBase::KIND_BUTTON);
    m_Others.m_bEnabled = m_Buttons.m_bEnabled = 1;
    for (PlainButton2d& plain : m_aButtons) m_Buttons.Remove(&plain);
    m_Buttons.Append(&button);
    m_Container.Add(&text);
    RecordingToolkit2d toolkit;
    EXPECT_TRUE(m_Container.Draw(nullptr));
    EXPECT_EQ(log, (Log{"text.draw", "button.draw"}));
    // Two objects were drawn but only one push and one pop were recorded, so the transform
    // encloses both scenes and is not repeated for each object.
    ASSERT_EQ(toolkit.m_Calls.size(), 2u);
    EXPECT_EQ(toolkit.m_Calls[0].m_Op, "push");
    EXPECT_EQ(toolkit.m_Calls[1].m_Op, "pop");
    log.clear();
    m_Container.Hide();
    EXPECT_FALSE(m_Container.Draw(nullptr));
    EXPECT_TRUE(log.empty());

    // The container is still hidden here. Being hidden stops drawing, but notifications keep
    // reaching the objects of both scenes.
    m_Container.OnNotify(7, &log);
    EXPECT_EQ(log, (Log{"text.notify7", "button.notify7"}));
}

TEST_F(ContainerTest, SceneWideShowAndHideKeepPinnedObjects) {
    LogObject2d text("t");
    m_Container.Add(&text);
    m_aButtons[2].Pin();
    m_Container.HideAll();
    EXPECT_FALSE(text.IsVisible());
    EXPECT_TRUE(m_aButtons[2].IsVisible());
    EXPECT_FALSE(m_aButtons[1].IsVisible());
    // Showing the buttons must not bring back the text, which lies in the other scene and waits
    // for ShowOthers.
    m_Container.ShowButtons();
    EXPECT_TRUE(m_aButtons[1].IsVisible());
    EXPECT_FALSE(text.IsVisible());
    m_Container.ShowOthers();
    EXPECT_TRUE(text.IsVisible());
}

// The base record, then the name, the two scenes and the wrap byte.
std::vector<uint8_t> ContainerRecord(int16_t a_i16Length, const std::string& a_Name) {
    // The length is given apart from the name, so a record can announce more characters than it
    // holds.
    ByteWriter w;
    w.U8(CObject2dBase::KIND_NONE).U8(CObject2dBase::FLAG_VISIBLE).U8(0).U8(0);
    w.I32(testdata::kNoRef).I32(testdata::kNoRef).I32(testdata::kNoRef).F32(0.5f).F32(0.5f).F32(0.0f);
    w.I16(a_i16Length);
    for (char ch : a_Name) w.U8(uint8_t(ch));
    // The two numbers are reference ids, which the resolver turns into the button scene and the
    // other scene, in that order.
    w.I32(1).I32(2).U8(1);
    return w.bytes;
}

TEST_F(ContainerTest, RecordGivesTheNameScenesAndWrap) {
    testdata::MapResolver resolver;
    resolver.m_Objects[1] = &m_Buttons;
    resolver.m_Objects[2] = &m_Others;
    struct Case {
        const char* what;
        int16_t length;
        std::string name;
        bool refused;
        const char* kept;
    };
    // A length of -1 stands for no name at all and loads as a null pointer. In the last case 200
    // characters are announced, but only 14 bytes follow: five of "Short", two references of four
    // bytes each and the wrap byte.
    const Case cases[] = {
        {"a name", 5, "Pause", false, "Pause"},
        {"no name", -1, "", false, nullptr},
        {"a name longer than the data", 200, "Short", true, nullptr},
    };
    for (const Case& c : cases) {
        CContainer2d loaded;
        // A name set beforehand shows whether a load replaced it, cleared it or, when the record
        // is refused, left it alone.
        loaded.SetName("before");
        inputtest::BytesStream stream(ContainerRecord(c.length, c.name));
        stream->SetReferenceResolver(&resolver);
        loaded.Load(stream.Get(), 0);
        EXPECT_EQ(stream->HasReadError(), c.refused) << c.what;
        if (c.refused) {
            EXPECT_STREQ(loaded.GetDebugName(), "before") << c.what;
            EXPECT_EQ(loaded.m_pButtons, nullptr) << c.what;
            continue;
        }
        EXPECT_STREQ(loaded.GetDebugName(), c.kept) << c.what;
        EXPECT_EQ(loaded.m_pButtons, &m_Buttons) << c.what;
        EXPECT_EQ(loaded.m_pOthers, &m_Others) << c.what;
        EXPECT_EQ(loaded.m_bWrap, 1) << c.what;

        inputtest::BytesStream out({}, CKStream::ACCESS_WRITE);
        loaded.Save(out.Get(), 0);
        const std::vector<uint8_t> saved = out.Written();
        const size_t length = c.kept ? std::string(c.kept).size() : 0;
        // The size is two bytes of length, the characters, then nine bytes for two references and
        // the wrap byte: 16 for "Pause" and 11 without a name. The base record is not part of what
        // this Save writes.
        ASSERT_EQ(saved.size(), 2 + length + 9) << c.what;
        EXPECT_EQ(saved[0] | saved[1] << 8, int(length)) << c.what << ": a missing name is written as length 0";
    }
}

}  // namespace
