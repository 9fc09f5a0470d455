#include "sample/content/level/SampleEnemies.h"

#include "collision/pathfinding/CKPathFindingCpnt.h"

#include <array>
#include <cstdlib>
#include <vector>

#include "collision/volumes/CKBoundingVolume.h"
#include "enemies/EnemiesClassIds.h"
#include "game/GameClassIds.h"
#include "graphics/anim/CAnimationManager.h"
#include "graphics/scene/CAnimatedNode.h"
#include "writers/collision/CollisionRecords.h"
#include "writers/enemies/EnemyCpntRecords.h"
#include "writers/enemies/EnemyGroupRecords.h"
#include "writers/enemies/EnemyHookRecords.h"
#include "writers/graphics/AnimationRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "sample/content/graphics/SampleCharacter.h"
#include "sample/content/graphics/SampleLevel.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/SampleBonuses.h"
#include "sample/content/level/SampleCollision.h"
#include "sample/content/level/SampleFightZone.h"
#include "sample/content/level/SampleHeroes.h"

namespace testdata {

namespace {

// Red shirts for the bare-handed, steel grey for the shielded.
constexpr std::array<uint8_t, 4> kEnemyBareShirt = {170, 40, 35, 255};
constexpr std::array<uint8_t, 4> kEnemyShieldShirt = {95, 100, 120, 255};

// Slots of the animation set as the hook reads them for a legionnaire (type 0): the ground
// bases of behaviour kinds 0 and 1, and the slots past them that the states play.
constexpr uint32_t kEnemyAnimSlots = 120;
constexpr uint32_t kEnemyGroundBases[2] = {12, 42};
// Relative to a ground base: moving (+2 to +8), hurt (+9 to +14), recovering (+15),
// blocking (+17); dizzy (+16) and idle (+0, +1) stand.
bool EnemySlotWalks(uint32_t a_ui32Slot) {
    for (uint32_t ui32Base : kEnemyGroundBases) {
        if (a_ui32Slot < ui32Base) continue;
        const uint32_t ui32Off = a_ui32Slot - ui32Base;
        if ((ui32Off >= 2 && ui32Off <= 15) || ui32Off == 17) return true;
    }
    return a_ui32Slot == kSampleEnemyStrikeSlot + 1 || a_ui32Slot == kSampleEnemyStrikeSlot + 2 ||
           a_ui32Slot == kSampleEnemyStrikeSlot + 3;
}

// Every slot holds an animation (a slot without one never ends, and a state waiting for its
// end would wait for ever): the walk for moving, being hurt, recovering, blocking and the
// short steps of an attack, the wave for the blow itself, the stand for the rest.
int32_t AddEnemyAnimationSet(LevelFileWriter& a_Level) {
    AnimationDictionarySpec set;
    set.rows = 1;
    set.columns = kEnemyAnimSlots;
    for (uint32_t s = 0; s < kEnemyAnimSlots; ++s) {
        const uint32_t ui32Animation = s == kSampleEnemyStrikeSlot ? kSampleWaveAnimation
                                       : EnemySlotWalks(s)         ? kSampleWalkAnimation
                                                                   : kSampleStandAnimation;
        set.handles.push_back(CAnimationManager::MakeHandle(0, ui32Animation));
    }
    const uint32_t ui32Set = ClassOf(a_Level, class_ids::CAnimationDictionary).B;
    AppendCreated(a_Level, class_ids::CAnimationDictionary, {AnimationDictionaryRecord(set)});
    return Ref(class_ids::CAnimationDictionary, ui32Set);
}

constexpr uint32_t kEnemyFigureHidden = 1u << 2;

struct EnemyPoint {
    float x, y, z;
};

EnemyPoint EnemyStart(uint32_t a_ui32Enemy) {
    return {kSampleEnemyPosts[a_ui32Enemy][0], 0.0f, kSampleEnemyPosts[a_ui32Enemy][1] - kSampleEnemyWalk};
}

struct EnemyNodes {
    uint32_t ui32FirstFigure = 0;  // the animated nodes (each enemy's part 0)
    uint32_t ui32FirstHookNode = 0;
    uint32_t ui32Parking = 0;
};

// Each enemy the sample's figure on an animated node of its own (its own skeleton and
// key-frame controller, whose animation and time the hook sets), at first standing where
// the enemy starts; then a bare node per enemy (the hook's, which it places and turns) and
// the hidden node where the group parks the figures of enemies out of play; all under a
// bare holder.
EnemyNodes AddEnemyNodes(LevelFileWriter& a_Level) {
    EnemyNodes out;
    const uint32_t ui32Holder = ClassOf(a_Level, class_ids::CNode).B;  // where AddHeldNodes puts it
    out.ui32FirstFigure = ClassOf(a_Level, class_ids::CAnimatedNode).B;
    const uint32_t ui32FirstGeometry = ClassOf(a_Level, class_ids::CSkinGeometry).B;
    const uint32_t ui32FirstKeyFrame = ClassOf(a_Level, class_ids::CKAnmKeyFrameController).B;
    std::vector<Record> figures, geometries, keyFrames;
    std::vector<HeldNode> held;
    for (uint32_t i = 0; i < kSampleEnemyCount; ++i) {
        const EnemyPoint start = EnemyStart(i);
        ControllerSpec source;
        source.node = Ref(class_ids::CAnimatedNode, out.ui32FirstFigure + i);
        source.boneCount = static_cast<uint8_t>(kSampleCharacterBones);
        source.mask = {(1u << kSampleCharacterBones) - 1u, 0, 0, 0};
        keyFrames.push_back(KeyFrameControllerRecord(source));
        GeometrySpec geometry;
        geometry.lightSet = Ref(class_ids::CLightSet, kSampleCastLightSet);
        geometry.flags = 5u;
        geometry.atomic = SampleCharacterAtomic(kSampleEnemyShielded[i] ? kEnemyShieldShirt : kEnemyBareShirt);
        geometries.push_back(GeometryRecord(geometry));
        AnimatedNodeSpec figure;
        figure.node.matrix = NodeMatrix::At(start.x, 0.0f, start.z);
        figure.node.parent = Ref(class_ids::CNode, ui32Holder);
        figure.node.nextSibling = i + 1 < kSampleEnemyCount ? Ref(class_ids::CAnimatedNode, out.ui32FirstFigure + i + 1)
                                                            : Ref(class_ids::CNode, ui32Holder + 1);
        // Hidden until the enemy comes out of its pool.
        figure.node.flags = (CAnimatedNode::MODE_CONTROLLER << CAnimatedNode::kModeShift) | kEnemyFigureHidden;
        figure.node.firstRenderable = Ref(class_ids::CSkinGeometry, ui32FirstGeometry + i);
        figure.node.maxDistanceSq = 10000.0f;
        figure.skeleton = SampleCharacterSkeleton();
        figure.mask = source.mask;
        figure.controller = Ref(class_ids::CKAnmKeyFrameController, ui32FirstKeyFrame + i);
        figures.push_back(AnimatedNodeRecord(figure));
        HeldNode hookNode;
        hookNode.matrix = NodeMatrix::At(start.x, 0.0f, start.z);
        held.push_back(hookNode);
    }
    HeldNode parking;
    parking.flags = 1u << 2;  // hidden
    held.push_back(parking);
    AppendCreated(a_Level, class_ids::CKAnmKeyFrameController, keyFrames);
    AppendCreated(a_Level, class_ids::CSkinGeometry, geometries);
    AppendCreated(a_Level, class_ids::CAnimatedNode, figures);
    if (AddHeldNodes(a_Level, held, Ref(class_ids::CAnimatedNode, out.ui32FirstFigure)) != ui32Holder) std::abort();
    out.ui32FirstHookNode = ui32Holder + 1;
    out.ui32Parking = ui32Holder + 1 + kSampleEnemyCount;
    return out;
}

// The anchors the hook reads on a legionnaire's figure: 0 at the chest (where the zone's
// target is carried), 1 and 18 at the head (its beacon, and the link heroes take it by).
constexpr uint32_t kEnemyAnchorCount = 19;
constexpr float kEnemyChestHeight = 1.1f;
constexpr float kEnemyHeadHeight = 1.7f;

// The volumes of one enemy, in the hook's list: its body (group 1, pushed by the heroes'
// bodies and pushing them), its hurt volume (group 2, for blows), two empty entries, and
// its strike volume (group 3), at 4 for the bare-handed blow and again at 6 for the
// shielded one; the strike is touched for a reaction (flag 9) while it is switched on.
enum EEnemyVolume : uint32_t { ENEMY_BODY, ENEMY_HURT, ENEMY_STRIKE, ENEMY_VOLUMES_EACH };
constexpr uint8_t kEnemyVolumeKind = 2;
constexpr float kEnemyVolumeRadii[ENEMY_VOLUMES_EACH] = {0.45f, 0.55f, 0.6f};
constexpr uint16_t kEnemyVolumeHitFlags[ENEMY_VOLUMES_EACH] = {1u << 8, 0, 1u << 9};
// Where each sits on the enemy's node: the strike in front of the chest.
constexpr std::array<float, 3> kEnemyVolumeOffsets[ENEMY_VOLUMES_EACH] = {
    {0.0f, 0.9f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.8f}};

EnemyCpntSpec EnemyTuning(bool a_bShielded, int32_t a_i32Member, int32_t a_i32Bonus) {
    EnemyCpntSpec spec;
    // A beaten enemy throws this burst of bonuses.
    spec.bonusDistributor = a_i32Bonus;
    spec.type = 0;
    spec.behaviour = a_bShielded ? 1 : 0;
    MoveCpntSpec& move = spec.base.move;
    move.values[kMvBodyRadius] = 0.4f;
    move.values[kMvAvoidanceRadius] = 0.7f;
    // The walk keeps pace with the figure's stride.
    move.values[kMvWalkRefSpeed] = kSampleStride / kSampleWalkSeconds;
    move.values[kMvRunRefSpeed] = 2.0f * kSampleStride / kSampleWalkSeconds;
    move.values[kMvStrafeRefSpeed] = kSampleStride / kSampleWalkSeconds;
    move.values[kMvFastSpeed] = 3.0f;
    move.values[kMvNormalSpeed] = 2.0f;
    move.values[kMvSlowSpeed] = 1.5f;
    move.values[kMvMoveThreshold] = 0.1f;
    move.values[kMvFullSpeedThreshold] = 0.6f;
    move.values[kMvArrivalRadius] = 0.6f;
    move.values[kMvWallWeight] = 1.0f;
    move.values[kMvSeparationWeight] = 0.8f;
    move.values[kMvSeekWeight] = 1.0f;
    spec.thinkPeriod = 0.3f;
    spec.hitPoints = kSampleEnemyHitPoints;
    spec.stunDuration = 2.0f;
    spec.stunThreshold = kSampleEnemyStunThreshold;
    spec.shieldPoints = a_bShielded ? kSampleEnemyShieldPoints : 0;
    spec.approachRanges = {kSampleEnemyApproach, 7.0f, 9.0f};
    spec.strikeDistances = {kSampleEnemyStrikeDistance, 2.0f, 6.0f};
    spec.attackPause = 1.5f;
    EnemyAttackSpec blow;
    blow.level = 0;
    blow.coolDown = 2.5f;
    blow.memberRecord = a_i32Member;
    blow.animSlot = kSampleEnemyStrikeSlot;
    spec.attacks = {blow};
    return spec;
}

}  // namespace

int32_t AddSampleEnemies(LevelFileWriter& level) {
    // The heroes' bodies come first.
    if (ClassOf(level, class_ids::CKBoundingSphere).B < kSampleHeroAttackVolumes + kSampleHeroCount) std::abort();
    const int32_t i32AnimationSet = AddEnemyAnimationSet(level);
    const EnemyNodes nodes = AddEnemyNodes(level);
    auto figure = [&](uint32_t i) { return Ref(class_ids::CAnimatedNode, nodes.ui32FirstFigure + i); };
    const uint32_t ui32FirstHook = ClassOf(level, class_ids::CKHkY6Enemy).B;
    auto hook = [ui32FirstHook](uint32_t i) { return Ref(class_ids::CKHkY6Enemy, ui32FirstHook + i); };
    const int32_t i32Group = Ref(class_ids::CKGrpY6Enemy, ClassOf(level, class_ids::CKGrpY6Enemy).B);

    // The anchors: two hot spots on each figure.
    const uint32_t ui32FirstAnchor = ClassOf(level, class_ids::CSGHotSpot).B;
    std::vector<Record> anchors;
    for (uint32_t i = 0; i < kSampleEnemyCount; ++i)
        for (float fHeight : {kEnemyChestHeight, kEnemyHeadHeight}) {
            HotSpotSpec spot;
            spot.target = figure(i);
            spot.position = {0.0f, fHeight, 0.0f};
            anchors.push_back(HotSpotRecord(spot));
        }
    AppendCreated(level, class_ids::CSGHotSpot, anchors);

    // The volumes, out of the contact pass until the enemy wakes (or strikes).
    const uint32_t ui32FirstVolume = ClassOf(level, class_ids::CKBoundingSphere).B;
    auto volume = [ui32FirstVolume](uint32_t i, uint32_t v) {
        return Ref(class_ids::CKBoundingSphere, ui32FirstVolume + i * ENEMY_VOLUMES_EACH + v);
    };
    std::vector<Record> volumes;
    for (uint32_t i = 0; i < kSampleEnemyCount; ++i)
        for (uint32_t v = 0; v < ENEMY_VOLUMES_EACH; ++v) {
            VolumeSpec spec;
            spec.flags = CKBoundingVolume::kFlagOwnReports;
            spec.kind = kEnemyVolumeKind;
            spec.hitFlags = kEnemyVolumeHitFlags[v];
            spec.radius = kEnemyVolumeRadii[v];
            spec.owner = hook(i);
            volumes.push_back(VolumeRecord(spec));
        }
    AppendCreated(level, class_ids::CKBoundingSphere, volumes);

    // A visual set per enemy: its figure as part 0 with the animation set, and the anchors.
    const uint32_t ui32FirstSet = ClassOf(level, class_ids::CKEnemySectorCpnt).B;
    std::vector<Record> sets;
    for (uint32_t i = 0; i < kSampleEnemyCount; ++i) {
        EnemySectorCpntSpec set;
        set.parts = {figure(i)};
        set.animSets = {i32AnimationSet};
        set.animChains = {kNoRef};
        set.anchorNodes.assign(kEnemyAnchorCount, kNoRef);
        set.anchorNodes[0] = Ref(class_ids::CSGHotSpot, ui32FirstAnchor + 2 * i);
        set.anchorNodes[1] = set.anchorNodes[18] = Ref(class_ids::CSGHotSpot, ui32FirstAnchor + 2 * i + 1);
        sets.push_back(EnemySectorCpntRecord(set));
    }
    AppendCreated(level, class_ids::CKEnemySectorCpnt, sets);

    // The tunings, bare-handed and shielded; their blow is the group's member record 0.
    const uint32_t ui32FirstTuning = ClassOf(level, class_ids::CKY6EnemyCpnt).B;
    // The level's star burst, when it has the bonuses' bursts.
    const int32_t i32Burst = ClassOf(level, class_ids::CKBonusData).B > 0 ? Ref(class_ids::CKBonusData, 0) : kNoRef;
    AppendCreated(level, class_ids::CKY6EnemyCpnt,
                  {EnemyCpntRecord(EnemyTuning(false, 0, i32Burst)), EnemyCpntRecord(EnemyTuning(true, 0, i32Burst))});

    // The enemies wait asleep in the fight zone's pools.
    SampleFightRefs fight;
    for (uint32_t i = 0; i < kSampleEnemyCount; ++i) {
        fight.hooks.push_back(hook(i));
        fight.shielded.push_back(kSampleEnemyShielded[i]);
    }
    fight.bareTuning = Ref(class_ids::CKY6EnemyCpnt, ui32FirstTuning);
    fight.shieldTuning = Ref(class_ids::CKY6EnemyCpnt, ui32FirstTuning + 1);
    fight.firstPoolSquad = ClassOf(level, class_ids::CKGrpPoolSquad).B;
    std::vector<Record> hooks;
    for (uint32_t i = 0; i < kSampleEnemyCount; ++i) {
        EnemyHookSpec spec;
        spec.flags = CKEntity::kAsleepBit;
        spec.nextMember = spec.nextInGroup = SampleNextInPool(fight, i);
        spec.owner = Ref(class_ids::CKGrpPoolSquad, static_cast<uint32_t>(SamplePoolOf(fight, i)));
        spec.node = Ref(class_ids::CNode, nodes.ui32FirstHookNode + i);
        spec.visualSets = {Ref(class_ids::CKEnemySectorCpnt, ui32FirstSet + i)};
        spec.partCodes = {0x0001};  // part 0 on the enemy's node
        // Pushed off walls while on a path: their body and hurt volumes stay in play as they
        // come at the heroes, so the heroes' blows reach them.
        spec.pathFlags = CKPathFindingCpnt::kSingleCrossing;
        spec.volumes = {volume(i, ENEMY_BODY), volume(i, ENEMY_HURT), kNoRef, kNoRef, volume(i, ENEMY_STRIKE), kNoRef,
                        volume(i, ENEMY_STRIKE)};
        spec.volumeCodes = {0x0001, 0x0001, 0, 0, 0x0001, 0, 0x0001};
        spec.volumeOffsets = {kEnemyVolumeOffsets[ENEMY_BODY], kEnemyVolumeOffsets[ENEMY_HURT], {0, 0, 0}, {0, 0, 0},
                              kEnemyVolumeOffsets[ENEMY_STRIKE], {0, 0, 0}, kEnemyVolumeOffsets[ENEMY_STRIKE]};
        // Groups 0 (none), 1 the body, 2 the hurt volume, 3 the strikes.
        spec.groupSizes = {0, 1, 1, 3};
        spec.groupStarts = {0, 0, 1, 4};
        spec.type = 0;
        const EnemyPoint start = EnemyStart(i);
        spec.position = {start.x, start.y, start.z};
        spec.cpnt = Ref(class_ids::CKY6EnemyCpnt, ui32FirstTuning + (kSampleEnemyShielded[i] ? 1 : 0));
        spec.postPosition = {kSampleEnemyPosts[i][0], 0.0f, kSampleEnemyPosts[i][1]};
        spec.postDirection = {0.0f, 0.0f, 1.0f};
        spec.style = 1;  // the normal pace
        hooks.push_back(EnemyHookRecord(spec));
    }
    AppendCreated(level, class_ids::CKHkY6Enemy, hooks);

    // The group: its one member record (the blow: pushed back 3 m/s, a life lost), its
    // hooks and the parking node; its bundle joins the life service. The hooks are the
    // pools' members, and the squads' once they come out.
    EnemyGroupSpec group;
    group.group.bundle = Ref(class_ids::CKBundle, ClassOf(level, class_ids::CKBundle).B);
    EnemyMemberRecordSpec blow;
    blow.knockBack[0] = 3.0f;
    blow.knockBack[2] = 1.0f;
    blow.damage = kSampleEnemyDamage;
    group.records = {blow};
    for (uint32_t i = 0; i < kSampleEnemyCount; ++i) group.hooks.push_back(hook(i));
    group.parkingNodes = {Ref(class_ids::CNode, nodes.ui32Parking)};
    AppendCreated(level, class_ids::CKGrpY6Enemy, {EnemyGroupRecord(group)});
    AddLifeBundle(level, i32Group, kNoRef);
    AddSampleFightZone(level, fight);

    // The contact pass tests each hero's body against each enemy's body and strike.
    ContactPassSpec pass;
    for (uint32_t i = 0; i < kSampleEnemyCount; ++i)
        for (uint32_t h = 0; h < kSampleHeroCount; ++h)
            for (uint32_t v : {uint32_t(ENEMY_BODY), uint32_t(ENEMY_STRIKE)}) {
                ContactPairSpec pair;
                pair.first = Ref(class_ids::CKBoundingSphere, kSampleHeroBodies + h);
                pair.second = volume(i, v);
                pass.pairs.push_back(pair);
            }
    // ... and each fighting hero's attack volume against each enemy's hurt volume.
    for (uint32_t i = 0; i < kSampleEnemyCount; ++i)
        for (uint32_t h = 0; h < kSampleHeroCount; ++h) {
            ContactPairSpec pair;
            pair.first = Ref(class_ids::CKBoundingSphere, kSampleHeroAttackVolumes + h);
            pair.second = volume(i, ENEMY_HURT);
            pass.pairs.push_back(pair);
        }
    AddSampleContactPairs(level, pass.pairs);
    return i32Group;
}

}  // namespace testdata
