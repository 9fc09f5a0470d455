/*
 * Drives the main window's procedure, its creation and destruction, and the main loop against the
 * null platform, with fakes registered in the directory as managers. The message tests call the
 * procedure directly and read the effects from the window, the application record and the fakes;
 * the loop tests queue messages and let the loop dispatch them. The active flag, the directory's
 * pointers and the kept gamma outlive a fixture, so set-up and tear-down have to put them back.
 */
#include <gtest/gtest.h>

#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/runtime/CKGameLoop.h"
#include "core/runtime/CKThreads.h"
#include "platform/null/NullPlatform.h"
#include "shell/MainWindow.h"
#include "shell/WinMain.h"
#include "support/graphics/FakeDisplay.h"
#include "support/core/FakeManagers.h"

using namespace platform;
using namespace testdata;

namespace {

// The window procedure against the null window, with test doubles in the directory.
class MainWindowTest : public testing::Test {
protected:
    void SetUp() override {
        NullPlatform::Reset();
        ASSERT_NE(CKYellowPages::GetInstance(), nullptr);
        m_pRecord = GetApplicationRecord();
        ASSERT_EQ(CKYellowPages::GetApplicationRecord(), m_pRecord);
        m_pRecord->Reset();
        StrCopy(m_pRecord->m_szClassName, "Class");
        StrCopy(m_pRecord->m_szTitle, "The Title");
        m_pRecord->m_i32Width = 800;
        m_pRecord->m_i32Height = 600;
        CKYellowPages::SetInput(&m_Input);
        CKYellowPages::SetGraphic(&m_Graphic);
        CKYellowPages::SetDisplay(&m_Display);
        CKYellowPages::SetGameManager(&m_GameManager);
        ASSERT_TRUE(Null().window.RegisterClass("Class", &MainWindowProc));
        // The title differs from the record's, so a test can tell when the procedure has set it.
        // The procedure is registered for the class, which lets queued messages reach it in the
        // loop tests.
        m_pWindow = Null().window.Create("Class", "created", 800, 600, false);
        ASSERT_NE(m_pWindow, nullptr);
        SetWindowActive(false);
    }

    void TearDown() override {
        // Forget any kept gamma, so the next test starts with none.
        FakeDisplay clean;
        CKYellowPages::SetDisplay(&clean);
        CKYellowPages::SetGameLoop(nullptr);
        ActivateApplication(m_pWindow, false);
        // The clean display is a local of this method, so the directory has to drop its pointer
        // before the method returns.
        CKYellowPages::SetDisplay(nullptr);
        CKYellowPages::SetInput(nullptr);
        CKYellowPages::SetGraphic(nullptr);
        CKYellowPages::SetGameManager(nullptr);
        // This comes after ActivateApplication so that the flag ends false whatever that call made
        // of it.
        SetWindowActive(false);
        m_pRecord->Reset();
        NullPlatform::Reset();
    }

    static NullPlatform& Null() { return NullPlatform::Get(); }
    template <size_t N>
    static void StrCopy(char (&a_szOut)[N], const char* a_szText) {
        snprintf(a_szOut, N, "%s", a_szText);
    }

    // Calls the procedure without going through the queue, so with an empty queue beforehand,
    // whatever is pending afterwards was posted by the procedure itself.
    intptr_t Send(uint32_t a_ui32Message, uintptr_t a_wParam = 0, intptr_t a_lParam = 0) {
        return MainWindowProc(m_pWindow, a_ui32Message, a_wParam, a_lParam);
    }
    NullWindow::Record* Window() { return Null().window.Find(m_pWindow); }
    // The count grows over a test until the events are reset, so checks after several messages
    // expect running totals.
    size_t DefaultHandled() { return Null().events.m_DefaultHandled.size(); }

    CApplicationRecord* m_pRecord = nullptr;
    void* m_pWindow = nullptr;
    FakeInput m_Input;
    FakeGraphic m_Graphic;
    FakeDisplay m_Display;
    FakeGameManager m_GameManager;
    CKGameLoop m_GameLoop;
};

TEST_F(MainWindowTest, SizeBeforeTheGameLoopOnlySetsTheTitle) {
    ASSERT_EQ(CKYellowPages::GetGameLoop(), nullptr);
    EXPECT_EQ(Send(WM_SIZE, 0, MakeSizeParam(1024, 768)), 0);
    EXPECT_EQ(Window()->m_Title, "The Title");
    EXPECT_EQ(m_pRecord->m_i32Width, 800);
    EXPECT_EQ(m_pRecord->m_i32Height, 600);
    EXPECT_EQ(m_Graphic.m_iVideoModes, 0);
    EXPECT_TRUE(m_Input.m_XInput.empty());
    EXPECT_FALSE(IsWindowActive());
    Send(WM_SIZE, 1, MakeSizeParam(0, 0));
    EXPECT_TRUE(m_Input.m_XInput.empty()) << "no deactivation before the game loop either";
}

TEST_F(MainWindowTest, SizeWithTheGameLoopStoresItAppliesTheModeAndActivates) {
    CKYellowPages::SetGameLoop(&m_GameLoop);
    EXPECT_EQ(Send(WM_SIZE, 0, MakeSizeParam(1024, 768)), 0);
    EXPECT_EQ(m_pRecord->m_i32Width, 1024);
    EXPECT_EQ(m_pRecord->m_i32Height, 768);
    EXPECT_EQ(m_Graphic.m_iVideoModes, 1);
    EXPECT_TRUE(IsWindowActive());
    EXPECT_TRUE(m_GameLoop.IsFocused());
    EXPECT_EQ(m_Input.m_XInput, std::vector<bool>{true});
    EXPECT_EQ(Window()->m_Title, "The Title");
}

// Minimising (a 0 by 0 size) and losing the focus must leave the game in the same state.
TEST_F(MainWindowTest, MinimiseDeactivatesExactlyAsFocusLossDoes) {
    struct Case {
        const char* m_szName;
        uint32_t m_ui32Message;
        uintptr_t m_wParam;
        intptr_t m_lParam;
    } cases[] = {
        {"focus loss", WM_ACTIVATEAPP, 0, 0},
        {"minimise", WM_SIZE, 1, MakeSizeParam(0, 0)},
        {"zero width", WM_SIZE, 0, MakeSizeParam(0, 600)},
    };
    CKYellowPages::SetGameLoop(&m_GameLoop);
    // The cursor is clipped only in full screen, so without this the check that deactivation
    // releases it would have nothing to release.
    m_pRecord->m_bFullScreen = 1;
    for (const Case& c : cases) {
        Send(WM_ACTIVATEAPP, 1);
        ASSERT_TRUE(IsWindowActive());
        ASSERT_TRUE(m_GameLoop.IsFocused());
        ASSERT_TRUE(Null().window.m_bCursorClipped);
        m_Input.m_XInput.clear();
        // Set after the activation, which gives back a gamma kept by the previous round. The
        // recorded sets are cleared for the same reason, leaving only the change to 1.0 made by
        // the deactivation.
        m_Display.m_fGamma = 1.4f;
        m_Display.m_Sets.clear();

        EXPECT_EQ(Send(c.m_ui32Message, c.m_wParam, c.m_lParam), 0) << c.m_szName;
        EXPECT_FALSE(IsWindowActive()) << c.m_szName;
        EXPECT_FALSE(m_GameLoop.IsFocused()) << c.m_szName;
        EXPECT_FALSE(Null().window.m_bCursorClipped) << c.m_szName;
        EXPECT_EQ(m_Input.m_XInput, std::vector<bool>{false}) << c.m_szName;
        EXPECT_EQ(m_Display.m_Sets, std::vector<float>{1.0f}) << c.m_szName;
        EXPECT_EQ(m_pRecord->m_i32Width, 800) << c.m_szName << ": a minimised size is not stored";
    }
}

TEST_F(MainWindowTest, ActivationClipsTheCursorOnlyInFullScreen) {
    m_pRecord->m_bFullScreen = 0;
    Send(WM_ACTIVATEAPP, 1);
    EXPECT_TRUE(IsWindowActive());
    EXPECT_FALSE(Null().window.m_bCursorClipped);
    m_pRecord->m_bFullScreen = 1;
    // The window is already active here, and the message must still apply the clip for the new
    // mode.
    Send(WM_ACTIVATEAPP, 1);
    EXPECT_TRUE(Null().window.m_bCursorClipped);
    // A display change puts the clip back in full screen and lets default handling run.
    Null().window.m_bCursorClipped = false;
    Send(WM_DISPLAYCHANGE);
    EXPECT_TRUE(Null().window.m_bCursorClipped);
    // A total of 1 also shows that neither activation above got default handling.
    EXPECT_EQ(DefaultHandled(), 1u);
}

TEST_F(MainWindowTest, CloseAsksTheGameManagerAndKeepsTheWindow) {
    EXPECT_EQ(Send(WM_CLOSE), 0);
    EXPECT_EQ(m_GameManager.m_iCloses, 1);
    EXPECT_FALSE(Window()->m_bDestroyed);
    EXPECT_EQ(DefaultHandled(), 0u);
    CKYellowPages::SetGameManager(nullptr);
    EXPECT_EQ(Send(WM_CLOSE), 0) << "a close before the game manager exists is ignored";
}

TEST_F(MainWindowTest, WindowsKeySendsAShiftTapBeforeTheKeyReachesInput) {
    for (uint32_t key : {VKEY_LWIN, VKEY_RWIN}) {
        Null().events.Reset();
        m_Input.m_Keys.clear();
        Send(WM_KEYDOWN, key, 0x5B0001);
        // The key was sent directly, so these two are the shift press and release posted by the
        // procedure. The key itself still arrives at the input manager with its parameters
        // unchanged.
        ASSERT_EQ(Null().events.Pending(), 2u);
        WindowMessage message;
        ASSERT_TRUE(Null().events.PeekMessage(&message));
        EXPECT_EQ(message.message, WM_KEYDOWN);
        EXPECT_EQ(message.wParam, VKEY_SHIFT);
        ASSERT_TRUE(Null().events.PeekMessage(&message));
        EXPECT_EQ(message.message, WM_KEYUP);
        EXPECT_EQ(message.wParam, VKEY_SHIFT);
        ASSERT_EQ(m_Input.m_Keys.size(), 1u);
        EXPECT_EQ(m_Input.m_Keys[0].m_wParam, key);
        EXPECT_EQ(m_Input.m_Keys[0].m_lParam, 0x5B0001);
        EXPECT_EQ(m_Input.m_Keys[0].m_iDown, 1);
    }
    Null().events.Reset();
    Send(WM_KEYDOWN, VKEY_A);
    EXPECT_EQ(Null().events.Pending(), 0u) << "other keys send nothing";
}

TEST_F(MainWindowTest, KeysReachTheInputManagerWithTheirDirection) {
    // All four messages reach the input manager and answer 0, but only WM_KEYDOWN goes on to
    // default handling as well.
    struct Case {
        uint32_t m_ui32Message;
        int m_iDown;
        bool m_bDefault;
    } cases[] = {
        {WM_KEYDOWN, 1, true},
        {WM_SYSKEYDOWN, 1, false},
        {WM_KEYUP, 0, false},
        {WM_SYSKEYUP, 0, false},
    };
    for (const Case& c : cases) {
        m_Input.m_Keys.clear();
        Null().events.Reset();
        EXPECT_EQ(Send(c.m_ui32Message, VKEY_SPACE, 7), 0);
        ASSERT_EQ(m_Input.m_Keys.size(), 1u) << c.m_ui32Message;
        EXPECT_EQ(m_Input.m_Keys[0].m_wParam, VKEY_SPACE);
        EXPECT_EQ(m_Input.m_Keys[0].m_lParam, 7);
        EXPECT_EQ(m_Input.m_Keys[0].m_iDown, c.m_iDown) << c.m_ui32Message;
        EXPECT_EQ(DefaultHandled(), c.m_bDefault ? 1u : 0u) << c.m_ui32Message;
    }
    CKYellowPages::SetInput(nullptr);
    EXPECT_EQ(Send(WM_KEYUP, VKEY_SPACE), 0) << "keys before the input manager exists go nowhere";
}

TEST_F(MainWindowTest, ScreenSaverIsRefusedAndTheMouseIsSwallowed) {
    EXPECT_EQ(Send(WM_SYSCOMMAND, SC_SCREENSAVE), 0);
    EXPECT_EQ(DefaultHandled(), 0u);
    // The screen saver command is held back, while another system command gets default handling
    // and brings the total to 1. The mouse and sizing messages below must leave it there.
    Send(WM_SYSCOMMAND, SC_OTHER);
    EXPECT_EQ(DefaultHandled(), 1u);
    for (uint32_t message : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP,
                             WM_MOUSEWHEEL, WM_SIZING})
        EXPECT_EQ(Send(message, 1, 2), 0);
    EXPECT_EQ(DefaultHandled(), 1u);
    EXPECT_TRUE(m_Input.m_Keys.empty());
    Send(WM_USER + 5);
    EXPECT_EQ(DefaultHandled(), 2u) << "unknown messages get default handling";
}

TEST_F(MainWindowTest, TwoDeactivationsThenOneActivationRestoreTheFirstGamma) {
    // The first deactivation keeps 1.7 and sets 1.0. The second finds a value already kept;
    // storing the current 1.0 instead would lose the 1.7. The first activation sets 1.7 and drops
    // the kept value, so the next one has nothing to set.
    m_Display.m_fGamma = 1.7f;
    Send(WM_ACTIVATEAPP, 0);
    EXPECT_EQ(m_Display.m_fGamma, 1.0f);
    Send(WM_ACTIVATEAPP, 0);
    EXPECT_EQ(m_Display.m_Sets, std::vector<float>({1.0f})) << "the second deactivation keeps the first value";
    Send(WM_ACTIVATEAPP, 1);
    EXPECT_EQ(m_Display.m_fGamma, 1.7f);
    Send(WM_ACTIVATEAPP, 1);
    EXPECT_EQ(m_Display.m_Sets, std::vector<float>({1.0f, 1.7f})) << "nothing kept: the gamma is left alone";
}

TEST_F(MainWindowTest, WithoutAGammaPathTheGammaIsNeverSet) {
    // Being unable to set the gamma does not stop it from being read and kept: 1.3 is remembered
    // at the deactivation and survives the activation that cannot apply it.
    m_Display.m_bCanSetGamma = false;
    m_Display.m_fGamma = 1.3f;
    Send(WM_ACTIVATEAPP, 0);
    Send(WM_ACTIVATEAPP, 1);
    EXPECT_TRUE(m_Display.m_Sets.empty());
    // The value kept then is still the one given back once the gamma can be set.
    m_Display.m_bCanSetGamma = true;
    // A different current value makes sure that the 1.3 set below comes from what was kept.
    m_Display.m_fGamma = 1.0f;
    Send(WM_ACTIVATEAPP, 1);
    EXPECT_EQ(m_Display.m_Sets, std::vector<float>({1.3f}));
}

TEST_F(MainWindowTest, ActivationWithoutManagersOnlyTracksTheFlag) {
    CKYellowPages::SetInput(nullptr);
    CKYellowPages::SetDisplay(nullptr);
    Send(WM_ACTIVATEAPP, 1);
    EXPECT_TRUE(IsWindowActive());
    Send(WM_ACTIVATEAPP, 0);
    EXPECT_FALSE(IsWindowActive());
}

// ---------------------------------------------------------------- creation and destruction

class MainWindowLifeTest : public testing::Test {
protected:
    // No window is made here, as the tests create it themselves from the record. m_pInstance only
    // needs to be a non-null value that can be recognised later, and the fixture's address will
    // do.
    void SetUp() override {
        NullPlatform::Reset();
        m_pRecord = GetApplicationRecord();
        m_pRecord->Reset();
        snprintf(m_pRecord->m_szClassName, sizeof(m_pRecord->m_szClassName), "Life Class");
        snprintf(m_pRecord->m_szTitle, sizeof(m_pRecord->m_szTitle), "Life Title");
        m_pRecord->m_i32Width = 1280;
        m_pRecord->m_i32Height = 1024;
        m_pRecord->m_bFullScreen = 1;
        m_pRecord->m_pInstance = this;
    }
    void TearDown() override {
        m_pRecord->Reset();
        SetWindowActive(false);
        NullPlatform::Reset();
    }
    static NullPlatform& Null() { return NullPlatform::Get(); }

    CApplicationRecord* m_pRecord = nullptr;
};

TEST_F(MainWindowLifeTest, CreatesAShownFullScreenWindowAndDestroysIt) {
    ASSERT_EQ(CreateMainWindow(m_pRecord, 1), 1);
    // The count is asserted first because the subscript below would insert a missing class instead
    // of failing.
    ASSERT_EQ(Null().window.m_Classes.count("Life Class"), 1u);
    EXPECT_EQ(Null().window.m_Classes["Life Class"], &MainWindowProc);
    NullWindow::Record* pWindow = Null().window.Find(m_pRecord->m_pWindow);
    ASSERT_NE(pWindow, nullptr);
    EXPECT_EQ(pWindow->m_Title, "Life Title");
    EXPECT_EQ(pWindow->m_iWidth, 1280);
    EXPECT_EQ(pWindow->m_iHeight, 1024);
    EXPECT_TRUE(pWindow->m_bFullScreen);
    EXPECT_TRUE(pWindow->m_bShown);
    EXPECT_FALSE(Null().window.m_bCursorShown);
    EXPECT_TRUE(Null().messageBoxes.m_Shown.empty());

    EXPECT_EQ(DestroyMainWindow(m_pRecord), 1);
    // The null window keeps the record of a destroyed window and marks it, so this pointer is
    // still usable after the call.
    EXPECT_TRUE(pWindow->m_bDestroyed);
    EXPECT_EQ(Null().window.m_Classes.count("Life Class"), 0u);
    EXPECT_EQ(m_pRecord->m_pWindow, nullptr);
    // The instance is kept on success; the shutdown failure test shows it cleared when the class
    // cannot be unregistered.
    EXPECT_EQ(m_pRecord->m_pInstance, this);
    EXPECT_TRUE(Null().messageBoxes.m_Shown.empty());
    EXPECT_EQ(DestroyMainWindow(m_pRecord), 1) << "nothing left to destroy";
}

TEST_F(MainWindowLifeTest, WindowedKeepsTheCursor) {
    m_pRecord->m_bFullScreen = 0;
    ASSERT_EQ(CreateMainWindow(m_pRecord, 1), 1);
    EXPECT_TRUE(Null().window.m_bCursorShown);
    EXPECT_FALSE(Null().window.Find(m_pRecord->m_pWindow)->m_bFullScreen);
}

TEST_F(MainWindowLifeTest, RegistrationFailurePostsQuitWithoutABox) {
    // Failure at this step comes before a window exists: 0 is answered and a quit with code 1 is
    // posted, but no message box appears, unlike after a failed creation.
    Null().window.m_bFailRegister = true;
    EXPECT_EQ(CreateMainWindow(m_pRecord, 1), 0);
    EXPECT_TRUE(Null().events.m_bQuitPosted);
    EXPECT_EQ(Null().events.m_iQuitCode, 1);
    EXPECT_TRUE(Null().messageBoxes.m_Shown.empty());
    EXPECT_TRUE(Null().window.m_Windows.empty());
}

TEST_F(MainWindowLifeTest, CreationFailureShowsItsBoxAndPostsQuit) {
    Null().window.m_bFailCreate = true;
    EXPECT_EQ(CreateMainWindow(m_pRecord, 1), 0);
    EXPECT_EQ(m_pRecord->m_pWindow, nullptr);
    ASSERT_EQ(Null().messageBoxes.m_Shown.size(), 1u);
    EXPECT_EQ(Null().messageBoxes.m_Shown[0].m_Text,
              "Une Erreur c'est produite lors de la creation de la fenètre WIN32");
    EXPECT_EQ(Null().messageBoxes.m_Shown[0].m_Caption, "Error");
    EXPECT_EQ(Null().events.m_iQuitCode, 1);
    EXPECT_TRUE(Null().events.m_bQuitPosted);
}

TEST_F(MainWindowLifeTest, ShutdownFailuresShowTheirBoxes) {
    // This address was never created as a window and no class was registered, so both steps of the
    // shutdown fail. The second is still tried after the first, each shows its box, and the call
    // answers 1 with both record pointers cleared.
    int notAWindow = 0;
    m_pRecord->m_pWindow = &notAWindow;
    EXPECT_EQ(DestroyMainWindow(m_pRecord), 1);
    ASSERT_EQ(Null().messageBoxes.m_Shown.size(), 2u);
    EXPECT_EQ(Null().messageBoxes.m_Shown[0].m_Text, "Could Not Release hWnd.");
    EXPECT_EQ(Null().messageBoxes.m_Shown[0].m_Caption, "SHUTDOWN ERROR");
    EXPECT_EQ(Null().messageBoxes.m_Shown[0].m_Icon, MB_ICON_INFORMATION);
    EXPECT_EQ(Null().messageBoxes.m_Shown[1].m_Text, "Could Not Unregister Class.");
    EXPECT_EQ(Null().messageBoxes.m_Shown[1].m_Caption, "SHUTDOWN ERROR");
    EXPECT_EQ(m_pRecord->m_pWindow, nullptr);
    EXPECT_EQ(m_pRecord->m_pInstance, nullptr);
}

// ---------------------------------------------------------------- main loop

class MainLoopTest : public MainWindowTest {};

TEST_F(MainLoopTest, QuitWhileInactiveEndsTheLoop) {
    ASSERT_FALSE(IsWindowActive());
    // An inactive window has the loop waiting for messages, and the quit must be noticed there
    // too. It is queued ahead of the other message, so nothing is dispatched.
    Null().events.PostQuitMessage(0);
    Null().events.PostMessage({m_pWindow, WM_USER, 0, 0});
    RunMainLoop();
    EXPECT_TRUE(Null().events.m_Dispatched.empty());
    EXPECT_EQ(Null().events.Pending(), 1u) << "messages after the quit stay queued";
}

TEST_F(MainLoopTest, QuitWhileActiveEndsTheLoopBeforeAnyFrame) {
    Send(WM_ACTIVATEAPP, 1);
    // The order is reversed here: the message ahead of the quit is dispatched, then the quit is
    // taken, all before a first frame is tried.
    Null().events.PostMessage({m_pWindow, WM_USER, 0, 0});
    Null().events.PostQuitMessage(0);
    RunMainLoop();
    ASSERT_EQ(Null().events.m_Dispatched.size(), 1u);
    EXPECT_EQ(Null().events.m_Dispatched[0].message, WM_USER);
    // A frame (which ends the loop here, as there is no game loop) would have left it queued.
    EXPECT_EQ(Null().events.Pending(), 0u) << "the quit message was taken";
}

// The window comes back: the loop stops waiting, dispatches, then steps frames until
// one answers false (here: there is no game loop).
TEST_F(MainLoopTest, ActivationSwitchesFromWaitingToFrames) {
    ASSERT_FALSE(IsWindowActive());
    // This message is what ends the wait: the loop dispatches it to the window procedure, which
    // sets the active flag. The first frame then answers false and the loop returns.
    Null().events.PostMessage({m_pWindow, WM_ACTIVATEAPP, 1, 0});
    RunMainLoop();
    EXPECT_TRUE(IsWindowActive());
    ASSERT_EQ(Null().events.m_Dispatched.size(), 1u);
    EXPECT_FALSE(RunGameFrame()) << "no game loop, no frame";
}

}  // namespace
