#include "support/sample/SampleHeroes.h"

#include <array>
#include <cstdlib>
#include <vector>

#include "game/GameClassIds.h"
#include "graphics/anim/CAnimationManager.h"
#include "graphics/scene/CAnimatedNode.h"
#include "support/core/EngineRecords.h"
#include "support/gameplay/LifeRecords.h"
#include "support/graphics/AnimationRecords.h"
#include "support/graphics/GraphicsRecords.h"
#include "support/graphics/SampleCharacter.h"
#include "support/graphics/SampleLevel.h"
#include "support/heroes/HeroGroupRecords.h"
#include "support/heroes/HeroRecords.h"
#include "support/sample/LevelClassRefs.h"
#include "support/sample/SampleBonuses.h"

namespace testdata {

namespace {

// Their shirts: a blue leader, an orange and a white follower.
constexpr std::array<uint8_t, 4> kHeroShirts[kSampleHeroCount] = {
    {70, 110, 240, 255}, {250, 150, 40, 255}, {235, 235, 235, 255}};

// Each hero the sample's figure on an animated node of its own, standing with the idle
// animation that its own key-frame controller plays; all under a bare holder. Answers the
// first figure's instance.
uint32_t AddNodes(LevelFileWriter& a_Level) {
    const uint32_t ui32Holder = ClassOf(a_Level, class_ids::CNode).B;  // where AddHeldNodes puts it
    const uint32_t ui32First = ClassOf(a_Level, class_ids::CAnimatedNode).B;
    const uint32_t ui32FirstGeometry = ClassOf(a_Level, class_ids::CSkinGeometry).B;
    const uint32_t ui32FirstKeyFrame = ClassOf(a_Level, class_ids::CKAnmKeyFrameController).B;
    std::vector<Record> nodes, geometries, keyFrames;
    for (uint32_t i = 0; i < kSampleHeroCount; ++i) {
        ControllerSpec source;
        source.node = Ref(class_ids::CAnimatedNode, ui32First + i);
        source.boneCount = static_cast<uint8_t>(kSampleCharacterBones);
        source.mask = {(1u << kSampleCharacterBones) - 1u, 0, 0, 0};
        keyFrames.push_back(KeyFrameControllerRecord(source));
        GeometrySpec geometry;
        geometry.lightSet = Ref(class_ids::CLightSet, kSampleCastLightSet);
        geometry.flags = 5u;
        geometry.atomic = SampleCharacterAtomic(kHeroShirts[i]);
        geometries.push_back(GeometryRecord(geometry));
        AnimatedNodeSpec figure;
        // The hero places it; it faces -z, toward the arena's centre.
        figure.node.matrix = NodeMatrix::At(kSampleHeroStarts[i][0], 0.0f, kSampleHeroStarts[i][1]);
        figure.node.matrix.right = {-1.0f, 0.0f, 0.0f};
        figure.node.matrix.at = {0.0f, 0.0f, -1.0f};
        figure.node.parent = Ref(class_ids::CNode, ui32Holder);
        figure.node.nextSibling = i + 1 < kSampleHeroCount ? Ref(class_ids::CAnimatedNode, ui32First + i + 1) : kNoRef;
        figure.node.flags =
            CAnimatedNode::kFlagStoredAnimation | (CAnimatedNode::MODE_CONTROLLER << CAnimatedNode::kModeShift);
        figure.node.firstRenderable = Ref(class_ids::CSkinGeometry, ui32FirstGeometry + i);
        figure.node.maxDistanceSq = 10000.0f;
        figure.animation = CAnimationManager::MakeHandle(0, kSampleStandAnimation);
        figure.skeleton = SampleCharacterSkeleton();
        figure.mask = source.mask;
        figure.controller = Ref(class_ids::CKAnmKeyFrameController, ui32FirstKeyFrame + i);
        nodes.push_back(AnimatedNodeRecord(figure));
    }
    AppendCreated(a_Level, class_ids::CKAnmKeyFrameController, keyFrames);
    AppendCreated(a_Level, class_ids::CSkinGeometry, geometries);
    AppendCreated(a_Level, class_ids::CAnimatedNode, nodes);
    if (AddHeldNodes(a_Level, {}, Ref(class_ids::CAnimatedNode, ui32First)) != ui32Holder) std::abort();
    return ui32First;
}

}  // namespace

void AddSampleHeroes(LevelFileWriter& level) {
    const uint32_t ui32FirstFigure = AddNodes(level);
    auto figure = [ui32FirstFigure](uint32_t i) { return Ref(class_ids::CAnimatedNode, ui32FirstFigure + i); };
    const uint32_t ui32First = ClassOf(level, class_ids::CKHkY6Hero).B;
    auto hero = [ui32First](uint32_t i) { return Ref(class_ids::CKHkY6Hero, ui32First + i); };
    const int32_t i32Group = Ref(class_ids::CKGrpY6Hero, ClassOf(level, class_ids::CKGrpY6Hero).B);
    // The bundle AddLifeBundle adds below.
    const uint32_t ui32Bundle = ClassOf(level, class_ids::CKBundle).B;

    std::vector<Record> heroes;
    for (uint32_t i = 0; i < kSampleHeroCount; ++i) {
        HeroSpec spec = StoryHeroSpec(static_cast<uint8_t>(i), i32Group);
        spec.hook.nextMember = spec.hook.nextInGroup = i + 1 < kSampleHeroCount ? hero(i + 1) : kNoRef;
        spec.hook.owner = i32Group;
        spec.hook.node = figure(i);
        // Hero 0 leads with the first pad; the others follow it, each with its own pad
        // should a second player come in.
        spec.followed = spec.startFollowed = 0;
        spec.controller = spec.startController = static_cast<uint8_t>(i);
        spec.startPosition = {kSampleHeroStarts[i][0], 0.0f, kSampleHeroStarts[i][1]};
        spec.startFacing = {0.0f, 0.0f, -1.0f};
        heroes.push_back(HeroRecord(spec));
    }
    AppendCreated(level, class_ids::CKHkY6Hero, heroes);

    HeroGroupSpec group;
    group.group.bundle = Ref(class_ids::CKBundle, ui32Bundle);
    group.group.members = hero(0);
    for (uint32_t i = 0; i < kSampleHeroCount; ++i) {
        group.heroes.push_back(hero(i));
        // Each hero's node is what the view follows while it leads, and what the level's
        // detectors watch.
        group.cameras.push_back(figure(i));
        group.otherLeaders.push_back(figure(i));
        group.leaderObjects.push_back(figure(i));
    }
    group.switchDelay = kSampleSwitchDelay;
    group.blendRadius = kSampleCameraBlendRadius;
    group.blendTime = kSampleCameraBlendTime;
    AppendCreated(level, class_ids::CKGrpY6Hero, {HeroGroupRecord(group)});

    AddLifeBundle(level, i32Group, hero(0));
}

}  // namespace testdata
