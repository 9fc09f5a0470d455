// Bird zones, bird clusters and pick-up items read from records made byte by byte, their
// sums and event lists, and the taken bits they write into the beacons' state bits.
#include <gtest/gtest.h>

#include <vector>

#include "game/structure/Y6StructureWorld.h"
#include "game/structure/CKY6GameBirdCluster.h"
#include "game/structure/CKY6GameBirdZone.h"
#include "game/structure/CKY6GameBirdlime.h"
#include "game/structure/CKY6GameShield.h"
#include "game/structure/CKY6GameTalc.h"

using namespace testdata;

namespace elementstest {

// Reads zones, clusters and items through Load, whose last argument picks the part: 1 for a
// definition out of the game file, 0 for a level's record. An object whose definition carries flag
// 0 gets definition and level part chained in one load of kind 0; one with flag 1 takes its
// definition first and the level part in a later load. After loading, the tests change fields
// directly, call the methods that restart, free or take, and look at the results through queries,
// trigger counts and the world's state bits.
class GameElements : public y6world::Y6StructureWorld {};

// Copies the array into a vector so that one EXPECT_EQ compares length, order and values, and
// prints both sides when they differ.
std::vector<uint8_t> Bytes(const CKArray<uint8_t, 8>& a_Array) { return {a_Array.begin(), a_Array.end()}; }
// Turns handles into the four words the record builders take, in the order sector, container, kind
// map index, beacon, so that {1, 2, 3, 4} reads the same on both sides of a check.
std::vector<BeaconWords> Words(const CKArray<CKBeaconHandle, 8>& a_Array) {
    std::vector<BeaconWords> words;
    for (const CKBeaconHandle& h : a_Array)
        words.push_back({h.m_ui16Sector, h.m_ui16Container, h.m_ui16KindMapIndex, h.m_ui16Beacon});
    return words;
}

// The kinds run from the object's own id to the bases. The refused id is a near relative: for the
// cluster 7436, the base that zones and items share, and for the items the own id of another item
// class.
TEST_F(GameElements, EveryElementAnswersItsOwnKindAndItsBases) {
    CKY6GameBirdCluster cluster;
    CKY6GameBirdZone zone;
    CKY6GameBirdlime birdlime;
    CKY6GameShield shield;
    CKY6GameTalc talc;
    struct Case {
        CKObject* object;
        std::vector<uint32_t> kinds;
        uint32_t notKind;
    } cases[] = {
        {&cluster, {7308, 13068, 12}, 7436},
        {&zone, {7372, 7436, 13068, 12}, 21900},
        {&birdlime, {21900, 7436, 13068, 12}, 21964},
        {&shield, {21964, 7436, 13068, 12}, 22028},
        {&talc, {22028, 7436, 13068, 12}, 21900},
    };
    for (const Case& c : cases) {
        for (uint32_t id : c.kinds) EXPECT_TRUE(c.object->IsKindOf(id)) << id;
        EXPECT_FALSE(c.object->IsKindOf(c.notKind)) << c.notKind;
    }
}

// A zone the level defines reads the definition first; the current birds start from the
// starting ones after the load.
TEST_F(GameElements, ZoneTakesItsBirdsFromTheDefinitionAndItsBeaconsFromTheLevel) {
    CKY6GameBirdZone zone;
    CKY6GameBirdZone link;
    // Flag 0 in the definition makes this a level's zone, so a single load of kind 0 has to read
    // both parts, definition before beacons.
    ASSERT_TRUE(Load(&zone,
                     Chain({BirdZoneDefinition(0, Ref(&link), 3, {1, 2, 0}),
                            BirdZoneBeacons({{0, 0, 0, 1}, {0, 0, 0, 2}, {1, 2, 3, 4}})}),
                     0));
    EXPECT_EQ(zone.m_pLink, &link);
    EXPECT_FALSE(zone.IsDefinedByGame());
    EXPECT_EQ(zone.m_i32BirdsInitial, 3);
    EXPECT_EQ(Bytes(zone.m_BirdStatesInitial), (std::vector<uint8_t>{1, 2, 0}));
    EXPECT_EQ(Words(zone.m_BirdBeacons), (std::vector<BeaconWords>{{0, 0, 0, 1}, {0, 0, 0, 2}, {1, 2, 3, 4}}));
    EXPECT_EQ(zone.AfterLoad(0), 1);
    EXPECT_EQ(zone.m_i32BirdsLeft, 3);
    EXPECT_EQ(Bytes(zone.m_BirdStates), (std::vector<uint8_t>{1, 2, 0}));

    // The game's play moves on; a later level load of a zone the game file defines keeps it.
    CKY6GameBirdZone kept;
    ASSERT_TRUE(Load(&kept, BirdZoneDefinition(1, -1, 2, {7, 7}), 1));
    kept.AfterLoad(1);
    // The current birds now differ from the starting ones, 1 against 2 and {0, 7} against {7, 7}.
    // Were the second AfterLoad to copy the starting values again, both checks below would fail.
    kept.m_i32BirdsLeft = 1;
    kept.m_BirdStates[0] = 0;
    ASSERT_TRUE(Load(&kept, BirdZoneBeacons({{0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 2}}), 0));
    kept.AfterLoad(0);
    EXPECT_EQ(kept.m_i32BirdsLeft, 1);
    EXPECT_EQ(Bytes(kept.m_BirdStates), (std::vector<uint8_t>{0, 7}));
    // Fewer beacons than before: exactly those of the new record.
    ASSERT_TRUE(Load(&kept, BirdZoneBeacons({{5, 6, 7, 8}}), 0));
    EXPECT_EQ(Words(kept.m_BirdBeacons), (std::vector<BeaconWords>{{5, 6, 7, 8}}));
}

// The last argument of the builders replaces the true count in the record. Two birds announced as
// 3 test the exact border. The beacon count 0x20000000 times the 8 bytes of a four-word handle is
// 2^32, which becomes 0 in 32-bit arithmetic, so a size check must not multiply in 32 bits.
TEST_F(GameElements, ZoneCountsPastTheRecordAreRefusedAndLeaveTheBirdsAsTheyWere) {
    struct Case {
        const char* what;
        Record record;
        int kind;
    } cases[] = {
        {"bird count", BirdZoneDefinition(1, -1, 2, {1, 1}, 0x7FFFFFFFu), 1},
        {"bird count one past", BirdZoneDefinition(1, -1, 2, {1, 1}, 3), 1},
        {"beacon count", BirdZoneBeacons({{0, 0, 0, 0}}, 0x20000000u), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CKY6GameBirdZone zone;
        // A good load comes first, so that the refused one has birds it could damage.
        ASSERT_TRUE(Load(&zone, BirdZoneDefinition(1, -1, 4, {9, 8, 7}), 1));
        // Drops what earlier loads left, so that the error checked below belongs to the refused
        // load.
        ClearLastRecordError();
        EXPECT_FALSE(Load(&zone, c.record, c.kind));
        EXPECT_TRUE(Refused("bird zone")) << LastRecordError();
        EXPECT_EQ(Bytes(zone.m_BirdStatesInitial), (std::vector<uint8_t>{9, 8, 7}));
        // For the beacons the rule is that the count must not pass the memory held, even after a
        // refusal, since loops over the array run up to the count.
        EXPECT_LE(zone.m_BirdBeacons.Count(), zone.m_BirdBeacons.Capacity());
    }
}

TEST_F(GameElements, ClusterKeepsItsZonesAndDropsThoseOfTheLevelWhenReleased) {
    CKY6GameBirdZone fromGame, fromLevel;
    // Neither zone is loaded from a record here, so the mark of a zone defined by the game file is
    // set by hand.
    fromGame.m_ui32Flags = 1;
    levelhooktest::TestObject group, a, b, c;
    CKY6GameBirdCluster cluster;
    ASSERT_TRUE(Load(&cluster, BirdClusterDefinition(1, {Ref(&fromGame)}, Ref(&a), Ref(&b), Ref(&c)), 1));
    // The level's zones go behind those of the definition: index 0 stays fromGame, index 1 becomes
    // fromLevel, and the two counts tell how the list divides.
    ASSERT_TRUE(Load(&cluster, BirdClusterEntries({Ref(&a)}, {}, {Ref(&fromLevel)}, Ref(&group)), 0));
    EXPECT_EQ(cluster.m_pFirstRef, &a);
    EXPECT_EQ(cluster.m_pSecondRef, &b);
    EXPECT_EQ(cluster.m_pThirdRef, &c);
    EXPECT_EQ(cluster.m_pCageGroup, &group);
    ASSERT_EQ(cluster.m_Zones.Count(), 2u);
    EXPECT_EQ(cluster.m_Zones[1], &fromLevel);
    EXPECT_EQ(cluster.m_ui32GameZoneCount, 1u);
    EXPECT_EQ(cluster.m_ui32LevelZoneCount, 1u);

    // Release takes the level's share off the list and sets its count to 0, while the definition
    // stays, so the cluster can take the entries of another level.
    cluster.Release();
    ASSERT_EQ(cluster.m_Zones.Count(), 1u);
    EXPECT_EQ(cluster.m_Zones[0], &fromGame);
    EXPECT_EQ(cluster.m_ui32LevelZoneCount, 0u);
    EXPECT_TRUE(cluster.IsDefinedByGame());

    // A zone list that names something else is refused.
    CKY6GameBirdCluster other;
    EXPECT_FALSE(Load(&other, BirdClusterDefinition(1, {Ref(&a)}), 1));
    EXPECT_TRUE(Refused("bird cluster")) << LastRecordError();
}

TEST_F(GameElements, ClusterFiresWhenNoZoneHoldsABird) {
    levelhooktest::TestObject target;
    // A cluster without zones sums to 0 and therefore counts as freed: the query holds and the
    // event is sent.
    CKY6GameBirdCluster empty;
    ASSERT_TRUE(Load(&empty, Chain({BirdClusterDefinition(0, {}), BirdClusterEntries({Ref(&target)}, {}, {}, kNoRef)}), 0));
    EXPECT_EQ(empty.SumCounts(), 0);
    EXPECT_TRUE(Evaluate(&empty, CKY6GameBirdCluster::kNoBirdLeftQuery));
    empty.FireIfAllFreed();
    EXPECT_EQ(m_Triggers.Count(&empty.m_OnAllFreed), 1);

    CKY6GameBirdZone zones[2];
    for (CKY6GameBirdZone& zone : zones) {
        ASSERT_TRUE(Load(&zone, BirdZoneDefinition(1, -1, 2, {3, 4}), 1));
        zone.AfterLoad(1);
    }
    // Set after AfterLoad, which fills the current count from the starting one. The cluster now
    // sums 2 + 1 = 3 birds left out of 2 + 2 = 4.
    zones[1].m_i32BirdsLeft = 1;
    CKY6GameBirdCluster cluster;
    ASSERT_TRUE(Load(&cluster, BirdClusterDefinition(1, {Ref(&zones[0]), Ref(&zones[1])}), 1));
    ASSERT_TRUE(Load(&cluster, BirdClusterEntries({Ref(&target)}, {}, {}, kNoRef), 0));
    int iLeft = 0;
    EXPECT_TRUE(Evaluate(&cluster, CKY6GameBirdCluster::kBirdsLeftQuery, &iLeft));
    EXPECT_EQ(iLeft, 3);
    EXPECT_EQ(cluster.BirdsInitial(), 4);
    EXPECT_FALSE(Evaluate(&cluster, CKY6GameBirdCluster::kNoBirdLeftQuery));
    cluster.FireIfAllFreed();
    EXPECT_EQ(m_Triggers.Count(&cluster.m_OnAllFreed), 0);

    // Freeing sets the count and the state bytes of both zones to 0 but leaves the starting
    // states, which a restart needs.
    cluster.FreeAllBirds();
    for (CKY6GameBirdZone& zone : zones) {
        EXPECT_EQ(zone.m_i32BirdsLeft, 0);
        EXPECT_EQ(Bytes(zone.m_BirdStates), (std::vector<uint8_t>{0, 0}));
        EXPECT_EQ(Bytes(zone.m_BirdStatesInitial), (std::vector<uint8_t>{3, 4}));
    }
    EXPECT_TRUE(Evaluate(&cluster, CKY6GameBirdCluster::kNoBirdLeftQuery));
    // The same call sent nothing while 3 birds were left; with a sum of 0 it sends the event once.
    cluster.FireIfAllFreed();
    EXPECT_EQ(m_Triggers.Count(&cluster.m_OnAllFreed), 1);
    EXPECT_EQ(m_Triggers.Count(&cluster.m_OnSecond), 0);
}

TEST_F(GameElements, ItemIsTakenOnceFiredAndForgetsItsBeaconWithTheLevel) {
    CKY6GameBirdlime birdlime;
    CKY6GameShield shield;
    CKY6GameTalc talc;
    levelhooktest::TestObject target;
    // A zone stands in for the level here, as the test needs just an object that the link can be
    // compared with.
    CKY6GameBirdZone level;
    for (CKY6GamePickUpItem* pItem : {static_cast<CKY6GamePickUpItem*>(&birdlime),
                                      static_cast<CKY6GamePickUpItem*>(&shield), static_cast<CKY6GamePickUpItem*>(&talc)}) {
        SCOPED_TRACE(pItem->GetClassIndex());
        ASSERT_TRUE(Load(pItem, Chain({PickUpItemDefinition(0, Ref(&level)), PickUpItemEntries({1, 2, 3, 4}, {Ref(&target)})}),
                         0));
        EXPECT_EQ(pItem->m_pLink, &level);
        EXPECT_EQ(pItem->m_Beacon, (CKBeaconHandle{1, 2, 3, 4}));
        EXPECT_FALSE(Evaluate(pItem, CKY6GamePickUpItem::kTakenQuery));
        pItem->Take();
        EXPECT_TRUE(Evaluate(pItem, CKY6GamePickUpItem::kTakenQuery));
        EXPECT_EQ(m_Triggers.Count(&pItem->m_OnTaken), 1);
        pItem->Restart(0);
        EXPECT_FALSE(pItem->IsTaken());
        // Taken a second time so that ResetGlobalPart has a taken state to clear; Restart had
        // already cleared the first.
        pItem->Take();
        pItem->ResetGlobalPart();
        EXPECT_FALSE(pItem->IsTaken());
        pItem->DropLevelEntries();
        EXPECT_TRUE(pItem->m_Beacon.IsNone());
    }
}

TEST_F(GameElements, SyncWritesTheTakenBitAtTheBeaconsStateBit) {
    CKY6GameTalc item;
    ASSERT_TRUE(Load(&item, Chain({PickUpItemDefinition(0, kNoRef), PickUpItemEntries(kBeacon2, {})}), 0));
    // Beacon 2 has its bit two places above the first state bit.
    const uint8_t ui8Bit = 1u << (kFirstStateBit + 2);
    // Another beacon's bit is set beforehand, so that the checks also show that ApplyProgress
    // leaves the neighbours as they were, both when it sets its own bit and when it clears it.
    ASSERT_TRUE(m_pService->SetStateBit(CKBeaconHandle{0, 0, 0, 0}, 0, true));
    const uint8_t ui8Others = StateBits();
    item.Take();
    item.ApplyProgress();
    EXPECT_EQ(StateBits(), ui8Others | ui8Bit);
    item.Restart(0);
    item.ApplyProgress();
    EXPECT_EQ(StateBits(), ui8Others);
}

// A beacon without a state bit in the loaded level: none, a sector without containers, a
// kind-map index without a set, a beacon past the set's count.
TEST_F(GameElements, ItemWithoutAResolvableBeaconWritesNoBit) {
    // The last case names container 7 in sector 0. Each of the five must end without a bit
    // written, though the item itself is taken.
    for (BeaconWords words : {kNoBeacon, BeaconWords{1, 0, 0, 0}, BeaconWords{0, 0, 5, 0}, BeaconWords{0, 0, 0, 3},
                              BeaconWords{0, 7, 0, 0}}) {
        // Packs the four words into one decimal number for the failure message: {0, 0, 5, 0} shows
        // as 50, {0, 7, 0, 0} as 700.
        SCOPED_TRACE(words[0] * 1000 + words[1] * 100 + words[2] * 10 + words[3]);
        CKY6GameShield item;
        ASSERT_TRUE(Load(&item, Chain({PickUpItemDefinition(0, kNoRef), PickUpItemEntries(words, {})}), 0));
        item.Take();
        item.ApplyProgress();
        EXPECT_EQ(StateBits(), 0u);
    }
}

}  // namespace elementstest
