#pragma once
// Level records (kind 0) of the cinematic blocs that show pictures, play sounds and
// effects, and steer a scene: each is the common head followed by the bloc's own fields.
#include <cstdint>
#include <utility>
#include <vector>

#include "writers/platform/ByteWriter.h"
#include "writers/scripting/CinematicNodeRecords.h"

namespace testdata {

struct PictureBlocSpec {
    CinematicBlocHeadSpec head;
    int32_t picture = kNoRef;  // a 2D object
    uint32_t colour = 0xFF102030;  // red in the lowest byte
    float width = 0.5f, height = 0.25f;
    float fadeTime = 2.0f, holdTime = 1.0f, moveTime = 0.0f;
    float startX = 0.5f, startY = 0.5f, endX = 0.5f, endY = 0.5f;
    uint8_t alphas[3] = {0, 255, 0};
};

inline Record PictureBlocRecord(PictureBlocSpec a_Spec) {
    return [=](ByteWriter& out) {
        CinematicBlocHeadRecord(a_Spec.head)(out);
        out.Ref(a_Spec.picture).U32(a_Spec.colour);
        out.F32(a_Spec.width).F32(a_Spec.height).F32(a_Spec.fadeTime).F32(a_Spec.holdTime).F32(a_Spec.moveTime);
        out.F32(a_Spec.startX).F32(a_Spec.startY).F32(a_Spec.endX).F32(a_Spec.endY);
        out.U8(a_Spec.alphas[0]).U8(a_Spec.alphas[1]).U8(a_Spec.alphas[2]);
    };
}

struct SoundBlocSpec {
    CinematicBlocHeadSpec head;
    int32_t sound = -1;  // index in the scene's sound dictionary
    float volume = 0.75f;
    float pitch = 1.25f;
};

inline Record SoundBlocRecord(SoundBlocSpec a_Spec) {
    return [=](ByteWriter& out) {
        CinematicBlocHeadRecord(a_Spec.head)(out);
        out.I32(a_Spec.sound).F32(a_Spec.volume).F32(a_Spec.pitch);
    };
}

// A counted reference list as the blocs store their emitters and children.
struct RefListSpec {
    uint32_t count = 0;  // written as given; the references follow
    std::vector<int32_t> refs;
};

inline void WriteRefList(ByteWriter& a_Out, const RefListSpec& a_List) {
    a_Out.U32(a_List.count);
    for (int32_t ref : a_List.refs) a_Out.Ref(ref);
}

inline RefListSpec RefList(std::vector<int32_t> a_Refs) {
    return RefListSpec{static_cast<uint32_t>(a_Refs.size()), std::move(a_Refs)};
}

struct ParticleBlocSpec {
    CinematicBlocHeadSpec head;
    RefListSpec emitters;  // particle nodes
    float duration = 3.0f;
};

inline Record ParticleBlocRecord(ParticleBlocSpec a_Spec) {
    return [=](ByteWriter& out) {
        CinematicBlocHeadRecord(a_Spec.head)(out);
        WriteRefList(out, a_Spec.emitters);
        out.F32(a_Spec.duration);
    };
}

struct LightningBeaconSpec {
    uint16_t words[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};  // sector, container, kind map, beacon
};

struct LightningBlocSpec {
    CinematicBlocHeadSpec head;
    LightningBeaconSpec start, end;
    std::vector<uint8_t> data;  // the effect data's own record
    float duration = 1.0f;
};

inline Record LightningBlocRecord(LightningBlocSpec a_Spec) {
    return [=](ByteWriter& out) {
        CinematicBlocHeadRecord(a_Spec.head)(out);
        for (const LightningBeaconSpec& beacon : {a_Spec.start, a_Spec.end})
            for (uint16_t word : beacon.words) out.U16(word);
        out.Raw(a_Spec.data).F32(a_Spec.duration);
    };
}

struct GroupBlocSpec {
    CinematicBlocHeadSpec head;
    RefListSpec children;  // cinematic nodes
    int32_t entry = kNoRef;
    int32_t exit = kNoRef;
};

inline Record GroupBlocRecord(GroupBlocSpec a_Spec) {
    return [=](ByteWriter& out) {
        CinematicBlocHeadRecord(a_Spec.head)(out);
        WriteRefList(out, a_Spec.children);
        out.Ref(a_Spec.entry).Ref(a_Spec.exit);
    };
}

struct PauseBlocSpec {
    CinematicBlocHeadSpec head;
    float duration = 1.5f;
};

inline Record PauseBlocRecord(PauseBlocSpec a_Spec) {
    return [=](ByteWriter& out) {
        CinematicBlocHeadRecord(a_Spec.head)(out);
        out.F32(a_Spec.duration);
    };
}

struct StartEventBlocSpec {
    CinematicBlocHeadSpec head;
    RefListSpec events;  // the event list's operands
};

inline Record StartEventBlocRecord(StartEventBlocSpec a_Spec) {
    return [=](ByteWriter& out) {
        CinematicBlocHeadRecord(a_Spec.head)(out);
        WriteRefList(out, a_Spec.events);
    };
}

struct CameraBlocSpec {
    CinematicBlocHeadSpec head;
    int32_t camera = kNoRef;
    float blendTime = 0.5f;
    uint8_t curve = 1;
    int32_t target = kNoRef;  // a scene node
    float duration = 2.0f;
};

inline Record CameraBlocRecord(CameraBlocSpec a_Spec) {
    return [=](ByteWriter& out) {
        CinematicBlocHeadRecord(a_Spec.head)(out);
        out.Ref(a_Spec.camera).F32(a_Spec.blendTime).U8(a_Spec.curve).Ref(a_Spec.target).F32(a_Spec.duration);
    };
}

}  // namespace testdata
