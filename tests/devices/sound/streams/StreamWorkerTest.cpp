// The kit's stream worker behind the stream groups' players, left to run by itself as in
// the game: the engine guard sees it as a running thread while any kit player lives, and
// each way the sound manager lets go of its players joins it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "StreamRig.h"
#include "support/core/EngineGuard.h"

namespace {

using soundtest::GameRecord;
using testing::HasSubstr;
using testing::Not;
using testsupport::EngineState;

class StreamWorkerTest : public soundtest::StreamRig {
protected:
    void SetUp() override {
        StreamRig::SetUp();
        // The rig's players go while no worker runs; the next ones start it.
        ASSERT_EQ(LoadGroups({}), 1);
        ASSERT_EQ(AudioStreamPlayerCount(), 0u);
        AudioStreamPlayersSetManual(false);
    }
    int LoadGroups(const std::vector<soundtest::GroupSpec>& a_Groups) {
        inputtest::BytesStream in(GameRecord({}, a_Groups).bytes);
        return m_pManager->Load(in.Get(), 1);
    }
};

TEST_F(StreamWorkerTest, TheGuardSeesTheWorkerUntilTheManagerLetsGoOfItsPlayers) {
    struct Case {
        const char* m_szName;
        std::function<void()> m_LetGo;
    } aCases[] = {
        {"a record without groups", [&] { ASSERT_EQ(LoadGroups({}), 1); }},
        // Last: the manager has no streams after it.
        {"the manager shut down", [&] { m_pManager->Shutdown(); }},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.m_szName);
        ASSERT_EQ(GetRunningThreadCount(), 0);
        const EngineState before = EngineState::Take();
        ASSERT_EQ(LoadGroups({{"Musics"}, {"Speech"}}), 1);
        ASSERT_EQ(AudioStreamPlayerCount(), 2u) << "each group's player has its kit player";
        // Music streams on while the worker polls it.
        CKStreamObject* music = StreamObject(StreamWave(testdata::kSampleMusicFile, 5.2f), 0.0f, 0.0f, true);
        music->Play(Music(), true);
        EXPECT_TRUE(FramesUntil([&] { return music->m_pPlayer && KitPlaying(music->m_pPlayer); }));
        EXPECT_EQ(GetRunningThreadCount(), 1) << "one worker polls every kit player";
        EXPECT_THAT(EngineState::Take().Compare(before), HasSubstr("threads left running: 1"));
        c.m_LetGo();
        EXPECT_EQ(AudioStreamPlayerCount(), 0u);
        EXPECT_EQ(GetRunningThreadCount(), 0) << "the last kit player joined the worker";
        EXPECT_THAT(EngineState::Take().Compare(before), Not(HasSubstr("threads left running")));
    }
}

}  // namespace
