// The beacon service: set queries by kind, beacon handles and iteration, state bits kept
// across sectors and in the saved game, the kind cycle, and refusals of bad records.
#include <gtest/gtest.h>

#include <cstring>

#include "gameplay/BeaconWorld.h"
#include "core/io/CKMemoryStream.h"
#include "core/memory/CKMemoryManager.h"
#include "core/runtime/CoreUtilities.h"
#include "core/structure/CKGameSpawnPoint.h"
#include "gameplay/beacons/CKMarkerBeacon.h"

namespace beaconworld {
namespace {

using testdata::BeaconAt;
using testdata::BeaconKluster;
using testdata::BeaconKlusterSpec;
using testdata::BeaconServiceSpec;
using testdata::BeaconSet;
using testdata::BeaconSetSpec;

// Builds a small world of sectors, containers and beacon sets from specs, then checks what the
// service answers and what it keeps. A kind is looked up in the service's table, which gives the
// slot its set has in every container; a handle names a beacon by sector, container, slot and
// index. The later tests follow state bits from a live sector to its saved copy, on into the saved
// game and back. Handlers log the messages they get, so tests can check the order of events too.
constexpr uint8_t kCoin = 7, kCage = 9, kNoSets = 11;

// A container at (x, 0, 0) holding one coin set at kind-map index 0.
BeaconKlusterSpec CoinBox(float a_fX, float a_fRadius = 1.0f, size_t a_Beacons = 1) {
    // Each beacon's z equals its index in the set, so a test can tell from a position which beacon
    // it got.
    std::vector<testdata::BeaconSpec> beacons;
    for (size_t i = 0; i < a_Beacons; ++i) beacons.push_back(BeaconAt(a_fX, 0, static_cast<float>(i)));
    return BeaconKluster({a_fX, 0, 0}, a_fRadius, {BeaconSet(kCoin, beacons)});
}

BeaconServiceSpec CoinService(bool a_bKeep = false) {
    BeaconServiceSpec spec;
    // The fields are the kind, its slot in the containers, whether its states are kept, and the
    // reference of its handler.
    spec.kinds = {{kCoin, 0, a_bKeep, testdata::kNoRef}};
    return spec;
}

std::vector<uint8_t> SaveKind4(CKSrvBeacon* a_pService) {
    CKMemoryBuffer buffer;
    EXPECT_TRUE(buffer.Create(16, 32));
    CKMemoryStream writer;
    writer.SetAccess(CKStream::ACCESS_WRITE);
    EXPECT_TRUE(writer.Open(&buffer, 0, 0));
    // The 4 selects the saved-game form of the record; the tests load the bytes back with the same
    // number.
    EXPECT_EQ(a_pService->Save(&writer, 4), 1);
    writer.Close();
    return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

TEST_F(BeaconWorld, SectorSetsListTheContainersOfAKindInReverseOrder) {
    BeaconServiceSpec spec;
    // Slot 0xFF marks a kind that is in the table but has no sets in the containers.
    spec.kinds = {{kCoin, 0, false}, {kCage, 1, false}, {kNoSets, 0xFF, false}};
    BeaconKlusterSpec both = BeaconKluster({0, 0, 0}, 1, {BeaconSet(kCoin, {BeaconAt(1, 0, 0)}),
                                                          BeaconSet(kCage, {BeaconAt(2, 0, 0)})});
    BeaconKlusterSpec coinOnly = BeaconKluster({5, 0, 0}, 1, {BeaconSet(kCoin, {BeaconAt(3, 0, 0)})});
    BeaconKlusterSpec cageOnly = both;
    // Emptying slot 0 does not move the cage set: it stays at slot 1, the slot its kind maps to.
    cageOnly.slots[0].reset();
    auto k = Build(spec, {{both, coinOnly, cageOnly}});

    EXPECT_EQ(SetsOf(m_pService->GetSectorSets(kCoin, 0)), (std::vector<CKBeaconSet*>{k[1]->GetSet(0), k[0]->GetSet(0)}));
    EXPECT_EQ(SetsOf(m_pService->GetSectorSets(kCage, 0)), (std::vector<CKBeaconSet*>{k[2]->GetSet(1), k[0]->GetSet(1)}));
    EXPECT_TRUE(SetsOf(m_pService->GetSectorSets(kNoSets, 0)).empty()) << "kind-map index 255";
    EXPECT_TRUE(SetsOf(m_pService->GetSectorSets(99, 0)).empty()) << "a kind not in the table";
    EXPECT_TRUE(SetsOf(m_pService->GetSectorSets(kCoin, 1)).empty()) << "a sector without containers";
    // The pointer starts non-null so that the null checked below shows that QuerySets resets the
    // rejected list even when it finds nothing.
    CKBeaconSet* pRejected = k[0]->GetSet(0);
    EXPECT_EQ(m_pService->QuerySets(kNoSets, 7, &pRejected, nullptr), nullptr);
    EXPECT_EQ(pRejected, nullptr);

    CKBeaconSet* pList = m_pService->GetSectorSets(kCoin, 0);
    // PopSet takes the head off and moves the caller's pointer to the next set, so the loop of a
    // caller ends on null.
    EXPECT_EQ(CKSrvBeacon::PopSet(&pList), k[1]->GetSet(0));
    EXPECT_EQ(CKSrvBeacon::PopSet(&pList), k[0]->GetSet(0));
    EXPECT_EQ(CKSrvBeacon::PopSet(&pList), nullptr);
}

TEST_F(BeaconWorld, QueriesKeepTheSetsInViewNearestFirstAndCollectTheOthers) {
    // The fake view ends at x = 10, so the sets at 20 and 30 fall outside it.
    m_Camera.m_fViewLimitX = 10.0f;
    m_Camera.m_Reference = {0, 0, 0};
    // Tested in this order: 5, 2, out at 20, 8, out at 30, and -2 (as near as 2).
    auto k = Build(CoinService(), {{CoinBox(5), CoinBox(2), CoinBox(20), CoinBox(8), CoinBox(30), CoinBox(-2)}});
    auto set = [&](size_t i) { return k[i]->GetSet(0); };

    // Flag 2 sorts by distance, while 1 and 4 together apply the view test and collect what fails
    // it; 7 is all three. With no point given, distances are taken from the camera's reference, so
    // the order is -2, 2, 5, 8.
    CKBeaconSet* pRejected = nullptr;
    EXPECT_EQ(SetsOf(m_pService->QuerySets(kCoin, 7, &pRejected, nullptr)),
              (std::vector<CKBeaconSet*>{set(5), set(1), set(0), set(3)}))
        << "nearest first; of two at the same distance the last tested comes first";
    EXPECT_EQ(SetsOf(pRejected), (std::vector<CKBeaconSet*>{set(4), set(2)})) << "unsorted: each new one at the head";
    EXPECT_EQ(m_Camera.m_i32LastPlane, 5) << "all six view planes";

    EXPECT_EQ(SetsOf(m_pService->QuerySets(kCoin, 0xF, &pRejected, nullptr)).size(), 4u);
    EXPECT_EQ(SetsOf(pRejected), (std::vector<CKBeaconSet*>{set(2), set(4)})) << "flag 8 sorts the rejected too";

    // Without the view test the sets at 20 and 30 are listed as well, in the reverse of the order
    // they are walked. The rejected list left by the last query must come back empty.
    EXPECT_EQ(SetsOf(m_pService->QuerySets(kCoin, 0, &pRejected, nullptr)),
              (std::vector<CKBeaconSet*>{set(5), set(4), set(3), set(2), set(1), set(0)}))
        << "flags 0: every set of the kind, unsorted";
    EXPECT_EQ(pRejected, nullptr);

    // From x = 31 the set at 30 is nearest, while from the camera it would be the farthest. Flag 2
    // alone sorts without a view test, or that set would be missing.
    const CVector3 farRight{31, 0, 0};
    EXPECT_EQ(SetsOf(m_pService->QuerySets(kCoin, 2, nullptr, &farRight)).front(), set(4)) << "the given point";
    EXPECT_EQ(SetsOf(m_pService->QuerySets(kCoin, 1 | 4, nullptr, nullptr)).size(), 4u) << "no rejected list asked";
}

TEST_F(BeaconWorld, QueriesWalkOnlyTheActiveSectors) {
    // All three sectors hold a coin set, so the single answer shows that the query skips sectors
    // that are not active.
    auto k = Build(CoinService(), {{CoinBox(1)}, {CoinBox(2)}, {CoinBox(3)}});
    EXPECT_EQ(SetsOf(m_pService->QuerySets(kCoin, 0, nullptr, nullptr)), (std::vector<CKBeaconSet*>{k[0]->GetSet(0)}))
        << "sector 0 only: no streamed sector is current";
}

TEST_F(BeaconWorld, NextBeaconWalksTheSetAndNamesEachBeacon) {
    auto k = Build(CoinService(), {{CoinBox(0), CoinBox(4, 1, 5)}});
    CKBeaconSet* pSet = k[1]->GetSet(0);
    ASSERT_NE(pSet, nullptr);
    CKBeaconIterator it;
    // A fresh iterator stands before the first beacon: the first NextBeacon gives position 0, and
    // three more give position 3.
    CKBeaconSet::InitIterator(pSet, &it);
    CKBeaconHandle handle;
    uint8_t* pBeacon = nullptr;
    CKBeaconSet::NextBeacon(pSet, &handle, &it, &pBeacon);
    EXPECT_EQ(it.m_i32Position, 0);
    EXPECT_EQ(pBeacon, pSet->m_pData);
    for (int i = 0; i < 3; ++i) CKBeaconSet::NextBeacon(pSet, &handle, &it, &pBeacon);
    EXPECT_EQ(it.m_i32Position, 3);
    // The parts are sector 0, container 1, slot 0 and beacon 3.
    EXPECT_EQ(handle, (CKBeaconHandle{0, 1, 0, 3}));
    float x, y, z;
    CKBeaconSet::GetBeaconPosition(pBeacon, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, 4.0f);
    EXPECT_FLOAT_EQ(z, 3.0f);

    EXPECT_EQ(m_pService->GetBeaconRecord(handle), pBeacon) << "the handle finds the same record";
    EXPECT_EQ(CKBeaconSet::GetBeacon(pSet, 3), pBeacon);
    EXPECT_EQ(CKBeaconSet::GetBeacon(pSet, 5), nullptr) << "past the count";
    EXPECT_EQ(CKBeaconSet::GetBeacon(nullptr, 0), nullptr);

    CKBeaconSectorRecord* pRecord = nullptr;
    CKBeaconSet* pFound = nullptr;
    // Sector 1 has no containers, so the lookup fails and clears both outputs.
    const CKBeaconHandle inEmptySector{1, 0, 0, 0};
    EXPECT_FALSE(m_pService->GetBeacon(&inEmptySector, &pRecord, &pFound));
    EXPECT_EQ(pRecord, nullptr);
    EXPECT_EQ(pFound, nullptr);
    // The container exists but has no set at slot 3. The lookup still answers true and gives the
    // sector record, so a caller must check the set pointer as well as the result.
    const CKBeaconHandle noSetThere{0, 1, 3, 0};
    EXPECT_TRUE(m_pService->GetBeacon(&noSetThere, &pRecord, &pFound));
    EXPECT_EQ(pRecord, m_pService->GetSectorRecord(0));
    EXPECT_EQ(pFound, nullptr);
}

TEST_F(BeaconWorld, ASpawnPointStandsOnTheBeaconItNames) {
    Build(CoinService(), {{CoinBox(0), CoinBox(4, 1, 3)}});
    CKGameSpawnPoint spawn;
    // The four numbers follow the order of a beacon handle: sector 0, container 1, slot 0, beacon
    // 2. That beacon stands at x = 4, z = 2.
    const uint16_t aui16Handle[4] = {0, 1, 0, 2};
    std::memcpy(spawn.m_aui16Beacon, aui16Handle, sizeof(aui16Handle));
    CVector3 position{9, 9, 9};
    ASSERT_TRUE(spawn.GetPosition(&position));
    EXPECT_FLOAT_EQ(position.x, 4.0f);
    EXPECT_FLOAT_EQ(position.z, 2.0f);
    // The set has three beacons, so index 3 is the first one past its end.
    spawn.m_aui16Beacon[3] = 3;
    EXPECT_FALSE(spawn.GetPosition(&position)) << "past the set's count";
    spawn.m_aui16Beacon[0] = 1;
    EXPECT_FALSE(spawn.GetPosition(&position)) << "a sector without containers";
}

// Sector 1 holds a kept kind (two bits per beacon from bit 0) and a kind that is not
// kept (one bit per beacon from bit 8); 12 state bits.
class KeptStates : public BeaconWorld {
protected:
    void SetUp() override {
        BeaconWorld::SetUp();
        // The handler has to exist before the spec is filled, since the coin kind's entry refers
        // to it.
        m_pHandler = NewHandler();
        BeaconServiceSpec spec;
        spec.kinds = {{kCoin, 0, true, Ref(m_pHandler)}, {kCage, 1, false, testdata::kNoRef}};
        BeaconSetSpec coins = BeaconSet(kCoin, {BeaconAt(0, 0, 0), BeaconAt(1, 0, 0), BeaconAt(2, 0, 0)});
        // Three coins of two bits take bits 0 to 5.
        coins.bitsPerBeacon = 2;
        BeaconSetSpec cages = BeaconSet(kCage, {BeaconAt(3, 0, 0), BeaconAt(4, 0, 0)});
        // The cages take bits 8 and 9, in the second byte, so coins and cages can be changed apart
        // from each other.
        cages.firstStateBit = 8;
        spec.sectors.resize(kSectors);
        spec.sectors[1].stateBits.assign(12, false);
        spec.sectors[2].stateBits.assign(12, false);
        Build(spec, {{}, {BeaconKluster({0, 0, 0}, 1, {coins, cages})}, {BeaconKluster({0, 0, 0}, 1, {coins})}});
    }
    // The sector argument replaces the one in each handle. Every bit set here has to be accepted,
    // or the test fails.
    void SetBits(int16_t a_i16Sector, std::initializer_list<std::pair<CKBeaconHandle, uint32_t>> a_Bits) {
        for (const auto& [handle, bit] : a_Bits) {
            CKBeaconHandle h = handle;
            h.m_ui16Sector = static_cast<uint16_t>(a_i16Sector);
            EXPECT_TRUE(m_pService->SetStateBit(h, bit, true));
        }
    }
    uint16_t Bits(int32_t a_i32Sector) {
        const CKBeaconSectorRecord* pRecord = m_pService->GetSectorRecord(a_i32Sector);
        // The low byte holds bits 0 to 7 and the second byte the rest, so bit n of the result is
        // state bit n of the sector.
        return static_cast<uint16_t>(pRecord->m_pStateBits[0] | (pRecord->m_pStateBits[1] << 8));
    }
    LoggingHandler* m_pHandler = nullptr;
};

TEST_F(KeptStates, StateBitsAreAddressedByHandleAndBitWithinTheBeacon) {
    // A bit's place is the set's first bit + index * bits per beacon + bit: coin 1, bit 1 gives 0
    // + 1 * 2 + 1 = 3, and cage 1, bit 0 gives 8 + 1 = 9.
    SetBits(1, {{{1, 0, 0, 1}, 1}, {{1, 0, 1, 1}, 0}});
    EXPECT_EQ(Bits(1), (1u << 3) | (1u << 9));
    // The bits come back shifted down to the beacon's own, so bit 1 of the coin reads as 2 and not
    // as its place in the sector.
    EXPECT_EQ(m_pService->GetStateBits({1, 0, 0, 1}), 2u);
    EXPECT_TRUE(m_pService->GetStateBit({1, 0, 1, 1}, 0));
    // Each refusal below must leave the sector's bits as they were, which the last check confirms.
    EXPECT_FALSE(m_pService->SetStateBit({1, 0, 1, 1}, 1, true)) << "a cage has one bit";
    EXPECT_FALSE(m_pService->SetStateBit({1, 0, 0, 3}, 0, true)) << "past the set's count";
    EXPECT_FALSE(m_pService->SetStateBit({1, 4, 0, 0}, 0, true)) << "no such container";
    EXPECT_EQ(Bits(1), (1u << 3) | (1u << 9));
}

TEST_F(KeptStates, LeavingASectorKeepsTheKeptKindsAndComingBackRestoresThem) {
    m_Sectors[1]->m_ui16Flags |= CKSrvBeacon::kKeepStatesBit;
    // These are bits 0, 5 and 8, so the sector reads 0x121 before it is left.
    SetBits(1, {{{1, 0, 0, 0}, 0}, {{1, 0, 0, 2}, 1}, {{1, 0, 1, 0}, 0}});
    const uint16_t ui16Before = Bits(1);
    m_pService->DeactivateIf(1);
    EXPECT_EQ(m_pService->GetSectorRecord(1)->m_ui32SavedBitCount, 6u) << "three coins of two bits";
    // The live bits are changed after the save: the coins are wiped and the cage byte is set to
    // 0xF. Restoring must then give 0x21 for the coins and leave 0xF00, so 0xF21 in all.
    m_pService->GetSectorRecord(1)->m_pStateBits[0] = 0;
    m_pService->GetSectorRecord(1)->m_pStateBits[1] = 0xF;

    m_Sectors[1]->m_ui16Flags |= CKSrvBeacon::kRestoreBit;
    m_pService->ActivateIf(1);
    EXPECT_EQ(Bits(1), (ui16Before & 0x3F) | 0xF00) << "the coins come back; the cages keep what they have";
    // Each entry is a message and kind * 256 + sector, here 7 * 256 + 1. The first was sent on
    // leaving and the second on the restoring return; the cages have no handler and add nothing.
    EXPECT_EQ(m_pHandler->m_Log, (std::vector<std::pair<uint16_t, uint32_t>>{{0x1004, kCoin * 256u + 1},
                                                                             {0x1002, kCoin * 256u + 1}}));

    m_pHandler->m_Log.clear();
    // This assignment also drops the restore flag, so the kind gets a different message from the
    // one sent after a restore.
    m_Sectors[1]->m_ui16Flags = CKSrvBeacon::kKeepStatesBit | CKSrvBeacon::kNotifyBit;
    m_pService->ActivateIf(1);
    EXPECT_EQ(m_pHandler->m_Log, (std::vector<std::pair<uint16_t, uint32_t>>{{0x1003, kCoin * 256u + 1}}));
}

TEST_F(KeptStates, OnlySectorsWithTheKeepFlagSaveAndSectorZeroOnlyWithTheGame) {
    m_Sectors[2]->m_ui16Flags &= static_cast<uint16_t>(~CKSrvBeacon::kKeepStatesBit);
    m_pService->DeactivateIf(2);
    EXPECT_EQ(m_pService->GetSectorRecord(2)->m_pSavedBits, nullptr);
    EXPECT_EQ(m_pHandler->m_Log, (std::vector<std::pair<uint16_t, uint32_t>>{{0x1004, kCoin * 256u + 2}}))
        << "the sector is still announced as left";

    // Sector 0 keeps states (it is active); give it a kept set through sector 1's containers.
    CKBeaconSectorRecord* pZero = m_pService->GetSectorRecord(0);
    CKBeaconSectorRecord* pOne = m_pService->GetSectorRecord(1);
    pZero->m_ppContainers = static_cast<CKBeaconKluster**>(MemCalloc(1, sizeof(CKBeaconKluster*)));
    // Sector 0 borrows sector 1's container for this test, and with it a kept set of three coins
    // at two bits each, which is where the 6 saved bits below come from.
    pZero->m_ppContainers[0] = pOne->m_ppContainers[0];
    pZero->m_ui32ContainerCount = 1;
    m_pService->DeactivateIf(0);
    EXPECT_EQ(pZero->m_pSavedBits, nullptr) << "leaving sector 0 saves nothing";
    SaveKind4(m_pService);
    EXPECT_EQ(pZero->m_ui32SavedBitCount, 6u) << "saving the game does";
}

TEST_F(KeptStates, TheSavedGameBringsBackExactlyTheBitsOfTheSectorsThatHadThem) {
    m_Sectors[2]->m_ui16Flags |= CKSrvBeacon::kKeepStatesBit;
    // Coin 0, bit 1 and coin 2, bit 0 are bits 1 and 4, which make the byte 0x12.
    SetBits(2, {{{2, 0, 0, 0}, 1}, {{2, 0, 0, 2}, 0}});
    m_pService->DeactivateIf(2);
    const std::vector<uint8_t> saved = SaveKind4(m_pService);
    // Sector 0: none; sector 1: none; sector 2: 6 bits in one byte.
    EXPECT_EQ(saved, (std::vector<uint8_t>{0, 0, 1, 6, 0, 0, 0, 0x12}));

    // Stopping drops the saved bits, so whatever is restored later can only come from the loaded
    // record.
    m_pService->StopRunning();
    EXPECT_EQ(m_pService->GetSectorRecord(2)->m_pSavedBits, nullptr);
    ASSERT_TRUE(scenetest::LoadRecord(m_pService, saved, nullptr, 4));
    // 0xC0 sets bits 6 and 7, just past the six kept ones. The restore must merge at bit level to
    // give 0xD2; copying the whole byte would lose them.
    m_pService->GetSectorRecord(2)->m_pStateBits[0] = 0xC0;
    m_Sectors[2]->m_ui16Flags |= CKSrvBeacon::kRestoreBit;
    m_pService->ActivateIf(2);
    EXPECT_EQ(Bits(2), 0x12 | 0xC0) << "bits past the kept ones stay";
    EXPECT_EQ(Bits(1), 0) << "sector 1 had nothing saved";

    std::vector<uint8_t> cut = saved;
    cut.pop_back();
    EXPECT_FALSE(scenetest::LoadRecord(m_pService, cut, nullptr, 4));
    EXPECT_EQ(m_pService->GetSectorRecord(2)->m_pSavedBits, nullptr) << "a refused record keeps nothing";
    EXPECT_FALSE(scenetest::LoadRecord(m_pService, {0, 0, 1, 0, 0, 0, 0}, nullptr, 4)) << "kept bits but a count of 0";
    // Sector 0 is complete here and the data ends before sector 1, so the load must also undo a
    // sector it has already read.
    EXPECT_FALSE(scenetest::LoadRecord(m_pService, {1, 6, 0, 0, 0, 0x12}, nullptr, 4)) << "ends before sector 1's flag";
    EXPECT_EQ(m_pService->GetSectorRecord(0)->m_pSavedBits, nullptr) << "the sector read before the cut keeps nothing";
}

TEST_F(KeptStates, PlacingFromStateRestoresEveryActiveSectorAndTellsTheKinds) {
    m_pService->PlaceFromState();
    // Sector 0 is the only active one, hence a single message. The kind is told although no
    // container stands in that sector.
    EXPECT_EQ(m_pHandler->m_Log, (std::vector<std::pair<uint16_t, uint32_t>>{{0x1003, kCoin * 256u + 0}}));
}

TEST_F(BeaconWorld, TheCurrentKindCyclesThroughTheTableAndTheCycleLength) {
    BeaconServiceSpec spec;
    // The cycle is longer than the table of three kinds, so its last two steps have no kind and
    // read as 255 before it starts again at 20.
    spec.cycleLength = 5;
    spec.kinds = {{20, 0xFF, false}, {21, 0xFF, false}, {22, 0xFF, false}};
    Build(spec, {});
    m_pService->ResetToInitial();
    scenetest::TestTimer timer;
    timer.Set(0, 0.1f);
    std::vector<int> seen{m_pService->GetCurrentKind()};
    for (int i = 0; i < 5; ++i) {
        // Each update with a running timer moves the cycle on by one step.
        m_pService->Update(&timer);
        seen.push_back(m_pService->GetCurrentKind());
    }
    EXPECT_EQ(seen, (std::vector<int>{20, 21, 22, 255, 255, 20}));
    timer.Set(0, 0.1f, CKTimer::PAUSED);
    m_pService->Update(&timer);
    EXPECT_EQ(m_pService->GetCurrentKind(), 20) << "the kind stands while the timer does not run";
}

TEST_F(BeaconWorld, TheServiceReadsAndWritesTheRecordsOfItsOwnKinds) {
    BeaconServiceSpec spec;
    spec.kinds = {{5, 0, false}, {39, 1, false}};
    BeaconKlusterSpec box = BeaconKluster({0, 0, 0}, 1, {BeaconSet(5, {BeaconAt(1, 2, 3, 4, 5), BeaconAt(6, 7, 8)}),
                                                         BeaconSet(39, {BeaconAt(-1, -2, -3, 9, 10)})});
    // The service itself is made the handler of both sets, so it has to read the records of kinds
    // 5 and 39 on its own.
    for (auto& slot : box.slots) slot->handler = m_i32ServiceRef;
    auto k = Build(spec, {{box}});
    CKBeaconSet* pFives = k[0]->GetSet(0);
    CKBeaconSet* pNines = k[0]->GetSet(1);
    ASSERT_NE(pFives, nullptr);
    ASSERT_NE(pNines, nullptr);
    int16_t ai16[3];
    std::memcpy(ai16, CKBeaconSet::GetBeacon(pFives, 1), 6);
    // Coordinates are stored as 16-bit integers in tenths: z = 8 becomes 80, and x = -1 below
    // becomes -10.
    EXPECT_EQ(ai16[2], 80);
    std::memcpy(ai16, CKBeaconSet::GetBeacon(pNines, 0), 6);
    EXPECT_EQ(ai16[0], -10);
    // The three coordinates fill bytes 0 to 5; the last byte of the record holds the last value
    // given to BeaconAt.
    EXPECT_EQ(CKBeaconSet::GetBeacon(pNines, 0)[7], 10);

    for (CKBeaconSet* pSet : {pFives, pNines}) {
        CKMemoryBuffer buffer;
        ASSERT_TRUE(buffer.Create(16, 32));
        CKMemoryStream writer;
        writer.SetAccess(CKStream::ACCESS_WRITE);
        ASSERT_TRUE(writer.Open(&buffer, 0, 0));
        CKBeaconTransfer transfer{&writer, pSet, pSet->m_ui32Count, {}, pSet->m_ui8Kind};
        // The iterator inside the transfer has to be set up for the set before the message is
        // sent, since the transfer is created with an empty one.
        CKBeaconSet::InitIterator(pSet, &transfer.m_Iterator);
        EXPECT_EQ(m_pService->HandleMessage(CKSrvBeacon::kWriteRecords, &transfer), 0);
        writer.Close();
        // Writing must give back the loaded bytes unchanged, eight for each beacon.
        EXPECT_EQ(std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetSize()),
                  std::vector<uint8_t>(pSet->m_pData, pSet->m_pData + pSet->m_ui32Count * 8));
    }
    // A message the service does not handle itself answers 1, while the handled write above
    // answers 0.
    EXPECT_EQ(m_pService->HandleMessage(0x1002, nullptr), 1);
}

TEST_F(BeaconWorld, BadRecordsAreRefusedWithoutWritingPastTheArenas) {
    struct Case {
        const char* what;
        // Each case spoils one thing in specs that would otherwise load.
        std::function<void(BeaconServiceSpec&, BeaconKlusterSpec&)> spoil;
        // Tells which load must fail: the service's own record, or the container's after the
        // service was accepted.
        bool serviceFails;
    };
    const Case cases[] = {
        {"more kinds than the record holds", [](auto& s, auto&) { s.kindCount = 1000000; }, true},
        {"more sector records than the record holds", [](auto& s, auto&) { s.sectorCount = 0x7FFFFFFF; }, true},
        {"more state bits than the record holds", [](auto& s, auto&) { s.sectors[1].stateBitCount = 4000; }, true},
        {"a set arena larger than a sector may ask",
         [](auto& s, auto&) { s.sectors[2].setCount = 0x40000000; }, true},
        {"a container reference to something else", [](auto& s, auto&) { s.sectors[1].containers = {0}; }, true},
        {"a set arena too small for the container", [](auto& s, auto&) { s.sectors[0].setCount = 1; }, false},
        {"a map pool too small for the container", [](auto& s, auto&) { s.sectors[0].mapBytes = 1; }, false},
        {"a data pool too small for the records", [](auto& s, auto&) { s.sectors[0].dataBytes = 8; }, false},
        {"a count past the end of the stream", [](auto&, auto& k) { k.slots[1]->count = 5000; }, false},
        {"more slots than the record holds", [](auto&, auto& k) { k.slotCount = 60000; }, false},
        {"kind 5 records smaller than 8 bytes",
         [this](auto&, auto& k) {
             // Kind 5 is read by the service, whose records take eight bytes, so a size of six
             // must be refused.
             k.slots[0]->kind = 5;
             k.slots[0]->recordSize = 6;
             k.slots[0]->handler = m_i32ServiceRef;
         },
         false},
    };
    for (const Case& c : cases) {
        BeaconServiceSpec spec = CoinService();
        spec.kinds.push_back({kCage, 1, false});
        spec.sectors.resize(kSectors);
        BeaconKlusterSpec box = BeaconKluster({0, 0, 0}, 1, {BeaconSet(kCoin, {BeaconAt(1, 0, 0)}, Ref(&m_Reader)),
                                                             BeaconSet(kCage, {BeaconAt(2, 0, 0), BeaconAt(3, 0, 0)},
                                                                       Ref(&m_Reader))});
        CKBeaconKluster* pKluster = NewKluster();
        // The sector's pools are sized from the unspoiled container, so spoiling has to come after
        // this line to make the two disagree.
        spec.sectors[0] = testdata::BeaconSectorFor({box}, {Ref(pKluster)});
        c.spoil(spec, box);
        // Both places an error can be reported in are cleared, so that the checks below see only
        // what this case caused.
        ClearLastRecordError();
        ClearLastKErrCode();
        const bool bService = LoadService(spec);
        EXPECT_EQ(bService, !c.serviceFails) << c.what;
        if (!bService) {
            EXPECT_NE(std::string(LastRecordError()), "") << c.what;
            EXPECT_EQ(m_pService->m_ui32KindCount, 0u) << c.what << ": nothing half-built";
            EXPECT_EQ(m_pService->m_ui32SectorCount, 0u) << c.what;
            continue;
        }
        EXPECT_FALSE(LoadKluster(pKluster, box)) << c.what;
        // A refused container may be reported through either of the two, so one of them is enough.
        EXPECT_TRUE(std::string(LastRecordError()) != "" || GetLastKErrCode() != 0) << c.what;
        // Container and service are emptied here because the next case loads the same service
        // object again.
        pKluster->Release();
        m_pService->Release();
    }
}

TEST(MarkerBeacon, ReadsItsTwoBlocksWhateverTheKind) {
    testdata::ByteWriter out;
    // The seven floats 0 to 6 fill a first block of three and a second block of four, so the last
    // entry of each block reads 2 and 6.
    for (int i = 0; i < 7; ++i) out.F32(static_cast<float>(i));
    for (int iKind : {0, 1}) {
        CKMarkerBeacon marker;
        ASSERT_TRUE(scenetest::LoadRecord(&marker, out.bytes, nullptr, iKind));
        EXPECT_EQ(marker.m_afFirst[2], 2.0f);
        EXPECT_EQ(marker.m_afSecond[3], 6.0f);
    }
    CKMarkerBeacon marker;
    // One byte short of the 28 must fail the load and not leave the last float half read.
    EXPECT_FALSE(scenetest::LoadRecord(&marker, std::vector<uint8_t>(out.bytes.begin(), out.bytes.end() - 1), nullptr));
}

}  // namespace
}  // namespace beaconworld
