// The screen effects' records: what each data class and the HDR node read, what they write
// back, what they refuse, and what each answers to the messages of its family.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "effects/screen/ScreenFxFixture.h"
#include "writers/gameplay/PotionRecords.h"

namespace screenfxtest {

using namespace testdata;

// A data object made fresh for a case.
using MakeData = std::function<std::unique_ptr<CKFxData>()>;

// Gives a factory for T that hands the new object out as its base, so one table can hold cases of
// different data classes. The pointer deletes through CKFxData, which therefore needs a virtual
// destructor.
template <class T>
MakeData Maker() {
    return [] { return std::unique_ptr<CKFxData>(new T()); };
}

// Loads each record into a fresh object, saves it again and compares the bytes, so a field that is
// read but not written back shows up as a difference. Absent textures, glows and key lists have
// cases of their own, since nothing must come back as nothing.
TEST_F(ScreenFx, EveryRecordSavesWhatItLoadedByteForByte) {
    FilterDataSpec filter;
    filter.autoEnd = 1;
    filter.texture = "fx_tint";
    FlashDataSpec flash;
    flash.variant = 3;
    flash.texture = std::string(63, 'f');
    flash.jitter = {0.05f, 0.1f};
    BlurFxDataSpec blur;
    blur.blur = REF_BLUR_A;
    blur.flags = 1;
    blur.duration = 1.5f;
    blur.keys = {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.5f, 0.0f}};
    TimeScalingDataSpec scaling;
    scaling.flags = 0;
    const struct {
        const char* name;
        MakeData make;
        Record record;
    } cases[] = {
        {"filter", Maker<CKFilterFxData>(), FilterDataRecord(filter)},
        {"filter without texture", Maker<CKFilterFxData>(), FilterDataRecord(FilterDataSpec{})},
        {"flash", Maker<CKFlashFxData>(), FlashDataRecord(flash)},
        {"the potion's flash", Maker<CKFlashFxData>(), FlashRecord(FlashSpec{})},
        {"HDR", Maker<CKHDRFxData>(), HDRFxDataRecord(REF_GLOW_WARM, 0.75f, 2)},
        {"HDR without glow", Maker<CKHDRFxData>(), HDRFxDataRecord(kNoRef, 0.0f)},
        {"animated blur", Maker<CKBlurFxData>(), BlurFxDataRecord(blur)},
        {"still blur without keys", Maker<CKBlurFxData>(), BlurFxDataRecord(BlurFxDataSpec{})},
        {"time scaling", Maker<CKTimeScalingFxData>(), TimeScalingDataRecord(scaling)},
        {"time scaling without keys", Maker<CKTimeScalingFxData>(), TimeScalingDataRecord({0, 1.0f, 1, {}, -1})},
    };
    MapRefWriter writer(m_Resolver);
    for (const auto& c : cases) {
        std::unique_ptr<CKFxData> pData = c.make();
        ASSERT_TRUE(LoadData(*pData, c.record)) << c.name;
        EXPECT_EQ(scenetest::SavedRecord(pData.get(), &writer), RecordData(c.record)) << c.name;
    }
}

// Checks single members against the values of the specs. The round trip alone would not notice two
// fields of equal width swapped both in reading and in writing; naming the members here does.
TEST_F(ScreenFx, TheDataReadTheirFields) {
    FilterDataSpec filterSpec;
    filterSpec.autoEnd = 1;
    filterSpec.blendMode = 3;
    CKFilterFxData filter;
    ASSERT_TRUE(LoadData(filter, FilterDataRecord(filterSpec)));
    EXPECT_TRUE(filter.IsAutoEnd());
    EXPECT_TRUE(SameColour(filter.m_colEnd, CColor{255, 0, 0, 128}));
    EXPECT_EQ(filter.m_ui8BlendMode, 3);
    EXPECT_EQ(filter.m_ui32Reserved, 0x11223344u);
    EXPECT_EQ(filter.GetNodeFxClassId(), 6604);

    CKHDRFxData hdr;
    ASSERT_TRUE(LoadData(hdr, HDRFxDataRecord(REF_GLOW_COLD, 0.75f, 4)));
    EXPECT_EQ(hdr.m_pHDRData, Cold());
    EXPECT_EQ(hdr.m_f32Time, 0.75f) << "the time in use starts as the loaded one";
    EXPECT_EQ(hdr.GetVariant(), 4);
    // HDR and time scaling answer true and blur false, in step with the fixture's service, which
    // lists the first two nodes under globals and the blur nodes in a pool.
    EXPECT_TRUE(hdr.IsGlobal());
    EXPECT_EQ(hdr.GetNodeFxClassId(), 3980);

    CKTimeScalingFxData scaling;
    ASSERT_TRUE(LoadData(scaling, TimeScalingDataRecord({})));
    ASSERT_EQ(scaling.m_lScaleKeys.Count(), 3u);
    EXPECT_EQ(scaling.m_lScaleKeys[2].m_f32Value, 1.0f);
    EXPECT_TRUE(scaling.EndsAtCurveEnd());
    EXPECT_TRUE(scaling.IsGlobal());
    EXPECT_EQ(scaling.GetNodeFxClassId(), 10188);

    CKBlurFxData blur;
    BlurFxDataSpec blurSpec;
    blurSpec.blur = REF_BLUR_B;
    ASSERT_TRUE(LoadData(blur, BlurFxDataRecord(blurSpec)));
    // Both blur records of the level are written with the same values, so only the address tells
    // that REF_BLUR_B led to the second one.
    EXPECT_EQ(blur.m_pBlurData, BlurRecord(1));
    EXPECT_FALSE(blur.IsGlobal());
    EXPECT_EQ(blur.GetNodeFxClassId(), 780);

    CKFlashFxData flash;
    FlashDataSpec flashSpec;
    flashSpec.texture = "fx_star";
    ASSERT_TRUE(LoadData(flash, FlashDataRecord(flashSpec)));
    EXPECT_STREQ(flash.GetTextureName(), "fx_star");
    EXPECT_EQ(flash.m_vEndPos[0], 0.7f);
    EXPECT_EQ(flash.m_f32SpinSpeed, 90.0f);
    EXPECT_EQ(flash.GetNodeFxClassId(), 5580);
}

// Gives each class records with a single flaw and expects three things: the load fails, the error
// names the class or the bad value, and the object keeps its variant. The second half cuts sound
// records short at each possible length.
TEST_F(ScreenFx, RecordsThatLieAreRefusedNamingThemAndChangeNothing) {
    FilterDataSpec filterSwitch;
    filterSwitch.autoEnd = 2;
    FilterDataSpec filterBlend;
    filterBlend.blendMode = 4;
    FilterDataSpec filterName;
    filterName.texture = std::string(64, 'n');
    FilterDataSpec filterCut;
    filterCut.texture = "abc";
    // The length says 40 while three characters are written, so the reader has to hold the claim
    // against what the record has left.
    filterCut.textureLength = 40;
    FlashDataSpec flashBlend;
    flashBlend.blendMode = 7;
    BlurFxDataSpec stillNoKeys;  // fine: a blur that does not animate needs no curve
    BlurFxDataSpec animatedNoKeys;
    animatedNoKeys.flags = 1;
    BlurFxDataSpec blurPast;
    blurPast.keys = {{0.0f, 1.0f}};
    // Nine keys are claimed and one is written. This blur is a still one, so the count is checked
    // even where the curve is not needed.
    blurPast.keyCount = 9;
    BlurFxDataSpec blurBack;
    blurBack.flags = 1;
    blurBack.keys = {{0.0f, 1.0f}, {1.0f, 0.5f}, {0.5f, 0.0f}};
    BlurFxDataSpec blurOther;
    // This reference resolves to a live object, but to a glow record where a blur record belongs;
    // a null check alone would let it in.
    blurOther.blur = REF_GLOW_WARM;
    TimeScalingDataSpec scalingPast;
    scalingPast.keyCount = 200;
    TimeScalingDataSpec scalingBack;
    scalingBack.keys = {{1.0f, 0.5f}, {0.0f, 1.0f}};
    const struct {
        const char* name;
        MakeData make;
        Record record;
        const char* text;
    } cases[] = {
        {"filter end switch 2", Maker<CKFilterFxData>(), FilterDataRecord(filterSwitch), "screen filter effect"},
        {"filter blend mode 4", Maker<CKFilterFxData>(), FilterDataRecord(filterBlend), "blend mode 4"},
        {"filter texture name of 64", Maker<CKFilterFxData>(), FilterDataRecord(filterName), "64 characters"},
        {"filter texture name cut off", Maker<CKFilterFxData>(), FilterDataRecord(filterCut), "screen filter effect"},
        {"flash blend mode 7", Maker<CKFlashFxData>(), FlashDataRecord(flashBlend), "flash effect"},
        {"HDR glow of another kind", Maker<CKHDRFxData>(), HDRFxDataRecord(REF_BLUR_A, 1.0f), "HDR effect"},
        {"animated blur without keys", Maker<CKBlurFxData>(), BlurFxDataRecord(animatedNoKeys), "without strength keys"},
        {"blur keys past the record", Maker<CKBlurFxData>(), BlurFxDataRecord(blurPast), "9 curve keys"},
        {"blur keys going back", Maker<CKBlurFxData>(), BlurFxDataRecord(blurBack), "goes back in time"},
        {"blur record of another kind", Maker<CKBlurFxData>(), BlurFxDataRecord(blurOther), "blur effect"},
        {"time scale keys past the record", Maker<CKTimeScalingFxData>(), TimeScalingDataRecord(scalingPast),
         "200 curve keys"},
        {"time scale keys going back", Maker<CKTimeScalingFxData>(), TimeScalingDataRecord(scalingBack),
         "time scaling effect"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CKFxData> pData = c.make();
        // A marker set before loading. A reader that stored fields as it went could have replaced
        // the variant by the time it met the flaw, so 77 must still be there afterwards.
        pData->m_ui8Variant = 77;
        ClearLastRecordError();
        EXPECT_FALSE(scenetest::LoadRecord(pData.get(), RecordData(c.record), &m_Resolver));
        const std::string error = LastRecordError();
        EXPECT_EQ(error.rfind("K_Err", 0), 0u) << error;
        EXPECT_NE(error.find(c.text), std::string::npos) << error;
        EXPECT_EQ(pData->GetVariant(), 77) << "nothing of the record is kept";
    }
    // The counterpart of the animated blur without keys: the same empty list is accepted when the
    // flag is off.
    CKBlurFxData still;
    EXPECT_TRUE(LoadData(still, BlurFxDataRecord(stillNoKeys)));
    // Every cut of a good record is refused, never read past.
    BlurFxDataSpec blurOne;
    blurOne.keys = {{0.0f, 1.0f}};
    const std::pair<MakeData, Record> whole[] = {
        {Maker<CKFilterFxData>(), FilterDataRecord(FilterDataSpec{})},
        {Maker<CKFlashFxData>(), FlashDataRecord(FlashDataSpec{})},
        {Maker<CKHDRFxData>(), HDRFxDataRecord(REF_GLOW_WARM, 1.0f)},
        {Maker<CKBlurFxData>(), BlurFxDataRecord(blurOne)},
        {Maker<CKTimeScalingFxData>(), TimeScalingDataRecord({})},
    };
    for (const auto& [make, record] : whole) {
        const std::vector<uint8_t> bytes = RecordData(record);
        std::unique_ptr<CKFxData> pFull = make();
        // The whole record must load first; otherwise a refused cut would prove nothing about the
        // cut.
        ASSERT_TRUE(scenetest::LoadRecord(pFull.get(), bytes, &m_Resolver)) << LastRecordError();
        // Goes from the empty record to one byte short of the full one: 20 bytes would give 20
        // loads, of 0 to 19 bytes.
        for (size_t n = 0; n < bytes.size(); ++n) {
            std::unique_ptr<CKFxData> pData = make();
            // The kept bytes are copied into a vector of their own, so nothing valid lies behind
            // the cut for a reader to run on into.
            EXPECT_FALSE(scenetest::LoadRecord(pData.get(), std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n)),
                                               &m_Resolver))
                << pData->GetNodeFxClassId() << " cut to " << n;
        }
    }
}

// Loads a node of the test's own and leaves the fixture's m_HDR, which the service holds, as it
// is. HDRNodeRecord takes the stack glow first and the default glow second, and the two must not
// trade places.
TEST_F(ScreenFx, TheHDRNodeReadsItsTwoGlowRecordsAndRefusesOthers) {
    CKHDRNodeFx node;
    ASSERT_TRUE(scenetest::LoadRecord(&node, RecordData(HDRNodeRecord(REF_GLOW_STACK, REF_GLOW_DEFAULT)), &m_Resolver));
    EXPECT_EQ(node.m_pStackHDR, StackGlow());
    EXPECT_EQ(node.m_pDefaultHDR, DefaultGlow());
    MapRefWriter writer(m_Resolver);
    EXPECT_EQ(scenetest::SavedRecord(&node, &writer), RecordData(HDRNodeRecord(REF_GLOW_STACK, REF_GLOW_DEFAULT)));
    // The first reference stays good and only the second is wrong, so the refusal comes from the
    // default glow. The pointer loaded earlier must outlast it.
    for (int32_t i32Wrong : {int32_t(REF_BLUR_A), int32_t(REF_OTHER)}) {
        ClearLastRecordError();
        EXPECT_FALSE(scenetest::LoadRecord(&node, RecordData(HDRNodeRecord(REF_GLOW_STACK, i32Wrong)), &m_Resolver));
        EXPECT_NE(std::string(LastRecordError()).find("HDR node"), std::string::npos) << LastRecordError();
        EXPECT_EQ(node.m_pDefaultHDR, DefaultGlow()) << "kept";
    }
    // The 2D nodes take billboards only.
    CKFilterNode2dFx filter;
    ClearLastRecordError();
    ByteWriter other;
    // REF_OTHER resolves, but to an object that is no billboard. The node has loaded nothing
    // before, so its pointer has to stay null.
    WriteFxNodePrefix(other, REF_OTHER);
    EXPECT_FALSE(scenetest::LoadRecord(&filter, other.bytes, &m_Resolver));
    EXPECT_EQ(filter.m_pNode, nullptr);
}

// What each data answers to the messages of its family: 0 consumed, 1 not.
TEST_F(ScreenFx, EachDataAnswersTheMessagesOfItsClass) {
    CKFilterFxData filter;
    CKFlashFxData flash;
    CKHDRFxData hdr;
    CKBlurFxData blur;
    CKTimeScalingFxData scaling;
    ASSERT_TRUE(LoadData(filter, FilterDataRecord({})));
    ASSERT_TRUE(LoadData(flash, FlashDataRecord({})));
    ASSERT_TRUE(LoadData(hdr, HDRFxDataRecord(REF_GLOW_WARM, 0.0f)));
    BlurFxDataSpec blurSpec;
    blurSpec.blur = REF_BLUR_A;
    ASSERT_TRUE(LoadData(blur, BlurFxDataRecord(blurSpec)));
    ASSERT_TRUE(LoadData(scaling, TimeScalingDataRecord({})));
    // The rows are sent in this order to the same five objects. Each object gets 0x1B00 first, so
    // its later rows meet whatever state that message left; moving rows can change what is tested.
    const struct {
        CKObject* data;
        uint16_t message;
        int answer;
    } cases[] = {
        {&filter, 0x1B00, 0}, {&filter, 0x1B01, 0}, {&filter, 0x1B1E, 0}, {&filter, 0x1B03, 1}, {&filter, 0x0100, 1},
        {&flash, 0x1B00, 0},  {&flash, 0x1B01, 1},  {&flash, 0x1B1E, 1},
        {&hdr, 0x1B00, 0},    {&hdr, 0x1B01, 0},    {&hdr, 0x1B03, 0},    {&hdr, 0x1B04, 0},    {&hdr, 0x1B02, 1},
        {&blur, 0x1B00, 0},   {&blur, 0x1B01, 0},   {&blur, 0x1B03, 0},   {&blur, 0x1B02, 1},
        {&scaling, 0x1B00, 0}, {&scaling, 0x1B01, 0}, {&scaling, 0x1B03, 1},
    };
    for (const auto& c : cases) {
        float fParam = 0.5f;
        EXPECT_EQ(c.data->HandleMessage(c.message, &fParam), c.answer)
            << c.data->GetClassIndex() << " 0x" << std::hex << c.message;
    }
    // The data objects are locals and die before TearDown runs, while nodes started for them can
    // still hold pointers to them, as the HDR node does with its plain data. Resetting the service
    // here lets go of them in time.
    m_Service.StopRunning();
}

}  // namespace screenfxtest
