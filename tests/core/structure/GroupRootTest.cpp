// The root of the group tree, the shared loading and waking of entities and groups, and
// the default player's saved record.
#include <gtest/gtest.h>

#include <vector>

#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "core/structure/CKDefaultPlayer.h"
#include "core/structure/CKGameModule.h"
#include "core/structure/CKGameState.h"
#include "core/structure/CKGroupRoot.h"
#include "writers/platform/ByteWriter.h"
#include "support/core/EngineFixture.h"
#include "support/core/TestGameStructure.h"

using namespace testdata;

namespace {

// A group that records what reaches it.
class RecordingGroup : public CKGroup {
public:
    uint32_t GetCategory() const override { return 4; }
    uint32_t GetClassIndex() const override { return 2041; }
    // Counts each question before answering, so m_iAsked shows which groups AcceptsMember
    // consulted. A null member is refused even while m_bAccepts is set.
    bool CanAccept(CKObject* member) override {
        ++m_iAsked;
        return m_bAccepts && member;
    }
    void AddMember(CKObject*) override {}
    void RemoveMember(CKObject*) override {}
    // Only records the code and passes nothing on, so what a test finds in m_Codes was delivered
    // to this very group.
    int Notify(int code) override {
        m_Codes.push_back(code);
        return 1;
    }
    void OnActivate() override { ++m_iWakes; }
    void OnDeactivate() override { ++m_iSleeps; }

    std::vector<int> m_Codes;
    int m_iAsked = 0, m_iWakes = 0, m_iSleeps = 0;
    bool m_bAccepts = true;
};

// Gives each test its own saving manager in the directory, so registrations made by one test can't
// show up in the next.
class GroupRootTest : public LoaderFixture {
protected:
    void SetUp() override {
        LoaderFixture::SetUp();
        m_pOldSaving = CKYellowPages::GetSavingManager();
        m_pSaving = static_cast<CKSavingManager*>(CreateObjectById(CKSavingManager::kClassId));
        CKYellowPages::SetSavingManager(m_pSaving);
    }
    void TearDown() override {
        // The old manager goes back into the directory before the test's own is destroyed, so the
        // directory never points at a destroyed object. The base fixture is taken down last, in
        // the reverse order of SetUp.
        CKYellowPages::SetSavingManager(m_pOldSaving);
        DestroyObject(m_pSaving);
        LoaderFixture::TearDown();
    }
    // Keeps the order of registration, so a single comparison checks which objects registered, how
    // often and in what order.
    std::vector<CKObject*> Registered() const {
        std::vector<CKObject*> out;
        for (uint32_t i = 0; i < m_pSaving->GetRegisteredCount(); ++i) out.push_back(m_pSaving->GetRegistered(i));
        return out;
    }

    CKSavingManager* m_pSaving = nullptr;
    CKSavingManager* m_pOldSaving = nullptr;
};

// A stream over the bytes, without a reference resolver (references read as null).
class AttachedByteStream {
public:
    explicit AttachedByteStream(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {
        // An empty vector may return null from data(). Reserving one byte gives it storage to
        // point at, while the size handed to Attach stays 0.
        m_Bytes.reserve(1);
        m_Buffer.Attach(m_Bytes.data(), static_cast<uint32_t>(m_Bytes.size()));
        EXPECT_TRUE(m_Stream.Open(&m_Buffer, 0, 0));
    }
    ~AttachedByteStream() { m_Stream.Close(); }
    CKStream* operator->() { return &m_Stream; }
    CKStream* Get() { return &m_Stream; }

private:
    // Members are destroyed in reverse order, so the bytes must stay declared first: the buffer is
    // attached to their storage and the stream is open on the buffer. Resizing the vector after
    // Attach could move that storage.
    std::vector<uint8_t> m_Bytes;
    CKMemoryBuffer m_Buffer;
    CKMemoryStream m_Stream;
};

TEST_F(GroupRootTest, RootIsRegisteredRefusesMembersAndAnswersItsFamily) {
    CKBaseObject* pObject = CreateObjectById(CKGroupRoot::kClassId);
    ASSERT_NE(pObject, nullptr);
    auto* pRoot = static_cast<CKGroupRoot*>(pObject);
    for (uint32_t id : {4u, 12u, 68u, 382u, 766u, 1022u}) EXPECT_TRUE(pRoot->IsKindOf(id)) << id;
    for (uint32_t id : {0u, 2u, 1u, 132u}) EXPECT_FALSE(pRoot->IsKindOf(id)) << id;

    RecordingGroup member;
    EXPECT_FALSE(pRoot->AcceptsMember(&member));
    EXPECT_FALSE(pRoot->AddHook(&member)) << "not a hook";

    // A group right below the root asks only itself; deeper groups ask each parent.
    RecordingGroup child, grandchild;
    child.m_pParent = pRoot;
    grandchild.m_pParent = &child;
    // The root has just refused this same member, so a yes here shows that the walk ends below the
    // root without asking it.
    EXPECT_TRUE(child.AcceptsMember(&member));
    EXPECT_EQ(child.m_iAsked, 1);
    child.m_bAccepts = false;
    // The grandchild itself would accept, but one refusal further up is enough to decide the
    // answer.
    EXPECT_FALSE(grandchild.AcceptsMember(&member));
    EXPECT_EQ(grandchild.m_iAsked, 1);
    // Parents read from a file can form a loop: the walk gives up instead of spinning.
    child.m_pParent = &grandchild;
    // With the child accepting again, no group on the loop refuses, so the false below can only
    // come from the walk giving up.
    child.m_bAccepts = true;
    EXPECT_FALSE(grandchild.AcceptsMember(&member));
    DestroyObject(pRoot);
}

TEST_F(GroupRootTest, RootRegistersInAPassAndNotifiesTheTree) {
    CKGroupRoot root;
    RecordingGroup subGroup, otherSubGroup, member;
    // The tree is wired by hand. Sub-groups form a chain through m_pNextInGroup, so the root
    // reaches otherSubGroup only by way of subGroup, while the member hangs in a separate list.
    root.m_pSubGroups = &subGroup;
    subGroup.m_pNextInGroup = &otherSubGroup;
    root.m_pMembers = &member;

    root.Notify(0);
    EXPECT_TRUE(Registered().empty()) << "registration outside a pass does nothing";
    m_pSaving->BeginPass(4);
    root.Notify(4);
    // A second call in the same pass must not register the root twice, yet it is still passed on
    // to the tree. That is why the groups below record 4 two times.
    root.Notify(4);
    EXPECT_EQ(Registered(), std::vector<CKObject*>{&root});
    m_pSaving->EndPass();
    // The leading 0 was sent before the pass began: forwarding doesn't depend on a pass, only
    // registration does.
    for (RecordingGroup* p : {&subGroup, &otherSubGroup, &member}) EXPECT_EQ(p->m_Codes, (std::vector<int>{0, 4, 4}));
}

TEST_F(GroupRootTest, GroupFieldsLoadFromLevelFilesAndSleepUntilTheirSector) {
    ByteWriter record;
    record.U32(0x8).I32(17);                                 // flags, activation identifier
    for (int i = 0; i < 7; ++i) record.I32(kNoRef);          // bundle, parent, three, sub-groups, members
    record.U32(0xFEEDu);                                     // what follows the record
    RecordingGroup group;
    AttachedByteStream stream(record.bytes);
    group.LoadFields(stream.Get(), 1);
    EXPECT_EQ(stream->Tell(), 0) << "only level files carry the fields";
    group.LoadFields(stream.Get(), 0);
    EXPECT_FALSE(stream->HasReadError());
    // Reading the marker intact proves that the load took exactly the record's 36 bytes: two
    // values and seven references of four bytes each.
    EXPECT_EQ(stream->ReadU32(), 0xFEEDu);
    EXPECT_EQ(group.m_ui32Flags, 0x8u);
    EXPECT_EQ(group.m_i32ActivationId, 17);

    group.AfterLoad(1);
    EXPECT_EQ(group.m_ui32Flags & CKEntity::kInactiveBit, 0u);
    // The argument 0 stands for a level file, as in LoadFields. Such a group is put to sleep after
    // loading, while the call with 1 left it awake.
    group.AfterLoad(0);
    EXPECT_NE(group.m_ui32Flags & CKEntity::kInactiveBit, 0u);
    // The identifier loaded from the record is 17, so 16 must leave the group asleep. The matching
    // calls change the inactive bit and run the group's own hook once each.
    group.ActivateIf(16);
    EXPECT_EQ(group.m_iWakes, 0);
    group.ActivateIf(17);
    EXPECT_EQ(group.m_iWakes, 1);
    EXPECT_EQ(group.m_ui32Flags & CKEntity::kInactiveBit, 0u);
    group.DeactivateIf(17);
    EXPECT_EQ(group.m_iSleeps, 1);
    EXPECT_NE(group.m_ui32Flags & CKEntity::kInactiveBit, 0u);

    // Ten bytes cover the flags, the identifier and only half of the first reference, so the read
    // runs past the end.
    AttachedByteStream shortRecord(std::vector<uint8_t>(10, 0));
    group.LoadFields(shortRecord.Get(), 0);
    EXPECT_TRUE(shortRecord->HasReadError());
}

TEST_F(GroupRootTest, DefaultPlayerSavesNineBytesAndLoadsThemBack) {
    CKBaseObject* pObject = CreateObjectById(CKDefaultPlayer::kClassId);
    ASSERT_NE(pObject, nullptr);
    auto* pPlayer = static_cast<CKDefaultPlayer*>(pObject);
    EXPECT_TRUE(pPlayer->IsKindOf(6156));
    EXPECT_FALSE(pPlayer->IsOwnedByLevel());
    pPlayer->m_ui32LevelImageMask = 0x11223344;
    pPlayer->m_bSlotInUse = 0x55;
    pPlayer->m_fPlayTime = 1234.5f;

    CKMemoryBuffer buffer;
    ASSERT_TRUE(buffer.Create(16, 16));
    CKMemoryStream out;
    ASSERT_TRUE(out.Open(&buffer, 0, 0));
    pPlayer->Save(&out, 4);
    EXPECT_EQ(out.Tell(), 0) << "only the first data block holds the player";
    pPlayer->Save(&out, 5);
    out.Close();
    ByteWriter expected;
    // The record is packed: 4 + 1 + 4 = 9 bytes, with no padding between the byte and the float.
    // Comparing whole vectors checks the length too.
    expected.U32(0x11223344).U8(0x55).F32(1234.5f);
    ASSERT_EQ(std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetSize()), expected.bytes);

    CKDefaultPlayer back;
    AttachedByteStream image(expected.bytes);
    back.Load(image.Get(), 5);
    EXPECT_EQ(back.m_ui32LevelImageMask, 0x11223344u);
    EXPECT_EQ(back.m_bSlotInUse, 0x55);
    EXPECT_EQ(back.m_fPlayTime, 1234.5f);

    // A cut record is refused whole.
    CKDefaultPlayer cut;
    AttachedByteStream shortImage(std::vector<uint8_t>(expected.bytes.begin(), expected.bytes.end() - 1));
    cut.Load(shortImage.Get(), 5);
    EXPECT_TRUE(shortImage->HasReadError());
    // Eight of the nine bytes are there, enough for the mask and the slot byte. Both still stay 0,
    // so nothing may be stored until the whole record has been read.
    EXPECT_EQ(cut.m_ui32LevelImageMask, 0u);
    EXPECT_EQ(cut.m_bSlotInUse, 0);
    DestroyObject(pPlayer);
}

TEST_F(GroupRootTest, PlayerRegistersWithItsStateAndCopiesThroughIt) {
    CTestGameStructure structure;
    CKGameModule module;
    CKGameState state, otherState;
    // Both states describe the same module but keep separate bytes, so a value found in one
    // doesn't imply the other has it.
    for (CKGameState* p : {&state, &otherState}) {
        p->ResetGlobalPart();
        p->m_pGameStructure = &structure;
        p->AddEntry2(&module);
    }
    CKDefaultPlayer player, other;
    player.m_pGameState = &state;
    other.m_pGameState = &otherState;

    struct Case {
        int code;
        std::vector<CKObject*> registered;
    } cases[] = {{4, {&player}}, {5, {&player, &state}}, {6, {}}};
    // Code 5 must register the player before its state, since the comparison is ordered. Each list
    // names only its own pass's objects, so nothing may linger from the pass before.
    for (const Case& c : cases) {
        m_pSaving->BeginPass(c.code);
        player.Notify(c.code);
        EXPECT_EQ(Registered(), c.registered) << c.code;
        m_pSaving->EndPass();
    }

    // Refresh captures the world into the owned state; CopyFrom takes the other's values
    // and hands its state over.
    module.SetDoneBit(true);
    // The done bit has to be set before this call, because Refresh captures the module as it is at
    // that moment.
    other.Refresh();
    EXPECT_EQ(otherState.List(2).m_Bytes[0], 1);
    other.m_ui32LevelImageMask = 7;
    other.m_bSlotInUse = 8;
    other.m_fPlayTime = 9.0f;
    player.CopyFrom(&other);
    EXPECT_EQ(player.m_ui32LevelImageMask, 7u);
    EXPECT_EQ(player.m_bSlotInUse, 0) << "the byte is not copied";
    EXPECT_EQ(player.m_fPlayTime, 9.0f);
    // The player was never refreshed after the done bit was set, so this 1 must have come across
    // from otherState through CopyFrom.
    EXPECT_EQ(state.List(2).m_Bytes[0], 1);
    player.Reset();
    EXPECT_EQ(player.m_ui32LevelImageMask, 0u);
    EXPECT_EQ(player.m_fPlayTime, 0.0f);
}

}  // namespace
