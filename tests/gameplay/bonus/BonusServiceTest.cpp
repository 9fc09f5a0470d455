// The bonus service seen from outside: how its shapes lay out a burst, when the queued
// bonuses come out, and which records it refuses. A recording service stands in for the
// game's, so every spawn the distribution asks for is seen with its arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/loading/RecordErrors.h"
#include "core/math/CKRandom15.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/bonus/CKBonusConfigTypeCone.h"
#include "gameplay/bonus/CKBonusConfigTypeStar.h"
#include "gameplay/bonus/CKBonusData.h"
#include "gameplay/bonus/CKGrpBonus.h"
#include "gameplay/bonus/CKGrpBonusPool.h"
#include "gameplay/bonus/CKHkBasicBonus.h"
#include "gameplay/bonus/CKSrvBonus.h"
#include "graphics/SceneTestSupport.h"
#include "support/gameplay/BonusFakes.h"
#include "writers/gameplay/BonusServiceRecords.h"
#include "support/core/FakeManagers.h"
#include "support/gameplay/RecordingBonusService.h"

using scenetest::LoadRecord;
using testdata::BonusConeRecord;
using testdata::BonusDataRecord;
using testdata::BonusDataSpec;
using testdata::BonusServiceRecord;
using testdata::BonusStarRecord;
using testdata::RecordData;

namespace bonustest {

using Spawn = testdata::RecordingBonusService::Spawn;

class BonusServiceTest : public testing::Test {
protected:
    void SetUp() override {
        // A fixed seed makes the random draws the same on each run, so the tests of drawn
        // distances cannot fail by chance.
        CKRandom15::Seed(7);
        ClearLastRecordError();
        m_Service.Init();
    }
    void TearDown() override {
        m_Service.Shutdown();
        ClearLastRecordError();
    }
    // The service's configuration table, in this order.
    void UseShapes(std::vector<CKObject*> a_Shapes) {
        // Reference i resolves to the i-th shape passed in, so the configuration index in a bonus
        // entry is simply the shape's place in that list.
        scenetest::TableResolver resolver;
        resolver.m_Objects = a_Shapes;
        std::vector<int32_t> refs;
        for (int32_t i = 0; i < static_cast<int32_t>(a_Shapes.size()); ++i) refs.push_back(i);
        ASSERT_TRUE(LoadRecord(&m_Service, RecordData(BonusServiceRecord(refs)), &resolver));
    }
    // The data names its shapes by index and holds no object references, so it loads without a
    // resolver. An entry reads kind, minimum, maximum, configuration index; the step and the flags
    // follow the entries.
    void LoadData(const BonusDataSpec& a_Spec) {
        ASSERT_TRUE(LoadRecord(&m_Data, RecordData(BonusDataRecord(a_Spec)), nullptr));
    }
    // Sets the clock to an absolute time and runs one update, which brings out the queued bonuses
    // that are due. A test calls it before a stepped burst too, because the start times are
    // counted from the service's last known time.
    void Tick(float a_fTime, uint32_t a_ui32State = CKTimer::RUNNING) {
        m_Timer.Set(a_fTime, 0.02f, a_ui32State);
        m_Service.Update(&m_Timer);
    }

    // Registered first, so that the shapes find it in the directory.
    testdata::RecordingBonusService m_Service;
    CKBonusData m_Data;
    CKBonusConfigTypeStar m_Star;
    CKBonusConfigTypeCone m_Cone;
    scenetest::TestTimer m_Timer;
};

// Horizontal length only; a throw's height is set by the shape and is no part of its distance.
float Length(float a_fX, float a_fZ) { return std::sqrt(a_fX * a_fX + a_fZ * a_fZ); }

TEST_F(BonusServiceTest, IdentitiesKindsAndTheDirectory) {
    struct Case {
        CKObject* object;
        std::vector<uint32_t> kinds;
    };
    CKSrvBonus* pService = scenetest::Create<CKSrvBonus>();
    ASSERT_NE(pService, nullptr);
    // Each object must answer to every number in its row and not to the plain entity's class. The
    // two shapes share their second number.
    const Case cases[] = {{scenetest::Create<CKBonusData>(), {1670, 6, 12}},
                          {scenetest::Create<CKBonusConfigTypeStar>(), {12172, 11404, 12}},
                          {scenetest::Create<CKBonusConfigTypeCone>(), {11532, 11404, 12}},
                          {pService, {449, 513, 1, 1022, 12}}};
    for (const Case& c : cases) {
        ASSERT_NE(c.object, nullptr);
        for (uint32_t ui32Kind : c.kinds) EXPECT_TRUE(c.object->IsKindOf(ui32Kind)) << c.kinds[0] << " " << ui32Kind;
        EXPECT_FALSE(c.object->IsKindOf(CKEntity::kClassId)) << c.kinds[0];
    }
    EXPECT_EQ(CKYellowPages::GetSrvBonus(), pService) << "the newest service stands in the directory";
    EXPECT_EQ(pService->m_i32Order, 60);
    EXPECT_TRUE(m_Star.IsRadial());
    EXPECT_FALSE(m_Cone.IsRadial());
    // Deleting the service that stands in the directory must also clear its place there, which the
    // next check reads.
    for (const Case& c : cases) delete c.object;
    EXPECT_EQ(CKYellowPages::GetSrvBonus(), nullptr) << "a service leaving clears its place";
    // Puts the fixture's service back, since creating another one displaced it and deleting that
    // one left the place empty.
    CKYellowPages::SetSrvBonus(&m_Service);
}

TEST_F(BonusServiceTest, SevenBonusesOverAThreeArmedStarLieThreeTwoTwoAtOneTwoThree) {
    ASSERT_TRUE(LoadRecord(&m_Star, RecordData(BonusStarRecord(4.0f, 1.0f, 2.0f, 3, 0.0f)), nullptr));
    UseShapes({&m_Star});
    // Minimum and maximum are equal, so the count is exactly 7. Without a step the bonuses are
    // spawned inside the call and never enter the queue.
    LoadData({{{5, 7, 7, 0}}});
    // Base and centre differ so that their offset shows in the throw: the last bonus, 3 along the
    // direction, gets x = 12 - 10 + 3 = 5. The height difference is not added; y stays at the
    // star's own 4.
    const CVector3 base{10, 1, 5}, centre{12, 0, 5}, direction{1, 0, 0};
    m_Service.DistributeBonus(&m_Data, &base, &direction, &centre);
    ASSERT_EQ(m_Service.m_Spawns.size(), 7u) << "step 0 spawns every bonus during the call";
    EXPECT_EQ(m_Service.GetQueueCount(), 0u);
    // Arms at 0, 120 and 240 degrees from the direction; the first bonuses go to the last arm.
    const float c = 0.8660254f;
    // Seven over three arms is two each with one left over, which goes to the arm along the
    // direction. Arms are handled from the last to the first, so the arm at 240 degrees comes out
    // first and the arm of three last.
    const struct {
        float dx, dz, dist;
    } expected[] = {{-0.5f, -c, 1}, {-0.5f, -c, 2}, {-0.5f, c, 1}, {-0.5f, c, 2}, {1, 0, 1}, {1, 0, 2}, {1, 0, 3}};
    for (size_t i = 0; i < 7; ++i) {
        const Spawn& s = m_Service.m_Spawns[i];
        EXPECT_EQ(s.kind, 5);
        EXPECT_EQ(s.position.x, 10.0f);
        EXPECT_EQ(s.position.y, 1.0f);
        EXPECT_EQ(s.throwVector.y, 4.0f);
        EXPECT_NEAR(s.throwVector.x, centre.x - base.x + expected[i].dist * expected[i].dx, 1e-5f) << i;
        EXPECT_NEAR(s.throwVector.z, centre.z - base.z + expected[i].dist * expected[i].dz, 1e-5f) << i;
        EXPECT_EQ(s.sound, i == 6) << "only the last bonus of the entry asks for the sound";
    }
}

TEST_F(BonusServiceTest, EachEntryOfAnImmediateBurstSoundsOnItsLastBonus) {
    ASSERT_TRUE(LoadRecord(&m_Star, RecordData(BonusStarRecord(1.0f, 1.0f, 2.0f, 2, 0.5f)), nullptr));
    ASSERT_TRUE(LoadRecord(&m_Cone, RecordData(BonusConeRecord(2.0f, 1.0f, 3.0f, 90.0f)), nullptr));
    UseShapes({&m_Star, &m_Cone});
    // The last number of an entry picks its shape: three bonuses of kind 1 go to the star and two
    // of kind 2 to the cone.
    LoadData({{{1, 3, 3, 0}, {2, 2, 2, 1}}});
    const CVector3 at{0, 0, 0}, direction{0, 0, 1};
    m_Service.DistributeBonusAt(&m_Data, &at, &direction);
    std::vector<int32_t> kinds, sounding;
    // Recording the kind of each sounding spawn shows both how many sounds there are and which
    // entry they belong to; a sound on every bonus would give five kinds here, not two.
    for (const Spawn& s : m_Service.m_Spawns) {
        kinds.push_back(s.kind);
        if (s.sound) sounding.push_back(s.kind);
    }
    EXPECT_EQ(kinds, (std::vector<int32_t>{1, 1, 1, 2, 2})) << "entries in record order";
    EXPECT_EQ(sounding, (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(m_Service.m_Spawns.back().sound);
}

TEST_F(BonusServiceTest, AConeSpreadsItsBonusesOverTheOpeningAngle) {
    ASSERT_TRUE(LoadRecord(&m_Cone, RecordData(BonusConeRecord(2.0f, 1.0f, 3.0f, 90.0f)), nullptr));
    UseShapes({&m_Cone});
    LoadData({{{1, 3, 3, 0}}});
    const CVector3 at{0, 0, 0}, direction{1, 0, 0};
    m_Service.DistributeBonusAt(&m_Data, &at, &direction);
    ASSERT_EQ(m_Service.m_Spawns.size(), 3u);
    // A step of 30 degrees from -45: the bonuses e = 2, 1, 0 head 15, -15 and -45 degrees off.
    const float headings[] = {15.0f, -15.0f, -45.0f};
    for (size_t i = 0; i < 3; ++i) {
        const CVector3& v = m_Service.m_Spawns[i].throwVector;
        // The direction is +x, so atan2 gives the angle away from it directly; the factor turns
        // radians into degrees.
        EXPECT_NEAR(std::atan2(v.z, v.x) * 57.29578f, headings[i], 1e-3f) << i;
        const float fDist = Length(v.x, v.z);
        EXPECT_TRUE(fDist >= 1.0f && fDist <= 3.0f) << fDist;
    }
}

TEST_F(BonusServiceTest, AConeWithoutAngleThrowsAlongTheDirectionAtARandomDistance) {
    ASSERT_TRUE(LoadRecord(&m_Cone, RecordData(BonusConeRecord(3.0f, 2.0f, 4.0f, 0.0f)), nullptr));
    UseShapes({&m_Cone});
    LoadData({{{1, 6, 6, 0}}});
    // Not normalised: the distance multiplies the direction as given.
    const CVector3 base{1, 0, 1}, centre{0, 0, 0}, direction{0, 0, 2};
    m_Service.DistributeBonus(&m_Data, &base, &direction, &centre);
    ASSERT_EQ(m_Service.m_Spawns.size(), 6u);
    std::vector<float> distances;
    for (const Spawn& s : m_Service.m_Spawns) {
        EXPECT_FLOAT_EQ(s.throwVector.x, -1.0f);
        // Undoes the layout: z is centre minus base, -1, plus the direction's 2 times the
        // distance. A distance of 3 gives z = 5, and (5 + 1) / 2 is 3 again.
        const float fDist = (s.throwVector.z + 1.0f) / 2.0f;
        EXPECT_TRUE(fDist >= 2.0f && fDist <= 4.0f) << fDist;
        distances.push_back(fDist);
    }
    std::sort(distances.begin(), distances.end());
    EXPECT_LT(distances.front(), distances.back()) << "the distances are drawn";
}

TEST_F(BonusServiceTest, ASteppedBurstComesOutInLayoutOrderHalfASecondApart) {
    ASSERT_TRUE(LoadRecord(&m_Star, RecordData(BonusStarRecord(4.0f, 1.0f, 2.0f, 1, 0.0f)), nullptr));
    UseShapes({&m_Star});
    LoadData({{{3, 3, 3, 0}}, 0.5f});
    // Gives the service its current time before the burst, so the start times count from 10.
    Tick(10.0f);
    const CVector3 at{0, 0, 0}, direction{1, 0, 0};
    m_Service.DistributeBonusAt(&m_Data, &at, &direction);
    EXPECT_TRUE(m_Service.m_Spawns.empty());
    ASSERT_EQ(m_Service.GetQueueCount(), 3u);
    std::vector<float> laidOut;
    for (uint32_t i = 0; i < 3; ++i) {
        // The first bonus is due at once and each later one a step after the one before: 10, 10.5
        // and 11.
        EXPECT_FLOAT_EQ(m_Service.GetQueued(i).m_fDue, 10.0f + 0.5f * float(i));
        laidOut.push_back(m_Service.GetQueued(i).m_Throw.x);
    }
    EXPECT_EQ(laidOut, (std::vector<float>{1.0f, 2.0f, 3.0f}));
    // By 11.0 all three are due, so an empty spawn list shows that the timer's state alone holds
    // them back.
    Tick(11.0f, CKTimer::PAUSED);
    EXPECT_TRUE(m_Service.m_Spawns.empty()) << "nothing while the timer does not run";
    // Only the bonus due at 10.0 comes out here. The next tick stands exactly on 10.5, and a start
    // time that has just been reached already counts as due.
    Tick(10.49f);
    ASSERT_EQ(m_Service.m_Spawns.size(), 1u);
    Tick(10.5f);
    Tick(11.0f);
    ASSERT_EQ(m_Service.m_Spawns.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(m_Service.m_Spawns[i].throwVector.x, laidOut[i]);
        EXPECT_TRUE(m_Service.m_Spawns[i].sound) << "queued bonuses always sound";
    }
    EXPECT_EQ(m_Service.GetQueueCount(), 0u);
}

TEST_F(BonusServiceTest, RandomOrderHandsOutEveryStartTimeOnce) {
    ASSERT_TRUE(LoadRecord(&m_Star, RecordData(BonusStarRecord(4.0f, 1.0f, 2.0f, 1, 0.0f)), nullptr));
    UseShapes({&m_Star});
    LoadData({{{3, 6, 6, 0}}, 0.5f, CKBonusData::kRandomOrder});
    // A shuffle can leave the times in order by chance, once in 720 for six of them, so it is
    // enough that one of the four seeds changes the order.
    bool bShuffled = false;
    for (uint32_t ui32Seed : {1u, 2u, 3u, 4u}) {
        CKRandom15::Seed(ui32Seed);
        // Drops the six bonuses left from the previous seed; otherwise the tick below would start
        // spawning them and the queue would not hold exactly six.
        m_Service.StopRunning();
        Tick(2.0f);
        const CVector3 at{0, 0, 0}, direction{1, 0, 0};
        m_Service.DistributeBonusAt(&m_Data, &at, &direction);
        ASSERT_EQ(m_Service.GetQueueCount(), 6u);
        std::vector<float> due;
        for (uint32_t i = 0; i < 6; ++i) due.push_back(m_Service.GetQueued(i).m_fDue);
        bShuffled = bShuffled || !std::is_sorted(due.begin(), due.end());
        // Sorting removes the order and leaves the set of times, which must be the full row from
        // 2.0 to 4.5 with none repeated or missing.
        std::sort(due.begin(), due.end());
        EXPECT_EQ(due, (std::vector<float>{2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 4.5f})) << "seed " << ui32Seed;
    }
    EXPECT_TRUE(bShuffled);
    EXPECT_TRUE(m_Service.m_Spawns.empty());
}

TEST_F(BonusServiceTest, AConfigurationIndexAtTheCountStopsTheBurstAndLeavesItUnscheduled) {
    ASSERT_TRUE(LoadRecord(&m_Star, RecordData(BonusStarRecord(4.0f, 1.0f, 2.0f, 1, 0.0f)), nullptr));
    UseShapes({&m_Star});
    // The table holds one shape, so index 1 in the second entry is the first invalid one. It ends
    // the whole burst: the third entry is not laid out either, although its index 0 is valid.
    LoadData({{{1, 2, 2, 0}, {2, 1, 1, 1}, {3, 1, 1, 0}}, 0.5f});
    Tick(5.0f);
    const CVector3 at{0, 0, 0}, direction{1, 0, 0};
    m_Service.DistributeBonusAt(&m_Data, &at, &direction);
    ASSERT_EQ(m_Service.GetQueueCount(), 2u) << "the first entry only";
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(m_Service.GetQueued(i).m_i32Kind, 1);
        // Start times are handed out only after every entry has been laid out, so the bonuses
        // queued before the bad index keep the unscheduled mark.
        EXPECT_EQ(m_Service.GetQueued(i).m_fDue, CKSrvBonusBase::kUnscheduled);
    }
    // The clock has not moved, yet both bonuses come out together rather than half a second apart,
    // since neither was given a start time.
    Tick(5.0f);
    EXPECT_EQ(m_Service.m_Spawns.size(), 2u) << "unscheduled spawns are due at once";
}

TEST_F(BonusServiceTest, ASpawnThatFindsNoBonusIsDroppedNotRetried) {
    CKSrvBonus service;  // no game manager, so no bonus group: nothing can be taken
    service.Init();
    ASSERT_TRUE(LoadRecord(&m_Star, RecordData(BonusStarRecord(4.0f, 1.0f, 2.0f, 1, 0.0f)), nullptr));
    scenetest::TableResolver resolver;
    resolver.m_Objects = {&m_Star};
    ASSERT_TRUE(LoadRecord(&service, RecordData(BonusServiceRecord({0})), &resolver));
    LoadData({{{1, 2, 2, 0}}, 1.0f});
    const CVector3 at{0, 0, 0}, direction{1, 0, 0};
    service.DistributeBonusAt(&m_Data, &at, &direction);
    ASSERT_EQ(service.GetQueueCount(), 2u);
    // Tick would update the fixture's service, so the timer is set and passed on by hand. At 1.0
    // both bonuses are due, the second one a full step after the first.
    m_Timer.Set(1.0f, 0.02f);
    service.Update(&m_Timer);
    EXPECT_EQ(service.GetQueueCount(), 0u);
    service.Shutdown();
    // The local service took the directory's place when it was created, and that is where the star
    // found it; the fixture's service has to be put back.
    CKYellowPages::SetSrvBonus(&m_Service);
}

TEST_F(BonusServiceTest, TheQueueStartsWithRoomFor150GrowsByTenAndEmpties) {
    EXPECT_EQ(m_Service.GetQueueCapacity(), 150u);
    const CVector3 zero{0, 0, 0};
    // One more than the 150 places made by Init, so the last call has to enlarge the queue; index
    // 150 below is that last bonus.
    for (int i = 0; i < 151; ++i) m_Service.Queue(1, &zero, &zero);
    EXPECT_EQ(m_Service.GetQueueCapacity(), 160u);
    EXPECT_EQ(m_Service.GetQueued(150).m_fDue, CKSrvBonusBase::kUnscheduled);
    m_Service.StopRunning();
    EXPECT_EQ(m_Service.GetQueueCount(), 0u);
    Tick(1.0f);
    EXPECT_TRUE(m_Service.m_Spawns.empty()) << "stopping drops what was queued";
    m_Service.Shutdown();
    EXPECT_EQ(m_Service.GetQueueCount(), 0u);
    // Shutdown gives up the queue's storage, so this starts again from zero capacity and gets one
    // growth step of ten instead of the initial 150.
    m_Service.Queue(1, &zero, &zero);
    EXPECT_EQ(m_Service.GetQueueCapacity(), 10u) << "from nothing, room for ten";
}

TEST_F(BonusServiceTest, TheGameServiceTakesBonusesFromThePoolOfTheirKind) {
    CKSrvBonus service;
    CKGrpBonus group;
    CKGrpBonusPool other, potions;
    CKHkBasicBonus first, second;
    other.m_i32BonusKind = 1;
    potions.m_i32BonusKind = 6;
    // The pools are chained as 1, then 6, so finding kind 6 means passing over a pool that does
    // not match. The free list of that pool holds two bonuses, first and then second.
    group.m_pSubGroups = &other;
    other.m_pNextInGroup = &potions;
    potions.m_pFree = &first;
    first.m_pPoolLink = &second;
    BonusGameManager game;
    // The local manager ends with the test, so the previous one is kept and put back below.
    CKGameManagerInterface* pPrevious = CKYellowPages::GetGameManager();
    CKYellowPages::SetGameManager(&game);
    const CVector3 at{1, 2, 3}, throwVector{3, 4, 0}, velocity{0, 1, 0};
    service.SpawnBonus(6, &at, &throwVector, true);
    EXPECT_EQ(potions.m_pFree, &first) << "without a bonus group nothing is taken";
    game.m_pBonusGroup = &group;
    service.SpawnBonus(6, &at, &throwVector, true);
    EXPECT_EQ(potions.m_pActive, &first);
    EXPECT_FALSE(first.IsBeingCollected());
    // Any hook can be the collector; the bonus taken earlier serves here. Unlike SpawnBonus, this
    // call leaves the new bonus already being collected.
    service.SpawnCollectedBonus(6, &at, &velocity, &first, false);
    EXPECT_EQ(potions.m_pActive, &second);
    EXPECT_TRUE(second.IsBeingCollected()) << "handed to its collector at once";
    EXPECT_EQ(second.m_pCollector, &first);
    // Both bonuses are out by now, so this call meets an empty pool and the next one a kind that
    // no pool has. Neither may change the two active bonuses.
    service.SpawnBonus(6, &at, &throwVector, true);
    service.SpawnBonus(2, &at, &throwVector, true);
    EXPECT_EQ(CKGrpBonusPool::CountList(potions.m_pActive), 2u) << "an empty pool or a missing kind drops the spawn";
    CKYellowPages::SetGameManager(pPrevious);
    CKYellowPages::SetSrvBonus(&m_Service);
}

// ---------------------------------------------------------------- records

bool Refused(CKObject* a_pObject, const testdata::Record& a_Record, const char* a_szRecord,
             CKReferenceResolver* a_pResolver = nullptr) {
    // Clears any earlier text, so that the error read below belongs to this load. The record's
    // name is checked on its own, while the result is true only if the load failed with a K_Err
    // text.
    ClearLastRecordError();
    const bool bLoaded = LoadRecord(a_pObject, RecordData(a_Record), a_pResolver);
    const std::string error = LastRecordError();
    EXPECT_NE(error.find(a_szRecord), std::string::npos) << error;
    return !bLoaded && error.rfind("K_Err", 0) == 0;
}

TEST_F(BonusServiceTest, BonusDataThatCannotBeLaidOutIsRefusedAndTheOldEntriesStay) {
    // A good record is loaded first, so that each refusal below can be seen to leave these two
    // entries in place.
    LoadData({{{4, 1, 3, 0}, {5, 2, 2, 1}}, 0.25f, 3});
    ASSERT_EQ(m_Data.m_ui8Count, 2u);
    EXPECT_EQ(m_Data.m_pEntries[1].m_i32Kind, 5);
    EXPECT_EQ(m_Data.m_pEntries[1].m_i32ConfigIndex, 1);
    EXPECT_EQ(m_Data.m_fStep, 0.25f);
    EXPECT_EQ(m_Data.m_ui8Flags, 3);
    struct Case {
        const char* name;
        BonusDataSpec spec;
    };
    BonusDataSpec pastTheEnd{{{1, 1, 1, 0}}};
    // The record claims 200 entries but carries one, so reading them would run past its end.
    pastTheEnd.count = 200;
    // Every row breaks one rule, and the bad index sits in the second entry to show that the
    // entries after the first are checked too.
    const Case cases[] = {{"minimum above maximum", {{{1, 3, 2, 0}}}},
                          {"negative configuration index", {{{1, 1, 1, 0}, {1, 1, 1, -1}}}},
                          {"a burst past the limit", {{{1, 0, 0x7FFFFFFF, 0}}}},
                          {"negative step", {{{1, 1, 1, 0}}, -1.0f}},
                          {"entries past the end", pastTheEnd}};
    for (const Case& c : cases) {
        EXPECT_TRUE(Refused(&m_Data, BonusDataRecord(c.spec), "bonus data")) << c.name;
        EXPECT_EQ(m_Data.m_ui8Count, 2u) << c.name;
        EXPECT_EQ(m_Data.m_pEntries[0].m_i32Maximum, 3) << c.name;
    }
    m_Data.Release();
    EXPECT_EQ(m_Data.m_ui8Count, 0u);
    EXPECT_EQ(m_Data.m_pEntries, nullptr);
}

TEST_F(BonusServiceTest, AStarWithoutArmsAndTablesNamingOtherThingsAreRefused) {
    ASSERT_TRUE(LoadRecord(&m_Star, RecordData(BonusStarRecord(4.0f, 1.0f, 2.0f, 3, 0.5f, 0xABCD)), nullptr));
    EXPECT_EQ(m_Star.m_ui32Word, 0xABCDu);
    EXPECT_EQ(m_Star.m_fSpread, 0.5f);
    // The star divides its bonuses among its arms, so a count of zero cannot be laid out. The
    // three arms loaded before must remain.
    EXPECT_TRUE(Refused(&m_Star, BonusStarRecord(4.0f, 1.0f, 2.0f, 0, 0.5f), "bonus star"));
    EXPECT_EQ(m_Star.m_ui8ArmCount, 3u);
    // Only two values are written, fewer than a cone needs, so the read runs out of data.
    EXPECT_TRUE(Refused(&m_Cone, [](testdata::ByteWriter& out) { out.U32(0).F32(1); }, "bonus cone"));

    UseShapes({&m_Star, &m_Cone});
    scenetest::TableResolver resolver;
    // Index 1 now names bonus data, which is no shape, and -1 names no object. Both bad tables
    // begin with a valid star, so the refusal must come from the second reference and must not
    // leave a half-replaced table.
    resolver.m_Objects = {&m_Star, &m_Data};
    const std::vector<std::vector<int32_t>> bad = {{0, 1}, {0, -1}};
    for (const std::vector<int32_t>& refs : bad) {
        EXPECT_TRUE(Refused(&m_Service, BonusServiceRecord(refs), "bonus service", &resolver));
        ASSERT_EQ(m_Service.m_ui8ConfigCount, 2u);
        EXPECT_EQ(m_Service.m_ppConfigs[1], &m_Cone);
    }
    // The single reference is valid, so this refusal is due to the second argument alone.
    EXPECT_TRUE(Refused(&m_Service, BonusServiceRecord({0}, 9), "bonus service", &resolver));
    // A table without shapes is accepted and replaces the old one. Index 0 is then already at the
    // count, so the burst below stops at its first entry.
    ASSERT_TRUE(LoadRecord(&m_Service, RecordData(BonusServiceRecord({})), &resolver));
    EXPECT_EQ(m_Service.m_ui8ConfigCount, 0u);
    LoadData({{{1, 1, 1, 0}}});
    const CVector3 at{0, 0, 0}, direction{1, 0, 0};
    m_Service.DistributeBonusAt(&m_Data, &at, &direction);
    EXPECT_TRUE(m_Service.m_Spawns.empty()) << "an empty table lays out nothing";
}

}  // namespace bonustest
