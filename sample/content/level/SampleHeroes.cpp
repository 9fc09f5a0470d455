#include "sample/content/level/SampleHeroes.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "collision/volumes/CKBoundingVolume.h"
#include "effects/EffectsClassIds.h"
#include "game/GameClassIds.h"
#include "graphics/anim/CAnimationManager.h"
#include "graphics/scene/CAnimatedNode.h"
#include "writers/collision/CollisionRecords.h"
#include "writers/core/EngineRecords.h"
#include "sample/content/devices/SampleLevelSounds.h"
#include "writers/effects/ParticleRecords.h"
#include "sample/content/formats/SampleSounds.h"
#include "writers/gameplay/LifeRecords.h"
#include "writers/graphics/AnimationRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "sample/content/graphics/SampleCharacter.h"
#include "sample/content/graphics/SampleLevel.h"
#include "writers/heroes/HeroGroupRecords.h"
#include "writers/heroes/HeroRecords.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/SampleBonuses.h"
#include "sample/content/level/SampleEnemies.h"
#include "sample/content/level/heroes/SampleTwister.h"

namespace testdata {

namespace {

// Their shirts: a blue leader, an orange and a white follower.
constexpr std::array<uint8_t, 4> kHeroShirts[kSampleHeroCount] = {
    {70, 110, 240, 255}, {250, 150, 40, 255}, {235, 235, 235, 255}};

// Each hero the sample's figure on an animated node of its own, standing with the idle
// animation that its own key-frame controller plays; all under a bare holder. Answers the
// first figure's instance. The nodes after the last figure under the holder start at
// a_i32After (none: kNoRef).
uint32_t AddNodes(LevelFileWriter& a_Level, int32_t a_i32After) {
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
        figure.node.nextSibling = i + 1 < kSampleHeroCount ? Ref(class_ids::CAnimatedNode, ui32First + i + 1) : a_i32After;
        figure.node.flags =
            CAnimatedNode::kFlagStoredAnimation | (CAnimatedNode::MODE_CONTROLLER << CAnimatedNode::kModeShift);
        figure.node.firstRenderable = Ref(class_ids::CSkinGeometry, ui32FirstGeometry + i);
        figure.node.firstChild = Ref(class_ids::CKBoundingSphere, kSampleHeroBodies + i);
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

// A hero the player can run the course with: walks and runs by the stick, jumps twice,
// turns before it runs, leans, slides down steep ground, is carried by moving ground and
// catches ledges. Distances are metres, times seconds, rates degrees per second.
HeroSpec PlayableHeroSpec(uint8_t a_ui8Hero, int32_t a_i32Group) {
    HeroSpec spec = StoryHeroSpec(a_ui8Hero, a_i32Group);
    spec.config = {};
    for (int flag : {0, 1, 2, 3, 4, 6, 7, 8, 9, 16, 17, 18, 19, 20}) spec.config[size_t(flag)] = 1;
    // The ground strike (on the press, not the release) and the air strike.
    spec.config[21] = spec.config[23] = 1;
    // Class 0 stands still; the stick's push picks walking or running. Class 3 is the
    // special class the game opens in its special mode; the others stay shut here.
    struct Class {
        float flat, up, down;
        uint8_t minStick, enabled;
    };
    static constexpr Class kClasses[6] = {
        {0.0f, 0.0f, 0.0f, 0, 1}, {2.2f, 1.8f, 2.6f, 30, 1}, {6.5f, 5.5f, 7.0f, 150, 1},
        {9.0f, 8.0f, 9.5f, 250, 0}, {0.0f, 0.0f, 0.0f, 255, 0}, {0.0f, 0.0f, 0.0f, 255, 0}};
    for (size_t i = 0; i < spec.speedClasses.size(); ++i) {
        HeroSpeedClassSpec& c = spec.speedClasses[i];
        const Class& k = kClasses[i];
        c.slopeSpeeds[0] = k.flat, c.slopeSpeeds[1] = k.up, c.slopeSpeeds[2] = k.down;
        c.referenceSpeeds[0] = k.flat, c.referenceSpeeds[1] = k.up, c.referenceSpeeds[2] = k.down;
        c.maxSpeed = k.flat;
        c.turnRateGround = 720, c.turnRateAir = 360;
        c.minStick = k.minStick, c.enabled = k.enabled;
        c.lean[0] = c.lean[1] = c.lean[2] = 1;
    }
    // A jump and a second one in the air.
    spec.jumps = {HeroJumpSpec{8.0f, 1}, HeroJumpSpec{6.5f, 1}};
    spec.fallReaction = {0.0f, 5.0f, 3.0f};
    auto t = [&spec](int n, float v) { spec.Tuning(n) = v; };
    t(1, 0.5f);                                                   // fall reaction factor
    t(2, 0.4f);                                                   // ground radius: steps up to it
    spec.tuning[HeroTuningSlot(3)] = 30.0f;                       // acceleration on the ground
    spec.tuning[HeroTuningSlot(3) + 1] = 14.0f;                   // and in the air
    t(4, 25.0f);                                                  // gravity
    t(5, -20.0f);                                                 // terminal vertical speed
    t(6, 8.0f), t(7, 0.5f), t(8, 0.15f), t(9, 6.0f);              // probe growth, jump probe, late jump, idle
    t(10, 0.4f), t(11, 0.35f), t(12, 6.0f);                       // step height, wall radius, full lean
    t(13, 0.3f), t(14, 6.0f), t(15, 2.0f), t(16, 15.0f);          // slide
    t(17, 360.0f), t(18, 0.3f);                                   // chase turn rate, jump flag
    t(19, 1.2f), t(20, 0.6f);                                     // follow near and crowd distances
    t(24, 2.5f), t(25, 2.0f), t(26, 0.3f), t(27, 1.5f);           // recovery height, follow stop, arrival
    t(28, 1.0f), t(29, 1.0f), t(30, 3.0f);                        // approach slow-down, minimum, speed-up
    t(31, 1.0f), t(32, 2.0f), t(33, 1.0f);                        // swimming
    // A waypoint counts as reached within 0.3: a running hero turns on a circle of 0.4 to
    // 0.7, and may circle a much smaller mark for ever.
    t(34, 1.6f), t(35, 0.3f), t(36, 1.5f), t(37, 1.5f);           // height, path radius, follow stops
    t(38, 0.5f), t(39, 4.0f), t(40, 1.0f), t(41, 4.0f);           // ground value, catch-up, push, stuck time
    // Ledges: reach, hang height, shimmy speed, leap distance, jump-off speeds, acceleration,
    // lower-ledge depth, drop duration and the time from which a lower ledge is caught.
    t(45, 0.1f), t(46, 1.5f), t(47, 1.5f), t(48, 1.5f), t(49, 3.0f), t(50, 6.0f), t(51, 10.0f);
    t(52, -2.0f), t(53, 0.4f), t(54, 0.1f);
    t(55, 0.3f), t(56, 0.1f);                                     // ledge switch phase, start time
    t(57, 0.0f), t(58, 0.2f), t(59, 0.2f), t(60, 0.3f);           // grace, shimmy window, leap-off, grab delay
    t(42, 0.1f), t(43, 0.06f);                                    // sound volumes: leading, following (soft steps)
    t(61, 0.0f), t(63, 0.8f);                                     // retry delay off, wall-step height
    t(64, 0.3f), t(65, 3.0f), t(66, 3.0f), t(67, 10.0f);          // wall recoil
    t(68, 8.0f), t(70, 0.5f), t(71, 3.0f);                        // hurt landing, placement, walk limit
    t(72, 0.5f), t(73, 1.0f);                                     // strike chain window, air strike height
    t(74, 1.0f), t(75, 4.0f), t(76, 30.0f), t(77, 1.0f), t(78, 3.0f), t(79, 1.5f);
    // Rates: pitch and roll lean, slide, special and push turns; the strike cone.
    spec.words = {0, 60, 90, 180, 360, 180, 90};
    // No idle variations; leans of 5 and 10 degrees; the animation rate within half of
    // its own; half the speed lost against an obstacle; 10 degrees make a slope; 45 are the
    // steepest walkable ground; a foot down at a quarter and three quarters of the walk;
    // followers 20 % faster.
    spec.bytes = {0, 5, 10, 0, 50, 50, 10, 45, 25, 75, 30, 40, 3, 25, 20};
    // Every blow stuns a legionnaire enough to be grabbed and takes one of its hit points.
    for (HeroAttackSpec& attack : spec.attacks) {
        attack.force = std::max(attack.force, kSampleEnemyStunThreshold);
        attack.points = 1;
    }
    // A grab reaches a legionnaire two metres off, in a cone of 90 degrees.
    spec.HeroTuning(4) = 2.0f;
    spec.heroWords[1] = 90;
    return spec;
}

// The heroes' animation table: a row per channel, entries by the heroes' animation
// numbers. The figure has a walk, a stand and an arm swing: every walking and running
// animation (the walking rows' 7 to 24) is the walk, the strikes, grabs, throws and slams
// (34 to 69) and the knock-back (32) the strike, and the rest the stand.
int32_t AddAnimationTable(LevelFileWriter& a_Level) {
    constexpr uint32_t kRows = 3, kColumns = 110, kFirstWalk = 7, kLastWalk = 24, kFirstAction = 34, kLastAction = 69,
                       kKnockBack = 32;
    AnimationDictionarySpec table;
    table.rows = kRows;
    table.columns = kColumns;
    for (uint32_t r = 0; r < kRows; ++r)
        for (uint32_t c = 0; c < kColumns; ++c) {
            const bool bWalk = r == 0 && c >= kFirstWalk && c <= kLastWalk;
            const bool bAction = r == 0 && ((c >= kFirstAction && c <= kLastAction) || c == kKnockBack);
            const uint32_t ui32Animation =
                bWalk ? kSampleWalkAnimation : bAction ? kSampleStrikeAnimation : kSampleStandAnimation;
            table.handles.push_back(CAnimationManager::MakeHandle(0, ui32Animation));
        }
    const uint32_t ui32Table = ClassOf(a_Level, class_ids::CAnimationDictionary).B;
    AppendCreated(a_Level, class_ids::CAnimationDictionary, {AnimationDictionaryRecord(table)});
    return Ref(class_ids::CAnimationDictionary, ui32Table);
}


// What the heroes' cues need of the level. Each hero's sounds: footsteps (dry and wet),
// its two jumps, landings (dry and wet), the lead, a touch and its strikes, in the order
// of the hero group's sound table. Nothing when the level has not the sample's sounds.
int32_t AddCueSounds(LevelFileWriter& a_Level) {
    auto place = [](uint32_t a_ui32Wave, float a_fVolume, float a_fPitch) {
        SampleSoundPlace sound;
        sound.wave = a_ui32Wave;
        sound.volume = a_fVolume;
        sound.pitch = a_fPitch;
        sound.nearDistance = 2.0f;
        sound.farDistance = 40.0f;
        sound.limit = 4;
        return sound;
    };
    const SampleSoundPlace step = place(kSampleNoise, 0.5f, 1.8f), wetStep = place(kSampleNoise, 0.5f, 1.2f);
    return AddSampleSoundList(
        a_Level, {step, wetStep, place(kSampleTone, 0.6f, 1.5f), place(kSampleTone, 0.6f, 1.9f),
                  place(kSampleNoise, 0.8f, 0.7f), place(kSampleNoise, 0.8f, 0.5f), place(kSampleChime, 0.7f, 0.8f),
                  place(kSampleNoise, 0.9f, 1.0f), place(kSampleChime, 0.8f, 1.0f), place(kSampleChime, 0.8f, 1.12f),
                  place(kSampleChime, 0.8f, 1.26f), place(kSampleChime, 0.8f, 1.4f)});
}

// A puff of dust where a hero's foot comes down: one burst of small grey motes that rise
// a little and fade, from a node the hero moves to the foot.
Record DustEmitterRecord() {
    StandardEmitterSpec spec;
    spec.seed = 41;
    spec.maxCount = 24;
    spec.flags = 2;
    spec.box = {0.08f, 0.02f, 0.08f};
    spec.force = {0.0f, -0.6f, 0.0f};
    spec.perEmission = 6;
    spec.perEmissionVar = 2;
    spec.directionVar = {0.8f, 0.2f, 0.8f};
    spec.speed = 0.6f;
    spec.speedVar = 0.3f;
    spec.life = 0.45f;
    spec.lifeVar = 0.15f;
    spec.colour = {170, 150, 120, 180};
    spec.size = {0.14f, 0.14f};
    spec.texture = "shadow";
    GeometrySpec geometry;
    geometry.flags = 13u | 0x800u | (1u << 8);  // translucent sprites, alpha blended
    geometry.atomic = EmitterAtomic(spec);
    return ParticleSystemRecord(geometry);
}

// The heroes' dust nodes under the figures' holder, one per hero, after the figures:
// answers the first one's instance, or none when the level has not the sample's effects
// (whose particle nodes come first).
constexpr uint32_t kNoDust = ~0u;
uint32_t AddDustNodes(LevelFileWriter& a_Level, int32_t a_i32Holder) {
    const uint32_t ui32First = ClassOf(a_Level, class_ids::CParticlesNodeFx).B;
    if (ui32First == 0) return kNoDust;
    const uint32_t ui32Geometry = ClassOf(a_Level, class_ids::CParticleGeometry).B;
    std::vector<Record> nodes, geometries;
    for (uint32_t i = 0; i < kSampleHeroCount; ++i) {
        NodeSpec node;
        node.matrix = NodeMatrix::At(kSampleHeroStarts[i][0], 0.0f, kSampleHeroStarts[i][1]);
        node.parent = a_i32Holder;
        // Its own time step, stepped wherever the camera looks: a burst finishes off screen.
        node.flags = 0x1 | 0x1000;
        node.nextSibling = i + 1 < kSampleHeroCount ? Ref(class_ids::CParticlesNodeFx, ui32First + i + 1) : kNoRef;
        node.firstRenderable = Ref(class_ids::CParticleGeometry, ui32Geometry + i);
        ParticlesNodeSpec particles;
        particles.particleRadius = 0.3f;
        nodes.push_back(ParticlesNodeRecord(node, particles));
        geometries.push_back(DustEmitterRecord());
    }
    AppendCreated(a_Level, class_ids::CParticlesNodeFx, nodes);
    AppendCreated(a_Level, class_ids::CParticleGeometry, geometries);
    return ui32First;
}

// The hot spots of a hero's cues on its figure: its feet, and the point its shadow falls
// under. Answers the first hot spot's instance.
struct CueSpots {
    uint8_t leftFoot, rightFoot, shadow;  // 255: none
};
// By the hero group's tables: heroes 0 and 1 have their feet at 6 and 7 and their first
// shadow point at 8; hero 2 its feet at 2 and 3, and its shadow point at its lower body
// point, which steers it when held: it casts none here.
constexpr CueSpots kCueSpots[kSampleHeroCount] = {{6, 7, 8}, {6, 7, 8}, {2, 3, 255}};
constexpr float kFootApart = 0.12f, kFootHeight = 0.05f;

uint32_t AddCueSpots(LevelFileWriter& a_Level, uint32_t a_ui32FirstFigure) {
    const uint32_t ui32First = ClassOf(a_Level, class_ids::CSGHotSpot).B;
    std::vector<Record> spots;
    for (uint32_t i = 0; i < kSampleHeroCount; ++i)
        for (float fSide : {-kFootApart, kFootApart, 0.0f}) {
            HotSpotSpec spot;
            spot.target = Ref(class_ids::CAnimatedNode, a_ui32FirstFigure + i);
            spot.position = {fSide, kFootHeight, 0.0f};
            spots.push_back(HotSpotRecord(spot));
        }
    AppendCreated(a_Level, class_ids::CSGHotSpot, spots);
    return ui32First;
}

// The blob every hero's shadow points draw, from the level's shadow texture.
int32_t AddShadowLook(LevelFileWriter& a_Level) {
    const uint32_t ui32Look = ClassOf(a_Level, class_ids::CKShadowCpnt).B;
    ShadowComponentSpec look;
    look.width = look.length = 0.7f;
    look.maxHeight = 4.0f;
    look.minScale = 0.4f;
    look.colour = {0, 0, 0, 150};
    look.always = 1;
    AppendCreated(a_Level, class_ids::CKShadowCpnt, {ShadowComponentRecord(look)});
    return Ref(class_ids::CKShadowCpnt, ui32Look);
}
}  // namespace

void AddSampleHeroes(LevelFileWriter& level) {
    // The dust nodes follow the figures under their holder, which AddNodes makes first.
    const int32_t i32Holder = Ref(class_ids::CNode, ClassOf(level, class_ids::CNode).B);
    const uint32_t ui32FirstDust = AddDustNodes(level, i32Holder);
    auto dust = [ui32FirstDust](uint32_t i) {
        return ui32FirstDust == kNoDust ? kNoRef : Ref(class_ids::CParticlesNodeFx, ui32FirstDust + i);
    };
    const uint32_t ui32FirstFigure = AddNodes(level, dust(0));
    const int32_t i32AnimationTable = AddAnimationTable(level);
    const uint32_t ui32FirstSpot = AddCueSpots(level, ui32FirstFigure);
    const int32_t i32ShadowLook = AddShadowLook(level);
    auto figure = [ui32FirstFigure](uint32_t i) { return Ref(class_ids::CAnimatedNode, ui32FirstFigure + i); };
    const uint32_t ui32First = ClassOf(level, class_ids::CKHkY6Hero).B;
    auto hero = [ui32First](uint32_t i) { return Ref(class_ids::CKHkY6Hero, ui32First + i); };
    const int32_t i32Group = Ref(class_ids::CKGrpY6Hero, ClassOf(level, class_ids::CKGrpY6Hero).B);
    // The bundle AddLifeBundle adds below.
    const uint32_t ui32Bundle = ClassOf(level, class_ids::CKBundle).B;

    std::vector<Record> heroes;
    for (uint32_t i = 0; i < kSampleHeroCount; ++i) {
        HeroSpec spec = PlayableHeroSpec(static_cast<uint8_t>(i), i32Group);
        spec.hook.nextMember = spec.hook.nextInGroup = i + 1 < kSampleHeroCount ? hero(i + 1) : kNoRef;
        spec.hook.owner = i32Group;
        spec.hook.node = figure(i);
        // Hero 0 leads with the first pad; the others follow it, each with its own pad
        // should a second player come in.
        spec.followed = spec.startFollowed = 0;
        spec.controller = spec.startController = static_cast<uint8_t>(i);
        spec.startPosition = {kSampleHeroStarts[i][0], 0.0f, kSampleHeroStarts[i][1]};
        spec.startFacing = {0.0f, 0.0f, -1.0f};
        spec.animationTable = i32AnimationTable;
        spec.lists[HeroSpec::BODIES][0] = Ref(class_ids::CKBoundingSphere, kSampleHeroBodies + i);
        spec.radii[0] = kSampleHeroBodyRadius;
        const size_t attack = i == 2 ? 2 : 6;
        spec.lists[HeroSpec::BODIES][attack] = Ref(class_ids::CKBoundingSphere, kSampleHeroAttackVolumes + i);
        spec.radii[attack] = kSampleHeroAttackRadius;
        // Its cues: its sounds, its dust where its feet come down, its shadow under it.
        spec.objectI = AddCueSounds(level);
        spec.lists[HeroSpec::LIST_B][0] = dust(i);
        const CueSpots& cue = kCueSpots[i];
        const uint8_t aui8Spots[3] = {cue.leftFoot, cue.rightFoot, cue.shadow};
        for (uint32_t k = 0; k < 3; ++k)
            if (aui8Spots[k] != 255)
                spec.lists[HeroSpec::HOT_SPOTS][aui8Spots[k]] = Ref(class_ids::CSGHotSpot, ui32FirstSpot + 3 * i + k);
        spec.shadowObject = i32ShadowLook;
        spec.shadowNodes[0] = i32ShadowLook;
        heroes.push_back(HeroRecord(spec));
    }
    AppendCreated(level, class_ids::CKHkY6Hero, heroes);

    // The bodies: in the contact pass, reporting on themselves, of the heroes' kind; they
    // push the enemies' bodies (flag 4) and count as bodies for the heroes (flag 8).
    if (ClassOf(level, class_ids::CKBoundingSphere).B != kSampleHeroBodies) std::abort();
    std::vector<Record> bodies;
    for (uint32_t i = 0; i < kSampleHeroCount; ++i) {
        VolumeSpec body;
        body.pos = {0.0f, kSampleHeroBodyHeight, 0.0f};
        body.parent = figure(i);
        body.flags = CKBoundingVolume::kFlagInWorld | CKBoundingVolume::kFlagOwnReports;
        body.kind = 3;
        body.hitFlags = (1u << 4) | (1u << 8);
        body.radius = kSampleHeroBodyRadius;
        body.owner = hero(i);
        body.nextSibling = Ref(class_ids::CKBoundingSphere, kSampleHeroAttackVolumes + i);
        bodies.push_back(VolumeRecord(body));
    }
    // The attack volumes: in front of the chest, dealing blows (flag 5) to the enemies' hurt
    // volumes; the hero switches them on for its strikes.
    for (uint32_t i = 0; i < kSampleHeroCount; ++i) {
        VolumeSpec attack;
        attack.pos = {0.0f, kSampleHeroBodyHeight + 0.1f, 0.7f};
        attack.parent = figure(i);
        attack.flags = CKBoundingVolume::kFlagInWorld;
        attack.kind = 3;
        attack.hitFlags = 1u << 5;
        attack.radius = kSampleHeroAttackRadius;
        attack.owner = hero(i);
        attack.nextSibling = Ref(class_ids::CKBoundingSphere, kSampleHeroFeet + i);
        bodies.push_back(VolumeRecord(attack));
    }
    // The press volumes at the feet: what presses the ground a hero lands on or walks into.
    for (uint32_t i = 0; i < kSampleHeroCount; ++i) {
        VolumeSpec feet;
        feet.pos = {0.0f, kSampleHeroFeetHeight, 0.0f};
        feet.parent = figure(i);
        feet.flags = CKBoundingVolume::kFlagInWorld;
        feet.kind = 3;
        feet.hitFlags = kSampleHeroPressFlag;
        feet.radius = kSampleHeroFeetRadius;
        feet.owner = hero(i);
        bodies.push_back(VolumeRecord(feet));
    }
    AppendCreated(level, class_ids::CKBoundingSphere, bodies);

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
    group.twisterComponent = AddSampleTwister(level);
    AppendCreated(level, class_ids::CKGrpY6Hero, {HeroGroupRecord(group)});

    AddLifeBundle(level, i32Group, hero(0));
}

}  // namespace testdata
