// The bands of a scene: the fades take their time at any frame rate, the slide places the
// bands off screen and back, and the service keeps the bands in the overlay scene only
// while a playing scene wants them.
#include <gtest/gtest.h>

#include "scripting/cinematics/scenes/CinematicFixture.h"

namespace cinematictest {

using Scene = CKCinematicScene;
using SceneBandsTest = CinematicFixture;

TEST_F(SceneBandsTest, AnOpeningFadeTakesItsTimeAtAnyFrameRate) {
    struct Case {
        const char* what;
        uint8_t opening;
        float fps;
        // Held as a base pointer so that the bands and the fade screen can share one table.
        const Band* faded;  // the object whose alpha moves
        uint8_t from, to;
    };
    // The two rates expose rounding. Over 1 s, a frame moves alpha by 8.5 at 30 Hz but by only
    // 1.77 at 144 Hz; cut down to whole steps of 1, the latter would take about 1.8 s.
    const Case cases[] = {
        {"band fade of 1 s at 30 Hz", 1, 30.0f, &m_aBands[0], 0, 255},
        {"band fade of 1 s at 144 Hz", 1, 144.0f, &m_aBands[0], 0, 255},
        {"screen fade of 2 s at 30 Hz", 3, 30.0f, &m_Screen, 255, 0},
        {"screen fade of 2 s at 144 Hz", 3, 144.0f, &m_Screen, 255, 0},
    };
    for (const Case& c : cases) {
        Scene* pScene = AddScene({Bands(c.opening, 0)});
        Play(pScene);
        EXPECT_EQ(c.faded->m_Colour.a, c.from) << c.what;
        const float fDt = 1.0f / c.fps;
        float fElapsed = 0.0f;
        uint8_t ui8Half = 0;
        while (pScene->m_ui8Transitions & Scene::kOpeningRunning) {
            Frame(fDt);
            fElapsed += fDt;
            if (fElapsed <= 0.5f) ui8Half = c.faded->m_Colour.a;
            // Ends the test if the running bit is never cleared, instead of looping for ever.
            ASSERT_LT(fElapsed, 3.0f) << c.what;
        }
        // Both kinds are expected to last 1 s: an opening uses the whole of the band fade but only
        // half of the 2 s screen fade. The tolerance leaves room for one extra frame at 30 Hz,
        // 0.033 s.
        EXPECT_NEAR(fElapsed, 1.0f, 0.05f) << c.what;
        // Fifteen steps of 1/30 may land just past 0.5 in floating point, so the last sample can
        // be that of frame 14: 14 * 8.5 is 119, still within 10 of 128.
        EXPECT_NEAR(ui8Half, 128, 10) << c.what << ": halfway at half the time";
        EXPECT_EQ(c.faded->m_Colour.a, c.to) << c.what;
        EXPECT_EQ(c.faded->m_Colour.r, 10) << c.what << ": in the band colour";
        // Stopped at once so that this scene no longer drives the bands or the screen when the
        // next case starts.
        pScene->Stop(true);
    }
}

TEST_F(SceneBandsTest, TheSlideComesInFromOffScreenAndTheBandsRestAtTheEdges) {
    Scene* pScene = AddScene({Bands(2, 2)});
    Play(pScene);
    const float h = kBandSize;
    // Positions are band centres, with 1 at the top of the screen. For an h of 0.2 the top band
    // rests at 0.9 and starts at 1.1, its lower edge on the screen's edge; the bottom band starts
    // at -0.1.
    EXPECT_FLOAT_EQ(m_aBands[0].m_afPosition[1], 1.0f - h / 2.0f + h) << "just off the top";
    EXPECT_FLOAT_EQ(m_aBands[1].m_afPosition[1], h / 2.0f - h) << "just off the bottom";
    EXPECT_FLOAT_EQ(m_aBands[0].m_afSize[0], 1.5f);
    EXPECT_FLOAT_EQ(m_aBands[0].m_afSize[1], h);
    // Thirty frames make 1 s, twice the slide, so the bands also have to stop at their resting
    // place and not run past it.
    for (int i = 0; i < 30; ++i) Frame(1.0f / 30.0f);  // a slide of 0.5 s
    EXPECT_FALSE(pScene->m_ui8Transitions & Scene::kOpeningRunning);
    EXPECT_FLOAT_EQ(m_aBands[0].m_afPosition[1], 1.0f - h / 2.0f);
    EXPECT_FLOAT_EQ(m_aBands[1].m_afPosition[1], h / 2.0f);
    EXPECT_FLOAT_EQ(m_aBands[0].m_afPosition[0], 0.5f);

    pScene->Stop(false);
    Frame(0.25f);  // half the closing
    EXPECT_NEAR(m_aBands[0].m_afPosition[1], 1.0f - h / 2.0f + h / 2.0f, 1e-5f);
    EXPECT_TRUE(pScene->IsPlaying());
    // 0.25 + 0.3 is past the 0.5 s closing, so this frame ends the scene and takes the bands out.
    Frame(0.3f);
    EXPECT_FALSE(pScene->IsPlaying());
    EXPECT_FALSE(BandsShown());
}

TEST_F(SceneBandsTest, TheBandsStayInTheOverlayOnlyWhilePlayingScenesWantThem) {
    // Left shown by an earlier frame: the first update without a playing scene takes them out.
    m_pService->ShowBands();
    ASSERT_TRUE(BandsShown());
    Frame(1.0f / 30.0f);
    EXPECT_FALSE(BandsShown());
    EXPECT_FALSE(m_pService->AreBandsShown());

    // Keeps playing until the end of the test, so the later checks show that a playing scene alone
    // is not enough to keep the bands.
    Scene* pWithout = AddScene({});
    Play(pWithout);
    Frame(1.0f / 30.0f);
    EXPECT_FALSE(BandsShown()) << "a scene without bands";

    Scene* pWith = AddScene({Bands(0, 0)});
    Play(pWith);
    for (int i = 0; i < 3; ++i) {
        Frame(1.0f / 30.0f);
        EXPECT_TRUE(BandsShown());
        // The service asks for the bands on each frame; a second link would raise the count above
        // two.
        EXPECT_EQ(m_2d.m_Overlay.m_Objects.size(), 2u) << "linked once each";
    }
    pWith->Stop(true);
    Frame(1.0f / 30.0f);
    EXPECT_FALSE(BandsShown());

    // Keep overlays: shown while the scene plays, bands option or not.
    pWithout->m_ui16State |= Scene::kStateKeepOverlays;
    Frame(1.0f / 30.0f);
    EXPECT_TRUE(BandsShown());
}

TEST_F(SceneBandsTest, TheScreenFadeClosingCoversTheScreenThenTakesTheOverlaysAway) {
    Scene* pScene = AddScene({Bands(0, 3)});
    Play(pScene);
    Frame(1.0f / 30.0f);
    pScene->Stop(false);
    // The screen is linked by Stop itself, before any frame, and starts fully transparent so that
    // nothing jumps.
    EXPECT_TRUE(m_2d.m_Overlay.Holds(&m_Screen));
    EXPECT_EQ(m_Screen.m_Colour.a, 0);
    // Half a second into a closing that takes 1 s, half of the screen fade time, so alpha should
    // be near 128. The next twenty frames bring the total to about 1.17 s, past the end.
    for (int i = 0; i < 15; ++i) Frame(1.0f / 30.0f);
    EXPECT_GT(m_Screen.m_Colour.a, 100);
    EXPECT_LT(m_Screen.m_Colour.a, 160);
    for (int i = 0; i < 20; ++i) Frame(1.0f / 30.0f);
    EXPECT_FALSE(pScene->IsPlaying());
    EXPECT_FALSE(m_2d.m_Overlay.Holds(&m_Screen));
    EXPECT_FALSE(BandsShown());
}

TEST_F(SceneBandsTest, ASlideOpeningCompletesTheOtherScenesClosingsAndStartsWhereTheBandsStand) {
    Scene* pLeaving = AddScene({Bands(0, 2)});
    Scene* pComing = AddScene({Bands(2, 0)});
    Play(pLeaving);
    Frame(1.0f / 30.0f);
    pLeaving->Stop(false);
    // A fifth of the 0.5 s closing, so the bands are caught on their way out, about a fifth of
    // their height from rest.
    Frame(0.1f);
    float fX = 0.0f, fY = 0.0f;
    m_aBands[0].GetPosition(&fX, &fY);
    ASSERT_TRUE(pLeaving->IsClosing() && BandsShown());
    Play(pComing);
    EXPECT_FALSE(pLeaving->IsPlaying()) << "its closing completed at once";
    EXPECT_EQ(Ended(pLeaving), 1);
    // The offset is the distance from the resting place. The new slide takes it over from where
    // the bands stand instead of starting from a full band height, which would make them jump.
    EXPECT_NEAR(pComing->m_fSlideOffset, fY - (1.0f - kBandSize / 2.0f), 1e-6f);
    EXPECT_FLOAT_EQ(m_aBands[0].m_afPosition[1], fY);
}

TEST_F(SceneBandsTest, TheServicesStopPassAbortsWithTheOverlays) {
    Scene* pScene = AddScene({Bands(3, 3)});
    Play(pScene);
    Frame(1.0f / 30.0f);
    ASSERT_TRUE(m_2d.m_Overlay.Holds(&m_Screen));
    // No frame follows: the stop pass has to skip the closing screen fade and empty the overlay by
    // itself, even with the opening still running.
    m_pService->OnPhase23();
    EXPECT_FALSE(pScene->IsPlaying());
    EXPECT_FALSE(pScene->IsClosing());
    EXPECT_TRUE(m_2d.m_Overlay.m_Objects.empty());
    EXPECT_FALSE(m_pService->AreBandsShown());
}

}  // namespace cinematictest
