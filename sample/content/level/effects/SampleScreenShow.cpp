/*
 * Turns the screen effects a level already holds into a timed script: it fills a list of turns
 * with messages to effect data and hands the list to AddSampleShow, which builds the scene that
 * plays them. A message is dropped when its data is missing, so this has to run after the pieces
 * that add the effects. A level with none of them gets no scene.
 */
#include "sample/content/level/effects/SampleScreenShow.h"

#include "effects/EffectsClassIds.h"
#include "effects/screen/CKFilterFxData.h"
#include "effects/screen/CKHDRFxData.h"
#include "effects/nodes/CKFxData.h"
#include "effects/overlays/CKLensFlareFxData.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/effects/SampleOverlays.h"
#include "sample/content/level/effects/SampleScreenFx.h"
#include "sample/content/level/effects/SampleShow.h"

namespace testdata {

namespace {

bool ScreenShowHas(LevelFileWriter& a_Level, const CKClassIdentity& a_Class, uint32_t a_ui32Instance) {
    return ClassOf(a_Level, a_Class).B > a_ui32Instance;
}

}  // namespace

void AddSampleScreenShow(LevelFileWriter& level) {
    std::vector<SampleShowTurn> turns(kSampleScreenTurns);
    // A turn keeps its 4 seconds even with no messages, so a round holds 6 x 4 = 24 seconds and a
    // missing effect leaves a gap instead of moving the later ones up.
    for (SampleShowTurn& turn : turns) turn.seconds = kSampleScreenTurnSeconds;
    // The turn's messages to the data of a class, when the level has that data.
    auto send = [&](uint32_t a_ui32Turn, const CKClassIdentity& a_Class, uint32_t a_ui32Instance, uint16_t a_ui16Message,
                    const float* a_pfParam = nullptr) {
        if (!ScreenShowHas(level, a_Class, a_ui32Instance)) return;
        const int32_t i32Data = Ref(a_Class, a_ui32Instance);
        // A null pointer means no parameter, which keeps a real 0.0 apart from none at all.
        turns[a_ui32Turn].actions.push_back(a_pfParam ? SampleShowMessage(i32Data, a_ui16Message, *a_pfParam)
                                                      : SampleShowMessage(i32Data, a_ui16Message));
    };
    const float fTintFade = kSampleTintFadeSeconds, fGlowTime = kSampleGlowTime, fGlowFade = kSampleGlowFadeRate;
    send(kSampleTintTurn, class_ids::CKFilterFxData, kSampleTintData, CKFxData::kMsgPlay);
    // The tint holds until told to go, so its fade is sent a turn later and overlaps the
    // distortion's first second.
    send(kSampleDistortionTurn, class_ids::CKFilterFxData, kSampleTintData, CKFilterFxData::kMsgFadeAway, &fTintFade);
    send(kSampleDistortionTurn, class_ids::CKDistortionFxData, kSampleDistortionData, CKFxData::kMsgPlay);
    send(kSampleFlareTurn, class_ids::CKLensFlareFxData, kSampleFlareData, CKFxData::kMsgPlay);
    send(kSampleBlurTurn, class_ids::CKLensFlareFxData, kSampleFlareData, CKLensFlareFxData::kMsgStop);
    send(kSampleBlurTurn, class_ids::CKBlurFxData, kSampleBlurData, CKFxData::kMsgPlay);
    send(kSampleGlowTurn, class_ids::CKHDRFxData, kSampleGlowData, CKFxData::kMsgPlay, &fGlowTime);
    // This parameter is a rate, unlike the blend time sent with the glow's play message.
    send(kSampleFlashTurn, class_ids::CKHDRFxData, kSampleGlowData, CKHDRFxData::kMsgStopDefault, &fGlowFade);
    send(kSampleFlashTurn, class_ids::CKFlashFxData, kSampleFlashData, CKFxData::kMsgPlay);
    size_t actions = 0;
    for (const SampleShowTurn& turn : turns) actions += turn.actions.size();
    if (actions != 0) AddSampleShow(level, turns);
}

}  // namespace testdata
