// Item groups: pooled item hooks placed on the nearest beacons of a kind in view, kept
// while their beacon stays, taken off when they may, within range, collected nearest
// first, and the refresh that walks every beacon of the kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "gameplay/BeaconWorld.h"
#include "core/objects/CKCoreManager.h"
#include "gameplay/beacons/CKGrpItemBase.h"
#include "gameplay/beacons/CKHkItemBase.h"
#include "gameplay/CKServiceLife.h"
#include "graphics/scene/CNode.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "support/gameplay/FakeHeroes.h"
#include "support/core/FakeManagers.h"

namespace beaconworld {
namespace {

using testdata::BeaconAt;
using testdata::BeaconKluster;
using testdata::BeaconServiceSpec;
using testdata::BeaconSet;

// The group asks for this kind and the sets built below carry it; the two must match for an item
// to be placed.
constexpr uint8_t kItemKind = 46;

// An item that counts its switches, so a test can tell an item that kept its beacon from one that
// was taken off and placed again.
class TestItem : public CKHkItemBase {
    K_DECLARE_CLASS_WITH(TestItem, CKHkItemBase, CKClassIdentity::Concrete(2, 2004, "TestItem"))
public:
    // The group asks this before it takes an item off a beacon that no longer qualifies.
    // StopRunning frees the item whatever the answer.
    bool CanRecycle() override { return m_bRecyclable; }
    void Wake() override { ++m_iWakes; }
    void Sleep() override { ++m_iSleeps; }
    bool m_bRecyclable = true;
    int m_iWakes = 0, m_iSleeps = 0;
};

// A group whose answers are plain fields, so a test can change one between two updates.
class TestItemGroup : public CKGrpItemBase {
public:
    uint32_t GetClassIndex() const override { return 2005; }
    // Only item kind 0 has a beacon kind here; other item kinds get 0.
    uint32_t GetBeaconKind(uint32_t a_ui32ItemKind) override { return a_ui32ItemKind == 0 ? kItemKind : 0; }
    // Refuses just the listed handles, compared as whole handles. A refused beacon uses up no
    // item: the group goes on to the next one.
    bool CanPlace(const CKBeaconHandle& a_Handle) override {
        return std::find(m_Refused.begin(), m_Refused.end(), a_Handle) == m_Refused.end();
    }
    // Filled by the refresh walk and not by ordinary placing, so its size counts the beacons a
    // refresh has visited.
    void OnBeacon(const CKBeaconHandle& a_Handle, uint8_t*) override { m_Met.push_back(a_Handle); }
    // Off by default, which leaves distance alone to decide in range mode. The range test turns it
    // on to add the camera's answer.
    bool NeedsViewTest(uint32_t) override { return m_bViewTest; }
    // The radius and the height below both reach the camera in a view test: an item at (x, 0, z)
    // is asked about at (x, 2, z) with radius 0.5.
    float GetItemRadius(uint32_t) override { return 0.5f; }
    float GetItemHeight(uint32_t) override { return 2.0f; }
    bool RefreshOnReset() override { return m_bRefreshOnReset; }
    std::vector<CKBeaconHandle> m_Refused, m_Met;
    bool m_bViewTest = false;
    bool m_bRefreshOnReset = false;
};

class ItemGroups : public BeaconWorld {
protected:
    void SetUp() override {
        BeaconWorld::SetUp();
        ASSERT_NE(CKYellowPages::GetCoreManager(), nullptr);
        m_Life.m_i32LifeState = CKServiceLife::LIFE_RUNNING;
        m_Timer.Set(0, 0.1f);
    }
    void TearDown() override {
        // Released before the base tears down the world, while the items and the services are
        // still there.
        m_Group.Release();
        BeaconWorld::TearDown();
    }

    // A group of a_uiItems asleep items read from its record.
    void MakeGroup(size_t a_uiItems, testdata::ItemGroupSpec a_Spec = {}) {
        for (size_t i = 0; i < a_uiItems; ++i) {
            m_Items.emplace_back();
            // Items start asleep so that being placed has a visible effect: the bit is cleared on
            // placing and set again when the group stops.
            m_Items.back().m_ui32Flags |= CKEntity::kAsleepBit;
            a_Spec.items.push_back(Ref(&m_Items.back()));
        }
        // A failed ASSERT in a helper returns from the helper only; the calling test goes on and
        // fails at its own checks.
        ASSERT_TRUE(scenetest::LoadRecord(&m_Group, testdata::RecordData(testdata::ItemGroupRecord(a_Spec)), &m_Resolver))
            << LastRecordError();
        // Loading, AfterLoad and ResetToInitial run in this order before the first update. With
        // m_bRefreshOnReset still false, this reset leaves no refresh waiting.
        m_Group.AfterLoad(0);
        m_Group.ResetToInitial();
    }

    // Containers of the item kind in sector 0: one per entry, at (x, 0, 0), each with
    // beacons at (x + i, 0, 0) for i below the count.
    std::vector<CKBeaconKluster*> Beacons(std::vector<std::pair<float, size_t>> a_Boxes) {
        BeaconServiceSpec spec;
        spec.kinds = {{kItemKind, 0, false}};
        std::vector<testdata::BeaconKlusterSpec> boxes;
        for (auto [x, n] : a_Boxes) {
            std::vector<testdata::BeaconSpec> beacons;
            for (size_t i = 0; i < n; ++i) beacons.push_back(BeaconAt(x + static_cast<float>(i), 0, 0));
            boxes.push_back(BeaconKluster({x, 0, 0}, 0.5f, {BeaconSet(kItemKind, beacons)}));
        }
        // The outer braces make a single sector of all the boxes, so a box's position in a_Boxes
        // is the container number in its handles.
        return Build(spec, {boxes});
    }

    // The result is a set, so order is lost and two items on one beacon would count once. Check
    // GetPlacedCount as well where the number of items matters.
    std::set<std::pair<uint16_t, uint16_t>> Placed() {
        std::set<std::pair<uint16_t, uint16_t>> placed;
        for (uint32_t i = 0; i < m_Group.GetPlacedCount(); ++i) {
            const CKBeaconHandle& h = m_Group.GetPlacedItem(i)->GetBeacon();
            placed.insert({h.m_ui16Container, h.m_ui16Beacon});
        }
        return placed;
    }
    // The end is left out: Range(0, 1, 3) is beacons 1 and 2 of container 0.
    static std::set<std::pair<uint16_t, uint16_t>> Range(uint16_t a_ui16Container, uint16_t a_ui16From, uint16_t a_ui16To) {
        std::set<std::pair<uint16_t, uint16_t>> s;
        for (uint16_t i = a_ui16From; i < a_ui16To; ++i) s.insert({a_ui16Container, i});
        return s;
    }
    // The sets are taken by value, so begin and end come from the same copy even when the argument
    // is a temporary.
    template <class... Sets>
    static std::set<std::pair<uint16_t, uint16_t>> Union(Sets... a_Sets) {
        std::set<std::pair<uint16_t, uint16_t>> all;
        (all.insert(a_Sets.begin(), a_Sets.end()), ...);
        return all;
    }

    CKServiceLife m_Life;
    // A deque keeps its elements in place as it grows at the end. The references registered in
    // MakeGroup are addresses of these items, and a vector could move them.
    std::deque<TestItem> m_Items;
    // Declared after the items, so it is destroyed before the items its pool refers to.
    TestItemGroup m_Group;
    scenetest::TestTimer m_Timer;
};

TEST_F(ItemGroups, NewBeaconsTakeTheFreeItemsNearestFirstAndPlacedItemsKeepTheirBeacons) {
    // The limit of 10 lets in the container at x = 1 and keeps out the one at x = 20, so 5 of the
    // 20 items are placed and 15 stay free.
    m_Camera.m_fViewLimitX = 10.0f;
    Beacons({{1, 5}, {20, 30}});  // container 1 out of view at first
    MakeGroup(20);
    m_Group.Update(&m_Timer);
    EXPECT_EQ(Placed(), Range(0, 0, 5));

    m_Camera.m_fViewLimitX = 100.0f;
    // The handle's second number is the container and its last the beacon, so this refuses beacon
    // 0 of container 1. The 15 free items then go to beacons 1 to 15.
    m_Group.m_Refused = {{0, 1, 0, 0}};
    m_Group.Update(&m_Timer);
    EXPECT_EQ(m_Group.GetPlacedCount(), 20u) << "15 new of 30";
    EXPECT_EQ(Placed(), Union(Range(0, 0, 5), Range(1, 1, 16))) << "the first met that CanPlace accepts";
    // Placing wakes an item once: 5 in the first update and 15 in the second give 20. A placed
    // item that was moved needlessly would add a sleep and another wake.
    int iSleeps = 0, iWakes = 0;
    for (const TestItem& item : m_Items) iSleeps += item.m_iSleeps, iWakes += item.m_iWakes;
    EXPECT_EQ(iSleeps, 0) << "no placed item was taken off";
    EXPECT_EQ(iWakes, 20);
    for (uint32_t i = 0; i < 20; ++i) EXPECT_FALSE(m_Group.GetPlacedItem(i)->m_ui32Flags & CKEntity::kAsleepBit);
}

TEST_F(ItemGroups, ItemsOffTheViewLeaveOnlyWhenTheyMayAndTheFreedItemsMoveOn) {
    m_Camera.m_fViewLimitX = 100.0f;
    Beacons({{1, 4}, {50, 10}});
    // Six items for fourteen beacons: the near container takes four and the far one gets the
    // remaining two.
    MakeGroup(6);
    m_Group.Update(&m_Timer);
    EXPECT_EQ(Placed(), Union(Range(0, 0, 4), Range(1, 0, 2)));

    // Container 0 leaves the view; two of its items may not go yet.
    for (uint32_t i = 0; i < m_Group.GetPlacedCount(); ++i) {
        // The cast holds because MakeGroup fills the pool with TestItems only.
        TestItem* pItem = static_cast<TestItem*>(m_Group.GetPlacedItem(i));
        const CKBeaconHandle& h = pItem->GetBeacon();
        if (h.m_ui16Container == 0 && h.m_ui16Beacon < 2) pItem->m_bRecyclable = false;
    }
    // The view now runs from x = 10 to x = 100. Beacons 2 and 3 of container 0 give up their
    // items, which go to beacons 2 and 3 of container 1 in the same update.
    m_Camera.m_fViewMinX = 10.0f;
    m_Group.Update(&m_Timer);
    EXPECT_EQ(Placed(), Union(Range(0, 0, 2), Range(1, 0, 4))) << "two stay; two freed items go to new beacons";
    int iSleeps = 0;
    for (const TestItem& item : m_Items) iSleeps += item.m_iSleeps;
    EXPECT_EQ(iSleeps, 2) << "each taken off item was switched off once";
}

TEST_F(ItemGroups, RangeModeLeavesBeaconsBeyondTheRange) {
    BeaconServiceSpec spec;
    spec.kinds = {{kItemKind, 0, false}};
    // Two beacons lie half a unit either side of the range of 60. The third is as far away as the
    // second but at x = 0, so the view limit on x can later tell those two apart.
    Build(spec, {{BeaconKluster({60, 0, 0}, 15, {BeaconSet(kItemKind, {BeaconAt(60.5f, 0, 0), BeaconAt(59.5f, 0, 0),
                                                                     BeaconAt(0, 0, 59.5f)})})}});
    testdata::ItemGroupSpec group;
    group.rangeMode = 1;
    group.range = 60.0f;
    // As many items as beacons, so a beacon left empty was turned down and not merely short of an
    // item.
    MakeGroup(3, group);
    m_Group.Update(&m_Timer);
    EXPECT_EQ(Placed(), Range(0, 1, 3)) << "60.5 away gets nothing, 59.5 does";

    m_Group.m_bViewTest = true;
    // Emptied so that the questions read below come from the second update.
    m_Camera.m_Asked.clear();
    m_Camera.m_fViewLimitX = 50.0f;  // the item at (59.5, 2, 0) is out of view, the one at (0, 2, 59.5) in
    // Frees the items already placed, so the next update has to judge each beacon afresh with the
    // view test on.
    m_Group.StopRunning();
    m_Group.Update(&m_Timer);
    EXPECT_EQ(Placed(), Range(0, 2, 3));
    // Must stop the test here, since back() on an empty container is undefined.
    ASSERT_FALSE(m_Camera.m_Asked.empty());
    EXPECT_FLOAT_EQ(m_Camera.m_Asked.back().first.y, 2.0f) << "raised by the item height";
    EXPECT_FLOAT_EQ(m_Camera.m_Asked.back().second, 0.5f) << "the item radius";
}

// One hero, standing away from the camera.
class HeroGameManager : public testdata::HeroGameManager {
public:
    HeroGameManager() {
        // Both fakes are members, so the pointers handed out here last as long as the manager. It
        // must not be copied or moved while in use.
        m_Heroes.Add(&m_Hero);
        m_pHeroes = &m_Heroes;
    }
    testdata::FakeHero m_Hero{{100, 0, 0}};
    testdata::FakeHeroGroup m_Heroes;
};

TEST_F(ItemGroups, TheRangeIsMeasuredFromTheFirstHeroWhenAsked) {
    BeaconServiceSpec spec;
    spec.kinds = {{kItemKind, 0, false}};
    // With a range of 10, the beacon at 5 is reached only from the origin, and the one at 95 only
    // from the hero at 100, which is 5 away from it.
    Build(spec, {{BeaconKluster({50, 0, 0}, 60, {BeaconSet(kItemKind, {BeaconAt(5, 0, 0), BeaconAt(95, 0, 0)})})}});
    testdata::ItemGroupSpec group;
    group.rangeMode = 1;
    group.range = 10.0f;
    // Asking for the hero is not enough by itself: while there is no hero group, the distance is
    // still taken from the camera.
    group.useHero = 1;
    MakeGroup(2, group);
    m_Group.Update(&m_Timer);
    EXPECT_EQ(Placed(), Range(0, 0, 1)) << "no hero group: from the camera at the origin";

    HeroGameManager game;
    CKGameManagerInterface* pPrevious = CKYellowPages::GetGameManager();
    CKYellowPages::SetGameManager(&game);
    m_Group.Update(&m_Timer);
    // Put back before the checks, so the shared pointer never outlives the local manager, whatever
    // the checks find.
    CKYellowPages::SetGameManager(pPrevious);
    EXPECT_EQ(Placed(), Range(0, 1, 2)) << "from the hero at x = 100";
}

TEST_F(ItemGroups, CollectModeTakesTheFirstCandidatesMetAndPlacesThemNearestFirst) {
    BeaconServiceSpec spec;
    spec.kinds = {{kItemKind, 0, false}};
    // The beacons are listed farthest first. With a count of 3 the candidates are those at 9, 7
    // and 5, although 3 and 1 are nearer; sorting happens only among the collected ones.
    Build(spec, {{BeaconKluster({0, 0, 0}, 20, {BeaconSet(kItemKind, {BeaconAt(9, 0, 0), BeaconAt(7, 0, 0),
                                                                    BeaconAt(5, 0, 0), BeaconAt(3, 0, 0),
                                                                    BeaconAt(1, 0, 0)})})}});
    testdata::ItemGroupSpec group;
    group.rangeMode = 1;
    group.collectMode = 1;
    group.itemCount = 3;
    MakeGroup(5, group);
    // Read before the update, while all five items are free. Free items are handed out from the
    // end of the pool, so entry 4 gets the beacon at 5 and entry 3 the one at 7.
    TestItem* pLastFree = static_cast<TestItem*>(m_Group.m_Pool.m_ppItems[4]);
    TestItem* pNextFree = static_cast<TestItem*>(m_Group.m_Pool.m_ppItems[3]);
    m_Group.Update(&m_Timer);
    EXPECT_EQ(Placed(), Range(0, 0, 3)) << "only the first three met";
    EXPECT_EQ(pLastFree->GetBeacon().m_ui16Beacon, 2) << "the nearest candidate is placed first";
    EXPECT_EQ(pNextFree->GetBeacon().m_ui16Beacon, 1);
}

TEST_F(ItemGroups, ARefreshVisitsEveryBeaconOfTheKindOnce) {
    m_Camera.m_fViewLimitX = 10.0f;
    Beacons({{1, 2}, {30, 3}});
    MakeGroup(2);
    m_Group.Update(&m_Timer);
    EXPECT_TRUE(m_Group.m_Met.empty());
    // The answer 0 means the message was taken. The walk it asks for has happened once the next
    // update is over.
    EXPECT_EQ(m_Group.HandleMessage(0x1002, nullptr), 0);
    m_Group.Update(&m_Timer);
    EXPECT_EQ(m_Group.m_Met.size(), 5u) << "in view or not";
    // The walk ends at the last beacon of the last container: container 1, beacon 2.
    EXPECT_EQ(m_Group.m_Met.back(), (CKBeaconHandle{0, 1, 0, 2}));
    m_Group.Update(&m_Timer);
    EXPECT_EQ(m_Group.m_Met.size(), 5u) << "the refresh is spent";

    // With this set, a reset asks for a refresh just as the message does, and the next update
    // brings the total from 5 to 10.
    m_Group.m_bRefreshOnReset = true;
    m_Group.ResetToInitial();
    m_Group.Update(&m_Timer);
    EXPECT_EQ(m_Group.m_Met.size(), 10u);
    m_Group.m_Met.clear();
    // Makes the walk within the call itself, with no update after it.
    m_Group.PlaceInCurrentSector();
    EXPECT_EQ(m_Group.m_Met.size(), 5u);
}

TEST_F(ItemGroups, PlacingOffTakesRecyclableItemsOffAndStopFreesThemAll) {
    Beacons({{1, 4}});
    MakeGroup(4);
    m_Group.Update(&m_Timer);
    ASSERT_EQ(m_Group.GetPlacedCount(), 4u);
    // One item is pinned, so switching placing off can take off only the other three.
    static_cast<TestItem*>(m_Group.GetPlacedItem(0))->m_bRecyclable = false;
    EXPECT_EQ(m_Group.HandleMessage(CKGrpItemBase::kPlacingOff, nullptr), 0);
    m_Group.Update(&m_Timer);
    EXPECT_EQ(m_Group.GetPlacedCount(), 1u);
    // Placing is switched on again before the stop; otherwise the last update of this test would
    // have nothing to show.
    EXPECT_EQ(m_Group.HandleMessage(CKGrpItemBase::kPlacingOn, nullptr), 0);
    m_Group.StopRunning();
    EXPECT_EQ(m_Group.GetPlacedCount(), 0u) << "stopping frees every item, recyclable or not";
    for (const TestItem& item : m_Items) {
        EXPECT_TRUE(item.GetBeacon().IsNone());
        EXPECT_TRUE(item.m_ui32Flags & CKEntity::kAsleepBit);
    }
    m_Group.Update(&m_Timer);
    EXPECT_EQ(m_Group.GetPlacedCount(), 4u) << "and the next update places them again";
    // A message the group does not know gives 1, unlike the 0 of those it handles.
    EXPECT_EQ(m_Group.HandleMessage(0x1234, nullptr), 1);
}

TEST_F(ItemGroups, BadRecordsAreRefused) {
    CKSector notAnItem;
    const int32_t i32Other = Ref(&notAnItem);
    m_Items.emplace_back();
    const int32_t i32Item = Ref(&m_Items.back());
    struct Case {
        const char* what;
        testdata::ItemGroupSpec spec;
    };
    std::vector<Case> cases(4);
    cases[0] = {"a pool entry that is not an item", {}};
    // The first entry is valid, so the load has to check the type of each entry and not just the
    // first.
    cases[0].spec.items = {i32Item, i32Other};
    cases[1] = {"more pool entries than the record holds", {}};
    // The count is written as given while no items are listed, so the record promises entries it
    // does not contain.
    cases[1].spec.poolCount = 100000;
    cases[2] = {"a candidate count past the limit", {}};
    cases[2].spec.itemCount = 0xFFFFFFF0u;
    cases[3] = {"a null pool entry", {}};
    cases[3].spec.items = {testdata::kNoRef};
    for (const Case& c : cases) {
        TestItemGroup group;
        // The error text is shared between loads; clearing it makes sure the text checked below
        // comes from this one.
        ClearLastRecordError();
        EXPECT_FALSE(scenetest::LoadRecord(&group, testdata::RecordData(testdata::ItemGroupRecord(c.spec)), &m_Resolver))
            << c.what;
        EXPECT_NE(std::string(LastRecordError()), "") << c.what;
        // A group whose load was refused must still bear an update and report nothing placed.
        group.Update(&m_Timer);
        EXPECT_EQ(group.GetPlacedCount(), 0u) << c.what;
    }
    // The answer depends on the object's class alone: this group has loaded no record.
    EXPECT_TRUE(m_Group.CanAccept(&m_Items.back()));
    EXPECT_FALSE(m_Group.CanAccept(&notAnItem));
}

TEST_F(ItemGroups, TheGroupMovesItsBeaconRecordsAsSixBytesThenTwo) {
    BeaconServiceSpec spec;
    spec.kinds = {{kItemKind, 0, false}};
    MakeGroup(1);
    const int32_t i32Group = Ref(&m_Group);
    // The set names the group as its owner through i32Group, which is why the group is made and
    // registered before the world is built.
    auto box = BeaconKluster({0, 0, 0}, 1, {BeaconSet(kItemKind, {BeaconAt(1, 2, 3, 4, 5), BeaconAt(-1, -2, -3, 6, 7)},
                                                      i32Group)});
    auto k = Build(spec, {{box}});
    // The second beacon is read, so a wrong byte count for the first would shift it and show up
    // here.
    const uint8_t* pBeacon = CKBeaconSet::GetBeacon(k[0]->GetSet(0), 1);
    ASSERT_NE(pBeacon, nullptr);
    int16_t ai16[3];
    // Copied out because a byte pointer promises no alignment for 16-bit reads.
    std::memcpy(ai16, pBeacon, 6);
    // Positions are stored in tenths: y = -2 becomes -20. Three such values fill bytes 0 to 5, and
    // the two single bytes follow at 6 and 7.
    EXPECT_EQ(ai16[1], -20);
    EXPECT_EQ(pBeacon[6], 6);
    EXPECT_EQ(pBeacon[7], 7);
}

TEST_F(ItemGroups, AnItemReadsItsRecordAndShowsOrHidesItsNode) {
    CNode node;
    testdata::HookSpec hook;
    hook.node = Ref(&node);
    TestItem item;
    ASSERT_TRUE(scenetest::LoadRecord(&item, testdata::RecordData(testdata::ItemHookRecord(hook, 0x1234, Ref(&m_Group))),
                                      &m_Resolver))
        << LastRecordError();
    EXPECT_EQ(item.m_ui32Value, 0x1234u);
    EXPECT_EQ(item.m_pRef, &m_Group);
    EXPECT_TRUE(item.GetBeacon().IsNone());
    item.HideNode();
    EXPECT_TRUE(node.IsFrozen());
    item.ShowNode();
    EXPECT_FALSE(node.IsFrozen());
    // This record stops after the hook part, without the value and the reference an item expects,
    // so the load must fail.
    TestItem cut;
    EXPECT_FALSE(scenetest::LoadRecord(&cut, testdata::RecordData(testdata::HookRecord(hook)), &m_Resolver));
}

}  // namespace
}  // namespace beaconworld
