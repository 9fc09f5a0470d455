// The page record read byte by byte: its tables stored last first, the class's own tables
// by the class's counts, and counts that the stream or the tables cannot hold refused.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "PageFixture.h"
#include "core/loading/RecordErrors.h"
#include "devices/video/CKVideoSegment.h"
#include "graphics/scene/CSGLeaf.h"
#include "writers/platform/ByteWriter.h"
#include "ui/flash/CFlashHotSpot.h"

namespace pagetest {
namespace {

using namespace testdata;

// What a record holds; counts may be set to lie.
struct PageRecordShape {
    // Left empty, each of these writes the true count (2 links, 1 node animation, 2 highlights, 2
    // widgets). Set, it changes only the number in the stream: the entries behind it stay the
    // same, so the count lies about them.
    std::optional<uint32_t> linkCount = std::nullopt, nodeCount = std::nullopt, highlightCount = std::nullopt,
                            widgetCount = std::nullopt;
    // A valid record keeps both the fixed and the stored count within the slots, as 1 and 2 of 3
    // do here. Record writes two element references at most, whatever markerStored says.
    uint32_t markerFixed = 1, markerSlots = 3, markerStored = 2;
    // Any other value is written as a raw reference number, so what it names depends on the order
    // of the Map calls in SetUp.
    int32_t movie = 0;  // 0: the fixture's movie
    size_t cutAt = 0;   // the record ends there when not 0
    // Zero bytes added at the end. They give a lying count enough bytes to stand on, so that the
    // refusal has to come from the table's own bound and not from the end of the stream.
    size_t padding = 0;
};

// Gives every object that a record can name a reference number, then builds the record's bytes
// around those numbers. A test can so compare a loaded pointer with the address of the member it
// must be.
class MenuPageLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearLastRecordError();
        m_iGame = m_Resolver.Map(&m_Game);
        m_iMovie = m_Resolver.Map(&m_Movie);
        // The loop variable is a reference into the array, so its address minus the array's start
        // is the index of the object.
        for (auto& pObject : m_aObjects) m_aiObjects[&pObject - m_aObjects] = m_Resolver.Map(pObject.get());
        m_iHotSpot = m_Resolver.Map(&m_HotSpot);
        m_iNode = m_Resolver.Map(&m_Node);
        m_iSprite = m_Resolver.Map(&m_Sprite);
        m_iParticles = m_Resolver.Map(&m_Particles);
        for (int i = 0; i < 9; ++i) m_aiMessages[i] = m_Resolver.Map(&m_aMessages[i]);
        for (int i = 0; i < 4; ++i) m_aiElements[i] = m_Resolver.Map(&m_aElements[i]);
        m_iSegment = m_Resolver.Map(&m_Segment);
        for (int i = 0; i < 2; ++i) m_aiWidgets[i] = m_Resolver.Map(&m_aWidgets[i]);
    }

    // Writes the fields in the order in which the page reads them; nothing in the stream marks
    // where a table starts, so a field added or moved here must match the page's Load. Needs the
    // reference numbers that SetUp fills in.
    std::vector<uint8_t> Record(const PageRecordShape& a_Shape) {
        ByteWriter w;
        w.Ref(m_iGame).Ref(a_Shape.movie ? a_Shape.movie : m_iMovie);
        // Links, last first: (menu id, object).
        w.U32(a_Shape.linkCount.value_or(2)).U32(31).Ref(m_aiObjects[1]).U32(30).Ref(m_aiObjects[0]);
        // The class's one link pair.
        w.Ref(m_aiObjects[2]).Ref(m_aiObjects[3]);
        // One node animation: hot spot, node, amplitude, frequency, phase, speed peak and
        // rate, scale peak and rate, base scale.
        w.U32(a_Shape.nodeCount.value_or(1)).Ref(m_iHotSpot).Ref(m_iNode);
        // Fourteen different values, so that a field read from the wrong place shows: 1 to 9 are
        // the three vectors of three, 10 and 11 the speed peak and rate, 12 and 13 the scale peak
        // and rate, 14 the base scale.
        for (float f : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f, 9.f, 10.f, 11.f, 12.f, 13.f, 14.f}) w.F32(f);
        // One sprite animation: hot spot, object, amplitude, frequency, phase, first and
        // second rate, first and second peak, time factor.
        w.U32(1).Ref(m_iHotSpot).Ref(m_iSprite);
        // The sprite's vectors have two components each: 21 to 26 fill the three of them, 27 and
        // 28 are the rates, 29 and 30 the peaks, 31 the time factor.
        for (float f : {21.f, 22.f, 23.f, 24.f, 25.f, 26.f, 27.f, 28.f, 29.f, 30.f, 31.f}) w.F32(f);
        // Two highlights, last first: node, show, hide, duration, then the hot spot.
        w.U32(a_Shape.highlightCount.value_or(2));
        // This entry comes first in the stream and lands at index 1. The two highlights swap
        // messages 7 and 8 and only the second has a hot spot, so a wrong order cannot pass
        // unseen.
        w.Ref(m_iParticles).Ref(m_aiMessages[7]).Ref(m_aiMessages[8]).F32(2.5f).Ref(kNoRef);
        w.Ref(m_iParticles).Ref(m_aiMessages[8]).Ref(m_aiMessages[7]).F32(1.5f).Ref(m_iHotSpot);
        // The class's marker record: node, fixed, slots, stored count, the stored entries.
        w.Ref(m_iParticles).U32(a_Shape.markerFixed).U32(a_Shape.markerSlots).U32(a_Shape.markerStored);
        // Bounded by the two elements left for the markers: m_aElements has four, and the first
        // two go to the class's own element table. A stored count of 4 therefore still writes only
        // two references.
        for (uint32_t i = 0; i < std::min<uint32_t>(a_Shape.markerStored, 2); ++i) w.Ref(m_aiElements[2 + i]);
        // The class's messages and elements, first to last.
        for (int i = 0; i < TestPage::kMessages; ++i) w.Ref(m_aiMessages[i]);
        w.Ref(m_aiElements[0]).Ref(m_aiElements[1]);
        // One video cue, first to last.
        w.U32(1).Ref(m_aiMessages[8]).Ref(m_iSegment).I32(40);
        w.U32(0x13);  // flags
        // Two widgets, last first.
        w.U32(a_Shape.widgetCount.value_or(2)).Ref(m_aiWidgets[1]).Ref(m_aiWidgets[0]);
        w.Zeros(a_Shape.padding);
        // Cuts after the padding, to a size counted from the start of the record.
        if (a_Shape.cutAt) w.bytes.resize(a_Shape.cutAt);
        return w.bytes;
    }

    Resolver m_Resolver;
    GameManager m_Game;
    CKFlashUI m_Movie;
    std::unique_ptr<Sprite> m_aObjects[4] = {std::make_unique<Sprite>(), std::make_unique<Sprite>(),
                                             std::make_unique<Sprite>(), std::make_unique<Sprite>()};
    int32_t m_aiObjects[4] = {};
    CFlashHotSpot m_HotSpot;
    CSGLeaf m_Node;
    Sprite m_Sprite;
    Particles m_Particles;
    CKFlashMessageIn m_aMessages[9];
    Element m_aElements[4];
    CKVideoSegment m_Segment;
    CKInterfaceButton m_aWidgets[2];
    int32_t m_iGame = 0, m_iMovie = 0, m_iHotSpot = 0, m_iNode = 0, m_iSprite = 0, m_iParticles = 0, m_iSegment = 0;
    int32_t m_aiMessages[9] = {}, m_aiElements[4] = {}, m_aiWidgets[2] = {};
    TestPage m_Page;
};

TEST_F(MenuPageLoadTest, TheRecordFillsTheTablesLastFirstAndTheClassTablesByTheClassCounts) {
    ASSERT_TRUE(LoadFrom(&m_Page, Record({}), &m_Resolver));
    EXPECT_EQ(m_Page.m_pGameManager, &m_Game);
    EXPECT_EQ(m_Page.GetGameManager(), &m_Game);
    EXPECT_EQ(m_Page.m_pFlashUI, &m_Movie);
    EXPECT_EQ(m_Page.m_ui32Flags, 0x13u);

    ASSERT_EQ(m_Page.m_aMenuLinks.Count(), 2u);
    EXPECT_EQ(m_Page.m_aMenuLinks.Capacity(), 2u) << "allocated to exactly its count";
    // Menu id 31 was written first and 30 second; filling from the last index down puts 30 back at
    // index 0.
    EXPECT_EQ(m_Page.m_aMenuLinks[0].m_ui32MenuId, 30u);
    EXPECT_EQ(m_Page.m_aMenuLinks[0].m_pObject, m_aObjects[0].get());
    EXPECT_EQ(m_Page.m_aMenuLinks[1].m_ui32MenuId, 31u);
    EXPECT_EQ(m_Page.m_aLinks[0].m_pFirst, m_aObjects[2].get());
    EXPECT_EQ(m_Page.m_aLinks[0].m_pSecond, m_aObjects[3].get());

    ASSERT_EQ(m_Page.m_aNodeAnims.Count(), 1u);
    const CKMenuNodeAnim& node = m_Page.m_aNodeAnims[0];
    EXPECT_EQ(node.m_pHotSpot, &m_HotSpot);
    EXPECT_EQ(node.m_pNode, &m_Node);
    EXPECT_EQ(node.m_vAmplitude.z, 3.0f);
    EXPECT_EQ(node.m_vFrequency.x, 4.0f);
    EXPECT_EQ(node.m_vPhase.z, 9.0f);
    EXPECT_EQ(node.m_fSpeedPeak, 10.0f);
    EXPECT_EQ(node.m_SpeedApproach.m_fSpeed, 11.0f);
    // Value and target are not in the record: the load sets both to 1, so the approach starts at
    // rest on its target.
    EXPECT_EQ(node.m_SpeedApproach.m_fValue, 1.0f);
    EXPECT_EQ(node.m_SpeedApproach.m_fTarget, 1.0f);
    EXPECT_EQ(node.m_fScalePeak, 12.0f);
    EXPECT_EQ(node.m_ScaleApproach.m_fSpeed, 13.0f);
    EXPECT_EQ(node.m_fBaseScale, 14.0f);
    EXPECT_EQ(node.m_fPhaseTime, 0.0f);

    ASSERT_EQ(m_Page.m_aSpriteAnims.Count(), 1u);
    const CKMenuSpriteAnim& sprite = m_Page.m_aSpriteAnims[0];
    EXPECT_EQ(sprite.m_pObject2d, &m_Sprite);
    EXPECT_EQ(sprite.m_vAmplitude.y, 22.0f);
    // The sixth of the sprite's floats: two for the amplitude, two for the frequency, then 25 and
    // 26 for the phase.
    EXPECT_EQ(sprite.m_vPhase.y, 26.0f);
    EXPECT_EQ(sprite.m_FirstApproach.m_fSpeed, 27.0f);
    EXPECT_EQ(sprite.m_SecondApproach.m_fSpeed, 28.0f);
    EXPECT_EQ(sprite.m_fFirstPeak, 29.0f);
    EXPECT_EQ(sprite.m_fSecondPeak, 30.0f);
    EXPECT_EQ(sprite.m_fTimeFactor, 31.0f);
    EXPECT_EQ(sprite.m_fBaseScale, 1.0f);
    EXPECT_EQ(sprite.m_bPulse, 0);

    ASSERT_EQ(m_Page.m_aHighlights.Count(), 2u);
    EXPECT_EQ(m_Page.m_aHighlights[1].m_pShowMessage, &m_aMessages[7]);
    EXPECT_EQ(m_Page.m_aHighlights[1].m_fDuration, 2.5f);
    EXPECT_EQ(m_Page.m_aHighlights[1].m_pHotSpot, nullptr);
    EXPECT_EQ(m_Page.m_aHighlights[0].m_pShowMessage, &m_aMessages[8]);
    EXPECT_EQ(m_Page.m_aHighlights[0].m_pHotSpot, &m_HotSpot);
    // Not read from the record either; a freshly loaded highlight counts as idle.
    EXPECT_EQ(m_Page.m_aHighlights[0].m_fEndTime, CKMenuBase::kIdleTime);

    const CKMenuMarkerRecord& marker = m_Page.m_aRecords[0];
    EXPECT_EQ(marker.m_pNode, &m_Particles);
    EXPECT_EQ(marker.m_ui32FixedCount, 1u);
    EXPECT_EQ(marker.m_ui32SlotCount, 3u);
    EXPECT_EQ(m_Page.m_apMarkerElements[0], &m_aElements[2]);
    EXPECT_EQ(m_Page.m_apMarkerElements[1], &m_aElements[3]);
    // Three slots but two stored entries: the slot without an entry stays null.
    EXPECT_EQ(m_Page.m_apMarkerElements[2], nullptr);

    for (int i = 0; i < TestPage::kMessages; ++i) EXPECT_EQ(m_Page.m_apMessages[i], &m_aMessages[i]) << i;
    EXPECT_EQ(m_Page.m_apElements[1], &m_aElements[1]);

    ASSERT_EQ(m_Page.m_aVideoCues.Count(), 1u);
    EXPECT_EQ(m_Page.m_aVideoCues[0].m_pMessage, &m_aMessages[8]);
    EXPECT_EQ(m_Page.m_aVideoCues[0].m_pSegment, &m_Segment);
    EXPECT_EQ(m_Page.m_aVideoCues[0].m_i32Frame, 40);

    ASSERT_EQ(m_Page.m_apWidgets.Count(), 2u);
    EXPECT_EQ(m_Page.m_apWidgets.Capacity(), 3u) << "widget storage starts at 3";
    EXPECT_EQ(m_Page.GetWidget(0), &m_aWidgets[0]);
    EXPECT_EQ(m_Page.GetWidget(1), &m_aWidgets[1]);
    EXPECT_EQ(m_Page.GetWidget(2), nullptr);
}

TEST_F(MenuPageLoadTest, OtherKindsReadNothing) {
    inputtest::BytesStream stream(Record({}));
    stream->SetReferenceResolver(&m_Resolver);
    // The kind is answered with success and the stream stays at its start, so the caller can go on
    // reading from the same place.
    EXPECT_EQ(m_Page.Load(stream.Get(), 1), 1);
    EXPECT_EQ(stream->Tell(), 0);
    EXPECT_EQ(m_Page.m_pFlashUI, nullptr);
}

TEST_F(MenuPageLoadTest, CountsTheStreamOrTheTablesCannotHoldAreRefusedAndLeaveAnEmptyPage) {
    // Serves twice: as the good record that each page loads first, and for its size in the case
    // that cuts it. Six bytes less ends the record two bytes into the eight of the widget
    // references.
    const std::vector<uint8_t> whole = Record({});
    // A link entry takes 8 bytes and a widget reference 4, hence the paddings of 1025 * 8 and 256
    // * 4: with them the stream could hold the claimed entries and only the table's limit is left
    // to refuse them. The other counts fail against the bytes left or against the class's marker
    // slots.
    struct Case {
        const char* name;
        PageRecordShape shape;
        bool counted;  // refused with the count's own message
    } cases[] = {
        {"a link count past the end", {.linkCount = 0xFFFFFFFFu}, true},
        {"a link count past the bound", {.linkCount = 1025, .padding = 1025 * 8}, true},
        {"a node count past the end", {.nodeCount = 40}, true},
        {"a highlight count past the end", {.highlightCount = 100000}, true},
        {"more widgets than a byte can name", {.widgetCount = 256, .padding = 256 * 4}, true},
        {"more marker slots than the class holds", {.markerSlots = 71}, true},
        {"more fixed marker slots than slots", {.markerFixed = 4}, true},
        {"more stored marker entries than slots", {.markerStored = 4}, true},
        {"a record cut short", {.cutAt = whole.size() - 6}, false},
        {"a movie of another kind", {.movie = 3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPage page;
        // What an earlier load left is gone after a refused one.
        ASSERT_TRUE(LoadFrom(&page, whole, &m_Resolver));
        // The error text outlives a load, so it is cleared between the good load and the refused
        // one; what is found below then belongs to the refused one.
        ClearLastRecordError();
        EXPECT_FALSE(LoadFrom(&page, Record(c.shape), &m_Resolver));
        EXPECT_NE(std::string(LastRecordError()).find("K_Err: menu page record"), std::string::npos)
            << LastRecordError();
        if (c.counted) {
            EXPECT_NE(std::string(LastRecordError()).find("claims"), std::string::npos);
        }
        EXPECT_EQ(page.m_pFlashUI, nullptr);
        EXPECT_EQ(page.m_pGameManager, nullptr);
        EXPECT_EQ(page.m_ui32Flags, 0u);
        // Holds for tables that were read in full before the bad field as well: a widget count of
        // 256 is met near the end of the record, yet the links and animations must be gone too.
        for (uint32_t n : {page.m_aMenuLinks.Count(), page.m_aNodeAnims.Count(), page.m_aSpriteAnims.Count(),
                           page.m_aHighlights.Count(), page.m_aVideoCues.Count(), page.m_apWidgets.Count()})
            EXPECT_EQ(n, 0u);
        EXPECT_EQ(page.m_aLinks[0].m_pSecond, nullptr);
        EXPECT_EQ(page.m_aRecords[0].m_ui32SlotCount, 0u);
        EXPECT_EQ(page.m_apMessages[0], nullptr);
        EXPECT_EQ(page.m_apElements[0], nullptr);
    }
}

TEST_F(MenuPageLoadTest, APageIsOfTheKindsOfBothBases) {
    // One IsKindOf answers for the class ids of both bases and for the category number alike, and
    // the numbers themselves are pinned here.
    EXPECT_EQ(m_Page.GetCategory(), 12u);
    EXPECT_TRUE(m_Page.IsKindOf(CKMenuBase::kClassId));
    EXPECT_TRUE(m_Page.IsKindOf(CKMenuRoot::kClassId));
    EXPECT_TRUE(m_Page.IsKindOf(12));
    EXPECT_EQ(CKMenuBase::kClassId, 4428u);
    EXPECT_EQ(CKMenuRoot::kClassId, 29452u);
}

}  // namespace
}  // namespace pagetest
