/*
 * Gives the level a weather that changes when the leader steps on a patch of ground. It appends a
 * holder whose children are an empty sky node, a cloud layer, glows and a box volume, then two
 * weather presets and a working copy. An activator watches the box and raises one of two event
 * operands; the trigger conditioned on that operand sends the weather centre the storm or the
 * clear preset. Many references are worked out from the classes' next indices before the records
 * exist, so the appends have to keep the order those references assume.
 */
#include "sample/content/level/effects/SampleSky.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "effects/EffectsClassIds.h"
#include "effects/sky/CCloudsNodeFx.h"
#include "effects/sky/CGlowNodeFx.h"
#include "effects/sky/CKHkWeatherCenter.h"
#include "effects/sky/CKWeatherPreset.h"
#include "gameplay/level/CKHkHeroActivator.h"
#include "writers/collision/CollisionRecords.h"
#include "writers/effects/SkyRecords.h"
#include "writers/gameplay/LevelHookRecords.h"
#include "writers/gameplay/LifeRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/SampleScriptJoin.h"
#include "sample/content/level/SampleBonuses.h"
#include "writers/scripting/ConditionRecords.h"
#include "writers/scripting/TriggerRecords.h"

namespace testdata {

namespace {

// Sprites drawn translucent and alpha blended, as the effects' own.
constexpr uint32_t kSkySpriteFlags = 13u | 0x800u | (1u << 8);
constexpr uint32_t kSkyGlowSprites = 2;

// What the two weathers share is fixed here; they differ in count, height, wind, colours and size.
// The size spread follows the size: 7 gives 2.1 and 9 gives 2.7.
CloudsParamsSpec SkyClouds(uint32_t a_ui32Count, float a_fHeight, float a_fWind, std::array<uint8_t, 4> a_Leave,
                           std::array<uint8_t, 4> a_Enter, float a_fSize) {
    CloudsParamsSpec clouds;
    clouds.cloudCount = a_ui32Count;
    clouds.height = a_fHeight;
    clouds.heightSpread = 3.0f;
    clouds.baseSize = a_fSize;
    clouds.sizeSpread = 0.3f * a_fSize;
    clouds.spreadXZ = 4.0f;
    clouds.spreadY = 1.0f;
    clouds.windSpeed = a_fWind;
    clouds.windAngle = 0.6f;
    clouds.particlesPerCloud = 6;
    clouds.particlesPerCloudVar = 3;
    clouds.leaveColour = a_Leave;
    clouds.enterColour = a_Enter;
    return clouds;
}

// Takes the lowest byte first, drops the top one and sets the alpha to 255: 0x80402010 gives {16,
// 32, 64, 255}.
std::array<uint8_t, 4> SkyColourOf(uint32_t a_ui32Packed) {
    return {uint8_t(a_ui32Packed), uint8_t(a_ui32Packed >> 8), uint8_t(a_ui32Packed >> 16), 255};
}

}  // namespace

void AddSampleSky(LevelFileWriter& level) {
    // The holder: the sky node (empty: the screen's clear colour is the sky), the cloud
    // layer, then the glows.
    const uint32_t ui32Holder = AddHeldNodes(level, {}, Ref(class_ids::CNode, ClassOf(level, class_ids::CNode).B + 1));
    const int32_t holder = Ref(class_ids::CNode, ui32Holder);
    // Read after the holder was added, so it matches the child link the holder was given: with 10
    // nodes before, the holder is 10 and the sky 11. Another CNode added in between would break
    // that link.
    const uint32_t ui32Sky = ClassOf(level, class_ids::CNode).B;
    const uint32_t ui32Tanks = ClassOf(level, class_ids::CParticleGeometry).B;
    const int32_t clouds = Ref(class_ids::CCloudsNodeFx, ClassOf(level, class_ids::CCloudsNodeFx).B);
    const uint32_t ui32Glows = ClassOf(level, class_ids::CGlowNodeFx).B;
    // The patch's box comes last among the holder's children.
    const int32_t zone = Ref(class_ids::CKAABB, ClassOf(level, class_ids::CKAABB).B);

    NodeSpec sky;
    sky.parent = holder;
    // The holder is given the sky alone as its first child; the others hang on through the sibling
    // links, so a wrong link loses what comes after it.
    sky.nextSibling = clouds;
    AppendCreated(level, class_ids::CNode, {NodeRecord(sky)});

    // The tanks: a thousand cloud particles, two sprites a glow.
    std::vector<Record> tanks;
    ParticleTankSpec cloudTank;
    cloudTank.geometry.flags = kSkySpriteFlags;
    cloudTank.mask = 0;
    cloudTank.dataFlags = kCloudTankArrays;
    // Sized by the cloud class's own limits and not by a preset, so the clear and the storm
    // weather can share the one tank.
    cloudTank.maxCount = CCloudsNodeFx::kMaxClouds * CCloud::kMaxParticles;
    cloudTank.texture = "shadow";
    tanks.push_back(ParticleTankRecord(cloudTank));
    for (uint32_t g = 0; g < kSampleGlowNodes; ++g) {
        // Copied for the sprite flags, mask and texture; the arrays and the capacity are then
        // replaced. Tank 0 is the clouds' and tank 1 + g belongs to glow g, which the renderable
        // links below rely on.
        ParticleTankSpec glowTank = cloudTank;
        glowTank.dataFlags = 0x1 | 0x2 | 0x4 | 0x20;
        glowTank.maxCount = kSkyGlowSprites;
        tanks.push_back(ParticleTankRecord(glowTank));
    }
    AppendCreated(level, class_ids::CParticleGeometry, tanks);

    CloudsNodeSpec layer;
    layer.node.parent = holder;
    layer.node.flags = CSGLeaf::kFlagFrozen;  // until the centre switches it on
    layer.node.nextSibling = Ref(class_ids::CGlowNodeFx, ui32Glows);
    layer.node.firstRenderable = Ref(class_ids::CParticleGeometry, ui32Tanks);
    layer.range = 60.0f;
    layer.fadeRate = 0.5f;
    layer.clouds = SkyClouds(kSampleClearClouds, 22.0f, 1.5f, {235, 235, 245, 170}, {255, 255, 255, 200}, 7.0f);
    layer.geometry = Ref(class_ids::CParticleGeometry, ui32Tanks);
    AppendCreated(level, class_ids::CCloudsNodeFx, {CloudsNodeRecord(layer)});

    // Glows over the patch's ends and middle, each pair facing the arena's middle (their x
    // axis, +x): brighter and larger the more the camera looks at them from the east,
    // flickering.
    const float fMidX = (kSampleStormPatch[0] + kSampleStormPatch[2]) / 2.0f;
    // The patch is laid out as low x, low z, high x, high z. Three depths are listed, so
    // kSampleGlowNodes has to stay 3: a larger count would leave the extra glows at z 0, and a
    // smaller one would not compile.
    const float afGlowZ[kSampleGlowNodes] = {kSampleStormPatch[1], (kSampleStormPatch[1] + kSampleStormPatch[3]) / 2.0f,
                                             kSampleStormPatch[3]};
    std::vector<Record> glows;
    for (uint32_t g = 0; g < kSampleGlowNodes; ++g) {
        GlowNodeSpec glow;
        glow.node.parent = holder;
        glow.node.matrix = NodeMatrix::At(fMidX, 3.2f, afGlowZ[g]);
        glow.node.flags = CGlowNodeFx::kFacingGlow | CGlowNodeFx::kFacingSize | CGlowNodeFx::kFacingAlpha |
                          CGlowNodeFx::kFlicker | CGlowNodeFx::kUniformJitter;
        glow.node.nextSibling = g + 1 < kSampleGlowNodes ? Ref(class_ids::CGlowNodeFx, ui32Glows + g + 1) : zone;
        glow.node.firstRenderable = Ref(class_ids::CParticleGeometry, ui32Tanks + 1 + g);
        glow.size = 0.8f;
        glow.colour = {255, 210, 120, 230};
        // Two points 0.8 apart along the node's z, as many as the sprites the glow's tank has room
        // for.
        glow.points = {{0.0f, 0.0f, -0.4f}, {0.0f, 0.0f, 0.4f}};
        glow.texture = "shadow";
        glow.alphaKeep = 0.6f;
        glow.alphaCentre = 200;
        glow.alphaJitter = 40;
        glow.sizeKeep = 0.7f;
        glow.sizeJitter = 0.15f;
        glows.push_back(GlowNodeRecord(glow));
    }
    AppendCreated(level, class_ids::CGlowNodeFx, glows);

    // The presets, and the working one the centre shows through.
    const uint32_t ui32Presets = ClassOf(level, class_ids::CKWeatherPreset).B;
    WeatherPresetSpec clear, storm, live;
    clear.clouds = layer.clouds;
    clear.skyColour = SkyColourOf(kSampleClearSky);
    clear.flags = CKWeatherPreset::kNoSky | CKWeatherPreset::kCloudsOn;
    storm.clouds = SkyClouds(kSampleStormClouds, 14.0f, 7.0f, {70, 70, 80, 230}, {110, 110, 120, 240}, 9.0f);
    storm.skyColour = SkyColourOf(kSampleStormSky);
    storm.flags = CKWeatherPreset::kNoSky | CKWeatherPreset::kCloudsOn;
    // The working record starts with the default preset's values. It is appended third, which is
    // why the centre is given ui32Presets + 2 for it.
    live = clear;
    AppendCreated(level, class_ids::CKWeatherPreset,
                  {WeatherPresetRecord(clear), WeatherPresetRecord(storm), WeatherPresetRecord(live)});

    // The patch the leader walks onto: a box volume under the holder, seen by the activator
    // only.
    const float afHalf[3] = {(kSampleStormPatch[2] - kSampleStormPatch[0]) / 2.0f, 1.5f,
                             (kSampleStormPatch[3] - kSampleStormPatch[1]) / 2.0f};
    VolumeSpec volume;
    volume.pos = {fMidX, kSampleStormPatchY, (kSampleStormPatch[1] + kSampleStormPatch[3]) / 2.0f};
    volume.parent = holder;
    volume.flags = 0;
    // Half the box's diagonal, so the sphere reaches its corners: halves of 2, 1.5 and 6 give the
    // root of 42.25, which is 6.5.
    volume.radius = std::sqrt(afHalf[0] * afHalf[0] + afHalf[1] * afHalf[1] + afHalf[2] * afHalf[2]);
    volume.shape = {afHalf[0], afHalf[1], afHalf[2]};
    AppendCreated(level, class_ids::CKAABB, {VolumeRecord(volume)});

    // The script: walking on raises the first trigger, which makes the storm the level's
    // weather; walking off raises the second, which makes it clear again.
    const int32_t centre = Ref(class_ids::CKHkWeatherCenter, ClassOf(level, class_ids::CKHkWeatherCenter).B);
    const uint32_t ui32Trigger = ClassOf(level, class_ids::CKTrigger).B;
    const uint32_t ui32Operand = ClassOf(level, class_ids::CKComparedData).B;
    // These number the operands in the order they are appended just below, so the two have to
    // change together.
    enum : uint32_t { kOn, kOff, kTrue };
    AppendCreated(level, class_ids::CKComparedData,
                  {ComparedDataRecord(EventOperand(Ref(class_ids::CKTrigger, ui32Trigger))),
                   ComparedDataRecord(EventOperand(Ref(class_ids::CKTrigger, ui32Trigger + 1))),
                   ComparedDataRecord(ByteConstant(1))});
    auto operand = [ui32Operand](uint32_t a_ui32Which) { return Ref(class_ids::CKComparedData, ui32Operand + a_ui32Which); };
    const uint32_t ui32Comparator = ClassOf(level, class_ids::CKComparator).B;
    AppendCreated(level, class_ids::CKComparator,
                  {ComparatorRecord({4, operand(kOn), operand(kTrue)}), ComparatorRecord({4, operand(kOff), operand(kTrue)})});
    TriggerSpec toStorm, toClear;
    TriggerActionSpec action;
    action.target = centre;
    action.message = CKHkWeatherCenter::kMsgSetLevelPreset;
    action.paramType = 0;
    action.word = kSampleStormPreset;
    toStorm.condition = Ref(class_ids::CKComparator, ui32Comparator);
    toStorm.actions = {action};
    // toStorm's list already holds its own copy of the action, so changing the word here leaves
    // the storm message as it was.
    action.word = kSampleClearPreset;
    toClear.condition = Ref(class_ids::CKComparator, ui32Comparator + 1);
    toClear.actions = {action};
    AppendCreated(level, class_ids::CKTrigger, {TriggerRecord(toStorm), TriggerRecord(toClear)});
    const int32_t domain = Ref(class_ids::CKTriggerDomain, ClassOf(level, class_ids::CKTriggerDomain).B);
    TriggerDomainSpec skyDomain;
    skyDomain.triggers = {Ref(class_ids::CKTrigger, ui32Trigger), Ref(class_ids::CKTrigger, ui32Trigger + 1)};
    AppendCreated(level, class_ids::CKTriggerDomain, {TriggerDomainRecord(skyDomain)});
    // Two actions; the activator's two lists hold one entry each.
    SampleScriptJoin joined;
    // The two triggers sit in a domain of their own, so the domain is what gets joined and not the
    // triggers one by one.
    joined.domains = {domain};
    joined.actions = joined.references = 2;
    JoinSampleScript(level, joined);

    // The level's managers: the centre, then the activator; a bundle of their own runs them.
    const int32_t group = Ref(class_ids::CKGrpLevelManager, ClassOf(level, class_ids::CKGrpLevelManager).B);
    const int32_t activator = Ref(class_ids::CKHkHeroActivator, ClassOf(level, class_ids::CKHkHeroActivator).B);
    WeatherCenterSpec weather;
    weather.hook.owner = group;
    // The group names only the centre as its member; the activator is reached through these links
    // and ends the chain.
    weather.hook.nextMember = weather.hook.nextInGroup = activator;
    weather.sky = Ref(class_ids::CNode, ui32Sky);
    weather.clouds = clouds;
    // The list holds the weathers to choose from, clear then storm; the working record stays out
    // of it and is named only as the live one.
    weather.presets = {Ref(class_ids::CKWeatherPreset, ui32Presets), Ref(class_ids::CKWeatherPreset, ui32Presets + 1)};
    weather.live = Ref(class_ids::CKWeatherPreset, ui32Presets + 2);
    weather.defaultPreset = kSampleClearPreset;
    AppendCreated(level, class_ids::CKHkWeatherCenter, {WeatherCenterRecord(weather)});
    HookSpec patchHook;
    patchHook.flags = CKHkHeroActivator::kArmed | CKHkHeroActivator::kArmOnRestart;
    patchHook.owner = group;
    HeroActivatorSpec patch;
    patch.zone = zone;
    // Nothing is raised while the leader merely stays on the patch, so a preset is sent on
    // stepping on or off and not again in between.
    patch.whileTrue = {};
    patch.becameTrue = {operand(kOn)};
    patch.becameFalse = {operand(kOff)};
    patch.heroCount = 1;
    patch.heroRule = CKHkHeroActivator::LEADER_INSIDE;
    patch.countRule = CKHkHeroActivator::COUNT_AT_LEAST;
    patch.heroMask = 0x7;
    AppendCreated(level, class_ids::CKHkHeroActivator, {HeroActivatorRecord(patchHook, patch)});
    GroupSpec managers;
    // This is the index the next bundle will get, so no other bundle may be added before
    // AddLifeBundle runs.
    managers.bundle = Ref(class_ids::CKBundle, ClassOf(level, class_ids::CKBundle).B);
    managers.members = centre;
    AppendCreated(level, class_ids::CKGrpLevelManager, {GroupFieldsRecord(managers)});
    AddLifeBundle(level, group, centre);
}

}  // namespace testdata
