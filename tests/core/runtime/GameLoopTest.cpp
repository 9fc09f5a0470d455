// The game loop with recording managers: start-up order and failures, the order of one
// frame, phase broadcasts, focus, modal frames and the quit.
#include <gtest/gtest.h>

#include "core/memory/CBlockPool.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKGameLoop.h"
#include "core/runtime/CKThreads.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CKTrcQueue.h"
#include "platform/null/NullPlatform.h"
#include "support/core/EngineFixture.h"
#include "support/core/FakeManagers.h"

using namespace testdata;
using Calls = std::vector<std::string>;

namespace {

// The class overrides are fixture members, so they are in place before SetUp runs and the loop's
// Init creates the fakes instead of the real managers. The call log and the fake answers are
// shared by all cases and are reset for each one.
class GameLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitBlockPools();
        CallLog::Get().calls.clear();
        FakeAnswers::Get() = FakeAnswers();
        // Modal frames pump messages until the window is active: keep it active.
        SetWindowActive(true);
    }
    void TearDown() override {
        // Must come before the pools are freed, since the loop is still a live object. Cases that
        // stopped the loop themselves have left m_pLoop null.
        if (m_pLoop) Stop();
        FreeBlockPools();
    }

    // The loop is published in CKYellowPages before Init runs. The answer is Init's own code, 1
    // for success; after any other answer the loop object still exists and needs Stop.
    int Start() {
        m_pLoop = static_cast<CKGameLoop*>(CreateObjectById(CKGameLoop::kClassId));
        CKYellowPages::SetGameLoop(m_pLoop);
        return m_pLoop->Init(CKYellowPages::GetApplicationRecord());
    }
    // A running game: a fake game manager whose level records its phases.
    void StartRunning() {
        ASSERT_EQ(Start(), 1);
        m_Game.m_pLevel = &m_Level;
        m_pLoop->SetGameManager(&m_Game);
        // Drops the start-up calls, so a case sees only what it causes itself.
        CallLog::Get().calls.clear();
    }
    void Stop() {
        // The fake game manager belongs to the fixture, so it is detached before the loop shuts
        // down. The loop is then shut down, destroyed and taken out of CKYellowPages, in that
        // order.
        if (m_pLoop->GetGameManager() == &m_Game) m_pLoop->SetGameManager(nullptr);
        m_pLoop->Shutdown();
        DestroyObject(m_pLoop);
        CKYellowPages::SetGameLoop(nullptr);
        m_pLoop = nullptr;
    }
    // Reads the clock through CKYellowPages, which holds none once the loop has shut down, so call
    // it only between Start and Stop.
    uint32_t TimerState() { return CKYellowPages::GetClock()->GetTimer()->GetState(); }

    ScopedClassOverride m_Graphic = OverrideClass<FakeGraphic>();
    ScopedClassOverride m_Input = OverrideClass<FakeInput>();
    ScopedClassOverride m_Sound = OverrideClass<FakeSound>();
    ScopedClassOverride m_Services = OverrideClass<FakeServiceManager>();
    CKGameLoop* m_pLoop = nullptr;
    FakeGameManager m_Game;
    FakeLevel m_Level;
};

// The way down is not an exact mirror of the way up: services and sound go first, but graphic is
// shut down before input although it was also initialised before it. After the stop, CKYellowPages
// must no longer point at the destroyed objects.
TEST_F(GameLoopTest, StartsManagersInOrderAndShutsThemDownInReverse) {
    ASSERT_EQ(Start(), 1);
    EXPECT_EQ(CallLog::Get().calls, (Calls{"graphic.Init", "graphic.CreateRenderer", "input.Init", "sound.Init",
                                           "services.Init", "graphic.LoadShaderCache"}));
    EXPECT_NE(CKYellowPages::GetTrcQueue(), nullptr);
    EXPECT_NE(CKYellowPages::GetClock(), nullptr);
    EXPECT_NE(CKYellowPages::GetErrorManager(), nullptr);
    EXPECT_NE(CKYellowPages::GetLoadingManager(), nullptr);
    EXPECT_NE(CKYellowPages::GetSavingManager(), nullptr);
    EXPECT_NE(CKYellowPages::GetLevel(), nullptr);
    CallLog::Get().calls.clear();
    Stop();
    EXPECT_EQ(CallLog::Get().Only({"services.Shutdown", "sound.Shutdown", "graphic.Shutdown", "input.Shutdown"}),
              (Calls{"services.Shutdown", "sound.Shutdown", "graphic.Shutdown", "input.Shutdown"}));
    EXPECT_EQ(CKYellowPages::GetClock(), nullptr);
    EXPECT_EQ(CKYellowPages::GetLevel(), nullptr);
    EXPECT_EQ(CKYellowPages::GetGraphic(), nullptr);
}

struct StartFailure {
    const char* name;
    // Changes one answer of the fakes before the loop starts, so that a single step of Init fails.
    void (*arrange)(FakeAnswers&);
    int expected;
};

class GameLoopStartFailure : public GameLoopTest, public ::testing::WithParamInterface<StartFailure> {};

// The loop gives its own code for a failure: a graphic Init that answers 0x10002 becomes 0x10001,
// and the other three failures become 0. Stop must also work on a loop that is only partly built.
TEST_P(GameLoopStartFailure, AnswersTheCodeAndShutsDownWhatWasMade) {
    GetParam().arrange(FakeAnswers::Get());
    EXPECT_EQ(Start(), GetParam().expected);
    Stop();
    EXPECT_EQ(CKYellowPages::GetGraphic(), nullptr);
    EXPECT_EQ(CKYellowPages::GetTrcQueue(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, GameLoopStartFailure,
    ::testing::Values(StartFailure{"graphics", [](FakeAnswers& a) { a.graphicInit = 0x10002; }, 0x10001},
                      StartFailure{"renderer", [](FakeAnswers& a) { a.createRenderer = false; }, 0},
                      StartFailure{"input", [](FakeAnswers& a) { a.inputInit = 0; }, 0},
                      StartFailure{"sound", [](FakeAnswers& a) { a.soundInit = 0; }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The filtered log is compared as a whole, so an extra or repeated call by one of these managers
// fails the test just as a wrong order does. Sound ends its frame before graphic does.
TEST_F(GameLoopTest, OneFrameRunsTheManagersInTheirOrder) {
    StartRunning();
    ASSERT_TRUE(m_pLoop->Frame());
    EXPECT_EQ(CallLog::Get().Only({"game.", "graphic.", "input.", "sound.", "services."}),
              (Calls{"game.Update", "graphic.BeginFrame", "input.BeginFrame", "sound.BeginFrame", "services.Update",
                     "sound.Update", "graphic.Update", "graphic.UpdateSceneTransforms", "sound.EndFrame",
                     "graphic.EndFrame"}));
}

// The reset goes through the level, the game and then the managers, and leaves the timer running.
// AfterLevelLoad waits for the next frame and reaches the game last.
TEST_F(GameLoopTest, AfterLevelLoadRunsOnlyInTheFirstFrameAfterAReset) {
    StartRunning();
    m_pLoop->ResetToInitial();
    EXPECT_EQ(CallLog::Get().Only({"level.", "game.", "services.", "graphic.", "input.", "sound."}),
              (Calls{"level.ResetToInitial", "game.ResetToInitial", "services.ResetToInitial",
                     "graphic.ResetToInitial", "input.ResetToInitial", "sound.ResetToInitial"}));
    EXPECT_EQ(TimerState(), CKTimer::RUNNING);
    CallLog::Get().calls.clear();
    m_pLoop->Frame();
    m_pLoop->Frame();
    // Each frame also brings the scene's moved nodes up to date after its picture.
    EXPECT_EQ(CallLog::Get().Only({"graphic.UpdateSceneTransforms", "services.AfterLevelLoad", "graphic.AfterLevelLoad",
                                   "input.AfterLevelLoad", "sound.AfterLevelLoad", "game.AfterLevelLoad"}),
              (Calls{"graphic.UpdateSceneTransforms", "services.AfterLevelLoad", "graphic.AfterLevelLoad",
                     "input.AfterLevelLoad", "sound.AfterLevelLoad", "game.AfterLevelLoad",
                     "graphic.UpdateSceneTransforms", "graphic.UpdateSceneTransforms"}));
}

// Phase 21 goes out before anything is placed and phase 22 after everything is. In between, the
// level comes first, then the game, then the managers, so a manager can count on a level that is
// already placed.
TEST_F(GameLoopTest, PlaceFromStateIsBracketedByTheManagersPhases) {
    StartRunning();
    m_pLoop->PlaceFromState();
    EXPECT_EQ(CallLog::Get().Only({"level.", "game.", "services.PlaceFromState", "services.OnPhase",
                                   "sound.PlaceFromState", "sound.OnPhase"}),
              (Calls{"services.OnPhase21", "sound.OnPhase21", "level.PlaceFromState", "game.PlaceFromState",
                     "services.PlaceFromState", "sound.PlaceFromState", "services.OnPhase22", "sound.OnPhase22"}));
}

// A quit request is remembered while quitting is not allowed, and the frame runs on and answers
// true. Once it is allowed, the next frame answers false without updating the game, and the clock
// is stopped.
TEST_F(GameLoopTest, AQuitEndsTheLoopAtTheNextFrameAfterOneStop) {
    StartRunning();
    m_pLoop->ResetToInitial();
    m_pLoop->Frame();
    m_pLoop->RequestQuit();
    m_pLoop->SetQuitAllowed(false);
    EXPECT_TRUE(m_pLoop->Frame()) << "a quit waits while quitting is not allowed";
    m_pLoop->SetQuitAllowed(true);
    // Cleared so that the counts below cover the final frame alone.
    CallLog::Get().calls.clear();
    EXPECT_FALSE(m_pLoop->Frame());
    EXPECT_EQ(CallLog::Get().Count("game.QuitStep"), 1);
    EXPECT_EQ(CallLog::Get().Count("game.StopRunning"), 1);
    EXPECT_EQ(CallLog::Get().Count("graphic.SetRendererFrameFlags14"), 1);
    EXPECT_EQ(CallLog::Get().Count("game.Update"), 0);
    EXPECT_EQ(TimerState(), CKTimer::STOPPED);
}

TEST_F(GameLoopTest, FocusLossWhileRunningSuspendsMutesAndPausesVideos) {
    StartRunning();
    FakeVideos videos;
    CKYellowPages::SetVideoManager(&videos);
    // Focus is gained first, so that the later loss is a real change, and the reset puts the timer
    // in RUNNING, the state in which a loss of focus suspends it.
    m_pLoop->SetFocus(true);
    m_pLoop->ResetToInitial();
    auto* pSound = static_cast<FakeSound*>(CKYellowPages::GetSoundManager());
    // Differs from the fake's starting volume of 0.75, so the check after focus returns proves
    // that the volume in force at the loss was restored.
    pSound->m_fVolume = 0.6f;

    m_pLoop->SetFocus(false);
    EXPECT_EQ(TimerState(), CKTimer::SUSPENDED);
    EXPECT_EQ(pSound->GetMasterVolume(), 0.0f);
    m_pLoop->SetFocus(true);
    EXPECT_EQ(TimerState(), CKTimer::RUNNING);
    EXPECT_FLOAT_EQ(pSound->GetMasterVolume(), 0.6f);
    EXPECT_EQ(CallLog::Get().Only({"videos."}), (Calls{"videos.PauseAll", "videos.ResumeAll"}));
    // The fake is a local object, so CKYellowPages must let go of it before the case ends and the
    // loop is stopped.
    CKYellowPages::SetVideoManager(nullptr);
}

// With the timer stopped there is nothing to suspend or mute. Focus coming back must not start the
// clock either, or a game that was never running would begin.
TEST_F(GameLoopTest, FocusLossWhileStoppedLeavesClockAndSoundAlone) {
    StartRunning();
    m_pLoop->SetFocus(true);
    auto* pSound = static_cast<FakeSound*>(CKYellowPages::GetSoundManager());
    ASSERT_EQ(TimerState(), CKTimer::STOPPED);
    m_pLoop->SetFocus(false);
    EXPECT_EQ(TimerState(), CKTimer::STOPPED);
    EXPECT_FLOAT_EQ(pSound->GetMasterVolume(), 0.75f);
    m_pLoop->SetFocus(true);
    EXPECT_EQ(TimerState(), CKTimer::STOPPED);
    EXPECT_FLOAT_EQ(pSound->GetMasterVolume(), 0.75f);
}

TEST_F(GameLoopTest, AModalFrameRendersTheDueMessageButRunsNoGameOrService) {
    StartRunning();
    FakeManager2d twoD;
    CKYellowPages::SetManager2d(&twoD);
    CKTrcQueue* pQueue = CKYellowPages::GetTrcQueue();
    pQueue->m_bEnabled = 1;
    // With system messages held back, Post leaves the message in the queue; they are allowed again
    // below so that the modal frame finds it due.
    pQueue->m_bSystemMessagesAllowed = 0;  // queued, not processed at once
    pQueue->Post(203, 2, nullptr, nullptr, 0);
    pQueue->m_bSystemMessagesAllowed = 1;
    platform::NullPlatform::Get().events.Reset();

    EXPECT_TRUE(m_pLoop->RunModalFrame());
    // The flag is still set after the call has returned, so it does not mean that RunModalFrame is
    // on the stack.
    EXPECT_TRUE(m_pLoop->IsInModalFrame());
    // The message is shown before graphic.Update and hidden after it, so it lasts for this one
    // picture. The game gets ModalUpdate in place of Update, and the services get no call at all.
    EXPECT_EQ(CallLog::Get().Only({"game.", "services.", "2d.", "graphic.Update"}),
              (Calls{"game.ModalUpdate", "2d.Show203", "graphic.Update", "2d.Hide"}));
    m_Game.m_bModalAnswer = false;
    EXPECT_FALSE(m_pLoop->RunModalFrame()) << "the game manager can end the modal loop";
    CKYellowPages::SetManager2d(nullptr);
}

// Code 0 reaches all four managers and the game, code 5 only services, game and input in that
// order, and code 3 nobody. For 5 and 3 the whole log is compared, so a call to any other
// recording fake would fail the case.
TEST_F(GameLoopTest, NotifyReachesTheReceiversOfEachCode) {
    StartRunning();
    m_pLoop->Notify(0);
    EXPECT_EQ(CallLog::Get().Only({"services.Notify", "graphic.Notify", "input.Notify", "sound.Notify", "game.Notify"}),
              (Calls{"services.Notify0", "graphic.Notify0", "input.Notify0", "sound.Notify0", "game.Notify0"}));
    CallLog::Get().calls.clear();
    m_pLoop->Notify(5);
    EXPECT_EQ(CallLog::Get().calls, (Calls{"services.Notify5", "game.Notify5", "input.Notify5"}));
    CallLog::Get().calls.clear();
    m_pLoop->Notify(3);
    EXPECT_TRUE(CallLog::Get().calls.empty());
}

}  // namespace
