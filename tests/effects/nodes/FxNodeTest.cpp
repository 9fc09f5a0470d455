// The effect node bases: the owner-key protocol, Play, the node's record, and what
// freezing does to a scene node (3D) and to the overlay scene (2D).
#include <gtest/gtest.h>

#include <string>

#include "core/loading/RecordErrors.h"
#include "core/objects/CKYellowPages.h"
#include "effects/FxTestClasses.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/scene/CSGLeaf.h"
#include "support/core/MapResolver.h"
#include "writers/effects/FxServiceRecords.h"

namespace fxnodetest {

using namespace fxtest;
using testdata::ByteWriter;

constexpr uint8_t kIdle = CKFxNodeInterface::kIdle;
constexpr uint8_t kOwned = CKFxNodeInterface::kOwned;
constexpr uint8_t kActive = CKFxNodeInterface::kActive;

TEST(FxNodeFlags, KeepTheirBits) {
    // The values are pinned as literals because the flags are combined as bits: owned and active
    // together make 0x06, and the tables below rely on no two sharing a bit.
    EXPECT_EQ(kIdle, 0x01);
    EXPECT_EQ(kOwned, 0x02);
    EXPECT_EQ(kActive, 0x04);
}

// Release and Stop act only while the node is reserved by the key given.
TEST(FxNodeOwnerKey, ReleaseAndStopActOnlyForTheReservingKey) {
    // Only the addresses matter: they serve as two distinct keys, and the integers are never read.
    int iOwner = 0, iOther = 0;
    // Each case gives the flags and key to start from, the key passed in, which of the two calls
    // to make, and the state expected afterwards.
    struct Case {
        const char* name;
        uint8_t flags;
        void* owner;
        void* key;
        bool stop;
        uint8_t flagsAfter;
        void* ownerAfter;
        int ends;
    };
    // With the right key, Release only drops the reservation: 0x06 becomes 0x04, the key is
    // cleared and the effect plays on. Stop also ends the effect and leaves the node idle, even
    // from 0x03, where it was idle already. Without the owned bit a matching key changes nothing,
    // and the stored key stays too.
    const Case cases[] = {
        {"release, right key, playing", kOwned | kActive, &iOwner, &iOwner, false, kActive, nullptr, 0},
        {"release, wrong key", kOwned, &iOwner, &iOther, false, kOwned, &iOwner, 0},
        {"release, null key", kOwned, &iOwner, nullptr, false, kOwned, &iOwner, 0},
        {"release, not reserved", 0, &iOwner, &iOwner, false, 0, &iOwner, 0},
        {"stop, right key, playing", kOwned, &iOwner, &iOwner, true, kIdle, nullptr, 1},
        {"stop, right key, reserved and idle", kOwned | kIdle, &iOwner, &iOwner, true, kIdle, nullptr, 1},
        {"stop, wrong key", kOwned, &iOwner, &iOther, true, kOwned, &iOwner, 0},
        {"stop, not reserved", 0, &iOwner, &iOwner, true, 0, &iOwner, 0},
        {"stop, not reserved and idle", kIdle, &iOwner, &iOwner, true, kIdle, &iOwner, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestFxNodeA node;
        // Flags and key are set directly, so each case starts from exactly the state it names
        // without depending on Play or Start.
        node.m_ui8Flags = c.flags;
        node.m_pOwner = c.owner;
        if (c.stop)
            node.Stop(c.key);
        else
            node.Release(c.key);
        EXPECT_EQ(node.m_ui8Flags, c.flagsAfter);
        EXPECT_EQ(node.m_pOwner, c.ownerAfter);
        // The count of End calls tells the two paths apart: a successful Stop runs End once,
        // Release never does.
        EXPECT_EQ(node.m_iEnds, c.ends);
    }
}

TEST(FxNodeOwnerKey, SettersFollowTheReservation) {
    int iOwner = 0, iOther = 0;
    CTestFxNodeA node;
    // The owned bit has to be set by hand, since SetOwner stores the key and leaves the
    // reservation alone.
    node.m_ui8Flags = kOwned;
    node.SetOwner(&iOwner);
    node.SetValue(5, &iOther);
    EXPECT_EQ(node.m_ui32Value, 0u) << "another key";
    node.SetValue(6, &iOwner);
    EXPECT_EQ(node.m_ui32Value, 6u);
    // Release clears both the bit and the key, so the same key is refused on the next line and the
    // value stays 6.
    node.Release(&iOwner);
    node.SetValue(7, &iOwner);
    EXPECT_EQ(node.m_ui32Value, 6u) << "the key no longer owns it once released";
}

TEST(FxNodePlay, StoresTheDataAndKeyButNeitherStartsNorTouchesTheFlags) {
    int iOwner = 0;
    CTestFxData data;
    CTestFxNodeA node;
    node.m_ui8Flags = kIdle;
    // Play only records who plays what and reports success. Starting the node and reserving it are
    // left to the caller, hence the unchanged idle flag and the zero starts.
    EXPECT_EQ(node.Play(&data, &iOwner), 1);
    EXPECT_EQ(node.GetFxData(), &data);
    EXPECT_EQ(node.m_pOwner, &iOwner);
    EXPECT_EQ(node.m_ui8Flags, kIdle);
    EXPECT_EQ(node.m_iStarts, 0);
    node.SetOwner(nullptr);
    EXPECT_EQ(node.m_pOwner, nullptr) << "SetOwner stores whatever it is given";
}

TEST(FxNodeIdentity, AnswersItsFullClassIdentifierAndItsBases) {
    CTestFxNodeA node;
    // Category 12 in the low six bits, class 2520 above them: 12 + 64 * 2520 = 161292. The base
    // identifiers below follow the same pattern, for example 5452 = 12 + 64 * 85.
    EXPECT_EQ(node.GetFxClassId(), static_cast<int32_t>(12 + 64 * 2520));
    EXPECT_TRUE(node.IsKindOf(CKNodeFx::kClassId));
    EXPECT_TRUE(node.IsKindOf(CKNodeFx3d::kClassId));
    EXPECT_FALSE(node.IsKindOf(CKNodeFx2d::kClassId));
    EXPECT_TRUE(node.IsOwnedByLevel());
    EXPECT_FALSE(node.IsGlobal());
    EXPECT_EQ(CKNodeFx::kClassId, 5452u);
    EXPECT_EQ(CKNodeFx3d::kClassId, 5260u);
    EXPECT_EQ(CKNodeFx2d::kClassId, 5516u);
    CTestFx2dNode node2d;
    EXPECT_TRUE(node2d.IsKindOf(CKNodeFx2d::kClassId));
}

// ---------------------------------------------------------------- the record

class FxNodeRecord : public testing::Test {
protected:
    enum Ref : int32_t { REF_LEAF = 1, REF_TARGET, REF_DATA };
    void SetUp() override {
        ClearLastRecordError();
        m_Resolver.m_Objects[REF_LEAF] = &m_Leaf;
        m_Resolver.m_Objects[REF_TARGET] = &m_Target;
        m_Resolver.m_Objects[REF_DATA] = &m_Data;
    }
    void TearDown() override { ClearLastRecordError(); }
    // Eight bytes: a four-byte reference to the scene object, then the four-byte value of the test
    // class.
    static std::vector<uint8_t> Record(int32_t a_i32Node, uint32_t a_ui32Value) {
        ByteWriter out;
        testdata::WriteFxNodePrefix(out, a_i32Node);
        out.U32(a_ui32Value);
        return out.bytes;
    }

    CSGLeaf m_Leaf;
    CTestFxTarget m_Target;
    CTestFxData m_Data;
    testdata::MapResolver m_Resolver;
};

TEST_F(FxNodeRecord, ReadsTheNodeThenTheClassFields) {
    CTestFxNodeA node;
    int32_t i32End = 0;
    ASSERT_TRUE(scenetest::LoadRecord(&node, Record(REF_LEAF, 77), &m_Resolver, 0, &i32End)) << LastRecordError();
    EXPECT_EQ(node.m_pNode, &m_Leaf);
    EXPECT_EQ(node.m_ui32Value, 77u);
    EXPECT_EQ(i32End, 8);
}

TEST_F(FxNodeRecord, OtherKindsReadTheNodeOnly) {
    CTestFxNodeA node;
    int32_t i32End = 0;
    // Unlike effect data, which reads nothing for another kind, a node still reads its reference
    // here. The load stops after those 4 bytes and the value keeps its default.
    ASSERT_TRUE(scenetest::LoadRecord(&node, Record(REF_LEAF, 77), &m_Resolver, 4, &i32End)) << LastRecordError();
    EXPECT_EQ(node.m_pNode, &m_Leaf);
    EXPECT_EQ(node.m_ui32Value, 0u);
    EXPECT_EQ(i32End, 4);
}

TEST_F(FxNodeRecord, NoNodeIsAllowed) {
    CTestFxNodeA node;
    ASSERT_TRUE(scenetest::LoadRecord(&node, Record(testdata::kNoRef, 3), &m_Resolver)) << LastRecordError();
    EXPECT_EQ(node.m_pNode, nullptr);
    // Both calls must cope with a null node, because a record without a reference is valid.
    node.Freeze();
    node.Unfreeze();  // nothing to freeze: no effect, no fault
    EXPECT_EQ(node.m_ui32Value, 3u);
}

TEST_F(FxNodeRecord, ABadRecordIsRefusedAndChangesNothing) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    // The first two cases are complete records whose reference resolves to an object of the wrong
    // class. The last two are cut at 2 bytes, inside the reference, and at 6, halfway through the
    // value.
    const std::vector<uint8_t> full = Record(REF_LEAF, 9);
    const Case cases[] = {
        {"the node of a 3D node is no scene node", Record(REF_TARGET, 9), "effect node record"},
        {"effect data as the node", Record(REF_DATA, 9), "category 12, class 2524"},
        {"the reference cut", std::vector<uint8_t>(full.begin(), full.begin() + 2), "cut short"},
        {"the class's field cut", std::vector<uint8_t>(full.begin(), full.begin() + 6), "test effect node record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLastRecordError();
        CTestFxNodeA node;
        CSGLeaf previous;
        // A real earlier node makes overwriting visible. It matters most for the cut at 6 bytes,
        // where the new reference is already complete when the value fails: the old pointer must
        // survive that too.
        node.m_pNode = &previous;
        node.m_ui32Value = 5;
        EXPECT_FALSE(scenetest::LoadRecord(&node, c.bytes, &m_Resolver));
        EXPECT_NE(std::string(LastRecordError()).find(c.error), std::string::npos) << LastRecordError();
        EXPECT_EQ(node.m_pNode, &previous);
        EXPECT_EQ(node.m_ui32Value, 5u);
    }
}

TEST_F(FxNodeRecord, A2dNodeTakesAnyObject) {
    CTestFx2dNode node;
    ByteWriter out;
    // The same target is refused for a 3D node above, so the class check belongs to the 3D side.
    // This record is the reference alone, with no field after it.
    testdata::WriteFxNodePrefix(out, REF_TARGET);
    ASSERT_TRUE(scenetest::LoadRecord(&node, out.bytes, &m_Resolver)) << LastRecordError();
    EXPECT_EQ(node.m_pNode, &m_Target);
}

TEST_F(FxNodeRecord, WithoutAResolverTheWordNamesNothing) {
    CTestFxNodeA node;
    // The reference word is still consumed when nothing can resolve it; otherwise the value would
    // be read from the wrong offset and would not come out as 4.
    ASSERT_TRUE(scenetest::LoadRecord(&node, Record(REF_LEAF, 4), nullptr)) << LastRecordError();
    EXPECT_EQ(node.m_pNode, nullptr);
    EXPECT_EQ(node.m_ui32Value, 4u);
}

TEST_F(FxNodeRecord, SaveWritesTheNodeThenTheFields) {
    CTestFxNodeA node;
    node.m_pNode = &m_Leaf;
    node.m_ui32Value = 0x01020304;
    // Saving needs the reverse lookup, from pointer to reference number, and takes it from the
    // same map the loads use.
    testdata::MapRefWriter writer(m_Resolver);
    EXPECT_EQ(scenetest::SavedRecord(&node, &writer), Record(REF_LEAF, 0x01020304));
}

TEST_F(FxNodeRecord, NotifyAndReleaseConcernTheNode) {
    CTestFx2dNode node;
    node.m_pNode = &m_Target;
    EXPECT_EQ(node.Notify(4), 1);
    EXPECT_EQ(m_Target.m_Codes, std::vector<int>{4});
    // This Release takes no key and is not the owner protocol: it drops the pointer to the scene
    // object. Notify returns 1 with or without a node, so its result does not tell whether anyone
    // was reached.
    node.Release();
    EXPECT_EQ(node.m_pNode, nullptr);
    EXPECT_EQ(node.Notify(5), 1);
    EXPECT_EQ(m_Target.m_Codes, std::vector<int>{4}) << "no node: nothing to tell";
}

// ---------------------------------------------------------------- freezing

TEST(FxNode3d, FreezingFreezesTheSceneNode) {
    CSGLeaf leaf;
    CTestFxNodeA node;
    node.m_pNode = &leaf;
    node.Freeze();
    EXPECT_TRUE(leaf.IsFrozen());
    node.Unfreeze();
    EXPECT_FALSE(leaf.IsFrozen());
    node.Freeze();
    // The leaf is still frozen from the line before, so this shows that Unsuspend alone is enough
    // to thaw it.
    node.Unsuspend();
    EXPECT_FALSE(leaf.IsFrozen()) << "resuming unfreezes";
}

TEST(FxNode3d, StartAndEndOnlyMoveIdle) {
    int iOwner = 0;
    CSGLeaf leaf;
    CTestFxNodeA node;
    node.m_pNode = &leaf;
    node.m_ui8Flags = kIdle | kOwned;
    node.m_pOwner = &iOwner;
    // The qualified name bypasses virtual dispatch and runs the base version alone. The flags go
    // from 0x03 to 0x02 and back to 0x03 with End, so the reservation and its key are left as they
    // were.
    node.CKNodeFx3d::Start();
    EXPECT_EQ(node.m_ui8Flags, kOwned);
    node.CKNodeFx3d::End();
    EXPECT_EQ(node.m_ui8Flags, kIdle | kOwned);
    EXPECT_EQ(node.m_pOwner, &iOwner);
    EXPECT_FALSE(leaf.IsFrozen()) << "the classes freeze, the base does not";
}

class FxNode2d : public testing::Test {
protected:
    void SetUp() override {
        // The 2D manager is global state. The previous one is kept and put back in TearDown, since
        // the one installed here is a member of the fixture and dies with it.
        m_pSaved = CKYellowPages::GetManager2d();
        CKYellowPages::SetManager2d(&m_Manager);
        m_Node.m_pNode = &m_Object;
    }
    void TearDown() override { CKYellowPages::SetManager2d(m_pSaved); }

    CKManager2dInterface* m_pSaved = nullptr;
    FxManager2d m_Manager;
    CTestFxTarget m_Object;
    CTestFx2dNode m_Node;
};

TEST_F(FxNode2d, UnfreezeShowsTheObjectInTheOverlaySceneAndFreezeTakesItOut) {
    m_Node.Unfreeze();
    EXPECT_EQ(m_Manager.m_Scene.m_Objects, std::vector<CKObject*>{&m_Object});
    m_Node.Freeze();
    EXPECT_TRUE(m_Manager.m_Scene.m_Objects.empty());
    m_Node.Unfreeze();
    // Suspending has the same effect on the scene as freezing, and Unsuspend below puts the object
    // back without a separate Unfreeze.
    m_Node.Suspend();
    EXPECT_TRUE(m_Manager.m_Scene.m_Objects.empty()) << "a suspended 2D node is taken out";
    m_Node.Unsuspend();
    EXPECT_EQ(m_Manager.m_Scene.m_Objects, std::vector<CKObject*>{&m_Object});
}

TEST_F(FxNode2d, NothingMovesWithoutANodeOrAnOverlayScene) {
    m_Node.m_pNode = nullptr;
    m_Node.Unfreeze();
    EXPECT_TRUE(m_Manager.m_Scene.m_Appended.empty());
    m_Node.m_pNode = &m_Object;
    // The node is set again first, so the missing manager is now the only reason for nothing to
    // move. TearDown restores the saved manager even after this.
    CKYellowPages::SetManager2d(nullptr);
    m_Node.Unfreeze();
    m_Node.Freeze();
    EXPECT_TRUE(m_Manager.m_Scene.m_Appended.empty());
}

TEST_F(FxNode2d, StartReservesAndEndGivesBack) {
    int iOwner = 0;
    m_Node.m_ui8Flags = kIdle;
    // Unlike the 3D base, which only moves the idle bit, a 2D Start also reserves: 0x01 becomes
    // 0x02. The key is not part of that and is set separately.
    m_Node.Start();
    m_Node.SetOwner(&iOwner);
    EXPECT_EQ(m_Node.m_ui8Flags, kOwned);
    EXPECT_TRUE(m_Node.IsOwnedBy(&iOwner));
    m_Node.End();
    EXPECT_EQ(m_Node.m_ui8Flags, kIdle);
    m_Node.Start();
    // No key was set after the second Start, yet this Stop is accepted: End gave back the
    // reservation but left the key stored. Stop is what clears it.
    m_Node.Stop(&iOwner);
    EXPECT_EQ(m_Node.m_ui8Flags, kIdle) << "stopped by the key that started it";
    EXPECT_EQ(m_Node.m_pOwner, nullptr);
}

}  // namespace fxnodetest
