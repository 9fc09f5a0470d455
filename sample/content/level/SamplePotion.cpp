#include "sample/content/level/SamplePotion.h"

#include <cstdlib>

#include "gameplay/GameplayClassIds.h"
#include "writers/effects/ScreenFxRecords.h"
#include "writers/gameplay/LifeRecords.h"
#include "writers/gameplay/PotionRecords.h"
#include "sample/content/level/LevelClassRefs.h"

namespace testdata {

namespace {

// The sub-group head of a plain group record: after the flags, the activation, the next
// member, the parent, the two references and the bundle.
constexpr size_t kSubGroupsAt = 7 * 4;

// A violet flare over the middle of the screen: in within a quarter of a second, held a
// moment, out over half a second, growing and turning all the while. The sample has one
// flash node: a flash that lasted would keep the script's own from the screen.
Record PotionFlash(float a_fSize) {
    FlashDataSpec flash;
    flash.fadeInSpeed = 1020.0f;
    flash.holdTime = 0.1f;
    flash.fadeAwaySpeed = 510.0f;
    flash.startSize = {0.4f * a_fSize, 0.53f * a_fSize};
    flash.endSize = {a_fSize, 1.33f * a_fSize};
    flash.sizeSpeed = {0.8f * a_fSize, 1.07f * a_fSize};
    flash.startPos = flash.endPos = {0.5f, 0.5f};
    flash.posSpeed = 0.0f;
    flash.texture = "flare";
    flash.colour = {200, 120, 255, 255};
    flash.spinSpeed = 90.0f;
    flash.startAngle = 0.0f;
    return FlashDataRecord(flash);
}

// The manager group's record, written as before but with a_i32SubGroup as its sub-group
// head; the record must have had none.
Record WithSubGroup(const Record& a_Group, int32_t a_i32SubGroup) {
    return [a_Group, a_i32SubGroup](ByteWriter& out) {
        ByteWriter group;
        a_Group(group);
        if (group.Size() < kSubGroupsAt + 4) std::abort();
        uint32_t ui32Old = 0;
        for (size_t b = 0; b < 4; ++b) ui32Old |= uint32_t(group.bytes[kSubGroupsAt + b]) << (8 * b);
        if (static_cast<int32_t>(ui32Old) != kNoRef) std::abort();
        group.PatchU32(kSubGroupsAt, static_cast<uint32_t>(a_i32SubGroup));
        out.Raw(group.bytes);
    };
}

}  // namespace

int32_t AddSampleLevelPotion(LevelFileWriter& a_Level) {
    // Both classes' blocks first: a new block may move the others of its category.
    const int32_t potion = Ref(class_ids::CKGrpY6LevelPotion, ClassOf(a_Level, class_ids::CKGrpY6LevelPotion).B);
    LevelFileWriter::ClassSpec& managers = ClassOf(a_Level, class_ids::CKGrpLevelManager);
    if (managers.records.size() != 1) std::abort();
    managers.records[0] = WithSubGroup(managers.records[0], potion);

    PotionSpec spec;
    spec.group.parent = Ref(class_ids::CKGrpLevelManager, managers.B - 1u);
    spec.group.bundle = Ref(class_ids::CKBundle, ClassOf(a_Level, class_ids::CKBundle).B);
    spec.duration = kSamplePotionSeconds;
    spec.warningTime = 3.0f;
    // The second plays as it starts, the first as the aura has shrunk and as it ends.
    spec.secondFlashRecord = PotionFlash(0.6f);
    spec.firstFlashRecord = PotionFlash(0.4f);
    // No preset of the sample's sky: the weather stays as it is.
    spec.weatherPreset = 0xFF;
    AppendCreated(a_Level, class_ids::CKGrpY6LevelPotion, {PotionRecord(spec)});
    AddLifeBundle(a_Level, potion, kNoRef);
    return potion;
}

}  // namespace testdata
