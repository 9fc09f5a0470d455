// Bonuses on beacons: each frame a pool places its free bonuses on the nearest uncollected
// beacons of its kind, within its limit and radius; a hero who walks into one collects it
// and marks its beacon, which stays empty until a respawn rule or a message clears it.
#include <gtest/gtest.h>

#include <memory>

#include "gameplay/BeaconWorld.h"
#include "core/io/CKMemoryStream.h"
#include <cstring>
#include <string>
#include "support/gameplay/BonusFakes.h"

namespace bonusbeacons {

using bonustest::BonusWorld;

// The beacon kind shared by the pool, the service's kind table and the beacon set built in Make;
// Send also puts it in the high byte of its argument. All of them must agree, or the pool finds no
// spots.
constexpr uint8_t kBonusSpot = 7;
constexpr size_t kSpots = 5;

// Make builds the bonus world first and then the beacon service whose kind table refers to the
// pool, so a test calls Make before anything else. Spot i stands at x = i + 1, so Collected(2)
// asks about the bonus at x = 3.
class BonusBeacons : public beaconworld::BeaconWorld {
protected:
    // Five spots at x = 1 to 5 in one container of sector 0, and a pool of a_iBonuses.
    void Make(int a_iBonuses, uint32_t a_ui32Limit, float a_fRadius) {
        m_pWorld = std::make_unique<BonusWorld<>>(a_iBonuses);
        CKGrpBonusPool& pool = m_pWorld->m_Pool;
        pool.m_i32BeaconKind = kBonusSpot;
        pool.m_ui32PlacementLimit = a_ui32Limit;
        pool.m_fPlacementRadius = a_fRadius;
        m_pWorld->m_Cpnt.m_fHeightOffset = 0.5f;
        testdata::BeaconServiceSpec service;
        service.kinds = {{kBonusSpot, 0, false, Ref(&pool)}};
        service.sectors.resize(kSectors);
        // One state bit for each spot, all clear, so every spot starts uncollected.
        service.sectors[0].stateBits.assign(kSpots, false);
        std::vector<testdata::BeaconSpec> spots;
        for (size_t i = 0; i < kSpots; ++i) spots.push_back(testdata::BeaconAt(1.0f + i, 0, 0));
        m_Containers = Build(service, {{testdata::BeaconKluster({3, 0, 0}, 5, {testdata::BeaconSet(kBonusSpot, spots)})}});
    }
    // Tests that try several set-ups call TearDown and SetUp by hand at the end of each loop pass,
    // so this must leave the fixture ready for another Make.
    void TearDown() override {
        m_pWorld.reset();
        BeaconWorld::TearDown();
    }
    CKGrpBonusPool& Pool() { return m_pWorld->m_Pool; }
    // The x of each bonus placed this frame, in placement order.
    std::vector<float> PlacedAt() {
        // New bonuses go to the head of the placed list, so walking it meets the last one first.
        // Inserting each x at the front turns 5, 4, 3, 2, 1 back into 1, 2, 3, 4, 5.
        std::vector<float> xs;
        for (CKHkBonusBase* p = Pool().m_pPlaced; p; p = p->m_pPoolLink)
            xs.insert(xs.begin(), BonusWorld<>::PositionOf(static_cast<CKHkBasicBonus*>(p)).x);
        return xs;
    }
    bool Collected(uint16_t a_ui16Spot) {
        return m_pService->GetStateBit(CKBeaconHandle{0, 0, 0, a_ui16Spot}, 0);
    }
    // The sector messages take a number in place of a pointer: the beacon kind in the high byte
    // and the sector in the low one. Kind 7 and sector 1 give 7 * 256 + 1 = 1793; nothing is ever
    // read through that address.
    void Send(uint16_t a_ui16Message, uint32_t a_ui32Sector = 0) {
        Pool().HandleMessage(a_ui16Message, reinterpret_cast<void*>(uintptr_t{kBonusSpot * 256u + a_ui32Sector}));
    }

    std::unique_ptr<BonusWorld<>> m_pWorld;
    std::vector<CKBeaconKluster*> m_Containers;
};

TEST_F(BonusBeacons, APoolPlacesUpToItsLimitWithinItsRadiusWhileItHasFreeBonuses) {
    struct Case {
        const char* name;
        int bonuses;
        uint32_t limit;
        float radius;
        std::vector<float> placed;
    };
    // Each row lets a different bound decide: the five spots, the limit, the radius or the free
    // bonuses. A negative radius switches the distance test off. The test is strict: 3.5 admits
    // the spot at x = 3, while exactly 3 leaves it out.
    const Case cases[] = {{"no radius", 8, 10, -1.0f, {1, 2, 3, 4, 5}},
                          {"limit 2", 8, 2, -1.0f, {1, 2}},
                          {"radius 3.5", 8, 10, 3.5f, {1, 2, 3}},
                          {"radius exactly 3", 8, 10, 3.0f, {1, 2}},
                          {"three free bonuses", 3, 10, -1.0f, {1, 2, 3}}};
    for (const Case& c : cases) {
        Make(c.bonuses, c.limit, c.radius);
        // Placement is worked out anew each frame, so repeated steps must give the same spots and
        // must not use up further bonuses.
        for (int frame = 0; frame < 3; ++frame) {
            m_pWorld->Step(0.1f);
            EXPECT_EQ(PlacedAt(), c.placed) << c.name << ", frame " << frame;
        }
        // The head of the list is the bonus placed last. Its beacon has y = 0, so the 0.5 checked
        // below comes wholly from the component's height offset.
        CKHkBasicBonus* pFirst = static_cast<CKHkBasicBonus*>(Pool().m_pPlaced);
        ASSERT_NE(pFirst, nullptr) << c.name;
        EXPECT_EQ(BonusWorld<>::PositionOf(pFirst).y, 0.5f) << c.name << ": the hover height above the beacon";
        EXPECT_TRUE(pFirst->m_ui32Flags & CKHkBasicBonus::kPlacedBit) << c.name;
        // No bonus may be lost or be on both lists: with 8 bonuses and 5 placed, the free list
        // must hold the other 3.
        EXPECT_EQ(CKGrpBonusPool::CountList(Pool().m_pFree) + c.placed.size(), static_cast<size_t>(c.bonuses));
        TearDown();
        SetUp();
    }
}

TEST_F(BonusBeacons, ADisabledPoolPlacesNothing) {
    Make(8, 10, -1.0f);
    uint8_t ui8On = 1;
    // The message reads a byte through its argument: non-zero disables the pool and zero enables
    // it again.
    Pool().HandleMessage(CKGrpBonusPool::MSG_SET_DISABLED, &ui8On);
    m_pWorld->Step(0.1f);
    EXPECT_TRUE(PlacedAt().empty());
}

TEST_F(BonusBeacons, ACollectedSpotIsMarkedAndStaysEmptyUntilItsMarkIsCleared) {
    Make(8, 10, -1.0f);
    // The radius is stored squared, so 0.25 means a reach of 0.5. The hero stands 0.4 from the
    // spot at x = 3, while the spots at x = 2 and 4 are at least 1 + 0.16 = 1.16 away squared, so
    // just one bonus can be taken.
    m_pWorld->m_Cpnt.m_fPickupRadiusSq = 0.25f;
    bonustest::TestHero& hero = m_pWorld->AddHero({3, 0, 0.4f});
    m_pWorld->Step(0.1f);
    EXPECT_TRUE(Collected(2)) << "collected the frame it was placed: no pick-up delay";
    CKHkBasicBonus* pTaken = nullptr;
    // In the frame of its collection the bonus is still on the placed list; it moves to the active
    // list in the next step, so the search has to come before that step.
    for (CKHkBonusBase* p = Pool().m_pPlaced; p; p = p->m_pPoolLink)
        if (p->IsBeingCollected()) pTaken = static_cast<CKHkBasicBonus*>(p);
    ASSERT_NE(pTaken, nullptr);
    EXPECT_EQ(pTaken->m_pCollector, hero.GetHeroHook());
    EXPECT_EQ(BonusWorld<>::PositionOf(pTaken).x, 3.0f);
    m_pWorld->Step(0.1f);
    EXPECT_EQ(PlacedAt(), (std::vector<float>{1, 2, 4, 5}));
    EXPECT_TRUE(pTaken->IsHidden()) << "moved to the active list, given at once";
    // With the hero far away, only the mark can keep the spot at x = 3 empty. The chime count of 1
    // further down confirms that nothing was collected a second time.
    hero.m_Position = {50, 0, 0};
    for (int frame = 0; frame < 3; ++frame) m_pWorld->Step(0.1f);
    EXPECT_EQ(PlacedAt(), (std::vector<float>{1, 2, 4, 5})) << "not placed again";
    EXPECT_EQ(m_pWorld->m_Chime.m_iPlays, 1);
    EXPECT_EQ(Pool().m_pActive, nullptr) << "given and recycled";
    // The mark is a state bit in the beacon service, not in the pool or the bonus, so emptying the
    // placed list does not touch it.
    Pool().RecyclePlaced();
    EXPECT_TRUE(Collected(2)) << "the mark outlives the pool's recycling";
}

TEST_F(BonusBeacons, TheRespawnRuleSaysWhichSectorMessagesClearTheMarks) {
    struct Case {
        uint32_t rule;
        bool freshClears, returnClears;
    };
    // Rule 0 never clears the marks, rule 1 clears them on the fresh message alone, and rule 2 on
    // both messages. Every pairing gets a newly built world, so a mark cleared in one pass cannot
    // affect the next.
    for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, true}}) {
        for (uint16_t ui16Message : {CKGrpBonusPool::MSG_SECTOR_FRESH, CKGrpBonusPool::MSG_SECTOR_RETURN}) {
            Make(2, 10, -1.0f);
            // The rule is a field inside the flags. OR-ing it in gives the right value only while
            // that field is still zero, as it is in the pool Make has just built.
            Pool().m_ui32Flags |= c.rule << CKGrpBonusPool::kRespawnShift;
            // The mark is set directly through the service, so no hero or collection is needed to
            // test the clearing.
            ASSERT_TRUE(m_pService->SetStateBit(CKBeaconHandle{0, 0, 0, 3}, 0, true));
            Send(ui16Message, 1);
            EXPECT_TRUE(Collected(3)) << "a message for another sector, rule " << c.rule;
            Send(ui16Message);
            const bool bClears = ui16Message == CKGrpBonusPool::MSG_SECTOR_FRESH ? c.freshClears : c.returnClears;
            EXPECT_EQ(Collected(3), !bClears) << "rule " << c.rule << ", message " << ui16Message;
            TearDown();
            SetUp();
        }
    }
}

TEST_F(BonusBeacons, ScriptsMarkAndClearEveryBonusOfTheCurrentSector) {
    Make(2, 10, -1.0f);
    // The two script messages carry no sector and act on the current one, so the marks read below
    // are the right ones only if that is sector 0.
    ASSERT_EQ(m_pLevel->GetCurrentSector(), 0);
    Pool().HandleMessage(CKGrpBonusPool::MSG_SECTOR_BONUSES_TAKEN, nullptr);
    for (uint16_t i = 0; i < kSpots; ++i) EXPECT_TRUE(Collected(i)) << i;
    // Two bonuses are free and no radius applies, so an empty placed list here can only be due to
    // the marks.
    m_pWorld->Step(0.1f);
    EXPECT_TRUE(PlacedAt().empty());
    Pool().HandleMessage(CKGrpBonusPool::MSG_SECTOR_BONUSES_BACK, nullptr);
    for (uint16_t i = 0; i < kSpots; ++i) EXPECT_FALSE(Collected(i)) << i;
}

TEST_F(BonusBeacons, LeavingASectorRecyclesThePlacedBonusesAndForgetsTheirGrounds) {
    Make(8, 10, -1.0f);
    m_pWorld->Step(0.1f);
    ASSERT_EQ(PlacedAt().size(), kSpots);
    // Written by hand, so that the STATE_NO_GROUND read at the end can only come from handling the
    // message.
    m_pWorld->m_Bonuses[7].m_Contact.m_i32State = CKGroundContact::STATE_ON_OR_ABOVE;
    Send(CKGrpBonusPool::MSG_SECTOR_LEFT);
    EXPECT_EQ(Pool().m_pPlaced, nullptr);
    EXPECT_EQ(CKGrpBonusPool::CountList(Pool().m_pFree), 8u);
    EXPECT_EQ(m_pWorld->m_Bonuses[7].m_Contact.m_i32State, CKGroundContact::STATE_NO_GROUND);
}

TEST_F(BonusBeacons, TheSpotsRecordsGoToTheSavedGameAndComeBack) {
    Make(2, 10, -1.0f);
    CKBeaconSet* pSet = m_Containers[0]->GetSet(0);
    CKMemoryBuffer buffer;
    // The buffer starts with 16 bytes while the five records take 5 * 8 = 40, so saving also makes
    // it grow.
    ASSERT_TRUE(buffer.Create(16, 32));
    CKMemoryStream writer;
    writer.SetAccess(CKStream::ACCESS_WRITE);
    ASSERT_TRUE(writer.Open(&buffer, 0, 0));
    CKBeaconTransfer transfer{&writer, pSet, static_cast<uint32_t>(kSpots), {}, kBonusSpot};
    // The pool walks the beacons through the transfer's iterator, so it must point at the set
    // before the message is sent; each transfer below gets the same treatment.
    CKBeaconSet::InitIterator(pSet, &transfer.m_Iterator);
    EXPECT_EQ(Pool().HandleMessage(CKGrpBonusPool::MSG_SAVE_BEACONS, &transfer), 0);
    writer.Close();
    ASSERT_EQ(buffer.GetSize(), kSpots * 8);
    std::vector<uint8_t> saved(buffer.GetData(), buffer.GetData() + buffer.GetSize());
    // Records are 8 bytes long, so byte 8 is the low byte of spot 1's x. That x was 2.0, stored as
    // 20, with a zero high byte; writing 77 therefore makes it 7.7.
    saved[8] = 77;  // spot 1's x, in tenths
    // With the set wiped, the positions checked after loading can only have come from the stream:
    // 7.7 from the changed byte, and 5.0 for the untouched spot 4.
    std::memset(pSet->m_pData, 0, kSpots * 8);
    CKMemoryBuffer input;
    ASSERT_TRUE(input.Create(static_cast<uint32_t>(saved.size()) + 16, 64));
    std::memcpy(input.GetData(), saved.data(), saved.size());
    input.SetSize(static_cast<uint32_t>(saved.size()));
    CKMemoryStream reader;
    reader.SetAccess(CKStream::ACCESS_READ);
    ASSERT_TRUE(reader.Open(&input, 0, 0));
    CKBeaconTransfer back{&reader, pSet, static_cast<uint32_t>(kSpots), {}, kBonusSpot};
    CKBeaconSet::InitIterator(pSet, &back.m_Iterator);
    EXPECT_EQ(Pool().HandleMessage(CKGrpBonusPool::MSG_LOAD_BEACONS, &back), 0);
    EXPECT_FALSE(reader.HasReadError());
    reader.Close();
    float x = 0, y = 0, z = 0;
    CKBeaconSet::GetBeaconPosition(CKBeaconSet::GetBeacon(pSet, 1), &x, &y, &z);
    EXPECT_FLOAT_EQ(x, 7.7f);
    CKBeaconSet::GetBeaconPosition(CKBeaconSet::GetBeacon(pSet, 4), &x, &y, &z);
    EXPECT_FLOAT_EQ(x, 5.0f);

    // More beacons than the set holds: refused, nothing read.
    CKBeaconTransfer tooMany{&reader, pSet, static_cast<uint32_t>(kSpots) + 1, {}, kBonusSpot};
    CKBeaconSet::InitIterator(pSet, &tooMany.m_Iterator);
    ClearLastRecordError();
    // Opening the same input again starts from its beginning, so the refusal comes from the count
    // of 6 against a set of 5 and not from a stream already used up.
    ASSERT_TRUE(reader.Open(&input, 0, 0));
    Pool().HandleMessage(CKGrpBonusPool::MSG_LOAD_BEACONS, &tooMany);
    EXPECT_TRUE(reader.HasReadError());
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // error text begins with K_Err.
    EXPECT_EQ(std::string(LastRecordError()).rfind("K_Err", 0), 0u);
    reader.Close();
    ClearLastRecordError();
}

}  // namespace bonusbeacons
