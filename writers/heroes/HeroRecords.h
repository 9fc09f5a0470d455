#pragma once
// The hero's level record (kind 0): the hook record, the group and the hero's place in it,
// its start placement, the reference arrays the group sizes, the tuning block and the
// path-finding record, then the concrete hero's attack records, tuning and effect data.
// Counts may be set to lie.
#include <array>
#include <cstdint>
#include <vector>

#include "writers/gameplay/LifeRecords.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

struct HeroSpeedClassSpec {
    float slopeSpeeds[3] = {0.0f, 0.0f, 0.0f};  // flat, uphill, downhill
    float referenceSpeeds[3] = {2.0f, 1.5f, 2.5f};  // flat, uphill, downhill
    float maxSpeed = 2.0f;
    uint16_t turnRateGround = 720, turnRateAir = 360;
    uint8_t minStick = 0, enabled = 1;
    uint8_t lean[3] = {1, 0, 0};
};

struct HeroJumpSpec {
    float verticalSpeed = 6.0f;
    uint8_t enabled = 1;
};

struct HeroAttackSpec {
    float force = 1.0f;
    uint32_t valueA = 0, valueB = 0;
    uint16_t points = 1;
};

// The float slot of tuning value n (1-79): values 3 and 21 are pairs.
constexpr size_t HeroTuningSlot(int n) { return n <= 3 ? size_t(n - 1) : n <= 21 ? size_t(n) : size_t(n + 1); }

struct HeroSpec {
    // Lists in record order: hot spots, object list B, collision bodies, object lists D and E.
    enum List : int { HOT_SPOTS, LIST_B, BODIES, LIST_D, LIST_E, LIST_COUNT };

    HookSpec hook;
    int32_t group = kNoRef;
    uint8_t mode = 0;
    uint8_t hero = 0, followed = 0, controller = 0;
    std::array<float, 3> startPosition = {0, 0, 0};
    std::array<float, 3> startFacing = {0, 0, 1};
    uint8_t startFollowed = 0, startController = 0, separate = 0, frozen = 0;
    std::array<std::vector<int32_t>, LIST_COUNT> lists;
    std::array<int64_t, LIST_COUNT> listCounts = {-1, -1, -1, -1, -1};  // written instead of the real counts
    int32_t shadowObject = kNoRef;
    std::vector<int32_t> dictionaries;
    int64_t dictionaryCount = -1;
    int32_t animationTable = kNoRef, objectI = kNoRef, objectG = kNoRef, objectH = kNoRef, objectJ = kNoRef;
    std::array<uint8_t, 24> config = {1, 1, 1};  // may lead, walks, jumps
    std::vector<HeroSpeedClassSpec> speedClasses;
    std::vector<HeroJumpSpec> jumps;
    std::vector<float> radii;  // one per collision body
    std::array<float, 3> fallReaction = {0, 4, 0}, strike1 = {3, 2, 8}, strike2 = {4, 3, 9};
    std::array<float, 81> tuning = {};
    uint32_t pathClass = 0x21;
    std::array<uint16_t, 7> words = {0, 90, 90, 180, 360, 120, 45};
    std::array<uint8_t, 15> bytes = {3, 10, 15, 25, 20, 50, 30, 45, 10, 20, 30, 40, 3, 25, 10};
    // The path-finding component: tolerance, mover flags, size, height tolerance, climb, flags.
    float pathTolerance = 0.25f;
    uint32_t pathMoverFlags = 1031;
    float pathSize = 0.3f, pathHeight = 0.2f, pathClimb = 1.0f;
    uint32_t pathFlags = 0x91;

    // The concrete hero's part.
    std::array<HeroAttackSpec, 25> attacks;
    std::array<std::array<float, 3>, 4> leaps = {{{5, 4, 10}, {4, 0, 8}, {3, 0, 6}, {6, 0, 7}}};
    std::array<float, 31> heroTuning = {};
    std::array<uint16_t, 9> heroWords = {30, 60, 60, 90, 60, 45, 60, 60, 120};
    std::array<uint8_t, 6> heroBytes = {10, 20, 1, 3, 3, 8};
    uint8_t identity = 0;
    std::array<int32_t, 5> shadowNodes = {kNoRef, kNoRef, kNoRef, kNoRef, kNoRef};
    int32_t cursorFx = kNoRef, bumpFx = kNoRef, chargeFx = kNoRef, burstFx = kNoRef;
    std::array<int32_t, 6> attackFx = {kNoRef, kNoRef, kNoRef, kNoRef, kNoRef, kNoRef};
    int32_t slamFx = kNoRef, smashFx = kNoRef, inputIconFx = kNoRef;
    // Stop the record after the base hero's part.
    bool baseOnly = false;

    float& Tuning(int n) { return tuning[HeroTuningSlot(n)]; }
    float& HeroTuning(int n) { return heroTuning[size_t(n - 1)]; }
    uint8_t& HeroByte(int n) { return heroBytes[size_t(n - 41)]; }
};

// A story hero of slot a_ui8Hero (0 to 2) with its arrays as long as the story group's
// tables make them, every reference null, and tuning values that move and time it.
inline HeroSpec StoryHeroSpec(uint8_t a_ui8Hero, int32_t a_i32Group) {
    static constexpr uint8_t kHotSpots[3] = {20, 19, 6}, kListB[3] = {13, 13, 3}, kBodies[3] = {8, 7, 3};
    static constexpr uint8_t kListD[3] = {2, 2, 0}, kListE[3] = {5, 5, 2}, kClasses[3] = {6, 6, 4};
    static constexpr uint8_t kChannels[3] = {2, 3, 1};
    HeroSpec spec;
    spec.group = a_i32Group;
    spec.hero = spec.followed = spec.startFollowed = a_ui8Hero;
    spec.identity = a_ui8Hero;
    const uint8_t aui8Counts[HeroSpec::LIST_COUNT] = {kHotSpots[a_ui8Hero], kListB[a_ui8Hero], kBodies[a_ui8Hero],
                                                      kListD[a_ui8Hero], kListE[a_ui8Hero]};
    for (int i = 0; i < HeroSpec::LIST_COUNT; ++i) spec.lists[i].assign(aui8Counts[i], kNoRef);
    spec.dictionaries.assign(kChannels[a_ui8Hero], kNoRef);
    for (uint8_t i = 0; i < kClasses[a_ui8Hero]; ++i) {
        HeroSpeedClassSpec c;
        c.slopeSpeeds[0] = c.slopeSpeeds[1] = c.slopeSpeeds[2] = i * 1.5f;
        c.maxSpeed = (i + 1) * 1.5f;
        spec.speedClasses.push_back(c);
    }
    spec.jumps = {HeroJumpSpec{6.0f, 1}, HeroJumpSpec{4.5f, 1}};
    spec.radii.assign(kBodies[a_ui8Hero], 0.3f);
    for (size_t i = 0; i < spec.tuning.size(); ++i) spec.tuning[i] = 0.125f * float(i + 1);
    spec.Tuning(2) = 0.4f;     // ground radius
    spec.Tuning(4) = -20.0f;   // gravity
    spec.Tuning(11) = 0.35f;   // wall radius
    spec.Tuning(18) = 0.3f;    // jump-flag duration
    spec.Tuning(34) = 1.6f;    // default height
    spec.Tuning(35) = 0.05f;   // path radius
    spec.Tuning(61) = 0.5f;    // ledge retry delay
    spec.Tuning(75) = 4.0f;    // off-screen time limit
    spec.Tuning(76) = 20.0f;   // leader distance limit
    for (size_t i = 0; i < spec.heroTuning.size(); ++i) spec.heroTuning[i] = 0.25f * float(i + 1);
    spec.HeroTuning(13) = 10.0f;  // power level 1 duration
    spec.HeroTuning(16) = 5.0f;   // power level 2 duration
    for (size_t i = 0; i < spec.attacks.size(); ++i)
        spec.attacks[i] = {1.0f + float(i), uint32_t(100 + i), uint32_t(200 + i), uint16_t(10 + i)};
    return spec;
}

inline Record HeroRecord(HeroSpec a_Spec) {
    return [=](ByteWriter& out) {
        HookRecord(a_Spec.hook)(out);
        out.Ref(a_Spec.group).U8(a_Spec.mode).U8(a_Spec.hero).U8(a_Spec.followed).U8(a_Spec.controller);
        for (float f : a_Spec.startPosition) out.F32(f);
        for (float f : a_Spec.startFacing) out.F32(f);
        out.U8(a_Spec.startFollowed).U8(a_Spec.startController).U8(a_Spec.separate).U8(a_Spec.frozen);
        for (int i = 0; i < HeroSpec::LIST_COUNT; ++i) {
            out.U8(static_cast<uint8_t>(CountOrReal(a_Spec.listCounts[i], a_Spec.lists[i].size())));
            for (int32_t ref : a_Spec.lists[i]) out.Ref(ref);
        }
        out.Ref(a_Spec.shadowObject);
        out.U8(static_cast<uint8_t>(CountOrReal(a_Spec.dictionaryCount, a_Spec.dictionaries.size())));
        for (int32_t ref : a_Spec.dictionaries) out.Ref(ref);
        out.Ref(a_Spec.animationTable).Ref(a_Spec.objectI).Ref(a_Spec.objectG).Ref(a_Spec.objectH).Ref(a_Spec.objectJ);
        for (uint8_t b : a_Spec.config) out.U8(b);
        for (const HeroSpeedClassSpec& c : a_Spec.speedClasses) {
            out.F32(c.slopeSpeeds[0]).F32(c.slopeSpeeds[1]).F32(c.slopeSpeeds[2]);
            for (float f : c.referenceSpeeds) out.F32(f);
            out.F32(c.maxSpeed).U16(c.turnRateGround).U16(c.turnRateAir).U8(c.minStick).U8(c.enabled);
            for (uint8_t b : c.lean) out.U8(b);
        }
        for (const HeroJumpSpec& j : a_Spec.jumps) out.F32(j.verticalSpeed).U8(j.enabled);
        for (float f : a_Spec.radii) out.F32(f);
        for (const auto& v : {a_Spec.fallReaction, a_Spec.strike1, a_Spec.strike2})
            for (float f : v) out.F32(f);
        for (float f : a_Spec.tuning) out.F32(f);
        out.U32(a_Spec.pathClass);
        for (uint16_t w : a_Spec.words) out.U16(w);
        for (uint8_t b : a_Spec.bytes) out.U8(b);
        out.F32(a_Spec.pathTolerance).U32(a_Spec.pathMoverFlags).F32(a_Spec.pathSize).F32(a_Spec.pathHeight);
        out.F32(a_Spec.pathClimb).U32(a_Spec.pathFlags);
        if (a_Spec.baseOnly) return;

        for (const HeroAttackSpec& a : a_Spec.attacks) out.F32(a.force).U32(a.valueA).U32(a.valueB).U16(a.points);
        for (const auto& v : a_Spec.leaps)
            for (float f : v) out.F32(f);
        for (float f : a_Spec.heroTuning) out.F32(f);
        for (uint16_t w : a_Spec.heroWords) out.U16(w);
        for (uint8_t b : a_Spec.heroBytes) out.U8(b);
        out.U8(a_Spec.identity);
        for (int32_t ref : a_Spec.shadowNodes) out.Ref(ref);
        out.Ref(a_Spec.cursorFx).Ref(a_Spec.bumpFx).Ref(a_Spec.chargeFx).Ref(a_Spec.burstFx);
        for (int32_t ref : a_Spec.attackFx) out.Ref(ref);
        out.Ref(a_Spec.slamFx).Ref(a_Spec.smashFx).Ref(a_Spec.inputIconFx);
    };
}

}  // namespace testdata
