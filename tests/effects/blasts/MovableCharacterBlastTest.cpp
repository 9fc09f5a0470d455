// A movable character killed by a pool sphere blows up through a real explosion node of
// the effect service: it borrows one, places it where it stood and sets it off; the blast
// plays its sub-effects and ends by itself, back in the pool for the next borrower.
#include <gtest/gtest.h>

#include "effects/blasts/BlastFixture.h"
#include "gameplay/characters/CKHkMovableCharacter.h"
#include "gameplay/characters/MovableCharacterFakes.h"
#include "graphics/SceneTestSupport.h"
#include "writers/gameplay/MovableCharacterRecords.h"

namespace blasttest {
namespace {

// Runs on two clocks: RunCharacter steps the character's hook alone, while Frame of the blast
// fixture steps the effects, so a test decides whether character time or blast time passes. The
// node, the volume and the explosion data reach the hook through the reference numbers below.
class MovableCharacterBlastTest : public BlastFixture, protected mctest::CharacterWorld {
protected:
    enum CharacterRef : int32_t { REF_CHARACTER_NODE = 40, REF_VOLUME, REF_EXPLOSION };

    void SetUp() override {
        BlastFixture::SetUp();
        InstallWorld();
        m_Resolver.m_Objects[REF_CHARACTER_NODE] = &m_Node;
        m_Resolver.m_Objects[REF_VOLUME] = &m_Volume;
        m_Resolver.m_Objects[REF_EXPLOSION] = &m_Data;
    }
    void TearDown() override {
        // The reverse of SetUp: the hook lets go while the world and the effect fixture it was
        // loaded against are still up.
        m_Hook.Release();
        RemoveWorld();
        BlastFixture::TearDown();
    }
    void RunCharacter(int a_iFrames) {
        for (int i = 0; i < a_iFrames; ++i) {
            // The time runs on from one call to the next, so 2 frames and then 1 end at 3/60 s and
            // the hook sees no jump back.
            m_fTime += 1.0f / 60.0f;
            m_HookTimer.Set(m_fTime, 1.0f / 60.0f);
            m_Hook.Update(&m_HookTimer);
        }
    }

    CNode m_Node;
    mctest::FakeVolume m_Volume;
    CKHkMovableCharacter m_Hook;
    scenetest::TestTimer m_HookTimer;
    float m_fTime = 0.0f;
};

TEST_F(MovableCharacterBlastTest, ItsDeathBorrowsOneExplosionThatPlaysAtItsPlaceAndEndsByItself) {
    testdata::ExplosionDataSpec data;
    data.duration = 0.5f;
    testdata::ExplosionSubEffectSpec puff;
    puff.kind = 4, puff.effect = REF_TEST_DATA;
    data.subEffects = {puff};
    ASSERT_NO_FATAL_FAILURE(Build(data, {{4}}));

    testdata::MovableCharacterSpec spec;
    spec.hook.node = REF_CHARACTER_NODE;
    spec.hook.activation = 2;
    spec.movementKind = 2;
    // At walk speed 0 the character stays at its start, so the blast's x and z can be compared
    // with 1.
    spec.values[testdata::kMcWalkSpeed] = 0.0f;
    spec.volume = REF_VOLUME;
    spec.explosion = REF_EXPLOSION;
    spec.start = {1.0f, 0.0f, 1.0f};
    ASSERT_TRUE(scenetest::LoadRecord(&m_Hook, testdata::RecordData(testdata::MovableCharacterRecord(spec)),
                                      &m_Resolver))
        << LastRecordError();
    m_Hook.AfterLoad(0);
    m_Hook.ResetToInitial();
    m_Hook.ActivateIf(2);
    RunCharacter(2);
    EXPECT_TRUE(m_aBlasts[0].IsIdle()) << "alive: no blast";

    mctest::FakeVolume sphere;
    m_Collision.m_Contacts = {{&sphere, CKVolumeContact::kOtherIsPoolSphere, nullptr}};
    RunCharacter(1);
    // The contact lasts for one frame; the frames after the death run without it.
    m_Collision.m_Contacts.clear();
    CKExplosionNodeFx& blast = m_aBlasts[0];
    ASSERT_FALSE(blast.IsIdle()) << "killed: a blast plays";
    EXPECT_TRUE(blast.IsOwnedBy(&m_Hook));
    EXPECT_TRUE(blast.GetFxFlags() & kFxActive) << "set off";
    EXPECT_FLOAT_EQ(blast.GetMatrix()->m_Pos.x, 1.0f);
    EXPECT_FLOAT_EQ(blast.GetMatrix()->m_Pos.z, 1.0f);
    EXPECT_EQ(blast.m_pSource, &m_Hook) << "the character is the debris' source";
    // The cast takes the address of the interface part of the data, which may differ from the
    // address of the whole object.
    EXPECT_EQ(blast.m_pLaunchArg, static_cast<CKFxDataInterface*>(&m_Data)) << "and its data the launch argument";
    EXPECT_EQ(blast.m_pSphere, nullptr) << "no instigator: it does not hurt";
    EXPECT_EQ(TestStarts(), 1) << "its sub-effect fired";
    EXPECT_TRUE(m_aBlasts[1].IsIdle()) << "one blast only";

    RunCharacter(5);
    EXPECT_TRUE(m_aBlasts[1].IsIdle()) << "a dead character does not blow up again";
    // At most 3 steps make 0.75 s, past the 0.5 s duration; the bound turns a blast that does not
    // end into a failed check instead of an endless loop.
    for (int i = 0; i < 3 && !blast.IsIdle(); ++i) Frame(0.25f);
    EXPECT_TRUE(blast.IsIdle()) << "ended by itself";
    EXPECT_TRUE(blast.IsFree()) << "back in the pool, though the character never gave it back";
}

}  // namespace
}  // namespace blasttest
