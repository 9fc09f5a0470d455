#pragma once
// Level records of the level potion and of the effect records it embeds (screen flash,
// electric arc, distortion). Counts and lengths may be set to lie.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "writers/platform/ByteWriter.h"
#include "writers/gameplay/LifeRecords.h"

namespace testdata {

constexpr uint32_t kFxRecordTag = 0x02A4CA65;

inline void WriteFxPrefix(ByteWriter& a_Out, uint8_t a_ui8Variant) { a_Out.U32(kFxRecordTag).U8(a_ui8Variant); }

struct FlashSpec {
    uint8_t variant = 0;
    float fadeIn = 0.25f;
    std::string texture = "fx_flash";
    std::optional<uint16_t> textureLength;  // written instead of the name's length
    uint32_t colour = 0xFFFFFFFF;
    uint8_t phases[3] = {1, 2, 4};
};

inline Record FlashRecord(FlashSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteFxPrefix(out, a_Spec.variant);
        out.F32(a_Spec.fadeIn).F32(2.0f).F32(0.5f).F32(0.25f).F32(4.0f);
        for (int i = 0; i < 10; ++i) out.F32(0.1f * float(i));  // sizes, positions, size speed
        out.U16(a_Spec.textureLength ? *a_Spec.textureLength : static_cast<uint16_t>(a_Spec.texture.size()));
        out.bytes.insert(out.bytes.end(), a_Spec.texture.begin(), a_Spec.texture.end());
        out.U32(a_Spec.colour).U8(3).F32(1.5f).F32(90.0f).F32(45.0f).U32(0xDEADBEEF);
        out.U8(a_Spec.phases[0]).U8(a_Spec.phases[1]).U8(a_Spec.phases[2]);
        out.F32(0.01f).F32(0.02f);
    };
}

struct ArcSpec {
    uint8_t variant = 0;
    uint8_t flags = 0;
    std::vector<std::pair<float, float>> keys;  // written only with flag bit 2
    std::optional<int32_t> keyCount;            // written instead of the real count
};

inline Record ArcRecord(ArcSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteFxPrefix(out, a_Spec.variant);
        out.F32(0.6f).F32(0.05f).F32(0.2f).F32(0.03f).F32(0.3f).F32(0.5f).F32(0.4f).F32(0.1f);
        out.U8(2).F32(8.0f).F32(6.0f).U8(a_Spec.flags);
        if (!(a_Spec.flags & 0x04)) return;
        out.I32(a_Spec.keyCount ? *a_Spec.keyCount : static_cast<int32_t>(a_Spec.keys.size()));
        for (const auto& [t, v] : a_Spec.keys) out.F32(t).F32(v);
    };
}

inline Record DistortionRecord(uint8_t a_ui8Variant, int32_t a_i32ScreenData) {
    return [=](ByteWriter& out) {
        WriteFxPrefix(out, a_ui8Variant);
        out.Ref(a_i32ScreenData);
    };
}

struct PotionSpec {
    GroupSpec group;
    float restartDelay = 1.0f;
    float warningTime = 2.0f;
    std::vector<int32_t> endEvents;
    float duration = 10.0f;
    int32_t sparkleNode = kNoRef, auraNode = kNoRef, cameraQuake = kNoRef;
    FlashSpec firstFlash, secondFlash;
    // Whole flash records (prefix included), written instead of firstFlash and secondFlash.
    Record firstFlashRecord, secondFlashRecord;
    ArcSpec arc;
    // Sparkle height, arc period, sparkle period, wave maximum radius, wave growth rate,
    // hold time, shrink rate, aura target sizes 1 and 2, aura base sizes 1 and 2.
    float sparkleHeight = 1.5f, arcPeriod = 0.5f, sparklePeriod = 0.25f, waveMaxRadius = 1.05f, waveGrowthRate = 1.0f;
    float holdTime = 0.5f, shrinkRate = 10.0f, auraTarget[2] = {1.0f, 2.0f}, auraBase[2] = {0.0f, 0.0f};
    int32_t markerNode = kNoRef;
    float delays[2] = {0.3f, 0.2f};
    int32_t glowNodes[2] = {kNoRef, kNoRef};
    float glowHeights[2] = {0.5f, 1.0f};
    int32_t vibration = kNoRef, waveVolume = kNoRef;
    float waveDelay = 0.1f;
    int32_t soundList = kNoRef;
    float randomSoundInterval = 2.0f;
    uint32_t kept = 0x11111111, keptPair[2] = {0x22222222, 0x33333333};
    int32_t heroAnimation = kNoRef;
    uint8_t distortionVariant = 0;
    int32_t screenData = kNoRef;
    uint8_t weatherPreset = 3;
    bool cutBeforePreset = false;  // the record ends before its last byte
};

// The potion's own fields, as its Save writes them.
inline Record PotionFieldsRecord(PotionSpec a_Spec) {
    return [=](ByteWriter& out) {
        out.F32(a_Spec.restartDelay).F32(a_Spec.warningTime);
        out.U32(static_cast<uint32_t>(a_Spec.endEvents.size()));
        for (int32_t ref : a_Spec.endEvents) out.Ref(ref);
        out.F32(a_Spec.duration).Ref(a_Spec.sparkleNode).Ref(a_Spec.auraNode).Ref(a_Spec.cameraQuake);
        (a_Spec.firstFlashRecord ? a_Spec.firstFlashRecord : FlashRecord(a_Spec.firstFlash))(out);
        (a_Spec.secondFlashRecord ? a_Spec.secondFlashRecord : FlashRecord(a_Spec.secondFlash))(out);
        ArcRecord(a_Spec.arc)(out);
        out.F32(a_Spec.sparkleHeight).F32(a_Spec.arcPeriod).F32(a_Spec.sparklePeriod).F32(a_Spec.waveMaxRadius);
        out.F32(a_Spec.waveGrowthRate).F32(a_Spec.holdTime).F32(a_Spec.shrinkRate);
        out.F32(a_Spec.auraTarget[0]).F32(a_Spec.auraTarget[1]).F32(a_Spec.auraBase[0]).F32(a_Spec.auraBase[1]);
        out.Ref(a_Spec.markerNode).F32(a_Spec.delays[0]).F32(a_Spec.delays[1]);
        out.Ref(a_Spec.glowNodes[0]).Ref(a_Spec.glowNodes[1]).F32(a_Spec.glowHeights[0]).F32(a_Spec.glowHeights[1]);
        out.Ref(a_Spec.vibration).Ref(a_Spec.waveVolume).F32(a_Spec.waveDelay).Ref(a_Spec.soundList);
        out.F32(a_Spec.randomSoundInterval).U32(a_Spec.kept).U32(a_Spec.keptPair[0]).U32(a_Spec.keptPair[1]);
        out.Ref(a_Spec.heroAnimation);
        DistortionRecord(a_Spec.distortionVariant, a_Spec.screenData)(out);
        if (!a_Spec.cutBeforePreset) out.U8(a_Spec.weatherPreset);
    };
}

// The level record: the group record, then the potion's fields.
inline Record PotionRecord(PotionSpec a_Spec) {
    return [=](ByteWriter& out) {
        GroupFieldsRecord(a_Spec.group)(out);
        PotionFieldsRecord(a_Spec)(out);
    };
}

}  // namespace testdata
