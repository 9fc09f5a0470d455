/*
 * Appends five playable screen effects to a level: a colour filter, a flash, a glow, a blur and a
 * slowing of time. Each is a node that carries the effect out plus a data record that says how it
 * runs, and the nodes are registered with the effect service between the two groups of appends.
 * Node and glow references come from the class counts before the append, while the data records
 * must land on fixed indices that other code refers to. The glow and the blur work on records the
 * level already has.
 */
#include "sample/content/level/effects/SampleScreenFx.h"

#include <cstdlib>

#include "effects/EffectsClassIds.h"
#include "graphics/GraphicsClassIds.h"
#include "writers/effects/FxServiceRecords.h"
#include "writers/effects/ScreenFxRecords.h"
#include "writers/game/InterfaceRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/SampleEffects.h"
#include "ui/UiClassIds.h"

namespace testdata {

namespace {

// A billboard out of every scene, shown and centred on its position: the node puts it in
// the overlay while it plays.
Record ScreenFxBillboard() {
    // Returns a writer that runs later and captures nothing, so each call gives an independent
    // record. The order of the writes is the record's layout: head, picture, then a closing null
    // reference.
    return [](ByteWriter& out) {
        constexpr uint8_t kPicture = 3, kVisible = 2, kCentre = 1;
        Object2dHead(out, kPicture, kVisible, kCentre, kCentre, kNoRef, kNoRef, kNoRef, 0.5f, 0.5f);
        PictureRecord(out, "", kWhite, 1.0f, 1.0f, true);
        out.Ref(kNoRef);
    };
}

// The first of its class, as the header promises the scripts.
void ScreenFxFirstOf(LevelFileWriter& a_Level, const CKClassIdentity& a_Class, uint32_t a_ui32Expected) {
    // Must run before the append: the count is then the index the new record will get. Afterwards
    // it is one higher and the check would fail on a correct level.
    if (ClassOf(a_Level, a_Class).B != a_ui32Expected) std::abort();
}

}  // namespace

// Meant to run once per level: a second call would find the filter's data index taken and abort,
// with its glow records and nodes already appended.
void AddSampleScreenFx(LevelFileWriter& level) {
    // They steer the post-rendering chain with its blur and glow records, which a level
    // built without its screen effects does not have.
    if (!LevelHas(level, class_ids::CPostRenderingFx) || !LevelHas(level, class_ids::CBlurData) ||
        !LevelHas(level, class_ids::CHDRData))
        return;
    const uint32_t ui32Glow = ClassOf(level, class_ids::CHDRData).B;
    // Index 0 is the level's own glow, present thanks to the check above. With one such record in
    // the level, the stack glow becomes 1 and the target glow 2.
    const int32_t levelGlow = Ref(class_ids::CHDRData, 0);
    const int32_t stackGlow = Ref(class_ids::CHDRData, ui32Glow);
    const int32_t targetGlow = Ref(class_ids::CHDRData, ui32Glow + 1);
    HDRDataSpec stack;
    // The node's working glow starts at zero intensity; the warm one below is the target that the
    // glow's data names.
    stack.alpha = 0.0f;
    HDRDataSpec warm;
    warm.alpha = kSampleGlowIntensity;
    warm.blendMode = 2;
    warm.colour = {255, 220, 170, 255};
    warm.mode = 1;
    AppendCreated(level, class_ids::CHDRData, {HDRDataRecord(stack), HDRDataRecord(warm)});

    // The billboards of the filter and the flash.
    const uint32_t ui32Billboard = ClassOf(level, class_ids::CBillboard2d).B;
    // One billboard each, so the filter and the flash can be on screen together without sharing a
    // picture. The filter takes the first index, the flash the next.
    AppendCreated(level, class_ids::CBillboard2d, {ScreenFxBillboard(), ScreenFxBillboard()});

    // The nodes.
    const int32_t filterNode = Ref(class_ids::CKFilterNode2dFx, ClassOf(level, class_ids::CKFilterNode2dFx).B);
    const int32_t flashNode = Ref(class_ids::CKFlashNode2dFx, ClassOf(level, class_ids::CKFlashNode2dFx).B);
    const int32_t blurNode = Ref(class_ids::CKBlurNodeFx, ClassOf(level, class_ids::CKBlurNodeFx).B);
    const int32_t hdrNode = Ref(class_ids::CKHDRNodeFx, ClassOf(level, class_ids::CKHDRNodeFx).B);
    const int32_t timeNode = Ref(class_ids::CKTimeScalingNodeFx, ClassOf(level, class_ids::CKTimeScalingNodeFx).B);
    // The reference is captured by value because the record is written after this lambda has
    // returned. The blur and time nodes pass a null reference, having no object of their own to
    // show.
    auto prefixOnly = [](int32_t a_i32Object) { return Record([=](ByteWriter& out) { WriteFxNodePrefix(out, a_i32Object); }); };
    AppendCreated(level, class_ids::CKFilterNode2dFx, {prefixOnly(Ref(class_ids::CBillboard2d, ui32Billboard))});
    AppendCreated(level, class_ids::CKFlashNode2dFx, {prefixOnly(Ref(class_ids::CBillboard2d, ui32Billboard + 1))});
    AppendCreated(level, class_ids::CKBlurNodeFx, {prefixOnly(kNoRef)});
    AppendCreated(level, class_ids::CKHDRNodeFx, {HDRNodeRecord(stackGlow, levelGlow)});
    AppendCreated(level, class_ids::CKTimeScalingNodeFx, {prefixOnly(kNoRef)});
    // The filter, flash and blur nodes go into pools by class; the glow and time nodes are handed
    // over in the separate list instead.
    AddSampleFxPools(level,
                     {{FullId(class_ids::CKFilterNode2dFx), {{0, {filterNode}}}},
                      {FullId(class_ids::CKFlashNode2dFx), {{0, {flashNode}}}},
                      {FullId(class_ids::CKBlurNodeFx), {{0, {blurNode}}}}},
                     {hdrNode, timeNode});

    // The data.
    FilterDataSpec tint;
    tint.colourRate = kSampleTintRate;
    // Start and end share the same red, green and blue, so only the opacity moves, from nothing up
    // to the tint's own, with no shift of hue.
    tint.start = {kSampleTint[0], kSampleTint[1], kSampleTint[2], 0};
    tint.end = {kSampleTint[0], kSampleTint[1], kSampleTint[2], kSampleTint[3]};
    tint.blendMode = 1;
    ScreenFxFirstOf(level, class_ids::CKFilterFxData, kSampleTintData);
    AppendCreated(level, class_ids::CKFilterFxData, {FilterDataRecord(tint)});

    // A soft star in the upper middle: in at twice the fade-out's pace, held, then out,
    // growing and turning as it goes.
    FlashDataSpec flash;
    flash.fadeIn = 1.0f;
    flash.fadeInSpeed = 1020.0f;
    flash.holdTime = 0.25f;
    flash.fadeAway = 1.0f;
    flash.fadeAwaySpeed = 255.0f;
    flash.startSize = {0.12f, 0.16f};
    flash.endSize = {0.3f, 0.4f};
    // Width grows by 0.18 at 0.15 and height by 0.24 at 0.2; both take 1.2, so the two reach full
    // size together and the picture keeps its proportions throughout.
    flash.sizeSpeed = {0.15f, 0.2f};
    flash.startPos = {0.5f, 0.62f};
    flash.endPos = {0.5f, 0.7f};
    flash.posSpeed = 0.06f;
    flash.texture = "flare";
    flash.colour = {255, 230, 160, 255};
    flash.blendMode = 2;
    flash.spinSpeed = 120.0f;
    flash.startAngle = 0.0f;
    flash.jitter = {0.02f, 0.02f};
    ScreenFxFirstOf(level, class_ids::CKFlashFxData, kSampleFlashData);
    AppendCreated(level, class_ids::CKFlashFxData, {FlashDataRecord(flash)});

    ScreenFxFirstOf(level, class_ids::CKHDRFxData, kSampleGlowData);
    AppendCreated(level, class_ids::CKHDRFxData, {HDRFxDataRecord(targetGlow, kSampleGlowTime)});

    // The level's blur swells up, stays and eases off.
    BlurFxDataSpec blur;
    // Uses the level's own blur record, not a new one.
    blur.blur = Ref(class_ids::CBlurData, 0);
    blur.flags = 1;
    blur.duration = kSampleBlurSeconds;
    // Zero at both ends, so no blur is left over. The last key sits on the duration, which has to
    // stay above 2.2 to keep the keys in order.
    blur.keys = {{0.0f, 0.0f}, {0.6f, 0.7f}, {2.2f, 0.7f}, {kSampleBlurSeconds, 0.0f}};
    ScreenFxFirstOf(level, class_ids::CKBlurFxData, kSampleBlurData);
    AppendCreated(level, class_ids::CKBlurFxData, {BlurFxDataRecord(blur)});

    TimeScalingDataSpec slow;
    slow.time = kSampleSlowSeconds;
    slow.flags = 1;
    // The scale is 1 at both ends, so time leaves and returns to its normal pace without a jump.
    // The slow stretch lasts from 0.3 to 2.0, and the total has to stay longer than that.
    slow.keys = {{0.0f, 1.0f}, {0.3f, kSampleSlowScale}, {2.0f, kSampleSlowScale}, {kSampleSlowSeconds, 1.0f}};
    // The pylons' lightning trigger plays the slow motion by this index, and leaves it out when
    // the level has no record there.
    ScreenFxFirstOf(level, class_ids::CKTimeScalingFxData, kSampleSlowData);
    AppendCreated(level, class_ids::CKTimeScalingFxData, {TimeScalingDataRecord(slow)});
}

}  // namespace testdata
