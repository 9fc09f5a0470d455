#pragma once
// Level records (kind 0) of the cinematic blocs that use the sequence service: the
// sequence bloc, the interface bloc and the video bloc, each after the common head.
#include <cstdint>
#include <vector>

#include "writers/platform/ByteWriter.h"
#include "writers/scripting/CinematicNodeRecords.h"

namespace testdata {

struct SekensorBlocSpec {
    CinematicBlocHeadSpec head;
    int32_t sequence = kNoRef;  // a CKSekens
};

inline Record SekensorBlocRecord(SekensorBlocSpec a_Spec) {
    return [=](ByteWriter& out) {
        CinematicBlocHeadRecord(a_Spec.head)(out);
        out.Ref(a_Spec.sequence);
    };
}

struct FlashUIBlocSpec {
    CinematicBlocHeadSpec head;
    uint8_t phase = 0;
    int32_t sequence = kNoRef;
    int32_t movie = kNoRef;  // a CKFlashUI
    int32_t entryElement = kNoRef;
    int32_t endMessage = kNoRef;
    int32_t closingElement = kNoRef;
    int32_t closeMessage = kNoRef;
};

inline Record FlashUIBlocRecord(FlashUIBlocSpec a_Spec) {
    return [=](ByteWriter& out) {
        CinematicBlocHeadRecord(a_Spec.head)(out);
        out.U8(a_Spec.phase).Ref(a_Spec.sequence).Ref(a_Spec.movie).Ref(a_Spec.entryElement);
        out.Ref(a_Spec.endMessage).Ref(a_Spec.closingElement).Ref(a_Spec.closeMessage);
    };
}

struct PlayVideoBlocSpec {
    CinematicBlocHeadSpec head;
    std::vector<int32_t> videos;     // CKVideo references
    std::vector<int32_t> sequences;  // indices in the sequence service, -1 for none
    std::vector<uint8_t> skippable;
    float fadeTime = 0.0f;
    int32_t screenFx = kNoRef;  // a CColorizedScreenFx
    // When set, written as the count instead of the list's size.
    int64_t count = -1;
};

inline Record PlayVideoBlocRecord(PlayVideoBlocSpec a_Spec) {
    return [=](ByteWriter& out) {
        CinematicBlocHeadRecord(a_Spec.head)(out);
        out.U32(a_Spec.count >= 0 ? static_cast<uint32_t>(a_Spec.count) : static_cast<uint32_t>(a_Spec.videos.size()));
        for (int32_t ref : a_Spec.videos) out.Ref(ref);
        for (int32_t index : a_Spec.sequences) out.I32(index);
        for (uint8_t byte : a_Spec.skippable) out.U8(byte);
        out.F32(a_Spec.fadeTime).Ref(a_Spec.screenFx);
    };
}

}  // namespace testdata
