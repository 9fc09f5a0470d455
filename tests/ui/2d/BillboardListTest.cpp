// Picture lists: the rectangle for every direction and item count, the drawn items, the
// texture table and its slots, and the list record.
#include <cstring>
#include <string>

#include "Ui2dFixture.h"
#include "core/loading/RecordErrors.h"
#include "platform/kit/2d/KitBrush2d.h"
#include "writers/platform/ByteWriter.h"
#include "support/devices/InputFakes.h"
#include "support/core/MapResolver.h"
#include "writers/formats/TwoDChunks.h"
#include "ui/2d/CBillboardList2d.h"

using namespace ui2dtest;
using testdata::ByteWriter;
using testsupport::RecordingToolkit2d;

namespace {

// A visible list in the middle of the screen with no items yet; each test sets its own count, and
// the sizes given here are what the expected numbers below are worked out from.
class BillboardListTest : public Ui2dTest {
protected:
    void SetUp() override {
        Ui2dTest::SetUp();
        m_List.Show();
        m_List.SetPosition(0.5f, 0.5f);
        m_List.SetItemSize(0.2f, 0.1f);
        m_List.SetSpacing(0.05f);
    }
    // Emptying the list first makes each item a fresh one from AddItem, visible and with a shape.
    // SetItemCount alone would make hidden items without one, and nothing would be drawn.
    void Items(uint32_t a_ui32Count) {
        m_List.SetItemCount(0);
        for (uint32_t i = 0; i < a_ui32Count; ++i) m_List.AddItem();
    }
    CBillboardList2d m_List;
};

// One list setup and the rectangle expected of it, in fractions of the screen; with pixels set,
// the item width counts in screen widths.
struct ListRectCase {
    uint32_t items;
    uint8_t direction;
    bool pixels;
    CObject2dBase::SRect rect;
};

// Screen aspect 2; items 0.2 by 0.1 (0.1 of the screen width), spacing 0.05.
TEST_F(BillboardListTest, RectangleGrowsFromTheFirstCellInTheDirection) {
    // The far edge moves by (count - 1) steps from the first cell, 0.45 to 0.55. Across, a step is
    // 0.1 + 0.05 / 2 = 0.125, so three items end at 0.55 + 0.25 = 0.8; down, it is 0.1 + 0.05 =
    // 0.15. No items means one step back, 0.55 - 0.125 = 0.425, so the maximum falls below the
    // minimum. In pixel units a step across is 0.2 + 0.05 = 0.25, which gives 0.6 + 0.5 = 1.1.
    const ListRectCase cases[] = {
        {1, 0, false, {0.45f, 0.45f, 0.55f, 0.55f}},  {1, 1, false, {0.45f, 0.45f, 0.55f, 0.55f}},
        {1, 2, false, {0.45f, 0.45f, 0.55f, 0.55f}},  {1, 3, false, {0.45f, 0.45f, 0.55f, 0.55f}},
        {0, 0, false, {0.45f, 0.45f, 0.425f, 0.55f}}, {0, 1, false, {0.575f, 0.45f, 0.55f, 0.55f}},
        {0, 2, false, {0.45f, 0.6f, 0.55f, 0.55f}},   {0, 3, false, {0.45f, 0.45f, 0.55f, 0.4f}},
        {3, 0, false, {0.45f, 0.45f, 0.8f, 0.55f}},   {3, 1, false, {0.2f, 0.45f, 0.55f, 0.55f}},
        {3, 2, false, {0.45f, 0.15f, 0.55f, 0.55f}},  {3, 3, false, {0.45f, 0.45f, 0.55f, 0.85f}},
        {3, 0, true, {0.4f, 0.45f, 1.1f, 0.55f}},     {3, 2, true, {0.4f, 0.15f, 0.6f, 0.55f}},
    };
    for (const ListRectCase& c : cases) {
        Items(c.items);
        m_List.SetDirection(c.direction);
        c.pixels ? m_List.SetPixelUnits() : m_List.ClearPixelUnits();
        CObject2dBase::SRect rect;
        m_List.GetRect(&rect);
        const std::string what = std::to_string(c.items) + " items, direction " + std::to_string(c.direction) +
                                 (c.pixels ? ", screen widths" : "");
        EXPECT_NEAR(rect.m_fMinX, c.rect.m_fMinX, 1e-6f) << what;
        EXPECT_NEAR(rect.m_fMinY, c.rect.m_fMinY, 1e-6f) << what;
        EXPECT_NEAR(rect.m_fMaxX, c.rect.m_fMaxX, 1e-6f) << what;
        EXPECT_NEAR(rect.m_fMaxY, c.rect.m_fMaxY, 1e-6f) << what;
    }
}

// Where three items must be drawn and how wide. In view units the screen is 2 wide and 1 high, so
// the list's position of 0.5, 0.5 becomes 1.0, 0.5.
struct ListDrawCase {
    uint8_t direction;
    bool pixels;
    float centres[3][2];  // view units
    float width;
};

TEST_F(BillboardListTest, EachVisibleItemIsDrawnOneStepFurther) {
    // A step is the item's size plus the spacing: 0.2 + 0.05 = 0.25 across and 0.1 + 0.05 = 0.15
    // up or down. In pixel units the width becomes 0.2 * 2 = 0.4 while the spacing stays 0.05, so
    // the step is 0.45.
    const ListDrawCase cases[] = {
        {0, false, {{1.0f, 0.5f}, {1.25f, 0.5f}, {1.5f, 0.5f}}, 0.2f},
        {1, false, {{1.0f, 0.5f}, {0.75f, 0.5f}, {0.5f, 0.5f}}, 0.2f},
        {2, false, {{1.0f, 0.5f}, {1.0f, 0.35f}, {1.0f, 0.2f}}, 0.2f},
        {3, false, {{1.0f, 0.5f}, {1.0f, 0.65f}, {1.0f, 0.8f}}, 0.2f},
        {0, true, {{1.0f, 0.5f}, {1.45f, 0.5f}, {1.9f, 0.5f}}, 0.4f},
    };
    for (const ListDrawCase& c : cases) {
        Items(3);
        m_List.SetDirection(c.direction);
        c.pixels ? m_List.SetPixelUnits() : m_List.ClearPixelUnits();
        // A new recorder for each case, so that the fills counted below come from this draw alone.
        RecordingToolkit2d toolkit;
        ASSERT_TRUE(m_List.Draw(nullptr));
        const auto fills = toolkit.Of("fill");
        ASSERT_EQ(fills.size(), 3u);
        for (uint32_t i = 0; i < 3; ++i) {
            // The transform carries the whole placement: its position is the item's centre, and
            // its right and up axes hold the full width and height.
            const KitMatrix& m = fills[i].m_Transform;
            EXPECT_EQ(fills[i].m_pBrush, m_List.GetItem(i)->m_pBrush);
            EXPECT_NEAR(m.m_afPos[0], c.centres[i][0], 1e-5f) << "direction " << int(c.direction) << " item " << i;
            EXPECT_NEAR(m.m_afPos[1], c.centres[i][1], 1e-5f) << "direction " << int(c.direction) << " item " << i;
            EXPECT_NEAR(m.m_afRight[0], c.width, 1e-6f);
            EXPECT_NEAR(m.m_afUp[1], 0.1f, 1e-6f);
        }
        // Back at zero, so the draw leaves nothing open on the toolkit.
        EXPECT_EQ(toolkit.m_iDepth, 0);
    }
}

TEST_F(BillboardListTest, HiddenItemsAndEmptyListsDrawNothing) {
    Items(3);
    m_List.HideItem(1);
    RecordingToolkit2d toolkit;
    m_List.Draw(nullptr);
    const auto fills = toolkit.Of("fill");
    ASSERT_EQ(fills.size(), 2u);
    // The second fill is item 2's, which shows that the hidden item was passed over and not merely
    // the last one dropped.
    EXPECT_EQ(fills[1].m_pBrush, m_List.GetItem(2)->m_pBrush);
    toolkit.Clear();
    // An empty list is checked by its fills alone; the answer of false is asked only of a hidden
    // list.
    Items(0);
    m_List.Draw(nullptr);
    EXPECT_TRUE(toolkit.Of("fill").empty());
    m_List.Hide();
    EXPECT_FALSE(m_List.Draw(nullptr));
}

// Textures sit in a table and items refer to them by slot number, so taking a slot out has to
// renumber the items behind it as well as release the texture.
TEST_F(BillboardListTest, RemovingTheMiddleSlotShiftsLaterItemsAndClearsItsOwn) {
    KitTexture* apTextures[3] = {MakeTexture("T0"), MakeTexture("T1"), MakeTexture("T2")};
    Items(3);
    m_List.SetTextureCount(3);
    for (uint32_t t = 0; t < 3; ++t) {
        ASSERT_TRUE(m_List.SetTexture(apTextures[t], t));
        ASSERT_TRUE(m_List.SetItemTexture(t, t));
    }
    EXPECT_EQ(KitTextureRefCount(apTextures[1]), 3) << "the dictionary, the slot and the item's brush";
    // The table goes from T0, T1, T2 to T0, T2, and the items' slots from 0, 1, 2 to 0, -1, 1.
    // Item 2 keeps its picture because its number drops along with the slot.
    ASSERT_TRUE(m_List.RemoveTexture(1));
    EXPECT_EQ(m_List.GetTextureCount(), 2u);
    EXPECT_EQ(m_List.GetTextureAt(1), apTextures[2]);
    EXPECT_EQ(m_List.GetItem(0)->m_i32Texture, 0);
    EXPECT_EQ(m_List.GetItem(1)->m_i32Texture, -1);
    EXPECT_EQ(m_List.GetItem(1)->m_pBrush->m_pTexture, nullptr);
    EXPECT_EQ(m_List.GetItem(2)->m_i32Texture, 1);
    EXPECT_EQ(m_List.GetItem(2)->m_pBrush->m_pTexture, apTextures[2]);
    EXPECT_EQ(KitTextureRefCount(apTextures[1]), 1) << "every use the list held is given back";
    // Two slots are left, 0 and 1, so 2 is now out of range.
    EXPECT_FALSE(m_List.RemoveTexture(2));
}

// Items follow their slot: filling, replacing or emptying it changes the brushes of the items that
// use it and leaves the others alone.
TEST_F(BillboardListTest, SlotTexturesReachTheItemsThatUseThem) {
    KitTexture* pFirst = MakeTexture("FIRST");
    KitTexture* pSecond = MakeTexture("SECOND");
    Items(2);
    // The answer is the new number of slots, not the index of the one made, which is 0.
    EXPECT_EQ(m_List.AddTextureSlot(), 1u);
    // The slot comes first and the item second, so this asks for slot 1 on item 0.
    EXPECT_FALSE(m_List.SetItemTexture(1, 0)) << "no slot 1";
    ASSERT_TRUE(m_List.SetItemTexture(0, 1));
    EXPECT_EQ(m_List.GetItem(1)->m_pBrush->m_pTexture, nullptr) << "an empty slot";
    m_List.SetTexture(pFirst, 0);
    EXPECT_EQ(m_List.GetItem(1)->m_pBrush->m_pTexture, pFirst);
    EXPECT_EQ(m_List.GetItem(0)->m_pBrush->m_pTexture, nullptr);
    m_List.SetTexture(pSecond, 0);
    EXPECT_EQ(m_List.GetItem(1)->m_pBrush->m_pTexture, pSecond);
    // Replacing a slot's texture gives back both the slot's use and the brush's, leaving only the
    // dictionary's.
    EXPECT_EQ(KitTextureRefCount(pFirst), 1);
    // A texture about to go must be let go of everywhere: the slot and the brush are both emptied,
    // though the item stays.
    m_List.OnNotify(CObject2dBase::CHANGE_TEXTURE_GOES, pSecond);
    EXPECT_EQ(m_List.GetTextureAt(0), nullptr);
    EXPECT_EQ(m_List.GetItem(1)->m_pBrush->m_pTexture, nullptr);
    EXPECT_EQ(KitTextureRefCount(pSecond), 1);
}

TEST_F(BillboardListTest, NewItemsTakeTheListColourAndClearedItemsGetANewBrush) {
    // The colour is unpacked from the low byte up: 0x80402010 gives the bytes 0x10, 0x20, 0x40,
    // 0x80.
    m_List.SetColour(0x80402010u);
    Items(2);
    const Brush2d* pBrush = m_List.GetItem(1)->m_pBrush;
    EXPECT_EQ(pBrush->m_aui8Colour[0], 0x10);
    EXPECT_EQ(pBrush->m_aui8Colour[3], 0x80);
    EXPECT_TRUE(m_List.GetItem(1)->m_bVisible);
    EXPECT_NE(m_List.GetItem(1)->m_pShape, nullptr);
    // The item gets another brush here, so pBrush must not be used from this point on.
    ASSERT_TRUE(m_List.ClearItem(1));
    EXPECT_EQ(m_List.GetItem(1)->m_pBrush->m_aui8Colour[1], 0x20);
    EXPECT_TRUE(m_List.RemoveItem(0));
    EXPECT_EQ(m_List.GetItemCount(), 1u);
    // One item is left, at index 0, so index 1 no longer exists.
    EXPECT_FALSE(m_List.RemoveItem(1));
    // Four corners as u, v pairs; the last pair, {0.5, 0}, is corner 3, which goes into the
    // brush's group 0.
    const float afCoordinates[8] = {0.5f, 0.5f, 1, 0.5f, 1, 0, 0.5f, 0};
    ASSERT_TRUE(m_List.SetItemTextureCoordinates(0, afCoordinates));
    EXPECT_EQ(m_List.GetItem(0)->m_pBrush->m_aGroups[0].m_fU, 0.5f) << "corner 3 into the brush";
    // Grows the list from one item to two, so item 1 is made by the count and not by AddItem.
    m_List.SetItemCount(2);
    EXPECT_FALSE(m_List.GetItem(1)->m_bVisible) << "made items are hidden";
    EXPECT_EQ(m_List.GetItem(1)->m_pShape, nullptr);
}

// ---------------------------------------------------------------- record

struct ListItemSpec {
    // Index into the record's texture names, or -1 for an item without a texture.
    int32_t slot;
    uint8_t visible;
    float red;  // the brush's corner 3
};

// Writes a whole list record, base part first. a_ui32ItemCount replaces only the count written,
// not the items, so that a record can claim more than it holds; its default stands for the true
// number.
std::vector<uint8_t> ListRecord(const std::vector<ListItemSpec>& a_Items, const std::vector<std::string>& a_Textures,
                                uint8_t a_ui8Direction = 2, uint32_t a_ui32ItemCount = 0xFFFFFFFFu) {
    ByteWriter w;
    // The base part is 4 single bytes, 3 references and 3 floats, 4 + 12 + 12 = 28 bytes; the test
    // that reads a saved list back relies on that length.
    w.U8(CObject2dBase::KIND_PICTURE).U8(CObject2dBase::FLAG_VISIBLE).U8(0).U8(0);
    w.I32(testdata::kNoRef).I32(testdata::kNoRef).I32(testdata::kNoRef).F32(0.1f).F32(0.9f).F32(0.0f);
    w.U32(a_ui32ItemCount != 0xFFFFFFFFu ? a_ui32ItemCount : uint32_t(a_Items.size()));
    for (const ListItemSpec& item : a_Items) {
        testdata::BrushSpec brush;
        brush.m_afGroups[0][0] = item.red;
        w.I32(item.slot).Raw(testdata::BrushChunk(brush)).U8(item.visible);
        for (int i = 0; i < 8; ++i) w.F32(0.0f);
    }
    // The list's own colour, kept unlike the brushes' so that a test can tell which of the two an
    // item shows.
    w.U8(1).U8(2).U8(3).U8(4);
    w.U32(uint32_t(a_Textures.size()));
    for (const std::string& name : a_Textures) w.String16(name);
    // Item width and height, direction, then spacing.
    w.F32(0.05f).F32(0.07f).U8(a_ui8Direction).F32(0.01f);
    return w.bytes;
}

class BillboardListRecordTest : public Ui2dTest {
protected:
    // Success is read from the stream's error flag. The resolver has to be set before loading, and
    // the last error is cleared so that a message found afterwards belongs to this load.
    bool Load(const std::vector<uint8_t>& a_Bytes) {
        inputtest::BytesStream stream(a_Bytes);
        stream->SetReferenceResolver(&m_Resolver);
        ClearLastRecordError();
        m_List.Load(stream.Get(), 0);
        return !stream->HasReadError();
    }
    testdata::MapResolver m_Resolver;
    CBillboardList2d m_List;
};

TEST_F(BillboardListRecordTest, ItemsTakeTheirSlotsTexturesAndAnItemWithoutOneKeepsItsBrush) {
    KitTexture* pIcon = MakeTexture("ICON");
    // Three kinds of item: one without a slot, one recorded as hidden whose slot has a texture,
    // and one whose slot has an empty name.
    ASSERT_TRUE(Load(ListRecord({{-1, 1, 50.0f}, {0, 0, 60.0f}, {1, 1, 70.0f}}, {"ICON", ""})))
        << LastRecordError();
    ASSERT_EQ(m_List.GetItemCount(), 3u);
    const CBillboardList2d::SItem* pPlain = m_List.GetItem(0);
    EXPECT_EQ(pPlain->m_i32Texture, -1);
    EXPECT_EQ(pPlain->m_pBrush->m_pTexture, nullptr);
    EXPECT_EQ(pPlain->m_pBrush->m_aui8Colour[0], 50) << "the brush's own colour, not the list's";
    EXPECT_EQ(m_List.GetItem(1)->m_pBrush->m_pTexture, pIcon);
    EXPECT_TRUE(m_List.GetItem(1)->m_bVisible) << "an item given its slot's texture shows";
    EXPECT_EQ(m_List.GetItem(2)->m_pBrush->m_pTexture, nullptr) << "an empty slot";
    EXPECT_EQ(m_List.GetTextureAt(0), pIcon);
    // The dictionary, the slot and item 1's brush each hold one use.
    EXPECT_EQ(KitTextureRefCount(pIcon), 3);
    EXPECT_EQ(m_List.m_aui8Colour[3], 4);
    EXPECT_EQ(m_List.m_ui8Direction, 2);
    EXPECT_FLOAT_EQ(m_List.m_afItemSize[1], 0.07f);
    EXPECT_FLOAT_EQ(m_List.m_fSpacing, 0.01f);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_NE(m_List.GetItem(i)->m_pShape, nullptr);

    // Written back, the list reads the same after a base record.
    inputtest::BytesStream out({}, CKStream::ACCESS_WRITE);
    m_List.Save(out.Get(), 0);
    std::vector<uint8_t> again = ListRecord({}, {});
    // Save writes only the list's own part, so the first 28 bytes of a fresh record are kept as
    // the base that Load expects before it.
    again.resize(28);
    const std::vector<uint8_t> saved = out.Written();
    again.insert(again.end(), saved.begin(), saved.end());
    CBillboardList2d copy;
    inputtest::BytesStream in(again);
    in->SetReferenceResolver(&m_Resolver);
    copy.Load(in.Get(), 0);
    ASSERT_FALSE(in->HasReadError()) << LastRecordError();
    EXPECT_EQ(copy.GetItemCount(), 3u);
    EXPECT_EQ(copy.GetItem(1)->m_pBrush->m_pTexture, pIcon);
    EXPECT_EQ(copy.GetItem(0)->m_pBrush->m_aui8Colour[0], 50);
    // The slot without a texture is saved too; dropping it would shift the numbers of the slots
    // behind it.
    EXPECT_EQ(copy.GetTextureCount(), 2u);
}

TEST_F(BillboardListRecordTest, BadRecordsLeaveTheListAsItWas) {
    KitTexture* pIcon = MakeTexture("ICON");
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"more items than the data holds", ListRecord({{0, 1, 1.0f}}, {"ICON"}, 2, 1000)},
        {"direction 4", ListRecord({{0, 1, 1.0f}}, {"ICON"}, 4)},
        {"a texture name of 32 characters", ListRecord({{0, 1, 1.0f}}, {"ICON", std::string(32, 'X')})},
    };
    for (const Case& c : cases) {
        // Two items, where the records describe one, so a load that changed the list before
        // failing would show in the count.
        m_List.SetItemCount(2);
        EXPECT_FALSE(Load(c.bytes)) << c.name;
        EXPECT_NE(std::string(LastRecordError()).find("K_Err"), std::string::npos) << c.name;
        EXPECT_EQ(m_List.GetItemCount(), 2u) << c.name;
        // In the last case the good name ICON comes before the bad one, so a use taken while
        // reading would have to be given back.
        EXPECT_EQ(KitTextureRefCount(pIcon), 1) << c.name << ": no use left behind";
    }
}

}  // namespace
