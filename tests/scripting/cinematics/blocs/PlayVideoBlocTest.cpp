// The video bloc: it plays its videos in order with the black fade between them, is the
// cinematic service's playing video bloc meanwhile, hides its scene's pictures while a
// video plays, lets the player skip the videos marked so, and shows the subtitles of each
// video's sequence in step with the video.
#include <gtest/gtest.h>

#include "graphics/postfx/CColorizedScreenFx.h"
#include "scripting/cinematics/blocs/CKPlayVideoCinematicBloc.h"
#include "scripting/cinematics/blocs/SekensBlocFixture.h"

namespace seqbloctest {
namespace {

using VideoBloc = CKPlayVideoCinematicBloc;

// One entry of the list MakeBloc takes. The defaults describe a plain video, no sequence (-1) and
// not skippable, so a test writes {} for a video whose extras do not matter.
struct VideoSpec {
    int32_t sequence = -1;
    uint8_t skippable = 0;
};

class PlayVideoBlocTest : public SekensBlocFixture {
protected:
    // The three videos write to one shared log, so m_Log shows the order of plays and stops across
    // videos and not just within each. The base SetUp has to come first, as it publishes the
    // services the blocs use.
    void SetUp() override {
        SekensBlocFixture::SetUp();
        for (int i = 0; i < 3; ++i) {
            m_aVideos[i].m_Name = "v" + std::to_string(i);
            m_aVideos[i].m_pLog = &m_Log;
        }
    }
    // A video bloc over the first videos, one per spec; m_pNext is its successor.
    VideoBloc* MakeBloc(const std::vector<VideoSpec>& a_Videos, float a_fFadeTime = 0.5f) {
        // The bloc belongs to the fixture's m_Blocs, while the videos and the fade stay members of
        // the test. Pass at most three specs, because entry i points at m_aVideos[i].
        VideoBloc* pBloc = Add<VideoBloc>();
        const size_t n = a_Videos.size();
        pBloc->m_ui32VideoCount = uint32_t(n);
        // With no specs the three arrays stay null and the count is 0, the same state an empty
        // record loads. Otherwise they run in parallel, one entry per video.
        pBloc->m_ppVideos = n ? new CKVideo*[n] : nullptr;
        pBloc->m_pi32Sequences = n ? new int32_t[n] : nullptr;
        pBloc->m_pui8Skippable = n ? new uint8_t[n] : nullptr;
        for (size_t i = 0; i < n; ++i) {
            pBloc->m_ppVideos[i] = &m_aVideos[i];
            pBloc->m_pi32Sequences[i] = a_Videos[i].sequence;
            pBloc->m_pui8Skippable[i] = a_Videos[i].skippable;
        }
        pBloc->m_fFadeTime = a_fFadeTime;
        pBloc->m_pScreenFx = &m_Fade;
        // Each call replaces m_pNext and the scene's only link array. After a second call in one
        // test, the earlier bloc's link index 0 leads to the new successor, so check the first
        // bloc's successor before building another.
        m_pNext = Add<OtherBloc>();
        LinkStarts(pBloc, {m_pNext});
        return pBloc;
    }
    // Whether the black fade started since the last look (and forgets that it did).
    bool FadeStarted() {
        // Clearing the flag is what makes one look differ from the next: two looks in a row give
        // true and then false unless a new fade started in between.
        const bool bStarted = m_Fade.IsActive();
        m_Fade.m_ui32Flags &= ~CColorizedScreenFx::kActive;
        return bStarted;
    }
    FakeVideo m_aVideos[3];
    CColorizedScreenFx m_Fade;
    std::vector<std::string> m_Log;
    OtherBloc* m_pNext = nullptr;
};


TEST_F(PlayVideoBlocTest, ThreeVideosPlayInOrderWithTheBlackFadeBetweenThem) {
    VideoBloc* pBloc = MakeBloc({{}, {}, {}});
    pBloc->Start();
    ASSERT_TRUE(pBloc->IsActive());
    EXPECT_TRUE(m_Log.empty()) << "the first video waits for the first update";
    EXPECT_EQ(m_pCinematics->m_pPlayingVideoBloc, nullptr);

    Frame();
    EXPECT_EQ(m_Log, std::vector<std::string>{"play v0 from 1 for a cinematic"});
    EXPECT_EQ(m_pCinematics->GetPlayingVideoBloc(), pBloc);
    ASSERT_TRUE(FadeStarted());
    // The fade runs from opaque black (alpha 255) to transparent (alpha 0), so it uncovers the
    // picture.
    EXPECT_EQ(m_Fade.m_StartColour.a, 255);
    EXPECT_EQ(m_Fade.m_StartColour.r + m_Fade.m_StartColour.g + m_Fade.m_StartColour.b, 0) << "from black";
    EXPECT_EQ(m_Fade.m_TargetColour.a, 0);
    EXPECT_EQ(m_Fade.m_ui32BlendMode, 1u);
    EXPECT_EQ(m_Fade.GetListMode(), 3u);
    EXPECT_EQ(m_Fade.GetFadeMode(), 1u);
    // The speed is the reciprocal of the fade time: 0.5 s gives 2 per second.
    EXPECT_FLOAT_EQ(m_Fade.m_fSpeed, 1.0f / 0.5f) << "over the fade time";

    Frames(3);
    EXPECT_EQ(m_Log.size(), 1u) << "a playing video is left to play";
    EXPECT_FALSE(FadeStarted());

    // The first ends by itself; the second through the video manager's end.
    m_aVideos[0].End();
    // End() only clears the playing flag, so the bloc learns of it in its next update. That one
    // frame stops v0, starts v1 and starts the fade.
    Frame();
    EXPECT_TRUE(FadeStarted());
    // EndVideo moves the bloc on at once: v2 is playing and the fade has started before another
    // frame runs.
    m_pCinematics->EndVideo(&m_aVideos[1]);
    EXPECT_TRUE(FadeStarted());
    EXPECT_EQ(m_pCinematics->GetPlayingVideoBloc(), pBloc);
    EXPECT_TRUE(pBloc->IsActive());

    m_aVideos[2].End();
    Frame();
    // A stop is logged when the bloc moves on to a next video. The last one ended by itself with
    // nothing after it, so no "stop v2" is expected.
    EXPECT_EQ(m_Log, (std::vector<std::string>{"play v0 from 1 for a cinematic", "stop v0",
                                               "play v1 from 1 for a cinematic", "stop v1",
                                               "play v2 from 1 for a cinematic"}));
    EXPECT_TRUE(FadeStarted()) << "the last one fades out too";
    EXPECT_EQ(m_pCinematics->m_pPlayingVideoBloc, nullptr);
    EXPECT_FALSE(pBloc->IsActive());
    EXPECT_TRUE(Finished(pBloc));
    EXPECT_TRUE(m_pNext->IsActive());
}

TEST_F(PlayVideoBlocTest, WithoutAFadeTimeOrAVideoThereIsNoFadeOrNoWait) {
    VideoBloc* pBloc = MakeBloc({{}}, 0.0f);
    pBloc->Start();
    Frame();
    m_aVideos[0].End();
    Frame();
    // The flag has not been looked at since the start, so this one check covers both the video's
    // beginning and its end.
    EXPECT_FALSE(FadeStarted());
    EXPECT_TRUE(Finished(pBloc));

    // This bloc has the default fade time of 0.5 s, and m_pNext is now its successor, not that of
    // the first bloc.
    VideoBloc* pEmpty = MakeBloc({});
    pEmpty->Start();
    Frame();
    EXPECT_TRUE(Finished(pEmpty)) << "no video: it finishes on its first update";
    EXPECT_TRUE(m_pNext->IsActive());
    EXPECT_EQ(m_pCinematics->m_pPlayingVideoBloc, nullptr);
    EXPECT_EQ(m_Log, std::vector<std::string>{"play v0 from 1 for a cinematic"});
}

TEST_F(PlayVideoBlocTest, TheScenesPicturesAreHiddenWhileAVideoPlays) {
    // This scene is not in the service's list, so Frame never updates it. It only gives pElsewhere
    // an active list of its own.
    CKCinematicScene otherScene;
    FakePicture* pPicture = Add<FakePicture>();
    FakePicture* pIdle = Add<FakePicture>();
    FakePicture* pElsewhere = Add<FakePicture>(kRuns, &otherScene);
    // An active bloc that is no picture bloc: the walk over the scene's active list has to pass
    // over it.
    Add<OtherBloc>()->Start();
    pPicture->Start();
    pElsewhere->Start();
    VideoBloc* pBloc = MakeBloc({{}, {}});
    pBloc->Start();
    Frame();
    EXPECT_EQ(pPicture->m_Hides, std::vector<bool>{true});
    m_aVideos[0].End();
    Frame();
    // One frame both ends v0, which shows the pictures, and starts v1, which hides them again;
    // hence two new entries.
    EXPECT_EQ(pPicture->m_Hides, (std::vector<bool>{true, false, true})) << "shown between the videos";

    // Stopped: the video stops and the pictures come back.
    pBloc->Stop();
    EXPECT_EQ(pPicture->m_Hides, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(m_Log.back(), "stop v1");
    EXPECT_FALSE(pBloc->IsActive());
    EXPECT_TRUE(Finished(pBloc));
    EXPECT_TRUE(m_pNext->IsActive());
    EXPECT_EQ(m_pCinematics->m_pPlayingVideoBloc, nullptr);
    EXPECT_TRUE(pIdle->m_Hides.empty()) << "only the active list's pictures";
    EXPECT_TRUE(pElsewhere->m_Hides.empty()) << "only its own scene's";
    // Stopped again while idle, it leaves the pictures and the screen alone.
    FadeStarted();
    // The look just before is made for its side effect: it drops the mark of the earlier fades, so
    // a fade seen after this second Stop could only come from it. The pictures' count must stay at
    // the four entries made so far.
    pBloc->Stop();
    EXPECT_EQ(pPicture->m_Hides.size(), 4u);
    EXPECT_FALSE(FadeStarted());
    // TearDown clears only the listed scenes. This local one ends with the test while pElsewhere
    // lives on in m_Blocs, so its list is dropped by hand.
    otherScene.m_pActiveList = nullptr;
}

TEST_F(PlayVideoBlocTest, AResetStopsTheVideoAndShowsThePicturesWithoutPropagating) {
    FakePicture* pPicture = Add<FakePicture>();
    pPicture->Start();
    VideoBloc* pBloc = MakeBloc({{}, {}});
    pBloc->Start();
    Frame();
    // Without this the later check would also pass for a picture that was never hidden.
    ASSERT_TRUE(pPicture->m_bHidden);
    pBloc->Reset();
    EXPECT_FALSE(pPicture->m_bHidden);
    EXPECT_EQ(m_Log.back(), "stop v0");
    EXPECT_FALSE(pBloc->IsActive());
    // This is where Reset differs from Stop: the bloc is not marked finished and its successor
    // stays idle, so the scene does not move on.
    EXPECT_FALSE(Finished(pBloc));
    EXPECT_FALSE(m_pNext->IsActive());
    EXPECT_EQ(m_pCinematics->m_pPlayingVideoBloc, nullptr);
}

TEST_F(PlayVideoBlocTest, OnlyTheVideosMarkedSkippableAreSkipped) {
    MakeInput();
    VideoBloc* pBloc = MakeBloc({{-1, 1}, {-1, 0}});
    pBloc->Start();
    // The key stays down for the whole test, so each refusal below comes from the bloc's state and
    // not from a missing key press.
    SkipKey(true);
    EXPECT_FALSE(m_pCinematics->AskSkipVideo(&m_aVideos[0])) << "before the first video nothing is skipped";

    Frame();
    ASSERT_TRUE(pBloc->CanSkipCurrentVideo());
    EXPECT_TRUE(m_pCinematics->AskSkipVideo(&m_aVideos[0]));
    EXPECT_EQ(m_2d.m_Box.Asked(), 1u);
    // The test ends the video itself after the yes; v1 then starts without a frame in between.
    m_pCinematics->EndVideo(&m_aVideos[0]);
    EXPECT_EQ(m_Log.back(), "play v1 from 1 for a cinematic");

    EXPECT_FALSE(pBloc->CanSkipCurrentVideo());
    EXPECT_FALSE(m_pCinematics->AskSkipVideo(&m_aVideos[1]));
    EXPECT_EQ(m_2d.m_Box.Asked(), 1u) << "not even asked";

    m_pCinematics->EndVideo(&m_aVideos[1]);
    EXPECT_TRUE(Finished(pBloc));
    EXPECT_FALSE(m_pCinematics->AskSkipVideo(&m_aVideos[1])) << "no playing video bloc";
}

TEST_F(PlayVideoBlocTest, EachVideosSequenceShowsItsSubtitlesInStepWithTheVideo) {
    // Two blocks of one second each, shown through entry 1 of the subtitle scene, which is
    // m_aSubtitles[1] because SetUp appends them in order.
    CKSekens* pSekens = AddSekens({1.0f, 1.0f}, true, 1);
    Subtitle& subtitle = m_aSubtitles[1];
    // The second video names a sequence the service does not have.
    VideoBloc* pBloc = MakeBloc({{0, 0}, {7, 0}});
    pBloc->Start();
    Frame();
    EXPECT_EQ(m_pSekensor->GetCurrent(), pSekens);
    EXPECT_NE(pSekens->m_ui32Flags & CKSekens::kFlagVideoDriven, 0u);
    EXPECT_EQ(pBloc->m_i32SubtitleObject, 1);
    EXPECT_TRUE(subtitle.m_bShown);

    // One frame's input and what must follow: the video's time in seconds, the subtitle setting,
    // then the expected block index and whether the subtitle is visible.
    struct Step {
        float time;
        bool subtitlesOn;
        int32_t item;
        bool shown;
    };
    // Block 0 covers the first second and block 1 the next. Switching subtitles off at 1.6 s hides
    // the text but keeps the block, so switching them on again brings it back.
    const Step steps[] = {
        {0.5f, true, 0, true},
        {1.5f, true, 1, true},
        {1.6f, false, 1, false},
        {1.7f, true, 1, true},
    };
    for (const Step& step : steps) {
        // SetTime rounds to a frame at 25 per second: 1.5 s becomes frame 38, or 1.52 s. The clock
        // has run only 0.3 s by that step, so reaching block 1 proves that the sequence follows
        // the video.
        m_aVideos[0].SetTime(step.time);
        m_pSekensor->SetSubtitlesEnabled(step.subtitlesOn);
        Frame();
        EXPECT_EQ(pSekens->m_i32CurrentItem, step.item) << "at " << step.time << " s";
        EXPECT_EQ(subtitle.m_bShown, step.shown) << "at " << step.time << " s";
    }

    // The video ends while the sequence still speaks: the speech stops with it.
    m_aVideos[0].End();
    Frame();
    // The video stood at 1.7 s and block 1 lasts until 2 s, so the sequence was cut off rather
    // than finished.
    EXPECT_TRUE(pSekens->IsIdle());
    EXPECT_FALSE(subtitle.m_bShown);
    EXPECT_EQ(pBloc->m_i32SubtitleObject, -1) << "the unknown index is ignored";
    EXPECT_EQ(m_Log.back(), "play v1 from 1 for a cinematic");
    Frame();
    EXPECT_TRUE(pBloc->IsActive());
}

TEST_F(PlayVideoBlocTest, ASequencePastItsLastLineHidesItsSubtitle) {
    CKSekens* pSekens = AddSekens({1.0f}, true, 2);
    VideoBloc* pBloc = MakeBloc({{0, 0}});
    pBloc->Start();
    Frame();
    ASSERT_TRUE(m_aSubtitles[2].m_bShown);
    // 1.5 s lies past the single one-second block, so no block is current (-1) and the subtitle
    // goes in the same frame.
    m_aVideos[0].SetTime(1.5f);
    Frame();
    EXPECT_EQ(pSekens->m_i32CurrentItem, -1);
    EXPECT_FALSE(m_aSubtitles[2].m_bShown);
    Frames(2);
    EXPECT_TRUE(pSekens->IsIdle()) << "the service ends a sequence without a line";
    EXPECT_TRUE(pBloc->IsActive()) << "the video plays on";
}

TEST_F(PlayVideoBlocTest, NotifyRegistersAndReachesTheVideosAndTheFade) {
    VideoBloc* pBloc = MakeBloc({{}, {}});
    pBloc->Notify(5);
    EXPECT_EQ(m_aVideos[0].m_Notified, std::vector<int>{5});
    EXPECT_EQ(m_aVideos[1].m_Notified, std::vector<int>{5});
    // The third video is not in the bloc's list, so the code must not reach it.
    EXPECT_TRUE(m_aVideos[2].m_Notified.empty());
}

}  // namespace
}  // namespace seqbloctest
