/*
 * Builds a pot that explodes when the leader comes near: its nodes and geometry, the blast's data,
 * the pooled effect nodes, and the trigger and hooks that set it off. At run time the activator
 * finds the leader in the zone and raises an event, whose trigger plays the blast on the pot's
 * node and starts the pot's slide. The records refer to one another, often to ones not yet added,
 * so indices are worked out ahead and the records must then be appended in exactly that order. The
 * scripts, effects and characters have to be in the level beforehand.
 */
#include "sample/content/level/effects/SampleBlasts.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "effects/blasts/CKExplosionFxData.h"
#include "effects/sparks/CKSparkNodeFx.h"
#include "gameplay/level/CKHkHeroActivator.h"
#include "gameplay/motion/CKHkDynamicObject.h"
#include "scripting/ScriptingClassIds.h"
#include "writers/collision/CollisionRecords.h"
#include "writers/effects/BlastRecords.h"
#include "writers/effects/FogBoxRecords.h"
#include "writers/effects/SparkRecords.h"
#include "writers/gameplay/DynamicObjectRecords.h"
#include "writers/gameplay/LevelHookRecords.h"
#include "writers/gameplay/LifeRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "sample/content/graphics/SampleLevel.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/SampleBonuses.h"
#include "sample/content/level/SampleCharacters.h"
#include "sample/content/level/SampleEffects.h"
#include "sample/content/level/SampleScriptJoin.h"

namespace testdata {

namespace {

constexpr uint32_t kBlastFrozen = 0x4;
// Translucent and alpha blended, lit by the arena's light.
constexpr uint32_t kBlastGeometryFlags = 13u | 0x800u | (1u << 8);
// The pot sinks this far, fast enough to be gone inside the blast's flash.
constexpr float kPotSink = 1.0f;
// Sinking 1.0 at this speed takes 0.04 seconds, just before the debris starts at 0.05. The pot is
// 0.8 high, so its top ends 0.2 under the floor.
constexpr float kPotSinkSpeed = 25.0f;

// Takes half sizes, so 0.35 makes a side of 0.7. The colour goes to both the geometry record and
// the box itself, which keeps the two the same.
GeometrySpec BlastBox(float a_fHx, float a_fHy, float a_fHz, std::array<uint8_t, 4> a_Colour, uint32_t a_ui32Flags) {
    GeometrySpec geometry;
    geometry.lightSet = Ref(class_ids::CLightSet, kSampleCastLightSet);
    geometry.flags = a_ui32Flags;
    geometry.colour = a_Colour;
    geometry.atomic = StandaloneAtomic(BoxGeometry(a_fHx, a_fHy, a_fHz, 1.0f, "", a_Colour));
    return geometry;
}

// The blast: a wave and sparks at once, the debris a moment later.
void AddBlastData(LevelFileWriter& level) {
    // Both references are taken before their records are appended, and so name the records added
    // below; taken afterwards they would point one past them.
    const int32_t i32Wave = Ref(class_ids::CKShockWaveFxData, ClassOf(level, class_ids::CKShockWaveFxData).B);
    const int32_t i32Sparks = Ref(class_ids::CKSparkFxData, ClassOf(level, class_ids::CKSparkFxData).B);
    ShockWaveDataSpec wave;
    wave.duration = 0.7f;
    // The last key's radius equals maxRadius below; change the two together.
    wave.radius = {{{0.0f, 0.3f}, {0.4f, 2.6f}, {1.0f, 3.4f}}};
    wave.height = {{{0.0f, 1.0f}}};
    wave.opacity = {{{0.0f, 230.0f}, {1.0f, 0.0f}}};
    wave.maxRadius = 3.4f;
    wave.growthRate = 5.0f;
    AppendCreated(level, class_ids::CKShockWaveFxData, {ShockWaveDataRecord(wave)});
    SparkFxDataSpec sparks;
    sparks.emitDuration = 0.2f;
    sparks.texture = "shadow";
    sparks.speed = 7.0f;
    sparks.speedVariation = 2.5f;
    sparks.life = 0.7f;
    sparks.lifeVariation = 0.2f;
    sparks.interval = 0.05f;
    // The burst uses up exactly the sparks that the node owns. The count is stored in one byte, so
    // kSampleBlastSparks must not pass 255.
    sparks.burstCount = static_cast<uint8_t>(kSampleBlastSparks);
    sparks.startSize = {0.6f, 0.09f};
    sparks.endSize = {0.25f, 0.04f};
    sparks.directionVariation = {1.0f, 0.4f, 1.0f};
    sparks.startColourA = {255, 240, 150, 255};
    sparks.startColourB = {255, 200, 90, 255};
    sparks.endColourA = {255, 80, 0, 0};
    sparks.endColourB = {200, 40, 0, 0};
    sparks.flags = 0x1 | 0x2;  // random colours, a single burst
    AppendCreated(level, class_ids::CKSparkFxData, {SparkFxDataRecord(sparks)});

    ExplosionDataSpec blast;
    // Slightly longer than the wave's 0.7, so the wave ends within the blast.
    blast.duration = 0.8f;
    blast.radiusMargin = 0.5f;
    blast.growthRate = 6.0f;
    blast.maxRadius = 3.0f;
    ExplosionSubEffectSpec waveEffect, sparkEffect, debris;
    waveEffect.kind = CKExplosionSubEffect::KIND_SHOCK_WAVE;
    waveEffect.effect = i32Wave;
    sparkEffect.kind = CKExplosionSubEffect::KIND_SPARK;
    sparkEffect.effect = i32Sparks;
    // Debris refers to no effect data, unlike the wave and the sparks: its count, speed and spread
    // are given right here.
    debris.kind = CKExplosionSubEffect::KIND_DEBRIS;
    debris.count = 6;
    debris.speed = 6.0f;
    debris.speedVariation = 2.0f;
    debris.directionVariation = {0.8f, 0.3f, 0.8f};
    debris.delay = 0.05f;
    blast.subEffects = {waveEffect, sparkEffect, debris};
    // The trigger and the characters' deaths name the blast by this constant. If other explosion
    // data came first, both would play that instead.
    if (ClassOf(level, class_ids::CKExplosionFxData).B != kSampleBlastData) std::abort();
    AppendCreated(level, class_ids::CKExplosionFxData, {ExplosionDataRecord(blast)});
    // A character's death blows up the same way.
    SetSampleCharacterExplosion(level, Ref(class_ids::CKExplosionFxData, kSampleBlastData));
}

}  // namespace

// Node, geometry, zone and tank indices are all fixed before any of their records are added.
// Nothing may add to those classes in between, or the links would reach the wrong records.
void AddSampleBlasts(LevelFileWriter& level) {
    // The holder holds the pot, the wave's disc and the sparks' node, then the pot's zone.
    const uint32_t ui32Holder = ClassOf(level, class_ids::CNode).B;
    // The holder is appended first and the three nodes straight after it: with the holder at 40,
    // the pot is 41, the disc 42 and the sparks' node 43.
    const uint32_t ui32Pot = ui32Holder + 1, ui32Disc = ui32Holder + 2, ui32SparkNode = ui32Holder + 3;
    const int32_t holder = Ref(class_ids::CNode, ui32Holder);
    // The holder is given the pot as its child before the pot's record exists. The returned index
    // must be the foreseen one, since the three indices above count from it.
    if (AddHeldNodes(level, {}, Ref(class_ids::CNode, ui32Pot)) != ui32Holder) std::abort();
    const int32_t i32Zone = Ref(class_ids::CKAABB, ClassOf(level, class_ids::CKAABB).B);
    const uint32_t ui32Geometry = ClassOf(level, class_ids::CGeometry).B;
    const uint32_t ui32Tank = ClassOf(level, class_ids::CParticleGeometry).B;

    NodeSpec pot;
    // The box is built round its centre, so the node stands half the pot's height up, at 0.4, for
    // the pot's foot to rest on the floor.
    pot.matrix = NodeMatrix::At(kSamplePot[0], kSamplePotHalf[1], kSamplePot[2]);
    pot.parent = holder;
    pot.nextSibling = Ref(class_ids::CNode, ui32Disc);
    pot.firstRenderable = Ref(class_ids::CGeometry, ui32Geometry);
    // The wave's disc rests frozen until a blast shows it; the sparks' node draws its tank.
    NodeSpec disc;
    disc.parent = holder;
    disc.flags = kBlastFrozen;
    disc.nextSibling = Ref(class_ids::CNode, ui32SparkNode);
    disc.firstRenderable = Ref(class_ids::CGeometry, ui32Geometry + 1);
    NodeSpec sparkNode;
    sparkNode.parent = holder;
    // Ends the sibling chain that runs from pot to disc to sparks' node to zone. The zone is in
    // another class but is still a child of the holder.
    sparkNode.nextSibling = i32Zone;
    sparkNode.firstRenderable = Ref(class_ids::CParticleGeometry, ui32Tank);
    AppendCreated(level, class_ids::CNode, {NodeRecord(pot), NodeRecord(disc), NodeRecord(sparkNode)});
    // The pot's box comes first and the disc's second, matching ui32Geometry and ui32Geometry + 1
    // in the nodes above.
    AppendCreated(level, class_ids::CGeometry,
                  {GeometryRecord(BlastBox(kSamplePotHalf[0], kSamplePotHalf[1], kSamplePotHalf[2], {170, 60, 35, 255}, 5u)),
                   GeometryRecord(BlastBox(1.0f, 0.02f, 1.0f, {255, 190, 110, 220}, kBlastGeometryFlags))});
    // Made for as many particles as the chain has sparks; the shared constant keeps tank, chain
    // and node count equal.
    AppendCreated(level, class_ids::CParticleGeometry, {FogBoxTankRecord(kSampleBlastSparks, CKSparkNodeFx::kTankArrays)});
    // Not in the world of the contact pass: only the activator asks what it holds.
    VolumeSpec zone;
    // With a half height of 1.5 and the centre at 1.0, the box spans -0.5 to 2.5 in height, so it
    // starts below the floor. Across it runs from 3.8 to 6.2 in x and 7.8 to 10.2 in z.
    zone.pos = {kSamplePot[0], kSamplePotZoneHalf[1] - 0.5f, kSamplePot[2]};
    zone.parent = holder;
    zone.flags = 0;
    // Half the box's diagonal, the root of 1.44 + 2.25 + 1.44, about 2.26: the smallest sphere
    // round the centre that still holds the corners.
    zone.radius = std::sqrt(kSamplePotZoneHalf[0] * kSamplePotZoneHalf[0] + kSamplePotZoneHalf[1] * kSamplePotZoneHalf[1] +
                            kSamplePotZoneHalf[2] * kSamplePotZoneHalf[2]);
    zone.shape = {kSamplePotZoneHalf[0], kSamplePotZoneHalf[1], kSamplePotZoneHalf[2]};
    AppendCreated(level, class_ids::CKAABB, {VolumeRecord(zone)});

    // The data, then one node of each kind: the blast fires the wave and the sparks through
    // the effect service; its debris entry names no projectile accessor.
    AddBlastData(level);
    const uint32_t ui32Spark = ClassOf(level, class_ids::CKSpark).B;
    std::vector<Record> chain;
    // Each spark names the next and the last names none: 0 leads to 1, 22 to 23, and 23 ends the
    // chain.
    for (uint32_t i = 0; i < kSampleBlastSparks; ++i)
        chain.push_back(SparkRecord(i + 1 < kSampleBlastSparks ? Ref(class_ids::CKSpark, ui32Spark + i + 1) : kNoRef));
    AppendCreated(level, class_ids::CKSpark, chain);
    const int32_t i32SparkNode = Ref(class_ids::CKSparkNodeFx, ClassOf(level, class_ids::CKSparkNodeFx).B);
    // The node takes the chain's head and its length, so the number passed must match the sparks
    // linked above.
    AppendCreated(level, class_ids::CKSparkNodeFx,
                  {SparkNodeRecord(Ref(class_ids::CNode, ui32SparkNode), Ref(class_ids::CKSpark, ui32Spark),
                                   int32_t(kSampleBlastSparks))});
    const int32_t i32WaveNode = Ref(class_ids::CKShockWaveNodeFx, ClassOf(level, class_ids::CKShockWaveNodeFx).B);
    AppendCreated(level, class_ids::CKShockWaveNodeFx, {ShockWaveNodeRecord(Ref(class_ids::CNode, ui32Disc))});
    const int32_t i32BlastNode = Ref(class_ids::CKExplosionNodeFx, ClassOf(level, class_ids::CKExplosionNodeFx).B);
    ExplosionNodeSpec blastNode;
    // The same three kinds in the same order as the blast data's subEffects. They start with no
    // reference, as no effect is playing yet.
    blastNode.entries = {{CKExplosionSubEffect::KIND_SHOCK_WAVE, kNoRef},
                         {CKExplosionSubEffect::KIND_SPARK, kNoRef},
                         {CKExplosionSubEffect::KIND_DEBRIS, kNoRef}};
    AppendCreated(level, class_ids::CKExplosionNodeFx, {ExplosionNodeRecord(blastNode)});
    AddSampleFxPools(level, {{FullId(class_ids::CKExplosionNodeFx), {{0, {i32BlastNode}}}},
                             {FullId(class_ids::CKShockWaveNodeFx), {{0, {i32WaveNode}}}},
                             {FullId(class_ids::CKSparkNodeFx), {{0, {i32SparkNode}}}}});

    // The script: the activator's one shot raises the trigger's event, which blasts the pot
    // and sinks it.
    const int32_t i32PotHook = Ref(class_ids::CKHkDynamicObject, ClassOf(level, class_ids::CKHkDynamicObject).B);
    TriggerActionSpec blast, sink;
    blast.target = Ref(class_ids::CKExplosionFxData, kSampleBlastData);
    blast.message = CKExplosionFxData::kMsgPlayOnObject;
    blast.paramType = 3;
    // The blast data belongs to no object, so its message has to carry the pot's node. The sink
    // action needs none, as the hook it goes to already names that node.
    blast.object = Ref(class_ids::CNode, ui32Pot);
    sink.target = i32PotHook;
    sink.message = CKHkDynamicObject::MSG_START_SLIDE;
    // The returned reference links script and hook: the activator gets it as its becameTrue event.
    const int32_t i32Stepped = AddSampleEventTrigger(level, {blast, sink});

    // The hooks: the pot's (still until told to sink), then the activator, armed for one shot
    // from the start and again at every start of the level. A group of their own runs them.
    const int32_t i32Group = Ref(class_ids::CKCommonBaseGroup, ClassOf(level, class_ids::CKCommonBaseGroup).B);
    const int32_t i32Activator = Ref(class_ids::CKHkHeroActivator, ClassOf(level, class_ids::CKHkHeroActivator).B);
    DynamicObjectSpec potHook;
    potHook.hook.node = Ref(class_ids::CNode, ui32Pot);
    potHook.hook.owner = i32Group;
    // The group's list starts at the pot's hook and goes on to the activator; without this link
    // the activator would not be reached from the group.
    potHook.hook.nextMember = potHook.hook.nextInGroup = i32Activator;
    potHook.slideAxis = {0.0f, -1.0f, 0.0f};
    potHook.slideSpeed = kPotSinkSpeed;
    potHook.slideLength = kPotSink;
    // An unturned matrix followed by the same position as pot.matrix. Moving the pot means keeping
    // both in step, which the shared constants do.
    potHook.base = {1, 0, 0, 0, 1, 0, 0, 0, 1, kSamplePot[0], kSamplePotHalf[1], kSamplePot[2]};
    potHook.alternate = potHook.base;
    AppendCreated(level, class_ids::CKHkDynamicObject, {DynamicObjectRecord(potHook)});
    HookSpec activatorHook;
    activatorHook.flags = CKHkHeroActivator::kArmed | CKHkHeroActivator::kOneShot | CKHkHeroActivator::kArmOnRestart;
    activatorHook.owner = i32Group;
    HeroActivatorSpec watch;
    watch.zone = i32Zone;
    // The event goes out at the moment the condition turns true; staying in the zone or leaving it
    // sends nothing.
    watch.whileTrue = watch.becameFalse = {};
    watch.becameTrue = {i32Stepped};
    watch.heroCount = 1;
    watch.heroRule = CKHkHeroActivator::LEADER_INSIDE;
    watch.countRule = CKHkHeroActivator::COUNT_AT_LEAST;
    watch.heroMask = 0x7;
    AppendCreated(level, class_ids::CKHkHeroActivator, {HeroActivatorRecord(activatorHook, watch)});
    GroupSpec group;
    // Names the next bundle to be made, so no other bundle may be added before the AddLifeBundle
    // call below.
    group.bundle = Ref(class_ids::CKBundle, ClassOf(level, class_ids::CKBundle).B);
    group.members = i32PotHook;
    AppendCreated(level, class_ids::CKCommonBaseGroup, {GroupFieldsRecord(group)});
    AddLifeBundle(level, i32Group, i32PotHook);
}

}  // namespace testdata
