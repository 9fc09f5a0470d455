// The background show of the sample's script: its turns come one after another, each
// sending its messages once as it begins, and the show starts again after its last turn
// whenever it has ended, from the level's first frame on, without a hero doing anything.
#include <gtest/gtest.h>

#include <vector>

#include "scripting/counters/CKIntegerCounter.h"
#include "sample/DemonstrationFixture.h"
#include "sample/content/level/LevelClassRefs.h"
#include "writers/scripting/CounterRecords.h"
#include "sample/content/level/effects/SampleShow.h"

using namespace testdata;

namespace {

class SampleShow : public DemonstrationTest {
protected:
    uint32_t m_ui32Counter = 0;
};

TEST_F(SampleShow, AShowSendsEachTurnsMessagesAsTheTurnBeginsAndPlaysAgainAfterItsLastTurn) {
    ASSERT_NO_FATAL_FAILURE(Play(true, [this](LevelFileWriter& a_Level) {
        Scripted()(a_Level);
        // A counter of its own, counting what the turns send.
        m_ui32Counter = ClassOf(a_Level, class_ids::CKIntegerCounter).B;
        IntegerCounterSpec tally;
        tally.maximum = 1000;
        AppendCreated(a_Level, class_ids::CKIntegerCounter, {IntegerCounterRecord(tally)});
        const int32_t i32Counter = Ref(class_ids::CKIntegerCounter, m_ui32Counter);
        TriggerActionSpec add1{i32Counter, CKIntegerCounter::kMsgAdd, 1, 1}, add10{i32Counter, CKIntegerCounter::kMsgAdd, 1, 10};
        AddSampleShow(a_Level, {{{add1}, 0.5f}, {{add10}, 0.5f}});
    }));
    auto* pCounter = dynamic_cast<CKIntegerCounter*>(m_pLoading->GetObject(class_ids::CKIntegerCounter.m_ui16Category,
                                                                            class_ids::CKIntegerCounter.m_ui16ClassIndex,
                                                                            m_ui32Counter));
    ASSERT_NE(pCounter, nullptr);
    // What each turn sent, and when, frame by frame.
    struct Change {
        int32_t amount;
        float at;
    };
    std::vector<Change> changes;
    int32_t i32Seen = pCounter->GetValue();
    float fClock = 0.0f;
    while (fClock < 6.0f) {
        Frame(kStep);
        fClock += kStep;
        if (pCounter->GetValue() == i32Seen) continue;
        changes.push_back({pCounter->GetValue() - i32Seen, fClock});
        i32Seen = pCounter->GetValue();
    }
    ASSERT_GE(changes.size(), 6u) << "three rounds at least";
    EXPECT_LE(changes[0].at, 2 * kStep) << "the first turn begins with the level";
    for (size_t i = 0; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i].amount, i % 2 ? 10 : 1) << "turn " << i << ": one turn's messages at a time, in order";
        // Each turn holds at least its seconds; the blocs' hand-overs add a frame or two.
        if (i > 0) {
            EXPECT_GE(changes[i].at - changes[i - 1].at, 0.5f - 1e-3f) << "turn " << i;
            EXPECT_LE(changes[i].at - changes[i - 1].at, 0.5f + 4 * kStep + 1e-3f) << "turn " << i;
        }
    }
}

}  // namespace
