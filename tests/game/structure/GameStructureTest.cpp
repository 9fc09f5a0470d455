// The game's structure, levels, modules and spawn points read from records made byte by
// byte: what the game file defines stays, what a level appends goes with the level; items
// found by their beacons, modules tied to bird clusters, spawn flags and hero starts.
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "core/objects/CKClassRegistry.h"
#include "devices/video/WIN32_CKVideo.h"
#include "game/structure/Y6StructureWorld.h"
#include "game/structure/CKY6GameBirdCluster.h"
#include "game/structure/CKY6GameBirdZone.h"
#include "game/structure/CKY6GameBirdlime.h"
#include "game/structure/CKY6GameLevel.h"
#include "game/structure/CKY6GameModule.h"
#include "game/structure/CKY6GameShield.h"
#include "game/structure/CKY6GameSpawnPoint.h"
#include "game/manager/CKY6GameManager.h"
#include "game/structure/CKY6GameStructure.h"
#include "game/structure/CKY6Player.h"
#include "game/structure/CKY6GameTalc.h"
#include "support/gameplay/FakeHeroes.h"

using namespace testdata;

namespace structuretest {

// Creates structures, levels, modules and spawn points through the class registry and feeds them
// records with Load, where 0 stands for a level's part and the definition comes with 1 for the
// structure and the bird objects, or 7 for levels, modules and spawn points. Lists hold the game
// file's entries in front and a level's behind them, with a count for the level's share, so that
// leaving a level can cut off the tail. What Make creates lives until TearDown, so the objects of
// a test may point at one another while it runs. The later tests go from the spawn point's own
// hero starts to the game manager that chooses among them.
class GameStructure : public y6world::Y6StructureWorld {
protected:
    // Creates an object by its class id and keeps it for TearDown, so tests must not destroy it
    // themselves. The flag argument 1 marks it as defined by the game file, without a definition
    // being loaded.
    template <class T>
    T* Make(uint32_t a_ui32Flags = 0) {
        T* p = static_cast<T*>(CreateObjectById(T::kClassId));
        EXPECT_NE(p, nullptr);
        // Decided at compile time, because a type outside CKIdentifiedObject need not have the
        // flags field. For such a type the argument has no effect.
        if constexpr (std::is_base_of_v<CKIdentifiedObject, T>) p->m_ui32Flags = a_ui32Flags;
        m_Made.push_back(p);
        return p;
    }
    // The objects go in the order they were made, and before the base class takes down the world.
    // A pointer to an object made earlier is therefore stale by the time its holder is destroyed;
    // tests clear such links where it matters.
    void TearDown() override {
        for (CKObject* p : m_Made) DestroyObject(p);
        Y6StructureWorld::TearDown();
    }
    std::vector<CKObject*> m_Made;
};

TEST_F(GameStructure, EveryClassAnswersItsOwnKindAndItsBases) {
    struct Case {
        uint32_t classId;
        std::vector<uint32_t> kinds;
    } cases[] = {
        {CKY6GameStructure::kClassId, {21580, 15180, 12}},
        {CKY6GameLevel::kClassId, {22668, 22604, 13068, 12}},
        {CKY6GameModule::kClassId, {21708, 13132, 13068, 12}},
        {CKY6GameSpawnPoint::kClassId, {21644, 12684, 13068, 12}},
    };
    for (const Case& c : cases) {
        // Going through the registry instead of a constructor also shows that the class id is
        // registered and leads to the right class.
        CKObject* p = static_cast<CKObject*>(CreateObjectById(c.classId));
        ASSERT_NE(p, nullptr) << c.classId;
        for (uint32_t id : c.kinds) EXPECT_TRUE(p->IsKindOf(id)) << c.classId << " " << id;
        DestroyObject(p);
    }
}

TEST_F(GameStructure, ReleasingALevelRemovesExactlyWhatItsRecordAppended) {
    auto* pStructure = Make<CKY6GameStructure>();
    auto* pGameCluster = Make<CKY6GameBirdCluster>(1);
    auto* pLevelCluster = Make<CKY6GameBirdCluster>(0);
    auto* pGameItem = Make<CKY6GameBirdlime>(1);
    auto* pLevelItem1 = Make<CKY6GameBirdlime>(0);
    auto* pLevelItem3 = Make<CKY6GameTalc>(0);
    auto* pGameShield = Make<CKY6GameShield>(1);
    auto* pSpawn = Make<CKY6GameSpawnPoint>(1);
    Y6StructureDef def;
    def.clusters = {Ref(pGameCluster)};
    // The three item lists are kept apart by kind: birdlime in the first, shield in the second,
    // and the third, for talc, empty in the game file.
    def.items = {{Ref(pGameItem)}, {Ref(pGameShield)}, {}};
    def.flaggedSpawnPoints = {Ref(pSpawn)};
    ASSERT_TRUE(Load(pStructure, Y6StructureGameRecord(def), 1)) << LastRecordError();
    EXPECT_EQ(pStructure->m_ui32GameClusterCount, 1u);
    ASSERT_EQ(pStructure->m_FlaggedSpawnPoints.Count(), 1u);

    // A level that lists nothing adds nothing.
    ASSERT_TRUE(Load(pStructure, Y6StructureLevelRecord({}, {}), 0));
    EXPECT_EQ(pStructure->m_ui32LevelClusterCount, 0u);
    EXPECT_EQ(pStructure->m_BirdClusters.Count(), 1u);

    // The level adds to lists 1 and 3 and leaves list 2 alone, which gives Release one mixed list,
    // one with the level's entries alone and one with none of them.
    ASSERT_TRUE(Load(pStructure, Y6StructureLevelRecord({Ref(pLevelCluster)}, {{Ref(pLevelItem1)}, {}, {Ref(pLevelItem3)}}), 0));
    EXPECT_EQ(pStructure->m_BirdClusters.Count(), 2u);
    EXPECT_EQ(pStructure->m_ui32LevelClusterCount, 1u);
    EXPECT_EQ(pStructure->m_ItemList1.Count(), 2u);
    EXPECT_EQ(pStructure->m_ui32LevelItem3Count, 1u);
    // Null counts without regard to the flag, giving 2. A pointer to the value 1 restricts the
    // count to entries defined by the game file, giving 1.
    EXPECT_EQ(pStructure->CountEntries(nullptr), 2u);
    const uint8_t ui8Defined = 1;
    EXPECT_EQ(pStructure->CountEntries(&ui8Defined), 1u);

    // Cuts each list back to the game file's part: list 1 from 2 to 1, list 2 stays at 1, list 3
    // falls from 1 to 0.
    pStructure->Release();
    ASSERT_EQ(pStructure->m_BirdClusters.Count(), 1u);
    EXPECT_EQ(pStructure->m_BirdClusters[0], pGameCluster);
    ASSERT_EQ(pStructure->m_ItemList1.Count(), 1u);
    EXPECT_EQ(pStructure->m_ItemList1[0], pGameItem);
    EXPECT_EQ(pStructure->m_ItemList2.Count(), 1u);
    EXPECT_EQ(pStructure->m_ItemList3.Count(), 0u);
    // The counts are unsigned and small, so their sum is 0 just when each of them is 0.
    EXPECT_EQ(pStructure->m_ui32LevelClusterCount + pStructure->m_ui32LevelItem1Count + pStructure->m_ui32LevelItem3Count,
              0u);
    EXPECT_EQ(pStructure->m_FlaggedSpawnPoints.Count(), 1u);
}

TEST_F(GameStructure, GameLevelListsZonesAndItemsAndFindsItemsByBeacon) {
    auto* pLevel = Make<CKY6GameLevel>();
    auto* pZone = Make<CKY6GameBirdZone>(1);
    auto* pLevelZone = Make<CKY6GameBirdZone>(0);
    auto* pFirst = Make<CKY6GameBirdlime>(1);
    auto* pSecond = Make<CKY6GameBirdlime>(0);
    auto* pShield = Make<CKY6GameShield>(1);
    pFirst->m_Beacon = CKBeaconHandle{0, 0, 0, 1};
    // The same beacon as pFirst on purpose: the search has to choose between an item of the game
    // file and one of the level.
    pSecond->m_Beacon = CKBeaconHandle{0, 0, 0, 1};
    pShield->m_Beacon = CKBeaconHandle{0, 0, 0, 2};
    pLevelZone->m_Id.m_aui32Words[0] = 77;
    // Gives CompleteAll some birds to remove, as the zone is not loaded from a record here.
    pZone->m_i32BirdsLeft = 4;
    Y6GameLevelDef def;
    def.number = 3;
    def.zones = {Ref(pZone)};
    def.items = {{Ref(pFirst)}, {Ref(pShield)}, {}};
    ASSERT_TRUE(Load(pLevel, Y6GameLevelDefinition(def), 7)) << LastRecordError();
    EXPECT_EQ(pLevel->m_i32LevelNumber, 3);
    // The level's entries go behind those of the definition, which decides the search by beacon
    // below: pSecond stands after pFirst in list 1.
    ASSERT_TRUE(Load(pLevel, Y6GameLevelEntries({Ref(pLevelZone)}, {{Ref(pSecond)}, {}, {}}), 0));
    EXPECT_EQ(pLevel->m_BirdZones.Count(), 2u);
    EXPECT_EQ(pLevel->m_ui32LevelZoneCount, 1u);
    EXPECT_EQ(pLevel->m_ui32GameItem1Count, 1u);

    // The last item on the beacon, only in its own list.
    EXPECT_EQ(pLevel->FindItem1(CKBeaconHandle{0, 0, 0, 1}), pSecond);
    EXPECT_EQ(pLevel->FindItem2(CKBeaconHandle{0, 0, 0, 1}), nullptr);
    EXPECT_EQ(pLevel->FindItem2(CKBeaconHandle{0, 0, 0, 2}), pShield);
    // Takes the one item the search finds, so pFirst stays untaken although it lies on the same
    // beacon.
    pLevel->TakeItem1(CKBeaconHandle{0, 0, 0, 1});
    EXPECT_TRUE(pSecond->IsTaken());
    EXPECT_FALSE(pFirst->IsTaken());
    // Beacon 2 belongs to the shield in list 2. List 3 is empty, so the call finds nothing and
    // must leave the shield alone.
    pLevel->TakeItem3(CKBeaconHandle{0, 0, 0, 2});
    EXPECT_FALSE(pShield->IsTaken());

    CUniqueId id;
    // Sets the other words to a known value, since the ids are compared as a whole and one word
    // alone would not make a match.
    id.Clear();
    id.m_aui32Words[0] = 77;
    EXPECT_EQ(pLevel->FindEntry(id), pLevelZone);

    pLevel->CompleteAll();
    EXPECT_EQ(pZone->m_i32BirdsLeft, 0);

    // Cuts off the level's zones and items as Release does for the structure; the entries of the
    // definition keep their places at index 0.
    pLevel->DropLevelEntries();
    ASSERT_EQ(pLevel->m_BirdZones.Count(), 1u);
    EXPECT_EQ(pLevel->m_BirdZones[0], pZone);
    ASSERT_EQ(pLevel->m_ItemList1.Count(), 1u);
    EXPECT_EQ(pLevel->m_ItemList1[0], pFirst);
    EXPECT_EQ(pLevel->m_ui32LevelZoneCount + pLevel->m_ui32LevelItem1Count, 0u);
}

// Counts that the stream cannot hold, and item lists that name something else.
TEST_F(GameStructure, TheGameLevelsDefinitionNamesItsLoadingVideo) {
    auto* pLevel = Make<CKY6GameLevel>();
    auto* pVideo = Make<WIN32_CKVideo>();
    Y6GameLevelDef def;
    def.number = 4;
    def.loadingVideo = Ref(pVideo);
    ASSERT_TRUE(Load(pLevel, Y6GameLevelDefinition(def), 7)) << LastRecordError();
    EXPECT_EQ(pLevel->GetLoadingVideo(), pVideo);
    ASSERT_TRUE(Load(pLevel, Y6GameLevelEntries({}, {}), 0));
    EXPECT_EQ(pLevel->GetLoadingVideo(), pVideo) << "the level's own record leaves it";
    // A definition without a video clears the old one, while the level's own record leaves it as
    // it was. So a second load of the definition replaces the reference and does not merely fill a
    // gap.
    def.loadingVideo = kNoRef;
    ASSERT_TRUE(Load(pLevel, Y6GameLevelDefinition(def), 7));
    EXPECT_EQ(pLevel->GetLoadingVideo(), nullptr);
}

TEST_F(GameStructure, ListsThatLieAreRefusedWithTheirRecordNamed) {
    auto* pZone = Make<CKY6GameBirdZone>(1);
    Y6StructureDef lyingClusters, zoneAmongItems;
    // The record announces a huge number of clusters but carries none, so the count has to be
    // checked against what the stream still holds before memory is taken for it.
    lyingClusters.clusterCount = 0x40000000u;
    // The reference resolves to a living object, but one of the wrong kind, so a check for null
    // would not be enough.
    zoneAmongItems.items.list1 = {Ref(pZone)};
    Y6GameLevelDef lyingItems;
    lyingItems.item1Count = 0x10000000u;
    struct Case {
        const char* what;
        bool structure;
        Record record;
        int kind;
        const char* refusedAs;
    } cases[] = {
        {"cluster count", true, Y6StructureGameRecord(lyingClusters), 1, "game structure"},
        {"zone among the items", true, Y6StructureGameRecord(zoneAmongItems), 1, "game structure"},
        {"item count", false, Y6GameLevelDefinition(lyingItems), 7, "game level"},
        {"zone that names nothing", false, Y6GameLevelEntries({Ref(pZone), 12345}, {}), 0, "game level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearLastRecordError();
        // The level is made with flag 1 so that the case of kind 0 reads its entries alone,
        // without a definition in front.
        CKObject* p = c.structure ? static_cast<CKObject*>(Make<CKY6GameStructure>()) : Make<CKY6GameLevel>(1);
        EXPECT_FALSE(Load(p, c.record, c.kind));
        EXPECT_TRUE(Refused(c.refusedAs)) << LastRecordError();
    }
}

TEST_F(GameStructure, ModuleWithAClusterIsDoneWhenTheClusterHoldsNoBird) {
    auto* pStructure = Make<CKY6GameStructure>();
    auto* pLevel = Make<CKY6GameLevel>(1);
    auto* pZone = Make<CKY6GameBirdZone>(1);
    auto* pCluster = Make<CKY6GameBirdCluster>(1);
    auto* pModule = Make<CKY6GameModule>();
    auto* pLoose = Make<CKY6GameModule>();
    ASSERT_TRUE(Load(pZone, BirdZoneDefinition(1, -1, 2, {5, 6}), 1));
    pZone->AfterLoad(1);
    ASSERT_TRUE(Load(pCluster, BirdClusterDefinition(1, {Ref(pZone)}), 1));
    // Set by hand, because the module has no tie to the structure of its own: it reaches the
    // structure's list of clusters through its level.
    pLevel->m_pGameStructure = pStructure;
    ASSERT_TRUE(Load(pModule, Y6ModuleDefinition(1, Ref(pLevel), 1, Ref(pCluster)), 7)) << LastRecordError();
    ASSERT_TRUE(Load(pLoose, Y6ModuleDefinition(1, Ref(pLevel), 1, kNoRef), 7));
    EXPECT_EQ(pModule->m_pBirdCluster, pCluster);
    EXPECT_EQ(pModule->m_pGameLevel, pLevel);

    // For a module with a cluster the done bit is not enough, the cluster must hold no bird
    // either. The module without a cluster goes by its bit alone.
    pModule->SetDoneBit(true);
    EXPECT_FALSE(pModule->IsDone()) << "birds are still held";
    pLoose->SetDoneBit(true);
    EXPECT_TRUE(pLoose->IsDone());

    // A cluster the structure does not list frees no bird.
    pModule->SendDoneCommands();
    EXPECT_EQ(pZone->m_i32BirdsLeft, 2);

    Y6StructureDef def;
    def.clusters = {Ref(pCluster)};
    ASSERT_TRUE(Load(pStructure, Y6StructureGameRecord(def), 1));
    // Asks IsDone first in effect: the bit is set but two birds are left, so the module counts as
    // not done and the birds stay.
    pModule->ApplyProgress();
    EXPECT_EQ(pZone->m_i32BirdsLeft, 2) << "not done: the not-done commands only";
    pModule->SendDoneCommands();
    EXPECT_EQ(pZone->m_i32BirdsLeft, 0);
    // The bitwise or of the two state bytes is 0 just when both are 0.
    EXPECT_EQ(pZone->m_BirdStates[0] | pZone->m_BirdStates[1], 0);
    // The bit set near the start now counts, because the last bird is gone.
    EXPECT_TRUE(pModule->IsDone());
}

// The profile keeps one byte per flagged spawn point, in the order of the flagged list,
// counting only the entries that are flagged.
TEST_F(GameStructure, SpawnFlagsCountOnlyTheFlaggedEntries) {
    auto* pStructure = Make<CKY6GameStructure>();
    CKY6GameSpawnPoint* apSpawn[5];
    // Flagged and unflagged points alternate, so that a point's place in the list and its number
    // among the flagged ones drift apart.
    const uint8_t aFlagged[5] = {1, 0, 1, 0, 1};
    Y6StructureDef def;
    for (int i = 0; i < 5; ++i) {
        apSpawn[i] = Make<CKY6GameSpawnPoint>();
        ASSERT_TRUE(Load(apSpawn[i], Y6SpawnPointDefinition(1, kNoRef, 0, aFlagged[i]), 7));
        def.flaggedSpawnPoints.push_back(Ref(apSpawn[i]));
    }
    auto* pElsewhere = Make<CKY6GameSpawnPoint>();
    // Flagged, but not in the structure's list: the flag alone gives a spawn point no byte in the
    // profile.
    pElsewhere->m_bFlagged = 1;
    ASSERT_TRUE(Load(pStructure, Y6StructureGameRecord(def), 1));

    // Points 0, 2 and 4 are flagged and get the bytes 0, 1 and 2. The -1 stands for a point that
    // is found in the list but has no byte.
    const int iExpected[5] = {0, -1, 1, -1, 2};
    for (int i = 0; i < 5; ++i) {
        // 99 is no valid result, so an output that was not written would be noticed.
        uint32_t ui32Flag = 99;
        EXPECT_EQ(pStructure->FindSpawnFlag(apSpawn[i], &ui32Flag), iExpected[i] >= 0) << i;
        if (iExpected[i] >= 0) EXPECT_EQ(ui32Flag, static_cast<uint32_t>(iExpected[i])) << i;
        uint32_t ui32Index = 99;
        // This search gives the plain position in the list, flagged or not, unlike FindSpawnFlag,
        // which passes over unflagged entries while counting. The two numbers must not be mixed
        // up: point 4 has position 4 but byte 2.
        EXPECT_TRUE(pStructure->FindFlaggedSpawnPoint(apSpawn[i], &ui32Index));
        EXPECT_EQ(ui32Index, static_cast<uint32_t>(i));
    }
    uint32_t ui32Flag = 0;
    EXPECT_FALSE(pStructure->FindSpawnFlag(pElsewhere, &ui32Flag));
    EXPECT_FALSE(pStructure->FindSpawnFlag(nullptr, &ui32Flag));

    // In story mode a spawn point made current marks its byte in the current profile.
    auto* pGame = Make<CKY6GameManager>();
    auto* pPlayer = Make<CKY6Player>();
    ASSERT_TRUE(pPlayer->ReserveSpawnFlags(0));
    // One byte for each of the three flagged points, cleared in the next line so that a mark can
    // be told from the start value.
    pPlayer->m_SpawnFlags.SetCount(3);
    for (uint32_t i = 0; i < 3; ++i) pPlayer->m_SpawnFlags[i] = 0;
    pGame->m_pCurrentPlayer = pPlayer;
    pStructure->SetGameManager(pGame);
    pStructure->SetCurrentSpawnPoint(apSpawn[4]);
    EXPECT_EQ(pPlayer->m_SpawnFlags[2], 0) << "outside story mode nothing is marked";
    pGame->m_ui32Flags2 |= CKY6GameManager::FLAG2_STORY_MODE;
    pStructure->SetCurrentSpawnPoint(apSpawn[4]);
    // Point 1 is not flagged, so making it current marks nothing. The byte of point 4, set by the
    // call before, stays.
    pStructure->SetCurrentSpawnPoint(apSpawn[1]);
    EXPECT_EQ(pPlayer->m_SpawnFlags[0], 0);
    EXPECT_EQ(pPlayer->m_SpawnFlags[1], 0);
    EXPECT_EQ(pPlayer->m_SpawnFlags[2], 1);
    // The manager was made before the player, but the next call also relies on this: with story
    // mode still on and no current player, the spawn point becomes current without a profile to
    // mark.
    pGame->m_pCurrentPlayer = nullptr;

    pStructure->SetCurrentSpawnPoint(apSpawn[2]);
    EXPECT_EQ(pStructure->GetCurrentSpawnPoint(), apSpawn[2]);
    // A value other than the expected -1, so that the reset of the index can be seen.
    pStructure->m_i32ClusterIndex = 4;
    pStructure->ResetCurrent();
    EXPECT_EQ(pStructure->GetCurrentSpawnPoint(), nullptr);
    EXPECT_EQ(pStructure->m_i32ClusterIndex, -1);
}

TEST_F(GameStructure, SpawnPointReadsItsHeroStartsLastFirst) {
    auto* pSpawn = Make<CKY6GameSpawnPoint>();
    auto* pTarget = Make<CKY6GameBirdZone>();
    Y6SpawnPointLevel level;
    level.heroBeacons = {kBeacon0, kNoBeacon, kBeacon2};
    // The two starts differ in the values compared below, so an exchange of them would show. The
    // value -70000 does not fit into 16 bits and so needs the full signed 32-bit field.
    level.starts = {{1, 2, -70000, 3}, {4, 5, 6, 7}};
    level.cameraTarget = Ref(pTarget);
    level.extra = 0x5A;
    // The spawn point is made without the flag, so a load of kind 0 reads the definition, with
    // sector 2 and the spawn flag, and then the entries.
    ASSERT_TRUE(Load(pSpawn, Chain({Y6SpawnPointDefinition(0, kNoRef, 2, 1), Y6SpawnPointEntries(level)}), 0))
        << LastRecordError();
    EXPECT_TRUE(pSpawn->HasSpawnFlag());
    EXPECT_EQ(pSpawn->m_i32Sector, 2);
    EXPECT_EQ(pSpawn->m_HeroStarts[0].m_ui8Value0, 1);
    EXPECT_EQ(pSpawn->m_HeroStarts[0].m_i32Value, -70000);
    EXPECT_EQ(pSpawn->m_HeroStarts[0].m_ui8Value2, 3);
    EXPECT_EQ(pSpawn->m_HeroStarts[1].m_ui8Value1, 5);
    EXPECT_EQ(pSpawn->m_HeroStarts[1].m_ui8Value2, 7);
    EXPECT_EQ(pSpawn->m_pCameraTarget, pTarget);
    EXPECT_EQ(pSpawn->GetCameraTarget(), pTarget);
    EXPECT_EQ(pSpawn->m_ui8ExtraByte, 0x5A);

    // A new level part forgets the camera target.
    pSpawn->ResetLevelPart();
    EXPECT_EQ(pSpawn->m_pCameraTarget, nullptr);
}

TEST_F(GameStructure, SpawnPointRefusesMoreThanThreeHeroStarts) {
    auto* pSpawn = Make<CKY6GameSpawnPoint>(1);
    // Fills the starts with a value the record does not contain, so that a partial read before the
    // refusal would be seen.
    for (auto& start : pSpawn->m_HeroStarts) start.m_i32Value = 42;
    Y6SpawnPointLevel level;
    level.heroBeacons = {kBeacon0, kBeacon1, kBeacon2};
    // Four starts for three heroes. The beacons in this record are valid, which makes the check
    // for empty beacons below meaningful: a refused record must not leave even its good part
    // behind.
    level.starts = {{9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}};
    EXPECT_FALSE(Load(pSpawn, Y6SpawnPointEntries(level), 0));
    EXPECT_TRUE(Refused("spawn point")) << LastRecordError();
    for (const auto& start : pSpawn->m_HeroStarts) EXPECT_EQ(start.m_i32Value, 42);
    for (const auto& beacon : pSpawn->m_HeroBeacons) EXPECT_TRUE(beacon.IsNone());
    // No beacon was taken over, so there is no place to start from and the answer is null.
    EXPECT_EQ(pSpawn->GetHeroStart(0), nullptr);
}

TEST_F(GameStructure, HeroStartComesFromTheBeaconsPlaceAndAngle) {
    auto* pSpawn = Make<CKY6GameSpawnPoint>(1);
    Y6SpawnPointLevel level;
    level.heroBeacons = {kBeacon0, kNoBeacon, BeaconWords{0, 0, 0, 9}};
    level.starts = {{0, 0, 11, 0}};
    ASSERT_TRUE(Load(pSpawn, Y6SpawnPointEntries(level), 0));
    // Works out position and direction from the beacon and stores them next to the values read
    // from the level file, which is why the 11 must still be there afterwards.
    const CKY6GameSpawnPoint::SHeroStart* pStart = pSpawn->GetHeroStart(0);
    ASSERT_NE(pStart, nullptr);
    EXPECT_NEAR(pStart->m_Position.x, 1.5f, 1e-5f);
    EXPECT_NEAR(pStart->m_Position.y, 2.0f, 1e-5f);
    EXPECT_NEAR(pStart->m_Position.z, -3.0f, 1e-5f);
    // Angle byte 64: a quarter turn from z toward x.
    EXPECT_NEAR(pStart->m_Direction.x, 1.0f, 1e-5f);
    // The direction lies flat, so y can be compared exactly. The others come from rounded angle
    // arithmetic: 64 of 256 steps is a quarter turn, with sine 1 for x and cosine close to 0 for
    // z.
    EXPECT_EQ(pStart->m_Direction.y, 0.0f);
    EXPECT_NEAR(pStart->m_Direction.z, 0.0f, 1e-5f);
    EXPECT_EQ(pStart->m_i32Value, 11) << "the level file's values stay";
    EXPECT_EQ(pSpawn->GetHeroStart(1), nullptr) << "no beacon";
    EXPECT_EQ(pSpawn->GetHeroStart(2), nullptr) << "a beacon past the set";
    EXPECT_EQ(pSpawn->GetHeroStart(3), nullptr) << "no such hero";
}

// A hero group whose event mode the test switches between cases through a plain field.
class ContestGroup : public FakeHeroGroup {
public:
    bool IsEventMode() override { return m_bEventMode; }
    bool m_bEventMode = false;
};

TEST_F(GameStructure, TheGameManagersSpawnRecordMapsTheHeroByItsPlayerInEventMode) {
    auto* pSpawn = Make<CKY6GameSpawnPoint>(1);
    Y6SpawnPointLevel level;
    // The beacons are in reverse order, so start 0 lies at beacon 2, at (5, 0, 5), and start 2 at
    // beacon 0, at (1.5, 2, -3). Mistaking a start's number for a beacon's would give the wrong
    // place.
    level.heroBeacons = {kBeacon2, kBeacon1, kBeacon0};
    level.starts = {{0, 0, 10, 0}, {0, 0, 11, 0}, {0, 0, 12, 0}};
    ASSERT_TRUE(Load(pSpawn, Y6SpawnPointEntries(level), 0));
    auto* pStructure = Make<CKY6GameStructure>();
    auto* pGame = Make<CKY6GameManager>();
    ContestGroup group;
    pGame->m_pHeroGroup = &group;
    // Player 0 plays hero 4 and player 1 hero 7. Neither number is a valid start, so in event mode
    // the manager must go from hero to player to start: hero 7 is player 1 and gets start 1 with
    // the value 11.
    pGame->m_ui8HeroOfPlayer[0] = 4;
    pGame->m_ui8HeroOfPlayer[1] = 7;
    // The record depends on a chain of structure, current spawn point and start. Each missing link
    // has to give null, and the test adds them one at a time.
    EXPECT_EQ(pGame->GetSpawnRecord(0), nullptr) << "no game structure";
    pGame->m_pGameStructure = pStructure;
    EXPECT_EQ(pGame->GetSpawnRecord(0), nullptr) << "no current spawn point";
    pStructure->SetCurrentSpawnPoint(pSpawn);

    struct Case {
        bool eventMode, twoPlayers;
        int hero;
        bool found;
        CVector3 position;
        int32_t value;
        uint8_t playerHero, index;  // event mode only
    } cases[] = {
        // Event mode: the hero of player 0 starts at start 0, player 1's at 1, any other at 2.
        {true, false, 4, true, {5, 0, 5}, 10, 4, 0},
        {true, true, 7, true, {0, 0, 0}, 11, 7, 1},
        {true, false, 7, true, {0, 0, 0}, 11, 4, 1},  // one player: the record names player 0's hero
        {true, true, 2, true, {1.5f, 2, -3}, 12, 4, 2},
        // Outside event mode the hero's own start.
        {false, true, 2, true, {1.5f, 2, -3}, 12, 0, 0},
        {false, false, 0, true, {5, 0, 5}, 10, 0, 0},
        {false, false, 7, false, {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "hero " << c.hero << (c.eventMode ? " in event mode" : ""));
        group.m_bEventMode = c.eventMode;
        pGame->m_bTwoPlayers = c.twoPlayers ? 1 : 0;
        // Clears the kept record, so that values from the case before cannot pass for those of
        // this one.
        pGame->m_SpawnRecord = CKY6GameManager::SSpawnRecord{};
        const CKY6GameManager::SHeroStart* pStart = pGame->GetSpawnRecord(c.hero);
        EXPECT_EQ(pStart != nullptr, c.found);
        // Null is the right answer for hero 7 outside event mode, where the hero's number is the
        // start's index and there are just three. Whether null was expected has been checked
        // above.
        if (!pStart) continue;
        EXPECT_NEAR(pStart->m_Position.x, c.position.x, 1e-5f);
        EXPECT_NEAR(pStart->m_Position.y, c.position.y, 1e-5f);
        EXPECT_NEAR(pStart->m_Position.z, c.position.z, 1e-5f);
        EXPECT_EQ(pStart->m_i32Value, c.value);
        if (c.eventMode) {
            // In event mode the pointer leads to the manager's single record, so the next such
            // call overwrites it; a caller that needs the values longer has to copy them.
            EXPECT_EQ(pStart, &pGame->m_SpawnRecord) << "a copy the manager keeps";
            EXPECT_EQ(pGame->m_SpawnRecord.m_ui8PlayerHero, c.playerHero);
            EXPECT_EQ(pGame->m_SpawnRecord.m_ui8Index, c.index);
        } else {
            EXPECT_EQ(pStart, &pSpawn->m_HeroStarts[c.hero]) << "the spawn point's own record";
        }
    }
    // The group is a local that ends with this function, and the structure was made before the
    // manager and is destroyed before it. Both links are cleared so that the manager holds no
    // stale pointer when TearDown destroys it.
    pGame->m_pHeroGroup = nullptr;
    pGame->m_pGameStructure = nullptr;
}

}  // namespace structuretest
