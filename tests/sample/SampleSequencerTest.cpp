// The sample level's particle show with the game manager, frame by frame: the sequencer's
// hook starts its loop when the common sector comes in, the braziers burn in turn as its
// steps say, the crown bursts at the end, and the loop comes round again.
#include <gtest/gtest.h>

#include <array>

#include "effects/particles/CKHkParticlesSequencer.h"
#include "effects/particles/CKParticlesSequencerCpnt.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "platform/kit/particles/KitParticle.h"
#include "sample/DemonstrationFixture.h"
#include "sample/content/level/effects/SampleSequencer.h"

using namespace testdata;

namespace {

class SampleSequencer : public DemonstrationTest {
protected:
    void SetUp() override {
        DemonstrationTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Play(true, [](LevelFileWriter& a_Level) {
            AddSampleEffects(a_Level);
            AddSampleSequencer(a_Level);
        }));
        m_pServices->ResetToInitial();
        m_pHook = Level<CKHkParticlesSequencer>();
        ASSERT_NE(m_pHook, nullptr);
        ASSERT_NE(m_pHook->m_pSequencer, nullptr);
    }
    CKParticlesSequencerCpnt& Show() { return *m_pHook->m_pSequencer; }
    CParticlesNodeFx* Node(uint32_t a_ui32Index) { return Show().m_ppNodes[a_ui32Index]; }
    bool Burning(uint32_t a_ui32Brazier) {
        return (Node(a_ui32Brazier)->m_ui32Flags & CParticlesNodeFx::kEmitting) != 0;
    }
    uint32_t Emitted(uint32_t a_ui32Node) { return Node(a_ui32Node)->m_pEmitter->m_ui32Emitted; }
    // Frames until a_fTime has passed since the sector came in (the show's first update
    // is the frame after).
    void RunShowTo(float a_fTime) {
        while (m_fShowTime < a_fTime) {
            Frame(kStep);
            m_fShowTime += kStep;
        }
    }

    CKHkParticlesSequencer* m_pHook = nullptr;
    float m_fShowTime = 0.0f;
};

TEST_F(SampleSequencer, TheBraziersBurnInTurnThenTogetherTheCrownBurstsAndTheLoopComesRound) {
    ASSERT_EQ(Show().m_ui16NodeCount, kSampleShowNodes);
    EXPECT_FALSE(Show().IsPlaying()) << "waiting for its sector";
    FrameWithSectors(kStep);
    ASSERT_TRUE(Show().IsPlaying()) << "the common sector came in";
    EXPECT_EQ(Show().m_i32Current, 0);
    // Placed where the show stands.
    const CVector3& crown = Node(3)->GetModellingMatrix()->m_Pos;
    EXPECT_FLOAT_EQ(crown.x, kSampleShow[0] + kSampleShowNodeOffsets[3][0]);
    EXPECT_FLOAT_EQ(crown.y, kSampleShow[1] + kSampleShowNodeOffsets[3][1]);
    EXPECT_FLOAT_EQ(crown.z, kSampleShow[2] + kSampleShowNodeOffsets[3][2]);

    for (uint32_t round = 0; round < 2; ++round) {
        const float fStart = float(round) * kSampleShowLoop;
        for (uint32_t k = 0; k < kSampleShowSteps; ++k) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", step " << k);
            const uint32_t ui32CrownBefore = Emitted(3);
            // A frame's time after the step fires (the update after its time comes), and
            // before the next one: between the two, each brazier burns or rests.
            const float fStep = fStart + kSampleShowStepTimes[k];
            RunShowTo(fStep + 0.25f);
            std::array<uint32_t, 3> before{Emitted(0), Emitted(1), Emitted(2)};
            RunShowTo(fStep + 0.65f);
            for (uint32_t b = 0; b < 3; ++b) {
                EXPECT_EQ(Burning(b), kSampleShowBurning[k][b]) << "brazier " << b;
                if (kSampleShowBurning[k][b])
                    EXPECT_GT(Emitted(b), before[b]) << "brazier " << b << " throws sparks";
                else
                    EXPECT_EQ(Emitted(b), before[b]) << "brazier " << b << " is out";
            }
            if (k + 1 == kSampleShowSteps)
                EXPECT_GE(Emitted(3) - ui32CrownBefore, 40u) << "the crown's one burst";
            else
                EXPECT_EQ(Emitted(3), ui32CrownBefore) << "the crown waits";
        }
    }
    EXPECT_TRUE(Show().IsPlaying()) << "it loops";
}

}  // namespace
