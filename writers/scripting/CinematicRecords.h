#pragma once
// Level records (kind 0) of the cinematic scene, its actors and the cinematic service, as
// their Save writes them, and the service's game-file value (kind 1).
#include <cstdint>
#include <vector>

#include "writers/platform/ByteWriter.h"

namespace testdata {

struct CinematicSceneSpec {
    uint16_t state = 0;    // bit 1 once, 13 keep overlays, 14 disabled
    uint16_t options = 0;  // bit 0 cut-scene, 1 freeze input, 3 hold heroes
    std::vector<int32_t> actors;  // CKCinematicSceneData records
    std::vector<int32_t> links;   // nodes: the successor slices
    int32_t startDoor = kNoRef;
    uint8_t transitions = 0;      // bit 0 bands, bits 1-2 opening mode, 3-4 closing mode
    uint32_t bandColour = 0xFF000000;  // red in the low byte, alpha in the high one
    float bandSize = 0.1f;
    float openingFade = 1.0f, closingFade = 1.0f, openingSlide = 1.0f, closingSlide = 1.0f, screenFade = 2.0f;
    uint32_t sector = 0;
    std::vector<int32_t> startEvents, endEvents;
    std::vector<int32_t> entities;
    int32_t sounds = kNoRef;
    uint8_t takesCamera = 0;
    float cameraBlend = 0.5f;
    // Written instead of the real counts when not negative.
    int64_t actorCount = -1, linkCount = -1, entityCount = -1;
};

inline Record CinematicSceneRecord(CinematicSceneSpec a_Spec) {
    return [=](ByteWriter& out) {
        out.U16(a_Spec.state).U16(a_Spec.options);
        out.U32(CountOrReal(a_Spec.actorCount, a_Spec.actors.size()));
        for (int32_t ref : a_Spec.actors) out.Ref(ref);
        out.U32(CountOrReal(a_Spec.linkCount, a_Spec.links.size()));
        for (int32_t ref : a_Spec.links) out.Ref(ref);
        out.Ref(a_Spec.startDoor).U8(a_Spec.transitions).U32(a_Spec.bandColour).F32(a_Spec.bandSize);
        out.F32(a_Spec.openingFade).F32(a_Spec.closingFade).F32(a_Spec.openingSlide).F32(a_Spec.closingSlide);
        out.F32(a_Spec.screenFade).U32(a_Spec.sector);
        out.U32(static_cast<uint32_t>(a_Spec.startEvents.size()));
        for (int32_t ref : a_Spec.startEvents) out.Ref(ref);
        out.U32(static_cast<uint32_t>(a_Spec.endEvents.size()));
        for (int32_t ref : a_Spec.endEvents) out.Ref(ref);
        out.U32(CountOrReal(a_Spec.entityCount, a_Spec.entities.size()));
        for (int32_t ref : a_Spec.entities) out.Ref(ref);
        out.Ref(a_Spec.sounds).U8(a_Spec.takesCamera).F32(a_Spec.cameraBlend);
    };
}

// The saved state of a scene (kind 4): its state word.
inline Record CinematicSceneStateRecord(uint16_t a_ui16State) {
    return [=](ByteWriter& out) { out.U16(a_ui16State); };
}

struct CinematicActorSpec {
    int32_t actor = kNoRef;       // the hook the blocs act on
    int32_t animations = kNoRef;  // a CAnimationDictionary
    uint8_t options = 0;          // bit 0 enable at start, bit 2 keep the placement
    uint16_t startBeacon[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
};

inline Record CinematicActorRecord(CinematicActorSpec a_Spec) {
    return [=](ByteWriter& out) {
        out.Ref(a_Spec.actor).Ref(a_Spec.animations).U8(a_Spec.options);
        for (uint16_t ui16 : a_Spec.startBeacon) out.U16(ui16);
    };
}

struct CinematicServiceSpec {
    std::vector<int32_t> scenes;
    int32_t topBand = kNoRef, bottomBand = kNoRef, fadeScreen = kNoRef;  // 2D objects
    std::vector<int32_t> listeners;
    int64_t sceneCount = -1, listenerCount = -1;  // written instead of the real counts when not negative
};

inline Record CinematicServiceRecord(CinematicServiceSpec a_Spec) {
    return [=](ByteWriter& out) {
        out.U32(CountOrReal(a_Spec.sceneCount, a_Spec.scenes.size()));
        for (int32_t ref : a_Spec.scenes) out.Ref(ref);
        out.Ref(a_Spec.topBand).Ref(a_Spec.bottomBand).Ref(a_Spec.fadeScreen);
        out.U32(CountOrReal(a_Spec.listenerCount, a_Spec.listeners.size()));
        for (int32_t ref : a_Spec.listeners) out.Ref(ref);
    };
}

// The service's game-file record (kind 1): a value kept for the file's sake.
inline Record CinematicServiceGameRecord(uint32_t a_ui32Value) {
    return [=](ByteWriter& out) { out.U32(a_ui32Value); };
}

}  // namespace testdata
