// The sample level's sequences, lever and gate with the game manager, frame by frame, in the
// sample's languages: what the level, game and localisation files give the sequence service,
// the signpost, the door counter and the lever; three pulls of the lever count 1, 2 and 3
// and raise the gate; the signpost says its two lines in turn while the leader stands near
// it, each line's text shown on the subtitle line as the speech is heard and hidden after.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "collision/volumes/CKAABB.h"
#include "core/loc/CKLocText.h"
#include "gameplay/characters/CKHkMovableCharacter.h"
#include "gameplay/level/CKHkHeroActivator.h"
#include "gameplay/motion/CKHkDynamicObject.h"
#include "scripting/counters/CKIntegerCounter.h"
#include "scripting/counters/CKSrvCounter.h"
#include "scripting/sequences/CKSekensItem.h"
#include "scripting/sequences/CKSekensLauncherCpnt.h"
#include "sample/content/formats/SampleSounds.h"
#include "sample/content/level/SampleCharacters.h"
#include "sample/content/level/SampleDoor.h"
#include "sample/content/level/SampleEffects.h"
#include "SpeechFixture.h"

using namespace testdata;

namespace {

// Runs the spoken level and checks three things: the objects it loads, the lever's count with the
// gate it raises, and the lines the signpost says. SetUp starts the level through the base fixture
// and leaves the leader at kAway, so a test begins with nothing triggered; it then moves the
// leader and runs frames until a condition holds or its time runs out. Object fetches loaded
// objects by instance number, and Said picks lines out of captured output, so two tests compare
// what was printed as well as the objects' state. The language index goes to the base fixture: 0
// by default, 1 for the English class.
class SampleSpeech : public SpokenDemonstrationTest {
protected:
    explicit SampleSpeech(int a_iLanguage = 0) : SpokenDemonstrationTest(a_iLanguage) {}
    void SetUp() override {
        SpokenDemonstrationTest::SetUp();
        // A fatal assertion inside PlaySpoken returns only from PlaySpoken. The wrapper makes
        // SetUp return as well, before it places a leader in a level that did not start.
        ASSERT_NO_FATAL_FAILURE(PlaySpoken());
        PlaceLeader(kAway);
        FrameWithSectors(kStep);
    }
    // Clear of the signpost's corner and of the lever.
    const CVector3 kAway{8.0f, 0.0f, -8.0f};
    template <class T>
    static T* Object(uint32_t a_ui32Instance) {
        // The static cast checks nothing itself, so the kind is tested first. A missing object and
        // one of another class both give null, which callers assert on.
        CKObject* pObject = CKYellowPages::GetLoadingManager()->GetObject(T::kCategory, T::kClassIndex, a_ui32Instance);
        return pObject && pObject->IsKindOf(T::kClassId) ? static_cast<T*>(pObject) : nullptr;
    }
    // The lines the program said on its standard output that begin with a_Prefix.
    static std::vector<std::string> Said(const std::string& a_Output, const std::string& a_Prefix) {
        std::vector<std::string> lines;
        size_t at = 0;
        while (at < a_Output.size()) {
            // The last line may have no newline, and then it runs to the end of the text. Stepping
            // to end + 1 passes the newline or ends the loop: in "Counter: a\nx", 12 characters
            // long, the second line starts at 11 and the next start, 13, stops it.
            size_t end = a_Output.find('\n', at);
            if (end == std::string::npos) end = a_Output.size();
            const std::string line = a_Output.substr(at, end - at);
            // A reverse search limited to position 0 can match only at the line's start, so a
            // prefix further along the line does not count.
            if (line.rfind(a_Prefix, 0) == 0) lines.push_back(line);
            at = end + 1;
        }
        return lines;
    }
    static std::string Utf8(const std::u16string& a_Text) {
        std::string out;
        for (char16_t c : a_Text) {
            // Writes one byte below 0x80 and two bytes otherwise, which is right for characters up
            // to 0x7FF. For example é, 0xE9, gives 0xC0 | 3 = 0xC3 and then 0x80 | 0x29 = 0xA9. A
            // character beyond that range would need a third byte.
            if (c < 0x80) {
                out += char(c);
            } else {
                out += char(0xC0 | (c >> 6));
                out += char(0x80 | (c & 0x3F));
            }
        }
        return out;
    }
};

// The test framework builds a fixture with its default constructor, so another language needs a
// class of its own that passes the index on.
class SampleSpeechInEnglish : public SampleSpeech {
protected:
    SampleSpeechInEnglish() : SampleSpeech(1) {}
};

TEST_F(SampleSpeech, TheSequencesTheSignpostTheCounterAndTheLeverLoad) {
    CKSrvSekensor* pService = Sekensor();
    ASSERT_NE(pService, nullptr);
    ASSERT_EQ(pService->m_ui32SekensCount, uint32_t(kSampleSekensCount));
    EXPECT_FALSE(pService->m_bSpeechBankMissing) << "the level's bank in the media language";
    EXPECT_EQ(pService->GetDelay(1), kSampleSignpostReplay);
    // Row s holds the block instances of sequence s in playing order, and the loop below uses s as
    // the row number unchecked. There must be as many rows as kSampleSekensCount.
    const std::vector<std::vector<uint32_t>> blocks = {{kSampleWelcomeBlock, kSampleLeverBlock}, {kSampleSceneBlock}};
    for (uint32_t s = 0; s < kSampleSekensCount; ++s) {
        SCOPED_TRACE(s);
        CKSekens* pSekens = Sekens(s);
        ASSERT_EQ(pSekens, Object<CKSekens>(s)) << "entry i of the service is instance i";
        EXPECT_EQ(pSekens->GetSubtitleObject(), static_cast<CKObject2dInterface*>(SubtitleLine()));
        EXPECT_TRUE(pSekens->HasSpeech());
        for (uint32_t i = 0; i < blocks[s].size(); ++i) {
            const uint32_t b = blocks[s][i];
            auto* pBlock = dynamic_cast<CKSekensBlock*>(pSekens->GetItem(int32_t(i)));
            ASSERT_EQ(pBlock, Object<CKSekensBlock>(b));
            EXPECT_TRUE(pBlock->IsLineStart()) << "a line speaks one segment: one block each";
            ASSERT_NE(pBlock->GetText(), nullptr);
            ASSERT_NE(pBlock->GetText()->m_pText, nullptr);
            // The text is read as 16-bit units up to a zero terminator, so both pointers are
            // asserted before this line.
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(pBlock->GetText()->m_pText)), Subtitle(b))
                << "its text in the game's table, in the language read";
            EXPECT_EQ(pSekens->GetSegment(int32_t(i)), kSampleBlockSegments[b]);
            // The expected length in seconds is the number of samples divided by the sample rate;
            // 8000 samples at a rate of 16000 would be 0.5 s.
            EXPECT_FLOAT_EQ(pSekens->GetSpokenLength(int32_t(i)),
                            float(SampleSpeechSignal(kSampleBlockSegments[b]).size()) / float(kSampleSoundRate));
        }
    }
    // The scene's row above names just one block, item 0; the item after it is a marker and is
    // checked here by its type.
    EXPECT_TRUE(dynamic_cast<CKSekensMarker*>(Sekens(kSampleSceneSekens)->GetItem(1)) != nullptr);
    EXPECT_TRUE(SubtitleLine() && !SubtitleLine()->IsVisible()) << "hidden until a sequence shows it";

    CKHkMovableCharacter* pSignpost = CKLevelDemos::GetCharacter(kSampleWanderer);
    ASSERT_NE(pSignpost, nullptr);
    EXPECT_EQ(pSignpost->m_fSpeechDistance, kSampleSignpostDistance);
    auto* pLauncher = dynamic_cast<CKSekensLauncherCpnt*>(pSignpost->m_pSpeechLauncher);
    ASSERT_NE(pLauncher, nullptr);
    EXPECT_EQ(pLauncher->m_ui32Count, 1u);
    EXPECT_EQ(pLauncher->Get(0), Sekens(kSampleSignpostSekens));

    CKSrvCounter* pCounters = CKSrvCounter::GetService();
    ASSERT_NE(pCounters, nullptr);
    ASSERT_EQ(pCounters->m_IntegerCounters.size(), 1u);
    CKIntegerCounter* pCounter = pCounters->m_IntegerCounters[0];
    EXPECT_EQ(pCounter, Object<CKIntegerCounter>(kSampleDoorCounter));
    EXPECT_EQ(pCounter->m_i32Minimum, 0);
    EXPECT_EQ(pCounter->m_i32Maximum, kSampleDoorPulls);
    EXPECT_EQ(pCounter->m_ui32LoopLimit, 1u);
    EXPECT_EQ(pCounter->GetValue(), 0);

    auto* pLever = Object<CKHkHeroActivator>(0);
    ASSERT_NE(pLever, nullptr);
    EXPECT_TRUE(pLever->m_ui32Flags & CKHkHeroActivator::kArmed);
    EXPECT_FALSE(pLever->m_ui32Flags & CKHkHeroActivator::kClaimMode) << "the use button reaches no claimant";
    auto* pZone = dynamic_cast<CKAABB*>(pLever->m_pZone);
    ASSERT_NE(pZone, nullptr);
    // Transforms are refreshed before the zone's centre is read. Only x and z are compared with
    // the lever's place; the zone's height is left open.
    m_pGraphic->UpdateSceneTransforms();
    EXPECT_NEAR(pZone->GetCentre()->x, kSampleLever[0], 1e-4f);
    EXPECT_NEAR(pZone->GetCentre()->z, kSampleLever[2], 1e-4f);
    EXPECT_EQ(pLever->m_BecameTrue.m_ui32Count, 1u) << "the list reached the trigger service's pool";
    EXPECT_EQ(pCounter->m_FinishEvents.m_ui32Count, 1u);
}

// Each time the leader steps up to the lever the counter goes up by one; the third pull
// finishes it, and the gate rises its whole way and stays there. Each change is said.
TEST_F(SampleSpeech, ThreePullsOfTheLeverCountOneTwoThreeAndRaiseTheGate) {
    FrameClock frameClock(&m_Timer);
    CKIntegerCounter* pCounter = Object<CKIntegerCounter>(kSampleDoorCounter);
    auto* pGate = Object<CKHkDynamicObject>(kSampleGateHook);
    ASSERT_TRUE(pCounter && pGate && pGate->m_pNode);
    // The matrix is kept by pointer, so later reads follow the gate as it moves, while fClosed is
    // a copy of the height it starts from.
    const CMatrix* pGateMatrix = pGate->m_pNode->GetModellingMatrix();
    const float fClosed = pGateMatrix->m_Pos.y;
    EXPECT_NEAR(fClosed, kSampleGateHalf[1], 1e-4f);
    const CVector3 lever{kSampleLever[0], 0.0f, kSampleLever[2]};
    // Capturing starts after the setup, so the lines compared at the end come from the pulls
    // alone.
    testing::internal::CaptureStdout();
    for (int32_t i32Pull = 1; i32Pull <= kSampleDoorPulls; ++i32Pull) {
        SCOPED_TRACE(i32Pull);
        PlaceLeader(lever);
        EXPECT_TRUE(Until(1.0f, [&] { return pCounter->GetValue() == i32Pull; }));
        // A condition that is never true makes Until run its whole time. This extra half second
        // with the leader still at the lever would show a second count from the same visit.
        Until(0.5f, [] { return false; });
        EXPECT_EQ(pCounter->GetValue(), i32Pull) << "standing at the lever pulls it once";
        // The leader has to leave before the next pull, because the count goes up on stepping up
        // to the lever and not on standing there.
        PlaceLeader(kAway);
        Until(0.5f, [] { return false; });
        // The last pull is left out, since the gate may already be moving by then. Before that the
        // height must be exactly the starting one, with no tolerance.
        if (i32Pull < kSampleDoorPulls) EXPECT_EQ(pGateMatrix->m_Pos.y, fClosed) << "the gate stays shut";
    }
    // The time allowed is twice what the rise takes at the gate's speed: a rise of 3 at speed 1.5
    // takes 2 s and would get 4 s.
    EXPECT_TRUE(Until(2.0f * kSampleGateRise / kSampleGateSpeed,
                      [&] { return pGateMatrix->m_Pos.y >= fClosed + kSampleGateRise - 1e-3f; }))
        << "the gate rises its whole way";
    Until(1.0f, [] { return false; });
    EXPECT_NEAR(pGateMatrix->m_Pos.y, fClosed + kSampleGateRise, 1e-3f) << "and stays up";
    EXPECT_NEAR(pGateMatrix->m_Pos.x, kSampleGate[0], 1e-4f);
    EXPECT_NEAR(pGateMatrix->m_Pos.z, kSampleGate[1], 1e-4f);
    EXPECT_EQ(pCounter->GetValue(), kSampleDoorPulls);
    // The whole list is compared, so a fourth message, a missing one or a changed order fails as
    // well.
    EXPECT_EQ(Said(testing::internal::GetCapturedStdout(), "Counter:"),
              (std::vector<std::string>{"Counter: the door counter is 1", "Counter: the door counter is 2",
                                        "Counter: the door counter is 3"}));
}

// Near the signpost the sequence starts; its line is shown once its speech is heard, and hidden
// when the speech has ended; after the replay delay the second line comes, then the first again.
// Away from it, nothing is said.
TEST_F(SampleSpeechInEnglish, TheSignpostSaysItsTwoLinesInTurnWhileTheLeaderStandsNear) {
    FrameClock frameClock(&m_Timer);
    CKSrvSekensor* pService = Sekensor();
    ASSERT_NE(pService, nullptr);
    EXPECT_FALSE(pService->m_bSpeechBankMissing) << "the English bank";
    Until(1.0f, [] { return false; });
    EXPECT_EQ(pService->GetCurrent(), nullptr) << "nothing is said far from the signpost";
    testing::internal::CaptureStdout();
    PlaceLeader(CVector3{kSampleSignpost[0], 0.0f, kSampleSignpost[1]});
    std::vector<std::u16string> shown;
    std::vector<float> lineTimes;
    // Two replay delays and two seconds more leave time for both lines to be shown and hidden;
    // with a delay of 5 s the loop would cover 12 s.
    for (float t = 0.0f; t < 2.0f * kSampleSignpostReplay + 2.0f; t += kStep) {
        FrameWithSectors(kStep);
        const std::u16string now = Shown();
        // Only changes are recorded. Frames showing nothing, A, A, nothing, nothing, B give the
        // list A, empty, B: blank frames before the first line are skipped, and a run of them
        // counts once. lineTimes gets an entry for texts only, so its first two entries are the
        // starts of the two lines.
        if (!now.empty() && (shown.empty() || shown.back() != now)) {
            shown.push_back(now);
            lineTimes.push_back(t);
        }
        if (now.empty() && !shown.empty() && shown.back() != u"") shown.push_back(u"");
    }
    const std::vector<std::string> said = Said(testing::internal::GetCapturedStdout(), "Subtitle:");
    ASSERT_GE(shown.size(), 4u);
    // The loop may last into a third line, so just the first four changes are compared, after the
    // size check that makes begin() + 4 valid.
    EXPECT_EQ(std::vector<std::u16string>(shown.begin(), shown.begin() + 4),
              (std::vector<std::u16string>{Subtitle(kSampleSignpostWelcome), u"", Subtitle(kSampleSignpostLever), u""}));
    ASSERT_GE(lineTimes.size(), 2u);
    EXPECT_NEAR(lineTimes[1] - lineTimes[0], kSampleSignpostReplay, 0.5f) << "one line each start, the replay delay apart";
    ASSERT_GE(said.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(said.begin(), said.begin() + 4),
              (std::vector<std::string>{"Subtitle: " + Utf8(Subtitle(kSampleSignpostWelcome)), "Subtitle: none",
                                        "Subtitle: " + Utf8(Subtitle(kSampleSignpostLever)), "Subtitle: none"}));
}

// The French strings come with the French bank.
TEST_F(SampleSpeech, InFrenchTheLineShowsTheFrenchText) {
    FrameClock frameClock(&m_Timer);
    EXPECT_FALSE(Sekensor()->m_bSpeechBankMissing);
    PlaceLeader(CVector3{kSampleSignpost[0], 0.0f, kSampleSignpost[1]});
    // The text is polled on each frame because the line is hidden again when its speech ends; one
    // look after a fixed wait could miss it.
    EXPECT_TRUE(Until(3.0f, [&] { return Shown() == Subtitle(kSampleSignpostWelcome); }));
}

}  // namespace
