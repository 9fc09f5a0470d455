// The sequence launcher: its record, and what each operation answers for a sequence that
// is current, queued, background, idle, and for an empty or missing entry.
#include "gameplay/interfaces/CKSekensLauncherInterface.h"
#include "scripting/sequences/CKSekensLauncherCpnt.h"

#include "SekensRig.h"

namespace sekenstest {
namespace {

// Loads a launcher with a five-entry list and checks, through its interface, what each operation
// answers and what the service then holds. SetUp builds the sequences before the launcher, because
// the launcher's record names them by reference. The tests launch and stop by position in that
// record, so a change to its order changes what every test refers to. The effects are read back
// from m_pService, which the launcher and the tests share.
class SekensLauncherTest : public SekensRig {
protected:
    // Entries: 0 a stiff sequence, 1 an empty entry, 2 a supple one, 3 a background one,
    // 4 a sequence that may be cut whose first block may not.
    void SetUp() override {
        // The helpers used below belong to the rig, so its own set-up has to run first.
        SekensRig::SetUp();
        m_pStiff = Simple({0.5f, 0.5f});
        m_pSupple = Simple({0.5f, 0.5f}, 1);
        Seq background;
        background.background = 1;
        background.items = {Block(5.0f, 1)};
        m_pBackground = Make(background);
        Seq held;
        held.interruptible = 1;
        Item first = Block(0.5f, 1);
        first.interruptible = 0;
        held.items = {first, Block(0.5f)};
        m_pHeld = Make(held);
        m_pLauncher = Add<CKSekensLauncherCpnt>();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // launcher that did not load.
        ASSERT_TRUE(Load(m_pLauncher, testdata::SekensRefListRecord({RefOf(m_pStiff), testdata::kNoRef,
                                                                     RefOf(m_pSupple), RefOf(m_pBackground),
                                                                     RefOf(m_pHeld)})))
            << LastRecordError();
        m_pInterface = m_pLauncher;
    }

    CKSekens* m_pStiff = nullptr;
    CKSekens* m_pSupple = nullptr;
    CKSekens* m_pBackground = nullptr;
    CKSekens* m_pHeld = nullptr;
    CKSekensLauncherCpnt* m_pLauncher = nullptr;
    CKSekensLauncherInterface* m_pInterface = nullptr;
};

TEST_F(SekensLauncherTest, TheRecordListsTheSequencesWithTheirGaps) {
    EXPECT_EQ(m_pLauncher->m_ui32Count, 5u);
    EXPECT_EQ(m_pLauncher->Get(0), m_pStiff);
    EXPECT_EQ(m_pLauncher->Get(1), nullptr);
    EXPECT_EQ(m_pLauncher->Get(4), m_pHeld);
    EXPECT_EQ(m_pLauncher->Get(5), nullptr);
    EXPECT_EQ(m_pLauncher->Get(-1), nullptr);
    // Runs from one before the list to one past it; the gap at 1 answers false just like the two
    // positions outside.
    for (int32_t i = -1; i <= 5; ++i) EXPECT_EQ(m_pInterface->HasSekens(i), i == 0 || (i >= 2 && i <= 4)) << i;
}

TEST_F(SekensLauncherTest, EmptyAndMissingEntriesLetEverythingThrough) {
    // 1 is the gap in the record, 5 is one past the last entry and -1 is before the first.
    for (int32_t i : {1, 5, -1}) {
        // Launch answers true although nothing starts; the check after the loop shows that the
        // service is left without a current sequence.
        EXPECT_TRUE(m_pInterface->Launch(i)) << i;
        EXPECT_TRUE(m_pInterface->IsIdle(i)) << i;
        EXPECT_FALSE(m_pInterface->IsPlaying(i)) << i;
        EXPECT_FALSE(m_pInterface->IsCurrent(i)) << i;
        EXPECT_EQ(m_pInterface->GetCurrentItem(i), -1) << i;
        EXPECT_TRUE(m_pInterface->CanInterrupt(i)) << i;
        EXPECT_TRUE(m_pInterface->Stop(i, true)) << i;
        EXPECT_TRUE(m_pInterface->Stop(i, false)) << i;
    }
    EXPECT_EQ(m_pService->GetCurrent(), nullptr);
}

TEST_F(SekensLauncherTest, LaunchAnswersWhetherTheSequenceIsNowCurrentOrQueued) {
    EXPECT_TRUE(m_pInterface->Launch(0));
    EXPECT_TRUE(m_pInterface->IsCurrent(0));
    EXPECT_TRUE(m_pInterface->IsPlaying(0));
    EXPECT_FALSE(m_pInterface->IsIdle(0));
    EXPECT_EQ(m_pInterface->GetCurrentItem(0), 0);
    // Queued behind the stiff one: playing, not current.
    EXPECT_TRUE(m_pInterface->Launch(2));
    // Entry 0 cannot be cut, so entry 2 has to wait. It has no item of its own yet, hence the -1
    // below.
    EXPECT_FALSE(m_pInterface->IsCurrent(2));
    EXPECT_TRUE(m_pInterface->IsPlaying(2));
    EXPECT_EQ(m_pInterface->GetCurrentItem(2), -1);
    // A background sequence is accepted but is neither.
    EXPECT_FALSE(m_pInterface->Launch(3));
    // False from Launch is not a refusal here: the service has taken the sequence, but in its
    // background place, which IsIdle does not count either.
    EXPECT_EQ(m_pService->GetBackground(), m_pBackground);
    EXPECT_TRUE(m_pInterface->IsIdle(3));
    // The current one is not started again, but it is current.
    EXPECT_TRUE(m_pInterface->Launch(0));
    // Still one start after two launches, so the second one left the running sequence alone.
    EXPECT_EQ(Started(m_pStiff), 1);
}

TEST_F(SekensLauncherTest, CanInterruptFollowsTheSequenceAndItsBlock) {
    // Entry 0 appears twice: while it is not current nothing stands in the way, and once it is
    // current its own setting forbids the cut. Entry 4 allows the cut as a sequence but is held by
    // its first block.
    struct Case {
        int32_t index;
        bool current;
        bool can;
    } aCases[] = {{0, false, true}, {0, true, false}, {2, true, true}, {4, true, false}};
    for (const Case& c : aCases) {
        if (c.current) ASSERT_TRUE(m_pInterface->Launch(c.index)) << c.index;
        EXPECT_EQ(m_pInterface->CanInterrupt(c.index), c.can) << "entry " << c.index << " current " << c.current;
        // Each case needs an empty service. Without this, entry 2 would only queue behind entry 0
        // and would not be tested as the current sequence.
        m_pService->HandleMessage(CKSrvSekensor::kMsgStopNow, nullptr);
    }
    // Once the held block is over, the sequence may be cut.
    ASSERT_TRUE(m_pInterface->Launch(4));
    // The first block lasts 0.5 s, about 25 frames, so the limit of 100 is reached only if
    // playback hangs.
    for (int i = 0; i < 100 && m_pInterface->GetCurrentItem(4) == 0; ++i) Frame();
    EXPECT_EQ(m_pInterface->GetCurrentItem(4), 1);
    EXPECT_TRUE(m_pInterface->CanInterrupt(4));
}

TEST_F(SekensLauncherTest, StopAtOnceOrAtTheEndOfTheBlock) {
    ASSERT_TRUE(m_pInterface->Launch(0));
    // Stop answers true as soon as the request is taken; the sequence stays current until its
    // block is over.
    EXPECT_TRUE(m_pInterface->Stop(0, false));
    EXPECT_TRUE(m_pInterface->IsCurrent(0));
    for (int i = 0; i < 100 && m_pInterface->IsCurrent(0); ++i) Frame();
    EXPECT_TRUE(m_pInterface->IsIdle(0));
    EXPECT_EQ(Ended(m_pStiff), 1);

    ASSERT_TRUE(m_pInterface->Launch(0));
    EXPECT_TRUE(m_pInterface->Stop(0, true));
    EXPECT_TRUE(m_pInterface->IsIdle(0));
    // The count runs on from the first half of the test: one end for each of the two launches.
    EXPECT_EQ(Ended(m_pStiff), 2);
    // A sequence that is neither current nor queued is not the service's to stop.
    EXPECT_FALSE(m_pInterface->Stop(2, true));
    EXPECT_FALSE(m_pInterface->Stop(2, false));
}

TEST_F(SekensLauncherTest, DamagedRecordsAreRefusedAndChangeNothing) {
    Thing stranger;
    // Reference 904 resolves to a real object of the wrong kind, so the last case reaches the
    // category check and not the one for a missing object.
    m_Resolver.m_Objects[904] = &stranger;
    // The second argument replaces the count written ahead of the references: 4 is announced with
    // one present, and 0xFFFFFFFF would wrap a 32-bit size calculation.
    struct Case {
        testdata::Record record;
        const char* says;
    } aCases[] = {
        {testdata::SekensRefListRecord({RefOf(m_pStiff)}, 4), "4 sequences do not fit"},
        {testdata::SekensRefListRecord({}, 0xFFFFFFFFll), "sequences do not fit"},
        {testdata::SekensRefListRecord({RefOf(m_pStiff), 904}), "entry 1 of 2 names an object of category 12"},
    };
    for (const Case& c : aCases) {
        // Clears the text of the previous case, so that the words found below come from this load.
        ClearLastRecordError();
        EXPECT_FALSE(Load(m_pLauncher, c.record)) << c.says;
        const std::string text = LastRecordError();
        EXPECT_NE(text.find("sequence launcher record"), std::string::npos) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        // The five entries from SetUp remain. All cases load into the same launcher, so damage
        // done by one would also show in the next.
        EXPECT_EQ(m_pLauncher->m_ui32Count, 5u);
        EXPECT_EQ(m_pLauncher->Get(2), m_pSupple);
    }
}

}  // namespace
}  // namespace sekenstest
