// The sequence bloc: it has the sequence service play its sequence, offers it again every
// frame while the service refuses it, finishes once the sequence has ended, asks for the
// stop at the end of the block when stopped and stops the sequence at once when reset.
#include <gtest/gtest.h>

#include "scripting/cinematics/blocs/CKSekensorCinematicBloc.h"
#include "scripting/cinematics/blocs/SekensBlocFixture.h"

namespace seqbloctest {
namespace {

class SekensorBlocTest : public SekensBlocFixture {
protected:
    // A sequence bloc of the scene whose start successor is m_pNext.
    CKSekensorCinematicBloc* Bloc(CKSekens* a_pSekens) {
        auto* pBloc = Add<CKSekensorCinematicBloc>();
        pBloc->m_pSekens = a_pSekens;
        m_pNext = Add<OtherBloc>();
        LinkStarts(pBloc, {m_pNext});
        return pBloc;
    }
    static bool Taken(const CKSekensorCinematicBloc* a_pBloc) {
        return (a_pBloc->m_ui32Flags & CKSekensorCinematicBloc::kFlagTaken) != 0;
    }
    // Frames until the sequence is idle; answers how many it took (-1: never).
    int FramesUntilIdle(const CKSekens* a_pSekens, const CKSekensorCinematicBloc* a_pBloc, int a_iLimit = 100) {
        for (int i = 1; i <= a_iLimit; ++i) {
            Frame();
            if (a_pSekens->IsIdle()) return i;
            EXPECT_TRUE(a_pBloc->IsActive()) << "the bloc waits while its sequence speaks";
        }
        return -1;
    }
    OtherBloc* m_pNext = nullptr;
};

TEST_F(SekensorBlocTest, PlaysItsSequenceAndFinishesOnceItHasEnded) {
    CKSekens* pSekens = AddSekens({0.3f, 0.2f});
    CKSekensorCinematicBloc* pBloc = Bloc(pSekens);
    pBloc->Start();
    ASSERT_TRUE(pBloc->IsActive());
    EXPECT_TRUE(m_Scene.IsInActiveList(pBloc));
    EXPECT_EQ(m_pSekensor->GetCurrent(), pSekens);
    EXPECT_TRUE(Taken(pBloc));

    EXPECT_GT(FramesUntilIdle(pSekens, pBloc), 3) << "both blocks are spoken first";
    // The service ended it early in the frame; the bloc saw it in the same frame.
    EXPECT_FALSE(pBloc->IsActive());
    EXPECT_TRUE(Finished(pBloc));
    EXPECT_TRUE(m_pNext->IsActive()) << "its successor starts";
}

TEST_F(SekensorBlocTest, WithoutASequenceItFinishesAtOnce) {
    CKSekensorCinematicBloc* pBloc = Bloc(nullptr);
    pBloc->Start();
    EXPECT_FALSE(pBloc->IsActive());
    EXPECT_TRUE(Finished(pBloc));
    EXPECT_TRUE(m_pNext->IsActive());
}

TEST_F(SekensorBlocTest, ARefusedSequenceIsOfferedEveryFrameUntilTheServiceTakesIt) {
    CKSekens* pSekens = AddSekens({0.2f});
    // Played once already: the service refuses it until the mark goes.
    pSekens->m_ui32Flags |= CKSekens::kFlagPlayOnce | CKSekens::kFlagPlayed;
    CKSekensorCinematicBloc* pBloc = Bloc(pSekens);
    pBloc->Start();
    ASSERT_TRUE(pBloc->IsActive());
    EXPECT_FALSE(Taken(pBloc));
    for (int i = 0; i < 5; ++i) {
        Frame();
        EXPECT_TRUE(pBloc->IsActive()) << "an idle sequence that was never taken does not end the bloc";
        EXPECT_FALSE(Taken(pBloc));
        EXPECT_EQ(m_pSekensor->GetCurrent(), nullptr);
    }
    pSekens->m_ui32Flags &= ~CKSekens::kFlagPlayed;
    Frame();
    EXPECT_EQ(m_pSekensor->GetCurrent(), pSekens) << "offered again in the very next frame";
    EXPECT_TRUE(Taken(pBloc));
    EXPECT_GT(FramesUntilIdle(pSekens, pBloc), 0);
    EXPECT_TRUE(Finished(pBloc));
}

TEST_F(SekensorBlocTest, AQueuedSequenceIsWaitedForUntilItHasPlayed) {
    // A sequence that cannot be cut speaks until the test stops it.
    CKSekens* pFirst = AddSekens({-1.0f}, false);
    ASSERT_TRUE(m_pSekensor->Play(pFirst));
    CKSekens* pSekens = AddSekens({0.2f});
    CKSekensorCinematicBloc* pBloc = Bloc(pSekens);
    pBloc->Start();
    EXPECT_EQ(m_pSekensor->GetQueued(), pSekens);
    EXPECT_TRUE(Taken(pBloc)) << "queued is taken";
    Frames(5);
    EXPECT_TRUE(pBloc->IsActive());
    EXPECT_EQ(m_pSekensor->GetQueued(), pSekens);

    m_pSekensor->Stop(pFirst);
    EXPECT_EQ(m_pSekensor->GetCurrent(), pSekens) << "the queued sequence follows";
    Frame();
    EXPECT_TRUE(pBloc->IsActive());
    EXPECT_GT(FramesUntilIdle(pSekens, pBloc), 0);
    EXPECT_TRUE(Finished(pBloc));
    EXPECT_TRUE(m_pNext->IsActive());
}

TEST_F(SekensorBlocTest, AStopAsksForTheSequencesStopAtTheEndOfItsBlock) {
    struct Case {
        const char* what;
        bool interruptible;
        bool stopsAtOnce;
    };
    const Case cases[] = {
        {"a sequence that cannot be cut ends its block", false, false},
        {"an interruptible one stops at once", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CKSekens* pSekens = AddSekens({0.5f, 0.5f}, c.interruptible);
        CKSekensorCinematicBloc* pBloc = Bloc(pSekens);
        pBloc->Start();
        Frames(2);
        ASSERT_EQ(m_pSekensor->GetCurrent(), pSekens);
        pBloc->Stop();
        EXPECT_FALSE(pBloc->IsActive());
        EXPECT_TRUE(Finished(pBloc));
        EXPECT_TRUE(m_pNext->IsActive()) << "a stopped bloc still starts its successors";
        EXPECT_EQ(pSekens->IsIdle(), c.stopsAtOnce);
        if (c.stopsAtOnce) continue;
        EXPECT_NE(m_pSekensor->m_ui32Flags & CKSrvSekensor::kFlagStopRequested, 0u);
        // The first block is spoken to its end, the second never starts.
        int iFrames = 0;
        while (!pSekens->IsIdle() && iFrames < 50) {
            Frame();
            ++iFrames;
            EXPECT_LE(pSekens->m_i32CurrentItem, 0);
        }
        EXPECT_TRUE(pSekens->IsIdle());
        EXPECT_GE(iFrames, 2);
        m_pNext->Reset();
        m_Scene.RemoveActiveNode(m_pNext);
    }
}

TEST_F(SekensorBlocTest, AResetStopsTheSequenceAtOnceWithoutPropagating) {
    CKSekens* pSekens = AddSekens({-1.0f}, false);
    CKSekensorCinematicBloc* pBloc = Bloc(pSekens);
    pBloc->Start();
    Frame();
    ASSERT_EQ(m_pSekensor->GetCurrent(), pSekens);
    pBloc->Reset();
    EXPECT_FALSE(pBloc->IsActive());
    EXPECT_TRUE(pSekens->IsIdle()) << "not even an uninterruptible block is waited for";
    EXPECT_FALSE(Finished(pBloc));
    EXPECT_FALSE(m_pNext->IsActive());
}

}  // namespace
}  // namespace seqbloctest
