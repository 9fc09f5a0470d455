// The level records of the prompt and cursor data and of the cursor node: what they read,
// what they write back, and records that end too soon or name the wrong object.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/loading/RecordErrors.h"
#include "effects/icons/CKInputIconFxData.h"
#include "effects/icons/CKTargetCursorFxData.h"
#include "effects/icons/CKTargetCursorNodeFx.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/scene/CNode.h"
#include "support/core/MapResolver.h"
#include "writers/effects/IconRecords.h"

namespace icontest {
namespace {

using testdata::CutRecord;
using testdata::RecordData;

// Only five spec fields are set here. The other expected values (sizes, distances, offset) come
// from the spec's own defaults, so changing those defaults in the record writer breaks this test.
TEST(InputIconDataRecord, LoadsEveryFieldAfterThePrefix) {
    testdata::InputIconDataSpec spec;
    spec.variant = 3;
    spec.fontIndex = 2;
    spec.commandKey = 41;
    spec.pushToCamera = 0.5f;
    spec.projected = 1;
    CKInputIconFxData data;
    ASSERT_TRUE(scenetest::LoadRecord(&data, RecordData(testdata::InputIconDataRecord(spec)), nullptr));
    EXPECT_EQ(data.GetVariant(), 3);
    EXPECT_EQ(data.m_i32FontIndex, 2);
    EXPECT_EQ(data.m_i32CommandKey, 41);
    EXPECT_EQ(data.m_i32Player, 0) << "not in the record";
    // Index 1 of the near size and index 0 of the far size are checked, so swapping the two pairs
    // or the order within a pair would show.
    EXPECT_FLOAT_EQ(data.GetNearSize()[1], 0.5f);
    EXPECT_FLOAT_EQ(data.GetFarSize()[0], 3.0f);
    EXPECT_FLOAT_EQ(data.m_f32NearDistance, 10.0f);
    EXPECT_FLOAT_EQ(data.m_f32FarDistance, 40.0f);
    EXPECT_FLOAT_EQ(data.m_f32PushToCamera, 0.5f);
    EXPECT_FLOAT_EQ(data.GetOffset()->y, 2.0f);
    EXPECT_EQ(data.m_pTexture, nullptr);
    // Projected is 1 and screen mode 0, so a load that put the one flag's value into the other
    // would fail here.
    EXPECT_EQ(data.m_bProjected, 1);
    EXPECT_EQ(data.m_bScreenMode, 0);
    EXPECT_EQ(data.GetNodeFxClassId(), 17804);
    EXPECT_FALSE(data.IsGlobal());
}

// Loads known bytes, saves them and compares the two byte for byte, so a field written in another
// order or width than it is read fails even if its value looks right.
TEST(InputIconDataRecord, SavesWhatItLoadsSoThatTheRecordRoundTrips) {
    testdata::InputIconDataSpec spec;
    spec.variant = 1;
    // Negative inputs (-1 here, -1.5 in the offset) check that signs survive both directions.
    spec.fontIndex = -1;
    spec.commandKey = 12;
    spec.offset[0] = -1.5f;
    spec.projected = 1;
    const std::vector<uint8_t> bytes = RecordData(testdata::InputIconDataRecord(spec));
    CKInputIconFxData data;
    ASSERT_TRUE(scenetest::LoadRecord(&data, bytes, nullptr));
    const std::vector<uint8_t> saved = scenetest::SavedRecord(&data);
    EXPECT_EQ(saved, bytes);
    CKInputIconFxData again;
    // Loading the saved bytes into a second object ties them to field values as well as to the
    // input bytes.
    ASSERT_TRUE(scenetest::LoadRecord(&again, saved, nullptr));
    EXPECT_EQ(again.m_i32FontIndex, -1);
    EXPECT_EQ(again.m_i32CommandKey, 12);
    EXPECT_FLOAT_EQ(again.m_vOffset.x, -1.5f);
    EXPECT_EQ(again.m_bProjected, 1);
    EXPECT_EQ(again.GetVariant(), 1);

    // The values of a new object survive the trip too.
    CKInputIconFxData fresh;
    // An object that never loaded a record must also save a loadable one: its font index and
    // command key are both -1, its distances 10 and 40.
    CKInputIconFxData copy;
    ASSERT_TRUE(scenetest::LoadRecord(&copy, scenetest::SavedRecord(&fresh), nullptr));
    EXPECT_EQ(copy.m_i32FontIndex, -1);
    EXPECT_EQ(copy.m_i32CommandKey, -1);
    EXPECT_FLOAT_EQ(copy.m_f32NearDistance, 10.0f);
    EXPECT_FLOAT_EQ(copy.m_f32FarDistance, 40.0f);
}

TEST(InputIconDataRecord, ARecordThatEndsTooSoonIsRefusedAndChangesNothing) {
    testdata::InputIconDataSpec spec;
    // 4 differs from the -1 of a new object, so a load that stored the font index before failing
    // would be caught below.
    spec.fontIndex = 4;
    spec.texture = "ico_button";
    for (size_t cut : {size_t(1), size_t(4), size_t(13), size_t(30)}) {
        // The last error outlives a load, so it is cleared for each cut; otherwise the text of an
        // earlier case could satisfy the check.
        ClearLastRecordError();
        CKInputIconFxData data;
        EXPECT_FALSE(scenetest::LoadRecord(&data, CutRecord(testdata::InputIconDataRecord(spec), cut), nullptr))
            << "cut " << cut;
        EXPECT_NE(std::string(LastRecordError()).find("input icon data"), std::string::npos) << LastRecordError();
        // The object is new in each pass, so these are its initial values: a refused record must
        // leave them as they were, not half replaced.
        EXPECT_EQ(data.m_i32FontIndex, -1) << "cut " << cut;
        EXPECT_FLOAT_EQ(data.m_f32NearDistance, 10.0f) << "cut " << cut;
        EXPECT_EQ(data.m_pTexture, nullptr);
    }
}

TEST(TargetCursorDataRecord, LoadsAndSavesTheEightyOneBytesBackToBack) {
    testdata::TargetCursorDataSpec spec;
    spec.variant = 2;
    spec.offset[2] = 0.5f;
    const std::vector<uint8_t> bytes = RecordData(testdata::TargetCursorDataRecord(spec));
    // Five bytes come before the fields. A field added to the record has to change the writer and
    // kFieldBytes together, or the test stops here.
    ASSERT_EQ(bytes.size(), 5u + CKTargetCursorFxData::kFieldBytes);
    CKTargetCursorFxData data;
    ASSERT_TRUE(scenetest::LoadRecord(&data, bytes, nullptr));
    EXPECT_EQ(data.GetVariant(), 2);
    EXPECT_FLOAT_EQ(data.m_f32AppearTime, 0.5f);
    EXPECT_FLOAT_EQ(data.m_f32DismissTime, 0.25f);
    EXPECT_EQ(data.m_ui8AppearAlphaEnd, 255);
    EXPECT_FLOAT_EQ(data.m_f32DismissScaleEnd, 2.0f);
    // Spins are signed: the dismiss spin is -90 while the idle spin is 45.
    EXPECT_FLOAT_EQ(data.m_f32DismissSpin, -90.0f);
    EXPECT_EQ(data.m_ui8PulseAlphaMin, 128);
    EXPECT_EQ(data.m_ui8PulseAlphaMax, 240);
    EXPECT_FLOAT_EQ(data.m_f32PulseAlphaSpeed, 200.0f);
    EXPECT_FLOAT_EQ(data.m_f32IdleSpin, 45.0f);
    EXPECT_FLOAT_EQ(data.m_vOffset.z, 0.5f);
    EXPECT_FLOAT_EQ(data.m_f32FarFactor, 3.0f);
    EXPECT_EQ(scenetest::SavedRecord(&data), bytes);
    EXPECT_EQ(data.GetNodeFxClassId(), 17932);
}

TEST(TargetCursorDataRecord, ARecordThatEndsTooSoonIsRefusedAndChangesNothing) {
    // The cuts are spread so that the data runs out at different fields, not just at the last one.
    for (size_t cut : {size_t(1), size_t(40), size_t(80)}) {
        ClearLastRecordError();
        CKTargetCursorFxData data;
        EXPECT_FALSE(scenetest::LoadRecord(&data, CutRecord(testdata::TargetCursorDataRecord({}), cut), nullptr));
        EXPECT_NE(std::string(LastRecordError()).find("target cursor data"), std::string::npos) << LastRecordError();
        // The appear time would load as 0.5 and the far factor as 3, so zero in both shows that
        // neither was stored.
        EXPECT_FLOAT_EQ(data.m_f32AppearTime, 0.0f) << "cut " << cut;
        EXPECT_FLOAT_EQ(data.m_f32FarFactor, 0.0f) << "cut " << cut;
    }
}

TEST(TargetCursorDataRecord, ItTakesThePlayMessageAndItsSecondAndNoOther) {
    CKTargetCursorFxData data;
    int32_t i32Parameter = 0;
    // Here 0 is the answer for a message the data takes, and 1 the answer for one it does not.
    for (uint16_t ui16Message : {uint16_t(0x1B00), uint16_t(0x1B02)})
        EXPECT_EQ(data.HandleMessage(ui16Message, &i32Parameter), 0) << std::hex << ui16Message;
    // 0x1B01 lies between the two accepted numbers, so a handler that tested for a range instead
    // of the two values would fail.
    for (uint16_t ui16Message : {uint16_t(0x1B01), uint16_t(0x1B03), uint16_t(0x093F)})
        EXPECT_EQ(data.HandleMessage(ui16Message, &i32Parameter), 1) << std::hex << ui16Message;
}

// Gives the node records something to refer to: numbers 1 and 2 stand for scene nodes, 3 for an
// object of another kind.
class TargetCursorNodeRecord : public testing::Test {
protected:
    void SetUp() override {
        m_Resolver.m_Objects[1] = &m_Node;
        m_Resolver.m_Objects[2] = &m_Cursor;
        // Effect data resolves like the others but is no CNode, which lets a test tell a wrong
        // type from a reference that finds nothing.
        m_Resolver.m_Objects[3] = &m_NotANode;
    }
    testdata::MapResolver m_Resolver;
    CNode m_Node, m_Cursor;
    CKTargetCursorFxData m_NotANode;
};

TEST_F(TargetCursorNodeRecord, ReadsItsCursorNodeAfterThePrefix) {
    CKTargetCursorNodeFx node;
    ASSERT_TRUE(scenetest::LoadRecord(&node, RecordData(testdata::TargetCursorNodeRecord(1, 2)), &m_Resolver));
    EXPECT_EQ(node.m_pNode, &m_Node);
    EXPECT_EQ(node.m_pCursorNode, &m_Cursor);
    // The writer shares the resolver's map, so saving must turn both pointers back into 1 and 2
    // for the bytes to match.
    testdata::MapRefWriter writer(m_Resolver);
    EXPECT_EQ(scenetest::SavedRecord(&node, &writer), RecordData(testdata::TargetCursorNodeRecord(1, 2)));
}

// Both cases must fail on the cursor: in the first the reference finds an object of the wrong
// type, in the second the record ends early.
TEST_F(TargetCursorNodeRecord, ACursorThatIsNoSceneNodeOrACutRecordIsRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a cursor that is effect data", RecordData(testdata::TargetCursorNodeRecord(1, 3))},
        {"the cursor reference cut off", CutRecord(testdata::TargetCursorNodeRecord(1, 2), 2)},
    };
    for (const Case& c : cases) {
        ClearLastRecordError();
        CKTargetCursorNodeFx node;
        scenetest::LoadRecord(&node, c.bytes, &m_Resolver);
        EXPECT_NE(std::string(LastRecordError()).find("target cursor node"), std::string::npos)
            << c.what << ": " << LastRecordError();
        // The pointer must stay null, since a wrongly typed object stored here would later be used
        // as a scene node.
        EXPECT_EQ(node.m_pCursorNode, nullptr) << c.what;
    }
}

}  // namespace
}  // namespace icontest
