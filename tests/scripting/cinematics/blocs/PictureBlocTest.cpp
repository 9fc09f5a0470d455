// The picture bloc: its fade in, hold and fade out, its glide, whether it takes the picture
// away at its end, and the video's hiding of it.
#include <gtest/gtest.h>

#include "scripting/cinematics/blocs/BlocsRig.h"
#include "scripting/cinematics/blocs/CKDisplayPictureCinematicBloc.h"

namespace cinematictest {
namespace {

using Picture = CKDisplayPictureCinematicBloc;

// A test that builds several blocs in turn gives them the same m_Picture and the same overlay, so
// it must clear the overlay between cases.
class PictureBlocTest : public BlocsRig {
protected:
    // The fade time covers both fades, half of it each way: with 2 s of fade and 1 s of hold the
    // picture takes 1 s to come up, stays 1 s and takes 1 s to go, 3 s in all. Start and end
    // positions are equal, so nothing moves until a test changes them.
    Picture* MakePicture(uint32_t a_ui32Flags = kRuns) {
        Picture* p = Add<Picture>(kNone, kNone, 0, a_ui32Flags);
        p->m_pPicture = &m_Picture;
        // The alpha of 200 matches none of the three alphas below, so a test can tell that the
        // alpha shown comes from m_aui8Alphas and not from the colour.
        p->m_Colour = CColor{10, 20, 30, 200};
        p->m_fWidth = 0.4f;
        p->m_fHeight = 0.3f;
        p->m_fFadeTime = 2.0f;
        p->m_fHoldTime = 1.0f;
        p->m_aui8Alphas[0] = 0, p->m_aui8Alphas[1] = 255, p->m_aui8Alphas[2] = 0;
        p->m_afStart[0] = p->m_afEnd[0] = 0.5f;
        p->m_afStart[1] = p->m_afEnd[1] = 0.5f;
        return p;
    }
    // Frames of 0.1 s until the bloc ends or the time is up; answers the time it ran.
    float RunUntilFinished(Picture* a_pBloc, float a_fLimit) {
        float t = 0.0f;
        // The limit keeps a bloc that never ends from hanging the suite. Running out of time looks
        // like a normal return, so callers check IsActive() afterwards.
        while (a_pBloc->IsActive() && t < a_fLimit) {
            Tick(a_pBloc, 0.1f);
            t += 0.1f;
        }
        return t;
    }
    Band m_Picture;
};

TEST_F(PictureBlocTest, FadesInHoldsAndFadesOutOverTheFadeAndHoldTimes) {
    Picture* pBloc = MakePicture();
    pBloc->Start();
    ASSERT_TRUE(pBloc->IsActive());
    EXPECT_TRUE(m_2d.m_Overlay.Holds(&m_Picture));
    EXPECT_FLOAT_EQ(m_Picture.m_afSize[0], 0.4f);
    EXPECT_FLOAT_EQ(m_Picture.m_afSize[1], 0.3f);
    EXPECT_EQ(m_Picture.m_Colour.a, 0);
    EXPECT_EQ(m_Picture.m_Colour.r, 10);
    EXPECT_FLOAT_EQ(m_Picture.m_afPosition[0], 0.5f);

    // Five frames are 0.5 s of the 1 s fade in: 255 * 0.5 = 127.5, hence the tolerance of 2.
    for (int i = 0; i < 5; ++i) Tick(pBloc, 0.1f);
    EXPECT_NEAR(m_Picture.m_Colour.a, 127, 2) << "half way up after half a second";
    // Eleven frames in all, 1.1 s: one past the end of the fade in, so rounding in the summed
    // frame times does not matter.
    for (int i = 0; i < 6; ++i) Tick(pBloc, 0.1f);
    EXPECT_EQ(m_Picture.m_Colour.a, 255) << "full after about a second";
    for (int i = 0; i < 9; ++i) Tick(pBloc, 0.1f);
    EXPECT_EQ(m_Picture.m_Colour.a, 255) << "held at two seconds";
    EXPECT_TRUE(pBloc->IsActive());

    const float fRest = RunUntilFinished(pBloc, 3.0f);
    // The 2.0 is the 5 + 6 + 9 = 20 frames of 0.1 s already run above.
    const float fTotal = 2.0f + fRest;
    EXPECT_GT(fTotal, 2.85f);
    EXPECT_LT(fTotal, 3.45f) << "gone after about three seconds in all";
    EXPECT_FALSE(pBloc->IsActive());
    EXPECT_TRUE(Finished(pBloc));
    EXPECT_EQ(m_Picture.m_Colour.a, 0);
    EXPECT_EQ(m_Picture.m_Colour.g, 20);
}

TEST_F(PictureBlocTest, OnlyTheTakeAwayBitRemovesThePictureAtTheEnd) {
    struct Case {
        const char* name;
        uint32_t flags;
        bool kept;
    };
    const Case cases[] = {{"kept", kRuns, true}, {"taken away", kRuns | Picture::kFlagTakeAway, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The "kept" case leaves the picture in the overlay, so each case starts by emptying it.
        m_2d.m_Overlay.m_Objects.clear();
        Picture* pBloc = MakePicture(c.flags);
        pBloc->m_fFadeTime = 0.0f;
        pBloc->m_fHoldTime = 0.0f;
        pBloc->Start();
        RunUntilFinished(pBloc, 1.0f);
        EXPECT_FALSE(pBloc->IsActive());
        EXPECT_EQ(m_2d.m_Overlay.Holds(&m_Picture), c.kept);
    }
}

TEST_F(PictureBlocTest, AStopTakesThePictureAwayOnlyWithTheBit) {
    for (bool bTakeAway : {false, true}) {
        SCOPED_TRACE(bTakeAway);
        m_2d.m_Overlay.m_Objects.clear();
        Picture* pBloc = MakePicture(kRuns | (bTakeAway ? Picture::kFlagTakeAway : 0u));
        pBloc->Start();
        // One frame puts the stop early in the fade in, well before the bloc would end by itself.
        Tick(pBloc, 0.1f);
        pBloc->HandleMessage(CKCinematicNode::kMsgStop, nullptr);
        EXPECT_FALSE(pBloc->IsActive());
        EXPECT_TRUE(Finished(pBloc));
        EXPECT_EQ(m_2d.m_Overlay.Holds(&m_Picture), !bTakeAway);
    }
}

TEST_F(PictureBlocTest, AGlideMovesThePictureAndTheBlocWaitsForIt) {
    Picture* pBloc = MakePicture(kRuns | Picture::kFlagGlide);
    // With no fade and no hold, only the glide can keep the bloc active.
    pBloc->m_fFadeTime = 0.0f;
    pBloc->m_fHoldTime = 0.0f;
    pBloc->m_afStart[0] = 0.0f, pBloc->m_afStart[1] = 0.0f;
    pBloc->m_afEnd[0] = 1.0f, pBloc->m_afEnd[1] = 0.5f;
    pBloc->m_fMoveTime = 2.0f;
    pBloc->Start();
    EXPECT_FLOAT_EQ(m_Picture.m_afPosition[0], 0.0f);
    // Ten frames are 1 s of the 2 s glide, so each axis is half way: x from 0 to 1 gives 0.5, y
    // from 0 to 0.5 gives 0.25.
    for (int i = 0; i < 10; ++i) Tick(pBloc, 0.1f);
    EXPECT_NEAR(m_Picture.m_afPosition[0], 0.5f, 1e-4f);
    EXPECT_NEAR(m_Picture.m_afPosition[1], 0.25f, 1e-4f);
    EXPECT_TRUE(pBloc->IsActive()) << "the fade is long over, the glide is not";
    RunUntilFinished(pBloc, 2.0f);
    EXPECT_FALSE(pBloc->IsActive());
    EXPECT_NEAR(m_Picture.m_afPosition[0], 1.0f, 0.01f);
    EXPECT_NEAR(m_Picture.m_afPosition[1], 0.5f, 0.01f);
}

TEST_F(PictureBlocTest, ALongFrameLandsTheGlideOnItsEnd) {
    Picture* pBloc = MakePicture(kRuns | Picture::kFlagGlide);
    pBloc->m_fFadeTime = 0.0f;
    pBloc->m_fHoldTime = 0.0f;
    pBloc->m_afStart[0] = 0.0f;
    pBloc->m_afEnd[0] = 1.0f;
    pBloc->m_fMoveTime = 1.0f;
    pBloc->Start();
    // One frame five times as long as the glide: without a clamp x would come out at 5.
    Tick(pBloc, 5.0f);
    EXPECT_FLOAT_EQ(m_Picture.m_afPosition[0], 1.0f);
    RunUntilFinished(pBloc, 1.0f);
    EXPECT_FALSE(pBloc->IsActive());
}

TEST_F(PictureBlocTest, AVideoHidesThePictureWhileTheFadeGoesOn) {
    Picture* pBloc = MakePicture();
    pBloc->Start();
    for (int i = 0; i < 3; ++i) Tick(pBloc, 0.1f);
    pBloc->HideForVideo(true);
    EXPECT_EQ(m_Picture.m_Colour.a, 0);
    for (int i = 0; i < 3; ++i) Tick(pBloc, 0.1f);
    EXPECT_EQ(m_Picture.m_Colour.a, 0) << "the fade does not show a hidden picture";
    // Six frames have passed, three of them hidden: 255 * 0.6 = 153. The alpha is back before the
    // next Tick, so the call itself must write it.
    pBloc->HideForVideo(false);
    EXPECT_NEAR(m_Picture.m_Colour.a, 153, 2) << "shown again at the fade's present alpha";
    EXPECT_EQ(m_Picture.m_Colour.b, 30);
    Tick(pBloc, 0.1f);
    EXPECT_NEAR(m_Picture.m_Colour.a, 178, 2);
}

TEST_F(PictureBlocTest, WithoutAPictureTheFadeStillTimesTheBloc) {
    Picture* pBloc = MakePicture();
    pBloc->m_pPicture = nullptr;
    // Hiding comes before Start and with no picture set, so HideForVideo has to cope with a null
    // picture.
    pBloc->HideForVideo(true);
    pBloc->Start();
    EXPECT_TRUE(m_2d.m_Overlay.m_Objects.empty());
    const float fRan = RunUntilFinished(pBloc, 4.0f);
    // The same bounds as for a bloc with a picture: 1 s up, 1 s held, 1 s down.
    EXPECT_GT(fRan, 2.85f);
    EXPECT_LT(fRan, 3.45f);
}

TEST_F(PictureBlocTest, AResetForgetsTheBlocAndTakesThePictureAwayWithTheBit) {
    Picture* pBloc = MakePicture(kRuns | Picture::kFlagTakeAway);
    pBloc->Start();
    pBloc->Reset();
    EXPECT_FALSE(pBloc->IsActive());
    // Unlike a stop, a reset leaves the bloc neither active nor finished.
    EXPECT_FALSE(Finished(pBloc));
    EXPECT_FALSE(m_2d.m_Overlay.Holds(&m_Picture));
}

}  // namespace
}  // namespace cinematictest
