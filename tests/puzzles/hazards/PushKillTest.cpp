// The push-kill object as an object: its record and the records it refuses, the switch
// messages and query, and the hits it answers.
#include <cmath>
#include <string>

#include "PushKillFixture.h"
#include "core/objects/CKQueryBinding.h"
#include "gameplay/interfaces/CKEnemyInterfaces.h"

namespace pushkilltest {

using testdata::PushKillSpec;

// These tests load a record into the object, send it messages and read back its fields, its
// answers and the traces left in the fixture's sounds, effect nodes, camera requests and hit
// count. Nearly all of it happens without running a frame, since loading, switching and hits take
// effect in the call itself. A hit travels as a CKHitQuery that the sender owns and the object
// fills in, so the tests inspect the query after the call.
class PushKillTest : public PushKillFixture {};

TEST_F(PushKillTest, TheRecordGivesTheKnockBackInItsOwnOrderAndTheKeysAndAxes) {
    PushKillSpec spec = Spec();
    spec.keys = {{0.0f, 0.0f}, {0.5f, 1.5f}, {1.0f, -1.0f}, {3.0f, 0.0f}};
    // Three different values, so that two of them swapped on loading would be noticed.
    spec.knock = {4.0f, 5.0f, 6.0f};
    spec.pathAxis = 1;
    spec.travelAxis = 0;
    spec.pitchBase = 1.75f;
    Start(spec);
    EXPECT_EQ(m_Kill.m_fKnockX, 4.0f);
    EXPECT_EQ(m_Kill.m_fKnockY, 5.0f);
    EXPECT_EQ(m_Kill.m_fKnockZ, 6.0f);
    ASSERT_EQ(m_Kill.m_ui32KeyCount, 4u);
    EXPECT_EQ(m_Kill.m_pKeys[1].m_fTime, 0.5f);
    EXPECT_EQ(m_Kill.m_pKeys[2].m_fDistance, -1.0f);
    EXPECT_EQ(m_Kill.m_ui8PathAxis, 1);
    EXPECT_EQ(m_Kill.m_ui8TravelAxis, 0);
    EXPECT_EQ(m_Kill.m_fPitchBase, 1.75f);
    EXPECT_EQ(m_Kill.m_pTrailFx, &m_aData[0]);
    EXPECT_EQ(m_Kill.m_pHitFx2, &m_aData[3]);
    EXPECT_EQ(m_Kill.m_pHitCamera, &m_Camera);
    EXPECT_EQ(m_Volumes.NodeOf(&m_Volume), &m_Node) << "the volume hangs under the node while active";
    EXPECT_TRUE(VolumeLive());
}

TEST_F(PushKillTest, AnotherLoadKindReadsNothingAndPutsThePitchBaseBack) {
    PushKillSpec spec = Spec();
    spec.pitchBase = 0.9f;
    Start(spec);
    const std::vector<uint8_t> bytes = {1, 2, 3, 4};
    // Starts at -1 so that a reported count of 0 must have been written by the load and cannot be
    // left over.
    int32_t i32Read = -1;
    EXPECT_TRUE(scenetest::LoadRecord(&m_Kill, bytes, &m_Resolver, 4, &i32Read));
    EXPECT_EQ(i32Read, 0);
    EXPECT_EQ(m_Kill.m_fPitchBase, CKHkPushKillObject::kDefaultPitchBase);
    // The three keys of the first load survive: this load kind succeeds without touching the
    // course.
    EXPECT_EQ(m_Kill.m_ui32KeyCount, 3u);
}

TEST_F(PushKillTest, RecordsThatLieAreRefusedAndLeaveTheObjectAsItWas) {
    struct Case {
        const char* name;
        // A lambda without captures converts to a plain function pointer, which keeps the case
        // table a simple array.
        void (*shape)(PushKillSpec*);
    };
    // Each entry bends a fresh, valid Spec in one respect, so the refusal can be put down to that
    // entry. The counts test different limits: 100000 is more than the bytes present, and
    // 0xFFFFFFFF keys of two floats each give a byte size that no longer fits in 32 bits.
    const Case cases[] = {
        {"a key count of 0 before its keys", [](PushKillSpec* s) { s->keyCount = 0; }},
        {"more keys than the record holds", [](PushKillSpec* s) { s->keyCount = 100000; }},
        {"a key count past any memory", [](PushKillSpec* s) { s->keyCount = 0xFFFFFFFF; }},
        {"cut short", [](PushKillSpec* s) { s->missingBytes = 3; }},
        {"keys whose times fall", [](PushKillSpec* s) { s->keys = {{0.0f, 0.0f}, {2.0f, 1.0f}, {1.0f, 0.0f}}; }},
        {"a key that is not a number", [](PushKillSpec* s) { s->keys[1].second = std::nanf(""); }},
        {"a course axis past the rows", [](PushKillSpec* s) { s->pathAxis = 3; }},
        {"a slide axis past the rows", [](PushKillSpec* s) { s->travelAxis = 200; }},
        {"an endless spin", [](PushKillSpec* s) { s->spinMax = INFINITY; }},
        {"a pitch ramp of no length", [](PushKillSpec* s) { s->pitchRamp = 0.0f; }},
        {"a pitch range that runs backward", [](PushKillSpec* s) { s->pitchFar = -1.0f; }},
        {"sounds that are no sound list", [](PushKillSpec* s) { s->sounds = REF_OPERAND; }},
        {"an effect that is no effect data", [](PushKillSpec* s) { s->glowFx = REF_OPERAND; }},
        {"a volume that is no volume", [](PushKillSpec* s) { s->volume = REF_NODE; }},
    };
    PushKillSpec good = Spec();
    // Two keys instead of the usual three, with a first distance of 1 and a damage of 7, mark the
    // state that must survive. A refused record that was partly applied would disturb them.
    good.keys = {{0.0f, 1.0f}, {4.0f, 2.0f}};
    good.damage = 7;
    ASSERT_TRUE(Load(m_Kill, testdata::PushKillRecord(good)));
    for (const Case& c : cases) {
        PushKillSpec bad = Spec();
        c.shape(&bad);
        // Without this, the message of an earlier case could satisfy the search below.
        ClearLastRecordError();
        EXPECT_FALSE(scenetest::LoadRecord(&m_Kill, testdata::RecordData(testdata::PushKillRecord(bad)), &m_Resolver))
            << c.name;
        EXPECT_NE(std::string(LastRecordError()).find("push-kill object"), std::string::npos) << c.name;
        // Asserted rather than expected, because the next line reads the key array.
        ASSERT_EQ(m_Kill.m_ui32KeyCount, 2u) << c.name;
        EXPECT_EQ(m_Kill.m_pKeys[0].m_fDistance, 1.0f) << c.name;
        EXPECT_EQ(m_Kill.m_ui8Damage, 7) << c.name;
        EXPECT_EQ(m_Kill.m_pSounds, m_pKillSounds) << c.name;
        EXPECT_EQ(m_Kill.GetNode(), &m_Node) << c.name;
    }
}

TEST_F(PushKillTest, TheSwitchesAndTheRunConfigurationSetTheRunningQuery) {
    PushKillSpec spec = Spec();
    spec.runConfig = CKHkPushKillObject::kRunWhenOff;
    Start(spec);
    CKQueryBinding binding;
    binding.m_ui32QueryId = CKHkPushKillObject::QUERY_RUNNING;
    ASSERT_EQ(m_Kill.BindQuery(&binding, 0), 0);
    EXPECT_TRUE(binding.Evaluate(&m_Kill, 0)) << "running while switched off, as loaded";
    // Under kRunWhenOff switching on means not running, so the answer turns false.
    m_Kill.SetOn(true);
    EXPECT_FALSE(binding.Evaluate(&m_Kill, 0));
    // The run and stop messages set the running state directly, whatever the configuration says
    // about the switch.
    EXPECT_EQ(m_Kill.HandleMessage(CKHkPushKillObject::MSG_RUN, nullptr), 0);
    EXPECT_TRUE(binding.Evaluate(&m_Kill, 0));
    EXPECT_EQ(m_Kill.HandleMessage(CKHkPushKillObject::MSG_STOP, nullptr), 0);
    EXPECT_FALSE(binding.Evaluate(&m_Kill, 0));
    m_Kill.m_ui8RunConfig = CKHkPushKillObject::kRunWhenOn;
    // SetOn applies the configuration anew: the stop message left the answer false, and under
    // kRunWhenOn being on makes it true.
    m_Kill.SetOn(true);
    EXPECT_TRUE(binding.Evaluate(&m_Kill, 0));
}

TEST_F(PushKillTest, AHitTellsTheKnockBackAndDamageAndPlaysAtTheHero) {
    PushKillSpec spec = Spec();
    spec.damage = 2;
    spec.knock = {3.0f, 1.5f, 0.5f};
    Start(spec);
    CKHkY6Hero& hero = m_aHeroes[1];
    hero.m_Position = {11.0f, 0.0f, 6.0f};
    // The object replies by writing into this query, so it has to outlive the call. The sender it
    // names is the hero being hit.
    CKHitQuery query(&hero, nullptr);
    EXPECT_EQ(m_Kill.HandleMessage(CKHitQuery::kMessage, &query), 0);
    EXPECT_EQ(query.m_ui8LivesLost, 2);
    EXPECT_EQ(query.m_ui8Forced, 0);
    EXPECT_EQ(query.m_Push.x, 3.0f);
    EXPECT_EQ(query.m_Push.y, 1.5f);
    EXPECT_EQ(query.m_Push.z, 0.5f);
    EXPECT_EQ(query.m_SourcePoint.x, NodePosition().x) << "pushed away from the object";
    EXPECT_EQ(query.m_SourcePoint.z, NodePosition().z);
    EXPECT_TRUE(KillSound(CKHkPushKillObject::SOUND_HIT)->IsPlaying());
    EXPECT_EQ(Hits(), 1);
    EXPECT_EQ(m_Kill.m_pLastHit, &hero);
    // Both hit effects play, not held; the second where the hero stands.
    EXPECT_FALSE(m_aNodes[2].IsIdle());
    // Not owned means played once and let go, unlike the trail effects, which the object holds for
    // as long as they run.
    EXPECT_FALSE(m_aNodes[3].IsOwned());
    EXPECT_EQ(m_aNodes[3].GetFxData(), &m_aData[3]);
    // The hit moves the second effect's placement to the hero's x and z, set above to 11 and 6.
    EXPECT_EQ(m_aData[3].m_pPlacement->m_Pos.x, 11.0f);
    EXPECT_EQ(m_aData[3].m_pPlacement->m_Pos.z, 6.0f);
    ASSERT_EQ(m_Cameras.m_Requests.size(), 1u);
    EXPECT_EQ(m_Cameras.m_Requests[0].first, &m_Camera);
    EXPECT_EQ(m_Cameras.m_Requests[0].second, 0.5f);
}

TEST_F(PushKillTest, EveryHitFiresItsListEvenWithoutAFreeEffectNode) {
    PushKillSpec spec = Spec();
    // With no camera in the record, a hit must not ask for one; the request list is checked at the
    // end.
    spec.hitCamera = testdata::kNoRef;
    Start(spec);
    // Both hit effects' nodes play something else already.
    m_aNodes[2].m_ui8Flags = 0;
    // The two effects fail in different ways: the first finds its node busy, the second finds no
    // node at all for its class and variant.
    m_Fx.m_Pools[{static_cast<int32_t>(CKParticlesEffectNodeFx::kClassId), kVariants[3]}].clear();
    // Three hits follow one another with no frame between them, and all three must count, so there
    // is no waiting time after a hit.
    for (int i = 0; i < 3; ++i) {
        CKHitQuery query(&m_aHeroes[0], nullptr);
        EXPECT_EQ(m_Kill.HandleMessage(CKHitQuery::kMessage, &query), 0);
        EXPECT_EQ(query.m_ui8LivesLost, spec.damage);
    }
    EXPECT_EQ(Hits(), 3);
    EXPECT_EQ(m_aNodes[2].GetFxData(), nullptr) << "the busy node was left alone";
    EXPECT_TRUE(m_Cameras.m_Requests.empty());
}

TEST_F(PushKillTest, AHeroTouchingItIsKnockedBack) {
    PushKillSpec spec = Spec();
    spec.knock = {4.0f, 2.5f, 1.0f};
    Start(spec);
    CKHkY6Hero& hero = m_aHeroes[0];
    // Same x as the object and one unit beyond its start place in z. The object rests behind that
    // place, so away from it is straight along +z.
    hero.m_Position = {kStart[0], 0.0f, kStart[2] + 1.0f};
    // Goes through the hero's own touch handling, so this covers the reply being applied: the
    // first knock value becomes the speed and the second the vertical speed.
    hero.OnTouchObject(&m_Kill, &hero.m_Position, nullptr, false);
    EXPECT_EQ(hero.m_fSpeed, 4.0f);
    EXPECT_EQ(hero.m_fVerticalSpeed, 2.5f);
    // Away from the object: +z.
    EXPECT_GT(hero.m_StoredMove.m_FacingDirection.z, 0.9f);
    EXPECT_EQ(Hits(), 1);
}

TEST_F(PushKillTest, HitMessagesThatNameNoHeroOfTheGroupAnswer2AndChangeNothing) {
    Start(Spec());
    CKObjectParam notAQuery(&m_aHeroes[0]);
    CKHitQuery fromNoHero(&m_Operand, nullptr);
    CKHkY6Hero stranger;
    // This one is a real hero, but its index belongs to none of the group's heroes, so the type
    // alone must not be enough.
    stranger.m_ui8HeroIndex = 40;
    CKHitQuery fromStranger(&stranger, nullptr);
    // The parameter arrives as void*, so the object has to find out what it holds. The casts give
    // the list's four different pointers one type.
    for (void* pParam : {static_cast<void*>(nullptr), static_cast<void*>(&notAQuery), static_cast<void*>(&fromNoHero),
                         static_cast<void*>(&fromStranger)})
        EXPECT_EQ(m_Kill.HandleMessage(CKHitQuery::kMessage, pParam), 2);
    EXPECT_EQ(fromStranger.m_ui8LivesLost, 0);
    EXPECT_EQ(Hits(), 0);
    // The object's own counter is checked as well as the fired list, since a refused hit must
    // leave no trace in either.
    EXPECT_EQ(m_Kill.m_ui32Hits, 0u);
    EXPECT_FALSE(KillSound(CKHkPushKillObject::SOUND_HIT)->IsPlaying());
    stranger.Release();
}

}  // namespace pushkilltest
