// A bloc that names a sequence item runs until the speech has passed that item, or until
// the sequence it waited on has ended; then it stops as a stop does.
#include <gtest/gtest.h>

#include "scripting/cinematics/blocs/CKControlCinematicBlocs.h"
#include "scripting/cinematics/blocs/SekensBlocFixture.h"

namespace seqbloctest {
namespace {

class SequenceWaitTest : public SekensBlocFixture {
protected:
    // A long pause waiting on the item, whose start successor is m_pAfter.
    CKPauseCinematicBloc* Waiter(CKSekensItem* a_pItem) {
        auto* pBloc = Add<CKPauseCinematicBloc>();
        pBloc->m_fDuration = 100.0f;
        pBloc->m_pSequenceItem = a_pItem;
        m_pAfter = Add<OtherBloc>();
        LinkStarts(pBloc, {m_pAfter});
        return pBloc;
    }
    // Frames until the bloc is no longer active (-1: not within the limit).
    int FramesUntilDone(const CKCinematicBloc* a_pBloc, int a_iLimit = 60) {
        for (int i = 1; i <= a_iLimit; ++i) {
            Frame();
            if (!a_pBloc->IsActive()) return i;
        }
        return -1;
    }
    OtherBloc* m_pAfter = nullptr;
};

// The speech marks a marker passed as it walks over it on to the next block.
TEST_F(SequenceWaitTest, TheBlocStopsWhenTheSpeechPassesItsItem) {
    CKSekens* pSekens = AddSekens({0.3f, 0.3f, 0.3f});
    CKSekensMarker marker;
    pSekens->m_ppItems[1] = &marker;
    CKSekensItem* pSecond = &marker;
    CKPauseCinematicBloc* pBloc = Waiter(pSecond);
    pBloc->Start();
    ASSERT_TRUE(m_pSekensor->Play(pSekens));
    const int iFrames = FramesUntilDone(pBloc);
    ASSERT_GT(iFrames, 2) << "the first block is spoken first";
    EXPECT_TRUE(pSecond->m_bPassed) << "stopped once its item was reached, not before";
    EXPECT_FALSE(pSekens->IsIdle()) << "the speech goes on past the item";
    EXPECT_TRUE(m_pAfter->IsActive()) << "and its branch goes on";
}

TEST_F(SequenceWaitTest, TheBlocStopsOnceTheSequenceItSawHasEnded) {
    CKSekens* pSekens = AddSekens({0.3f, 0.3f});
    CKPauseCinematicBloc* pBloc = Waiter(pSekens->m_ppItems[1]);
    pBloc->Start();
    ASSERT_TRUE(m_pSekensor->Play(pSekens));
    Frame();
    EXPECT_TRUE(pBloc->IsActive());
    // Cut before the awaited item is reached.
    ASSERT_TRUE(m_pSekensor->Stop(pSekens));
    Frame();
    EXPECT_FALSE(pBloc->IsActive());
    EXPECT_TRUE(m_pAfter->IsActive());
}

TEST_F(SequenceWaitTest, AnotherSequenceOrNoneYetLeavesTheBlocRunning) {
    CKSekens* pAwaited = AddSekens({0.3f});
    CKSekens* pOther = AddSekens({0.3f, 0.3f, 0.3f});
    CKPauseCinematicBloc* pBloc = Waiter(pAwaited->m_ppItems[0]);
    pBloc->Start();
    Frames(3);
    EXPECT_TRUE(pBloc->IsActive()) << "nothing speaks and the awaited sequence was never seen";
    ASSERT_TRUE(m_pSekensor->Play(pOther));
    EXPECT_EQ(FramesUntilDone(pBloc, 20), -1) << "another sequence does not end the wait";
    EXPECT_FALSE(m_pAfter->IsActive());
}

}  // namespace
}  // namespace seqbloctest
