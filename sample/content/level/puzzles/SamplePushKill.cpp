/*
 * Writes a sweeping blade hazard into a level, with its particle effects, contact sphere, sounds
 * and the switch that runs it. Control passes from the activator, which tests its box and raises
 * one of two operands, through a comparator to a trigger, whose action sends the blade its run or
 * stop message. The records refer to each other by class and index, many of them before they
 * exist, so each index is read from the class's list just ahead of use and the appends must keep
 * to that order. Heroes and their bodies have to be in the level already.
 */
#include "sample/content/level/puzzles/SamplePushKill.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "collision/volumes/CKBoundingVolume.h"
#include "effects/EffectsClassIds.h"
#include "gameplay/level/CKHkHeroActivator.h"
#include "puzzles/PuzzlesClassIds.h"
#include "puzzles/hazards/CKHkPushKillObject.h"
#include "scripting/ScriptingClassIds.h"
#include "writers/collision/CollisionRecords.h"
#include "sample/content/devices/SampleLevelSounds.h"
#include "writers/effects/GroundFxRecords.h"
#include "writers/effects/ParticleRecords.h"
#include "sample/content/formats/SampleSounds.h"
#include "writers/gameplay/LevelHookRecords.h"
#include "writers/gameplay/LifeRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "sample/content/graphics/SampleLevel.h"
#include "writers/puzzles/PushKillRecords.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/SampleBonuses.h"
#include "sample/content/level/SampleCollision.h"
#include "sample/content/level/SampleEffects.h"
#include "sample/content/level/SampleHeroes.h"
#include "sample/content/level/SampleScriptJoin.h"
#include "writers/scripting/ConditionRecords.h"
#include "writers/scripting/TriggerRecords.h"

namespace testdata {

namespace {

constexpr std::array<uint8_t, 4> kBladeColour = {200, 205, 215, 255};
// The particle nodes step on their own clock, frozen until an effect plays them.
constexpr uint32_t kBladeParticleFlags = 0x1 | 0x1000 | 0x4;
// Sprites: translucent, alpha blended.
constexpr uint32_t kBladeSpriteFlags = 13u | 0x800u | (1u << 8);
// The particles effects' data flags: a burst, hung under the object it plays on.
constexpr uint8_t kBladeBurst = 0x08, kBladeHangUnder = 0x10;
// The three effects (trail, glow, hit at the hero), each in a pool of its own variant.
enum EBladeFx : uint32_t { BLADE_TRAIL, BLADE_GLOW, BLADE_HIT, BLADE_FX_COUNT };
// Each number goes into both the effect's data and its pool in AddSamplePushKill, which is what
// pairs the two.
constexpr uint8_t kBladeVariants[BLADE_FX_COUNT] = {11, 12, 13};
// The hero's body is touched for a reaction (hit flag 9).
constexpr uint16_t kBladeTouchReactive = 1u << 9;
// Slightly more than the blade's half side of 0.7, but less than the 0.99 from its middle to a
// corner, so the corners of the square reach past the sphere.
constexpr float kBladeRadius = 0.75f;

// One effect's particle settings, a row for each EBladeFx value in that order. BladeEmitterRecord
// turns a row into the emitter, while AddSamplePushKill reads two of its fields again for the
// particle node.
struct BladeEmitterRow {
    uint32_t seed, maxCount;
    std::array<float, 3> force, directionVar;
    // Also narrowed to a byte for the particle node, so a value above 255 would wrap there.
    int32_t perEmission;
    float speed, life;
    std::array<uint8_t, 4> colour;
    // Used for both sides of the sprite and again as the particle node's radius.
    float size;
};
// Orange sparks thrown off behind it, a pale glow on it, red sparks where it hits.
constexpr BladeEmitterRow kBladeEmitters[BLADE_FX_COUNT] = {
    {61, 64, {0.0f, -6.0f, 0.0f}, {0.6f, 0.4f, 0.6f}, 3, 2.5f, 0.5f, {255, 170, 60, 255}, 0.08f},
    {67, 32, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, 2, 0.3f, 0.4f, {255, 245, 200, 150}, 0.5f},
    {71, 48, {0.0f, -5.0f, 0.0f}, {1.0f, 0.6f, 1.0f}, 30, 3.0f, 0.6f, {255, 60, 40, 255}, 0.12f},
};

// Fills in what the three effects share and derives the spreads from the row, so that a row needs
// to give only its main values.
Record BladeEmitterRecord(const BladeEmitterRow& a_Row) {
    StandardEmitterSpec spec;
    spec.seed = a_Row.seed;
    spec.maxCount = a_Row.maxCount;
    spec.flags = 2;  // active, emitting only when told
    spec.box = {0.1f, 0.1f, 0.05f};
    spec.force = a_Row.force;
    spec.perEmission = a_Row.perEmission;
    spec.directionVar = a_Row.directionVar;
    spec.speed = a_Row.speed;
    // The spread scales with the speed: the trail's 2.5 gives 1.25.
    spec.speedVar = 0.5f * a_Row.speed;
    spec.life = a_Row.life;
    // A fifth of the life: the trail's 0.5 gives 0.1.
    spec.lifeVar = 0.2f * a_Row.life;
    spec.gap = 0.05f;
    spec.colour = a_Row.colour;
    spec.size = {a_Row.size, a_Row.size};
    spec.texture = "shadow";
    GeometrySpec geometry;
    geometry.flags = kBladeSpriteFlags;
    geometry.atomic = EmitterAtomic(spec);
    return ParticleSystemRecord(geometry);
}

// The triggers that switch the blade on and off when the activator's lists raise their
// operands; answers the two operands, or none when the level has no script.
std::array<int32_t, 2> AddBladeSwitches(LevelFileWriter& level, int32_t a_i32Blade) {
    // Tested before anything is appended, so a level without a trigger service or domain list is
    // left unchanged, and the caller sees the missing references and leaves the activator's lists
    // empty.
    if (!LevelHas(level, class_ids::CKSrvTrigger) || !LevelHas(level, class_ids::CKTriggerDomain))
        return {kNoRef, kNoRef};
    const uint32_t ui32Trigger = ClassOf(level, class_ids::CKTrigger).B;
    const uint32_t ui32Operand = ClassOf(level, class_ids::CKComparedData).B;
    auto operand = [ui32Operand](uint32_t i) { return Ref(class_ids::CKComparedData, ui32Operand + i); };
    // Operand 0 belongs to the first trigger and operand 1 to the second, named here before either
    // is written. Operand 2 is the constant that both comparators share.
    AppendCreated(level, class_ids::CKComparedData,
                  {ComparedDataRecord(EventOperand(Ref(class_ids::CKTrigger, ui32Trigger))),
                   ComparedDataRecord(EventOperand(Ref(class_ids::CKTrigger, ui32Trigger + 1))),
                   ComparedDataRecord(ByteConstant(1))});
    const uint32_t ui32Comparator = ClassOf(level, class_ids::CKComparator).B;
    AppendCreated(level, class_ids::CKComparator,
                  {ComparatorRecord({4, operand(0), operand(2)}), ComparatorRecord({4, operand(1), operand(2)})});
    TriggerSpec on, off;
    // One action serves for both triggers: the first takes its copy before the message is changed
    // for the second, so the assignments must stay in this order.
    TriggerActionSpec action;
    action.target = a_i32Blade;
    action.paramType = 0;
    action.message = CKHkPushKillObject::MSG_RUN;
    on.condition = Ref(class_ids::CKComparator, ui32Comparator);
    on.actions = {action};
    action.message = CKHkPushKillObject::MSG_STOP;
    off.condition = Ref(class_ids::CKComparator, ui32Comparator + 1);
    off.actions = {action};
    // On first, off second, as the event operands above and the domain below expect.
    AppendCreated(level, class_ids::CKTrigger, {TriggerRecord(on), TriggerRecord(off)});
    const int32_t i32Domain = Ref(class_ids::CKTriggerDomain, ClassOf(level, class_ids::CKTriggerDomain).B);
    TriggerDomainSpec domain;
    domain.triggers = {Ref(class_ids::CKTrigger, ui32Trigger), Ref(class_ids::CKTrigger, ui32Trigger + 1)};
    AppendCreated(level, class_ids::CKTriggerDomain, {TriggerDomainRecord(domain)});
    // Two actions; the activator's two lists hold one entry each.
    SampleScriptJoin joined;
    // These counts must follow the records: a further action on either trigger, or another entry
    // in the activator's lists, has to be added here as well.
    joined.domains = {i32Domain};
    joined.actions = joined.references = 2;
    JoinSampleScript(level, joined);
    // In the order on, off; the caller puts them into the activator's lists by that position.
    return {operand(0), operand(1)};
}

}  // namespace

// Takes the references first, then writes the drawn parts, the contact sphere, the sounds and the
// switches, and last the blade, activator and group that use them.
void AddSamplePushKill(LevelFileWriter& level) {
    // The contact pairs below refer to one body sphere for each hero, starting at
    // kSampleHeroBodies. Checking the list lengths up front stops the build before a pair could
    // point past the end of the spheres.
    if (ClassOf(level, class_ids::CKHkY6Hero).B < kSampleHeroCount ||
        ClassOf(level, class_ids::CKBoundingSphere).B < kSampleHeroBodies + kSampleHeroCount)
        std::abort();

    // The holder holds the blade, the effects' particle nodes and the corner's box.
    const uint32_t ui32Holder = AddHeldNodes(level, {}, Ref(class_ids::CNode, ClassOf(level, class_ids::CNode).B + 1));
    const int32_t holder = Ref(class_ids::CNode, ui32Holder);
    // Read after the holder was appended, so this is the index the holder was given as its first
    // child. No other node may be added between the two.
    const uint32_t ui32Blade = ClassOf(level, class_ids::CNode).B;
    const int32_t blade = Ref(class_ids::CNode, ui32Blade);
    const uint32_t ui32Particles = ClassOf(level, class_ids::CParticlesNodeFx).B;
    auto particles = [ui32Particles](uint32_t i) { return Ref(class_ids::CParticlesNodeFx, ui32Particles + i); };
    const int32_t zone = Ref(class_ids::CKAABB, ClassOf(level, class_ids::CKAABB).B);

    // The blade at its working place; the hook slides it back into the wall when it starts.
    NodeSpec node;
    node.matrix = NodeMatrix::At(kSamplePushKill[0], kSamplePushKill[1], kSamplePushKill[2]);
    node.parent = holder;
    // Starts the holder's chain of children: blade, then the three particle nodes, then the box.
    // The blade's record names the first of them here, and the loop below links the rest.
    node.nextSibling = particles(0);
    node.firstRenderable = Ref(class_ids::CGeometry, ClassOf(level, class_ids::CGeometry).B);
    AppendCreated(level, class_ids::CNode, {NodeRecord(node)});
    GeometrySpec box;
    box.lightSet = Ref(class_ids::CLightSet, kSampleCastLightSet);
    box.flags = 5u;
    box.colour = kBladeColour;
    box.atomic = StandaloneAtomic(
        BoxGeometry(kSamplePushKillHalf[0], kSamplePushKillHalf[1], kSamplePushKillHalf[2], 1.0f, "", kBladeColour));
    AppendCreated(level, class_ids::CGeometry, {GeometryRecord(box)});

    // The effects: a particle node and its emitter each, a node of the effect service's pool
    // of its variant, and its data.
    const uint32_t ui32ParticleGeometry = ClassOf(level, class_ids::CParticleGeometry).B;
    const uint32_t ui32FxNode = ClassOf(level, class_ids::CKParticlesEffectNodeFx).B;
    const uint32_t ui32FxData = ClassOf(level, class_ids::CKParticlesEffectFxData).B;
    std::vector<Record> particleNodes, emitters, fxNodes, fxData;
    FxClassSpec pools{FullId(class_ids::CKParticlesEffectNodeFx), {}};
    // Indexed by EBladeFx: the trail has neither flag, the glow hangs under its object and the hit
    // is a burst.
    const uint8_t aui8DataFlags[BLADE_FX_COUNT] = {0, kBladeHangUnder, kBladeBurst};
    // The same index runs through four lists, so particle node, emitter, effect node and data of
    // one effect sit at equal offsets from their lists' starting indices.
    for (uint32_t i = 0; i < BLADE_FX_COUNT; ++i) {
        NodeSpec particleNode;
        particleNode.parent = holder;
        particleNode.flags = kBladeParticleFlags;
        // The last particle node links to the box, which closes the chain; a fourth effect would
        // be linked in without a change here.
        particleNode.nextSibling = i + 1 < BLADE_FX_COUNT ? particles(i + 1) : zone;
        particleNode.firstRenderable = Ref(class_ids::CParticleGeometry, ui32ParticleGeometry + i);
        ParticlesNodeSpec spec;
        spec.particleRadius = kBladeEmitters[i].size;
        // The trail's count per emission, which the blade scales toward the sweep's ends.
        spec.particlesPerPoint = static_cast<uint8_t>(kBladeEmitters[i].perEmission);
        particleNodes.push_back(ParticlesNodeRecord(particleNode, spec));
        emitters.push_back(BladeEmitterRecord(kBladeEmitters[i]));
        fxNodes.push_back(ParticlesEffectNodeRecord(kNoRef, particles(i)));
        fxData.push_back(ParticlesEffectDataRecord({kBladeVariants[i], 0.0f, aui8DataFlags[i]}));
        // Each variant's pool holds a single effect node.
        pools.variants.push_back({kBladeVariants[i], {Ref(class_ids::CKParticlesEffectNodeFx, ui32FxNode + i)}});
    }
    AppendCreated(level, class_ids::CParticlesNodeFx, particleNodes);
    AppendCreated(level, class_ids::CParticleGeometry, emitters);
    AppendCreated(level, class_ids::CKParticlesEffectNodeFx, fxNodes);
    AppendCreated(level, class_ids::CKParticlesEffectFxData, fxData);
    AddSampleFxPools(level, {pools});
    auto data = [ui32FxData](uint32_t i) { return Ref(class_ids::CKParticlesEffectFxData, ui32FxData + i); };

    // The corner's box under the holder, seen by the activator only.
    const float afHalf[3] = {(kSamplePushKillZone[2] - kSamplePushKillZone[0]) / 2.0f, 1.5f,
                             (kSamplePushKillZone[3] - kSamplePushKillZone[1]) / 2.0f};
    VolumeSpec corner;
    // The middle of the zone: x (15 + 23.5) / 2 = 19.25 and z (-23.5 - 18) / 2 = -20.75. With a
    // half height of 1.5 the box spans y -0.5 to 2.5.
    corner.pos = {(kSamplePushKillZone[0] + kSamplePushKillZone[2]) / 2.0f, 1.0f,
                  (kSamplePushKillZone[1] + kSamplePushKillZone[3]) / 2.0f};
    corner.parent = holder;
    corner.flags = 0;
    // Half the box's diagonal, so a sphere of this radius encloses the whole box: half sizes 4.25,
    // 1.5 and 2.75 give about 5.28.
    corner.radius = std::sqrt(afHalf[0] * afHalf[0] + afHalf[1] * afHalf[1] + afHalf[2] * afHalf[2]);
    corner.shape = {afHalf[0], afHalf[1], afHalf[2]};
    AppendCreated(level, class_ids::CKAABB, {VolumeRecord(corner)});

    // The blade's sphere, touched by every hero's body.
    const uint32_t ui32Group = ClassOf(level, class_ids::CKCommonBaseGroup).B;
    const int32_t i32Group = Ref(class_ids::CKCommonBaseGroup, ui32Group);
    // Blade, activator, group and sphere refer to each other in a ring, so their indices are all
    // taken before the first of these records is written.
    const int32_t i32Blade = Ref(class_ids::CKHkPushKillObject, ClassOf(level, class_ids::CKHkPushKillObject).B);
    const int32_t i32Activator = Ref(class_ids::CKHkHeroActivator, ClassOf(level, class_ids::CKHkHeroActivator).B);
    const uint32_t ui32Sphere = ClassOf(level, class_ids::CKBoundingSphere).B;
    VolumeSpec sphere;
    sphere.flags = CKBoundingVolume::kFlagOwnReports;
    sphere.hitFlags = kBladeTouchReactive;
    sphere.radius = kBladeRadius;
    // The link runs both ways: the sphere names the blade as its owner, and the blade's record
    // names the sphere as its volume.
    sphere.owner = i32Blade;
    AppendCreated(level, class_ids::CKBoundingSphere, {VolumeRecord(sphere)});
    std::vector<ContactPairSpec> pairs;
    // The heroes' bodies are consecutive spheres; the body comes first in each pair and the
    // blade's sphere second.
    for (uint32_t h = 0; h < kSampleHeroCount; ++h) {
        ContactPairSpec pair;
        pair.first = Ref(class_ids::CKBoundingSphere, kSampleHeroBodies + h);
        pair.second = Ref(class_ids::CKBoundingSphere, ui32Sphere);
        pairs.push_back(pair);
    }
    AddSampleContactPairs(level, pairs);

    // Its sounds: a scrape as it slides, a hum while it sweeps, a tone when it hits.
    SampleSoundPlace slide;
    slide.wave = kSampleNoise;
    slide.pitch = 0.6f;
    slide.volume = 0.6f;
    slide.position[0] = kSamplePushKill[0];
    slide.position[1] = kSamplePushKill[1];
    slide.position[2] = kSamplePushKill[2];
    slide.nearDistance = 3.0f;
    slide.farDistance = 35.0f;
    // Copied from the scrape, so place, volume and distances stay the same and only wave and pitch
    // differ. The tone below is made likewise.
    SampleSoundPlace travel = slide;
    travel.wave = kSampleHum;
    travel.pitch = 1.0f;
    SampleSoundPlace hit = slide;
    hit.wave = kSampleTone;
    hit.pitch = 0.8f;
    // The list's order is slide, travel, hit, and the blade's record takes the list as a whole, so
    // the sounds are told apart by position.
    const int32_t i32Sounds = AddSampleSoundList(level, {slide, travel, hit});

    // The triggers target the blade before its record is written, which holds because nothing else
    // of its class is appended in between.
    const std::array<int32_t, 2> switches = AddBladeSwitches(level, i32Blade);

    // The blade sweeps west along its right axis, easing in and out at each end.
    const float w = -kSamplePushKillSweep;
    PushKillSpec spec;
    spec.hook.owner = i32Group;
    // The blade leads on to the activator. The group names only the blade as its first member, so
    // without this link the activator would not be in the group's chain.
    spec.hook.nextMember = spec.hook.nextInGroup = i32Activator;
    spec.hook.node = blade;
    // Each key pairs a time with an offset along the path. With w = -4 the blade is at -0.6 by
    // 0.4, -3.4 by 1.1 and -4 by 1.5, averaging 1.5 units per unit of time near the end and 4 in
    // the middle. The way back mirrors this, and the last key repeats the first offset so that a
    // repeated sweep joins without a jump.
    spec.keys = {{0.0f, 0.0f},          {0.4f, 0.15f * w}, {1.1f, 0.85f * w}, {1.5f, w},
                 {1.9f, 0.85f * w},     {2.6f, 0.15f * w}, {3.0f, 0.0f}};
    spec.sounds = i32Sounds;
    spec.spin = 1;
    spec.spinMax = 540.0f;
    spec.spinAccel = 720.0f;
    // The node is placed without a rotation, so its right axis is +x and the negative offsets
    // carry the blade west, from x 20.5 to 16.5. That stays inside the zone, which starts at x 15.
    spec.pathAxis = CKHkPushKillObject::AXIS_RIGHT;
    spec.travelAxis = CKHkPushKillObject::AXIS_AT;
    // Measured from the working place along the travel axis: z -21.5 - 2.4 = -23.9, just beyond
    // the zone's south edge at -23.5.
    spec.restOffset = kSamplePushKillRest;
    spec.travelSpeed = 2.0f;
    spec.travelAccel = 4.0f;
    spec.runConfig = CKHkPushKillObject::kRunWhenOn;
    spec.volume = Ref(class_ids::CKBoundingSphere, ui32Sphere);
    spec.damage = 1;
    spec.knock = {5.0f, 3.0f, 1.0f};
    // Taken from the blade's half sizes, so the trail's offsets follow when the blade is resized.
    spec.trailOffsets = {kSamplePushKillHalf[0], kSamplePushKillHalf[1], kSamplePushKillHalf[2]};
    spec.trailFx = data(BLADE_TRAIL);
    spec.glowFx = data(BLADE_GLOW);
    spec.hitFx2 = data(BLADE_HIT);
    // The hum is highest mid-sweep and drops over the last quarter of the way to each end.
    spec.pitchNear = w;
    spec.pitchFar = 0.0f;
    spec.pitchRamp = 0.25f;
    spec.pitchMin = 0.7f;
    spec.pitchBase = 1.3f;
    AppendCreated(level, class_ids::CKHkPushKillObject, {PushKillRecord(spec)});

    HookSpec activatorHook;
    activatorHook.flags = CKHkHeroActivator::kArmed | CKHkHeroActivator::kArmOnRestart;
    activatorHook.owner = i32Group;
    HeroActivatorSpec activator;
    activator.zone = zone;
    activator.whileTrue = {};
    // Without a script the switches are kNoRef, and the lists are then left empty instead of
    // holding a null reference. The activator is still written but has nothing to raise.
    activator.becameTrue = switches[0] != kNoRef ? std::vector<int32_t>{switches[0]} : std::vector<int32_t>{};
    activator.becameFalse = switches[1] != kNoRef ? std::vector<int32_t>{switches[1]} : std::vector<int32_t>{};
    // The count works together with the two rules below: at least one hero has to pass, and the
    // hero rule is about the leader being inside.
    activator.heroCount = 1;
    activator.heroRule = CKHkHeroActivator::LEADER_INSIDE;
    activator.countRule = CKHkHeroActivator::COUNT_AT_LEAST;
    // Sets one bit for each hero from bit 0 up; a count of 3 would give 8 - 1 = 7.
    activator.heroMask = (1u << kSampleHeroCount) - 1u;
    AppendCreated(level, class_ids::CKHkHeroActivator, {HeroActivatorRecord(activatorHook, activator)});

    GroupSpec group;
    // Refers to the bundle that AddLifeBundle is to add below, so no other bundle may be appended
    // before that call.
    group.bundle = Ref(class_ids::CKBundle, ClassOf(level, class_ids::CKBundle).B);
    group.members = i32Blade;
    AppendCreated(level, class_ids::CKCommonBaseGroup, {GroupFieldsRecord(group)});
    AddLifeBundle(level, i32Group, i32Blade);
}

}  // namespace testdata
