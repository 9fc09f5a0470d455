// The interface bloc: it opens its movie, goes from phase 0 to 1 on the end message (or at
// once without one), plays its sequence in phase 1, and closes in phase 2 on the close
// message (or at once without one); it keeps the movie open while another bloc shows it,
// holds the movie while the subtitles are off, and gives input group 1 its state back.
#include <gtest/gtest.h>

#include "scripting/cinematics/blocs/CKFlashUICinematicBloc.h"
#include "scripting/cinematics/blocs/SekensBlocFixture.h"

namespace seqbloctest {
namespace {

using FlashBloc = CKFlashUICinematicBloc;

// Tests build a bloc with MakeBloc, drive it with Start, Frame and messages broadcast by the fake
// movie, then read its phase, the movie's recorded calls and whether the successor m_pNext became
// active. The movie, its elements and the sequence player are shared by the passes of a test, so a
// loop has to clear what the last pass left in them.
class FlashUIBlocTest : public SekensBlocFixture {
protected:
    void SetUp() override {
        SekensBlocFixture::SetUp();
        m_Movie.m_Listeners = {};
    }
    // An interface bloc on the movie, told of its messages; m_pNext is its successor.
    FlashBloc* MakeBloc(CKSekens* a_pSekens, bool a_bEndMessage, bool a_bCloseMessage, uint32_t a_ui32Flags = kRuns,
                   CKCinematicScene* a_pScene = nullptr, FakeMovie* a_pMovie = nullptr) {
        FlashBloc* pBloc = Add<FlashBloc>(a_ui32Flags, a_pScene);
        FakeMovie* pMovie = a_pMovie ? a_pMovie : &m_Movie;
        pBloc->m_pSekens = a_pSekens;
        pBloc->m_pFlashUI = pMovie;
        pBloc->m_pEntryElement = &m_Entry;
        pBloc->m_pClosingElement = &m_Closing;
        // A null message pointer is how a bloc says that it does not wait: without an end message
        // phase 0 lasts until the next update, and without a close message phase 2 ends as soon as
        // it is reached.
        pBloc->m_pEndMessage = a_bEndMessage ? &m_End : nullptr;
        pBloc->m_pCloseMessage = a_bCloseMessage ? &m_Close : nullptr;
        // Listeners add up over the calls. A test that makes several blocs on one movie clears the
        // list in between, or a broadcast would also reach the earlier ones.
        pMovie->m_Listeners.push_back(pBloc);
        // A bloc given a scene of its own gets no successor, and m_pNext keeps pointing at the one
        // made for an earlier bloc.
        if (!a_pScene) {
            m_pNext = Add<OtherBloc>();
            LinkStarts(pBloc, {m_pNext});
        }
        return pBloc;
    }

    FakeMovie m_Movie;
    FakeElement m_Entry, m_Closing;
    // No bloc is given m_Stray, so its message stands for one that must be ignored.
    FakeElement m_End{true}, m_Close{true}, m_Stray{true};
    OtherBloc* m_pNext = nullptr;
};

TEST_F(FlashUIBlocTest, WithoutMessagesItRunsItsPhasesAndClosesWhenTheSequenceIsOver) {
    // The pass without a sequence shows that one update can go through all the remaining phases:
    // shown after Start, closed and finished after a single Frame.
    for (bool bWithSekens : {true, false}) {
        SCOPED_TRACE(bWithSekens ? "with a sequence" : "without one");
        // The recorded calls are compared as a whole list below, so those of the previous pass
        // must go first.
        m_Movie.m_Calls.clear();
        CKSekens* pSekens = bWithSekens ? AddSekens({0.3f}) : nullptr;
        FlashBloc* pBloc = MakeBloc(pSekens, false, false);
        pBloc->Start();
        ASSERT_TRUE(pBloc->IsActive());
        EXPECT_EQ(pBloc->m_ui8Phase, FlashBloc::PHASE_SHOWN);
        EXPECT_EQ(m_Movie.m_Calls, std::vector<std::string>{"open shown"});
        EXPECT_EQ(m_pSekensor->GetCurrent(), nullptr) << "the sequence waits for phase 1";

        Frame();
        if (bWithSekens) {
            EXPECT_EQ(pBloc->m_ui8Phase, FlashBloc::PHASE_SEQUENCE);
            EXPECT_EQ(m_pSekensor->GetCurrent(), pSekens);
            EXPECT_NE(pSekens->m_ui32Flags & CKSekens::kFlagByCinematic, 0u);
            EXPECT_EQ(pBloc->m_ui32Flags & FlashBloc::kFlagStartSekens, 0u) << "started once";
            int iFrames = 0;
            // The bound of 50 keeps a bloc that never closes from hanging the test; it then fails
            // at the IsActive check after the loop.
            while (pBloc->IsActive() && iFrames < 50) {
                EXPECT_EQ(m_Movie.m_eState, FakeMovie::OPEN);
                Frame();
                ++iFrames;
            }
            // More than one update means that the bloc really waited for the speech, instead of
            // falling through as it does without a sequence.
            EXPECT_GT(iFrames, 1);
            EXPECT_TRUE(pSekens->IsIdle());
        }
        EXPECT_FALSE(pBloc->IsActive());
        EXPECT_TRUE(Finished(pBloc));
        EXPECT_EQ(pBloc->m_ui8Phase, FlashBloc::PHASE_CLOSING);
        EXPECT_EQ(m_Movie.m_Calls, (std::vector<std::string>{"open shown", "close hidden"}));
        EXPECT_TRUE(m_pNext->IsActive());
        m_Movie.m_Listeners.clear();
    }
}

TEST_F(FlashUIBlocTest, TheEndAndCloseMessagesMoveThePhases) {
    CKSekens* pSekens = AddSekens({0.2f});
    FlashBloc* pBloc = MakeBloc(pSekens, true, true);
    // The bloc is already listed as a listener but not started. Had it taken this message, the end
    // message would be used up before the movie is shown.
    m_Movie.BroadcastMessage(&m_End);
    EXPECT_EQ(pBloc->m_ui8Phase, FlashBloc::PHASE_SHOWN) << "an idle bloc ignores the movie";
    pBloc->Start();
    Frames(3);
    EXPECT_EQ(pBloc->m_ui8Phase, FlashBloc::PHASE_SHOWN) << "shown until the end message";
    EXPECT_EQ(m_pSekensor->GetCurrent(), nullptr);

    m_Movie.BroadcastMessage(&m_Stray);
    m_Movie.BroadcastMessage(nullptr);
    EXPECT_EQ(pBloc->m_ui8Phase, FlashBloc::PHASE_SHOWN) << "other messages change nothing";
    // Called directly instead of broadcast so that the answer can be read: 0 for a message the
    // bloc takes, against the 1 that 0x1234 gets at the end of the test.
    EXPECT_EQ(pBloc->HandleMessage(0x2300, &m_End), 0);
    EXPECT_EQ(pBloc->m_ui8Phase, FlashBloc::PHASE_SEQUENCE);
    // The message itself does not start the sequence. It raises this flag, and the next update
    // starts the speech and clears the flag again.
    EXPECT_NE(pBloc->m_ui32Flags & FlashBloc::kFlagStartSekens, 0u);
    Frame();
    EXPECT_EQ(m_pSekensor->GetCurrent(), pSekens);
    // The loop stops in the very frame that leaves the sequence idle, so the check after it shows
    // that the phase moves to closing in that same update.
    for (int i = 0; i < 50 && !pSekens->IsIdle(); ++i) Frame();
    ASSERT_TRUE(pSekens->IsIdle());
    EXPECT_EQ(pBloc->m_ui8Phase, FlashBloc::PHASE_CLOSING);
    Frames(3);
    EXPECT_TRUE(pBloc->IsActive()) << "waits for the close message";
    EXPECT_EQ(m_Movie.Count("close hidden"), 0);

    // No Frame follows: the close message closes the movie and finishes the bloc inside the
    // broadcast.
    m_Movie.BroadcastMessage(&m_Close);
    EXPECT_FALSE(pBloc->IsActive());
    EXPECT_TRUE(Finished(pBloc));
    EXPECT_EQ(m_Movie.Count("close hidden"), 1);
    EXPECT_EQ(pBloc->HandleMessage(0x501, nullptr), 0) << "the node's own messages still answer";
    EXPECT_EQ(pBloc->HandleMessage(0x1234, nullptr), 1);
}

TEST_F(FlashUIBlocTest, TheEndMessageFinishesInPhasesOneAndTwoWithoutClosing) {
    struct Case {
        const char* what;
        uint8_t phase;
    };
    for (const Case& c : {Case{"while the sequence speaks", FlashBloc::PHASE_SEQUENCE},
                          Case{"while waiting to close", FlashBloc::PHASE_CLOSING}}) {
        SCOPED_TRACE(c.what);
        m_Movie.m_Calls.clear();
        // A speech of length -1 is used where it must last until the test stops it, so the phase
        // cannot move on by itself.
        CKSekens* pSekens = AddSekens({-1.0f});
        FlashBloc* pBloc = MakeBloc(pSekens, true, true);
        pBloc->Start();
        m_Movie.BroadcastMessage(&m_End);
        Frame();
        ASSERT_EQ(pBloc->m_ui8Phase, FlashBloc::PHASE_SEQUENCE);
        // Phase 2 is reached by stopping the speech and letting one update notice it. The bloc
        // rests there because it has a close message to wait for; without one it would finish in
        // that update.
        if (c.phase == FlashBloc::PHASE_CLOSING) {
            m_pSekensor->Stop(pSekens);
            Frame();
            ASSERT_EQ(pBloc->m_ui8Phase, FlashBloc::PHASE_CLOSING);
        }
        // The same message that moved phase 0 to 1 above now finishes the bloc, since what it does
        // depends on the phase it meets.
        m_Movie.BroadcastMessage(&m_End);
        EXPECT_FALSE(pBloc->IsActive());
        EXPECT_TRUE(m_pNext->IsActive());
        EXPECT_EQ(m_Movie.Count("close hidden"), 0) << "the movie stays as it is";
        // In the first case the bloc ended while its sequence was still speaking. Stopping it
        // frees the player for the next case.
        m_pSekensor->Stop(pSekens);
        m_Movie.m_Listeners.clear();
    }
}

TEST_F(FlashUIBlocTest, TheMovieStaysOpenWhileAnotherActiveBlocShowsIt) {
    CKCinematicScene otherScene;
    ListScenes({&m_Scene, &otherScene});
    FakeMovie otherMovie;
    struct Case {
        const char* what;
        // The movie is kept open when the other bloc's scene plays and the movie is the same;
        // sameScene makes no difference to that, as the first two cases show.
        bool otherPlaying, sameMovie, sameScene;
        bool closes;
    };
    const Case cases[] = {
        {"another bloc of the scene", true, true, true, false},
        {"a bloc of another playing scene", true, true, false, false},
        {"a bloc of a scene that does not play", false, true, false, true},
        {"a bloc on another movie", true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Movie.m_Calls.clear();
        m_Movie.m_Listeners.clear();
        otherScene.m_ui16State = c.otherPlaying ? CKCinematicScene::kStatePlaying : 0;
        // The other bloc waits for an end message that does not come.
        FlashBloc* pOther = MakeBloc(nullptr, true, false, kRuns, c.sameScene ? &m_Scene : &otherScene,
                                c.sameMovie ? &m_Movie : &otherMovie);
        pOther->Start();
        // Without messages or a sequence this bloc wants to close in its first update, when pOther
        // is already active and still in phase 0.
        FlashBloc* pBloc = MakeBloc(nullptr, false, false);
        pBloc->Start();
        Frame();
        EXPECT_FALSE(pBloc->IsActive());
        EXPECT_EQ(m_Movie.Count("close hidden"), c.closes ? 1 : 0);
        EXPECT_TRUE(pOther->IsActive());
        // A reset closes whatever the others show.
        pOther->Reset();
        (c.sameScene ? m_Scene : otherScene).RemoveActiveNode(pOther);
        // The reset of pOther adds one close to the earlier count: 0 becomes 1 where the movie was
        // kept open, and 1 becomes 2 where pOther's scene was not playing. With otherMovie the
        // reset closes that one, so nothing is counted here.
        if (c.sameMovie) EXPECT_EQ(m_Movie.Count("close hidden"), c.closes ? 2 : 1);
    }
    // otherScene is a local and dies before the fixture does, so it must leave the scene list or
    // the list would keep a pointer to a dead scene.
    otherScene.m_pActiveList = nullptr;
    ListScenes({&m_Scene});
}

TEST_F(FlashUIBlocTest, InputGroupOneIsSetWhileShownAndGivenBackAtTheClose) {
    MakeInput();
    struct Case {
        const char* what;
        // Whether the bloc carries kFlagEnableInput. Without the flag the group is switched off
        // while shown, not left as it was.
        bool enableFlag;
        bool before;
    };
    // The third case tells giving back from flipping: group 1 goes on, on, on, where a bloc that
    // merely inverted the state at the close would leave it off.
    const Case cases[] = {
        {"switched off while shown", false, true},
        {"switched on while shown", true, false},
        {"kept on", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Movie.m_Listeners.clear();
        ASSERT_TRUE(m_Input.SetActionGroupEnabled(1, c.before));
        FlashBloc* pBloc = MakeBloc(nullptr, true, false, kRuns | (c.enableFlag ? FlashBloc::kFlagEnableInput : 0u));
        pBloc->Start();
        EXPECT_EQ(m_Input.IsActionGroupEnabled(1), c.enableFlag);
        EXPECT_TRUE(m_Input.IsActionGroupEnabled(0)) << "only group 1";
        Frame();
        EXPECT_EQ(m_Input.IsActionGroupEnabled(1), c.enableFlag);
        // With no sequence and no close message, the end message and one update are enough to
        // reach the close, where the old state returns.
        m_Movie.BroadcastMessage(&m_End);
        Frame();
        ASSERT_FALSE(pBloc->IsActive());
        EXPECT_EQ(m_Input.IsActionGroupEnabled(1), c.before);
    }
}

TEST_F(FlashUIBlocTest, WhileTheSubtitlesAreOffTheMovieIsHeldWithItsAnimationsPlaying) {
    CKSekens* pSekens = AddSekens({-1.0f});
    FlashBloc* pBloc = MakeBloc(pSekens, false, true, kRuns | FlashBloc::kFlagAnimateWithoutSubtitles);
    m_pSekensor->SetSubtitlesEnabled(false);
    pBloc->Start();
    EXPECT_TRUE(m_Movie.IsHeld());
    // One call comes from Start and a second from the update, both while the subtitles are off.
    // Once they are on again the count stays at 2.
    EXPECT_EQ(m_Movie.m_iPlayAll, 1);
    Frame();
    EXPECT_TRUE(m_Movie.IsHeld());
    EXPECT_EQ(m_Movie.m_iPlayAll, 2) << "the rule is refreshed every update";
    EXPECT_NE(pSekens->m_ui32Flags & CKSekens::kFlagSubtitlesFollowSpeech, 0u);
    m_pSekensor->SetSubtitlesEnabled(true);
    Frame();
    EXPECT_FALSE(m_Movie.IsHeld());
    EXPECT_EQ(m_Movie.m_iPlayAll, 2);

    // Without the flag the movie is never held, and the sequence's subtitles do not follow
    // its speech.
    m_pSekensor->Stop(pSekens);
    m_Movie.m_Listeners.clear();
    CKSekens* pOther = AddSekens({-1.0f});
    FlashBloc* pPlain = MakeBloc(pOther, false, true);
    m_pSekensor->SetSubtitlesEnabled(false);
    // pBloc still waits for its close message on this same movie, and its flag would hold the
    // movie again in the next update. It is reset and taken out of the scene so that the result is
    // due to pPlain alone.
    pBloc->Reset();
    m_Scene.RemoveActiveNode(pBloc);
    pPlain->Start();
    Frame();
    EXPECT_FALSE(m_Movie.IsHeld());
    EXPECT_EQ(m_pSekensor->GetCurrent(), pOther);
    EXPECT_EQ(pOther->m_ui32Flags & CKSekens::kFlagSubtitlesFollowSpeech, 0u);
}

TEST_F(FlashUIBlocTest, AnotherCutScenesSpeechLeavesTheMovieOpen) {
    CKSekens* pSpeaking = AddSekens({-1.0f}, false);
    // The flag is set by hand, as a bloc does for the sequence it starts, so the player counts
    // this speech as a cut scene's.
    pSpeaking->m_ui32Flags |= CKSekens::kFlagByCinematic;
    ASSERT_TRUE(m_pSekensor->Play(pSpeaking));
    ASSERT_TRUE(m_pSekensor->IsCinematicSpeaking());
    FlashBloc* pBloc = MakeBloc(nullptr, false, false);
    pBloc->Start();
    Frame();
    EXPECT_FALSE(pBloc->IsActive());
    EXPECT_TRUE(m_pNext->IsActive());
    // The same kind of bloc closes its movie in the first test. Here it still finishes and hands
    // on, but leaves the movie to the speech that is running.
    EXPECT_EQ(m_Movie.m_eState, FakeMovie::OPEN);
    EXPECT_EQ(m_Movie.Count("close hidden"), 0);
}

TEST_F(FlashUIBlocTest, AStopClosesOnTheNextUpdateAndAResetAtOnce) {
    CKSekens* pSekens = AddSekens({-1.0f}, false);
    FlashBloc* pBloc = MakeBloc(pSekens, false, false);
    pBloc->Start();
    Frame();
    ASSERT_EQ(m_pSekensor->GetCurrent(), pSekens);
    // The stop works in two steps: the phase and the sequence change inside the call, the movie
    // closes in the next update.
    pBloc->HandleMessage(0x501, nullptr);
    EXPECT_EQ(pBloc->m_ui8Phase, FlashBloc::PHASE_CLOSING);
    EXPECT_TRUE(pSekens->IsIdle()) << "the sequence stops at once";
    EXPECT_TRUE(pBloc->IsActive()) << "the bloc stays";
    EXPECT_EQ(m_Movie.m_eState, FakeMovie::OPEN);
    Frame();
    EXPECT_FALSE(pBloc->IsActive());
    EXPECT_EQ(m_Movie.Count("close hidden"), 1);

    m_Movie.m_Listeners.clear();
    CKSekens* pOther = AddSekens({-1.0f}, false);
    FlashBloc* pReset = MakeBloc(pOther, false, false);
    pReset->Start();
    Frame();
    ASSERT_EQ(m_pSekensor->GetCurrent(), pOther);
    pReset->Reset();
    EXPECT_FALSE(pReset->IsActive());
    EXPECT_FALSE(Finished(pReset));
    EXPECT_TRUE(pOther->IsIdle());
    // One close from the stopped bloc above and one from this reset, with no Frame in between.
    EXPECT_EQ(m_Movie.Count("close hidden"), 2);
    // MakeBloc has replaced m_pNext, so this is the successor of pReset and not the one the first
    // bloc started.
    EXPECT_FALSE(m_pNext->IsActive()) << "a reset does not propagate";
}

TEST_F(FlashUIBlocTest, SuspendHoldsTheMovieInTransitionAndUnsuspendRestoresIt) {
    FlashBloc* pBloc = MakeBloc(nullptr, true, false);
    pBloc->Start();
    ASSERT_FALSE(m_Movie.IsHeld());
    // The bloc lacks kFlagAnimateWithoutSubtitles and the subtitles are on, so this hold comes
    // from the suspend itself.
    pBloc->Suspend();
    EXPECT_TRUE(m_Movie.IsHeld());
    EXPECT_EQ(m_Movie.m_iPlayAll, 1);
    EXPECT_EQ(m_Movie.m_eState, FakeMovie::TRANSITION);
    pBloc->Unsuspend();
    EXPECT_EQ(m_Movie.m_eState, FakeMovie::OPEN);
    EXPECT_FALSE(m_Movie.IsHeld()) << "the subtitles are on: the rule lets go";
}

TEST_F(FlashUIBlocTest, AfterLoadRewindsAndNotifyReachesTheMovieAndItsElements) {
    FlashBloc* pBloc = MakeBloc(nullptr, true, true);
    EXPECT_EQ(pBloc->AfterLoad(0), 1);
    EXPECT_EQ(pBloc->AfterLoad(1), 1);
    // Both AfterLoad calls answer 1, yet the movie is rewound once: one of the two passes leaves
    // it alone.
    EXPECT_EQ(m_Movie.m_Calls, std::vector<std::string>{"rewind applied"});
    pBloc->Notify(0);
    pBloc->Notify(4);
    // Notify(4) is not passed on; the movie and its four elements have each received the 0 and
    // nothing else.
    EXPECT_EQ(m_Movie.m_Notified, std::vector<int>{0});
    for (FakeElement* pElement : {&m_Entry, &m_End, &m_Closing, &m_Close})
        EXPECT_EQ(pElement->m_Notified, std::vector<int>{0});
}

}  // namespace
}  // namespace seqbloctest
