// Bundles and the life service seen from outside: the order of the awake list, who gets
// phases and updates, the order of the two-pass phases, switching members on and off in
// each life state, and the bundle record (its sort and what it refuses).
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "core/loading/RecordErrors.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/CKBundle.h"
#include "gameplay/CKServiceLife.h"
#include "graphics/SceneTestSupport.h"
#include "writers/gameplay/LifeRecords.h"
#include "gameplay/LifeFixtures.h"

using namespace lifetest;
using Strings = std::vector<std::string>;

namespace {

// Priorities compare as unsigned numbers: 0x80000009 ("last") has to come before 0x7FFFFFFF
// ("plain1"), which a signed comparison would turn round.
TEST(CKBundle, AwakeMembersGoByDescendingPriorityAndNewestFirstAmongEquals) {
    struct Added {
        const char* name;
        uint32_t priority;
    };
    // In the order they are added.
    const Added added[] = {{"plain1", 0x7FFFFFFF},  {"last", 0x80000009},   {"counter1", 0xFFFFFFFF},
                           {"meca", 0x80000027},    {"plain2", 0x7FFFFFFF}, {"g1D", 0x8000001D},
                           {"g13", 0x80000013},     {"g15", 0x80000015},    {"g14", 0x80000014},
                           {"counter2", 0xFFFFFFFF}, {"low", 0x00000001}};
    CKBundle bundle;
    LoggedGroup group;
    bundle.BindOwner(&group);
    EXPECT_EQ(group.m_pBundle, &bundle);
    // The group and the bundle keep plain pointers to the hooks. A deque leaves its elements where
    // they are when it grows at the end, while a vector could move them.
    std::deque<LoggedHook> hooks;
    for (const Added& a : added) group.AddMember(&hooks.emplace_back(a.name, a.priority));
    EXPECT_EQ(Names(bundle.m_pAwake), (Strings{"counter2", "counter1", "meca", "g1D", "g15", "g14", "g13", "last",
                                              "plain2", "plain1", "low"}));
    EXPECT_EQ(bundle.m_pAsleep, nullptr);
    // The group keeps its own member list, newest first.
    EXPECT_EQ(group.m_pMembers, &hooks.back());
}

// Only the asleep bit decides which list a new member joins. The enabled and inactive bits leave
// it in the awake list but keep it from being updated.
TEST(CKBundle, HeldBackMembersGetEveryPhaseButNoUpdate) {
    CKBundle bundle;
    LoggedGroup owner("owner");
    bundle.BindOwner(&owner);
    LoggedHook none("none"), asleep("asleep"), taken("taken"), inactive("inactive");
    none.m_ui32Flags = 0;
    asleep.m_ui32Flags = CKEntity::kAsleepBit;
    taken.m_ui32Flags = CKEntity::kEnabledBit;
    inactive.m_ui32Flags = CKEntity::kInactiveBit;
    // The hooks share the default priority, so the awake list comes out in reverse order of
    // adding: inactive, taken, none.
    for (LoggedHook* p : {&none, &asleep, &taken, &inactive}) owner.AddMember(p);
    EXPECT_EQ(Names(bundle.m_pAwake), (Strings{"inactive", "taken", "none"}));
    EXPECT_EQ(Names(bundle.m_pAsleep), (Strings{"asleep"}));

    scenetest::TestTimer timer;
    timer.Set(0.0f, 0.1f);
    struct Case {
        uint32_t ownerFlags;
        Strings updated;
    };
    // The owner obeys the same bits as its members: with either one set it misses its own update,
    // yet the update still goes on to "none".
    const Case cases[] = {{0, {"owner.Update", "none.Update"}},
                          {CKEntity::kInactiveBit, {"none.Update"}},
                          {CKEntity::kEnabledBit, {"none.Update"}}};
    for (const Case& c : cases) {
        owner.m_ui32Flags = c.ownerFlags;
        Log().clear();
        bundle.Update(&timer);
        EXPECT_EQ(Log(), c.updated) << "owner flags " << c.ownerFlags;
        Log().clear();
        bundle.ResetToInitial();
        // A phase reaches the owner first, then the awake list, then the asleep list. The owner's
        // flags make no difference here, unlike for updates.
        EXPECT_EQ(Log(), (Strings{"owner.Reset", "inactive.Reset", "taken.Reset", "none.Reset", "asleep.Reset"}));
    }
    Log().clear();
}

TEST(CKBundle, WithoutAnOwnerNothingIsRelayedOrUpdated) {
    CKBundle bundle;
    LoggedHook hook("hook");
    // The hook goes straight into the bundle and BindOwner is not called, so the bundle holds a
    // member but no owner.
    bundle.AddMember(&hook);
    Log().clear();
    bundle.ResetToInitial();
    bundle.Update(nullptr);
    bundle.WakeMembers();
    EXPECT_TRUE(Log().empty());
}

class LifeServiceTest : public testing::Test {
protected:
    // Builds the chain A then B, each with one group and one hook, and makes A the head. The
    // expected logs below follow that order. The log is cleared last so that it holds only what
    // the test itself sets off.
    void SetUp() override {
        m_Life.Init();
        m_A.BindOwner(&m_GroupA);
        m_B.BindOwner(&m_GroupB);
        m_A.m_pNextBundle = &m_B;
        m_Life.m_pBundles = &m_A;
        m_GroupA.AddMember(&m_A1);
        m_GroupB.AddMember(&m_B1);
        Log().clear();
    }
    void TearDown() override { Log().clear(); }

    CKServiceLife m_Life;
    CKBundle m_A, m_B;
    LoggedGroup m_GroupA{"A"}, m_GroupB{"B"};
    LoggedHook m_A1{"a1"}, m_B1{"b1"};
};

TEST_F(LifeServiceTest, IsTheDirectorysLifeServiceWhileItLives) {
    EXPECT_EQ(CKYellowPages::GetServiceLife(), &m_Life);
    EXPECT_EQ(m_Life.m_i32Order, 120);
    // The stopped state right after Init is the starting point that the switching test below
    // depends on.
    EXPECT_EQ(m_Life.m_i32LifeState, CKServiceLife::LIFE_STOPPED);
}

TEST_F(LifeServiceTest, StopRunningSleepsEveryAwakeMemberBeforeAnyStops) {
    m_Life.StopRunning();
    // Two passes over the chain: Sleep goes through both bundles before the first Stop. The
    // service was already in the stopped state here, so StopRunning does not return early because
    // of it.
    EXPECT_EQ(Log(), (Strings{"A.Sleep", "a1.Sleep", "B.Sleep", "b1.Sleep", "A.Stop", "a1.Stop", "B.Stop", "b1.Stop"}));
    EXPECT_EQ(m_Life.m_i32LifeState, CKServiceLife::LIFE_STOPPED);
}

TEST_F(LifeServiceTest, ResetToInitialWakesOnlyAfterEveryBundleWasReset) {
    m_Life.ResetToInitial();
    // Waking is a second pass, so when a1 wakes, b1 in the later bundle has already been reset.
    EXPECT_EQ(Log(), (Strings{"A.Reset", "a1.Reset", "B.Reset", "b1.Reset", "A.Wake", "a1.Wake", "B.Wake", "b1.Wake"}));
    EXPECT_EQ(m_Life.m_i32LifeState, CKServiceLife::LIFE_RUNNING);
}

TEST_F(LifeServiceTest, SwitchingWhileStoppedOnlyRecordsAndTheResetDoesNotWakeTheSleeper) {
    // While the service is stopped, switching off still sets the asleep bit and moves the hook to
    // the other list; only the Sleep call is left out.
    m_Life.SetMemberActive(&m_A1, false, &m_A);
    EXPECT_TRUE(Log().empty()) << "no Sleep while stopped";
    EXPECT_TRUE(m_A1.m_ui32Flags & CKEntity::kAsleepBit);
    EXPECT_EQ(Names(m_A.m_pAsleep), (Strings{"a1"}));
    EXPECT_EQ(m_A.m_pAwake, nullptr);

    m_Life.ResetToInitial();
    // a1 is reset because phases reach the asleep list too, but there is no "a1.Wake": waking goes
    // to the owner and the awake list only.
    EXPECT_EQ(Log(), (Strings{"A.Reset", "a1.Reset", "B.Reset", "b1.Reset", "A.Wake", "B.Wake", "b1.Wake"}));

    // Running now: switching wakes and puts to sleep.
    Log().clear();
    m_Life.SetMemberActive(&m_A1, true, &m_A);
    EXPECT_EQ(Log(), (Strings{"a1.Wake"}));
    EXPECT_FALSE(m_A1.m_ui32Flags & CKEntity::kAsleepBit);
    EXPECT_EQ(Names(m_A.m_pAwake), (Strings{"a1"}));
    Log().clear();
    // Asking for the state the hook already has must neither wake it again nor link it into the
    // list a second time.
    m_Life.SetMemberActive(&m_A1, true, &m_A);
    EXPECT_TRUE(Log().empty()) << "already awake";
    EXPECT_EQ(Names(m_A.m_pAwake), (Strings{"a1"}));
    m_Life.SetMemberActive(&m_A1, false, &m_A);
    EXPECT_EQ(Log(), (Strings{"a1.Sleep"}));
    EXPECT_EQ(Names(m_A.m_pAsleep), (Strings{"a1"}));
}

TEST_F(LifeServiceTest, OnlyARunningTimerUpdates) {
    // The reset puts the service into its running state, so the timer's state is the only thing
    // that differs between the cases.
    m_Life.ResetToInitial();
    scenetest::TestTimer timer;
    struct Case {
        uint32_t state;
        bool updates;
    };
    const Case cases[] = {{CKTimer::RUNNING, true},
                          {CKTimer::SUSPENDED, false},
                          {CKTimer::STOPPED, false},
                          {CKTimer::PAUSED, false}};
    for (const Case& c : cases) {
        timer.Set(0.0f, 0.1f, c.state);
        Log().clear();
        m_Life.Update(&timer);
        const Strings expected = c.updates ? Strings{"A.Update", "a1.Update", "B.Update", "b1.Update"} : Strings{};
        EXPECT_EQ(Log(), expected)
            << "timer state " << c.state;
    }
}

TEST_F(LifeServiceTest, AChainThatComesBackOnItselfIsNotWalked) {
    // Closes the chain into A, B, A. The loop has to be found before the first phase is sent: the
    // log stays empty instead of holding one round of resets.
    m_B.m_pNextBundle = &m_A;
    ClearLastRecordError();
    m_Life.ResetToInitial();
    EXPECT_TRUE(Log().empty());
    EXPECT_NE(std::string(LastRecordError()).find("bundles"), std::string::npos);
    // Opens the loop again, so teardown and the destructors meet a chain that ends.
    m_B.m_pNextBundle = nullptr;
    ClearLastRecordError();
}

// ---------------------------------------------------------------- the bundle record

class BundleRecordTest : public testing::Test {
public:
    // Reference 0 the owner, 1 to 5 the hooks, 6 a bundle.
    void SetUp() override {
        // h1 and h4 share one priority, h0 and h2 another, so an unstable sort would show in the
        // order of the names.
        const uint32_t priorities[5] = {0x7FFFFFFF, 0x80000009, 0x7FFFFFFF, 0xFFFFFFFF, 0x80000009};
        m_Resolver.m_Objects.push_back(&m_Owner);
        for (int i = 0; i < 5; ++i) {
            // The resolver and the member links hold addresses of these hooks, which stay valid
            // because a deque does not move elements when it grows at the end.
            m_Hooks.emplace_back("h" + std::to_string(i), priorities[i]);
            m_Resolver.m_Objects.push_back(&m_Hooks.back());
        }
        m_Resolver.m_Objects.push_back(&m_Other);
        // The links as the hooks' own records left them: file order h0 to h4.
        for (int i = 0; i + 1 < 5; ++i) m_Hooks[i].m_pNextMember = &m_Hooks[i + 1];
    }
    // References inside the record are indexes into the resolver's table as SetUp filled it.
    bool Load(testdata::Record a_Record) {
        return scenetest::LoadRecord(&m_Bundle, testdata::RecordData(a_Record), &m_Resolver);
    }

    scenetest::TableResolver m_Resolver;
    LoggedGroup m_Owner{"owner"};
    std::deque<LoggedHook> m_Hooks;
    CKBundle m_Bundle, m_Other;
};

TEST_F(BundleRecordTest, LoadingSortsTheAwakeListKeepingFileOrderAmongEquals) {
    // The record names bundle 6 as the next one, a priority, owner 0, an awake list starting at
    // reference 1 (h0) and no asleep list.
    ASSERT_TRUE(Load(testdata::BundleRecord(6, 0x80000015, 0, 1, testdata::kNoRef))) << LastRecordError();
    // Among equals the earlier one in the file stays first (h1 before h4, h0 before h2). That is
    // the opposite of AddMember, which puts the newest first.
    EXPECT_EQ(Names(m_Bundle.m_pAwake), (Strings{"h3", "h1", "h4", "h0", "h2"}));
    EXPECT_EQ(m_Bundle.m_pNextBundle, &m_Other);
    EXPECT_EQ(m_Bundle.m_ui32Priority, 0x80000015u);
    EXPECT_EQ(m_Bundle.m_pOwner, &m_Owner);
}

TEST_F(BundleRecordTest, BadRecordsAreRefusedAndLeaveTheBundleAsItWas) {
    struct Case {
        const char* what;
        testdata::Record record;
        // Damages the links that SetUp has just built, for faults that lie in the objects and not
        // in the record's bytes. It is empty for the other cases.
        std::function<void(BundleRecordTest*)> prepare;
    };
    // The loops do not pass through the list's head: the awake list runs h0, h1, h2, h3, h4, h2
    // and the asleep list h2, h3, h4, h3. A check that only looks for a return to the head would
    // not end on them. The cut record stops after the owner, before the two list heads.
    const Case cases[] = {
        {"an awake head that is a bundle", testdata::BundleRecord(testdata::kNoRef, 0, 0, 6, testdata::kNoRef), {}},
        {"a next bundle that is a hook", testdata::BundleRecord(1, 0, 0, 1, testdata::kNoRef), {}},
        {"a reference past the table", testdata::BundleRecord(testdata::kNoRef, 0, 0, 99, testdata::kNoRef), {}},
        {"a cut record", [](testdata::ByteWriter& out) { out.Ref(testdata::kNoRef).U32(0).Ref(0); }, {}},
        {"an awake list that loops", testdata::BundleRecord(testdata::kNoRef, 0, 0, 1, testdata::kNoRef),
         [](BundleRecordTest* t) { t->m_Hooks[4].m_pNextMember = &t->m_Hooks[2]; }},
        {"an asleep list that loops", testdata::BundleRecord(testdata::kNoRef, 0, 0, testdata::kNoRef, 3),
         [](BundleRecordTest* t) { t->m_Hooks[4].m_pNextMember = &t->m_Hooks[3]; }},
    };
    for (const Case& c : cases) {
        // A previous case may have bent the links, so the hooks and the table are built afresh
        // each time. The bundle is deliberately the same one throughout, since no refused record
        // may change it.
        m_Hooks.clear();
        m_Resolver.m_Objects.clear();
        SetUp();
        if (c.prepare) c.prepare(this);
        ClearLastRecordError();
        EXPECT_FALSE(Load(c.record)) << c.what;
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(std::string(LastRecordError()).rfind("K_Err", 0), 0u) << c.what << ": " << LastRecordError();
        // No load has succeeded on this bundle, so "as it was" means null pointers.
        EXPECT_EQ(m_Bundle.m_pOwner, nullptr) << c.what;
        EXPECT_EQ(m_Bundle.m_pAwake, nullptr) << c.what;
        EXPECT_EQ(m_Bundle.m_pAsleep, nullptr) << c.what;
    }
    ClearLastRecordError();
}

}  // namespace
