// The message box and its page, driven through the game loop's modal frames: layouts
// and first selections, the answer of each kind's buttons, time-outs, callbacks,
// nesting, the first frame and the input lock, notices, system messages, the darkening
// after the box, the 2D manager's use of the box, and the records.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "PageFixture.h"
#include "core/loading/RecordErrors.h"
#include "core/runtime/CKGameLoop.h"
#include "core/runtime/CKThreads.h"
#include "core/runtime/CKTrcQueue.h"
#include "writers/platform/ByteWriter.h"
#include "support/core/FakeManagers.h"
#include "ui/2d/CManager2d.h"
#include "ui/2d/CMenuManager.h"
#include "ui/2d/CTextBox2d.h"
#include "ui/flash/CKFlashManager.h"
#include "ui/pages/CFlashMessageBox2d.h"
#include "ui/pages/CKMenuMessageBox.h"

namespace pagetest {
namespace {

using namespace testdata;

// A label or message object that keeps the last text it was given.
class TextLabel : public Sprite, public CTextBox2d {
public:
    TextLabel() : Sprite(0.0f, 0.0f, 0.1f, 0.1f) {}
    // Replaces the old text and does not add to it. The text ends at its zero unit, and a null
    // pointer leaves the label empty.
    void SetTextW(const uint16_t* a_pText) override {
        m_Text.clear();
        for (const uint16_t* p = a_pText; p && *p; ++p) m_Text.push_back(static_cast<char16_t>(*p));
    }
    std::u16string m_Text;
};

// The page's game manager: what the box asks of it besides the page's needs.
class BoxGameManager : public GameManager {
public:
    void UpdateInputRoots() override { ++m_iInputSteps; }
    void RecordBoxChoice(int a_iButton) override { m_Choices.push_back(a_iButton); }
    int m_iInputSteps = 0;
    std::vector<int> m_Choices;
};

// The game loop's game manager: each modal frame runs the test's step.
class ModalScript : public FakeGameManager {
public:
    // Counts before it runs the step, so the first modal frame is frame 1 for m_Step, m_OnFrame
    // and the callbacks. It answers true whatever the step did; the end of a box has to come from
    // the box itself.
    bool ModalUpdate() override {
        ++m_iFrames;
        if (m_Step) m_Step(m_iFrames);
        return true;
    }
    std::function<void(int)> m_Step;
    int m_iFrames = 0;
};

// Runs the real box, page and game loop with a clock that the test moves. ShowModal turns the
// loop, each turn calls m_Script's ModalUpdate, and that runs m_Step: the clock goes on a quarter
// second, m_OnFrame plays the user, then the input is read. A test therefore states its user's
// acts by frame number and checks the answer and the number of frames.
class MessageBoxTest : public PageFixture {
protected:
    // A quarter is exact in binary floating point, so times add up without rounding and a time-out
    // of 1.0 s falls exactly on frame 4.
    static constexpr float kStep = 0.25f;
    static constexpr float kStart = 10.0f;
    static constexpr int kYesNo = 3;

    void SetUp() override {
        PageFixture::SetUp();
        s_pTest = this;
        // The directory is shared by the whole process, so what it held is kept here and put back
        // by TearDown.
        m_pSaved2d = CKYellowPages::GetManager2d();
        m_pSavedLoop = CKYellowPages::GetGameLoop();
        m_pSavedGame = CKYellowPages::GetGameManager();
        m_pSavedQueue = CKYellowPages::GetTrcQueue();
        m_pSavedFlash = CKYellowPages::GetFlashManager();
        // Made only after the old entry has been saved, so that TearDown can restore it once this
        // one is gone.
        m_pFlash = std::make_unique<CKFlashManager>();

        // Buttons 0, 1 and 2 in a row: direction 2 steps left, direction 3 right.
        for (int i = 0; i < 3; ++i) {
            ButtonLayout layout;
            layout.neighbours[2] = i > 0 ? static_cast<uint8_t>(i - 1) : 255;
            layout.neighbours[3] = i < 2 ? static_cast<uint8_t>(i + 1) : 255;
            CKInterfaceButton* pButton = AddButton(layout);
            pButton->m_pOwner = &m_BoxPage;
            pButton->m_pLabel = &m_aLabels[i];
            m_BoxPage.m_apWidgets.Append(pButton);
        }
        // The second object of the link is the one that receives the question's text.
        m_BoxPage.m_TextLink.m_pSecond = &m_Message;
        for (int i = 0; i < CKMenuMessageBox::kElementCount; ++i) {
            m_aElements[i].m_pMovie = &m_Movie;
            // The labels 100 to 105 tell the elements apart in the player's list: 104 there means
            // that element 4 was triggered.
            m_aElements[i].m_i32Label = 100 + i;
            m_BoxPage.m_apElements[i] = &m_aElements[i];
        }
        m_BoxPage.m_pGameManager = &m_BoxGame;
        m_BoxPage.m_pFlashUI = &m_Movie;
        m_BoxPage.SetVisible(true);
        // One second of frame time, which is four frames of kStep.
        m_BoxPage.m_fLockTime = 1.0f;
        m_Box.m_pPage = &m_BoxPage;
        // Called by hand because no record is loaded here, and only after the page has been set.
        m_Box.AfterLoad(0);

        // This chain from the 2D manager over the menu manager to the overlay is how
        // CFlashMessageBox2d::Get finds m_Box when no box is installed.
        m_Menus.m_pOverlay = &m_Box;
        m_2d.m_pMenuManager = &m_Menus;
        CKYellowPages::SetManager2d(&m_2d);
        CKYellowPages::SetTrcQueue(&m_Queue);
        CKYellowPages::SetGameLoop(&m_Loop);
        m_Loop.SetGameManager(&m_Script);
        // Modal frames pump messages until the window is active.
        SetWindowActive(true);
        // The order matters: the clock moves first, then m_OnFrame sets commands, then BeginFrame
        // reads them. A command set in frame 3 thus counts in frame 3, while its effect on the
        // selection is first visible to m_OnFrame in frame 4.
        m_Script.m_Step = [this](int a_iFrame) {
            m_fNow += kStep;
            m_pTimer->At(m_fNow);
            if (m_OnFrame) m_OnFrame(a_iFrame);
            m_Input.BeginFrame(m_pTimer);
        };
        // The clock stands at kStart with no frame time yet.
        m_fNow = kStart;
        // Set twice to the same time: the first call may leave a jump from the timer's earlier
        // time, the second leaves a frame time of zero.
        m_pTimer->At(m_fNow);
        m_pTimer->At(m_fNow);
    }

    void TearDown() override {
        // The loop lets go of m_Script before the directory gets its saved entries back, since
        // both are members that end with this test.
        m_Loop.SetGameManager(nullptr);
        CKYellowPages::SetGameManager(m_pSavedGame);
        CKYellowPages::SetGameLoop(m_pSavedLoop);
        CKYellowPages::SetTrcQueue(m_pSavedQueue);
        CKYellowPages::SetManager2d(m_pSaved2d);
        m_2d.m_pMenuManager = nullptr;
        // Destroyed before the saved entry is written, so the restored pointer is the last word
        // whatever the destructor does to the entry.
        m_pFlash.reset();
        CKYellowPages::SetFlashManager(m_pSavedFlash);
        // The page gives up its widget table while the fixture's buttons still exist; the base's
        // TearDown comes after it.
        m_BoxPage.Release();
        s_pTest = nullptr;
        PageFixture::TearDown();
    }

    // A question asked when no frame time is pending; the frames are counted from it.
    int Ask(int a_iKind, int a_iDefault, CFlashMessageBox2d::Callback a_pfnCallback = nullptr,
            float a_fTimeOut = CMessageBox2d::kNoTimeOut, bool a_bLock = false) {
        // Without this the quarter second of an earlier box's last frame would still be the
        // current frame time and would count into the new box's opening delay. Resetting m_iFrames
        // lets every test count from 1 for each question.
        m_pTimer->At(m_fNow);
        m_Script.m_iFrames = 0;
        return m_Box.ShowModal(u"Question?", a_iKind, a_iDefault, a_pfnCallback, 1.0f, a_fTimeOut, a_bLock);
    }
    bool IsFlashModal() const { return m_pFlash->IsModal(); }
    // Counts the announcements in the captured output; searching on from one past the last find
    // ends when no further one is there.
    static size_t Told(const std::string& a_Out) {
        size_t n = 0;
        for (size_t at = a_Out.find("Message box: "); at != std::string::npos; at = a_Out.find("Message box: ", at + 1))
            ++n;
        return n;
    }
    std::vector<int32_t> Triggered() { return static_cast<IdlePlayer*>(m_Movie.GetPlayer())->m_Pressed; }
    void ClearTriggered() { static_cast<IdlePlayer*>(m_Movie.GetPlayer())->m_Pressed.clear(); }

public:
    // The callbacks of the box are plain functions: they reach the test through this.
    static MessageBoxTest* s_pTest;

    // Two game managers take part: this one belongs to the page and notes the chosen buttons,
    // while m_Script belongs to the game loop and drives the frames.
    BoxGameManager m_BoxGame;
    CKMenuMessageBox m_BoxPage;
    CFlashMessageBox2d m_Box;
    TextLabel m_aLabels[3];
    TextLabel m_Message;
    Element m_aElements[CKMenuMessageBox::kElementCount];
    CMenuManager m_Menus;
    CManager2d m_2d;
    CKTrcQueue m_Queue;
    CKGameLoop m_Loop;
    ModalScript m_Script;
    std::unique_ptr<CKFlashManager> m_pFlash;
    // What the test does in a modal frame, before the input is read.
    std::function<void(int)> m_OnFrame;
    int m_iCallbackCalls = 0;

private:
    CKManager2dInterface* m_pSaved2d = nullptr;
    CKGameLoop* m_pSavedLoop = nullptr;
    CKGameManagerInterface* m_pSavedGame = nullptr;
    CKTrcQueue* m_pSavedQueue = nullptr;
    CKObject* m_pSavedFlash = nullptr;
};

// Set by SetUp and null again after TearDown, so the callbacks below may use it only while a test
// runs.
MessageBoxTest* MessageBoxTest::s_pTest = nullptr;

// ------------------------------------------------------------------ layouts

TEST_F(MessageBoxTest, EachKindShowsItsButtonsTriggersItsElementAndSelectsAsTheDefaultSays) {
    struct Case {
        int kind, def;
        std::vector<bool> shown, navigable;
        uint8_t selected;
        std::vector<int32_t> triggered;
    };
    // The default is an answer, not a button index. Kind 5 answers 5, 6 and 1 from left to right,
    // so default 1 selects button 2 and default 6 button 1. Kind 0 shows no button but keeps
    // button 0 navigable, so the selection still has a place to rest.
    const Case cases[] = {
        {0, 10, {false, false, false}, {true, false, false}, 0, {102}},
        {1, 0, {true, false, false}, {true, false, false}, 0, {103}},
        {2, 1, {true, true, false}, {true, true, false}, 1, {104}},
        {2, 0, {true, true, false}, {true, true, false}, 0, {104}},
        {3, 6, {true, true, false}, {true, true, false}, 1, {104}},
        {3, 5, {true, true, false}, {true, true, false}, 0, {104}},
        {4, 1, {true, true, false}, {true, true, false}, 1, {104}},
        {5, 1, {true, true, true}, {true, true, true}, 2, {105}},
        {5, 6, {true, true, true}, {true, true, true}, 1, {105}},
        {5, 5, {true, true, true}, {true, true, true}, 0, {105}},
        {6, 4, {true, true, true}, {true, true, true}, 2, {105}},
        {6, 3, {true, true, true}, {true, true, true}, 1, {105}},
        {6, 2, {true, true, true}, {true, true, true}, 0, {105}},
        // An unknown kind leaves the buttons as the page opened them, but selects.
        {7, 6, {true, true, true}, {true, true, true}, 0, {}},
    };
    for (const Case& c : cases) {
        m_Box.OpenBox(false);
        // Drops what opening the page may have triggered, so that the list holds only the work of
        // SetLayout.
        ClearTriggered();
        m_Box.SetLayout(c.kind, c.def);
        std::vector<bool> shown, navigable;
        for (const auto& pButton : m_Buttons) {
            shown.push_back(pButton->IsShown());
            navigable.push_back(!pButton->IsSkipped());
        }
        EXPECT_EQ(shown, c.shown) << "kind " << c.kind;
        EXPECT_EQ(navigable, c.navigable) << "kind " << c.kind;
        EXPECT_EQ(m_BoxPage.m_aui8Selected[0], c.selected) << "kind " << c.kind << " default " << c.def;
        for (uint8_t i = 0; i < 3; ++i)
            EXPECT_EQ(State(i) == CKInterfaceButton::STATE_SELECTED, i == c.selected)
                << "kind " << c.kind << " default " << c.def << " button " << int(i);
        EXPECT_EQ(Triggered(), c.triggered) << "kind " << c.kind;
        EXPECT_EQ(m_BoxPage.m_i32Layout, c.kind);

        // The same kind again changes nothing.
        m_Box.SetLayout(c.kind, 1);
        EXPECT_EQ(Triggered(), c.triggered) << "kind " << c.kind;
        EXPECT_EQ(m_BoxPage.m_aui8Selected[0], c.selected);
        // Closing forgets the layout. Without that the next case of the same kind, such as kind 2
        // with default 0 after kind 2 with default 1, would be taken for a repeat and skipped.
        m_Box.CloseBox();
        EXPECT_EQ(m_BoxPage.m_i32Layout, CKMenuMessageBox::kNoLayout);
    }
}

TEST_F(MessageBoxTest, TheTextGoesToTheTextObjectAndTheLabelsFollowTheKind) {
    m_Box.OpenBox(false);
    m_Box.SetText(u"Overwrite?", 3);
    EXPECT_EQ(m_Message.m_Text, u"Overwrite?");
    // Without a localisation every label is empty; the fixed-label bit keeps them.
    for (const auto& pButton : m_Buttons)
        EXPECT_TRUE(pButton->m_ui8ButtonFlags & CKInterfaceButton::BUTTON_FIXED_LABEL);
    // Put there by hand so that the empty label below proves a write; the label was already empty
    // before.
    m_aLabels[0].m_Text = u"stale";
    m_Box.SetText(u"", 9);
    EXPECT_EQ(m_aLabels[0].m_Text, u"") << "a kind outside the table leaves the labels empty";
    // LabelText gives the number of a text, which is not the button's answer: button 0 of kind 4
    // has text 5 but answers 3, and button 2 of kind 6 has text 6 but answers 4. A kind outside
    // the table gives -1.
    EXPECT_EQ(CKMenuMessageBox::LabelText(3, 0), 0);
    EXPECT_EQ(CKMenuMessageBox::LabelText(6, 2), 6);
    EXPECT_EQ(CKMenuMessageBox::LabelText(4, 0), 5);
    EXPECT_EQ(CKMenuMessageBox::LabelText(7, 0), -1);
    m_Box.CloseBox();
}

// ------------------------------------------------------------------ answers

TEST_F(MessageBoxTest, AYesNoBoxStartsOnItsDefaultAndAnswersTheButtonTheKeysChoose) {
    // Validate held from the start: taken once the opening delay has passed.
    testing::internal::CaptureStdout();
    // Frames 1 and 2 use up the half second after opening, so the held command is first taken in
    // frame 3. The default 6 has selected button 1, and pressing it answers 6.
    Command(CKMenuBase::kValidateCommand, true);
    int iSelectedAtFirst = -1;
    m_OnFrame = [&](int a_iFrame) {
        if (a_iFrame == 1) iSelectedAtFirst = m_BoxPage.m_aui8Selected[0];
    };
    EXPECT_EQ(Ask(kYesNo, 6), 6);
    Command(CKMenuBase::kValidateCommand, false);
    EXPECT_EQ(iSelectedAtFirst, 1);
    EXPECT_EQ(m_Script.m_iFrames, 3) << "the page ignores input for half a second after it opens";
    EXPECT_EQ(m_BoxGame.m_Choices, std::vector<int>{1});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Message box: Question?\n");

    // A step to the left, then validate.
    m_BoxGame.m_Choices.clear();
    // Frame 3 is the first whose input counts: command 0 steps from button 1 to button 0.
    // Releasing it and validating in frame 4 presses button 0, so the answer is 5 although the
    // default is 6.
    m_OnFrame = [&](int a_iFrame) {
        if (a_iFrame == 3) Command(0, true);
        if (a_iFrame == 4) {
            Command(0, false);
            Command(CKMenuBase::kValidateCommand, true);
        }
    };
    EXPECT_EQ(Ask(kYesNo, 6), 5);
    Command(CKMenuBase::kValidateCommand, false);
    EXPECT_EQ(m_BoxGame.m_Choices, std::vector<int>{0});
    EXPECT_GT(m_BoxGame.m_iInputSteps, 0) << "the players' input roots are stepped in the box's frames";
}

TEST_F(MessageBoxTest, EveryKindAnswersTheResultOfTheChosenButton) {
    struct Case {
        int kind, button, result;
    };
    const Case cases[] = {
        {1, 0, 0}, {2, 0, 0}, {2, 1, 1}, {3, 0, 5}, {3, 1, 6}, {4, 0, 3}, {4, 1, 1},
        {5, 0, 5}, {5, 1, 6}, {5, 2, 1}, {6, 0, 2}, {6, 1, 3}, {6, 2, 4},
        // A kind outside 1 to 6 answers 10 for any button.
        {7, 0, 10}, {7, 2, 10},
    };
    for (const Case& c : cases) {
        m_BoxGame.m_Choices.clear();
        // The request goes straight to the page and so does not wait for the opening delay. It is
        // made in frame 2 because a press in the first frame is dropped.
        m_OnFrame = [&](int a_iFrame) {
            if (a_iFrame == 2) m_BoxPage.SelectButton(static_cast<uint8_t>(c.button), CKMenuBase::REQUEST_PRESS);
        };
        // No button answers 99, so no case can pass by falling back on the default. The button
        // index goes to RecordBoxChoice, the translated result to the caller.
        EXPECT_EQ(Ask(c.kind, 99), c.result) << "kind " << c.kind << " button " << c.button;
        EXPECT_EQ(m_BoxGame.m_Choices, std::vector<int>{c.button}) << "kind " << c.kind;
        // The choice is used up with the answer; left standing, it would answer the next question
        // at once.
        EXPECT_EQ(m_Box.m_i32Choice, CFlashMessageBox2d::kNoChoice);
    }
    EXPECT_EQ(m_Box.GetNoChoiceResult(), 10);
}

TEST_F(MessageBoxTest, ATimeOutAnswersTheDefault) {
    EXPECT_EQ(Ask(kYesNo, 6, nullptr, 1.0f), 6);
    EXPECT_EQ(m_Script.m_iFrames, 4) << "one second of quarter-second frames";
    EXPECT_TRUE(m_BoxGame.m_Choices.empty()) << "no button was chosen";
    // A notice kind has no button to choose: only its time ends it.
    EXPECT_EQ(Ask(0, 1, nullptr, 0.5f), 1);
    EXPECT_EQ(m_Script.m_iFrames, 2);
}

TEST_F(MessageBoxTest, ATimeOutAnswersTheDefaultNotTheButtonTheKeysMovedToAndClosesTheBox) {
    // The keys step to button 0 and leave it there; nothing is pressed.
    int iSelectedAtEnd = -1;
    // The step of frame 3 is read after this function has run, so frame 4 is the first to see the
    // selection on button 0. It is also the last frame before the time-out of one second.
    m_OnFrame = [&](int a_iFrame) {
        if (a_iFrame == 3) Command(0, true);
        if (a_iFrame == 4) {
            Command(0, false);
            iSelectedAtEnd = m_BoxPage.m_aui8Selected[0];
        }
    };
    // Button 0 would have answered 5; the 6 shows that the time-out looks at the default and not
    // at the selection.
    EXPECT_EQ(Ask(kYesNo, 6, nullptr, 1.0f), 6);
    EXPECT_EQ(iSelectedAtEnd, 0) << "the selection had moved";
    EXPECT_TRUE(m_BoxGame.m_Choices.empty());
    EXPECT_EQ(m_Box.m_i32Depth, 0);
    EXPECT_FALSE(m_Box.IsPageShown());
    EXPECT_FALSE(IsFlashModal());
    // The steps above would otherwise press keys in the boxes below as well.
    m_OnFrame = nullptr;

    // The clock decides, not the frames: a time-out between two frames ends the box at
    // the first frame past it; the input lock does not hold it; a callback that never
    // answers true does not either.
    struct Case {
        float timeOut;
        bool lock;
        CFlashMessageBox2d::Callback callback;
        int frames;
    } cases[] = {
        {0.6f, false, nullptr, 3},
        {0.5f, true, nullptr, 2},
        {0.75f, false, [] { return false; }, 3},
    };
    // The frames lie at 0.25, 0.5 and 0.75 s after the question. A time-out of 0.6 s is first
    // passed at 0.75 s, the third frame; 0.5 s is met exactly by the second, well inside the one
    // second of lock; 0.75 s is met by the third.
    for (const Case& c : cases) {
        EXPECT_EQ(Ask(kYesNo, 5, c.callback, c.timeOut, c.lock), 5) << c.timeOut;
        EXPECT_EQ(m_Script.m_iFrames, c.frames) << c.timeOut;
        EXPECT_EQ(m_Box.m_i32Choice, CFlashMessageBox2d::kNoChoice);
    }
}

// Reads the script's frame counter, which Ask sets back to 0, so it turns true in frame 3 of the
// current question.
bool EndsFromTheThirdFrame() { return MessageBoxTest::s_pTest->m_Script.m_iFrames >= 3; }

TEST_F(MessageBoxTest, ACallbackThatAnswersTrueEndsTheBoxWith8EvenWithAPressInTheSameTurn) {
    // The held validate would press button 1 in frame 3 and answer 6, in the same turn in which
    // the callback first answers true. The 8 and the empty list of choices show that the callback
    // goes first and the press is dropped.
    Command(CKMenuBase::kValidateCommand, true);
    EXPECT_EQ(Ask(kYesNo, 6, &EndsFromTheThirdFrame), 8);
    Command(CKMenuBase::kValidateCommand, false);
    EXPECT_EQ(m_Script.m_iFrames, 3) << "the turn in which validate is first taken";
    EXPECT_TRUE(m_BoxGame.m_Choices.empty());
    EXPECT_EQ(m_Box.m_i32Choice, CFlashMessageBox2d::kNoChoice);
}

TEST_F(MessageBoxTest, APressInTheFirstFrameIsIgnored) {
    // The ignored press would have answered 5, which is also the default, and would have ended the
    // box after one frame. The answer 6 in frame 2 can only come from the second press.
    m_OnFrame = [&](int a_iFrame) {
        if (a_iFrame == 1) m_BoxPage.SelectButton(0, CKMenuBase::REQUEST_PRESS);
        if (a_iFrame == 2) m_BoxPage.SelectButton(1, CKMenuBase::REQUEST_PRESS);
    };
    EXPECT_EQ(Ask(kYesNo, 5), 6);
    EXPECT_EQ(m_Script.m_iFrames, 2);
    EXPECT_EQ(m_BoxGame.m_Choices, std::vector<int>{1});
}

TEST_F(MessageBoxTest, ALockedBoxIgnoresInputForItsLockTimeOfFrameTime) {
    Command(CKMenuBase::kValidateCommand, true);
    // The four frames up to 1.0 s use up m_fLockTime, and the half second of opening delay passes
    // within them. The held validate is therefore taken in frame 5.
    EXPECT_EQ(Ask(kYesNo, 6, nullptr, CMessageBox2d::kNoTimeOut, true), 6);
    EXPECT_EQ(m_Script.m_iFrames, 5) << "one second locked, the press taken in the frame after";
    EXPECT_FALSE(m_BoxPage.m_ui32Flags & CKMenuBase::FLAG_INPUT_LOCKED);

    // The choice cleared the input: validate counts again once pressed again.
    Command(CKMenuBase::kValidateCommand, false);
    Command(CKMenuBase::kValidateCommand, true);
    EXPECT_EQ(Ask(kYesNo, 6), 6);
    Command(CKMenuBase::kValidateCommand, false);
    EXPECT_EQ(m_Script.m_iFrames, 3) << "without the lock only the opening delay holds the press";
}

// The counter goes up before the inner box runs, so later calls from the outer box ask nothing
// more. It returns false each time and so never ends the outer box itself; the inner box has no
// callback of its own.
bool AsksAgainOnce() {
    MessageBoxTest& t = *MessageBoxTest::s_pTest;
    if (t.m_iCallbackCalls++ == 0) {
        const int iInner = t.m_Box.ShowModal(u"Sure?", 1, 0, nullptr, 1.0f, CMessageBox2d::kNoTimeOut, false);
        EXPECT_EQ(iInner, 0);
        EXPECT_EQ(t.m_Box.m_i32Depth, 1) << "the outer box still runs";
        EXPECT_TRUE(t.m_Box.IsPageShown()) << "only the outermost box closes the page";
        EXPECT_TRUE(t.m_pFlash->IsModal());
    }
    return false;
}

TEST_F(MessageBoxTest, ABoxAskedFromACallbackRunsInsideAndOnlyTheOutermostCloses) {
    std::vector<int32_t> layouts;
    // The inner box is asked through ShowModal and not through Ask, so the frame count runs on:
    // frame 1 is the outer box's, and frame 2 is the inner box's first, in which a press would be
    // ignored. Frame 3 presses the inner box's button 0, answering 0. Frame 4 still sees layout 1,
    // and frame 5 presses button 0 of the outer box, answering 5.
    m_OnFrame = [&](int a_iFrame) {
        layouts.push_back(m_BoxPage.m_i32Layout);
        // Frames 2 and 3 are the inner box's; the outer box lays itself out again after 4.
        if (a_iFrame == 3 || a_iFrame == 5) m_BoxPage.SelectButton(0, CKMenuBase::REQUEST_PRESS);
    };
    EXPECT_EQ(Ask(kYesNo, 6, &AsksAgainOnce), 5);
    EXPECT_EQ(layouts, (std::vector<int32_t>{3, 1, 1, 1, 3}));
    // Both boxes note their choice: button 0 of the inner one, then button 0 of the outer one.
    EXPECT_EQ(m_BoxGame.m_Choices, (std::vector<int>{0, 0}));
    EXPECT_EQ(m_Box.m_i32Depth, 0);
    EXPECT_FALSE(m_Box.IsPageShown());
    EXPECT_FALSE(IsFlashModal());
    EXPECT_EQ(m_Movie.GetOpenState(), CKFlashUI::STATE_CLOSED);
    EXPECT_FALSE(m_BoxGame.m_aSprites[0].IsVisible()) << "the pointers go with the box";
}

// ------------------------------------------------------------------ notices and system messages

bool EndsAtTheSecondFrame() { return MessageBoxTest::s_pTest->m_Script.m_iFrames >= 2; }

TEST_F(MessageBoxTest, ANoticeFinishedAtOnceStaysOneSecond) {
    testing::internal::CaptureStdout();
    std::vector<bool> shown;
    m_OnFrame = [&](int) { shown.push_back(m_Box.IsPageShown() && IsFlashModal()); };
    m_Box.ShowNotice(401, 1.0f, false);
    EXPECT_TRUE(m_Box.IsPageShown());
    EXPECT_EQ(m_BoxPage.m_i32Layout, 0);
    EXPECT_EQ(m_Script.m_iFrames, 0) << "without waiting the notice returns at once";
    // The notice was shown at kStart and no time has passed since, so the wait runs the whole
    // second: four modal frames, with the page up and the movie modal in each.
    m_Box.FinishNotice(nullptr);
    EXPECT_EQ(shown, std::vector<bool>(4, true));
    EXPECT_FLOAT_EQ(m_fNow, kStart + 1.0f);
    EXPECT_FALSE(m_Box.IsPageShown());
    EXPECT_FALSE(IsFlashModal());
    EXPECT_EQ(m_Box.m_fFade, CFlashMessageBox2d::kFullFade) << "the screen stays dark after it";
    EXPECT_EQ(Told(testing::internal::GetCapturedStdout()), 1u);

    // Nothing shown: nothing to wait for.
    m_Script.m_iFrames = 0;
    m_Box.FinishNotice(nullptr);
    EXPECT_EQ(m_Script.m_iFrames, 0);

    // A callback ends the wait early.
    m_Box.ShowNotice(401, 1.0f, false);
    // The frame count still stands at 0 from above, so the callback answers true in frame 2 and
    // cuts the four frames of the wait to two.
    m_Box.FinishNotice(&EndsAtTheSecondFrame);
    EXPECT_EQ(m_Script.m_iFrames, 2);
    EXPECT_FALSE(m_Box.IsPageShown());
}

TEST_F(MessageBoxTest, AWaitedNoticeRunsTwoFramesWithoutDeviceMessages) {
    struct Case {
        uint8_t enabled;
        std::vector<uint8_t> allowedInFrames;
    };
    // A suspended queue (switched off) is left as it is.
    for (const Case& c : {Case{1, {0, 0}}, Case{0, {1, 1}}}) {
        // With the queue on, the device messages are held back in both frames and allowed again
        // afterwards. With it off, the flag keeps its 1 throughout, so a queue that someone else
        // suspended is not changed.
        m_Queue.m_bEnabled = c.enabled;
        m_Queue.m_bDeviceMessagesAllowed = 1;
        std::vector<uint8_t> allowed;
        m_OnFrame = [&](int) { allowed.push_back(m_Queue.m_bDeviceMessagesAllowed); };
        m_Box.ShowNotice(401, 1.0f, true);
        EXPECT_EQ(allowed, c.allowedInFrames) << "queue enabled " << int(c.enabled);
        EXPECT_EQ(m_Queue.m_bDeviceMessagesAllowed, 1);
        // Waiting does not take the notice down, so the page is hidden by hand before the next
        // case shows it again.
        m_Box.HidePage();
    }
    m_Queue.m_bEnabled = 0;
}

bool DoneAtOnce(void*, int32_t, uint32_t) { return true; }

TEST_F(MessageBoxTest, ASystemMessageEndsTheBoxWithTheDefaultAndShowsInIt) {
    m_Queue.m_bEnabled = 1;
    m_Queue.m_bSystemMessagesAllowed = 1;
    std::vector<int32_t> layouts;
    m_OnFrame = [&](int a_iFrame) {
        // Noted before the message is posted in frame 2, so both entries are the layout of the
        // question itself.
        layouts.push_back(m_BoxPage.m_i32Layout);
        if (a_iFrame != 2) return;
        // Posted as while the queue is busy, so that it waits to be shown.
        m_Queue.m_bProcessing = 1;
        m_Queue.Post(203, 2, nullptr, &DoneAtOnce, 0);
        // Switched back within the same frame, so the loop finds the queue idle with a message
        // waiting. The box then ends in this frame with its default, with no choice noted.
        m_Queue.m_bProcessing = 0;
    };
    EXPECT_EQ(Ask(kYesNo, 6), 6);
    EXPECT_EQ(m_Script.m_iFrames, 2);
    EXPECT_EQ(layouts, (std::vector<int32_t>{3, 3}));
    EXPECT_TRUE(m_BoxGame.m_Choices.empty());
    EXPECT_EQ(m_Box.m_i32Depth, 0);
    EXPECT_FALSE(m_Box.IsPageShown());
    m_Queue.m_bEnabled = 0;
}

TEST_F(MessageBoxTest, TheTwoDManagerShowsSystemMessagesAsTheBoxsNotice) {
    EXPECT_EQ(m_2d.GetSystemMessageBox(), &m_Box);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The game loop shows the message in each modal frame and hides it after drawing.
    for (int i = 0; i < 3; ++i) {
        m_2d.ShowSystemMessage(203);
        EXPECT_TRUE(m_Box.IsPageShown());
        EXPECT_EQ(m_BoxPage.m_i32Layout, 0);
        // Drawing is what darkens the screen: the overlay's draw reaches the box's Render, which
        // sets the full fade while the page is shown.
        m_Menus.DrawOverlay(m_pTimer);
        EXPECT_EQ(m_Box.m_fFade, CFlashMessageBox2d::kFullFade) << "the overlay draws the box";
        m_2d.HideSystemMessage();
        EXPECT_FALSE(m_Box.IsPageShown());
    }
    // Hiding the page between the rounds does not make the same message new again; three rounds
    // print one line.
    EXPECT_EQ(Told(testing::internal::GetCapturedStdout()), 1u) << "told once, not every frame";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// ------------------------------------------------------------------ drawing

TEST_F(MessageBoxTest, TheDarkeningHoldsAQuarterSecondAfterTheBoxThenFadesAt900PerSecond) {
    m_Box.ShowNotice(401, 1.0f, false);
    // Drawn once while shown, so the fade stands at its full 225 and the time of this draw starts
    // the quarter second of hold.
    m_Box.Render(m_pTimer);
    EXPECT_EQ(m_Box.m_fFade, 225.0f);
    m_Box.HidePage();
    struct Step {
        float time, fade;
    };
    // At 900 per second a sixtieth takes off 15, so the steps give 225 within the hold, then 210,
    // 195 and 180. The last one comes more than a second and a half later and still takes off only
    // 15, because the frame time is capped.
    const float kSixtieth = 0.016666668f;
    // Frame time counts at most a sixtieth of a second.
    const Step steps[] = {{kStart + 0.1f, 225.0f},
                          {kStart + 0.25f, 225.0f - 900.0f * kSixtieth},
                          {kStart + 0.25f + kSixtieth, 225.0f - 1800.0f * kSixtieth},
                          {kStart + 2.0f, 225.0f - 2700.0f * kSixtieth}};
    for (const Step& s : steps) {
        m_pTimer->At(s.time);
        m_Box.Render(m_pTimer);
        EXPECT_NEAR(m_Box.m_fFade, s.fade, 1e-3f) << "at " << s.time;
    }
    // The timer is not moved here, so every draw sees the same capped frame time and takes off 15.
    // The remaining 180 are gone after 12 draws, and the other 8 try to go below zero.
    for (int i = 0; i < 20; ++i) m_Box.Render(m_pTimer);
    EXPECT_EQ(m_Box.m_fFade, 0.0f) << "never below nothing";

    // The box shown again darkens at once.
    m_Box.ShowPage();
    m_Box.Render(m_pTimer);
    EXPECT_EQ(m_Box.m_fFade, 225.0f);
    m_Box.CloseBox();
}

// ------------------------------------------------------------------ the box in force

TEST_F(MessageBoxTest, GetAnswersTheInstalledBoxThenTheOverlayThenOneWithoutAPage) {
    CFlashMessageBox2d other;
    // Install hands back the box it replaces, and putting that one back makes Get look at the
    // overlay again.
    CFlashMessageBox2d* pOld = CFlashMessageBox2d::Install(&other);
    EXPECT_EQ(CFlashMessageBox2d::Get(), &other);
    CFlashMessageBox2d::Install(pOld);
    EXPECT_EQ(CFlashMessageBox2d::Get(), &m_Box);

    // With neither an installed box nor a menu manager, Get still answers an object, so callers
    // need no null check. That box has no page and therefore answers the default at once, prints
    // the question on both outputs and runs no frame.
    m_2d.m_pMenuManager = nullptr;
    CFlashMessageBox2d* pWithout = CFlashMessageBox2d::Get();
    ASSERT_NE(pWithout, nullptr);
    EXPECT_EQ(pWithout->m_pPage, nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The text goes in as UTF-16 and comes out as UTF-8: the accented letter is one unit here and
    // the two bytes C3 A9 in the output.
    EXPECT_EQ(pWithout->ShowModal(u"Caf\u00e9?", kYesNo, 6, nullptr, 1.0f, CMessageBox2d::kNoTimeOut, false), 6);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Message box: Caf\xc3\xa9?\n");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Caf\xc3\xa9?"), std::string::npos);
    EXPECT_EQ(m_Script.m_iFrames, 0);
    // The 2D manager does not fall back on the box without a page: no overlay means null here,
    // unlike Get.
    EXPECT_EQ(m_2d.GetSystemMessageBox(), nullptr);
}

TEST_F(MessageBoxTest, ABoxWhosePageHasNoMovieToPlayAnswersItsDefaultAtOnce) {
    CKFlashUI silent;  // no player: its chunk was never read
    m_BoxPage.m_pFlashUI = &silent;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Ask(kYesNo, 6), 6);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("answered 6"), std::string::npos);
    EXPECT_EQ(m_Script.m_iFrames, 0) << "no frame waits for an answer that cannot come";
    // The silent movie is a local of this test, and TearDown still releases the page after it is
    // gone.
    m_BoxPage.m_pFlashUI = &m_Movie;
}

// ------------------------------------------------------------------ records

class MessageBoxRecordTest : public ::testing::Test {
protected:
    void SetUp() override { ClearLastRecordError(); }
    // The name of the record follows directly after the error mark, so a refusal by another
    // record's reader does not count.
    bool Refused(const char* a_szRecord) const {
        return std::string(LastRecordError()).find(std::string("K_Err: ") + a_szRecord) != std::string::npos;
    }

    Resolver m_Resolver;
};

TEST_F(MessageBoxRecordTest, TheBoxReadsItsPageAndRefusesAnythingElse) {
    CKMenuMessageBox page;
    CKFlashUI movie;
    const int32_t iPage = m_Resolver.Map(&page), iMovie = m_Resolver.Map(&movie);
    CFlashMessageBox2d box;

    ByteWriter good;
    good.Ref(iPage);
    EXPECT_TRUE(LoadFrom(&box, good.bytes, &m_Resolver));
    EXPECT_EQ(box.m_pPage, &page);
    // An empty stream is enough for kind 1: nothing is read, the load succeeds, and the page from
    // the load before stays.
    EXPECT_TRUE(LoadFrom(&box, {}, &m_Resolver, 1)) << "only kind 0 has a record";
    EXPECT_EQ(box.m_pPage, &page);

    ByteWriter wrong;
    wrong.Ref(iMovie);
    // The first record is whole but names a movie where a page must be; the second ends after two
    // bytes, less than one reference. The page that the good load set has to be gone after the
    // refusal.
    for (const std::vector<uint8_t>& bytes : {wrong.bytes, std::vector<uint8_t>{1, 0}}) {
        ClearLastRecordError();
        EXPECT_FALSE(LoadFrom(&box, bytes, &m_Resolver));
        EXPECT_TRUE(Refused("message box")) << LastRecordError();
        EXPECT_EQ(box.m_pPage, nullptr);
    }
}

TEST_F(MessageBoxRecordTest, ThePageReadsThePageRecordThenItsLockTime) {
    GameManager game;
    CKFlashUI movie;
    TextLabel first, text;
    CKFlashMessageIn messages[6];
    Element elements[6];
    CKInterfaceButton buttons[3];
    const int32_t iGame = m_Resolver.Map(&game), iMovie = m_Resolver.Map(&movie);
    const int32_t iFirst = m_Resolver.Map(&first), iText = m_Resolver.Map(&text);
    int32_t aiMessages[6], aiElements[6], aiButtons[3];
    for (int i = 0; i < 6; ++i) aiMessages[i] = m_Resolver.Map(&messages[i]);
    for (int i = 0; i < 6; ++i) aiElements[i] = m_Resolver.Map(&elements[i]);
    for (int i = 0; i < 3; ++i) aiButtons[i] = m_Resolver.Map(&buttons[i]);

    // Builds a page record with empty tables and the lock time at its end. This page class has no
    // marker record, so its messages follow directly after the highlights. a_Cut takes bytes off
    // the end, where the last four are the lock time.
    auto record = [&](size_t a_Cut, float a_fLock) {
        ByteWriter w;
        w.Ref(iGame).Ref(iMovie).U32(0);     // no menu links
        w.Ref(iFirst).Ref(iText);            // the link pair
        w.U32(0).U32(0).U32(0);              // no node or sprite animations, no highlights
        for (int32_t i : aiMessages) w.Ref(i);  // first to last
        for (int32_t i : aiElements) w.Ref(i);
        w.U32(0);                            // no video cues
        w.U32(0x11);                         // flags
        w.U32(3).Ref(aiButtons[2]).Ref(aiButtons[1]).Ref(aiButtons[0]);  // widgets, last first
        w.F32(a_fLock);
        std::vector<uint8_t> bytes = w.bytes;
        if (a_Cut) bytes.resize(bytes.size() - a_Cut);
        return bytes;
    };

    CKMenuMessageBox page;
    ASSERT_TRUE(LoadFrom(&page, record(0, 1.5f), &m_Resolver));
    EXPECT_EQ(page.m_pGameManager, &game);
    EXPECT_EQ(page.m_pFlashUI, &movie);
    EXPECT_EQ(page.m_TextLink.m_pFirst, &first);
    EXPECT_EQ(page.m_TextLink.m_pSecond, &text);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(page.m_apMessages[i], &messages[i]);
        EXPECT_EQ(page.m_apElements[i], &elements[i]);
    }
    // Written last first, as the page's widget table is stored, so button 0 is the last reference
    // in the stream.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(page.GetButton(i), &buttons[i]);
    EXPECT_EQ(page.m_ui32Flags, 0x11u);
    EXPECT_EQ(page.m_fLockTime, 1.5f);
    EXPECT_EQ(page.GetResult(), 0);
    EXPECT_STREQ(page.GetPageName(), "Menu Message Box");

    struct Bad {
        const char* name;
        size_t cut;
        float lock;
    };
    // The first two records end before or inside the four bytes of the lock time. The other two
    // have their full length and are refused for the value alone: a lock time must be a finite
    // number.
    for (const Bad& b : {Bad{"no lock time", 4, 1.0f}, Bad{"half a lock time", 2, 1.0f},
                         Bad{"not a number", 0, std::numeric_limits<float>::quiet_NaN()},
                         Bad{"endless", 0, std::numeric_limits<float>::infinity()}}) {
        CKMenuMessageBox refused;
        ClearLastRecordError();
        EXPECT_FALSE(LoadFrom(&refused, record(b.cut, b.lock), &m_Resolver)) << b.name;
        EXPECT_TRUE(Refused("message box page")) << b.name << ": " << LastRecordError();
        // Everything before the lock time was valid and had been read, so this shows that a
        // failure in the page's own last field also undoes what the shared page record filled in.
        EXPECT_EQ(refused.m_pFlashUI, nullptr) << b.name << ": a refused page is left empty";
        EXPECT_EQ(refused.m_pGameManager, nullptr) << b.name;
        EXPECT_EQ(refused.m_TextLink.m_pSecond, nullptr) << b.name;
        EXPECT_EQ(refused.m_apMessages[0], nullptr) << b.name;
        EXPECT_EQ(refused.GetWidget(0), nullptr) << b.name;
        EXPECT_EQ(refused.m_fLockTime, 0.0f) << b.name;
    }
}

}  // namespace
}  // namespace pagetest
