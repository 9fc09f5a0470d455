// The core manager: the identifier registry, lookups, group membership and members
// switched on and off.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "core/interfaces/CKBundleInterface.h"
#include "core/interfaces/CKServiceLifeInterface.h"
#include "core/loc/CLocManager.h"
#include "core/memory/CBlockPool.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKEntity.h"
#include "core/objects/CKGroup.h"
#include "core/objects/CKYellowPages.h"
#include "support/core/TestClasses.h"

using namespace testdata;

namespace {

class CoreManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitBlockPools();
        m_Core.CreateTable();
    }
    // The reverse of SetUp: the table goes while the block pools still exist.
    void TearDown() override {
        m_Core.FreeTable();
        FreeBlockPools();
    }
    static CUniqueId Id(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        CUniqueId id;
        id.m_aui32Words[0] = a;
        id.m_aui32Words[1] = b;
        id.m_aui32Words[2] = c;
        id.m_aui32Words[3] = d;
        return id;
    }
    CKCoreManager m_Core;
};

TEST_F(CoreManagerTest, RegisterFindAndUnregister) {
    CTestIdentified first, second, other;
    CUniqueId shared = Id(1, 2, 3, 4);
    first.SetIdentifier(&shared);
    second.SetIdentifier(&shared);
    // 1 ^ 2 ^ 3 ^ 4 and 4 ^ 3 ^ 2 ^ 1 are both 4, so the two identifiers share a bucket and only
    // the full comparison can tell them apart.
    CUniqueId collision = Id(4, 3, 2, 1);  // same bucket: the words XOR to the same value
    ASSERT_EQ(CKCoreManager::BucketOf(shared), CKCoreManager::BucketOf(collision));
    other.SetIdentifier(&collision);

    m_Core.Register(&first);
    m_Core.Register(&second);
    m_Core.Register(&other);
    EXPECT_EQ(m_Core.GetEntryCount(), 3u);
    EXPECT_EQ(m_Core.Find(shared), &second) << "the one registered last is found";
    EXPECT_EQ(m_Core.Find(collision), &other) << "all four words must match";
    EXPECT_EQ(m_Core.Find(CUniqueId::Null), nullptr);

    // Unregister matches by identifier and not by address: asked for first, it removes the newer
    // entry, which belongs to second.
    EXPECT_TRUE(m_Core.Unregister(&first));
    EXPECT_EQ(m_Core.Find(shared), &first) << "the first node with an equal identifier went";
    // Removes the one entry left under the shared identifier. The object second needs no call of
    // its own, as its entry went above.
    EXPECT_TRUE(m_Core.Unregister(&first));
    EXPECT_TRUE(m_Core.Unregister(&other));
    // A second removal finds nothing and says so, leaving the count alone.
    EXPECT_FALSE(m_Core.Unregister(&other));
    EXPECT_EQ(m_Core.GetEntryCount(), 0u);

    CTestIdentified nullNamed;
    m_Core.Register(&nullNamed);
    EXPECT_EQ(m_Core.Find(CUniqueId::Null), &nullNamed) << "the null identifier finds what was registered with it";
    // The registry keeps the bare pointer, so the entry has to go before the local object does.
    m_Core.Unregister(&nullNamed);
}

// Objects register and are found on the streaming thread while the main thread
// registers, finds and unregisters others: every entry stays where it belongs.
TEST_F(CoreManagerTest, TwoThreadsRegisterFindAndUnregisterTogether) {
    constexpr uint32_t kEach = 1500;
    std::vector<std::unique_ptr<CTestIdentified>> objects;
    for (uint32_t i = 0; i < 2 * kEach; ++i) {
        objects.push_back(std::make_unique<CTestIdentified>());
        // The first word is the object's index, so no two objects share an identifier and each
        // lookup has one right answer.
        CUniqueId id = Id(i, i * 7 + 1, 0xABCD, 0x1234);
        objects.back()->SetIdentifier(&id);
    }
    // Each side registers its half, finds each of its objects, then drops every other one.
    std::atomic<int> iReady{0};
    // Each thread counts its misses in a variable of its own, which needs no locking and is read
    // only after the join.
    auto work = [&](uint32_t a_ui32First, uint32_t* a_pui32Misses) {
        // Both start together, so that their changes to the table overlap.
        ++iReady;
        while (iReady.load() < 2) std::this_thread::yield();
        for (uint32_t i = a_ui32First; i < a_ui32First + kEach; ++i) m_Core.Register(objects[i].get());
        for (uint32_t i = a_ui32First; i < a_ui32First + kEach; ++i)
            if (m_Core.Find(*objects[i]->GetIdentifier()) != objects[i].get()) ++*a_pui32Misses;
        // Both halves start at an even index, 0 and 1500, so the even objects are dropped: 750 on
        // each side, which leaves 1500 entries, the value of kEach.
        for (uint32_t i = a_ui32First; i < a_ui32First + kEach; i += 2)
            if (!m_Core.Unregister(objects[i].get())) ++*a_pui32Misses;
    };
    uint32_t ui32WorkerMisses = 0, ui32MainMisses = 0;
    std::thread worker(work, kEach, &ui32WorkerMisses);
    work(0, &ui32MainMisses);
    worker.join();
    EXPECT_EQ(ui32WorkerMisses, 0u);
    EXPECT_EQ(ui32MainMisses, 0u);
    EXPECT_EQ(m_Core.GetEntryCount(), kEach);
    for (uint32_t i = 0; i < 2 * kEach; ++i)
        EXPECT_EQ(m_Core.Find(*objects[i]->GetIdentifier()), i % 2 ? objects[i].get() : nullptr) << i;
    // Takes out the odd objects that are left, before the vector destroys them and the table holds
    // dangling pointers.
    for (uint32_t i = 1; i < 2 * kEach; i += 2) m_Core.Unregister(objects[i].get());
}

TEST_F(CoreManagerTest, FindObjectAnswersItsOwnClasses) {
    // The directory's own core manager and not m_Core, because the first lookup has to answer with
    // that very object.
    CKCoreManager* pCore = CKYellowPages::GetCoreManager();
    CKObject* pOut = nullptr;
    EXPECT_TRUE(pCore->FindObject(12, 9, 0, &pOut));
    EXPECT_EQ(pOut, pCore);
    EXPECT_FALSE(pCore->FindObject(4, 2, 0, &pOut));
    EXPECT_FALSE(pCore->FindObject(4, 1, 0, &pOut)) << "no root group loaded";
    EXPECT_FALSE(pCore->FindObject(2, 1, 0, &pOut));
    CLocManager loc;
    // Until the slot is filled, the class 12/59 has no object to answer with; the slot must be
    // emptied again because loc is a local.
    CKYellowPages::SetLocManager(&loc);
    EXPECT_TRUE(pCore->FindObject(12, 59, 0, &pOut));
    EXPECT_EQ(pOut, &loc);
    CKYellowPages::SetLocManager(nullptr);
}

// A group that keeps its members in a vector and may refuse them.
class TestGroup : public CKGroup {
public:
    uint32_t GetCategory() const override { return 4; }
    uint32_t GetClassIndex() const override { return 2040; }
    // Refuses null as well, whatever the switch says.
    bool CanAccept(CKObject* member) override { return m_bAccepts && member; }
    void AddMember(CKObject* member) override { m_Members.push_back(member); }
    void RemoveMember(CKObject* member) override {
        // Drops each occurrence of the member and does nothing if it is absent.
        m_Members.erase(std::remove(m_Members.begin(), m_Members.end(), member), m_Members.end());
    }
    // Demands exactly one occurrence, so a member added twice fails the check as a missing one
    // does.
    bool Has(CKObject* member) const { return std::count(m_Members.begin(), m_Members.end(), member) == 1; }

    std::vector<CKObject*> m_Members;
    bool m_bAccepts = true;
};

TEST_F(CoreManagerTest, MembersMoveBetweenGroupsOnlyWhenBothAgree) {
    TestGroup from, to, parent;
    // Only the target has a parent, so the refusal below can come only from a check that climbs
    // from the target group upwards.
    to.m_pParent = &parent;
    CTestRecord member;
    ASSERT_TRUE(m_Core.AddMemberTo(&member, &from));

    parent.m_bAccepts = false;
    EXPECT_FALSE(m_Core.MoveMember(&member, &to, &from)) << "a parent that refuses stops the move";
    // The refusal must be found before the member leaves its old group; otherwise it would end up
    // in neither.
    EXPECT_TRUE(from.Has(&member));
    EXPECT_FALSE(to.Has(&member));

    parent.m_bAccepts = true;
    EXPECT_TRUE(m_Core.MoveMember(&member, &to, &from));
    EXPECT_FALSE(from.Has(&member));
    EXPECT_TRUE(to.Has(&member));

    to.m_ui32Flags |= CKGroup::kRefusesRemovalsBit;
    EXPECT_FALSE(m_Core.RemoveFrom(&member, &to));
    // At this point from does not yet carry its own refusal bit, so that bit is not what stops the
    // move.
    EXPECT_FALSE(m_Core.MoveMember(&member, &from, nullptr));
    // m_bAccepts is still true here, so it is the flag alone that turns the member away.
    from.m_ui32Flags |= CKGroup::kRefusesAdditionsBit;
    EXPECT_FALSE(m_Core.AddMemberTo(&member, &from));
}

class RecordingLife : public CKServiceLifeInterface {
public:
    uint32_t GetClassIndex() const override { return 2040; }
    int Init() override { return 1; }
    int Shutdown() override { return 1; }
    void SetMemberActive(CKEntity* member, bool active, CKBundleInterface* bundle) override {
        // Only notes the call and leaves the member's flags as they are; a test that needs a
        // sleeping member has to set the bit itself.
        m_Calls.push_back({member, active, bundle});
    }
    struct Call {
        CKEntity* member;
        bool active;
        CKBundleInterface* bundle;
    };
    std::vector<Call> m_Calls;
};

// Does nothing with its members; the test only compares the address of the bundle that reaches the
// life service.
class IdleBundle : public CKBundleInterface {
public:
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2041; }
    void AddMember(CKEntity*) override {}
    CKEntity* RemoveMember(CKEntity*) override { return nullptr; }
};

TEST_F(CoreManagerTest, MembersAreSwitchedThroughTheLifeServiceOnlyWhenTheirStateChanges) {
    RecordingLife life;
    CKYellowPages::SetServiceLife(&life);
    TestGroup group, member;
    IdleBundle bundle, ownBundle;
    group.m_pBundle = &bundle;
    member.m_pBundle = &ownBundle;

    EXPECT_EQ(m_Core.SetMemberActiveIn(&member, true, nullptr), 0) << "no group";
    m_Core.SetMemberActiveIn(&member, true, &group);
    EXPECT_TRUE(life.m_Calls.empty()) << "already active";
    m_Core.SetMemberActiveIn(&member, false, &group);
    ASSERT_EQ(life.m_Calls.size(), 1u);
    EXPECT_EQ(life.m_Calls[0].bundle, &bundle);
    EXPECT_FALSE(life.m_Calls[0].active);
    // The recorder did not put the member to sleep, so the bit is set by hand; without it,
    // activating would count as no change and be skipped.
    member.m_ui32Flags |= CKEntity::kAsleepBit;
    m_Core.SetMemberActive(&member, true);
    ASSERT_EQ(life.m_Calls.size(), 2u);
    // Without a group in the call, the member's own bundle is passed on; the call above used the
    // group's.
    EXPECT_EQ(life.m_Calls[1].bundle, &ownBundle);

    m_Core.SetEntityEnabled(&member, true);
    EXPECT_TRUE(member.m_ui32Flags & CKEntity::kEnabledBit);
    m_Core.SetEntityEnabled(&member, false);
    EXPECT_FALSE(member.m_ui32Flags & CKEntity::kEnabledBit);
    CKYellowPages::SetServiceLife(nullptr);
}

TEST_F(CoreManagerTest, ChangingToTheCurrentLanguageDoesNothing) {
    CLocManager loc;
    CKYellowPages::SetLocManager(&loc);
    loc.SetCurrentLanguage(1);
    // Language 1 was made current just before, so the change has nothing to do.
    m_Core.ChangeLanguage(1, nullptr);
    EXPECT_EQ(loc.GetCurrentLanguage(), 1);
    CKYellowPages::SetLocManager(nullptr);
}

}  // namespace
