// The cinematic service: the sector deactivation and the phases that stop scenes, the
// listeners' messages, and the video manager's calls about the playing video bloc, with
// the skip asked through the "Flash Manager" map and the message box.
#include <gtest/gtest.h>

#include <string>

#include "core/interfaces/CMessageBox2d.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CoreUtilities.h"
#include "devices/input/CKInput.h"
#include "devices/input/bindings/CKActionMap.h"
#include "scripting/cinematics/CKCinematicVideoBlocInterface.h"
#include "scripting/cinematics/scenes/CinematicFixture.h"
#include "support/core/RecordingManager2d.h"
#include "support/devices/InputFakes.h"
#include "writers/devices/InputRecords.h"

namespace cinematictest {

using Scene = CKCinematicScene;
using SrvCinematicTest = CinematicFixture;
using testdata::InputBindingSpec;
using testdata::InputMappingSpec;
using testdata::kInputKeyboard;

// What decides is the sector a scene was added with, not the one it was started in: pAny has a
// default record and starts while sector 2 is current, yet DeactivateIf(2) passes it over. Each
// sector-bound scene is added and played while its own sector is current.
TEST_F(SrvCinematicTest, DeactivatingASectorStopsItsPlayingScenesAndNoOther) {
    m_Level.SetCurrentSector(2);
    Scene* pInTwo = AddScene({1 | (2 << Scene::kClosingShift), 0, 0, 2});
    Scene* pAny = AddScene({});
    m_Level.SetCurrentSector(3);
    Scene* pInThree = AddScene({0, 0, 0, 3});
    m_Level.SetCurrentSector(2);
    Play(pInTwo);
    Play(pAny);
    m_Level.SetCurrentSector(3);
    Play(pInThree);
    ASSERT_TRUE(pInTwo->IsPlaying() && pAny->IsPlaying() && pInThree->IsPlaying());
    m_pService->DeactivateIf(2);
    EXPECT_TRUE(pInTwo->IsClosing()) << "stopped with its closing slide";
    // The scene is still closing at this point, so 0x501 goes out when the leaving begins and not
    // when the closing transition is over.
    EXPECT_EQ(m_Listener.Count(0x501, pInTwo), 1);
    EXPECT_TRUE(pAny->IsPlaying() && !pAny->IsClosing());
    EXPECT_TRUE(pInThree->IsPlaying());
    EXPECT_EQ(m_Listener.Count(0x501, pAny) + m_Listener.Count(0x501, pInThree), 0);
}

TEST_F(SrvCinematicTest, ThePhasesStopEveryPlayingSceneAtOnce) {
    // The flags give this scene a closing transition, so the test can tell an immediate end from
    // one that first goes through IsClosing.
    Scene* pBands = AddScene({1 | (1 << Scene::kClosingShift)});
    Scene* pPlain = AddScene({});
    Scene* pIdle = AddScene({});
    Play(pBands);
    Play(pPlain);
    m_pService->OnPhase21();
    EXPECT_FALSE(pBands->IsPlaying()) << "no closing transition";
    EXPECT_FALSE(pPlain->IsPlaying());
    EXPECT_EQ(EndFired(pBands), 1);
    EXPECT_EQ(Ended(pIdle), 0) << "an idle scene is left alone";
}

TEST_F(SrvCinematicTest, ListenersHearTheStartLeavingAndEndOfEachSceneInOrder) {
    Listener second;
    // The listener array and its count are set by hand: slot 0 stays with the fixture's
    // m_Listener, and the count has to become 2 to take in slot 1.
    m_pService->m_ppListeners[1] = &second;
    m_pService->m_ui32ListenerCount = 2;
    Scene* pScene = AddScene({});
    Play(pScene);
    // No frame is stepped between Stop and the checks, so both 0x501 and 0x502 must be sent before
    // the call returns.
    pScene->Stop(false);
    for (const Listener* pListener : {static_cast<const Listener*>(&m_Listener), static_cast<const Listener*>(&second)}) {
        ASSERT_EQ(pListener->m_Heard.size(), 3u);
        EXPECT_EQ(pListener->m_Heard[0].message, 0x500);
        EXPECT_EQ(pListener->m_Heard[1].message, 0x501);
        EXPECT_EQ(pListener->m_Heard[2].message, 0x502);
        EXPECT_EQ(pListener->m_Heard[2].scene, pScene);
    }
}

TEST_F(SrvCinematicTest, TheGameStructureStartsASceneThroughTheInterface) {
    Scene* pScene = AddScene({});
    CKSrvCinematicInterface* pInterface = GetSrvCinematicInterface();
    ASSERT_EQ(pInterface, m_pService.get());
    Thing notAScene;
    // An object that is no scene must be ignored, and must not keep the next call from starting a
    // real one.
    pInterface->PlayScene(&notAScene);
    pInterface->PlayScene(pScene);
    EXPECT_TRUE(pScene->IsPlaying());
}

// ---------------------------------------------------------------- videos

class VideoBloc : public CKObject, public CKCinematicVideoBlocInterface {
    K_DECLARE_CLASS_WITH(VideoBloc, CKObject, CKClassIdentity::Concrete(12, 2306, "CinematicTestVideoBloc"))
public:
    // The fake bloc counts or stores what the service passes on, and answers the skip question
    // from m_bSkippable, which a test sets beforehand.
    void PlayNext() override { ++m_iNext; }
    void Update(CKTimer* a_pFrame) override { m_Frames.push_back(a_pFrame); }
    bool CanSkipCurrentVideo() override { return m_bSkippable; }
    int m_iNext = 0;
    std::vector<CKTimer*> m_Frames;
    bool m_bSkippable = true;
};

// Replaces the global input manager and clock for one test and puts the saved ones back
// afterwards. The input manager is only built when a test calls MakeInput, since the map's name
// differs between tests.
class VideoSkipTest : public CinematicFixture {
protected:
    static constexpr uint8_t kFirstKey = 10;
    // Must stay above 14, the skip command, or MakeInput would leave that command without a key.
    static constexpr uint32_t kCommands = 16;

    void SetUp() override {
        CinematicFixture::SetUp();
        // The globals are saved before anything is replaced, as TearDown restores exactly these
        // pointers.
        m_pSavedInput = CKYellowPages::GetInput();
        m_pSavedClock = CKYellowPages::GetClock();
        m_pTimer = new inputtest::SetTimer();
        m_pTimer->m_ui32State = CKTimer::RUNNING;
        m_Clock.m_pTimer = m_pTimer;
        CKYellowPages::SetClock(&m_Clock);
        m_2d.m_pBox = &m_Box;
        // Each test starts with a bloc playing; a test that needs none clears it itself.
        m_pService->SetPlayingVideoBloc(&m_Bloc);
    }
    void TearDown() override {
        // The global pointer goes back first, so nobody can reach m_Input through it while it is
        // unloaded and shut down.
        CKYellowPages::SetInput(m_pSavedInput);
        if (m_bInput) {
            m_Input.PreUnload();
            m_Input.Shutdown();
        }
        // The factory is a member of this fixture, so the static pointer to it must be cleared
        // before the fixture is destroyed.
        CKInput::SetDeviceFactory(nullptr);
        CKYellowPages::SetClock(m_pSavedClock);
        CinematicFixture::TearDown();
    }
    // An input manager whose one map, named a_szMap, binds command c to key kFirstKey + c.
    void MakeInput(const char* a_szMap) {
        InputMappingSpec mapping;
        mapping.keyboards = 1;
        mapping.mapHashes = {HashString(a_szMap)};
        for (uint32_t c = 0; c < kCommands; ++c)
            mapping.bindings.push_back(
                InputBindingSpec().Alt(1, kInputKeyboard, static_cast<uint8_t>(kFirstKey + c)).Continuous());
        // The factory has to be in place before Init, so that the manager works with the fake
        // devices.
        CKInput::SetDeviceFactory(&m_Factory);
        ASSERT_EQ(m_Input.Init(nullptr), 1);
        inputtest::BytesStream stream(InputMappingBytes(mapping));
        ASSERT_EQ(m_Input.Load(stream.Get(), 1), 1);
        CKYellowPages::SetInput(&m_Input);
        // Set last: a failed ASSERT above returns from this helper early, and TearDown then leaves
        // m_Input alone.
        m_bInput = true;
    }
    void SkipKey(bool a_bDown) {
        // Command 14 sits on key 10 + 14 = 24. The message alone is not enough: the clock moves on
        // by 0.1 and BeginFrame runs, so that the map's command state follows the key.
        m_Input.OnKeyMessage(kFirstKey + 14, 0, a_bDown ? 1 : 0);
        m_fNow += 0.1f;
        m_pTimer->At(m_fNow);
        m_Input.BeginFrame(m_pTimer);
    }

    VideoBloc m_Bloc;
    testdata::RecordingMessageBox m_Box;
    Thing m_Video;
    inputtest::FakeFactory m_Factory;
    CKInput m_Input;
    bool m_bInput = false;
    CKClock m_Clock;
    inputtest::SetTimer* m_pTimer = nullptr;

private:
    CKInputInterface* m_pSavedInput = nullptr;
    CKClock* m_pSavedClock = nullptr;
};

TEST_F(VideoSkipTest, WithoutTheFlashManagerMapNothingAsksToSkip) {
    CKYellowPages::SetInput(nullptr);
    EXPECT_FALSE(m_pService->AskSkipVideo(&m_Video)) << "no input manager";
    MakeInput("Other Map");
    // The key is down, so the missing map is what keeps the answer at no.
    SkipKey(true);
    EXPECT_FALSE(m_pService->AskSkipVideo(&m_Video)) << "an input manager without the map";
    EXPECT_EQ(m_Box.Asked(), 0u);
}

TEST_F(VideoSkipTest, TheSkipCommandAsksThePlayerAndTheFirstChoiceSkips) {
    MakeInput("Flash Manager");
    struct Case {
        const char* what;
        bool skippable, pressed;
        int answer;
        bool skips, asked;
    };
    const Case cases[] = {
        {"pressed, first choice", true, true, CMessageBox2d::RESULT_YES, true, true},
        {"pressed, second choice", true, true, CMessageBox2d::RESULT_NO, false, true},
        {"not pressed", true, false, CMessageBox2d::RESULT_YES, false, false},
        {"a video that may not be skipped", false, true, CMessageBox2d::RESULT_YES, false, false},
    };
    for (const Case& c : cases) {
        m_Box.m_Calls.clear();
        m_Box.m_iAnswer = c.answer;
        m_Bloc.m_bSkippable = c.skippable;
        // The key's state carries over between cases. The second case presses a key that is
        // already held, and the continuous binding still has to report it; the third case releases
        // it and the fourth presses it again.
        SkipKey(c.pressed);
        if (c.pressed) {
            const int32_t i32Map = m_Input.FindActionMap("Flash Manager");
            // Proves that the command really is down. Without this the unskippable video could
            // pass just because the key press was lost.
            ASSERT_GE(i32Map, 0);
            ASSERT_EQ(m_Input.GetActionMap(static_cast<uint32_t>(i32Map), 0)->GetCommandState(14), 255) << c.what;
        }
        EXPECT_EQ(m_pService->AskSkipVideo(&m_Video), c.skips) << c.what;
        // The two cases that must not ask have RESULT_YES waiting in the box, so a question opened
        // by mistake would also show up as a skip.
        ASSERT_EQ(m_Box.Asked(), c.asked ? 1u : 0u) << c.what;
        if (!c.asked) continue;
        const auto questions = m_Box.CallsOf(testdata::RecordingMessageBox::Call::kModalText);
        ASSERT_EQ(questions.size(), 1u) << c.what << ": the skip question is a localised text";
        const testdata::RecordingMessageBox::Call& asked = questions[0];
        // Compares addresses: the box must be given the game's own text object, not a copy of it.
        EXPECT_EQ(asked.text, &m_Game.m_SkipText) << c.what;
        EXPECT_EQ(asked.kind, 3) << c.what;
        EXPECT_EQ(asked.defaultAnswer, 6) << c.what;
        EXPECT_FALSE(asked.callback) << c.what;
        EXPECT_FLOAT_EQ(asked.scale, 1.0f) << c.what;
        EXPECT_FLOAT_EQ(asked.timeOut, -1.0f) << c.what;
    }
    // With no bloc set there is nobody to ask whether the video may be skipped, and the answer
    // must be no.
    m_pService->SetPlayingVideoBloc(nullptr);
    SkipKey(true);
    EXPECT_FALSE(m_pService->AskSkipVideo(&m_Video)) << "no bloc plays a video";
}

TEST_F(VideoSkipTest, TheEndAndEachFrameOfAVideoReachThePlayingBloc) {
    CKSrvCinematicInterface* pInterface = GetSrvCinematicInterface();
    ASSERT_NE(pInterface, nullptr);
    pInterface->StepVideo(&m_Video);
    pInterface->StepVideo(&m_Video);
    pInterface->EndVideo(&m_Video);
    EXPECT_EQ(m_Bloc.m_Frames, (std::vector<CKTimer*>{m_pTimer, m_pTimer})) << "with the clock's frame record";
    EXPECT_EQ(m_Bloc.m_iNext, 1);

    // After the reset the same two calls must do nothing, so the counts stay at the two frames and
    // one PlayNext reached above.
    m_pService->ResetToInitial();
    pInterface->StepVideo(&m_Video);
    pInterface->EndVideo(&m_Video);
    EXPECT_EQ(m_Bloc.m_Frames.size(), 2u) << "the phases forget the bloc";
    EXPECT_EQ(m_Bloc.m_iNext, 1);
}

}  // namespace cinematictest
