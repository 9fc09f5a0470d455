#pragma once
// Records of the sequences, their items, the sequence service and the sequence launcher,
// as their loaders read them: level records (kind 0), the service's game-file part (kind
// 1) and a sequence's localisation part (kind 2). Counts may be set to lie, to build
// damaged records.
#include <cstdint>
#include <vector>

#include "writers/platform/ByteWriter.h"

namespace testdata {

// A block (kind 0): the item part, then its text, remaining time, interruptible and
// line-start bytes; a marker writes the item part only.
struct SekensItemSpec {
    bool block = true;
    float duration = 0.0f;  // negative: until skipped
    int32_t linked = kNoRef;
    int32_t text = kNoRef;  // a CKLocText
    float remaining = 0.0f;
    uint8_t interruptible = 1;
    uint8_t lineStart = 0;
};

inline Record SekensItemRecord(SekensItemSpec a_Spec) {
    return [=](ByteWriter& out) {
        out.F32(a_Spec.duration).Ref(a_Spec.linked);
        if (a_Spec.block)
            out.Ref(a_Spec.text).F32(a_Spec.remaining).U8(a_Spec.interruptible).U8(a_Spec.lineStart);
    };
}

struct SekensSpec {
    std::vector<int32_t> items;
    int64_t itemCount = -1;  // written instead of the real count when not negative
    int32_t subtitle = -1;
    uint8_t skippable = 0, interruptible = 0, playOnce = 0, background = 0;
    uint32_t replayDelay = 0xFFFFFFFFu;  // index into the service's delays; past the table: none
    uint32_t idleInterval = 0xFFFFFFFFu;
    uint32_t selectionMode = 0;
    Id id{{1, 2, 3, 4}};
};

inline Record SekensRecord(SekensSpec a_Spec) {
    return [=](ByteWriter& out) {
        out.U32(CountOrReal(a_Spec.itemCount, a_Spec.items.size()));
        for (int32_t ref : a_Spec.items) out.Ref(ref);
        out.I32(a_Spec.subtitle);
        out.U8(a_Spec.skippable).U8(a_Spec.interruptible).U8(a_Spec.playOnce).U8(a_Spec.background);
        out.U32(a_Spec.replayDelay).U32(a_Spec.idleInterval);
        out.U32(0).U32(0);  // on end, on start: empty event lists
        out.U32(a_Spec.selectionMode).IdWords(a_Spec.id);
    };
}

// One entry per item: spoken length, volume and segment.
struct SekensLocEntry {
    float spoken = 0.0f;
    float volume = 1.0f;
    uint8_t segment = 0;
};

struct SekensLocSpec {
    uint8_t hasSpeech = 0;
    std::vector<SekensLocEntry> entries;
    int64_t count = -1;  // written instead of the real count when not negative
    uint32_t segmentBase = 0;
};

inline Record SekensLocRecord(SekensLocSpec a_Spec) {
    return [=](ByteWriter& out) {
        out.U8(static_cast<uint8_t>(CountOrReal(a_Spec.count, a_Spec.entries.size()))).U8(a_Spec.hasSpeech);
        for (const SekensLocEntry& e : a_Spec.entries) out.F32(e.spoken);
        for (const SekensLocEntry& e : a_Spec.entries) out.F32(e.volume);
        for (const SekensLocEntry& e : a_Spec.entries) out.U8(e.segment);
        out.U32(a_Spec.segmentBase);
    };
}

// The service's level part (kind 0) and the launcher's record: a count and references.
inline Record SekensRefListRecord(std::vector<int32_t> a_Refs, int64_t a_i64Count = -1) {
    return [=](ByteWriter& out) {
        out.U32(CountOrReal(a_i64Count, a_Refs.size()));
        for (int32_t ref : a_Refs) out.Ref(ref);
    };
}

// The service's game-file part (kind 1).
struct SekensorDelaySpec {
    std::vector<float> delays;
    int64_t count = -1;
    float timeoutInterruptible = 2.0f;
    float timeoutOther = 5.0f;
};

inline Record SekensorDelayRecord(SekensorDelaySpec a_Spec) {
    return [=](ByteWriter& out) {
        out.U32(CountOrReal(a_Spec.count, a_Spec.delays.size()));
        for (float f : a_Spec.delays) out.F32(f);
        out.F32(a_Spec.timeoutInterruptible).F32(a_Spec.timeoutOther);
    };
}

}  // namespace testdata
