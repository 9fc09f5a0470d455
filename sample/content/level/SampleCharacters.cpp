#include "sample/content/level/SampleCharacters.h"

#include <cstdlib>
#include <vector>

#include "game/GameClassIds.h"
#include "gameplay/characters/CKHkMovableCharacter.h"
#include "graphics/anim/CAnimationManager.h"
#include "graphics/scene/CAnimatedNode.h"
#include "writers/graphics/AnimationRecords.h"
#include "writers/core/EngineRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "effects/EffectsClassIds.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/SampleEffects.h"
#include "writers/gameplay/LifeRecords.h"
#include "writers/gameplay/MovableCharacterRecords.h"
#include "writers/collision/PathRecords.h"
#include "sample/content/level/SampleBonuses.h"
#include "sample/content/level/SampleSpeech.h"
#include "writers/scripting/SekensRecords.h"
#include "scripting/ScriptingClassIds.h"
#include "sample/content/graphics/SampleCharacter.h"
#include "sample/content/graphics/SampleLevel.h"

namespace testdata {

void SampleCharacterRecord::operator()(ByteWriter& out) const { MovableCharacterRecord(*spec)(out); }

void SetSampleCharacterExplosion(LevelFileWriter& level, int32_t a_i32Explosion) {
    for (Record& record : ClassOf(level, class_ids::CKHkMovableCharacter).records)
        if (auto* pCharacter = record.target<SampleCharacterRecord>()) pCharacter->spec->explosion = a_i32Explosion;
}

namespace {

// Their shirts: a green wanderer, a pink path walker, a yellow pacer and red fleers.
constexpr std::array<uint8_t, 4> kShirts[kSampleCharacterCount] = {
    {90, 220, 110, 255}, {240, 120, 200, 255}, {250, 240, 90, 255}, {240, 90, 60, 255}, {240, 90, 60, 255}};

// Each character the sample's skinned figure on an animated node of its own (its own
// skeleton, two key-frame controllers under a blender that its animation player fades
// between), in its own shirt; then the bare node the fleers watch; all held under a bare
// node. Answers the holder's instance; the first figure's node is a_pFirstFigure.
uint32_t AddNodes(LevelFileWriter& a_Level, uint32_t* a_pFirstFigure) {
    const uint32_t ui32Holder = ClassOf(a_Level, class_ids::CNode).B;  // where AddHeldNodes puts it
    const uint32_t ui32First = ClassOf(a_Level, class_ids::CAnimatedNode).B;
    const uint32_t ui32FirstGeometry = ClassOf(a_Level, class_ids::CSkinGeometry).B;
    const uint32_t ui32FirstKeyFrame = ClassOf(a_Level, class_ids::CKAnmKeyFrameController).B;
    const uint32_t ui32FirstBlender = ClassOf(a_Level, class_ids::CKBlenderController).B;
    std::vector<Record> nodes, geometries, keyFrames, blenders;
    for (uint32_t i = 0; i < kSampleCharacterCount; ++i) {
        ControllerSpec source;
        source.node = Ref(class_ids::CAnimatedNode, ui32First + i);
        source.boneCount = static_cast<uint8_t>(kSampleCharacterBones);
        source.mask = {(1u << kSampleCharacterBones) - 1u, 0, 0, 0};
        keyFrames.push_back(KeyFrameControllerRecord(source));
        keyFrames.push_back(KeyFrameControllerRecord(source));
        blenders.push_back(BlenderControllerRecord(source, Ref(class_ids::CKAnmKeyFrameController, ui32FirstKeyFrame + 2 * i),
                                                   Ref(class_ids::CKAnmKeyFrameController, ui32FirstKeyFrame + 2 * i + 1),
                                                   0.0f));
        GeometrySpec geometry;
        geometry.lightSet = Ref(class_ids::CLightSet, kSampleCastLightSet);
        geometry.flags = 5u;
        geometry.atomic = SampleCharacterAtomic(kShirts[i]);
        geometries.push_back(GeometryRecord(geometry));
        // The hook places it; its animations play through the player, timed by the hook.
        AnimatedNodeSpec figure;
        figure.node.parent = Ref(class_ids::CNode, ui32Holder);
        figure.node.nextSibling = i + 1 < kSampleCharacterCount ? Ref(class_ids::CAnimatedNode, ui32First + i + 1)
                                                                 : Ref(class_ids::CNode, ui32Holder + 1);
        figure.node.flags = CAnimatedNode::MODE_PLAYER << CAnimatedNode::kModeShift;
        figure.node.firstRenderable = Ref(class_ids::CSkinGeometry, ui32FirstGeometry + i);
        figure.node.maxDistanceSq = 10000.0f;
        figure.skeleton = SampleCharacterSkeleton();
        figure.mask = source.mask;
        figure.controller = figure.playerBlender = Ref(class_ids::CKBlenderController, ui32FirstBlender + i);
        nodes.push_back(AnimatedNodeRecord(figure));
    }
    AppendCreated(a_Level, class_ids::CKAnmKeyFrameController, keyFrames);
    AppendCreated(a_Level, class_ids::CKBlenderController, blenders);
    AppendCreated(a_Level, class_ids::CSkinGeometry, geometries);
    AppendCreated(a_Level, class_ids::CAnimatedNode, nodes);
    *a_pFirstFigure = ui32First;
    const uint32_t ui32Held = AddHeldNodes(a_Level, {HeldNode{}}, Ref(class_ids::CAnimatedNode, ui32First));
    if (ui32Held != ui32Holder) std::abort();
    return ui32Holder;
}

// The characters' animations by what they do: standing, walking, running (the walk,
// faster), reacting (the wave) and following (standing).
void AddAnimationList(LevelFileWriter& a_Level, int32_t* a_pList) {
    auto handle = [](uint32_t a_ui32Index) { return CAnimationManager::MakeHandle(0, a_ui32Index); };
    AnimationDictionarySpec list;
    list.rows = 1;
    list.columns = 5;
    list.handles = {handle(kSampleStandAnimation), handle(kSampleWalkAnimation), handle(kSampleWalkAnimation),
                    handle(kSampleWaveAnimation), handle(kSampleStandAnimation)};
    *a_pList = Ref(class_ids::CAnimationDictionary, ClassOf(a_Level, class_ids::CAnimationDictionary).B);
    AppendCreated(a_Level, class_ids::CAnimationDictionary, {AnimationDictionaryRecord(list)});
}

// The walker's lap and the pacer's line, each travelled by a flagged path without flags.
void AddPaths(LevelFileWriter& a_Level, uint32_t* a_pFirstPath) {
    std::vector<PathPoint> lap;
    for (const auto& corner : kSampleLapCorners) lap.push_back({corner[0], 0.0f, corner[1]});
    lap.push_back(lap.front());
    const uint32_t ui32FirstLine = ClassOf(a_Level, class_ids::CKLine).B;
    AppendCreated(a_Level, class_ids::CKLine,
                  {LineRecord(LineThrough(lap)),
                   LineRecord(LineThrough({{kSamplePaceX[0], 0.0f, kSamplePaceZ}, {kSamplePaceX[1], 0.0f, kSamplePaceZ}}))});
    *a_pFirstPath = ClassOf(a_Level, class_ids::CKFlaggedPath).B;
    std::vector<Record> paths;
    for (uint32_t i = 0; i < 2; ++i) {
        FlaggedPathSpec spec;
        spec.path = Ref(class_ids::CKLine, ui32FirstLine + i);
        paths.push_back(FlaggedPathRecord(spec));
    }
    AppendCreated(a_Level, class_ids::CKFlaggedPath, paths);
}

MovableCharacterSpec Walker(float a_fSpeed) {
    MovableCharacterSpec spec;
    spec.movementKind = 2;  // no area
    spec.behaviour = CKHkMovableCharacter::kWalksOnGround;
    spec.values[kMcWalkSpeed] = a_fSpeed;
    spec.values[kMcWalkAccel] = 3.0f;
    spec.values[kMcMinWander] = 2.0f;
    spec.values[kMcMaxWander] = 5.0f;
    return spec;
}

MovableCharacterSpec InArea(const float (&a_Area)[4], const float (&a_Start)[2]) {
    MovableCharacterSpec spec = Walker(kSampleWalkSpeed);
    spec.movementKind = 0;
    spec.corner1 = {a_Area[0], 0.0f, a_Area[1]};
    spec.corner2 = {a_Area[2], 0.0f, a_Area[3]};
    spec.start = {a_Start[0], 0.0f, a_Start[1]};
    return spec;
}

}  // namespace

void AddSampleCharacters(LevelFileWriter& level) {
    uint32_t ui32FirstFigure = 0;
    const uint32_t ui32Holder = AddNodes(level, &ui32FirstFigure);
    int32_t i32Animations = kNoRef;
    AddAnimationList(level, &i32Animations);
    uint32_t ui32FirstPath = 0;
    AddPaths(level, &ui32FirstPath);
    const uint32_t ui32Steps = ClassOf(level, class_ids::CKPathStepCpnt).B;
    AppendCreated(level, class_ids::CKPathStepCpnt, {PathStepRecord({kSampleLapStops[0], kSampleLapStops[1]})});

    MovableCharacterSpec specs[kSampleCharacterCount];
    specs[kSampleWanderer] = InArea(kSampleWanderArea, kSampleWandererStart);
    // Now and then it halts a moment before wandering on.
    specs[kSampleWanderer].behaviour |= CKHkMovableCharacter::kRandomStops;
    specs[kSampleWanderer].values[kMcStopProbability] = 0.3f;
    specs[kSampleWanderer].values[kMcMinIdle] = 0.5f;
    specs[kSampleWanderer].values[kMcMaxIdle] = 1.5f;
    // It wanders round the signpost and speaks for it when the leader comes near
    // (SampleSpeech.h), through a launcher of its own.
    specs[kSampleWanderer].speechDistance = kSampleSignpostDistance;
    specs[kSampleWanderer].speechLauncher = Ref(class_ids::CKSekensLauncherCpnt, kSampleSignpostLauncher);
    // It halts at each stop until released: no idle time of its own. It slows down at a
    // stop it has reached, standing there: quickly, so that it soon stands still.
    specs[kSamplePathWalker] = Walker(2.0f);
    specs[kSamplePathWalker].values[kMcWalkAccel] = 10.0f;
    specs[kSamplePathWalker].behaviour |= CKHkMovableCharacter::kRandomStops;
    specs[kSamplePathWalker].values[kMcMinIdle] = specs[kSamplePathWalker].values[kMcMaxIdle] = 0.0f;
    specs[kSamplePathWalker].path = Ref(class_ids::CKFlaggedPath, ui32FirstPath);
    specs[kSamplePathWalker].pathSteps = Ref(class_ids::CKPathStepCpnt, ui32Steps);
    // A hero that comes near sees the button prompt over it (the effects' prompt data).
    specs[kSamplePathWalker].promptDistance = kSamplePromptDistance;
    specs[kSamplePathWalker].promptData = Ref(class_ids::CKInputIconFxData, kSamplePromptData);
    specs[kSamplePacer] = Walker(2.0f);
    specs[kSamplePacer].behaviour |= CKHkMovableCharacter::kStayOnNavOrBackAndForth;
    specs[kSamplePacer].path = Ref(class_ids::CKFlaggedPath, ui32FirstPath + 1);
    for (uint32_t f = 0; f < 2; ++f) {
        MovableCharacterSpec& fleer = specs[kSampleFirstFleer + f];
        fleer = InArea(kSampleFleeArea, kSampleFleerStarts[f]);
        fleer.behaviour |= CKHkMovableCharacter::kWatches;
        fleer.values[kMcAlertDistance] = kSampleFleeAlert;
        fleer.values[kMcRunSpeed] = kSampleFleeRun;
        fleer.values[kMcRunAccel] = 10.0f;
        fleer.values[kMcStartHeading] = 1.5f * float(f);
        fleer.watched = {Ref(class_ids::CNode, ui32Holder + 1)};
    }

    const uint32_t ui32First = ClassOf(level, class_ids::CKHkMovableCharacter).B;
    auto character = [ui32First](uint32_t i) { return Ref(class_ids::CKHkMovableCharacter, ui32First + i); };
    const uint32_t ui32Group = ClassOf(level, class_ids::CKCommonBaseGroup).B;
    const uint32_t ui32Bundle = ClassOf(level, class_ids::CKBundle).B;
    std::vector<Record> records;
    for (uint32_t i = 0; i < kSampleCharacterCount; ++i) {
        MovableCharacterSpec& spec = specs[i];
        spec.hook.nextMember = spec.hook.nextInGroup = i + 1 < kSampleCharacterCount ? character(i + 1) : kNoRef;
        spec.hook.node = Ref(class_ids::CAnimatedNode, ui32FirstFigure + i);
        // It stands and walks with its animations, the walk keeping pace with its stride.
        spec.behaviour |= CKHkMovableCharacter::kAnimated | CKHkMovableCharacter::kRandomAnimStart;
        spec.animationList = i32Animations;
        spec.animRates[CKHkMovableCharacter::ANIM_WALK] = spec.values[kMcWalkSpeed] * kSampleWalkSeconds / kSampleStride;
        spec.animRates[CKHkMovableCharacter::ANIM_RUN] = spec.values[kMcRunSpeed] * kSampleWalkSeconds / kSampleStride;
        // The wanderer stands for itself when a cut-scene takes it over (its group would
        // stand for it otherwise, and the group's members run on).
        spec.hook.owner = i == kSampleWanderer ? kNoRef : Ref(class_ids::CKCommonBaseGroup, ui32Group);
        records.push_back(SampleCharacterRecord{std::make_shared<MovableCharacterSpec>(spec)});
    }
    AppendCreated(level, class_ids::CKHkMovableCharacter, records);
    // The wanderer's launcher, empty until the level's speech gives it the signpost's sequence.
    if (ClassOf(level, class_ids::CKSekensLauncherCpnt).B != kSampleSignpostLauncher) std::abort();
    AppendCreated(level, class_ids::CKSekensLauncherCpnt, {SekensRefListRecord({})});
    GroupSpec group;
    group.bundle = Ref(class_ids::CKBundle, ui32Bundle);
    group.members = character(0);
    AppendCreated(level, class_ids::CKCommonBaseGroup, {GroupFieldsRecord(group)});

    AddLifeBundle(level, Ref(class_ids::CKCommonBaseGroup, ui32Group), character(0));
}

}  // namespace testdata
