// The effect data base: its record prefix and the play message.
#include <gtest/gtest.h>

#include <string>

#include "core/loading/RecordErrors.h"
#include "effects/FxTestClasses.h"
#include "effects/service/CKSrvFx.h"
#include "graphics/SceneTestSupport.h"
#include "support/core/MapResolver.h"
#include "writers/effects/FxServiceRecords.h"

namespace fxdatatest {

using namespace fxtest;
using testdata::ByteWriter;

// Lays out a whole record of 9 bytes: the prefix of a four-byte tag and a one-byte variant, then
// the four-byte value the test class adds. The tag can be overridden so that a test can show
// whether the loader looks at it.
std::vector<uint8_t> DataRecord(uint8_t a_ui8Variant, uint32_t a_ui32Value, uint32_t a_ui32Tag = testdata::kFxDataTag) {
    ByteWriter out;
    testdata::WriteFxDataPrefix(out, a_ui8Variant, a_ui32Tag);
    out.U32(a_ui32Value);
    return out.bytes;
}

TEST(FxDataIdentity, AnswersItsBases) {
    CTestFxData data;
    EXPECT_TRUE(data.IsKindOf(CKFxData::kClassId));
    EXPECT_TRUE(data.IsKindOf(CKComponent::kClassId));
    // The identifier packs a category and a class number: 12364 = 12 + 64 * 193.
    EXPECT_EQ(CKFxData::kClassId, 12364u);
    EXPECT_EQ(CKComponent::kClassId, 6u);
    EXPECT_TRUE(data.IsOwnedByLevel());
}

TEST(FxDataRecord, PassesOverTheTagAndReadsTheVariantThenTheFields) {
    // The usual tag, zero and all bits set must load alike, so the tag is skipped by its size and
    // its value decides nothing.
    for (uint32_t ui32Tag : {testdata::kFxDataTag, 0u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(ui32Tag);
        CTestFxData data;
        int32_t i32End = 0;
        ASSERT_TRUE(scenetest::LoadRecord(&data, DataRecord(7, 1234, ui32Tag), nullptr, 0, &i32End)) << LastRecordError();
        EXPECT_EQ(data.GetVariant(), 7);
        EXPECT_EQ(data.m_ui32Value, 1234u);
        // 4 bytes of tag, 1 of variant and 4 of value: the end offset shows that nothing is left
        // unread.
        EXPECT_EQ(i32End, 9);
    }
}

TEST(FxDataRecord, OtherKindsReadNothing) {
    CTestFxData data;
    // Starts at -1 so that the 0 below proves the load reported an end offset and did not just
    // leave the variable alone.
    int32_t i32End = -1;
    ASSERT_TRUE(scenetest::LoadRecord(&data, DataRecord(7, 1234), nullptr, 1, &i32End));
    EXPECT_EQ(i32End, 0);
    EXPECT_EQ(data.GetVariant(), 0);
}

TEST(FxDataRecord, ACutRecordIsRefusedAndChangesNothing) {
    const std::vector<uint8_t> full = DataRecord(7, 1234);
    // The cuts fall on both sides of each boundary: nothing, inside the tag, just before the
    // variant, just after it, and one byte short of the full value.
    for (size_t cut : {0u, 3u, 4u, 5u, 8u}) {
        SCOPED_TRACE(cut);
        ClearLastRecordError();
        CTestFxData data(CTestFxNodeA::kClassId, 2);
        // Variant 2 and value 55 differ from the record's 7 and 1234, so a half-applied load would
        // show.
        data.m_ui32Value = 55;
        EXPECT_FALSE(scenetest::LoadRecord(&data, std::vector<uint8_t>(full.begin(), full.begin() + cut), nullptr));
        const std::string error = LastRecordError();
        // Below 5 bytes the prefix itself is incomplete and the base names the record. From 5 on
        // the prefix is whole and the derived class fails on its own field, yet the variant must
        // still be 2: a variant already read may not stay in the object when a later field fails.
        const char* record = cut < 5 ? "K_Err: effect data record" : "K_Err: test effect data record";
        EXPECT_NE(error.find(record), std::string::npos) << error;
        EXPECT_EQ(data.GetVariant(), 2);
        EXPECT_EQ(data.m_ui32Value, 55u);
    }
    // The last error outlives the test, so the refusals provoked here are wiped before another
    // test reads it.
    ClearLastRecordError();
}

TEST(FxDataRecord, SaveWritesTheTagTheVariantAndTheFieldsForKind0Only) {
    CTestFxData data(CTestFxNodeA::kClassId, 9);
    data.m_ui32Value = 0xA0B0C0D0;
    EXPECT_EQ(scenetest::SavedRecord(&data), DataRecord(9, 0xA0B0C0D0));
    CTestFxData copy;
    ASSERT_TRUE(scenetest::LoadRecord(&copy, scenetest::SavedRecord(&data), nullptr));
    EXPECT_EQ(copy.GetVariant(), 9);
    EXPECT_EQ(copy.m_ui32Value, 0xA0B0C0D0u);
}

// ---------------------------------------------------------------- the play message

class FxDataPlay : public testing::Test {
protected:
    enum Ref : int32_t { REF_NODE_0 = 10, REF_NODE_1, REF_GLOBAL };
    void SetUp() override {
        m_Resolver.m_Objects[REF_NODE_0] = &m_Nodes[0];
        m_Resolver.m_Objects[REF_NODE_1] = &m_Nodes[1];
        m_Resolver.m_Objects[REF_GLOBAL] = &m_Global;
        testdata::FxServiceSpec spec;
        // One pool: variant 3 of the node class, holding two nodes. Two plays can therefore
        // succeed before the pool runs dry, and any other variant finds no pool.
        spec.classes = {{CTestFxNodeA::kClassId, {{3, {REF_NODE_0, REF_NODE_1}}}}};
        spec.globals = {REF_GLOBAL};
        ASSERT_TRUE(scenetest::LoadRecord(&m_Service, testdata::RecordData(testdata::FxServiceRecord(spec)), &m_Resolver))
            << LastRecordError();
        m_Service.AfterLoad(0);
    }

    CKSrvFx m_Service;
    CTestFxNodeA m_Nodes[2];
    CTestFxGlobalNode m_Global;
    testdata::MapResolver m_Resolver;
};

TEST_F(FxDataPlay, TheDataPlaysItselfOnAFreeNodeWithoutReservingIt) {
    CTestFxData data(CTestFxNodeA::kClassId, 3);
    EXPECT_EQ(data.HandleMessage(CKFxData::kMsgPlay, nullptr), 0);
    EXPECT_EQ(m_Nodes[0].m_iStarts, 1);
    EXPECT_EQ(m_Nodes[0].GetFxData(), &data);
    EXPECT_EQ(m_Nodes[0].m_pOwner, data.Key()) << "the data is the owner key";
    // Having an owner key and being reserved are separate states: the key is stored, but the owned
    // flag stays clear.
    EXPECT_FALSE(m_Nodes[0].IsOwned());
    // Not reserved: even the data's own key steers nothing.
    m_Nodes[0].SetValue(8, data.Key());
    m_Nodes[0].Stop(data.Key());
    m_Nodes[0].Release(data.Key());
    EXPECT_EQ(m_Nodes[0].m_ui32Value, 0u);
    EXPECT_EQ(m_Nodes[0].m_iEnds, 0);
    // The node is still busy after the refused Stop, which is why the next play has to move on to
    // the second node.
    EXPECT_FALSE(m_Nodes[0].IsIdle());

    EXPECT_EQ(data.HandleMessage(CKFxData::kMsgPlay, nullptr), 0);
    EXPECT_EQ(m_Nodes[1].m_iStarts, 1) << "the next free node";
    EXPECT_EQ(data.HandleMessage(CKFxData::kMsgPlay, nullptr), 0) << "consumed though no node was free";
    // One start each from the first two plays; the third adds none and does not restart a busy
    // node.
    EXPECT_EQ(m_Nodes[0].m_iStarts + m_Nodes[1].m_iStarts, 2);
}

TEST_F(FxDataPlay, AVariantWithoutAPoolPlaysNothing) {
    CTestFxData data(CTestFxNodeA::kClassId, 4);
    EXPECT_EQ(data.HandleMessage(CKFxData::kMsgPlay, nullptr), 0);
    EXPECT_EQ(m_Nodes[0].m_iStarts + m_Nodes[1].m_iStarts, 0);
}

TEST_F(FxDataPlay, GlobalDataRetargetsTheGlobalNode) {
    CTestFxData first(CTestFxGlobalNode::kClassId, 0, true), second(CTestFxGlobalNode::kClassId, 0, true);
    EXPECT_EQ(first.HandleMessage(CKFxData::kMsgPlay, nullptr), 0);
    EXPECT_EQ(second.HandleMessage(CKFxData::kMsgPlay, nullptr), 0);
    // The second play does not start the running node again. It only swaps the data and the key,
    // so the count stays at 1 while both now point at the second data.
    EXPECT_EQ(m_Global.m_iStarts, 1);
    EXPECT_EQ(m_Global.GetFxData(), &second);
    EXPECT_EQ(m_Global.m_pOwner, second.Key());
}

TEST_F(FxDataPlay, OtherMessagesAreNotConsumed) {
    CTestFxData data(CTestFxNodeA::kClassId, 3);
    // A result of 0 means consumed, so any other value tells the sender that the message was not
    // handled.
    EXPECT_NE(data.HandleMessage(0x1B01, nullptr), 0);
    EXPECT_EQ(m_Nodes[0].m_iStarts, 0);
}

TEST(FxDataPlayAlone, WithoutAServiceThePlayMessageIsStillConsumed) {
    // A precondition, not the subject of the test: a service still registered from an earlier test
    // would make the check below meaningless.
    ASSERT_EQ(CKSrvFx::GetService(), nullptr);
    CTestFxData data(CTestFxNodeA::kClassId, 3);
    EXPECT_EQ(data.HandleMessage(CKFxData::kMsgPlay, nullptr), 0);
}

}  // namespace fxdatatest
