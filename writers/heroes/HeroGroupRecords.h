#pragma once
// The hero group's level record (kind 0): the group record, the base's slots, event lists
// and tuning, then the concrete group's aids. Counts may be set to lie.
#include <cstdint>
#include <vector>

#include "writers/gameplay/LifeRecords.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

struct HeroGroupSpec {
    GroupSpec group;
    uint8_t mode = 0;           // 0 story, 1 contest
    int32_t heroCount = -1;     // written instead of the mode's slot count when not negative
    // Per slot; a list shorter than the slot count is filled with the null reference.
    std::vector<int32_t> heroes, cameras, otherLeaders, leaderObjects;
    int32_t spare = kNoRef;
    // Leader changed, motion 1 to 3, switch requested.
    std::vector<int32_t> events[5];
    int64_t eventCounts[5] = {-1, -1, -1, -1, -1};  // written instead of the real counts when not negative
    int32_t prompt = kNoRef;
    float switchDelay = 0.5f, spareFloat = 7.0f, blendRadius = 4.0f, blendTime = 0.75f, arcRadius = 2.0f;
    float spotKeepMargin = 0.25f, spotHeightLimit = 1.5f, spotReach = 6.0f, secondTargetDistance = 12.0f;
    float secondTargetHeight = 2.0f, secondTargetInterval = 3.0f, autoSwitchInterval = 0.0f;
    uint16_t secondTargetAngle = 90, formationAngle = 60, forbiddenGroundMask = 0;
    uint8_t spotsPerLeader = 6;

    // The concrete group's part.
    std::vector<int32_t> grabEvents;
    int64_t grabEventCount = -1;
    float shotInterval = 1.0f, shotScatter = 0.5f, shotHeight = 3.0f, shotSpeed = 9.0f;
    float fightNear = 1.0f, fightFar = 4.0f, fightWidth = 2.0f, fightSpacing = 1.5f, leashRadius = 10.0f;
    float iconRowX = 320.0f, iconRowY = 400.0f, iconSpacing = 40.0f, iconSize = 32.0f;
    int32_t twisterPrompt = kNoRef, cursorData = kNoRef, shotLauncher = kNoRef, twisterComponent = kNoRef;
    int32_t passManager = kNoRef;
    int32_t bonuses[3] = {kNoRef, kNoRef, kNoRef};  // combo, strike, manager
    int32_t iconData[4] = {kNoRef, kNoRef, kNoRef, kNoRef};
    int32_t twisterIcon = kNoRef;
    // Stop the record right after the base's part.
    bool baseOnly = false;

    uint8_t SlotCount() const { return mode == 1 ? 12 : 3; }
};

// The record of a CKGrpY6Hero as its Save writes it for kind 0.
inline Record HeroGroupRecord(HeroGroupSpec a_Spec) {
    return [=](ByteWriter& out) {
        GroupFieldsRecord(a_Spec.group)(out);
        const uint8_t ui8Slots = a_Spec.SlotCount();
        const uint8_t ui8Count = a_Spec.heroCount < 0 ? ui8Slots : static_cast<uint8_t>(a_Spec.heroCount);
        out.U8(a_Spec.mode).U8(ui8Count);
        auto slots = [&](const std::vector<int32_t>& a_Refs) {
            for (uint8_t i = 0; i < ui8Count; ++i) out.Ref(i < a_Refs.size() ? a_Refs[i] : kNoRef);
        };
        slots(a_Spec.heroes);
        out.Ref(a_Spec.spare);
        slots(a_Spec.cameras);
        slots(a_Spec.otherLeaders);
        slots(a_Spec.leaderObjects);
        for (int i = 0; i < 5; ++i) {
            out.U32(CountOrReal(a_Spec.eventCounts[i], a_Spec.events[i].size()));
            for (int32_t ref : a_Spec.events[i]) out.Ref(ref);
        }
        out.Ref(a_Spec.prompt);
        for (float f : {a_Spec.switchDelay, a_Spec.spareFloat, a_Spec.blendRadius, a_Spec.blendTime, a_Spec.arcRadius,
                        a_Spec.spotKeepMargin, a_Spec.spotHeightLimit, a_Spec.spotReach, a_Spec.secondTargetDistance,
                        a_Spec.secondTargetHeight, a_Spec.secondTargetInterval, a_Spec.autoSwitchInterval})
            out.F32(f);
        out.U16(a_Spec.secondTargetAngle).U16(a_Spec.formationAngle).U16(a_Spec.forbiddenGroundMask);
        out.U8(a_Spec.spotsPerLeader);
        if (a_Spec.baseOnly) return;

        out.U32(CountOrReal(a_Spec.grabEventCount, a_Spec.grabEvents.size()));
        for (int32_t ref : a_Spec.grabEvents) out.Ref(ref);
        for (float f : {a_Spec.shotInterval, a_Spec.shotScatter, a_Spec.shotHeight, a_Spec.shotSpeed, a_Spec.fightNear,
                        a_Spec.fightFar, a_Spec.fightWidth, a_Spec.fightSpacing, a_Spec.leashRadius, a_Spec.iconRowX,
                        a_Spec.iconRowY, a_Spec.iconSpacing, a_Spec.iconSize})
            out.F32(f);
        out.Ref(a_Spec.twisterPrompt).Ref(a_Spec.cursorData).Ref(a_Spec.shotLauncher).Ref(a_Spec.twisterComponent);
        out.Ref(a_Spec.passManager);
        for (int32_t ref : a_Spec.bonuses) out.Ref(ref);
        for (int32_t ref : a_Spec.iconData) out.Ref(ref);
        out.Ref(a_Spec.twisterIcon);
    };
}

}  // namespace testdata
