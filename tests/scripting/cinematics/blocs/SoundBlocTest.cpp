// The play-sound bloc on the silent audio twin: a looping sound plays until a stop, a
// scene's reset leaves it playing, a single one ends the bloc when its instance ends; and
// its record, whose sound index must lie in the scene's dictionary.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/objects/CKHookRoot.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "devices/sound/SoundRig.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/scene/CNode.h"
#include "scripting/cinematics/CKCinematicScene.h"
#include "scripting/cinematics/CKCinematicSceneData.h"
#include "scripting/cinematics/CKSrvCinematic.h"
#include "scripting/cinematics/blocs/CKSoundEffectCinematicBlocs.h"
#include "support/core/MapResolver.h"
#include "writers/scripting/CinematicBlocRecords.h"

namespace {

using Bloc = CKPlaySoundCinematicBloc;
// A bloc with these bits is updated and passes its end on to its successors; tests add kFlagLoop
// where the sound is to loop.
constexpr uint32_t kRuns = CKCinematicNode::kFlagUpdated | CKCinematicNode::kFlagPropagates;

class SoundActor : public CKHookRoot {
public:
    uint32_t GetCategory() const override { return 2; }
    uint32_t GetClassIndex() const override { return 2047; }
};

// Holds a playing scene whose dictionary has m_pLoop at index 0 and m_pSingle at index 1. Both are
// made alike from one half-second wave, so whether a sound loops comes from the flags of the bloc
// that starts it, not from the sound picked.
class SoundBlocTest : public soundtest::SoundRig {
protected:
    void SetUp() override {
        SoundRig::SetUp();
        ClearLastRecordError();
        m_Scene.m_ui16State = CKCinematicScene::kStatePlaying;
        CKWave* pWave = MakeWave(0.5f, 8000);
        m_pLoop = MakeSound(pWave);
        m_pSingle = MakeSound(pWave);
        // TearDown hands this array back only through the dictionary's Release. The count below
        // must match its length, since the record checks measure the sound index against it.
        m_Dictionary.m_ppSounds = new CKSound*[2]{m_pLoop, m_pSingle};
        m_Dictionary.m_ui32Count = 2;
        m_Scene.m_pSoundDictionary = &m_Dictionary;
        // Reference 1 is the scene, which is why the record specs below set head.scene to 1.
        m_Resolver.m_Objects = {{1, &m_Scene}};
    }
    void TearDown() override {
        // A test may end with a bloc still active. The list is emptied before the blocs are
        // destroyed, so the scene is not left pointing at freed ones.
        m_Scene.m_pActiveList = nullptr;
        m_Blocs.clear();
        m_Dictionary.Release();
        SoundRig::TearDown();
    }
    // Makes a bloc for the given dictionary index, or kNoSound. The fixture owns it, and the
    // returned pointer stays valid as more are added because the vector holds unique_ptrs, not the
    // blocs themselves. Volume and pitch are set away from 1 so that a test can see them arrive at
    // the sound.
    Bloc* MakeBloc(int32_t a_i32Sound, uint32_t a_ui32Flags) {
        m_Blocs.push_back(std::make_unique<Bloc>());
        Bloc* p = m_Blocs.back().get();
        p->m_pScene = &m_Scene;
        p->m_ui32Flags = a_ui32Flags;
        p->m_i32Sound = a_i32Sound;
        p->m_fVolume = 0.75f;
        p->m_fPitch = 1.25f;
        return p;
    }
    // A device frame, then the bloc's update.
    void Frame(Bloc* a_pBloc, float a_fDt) {
        // The device goes first, so an instance that ends in this step is already over when the
        // bloc looks at it in the same frame.
        Step(a_fDt);
        a_pBloc->Update(&m_Frame);
    }

    CKSrvCinematic m_Service;
    CKCinematicScene m_Scene;
    CKSoundDictionaryID m_Dictionary;
    CKSound* m_pLoop = nullptr;
    CKSound* m_pSingle = nullptr;
    std::vector<std::unique_ptr<Bloc>> m_Blocs;
    testdata::MapResolver m_Resolver;
};

TEST_F(SoundBlocTest, ALoopingSoundPlaysUntilTheStopMessage) {
    Bloc* pBloc = MakeBloc(0, kRuns | Bloc::kFlagLoop);
    pBloc->Start();
    ASSERT_TRUE(pBloc->IsActive());
    EXPECT_TRUE(m_pLoop->IsPlaying());
    EXPECT_TRUE(m_pLoop->Loops());
    EXPECT_FLOAT_EQ(m_pLoop->m_fVolume, 0.75f);
    EXPECT_FLOAT_EQ(m_pLoop->m_fPitch, 1.25f);
    // 30 frames of 0.05 s make 1.5 s, three times the half-second wave, so a sound that played
    // only once would have ended the bloc by now.
    for (int i = 0; i < 30; ++i) Frame(pBloc, 0.05f);
    EXPECT_TRUE(pBloc->IsActive()) << "three wave lengths later";
    EXPECT_TRUE(m_pLoop->IsPlaying());

    EXPECT_EQ(pBloc->HandleMessage(CKCinematicNode::kMsgStop, nullptr), 0);
    EXPECT_FALSE(pBloc->IsActive());
    EXPECT_TRUE(pBloc->m_ui32Flags & CKCinematicNode::kFlagFinished);
    // The bloc is finished at once, but the sound is only required to be silent after the device
    // has run a little longer.
    Run(0.2f);
    EXPECT_FALSE(m_pLoop->IsPlaying());
}

TEST_F(SoundBlocTest, AResetLeavesTheSoundPlaying) {
    Bloc* pBloc = MakeBloc(0, kRuns | Bloc::kFlagLoop);
    pBloc->Start();
    pBloc->Reset();
    EXPECT_FALSE(pBloc->IsActive());
    // A full second is two wave lengths: the sound is still looping after the reset, not just
    // running out.
    Run(1.0f);
    EXPECT_TRUE(m_pLoop->IsPlaying());
    // The reset bloc no longer answers for the sound, so the test ends it itself.
    m_pLoop->Stop(true);
}

TEST_F(SoundBlocTest, ASingleSoundEndsTheBlocWhenItsInstanceEnds) {
    Bloc* pBloc = MakeBloc(1, kRuns);
    pBloc->Start();
    EXPECT_FALSE(m_pSingle->Loops());
    // Adds up the device time until the bloc ends. A wave of 0.5 s takes about ten frames of 0.05
    // s, and the bounds below leave room for a frame or so either way. The limit of 2 s keeps a
    // bloc that never ends from hanging the test.
    float t = 0.0f;
    while (pBloc->IsActive() && t < 2.0f) Frame(pBloc, 0.05f), t += 0.05f;
    EXPECT_FALSE(pBloc->IsActive());
    EXPECT_GT(t, 0.45f);
    EXPECT_LT(t, 0.7f) << "the wave lasts half a second";
    EXPECT_FALSE(m_pLoop->IsPlaying()) << "the other sound of the dictionary was never played";
}

// The bloc reaches the node through its scene record: m_pActor is the record, the record names the
// actor and the actor holds the node. The start must attach the sound to that node.
TEST_F(SoundBlocTest, TheSoundFollowsTheActorsNode) {
    SoundActor actor;
    CNode node;
    actor.m_pNode = &node;
    CKCinematicSceneData record;
    record.m_pActor = &actor;
    Bloc* pBloc = MakeBloc(1, kRuns);
    pBloc->m_pActor = &record;
    pBloc->Start();
    EXPECT_EQ(m_pSingle->m_pAttachedObject, &node);
    EXPECT_TRUE(m_pSingle->m_ui32Flags & CKSound::ATTACHED);
    // The actor, node and record are locals, so the bloc is stopped while they still exist.
    pBloc->Stop();
    m_Scene.m_pActiveList = nullptr;
}

// The start itself succeeds even with nothing to play; it is the update that finds no sound and
// ends the bloc, so it cannot block its branch.
TEST_F(SoundBlocTest, WithoutASoundTheBlocEndsOnItsFirstUpdate) {
    Bloc* pBloc = MakeBloc(Bloc::kNoSound, kRuns);
    pBloc->Start();
    EXPECT_TRUE(pBloc->IsActive());
    Frame(pBloc, 0.05f);
    EXPECT_FALSE(pBloc->IsActive());
}

TEST_F(SoundBlocTest, TheRecordRoundTrips) {
    testdata::SoundBlocSpec spec;
    spec.head.scene = 1;
    spec.head.flags = kRuns | Bloc::kFlagLoop;
    spec.sound = 1;
    const std::vector<uint8_t> bytes = testdata::RecordData(testdata::SoundBlocRecord(spec));
    // Starts with no sound and no flags, so the index checked below can only have come from the
    // record.
    Bloc* pBloc = MakeBloc(Bloc::kNoSound, 0);
    ASSERT_TRUE(scenetest::LoadRecord(pBloc, bytes, &m_Resolver)) << LastRecordError();
    EXPECT_EQ(pBloc->m_i32Sound, 1);
    EXPECT_FLOAT_EQ(pBloc->m_fVolume, 0.75f);
    EXPECT_FLOAT_EQ(pBloc->m_fPitch, 1.25f);
    // Index 1 is looked up in the dictionary of the scene the record named, which gives the second
    // sound.
    EXPECT_EQ(pBloc->GetSound(), m_pSingle);
    testdata::MapRefWriter writer(m_Resolver);
    EXPECT_EQ(scenetest::SavedRecord(pBloc, &writer), bytes);
}

TEST_F(SoundBlocTest, BadRecordsAreRefusedNamingTheBloc) {
    struct Case {
        const char* name;
        int32_t sound;
        float volume;
        bool cut;
        const char* fault;
    };
    // With two sounds the fitting indexes are 0 and 1, so 2 is the smallest one past the end.
    const Case cases[] = {
        {"past the dictionary", 2, 1.0f, false, "past its scene's dictionary of 2"},
        {"below none", -2, 1.0f, false, "sound index of -2"},
        {"volume no number", 0, std::numeric_limits<float>::quiet_NaN(), false, "volume"},
        {"ends early", 0, 1.0f, true, "ends early"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testdata::SoundBlocSpec spec;
        spec.head.scene = 1;
        spec.sound = c.sound;
        spec.volume = c.volume;
        std::vector<uint8_t> bytes = testdata::RecordData(testdata::SoundBlocRecord(spec));
        if (c.cut) bytes.pop_back();
        Bloc* pBloc = MakeBloc(Bloc::kNoSound, 0);
        // MakeBloc has set the scene; it is cleared here so that the check after the refusal can
        // tell whether the record's scene was stored.
        pBloc->m_pScene = nullptr;
        ClearLastRecordError();
        EXPECT_FALSE(scenetest::LoadRecord(pBloc, bytes, &m_Resolver));
        const std::string text = LastRecordError();
        EXPECT_NE(text.find("cinematic play-sound bloc"), std::string::npos) << text;
        EXPECT_NE(text.find(c.fault), std::string::npos) << text;
        EXPECT_EQ(pBloc->m_pScene, nullptr) << "nothing of the record kept";
        EXPECT_EQ(pBloc->m_i32Sound, Bloc::kNoSound);
    }
}

TEST_F(SoundBlocTest, AnIndexTheSceneLearnsLaterIsCheckedAfterLoading) {
    // The scenes load after their blocs: the dictionary is not there yet.
    m_Scene.m_pSoundDictionary = nullptr;
    testdata::SoundBlocSpec spec;
    spec.head.scene = 1;
    // Far past the two sounds, yet the load must accept it, because without a dictionary there is
    // nothing to measure it against.
    spec.sound = 5;
    Bloc* pBloc = MakeBloc(Bloc::kNoSound, 0);
    ASSERT_TRUE(scenetest::LoadRecord(pBloc, testdata::RecordData(testdata::SoundBlocRecord(spec)), &m_Resolver));
    EXPECT_EQ(pBloc->m_i32Sound, 5);
    m_Scene.m_pSoundDictionary = &m_Dictionary;
    ClearLastRecordError();
    // Now the dictionary is known, so the index is checked again: 5 is replaced by kNoSound and
    // reported rather than left to reach past the array.
    pBloc->AfterLoad(0);
    EXPECT_EQ(pBloc->m_i32Sound, Bloc::kNoSound);
    const std::string text = LastRecordError();
    EXPECT_NE(text.find("cinematic play-sound bloc"), std::string::npos) << text;
    EXPECT_NE(text.find("sound 5"), std::string::npos) << text;
    // A fitting index stays.
    pBloc->m_i32Sound = 1;
    pBloc->AfterLoad(0);
    EXPECT_EQ(pBloc->m_i32Sound, 1);
}

}  // namespace
