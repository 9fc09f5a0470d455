#include "sample/content/level/SampleEffects.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "effects/EffectsClassIds.h"
#include "writers/effects/FogBoxRecords.h"
#include "writers/effects/FxServiceRecords.h"
#include "writers/effects/IconRecords.h"
#include "writers/effects/ParticleRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/SampleBonuses.h"

namespace testdata {

namespace {

// Sprites drawn translucent and alpha blended, as the fountain's.
constexpr uint32_t kSpriteGeometryFlags = 13u | 0x800u | (1u << 8);
constexpr uint32_t kFrozen = 0x4;
// The particle node's own time step and its emission switch.
constexpr uint32_t kOwnTimeStep = 0x1, kEmitting = 0x400;
// A burst steps at once wherever the camera looks: the sparks fly off screen and back.
constexpr uint32_t kAlwaysUpdate = 0x1000;
constexpr uint32_t kCountPerPoint = 0x4000, kPointsPerFrame = 0x8000;
// The fog box's sprites turn.
constexpr uint32_t kFogSpinning = 0x2000;

NodeMatrix At(const float (&a_Position)[3]) { return NodeMatrix::At(a_Position[0], a_Position[1], a_Position[2]); }

// A flat square of side 1 facing +z, the texture over it once.
GeometrySpec QuadGeometry(const char* a_szTexture) {
    GeometrySpec geometry;
    geometry.flags = kSpriteGeometryFlags;
    geometry.atomic = StandaloneAtomic(BoxGeometry(0.5f, 0.5f, 0.01f, 1.0f, a_szTexture));
    return geometry;
}

// The sample's sprite emitters, one row each: the torch's flame (always emitting), its
// sparks (bursts the component asks for), gold sparkles left along the flying bonuses' ways
// (points handed in every frame), a burst where a bonus vanishes, and a cloud of golden
// sparks beside the fountain, born all through a tall box, drifting up slowly and fading.
struct SpriteEmitterRow {
    uint32_t seed, maxCount, flags;
    std::array<float, 3> box, force, directionVar;
    int32_t perEmission, perEmissionVar;
    float speed, speedVar, life, lifeVar, gap;
    std::array<uint8_t, 4> colour;
    float size;
    bool pointList;
};
enum ESpriteEmitter : uint32_t { EMITTER_FLAME, EMITTER_SPARKS, EMITTER_TRAIL, EMITTER_VANISH, EMITTER_CLOUD };
constexpr SpriteEmitterRow kSpriteEmitters[] = {
    {23, 90, 2 | 8, {0.18f, 0.05f, 0.18f}, {0.0f, 1.2f, 0.0f}, {0.25f, 0.2f, 0.25f}, 3, 1, 0.9f, 0.3f, 0.6f, 0.2f,
     0.025f, {255, 140, 40, 210}, 0.35f, false},
    {29, 80, 2, {0.1f, 0.05f, 0.1f}, {0.0f, -5.0f, 0.0f}, {0.9f, 0.3f, 0.9f}, 40, 8, 4.0f, 1.5f, 1.1f, 0.3f, 0.05f,
     {255, 230, 120, 255}, 0.12f, false},
    {37, 160, 2, {0.05f, 0.05f, 0.05f}, {0.0f, 0.4f, 0.0f}, {1.0f, 0.5f, 1.0f}, 1, 0, 0.3f, 0.2f, 0.45f, 0.15f, 0.04f,
     {255, 220, 90, 255}, 0.14f, true},
    {31, 120, 2, {0.05f, 0.05f, 0.05f}, {0.0f, -2.0f, 0.0f}, {1.0f, 0.5f, 1.0f}, 1, 0, 2.5f, 1.0f, 0.7f, 0.15f, 0.04f,
     {255, 220, 90, 255}, 0.14f, true},
    {11, 120, 2 | 8, {2.4f, 3.2f, 2.4f}, {0.0f, 0.08f, 0.0f}, {0.7f, 0.3f, 0.7f}, 3, 1, 0.3f, 0.15f, 3.0f, 0.8f, 0.1f,
     {255, 200, 90, 230}, 0.3f, false},
};

Record SpriteEmitterRecord(ESpriteEmitter a_eEmitter) {
    const SpriteEmitterRow& row = kSpriteEmitters[a_eEmitter];
    StandardEmitterSpec spec;
    spec.seed = row.seed;
    spec.maxCount = row.maxCount;
    spec.flags = row.flags;
    spec.box = row.box;
    spec.force = row.force;
    spec.perEmission = row.perEmission;
    spec.perEmissionVar = row.perEmissionVar;
    spec.directionVar = row.directionVar;
    spec.speed = row.speed;
    spec.speedVar = row.speedVar;
    spec.life = row.life;
    spec.lifeVar = row.lifeVar;
    spec.gap = row.gap;
    spec.colour = row.colour;
    spec.size = {row.size, row.size};
    spec.texture = "shadow";
    spec.pointList = row.pointList;
    GeometrySpec geometry;
    geometry.flags = kSpriteGeometryFlags;
    geometry.atomic = EmitterAtomic(spec);
    return ParticleSystemRecord(geometry);
}

FogBoxSpec WindowFog(int32_t a_i32Parent, int32_t a_i32Next, int32_t a_i32Tank) {
    FogBoxSpec fog;
    fog.node.parent = a_i32Parent;
    fog.node.nextSibling = a_i32Next;
    fog.node.firstRenderable = a_i32Tank;
    fog.node.flags = kFogSpinning;
    fog.activeBoxes = 2;
    fog.boxes = {At(kSampleFogBoxes[0]), At(kSampleFogBoxes[1])};
    fog.texture = "shadow";
    fog.mode = 0;
    fog.transparency = 1;
    fog.particles = kSampleFogParticles;
    fog.halfSize = {kSampleFogHalf[0], kSampleFogHalf[1], kSampleFogHalf[2]};
    fog.keyCount = 2;
    FogColourKeySpec pale, blue;
    pale.duration = 2.5f;
    pale.durationVar = 0.3f;
    pale.colourA = {230, 235, 255, 50};
    pale.colourB = {255, 255, 255, 80};
    blue.duration = 3.0f;
    blue.durationVar = 0.3f;
    blue.colourA = {150, 180, 255, 40};
    blue.colourB = {190, 210, 255, 70};
    fog.keys = {pale, blue};
    fog.speed = 0.3f;
    fog.speedVar = 0.12f;
    fog.spin = 25.0f;
    fog.spinVar = 15.0f;
    fog.angleVar = 180.0f;
    fog.width = fog.height = 0.9f;
    return fog;
}

Record FogTankRecord() {
    ParticleTankSpec spec;
    spec.geometry.flags = kSpriteGeometryFlags;
    spec.mask = 0;
    spec.dataFlags = 0x1 | 0x2 | 0x20;  // positions, colours, rotations
    spec.maxCount = 2 * kSampleFogParticles;
    spec.texture = "shadow";
    return ParticleTankRecord(spec);
}

// The service record keeps its spec where later pieces of the sample can reach it.
struct ServiceRecordOf {
    std::shared_ptr<FxServiceSpec> spec;
    void operator()(ByteWriter& out) const { FxServiceRecord(*spec)(out); }
};

// The level's service record, made and listed with the services when there is none yet.
ServiceRecordOf& SampleServiceRecord(LevelFileWriter& level) {
    LevelFileWriter::ClassSpec& fx = ClassOf(level, class_ids::CKSrvFx);
    if (!fx.records.empty())
        if (auto* pRecord = fx.records[0].target<ServiceRecordOf>()) return *pRecord;
    fx.Existing(1).records = {ServiceRecordOf{std::make_shared<FxServiceSpec>()}};
    LevelFileWriter::ClassSpec& services = ClassOf(level, class_ids::CKServiceManager);
    std::vector<int32_t> listed;
    if (!services.records.empty()) listed = ServiceListRefs(services.records[0]);
    listed.push_back(Ref(class_ids::CKSrvFx, 0));
    services.Existing(1).records = {ServiceListRecord(listed)};
    return *fx.records[0].target<ServiceRecordOf>();
}

}  // namespace

void AddSampleEffects(LevelFileWriter& level) {
    const uint32_t ui32Holder = ClassOf(level, class_ids::CNode).B;
    const int32_t holder = Ref(class_ids::CNode, ui32Holder);
    const uint32_t ui32Particles = ClassOf(level, class_ids::CParticleGeometry).B;
    const uint32_t ui32Nodes = ClassOf(level, class_ids::CParticlesNodeFx).B;
    const uint32_t ui32Fog = ClassOf(level, class_ids::CFogBoxNodeFx).B;
    if (ui32Nodes != 0) std::abort();
    const int32_t flame = Ref(class_ids::CParticlesNodeFx, kSampleFlameNode);
    const int32_t sparks = Ref(class_ids::CParticlesNodeFx, kSampleSparksNode);
    const int32_t trail = Ref(class_ids::CParticlesNodeFx, kSampleBonusTrailNode);
    const int32_t vanish = Ref(class_ids::CParticlesNodeFx, kSampleBonusVanishNode);
    const int32_t cloud = Ref(class_ids::CParticlesNodeFx, kSampleCloudNode);
    const int32_t fogBox = Ref(class_ids::CFogBoxNodeFx, ui32Fog);

    // The stand-ins' bodies under the holder, after the effects' nodes.
    std::vector<HeldNode> bodies;
    auto box = [&](float x, float y, float z, float hx, float hy, float hz, std::array<uint8_t, 4> colour) {
        HeldNode node;
        node.matrix = NodeMatrix::At(x, y, z);
        node.box = BoxGeometry(hx, hy, hz, 1.0f, "");
        node.colour = colour;
        node.maxDistanceSq = 1.0f;
        bodies.push_back(node);
    };
    // The lever: a post and its knob.
    box(kSampleLever[0], 0.55f, kSampleLever[2], 0.1f, 0.55f, 0.1f, {110, 80, 50, 255});
    box(kSampleLever[0], 1.25f, kSampleLever[2], 0.16f, 0.16f, 0.16f, {200, 40, 30, 255});
    // The torch: a post and its bowl under the flame.
    box(kSampleTorchFlame[0], 1.15f, kSampleTorchFlame[2], 0.09f, 1.15f, 0.09f, {70, 60, 50, 255});
    box(kSampleTorchFlame[0], 2.4f, kSampleTorchFlame[2], 0.28f, 0.1f, 0.28f, {120, 100, 80, 255});
    // The window: two posts, a lintel and a sill; the fog drifts below the sill.
    const float wx = kSampleWindow[0], wy = kSampleWindow[1], wz = kSampleWindow[2];
    box(wx - 2.6f, wy, wz, 0.15f, wy, 0.15f, {150, 150, 160, 255});
    box(wx + 2.6f, wy, wz, 0.15f, wy, 0.15f, {150, 150, 160, 255});
    box(wx, 2.0f * wy, wz, 2.75f, 0.15f, 0.15f, {150, 150, 160, 255});
    box(wx, wy - 1.2f, wz, 2.45f, 0.08f, 0.2f, {150, 150, 160, 255});

    // The holder holds the quads, then the flame, the sparks and the fog box, then the
    // bodies, which come right after it among the scene nodes; the quads follow them.
    const uint32_t ui32FirstBody = ui32Holder + 1;
    const uint32_t ui32FirstQuad = ui32FirstBody + static_cast<uint32_t>(bodies.size());
    const uint32_t ui32Quads = kSamplePromptNodes + kSampleCursorNodes;
    AddHeldNodes(level, bodies, Ref(class_ids::CNode, ui32FirstQuad));
    const uint32_t ui32Geometry = ClassOf(level, class_ids::CGeometry).B;
    std::vector<Record> quads, quadGeometries;
    for (uint32_t i = 0; i < ui32Quads; ++i) {
        // Frozen until a node of the effect service shows it.
        NodeSpec node;
        node.parent = holder;
        node.flags = kFrozen;
        node.nextSibling = i + 1 < ui32Quads ? Ref(class_ids::CNode, ui32FirstQuad + i + 1) : flame;
        node.firstRenderable = Ref(class_ids::CGeometry, ui32Geometry + i);
        quads.push_back(NodeRecord(node));
        quadGeometries.push_back(GeometryRecord(QuadGeometry(i < kSamplePromptNodes ? "button" : "aim")));
    }
    AppendCreated(level, class_ids::CNode, quads);
    AppendCreated(level, class_ids::CGeometry, quadGeometries);

    NodeSpec flameNode;
    flameNode.matrix = At(kSampleTorchFlame);
    flameNode.parent = holder;
    flameNode.flags = kOwnTimeStep | kEmitting;
    flameNode.nextSibling = sparks;
    flameNode.firstRenderable = Ref(class_ids::CParticleGeometry, ui32Particles);
    NodeSpec sparksNode = flameNode;
    sparksNode.flags = kOwnTimeStep | kAlwaysUpdate;
    sparksNode.nextSibling = trail;
    sparksNode.firstRenderable = Ref(class_ids::CParticleGeometry, ui32Particles + 1);
    // The bonuses' sparkles stand at the origin: their points are world positions. Each
    // point emits its own particles, and the points last one frame.
    NodeSpec trailNode;
    trailNode.parent = holder;
    trailNode.flags = kOwnTimeStep | kAlwaysUpdate | kEmitting | kCountPerPoint | kPointsPerFrame;
    trailNode.nextSibling = vanish;
    trailNode.firstRenderable = Ref(class_ids::CParticleGeometry, ui32Particles + 2);
    NodeSpec vanishNode = trailNode;
    vanishNode.flags = kOwnTimeStep | kAlwaysUpdate | kCountPerPoint | kPointsPerFrame;
    vanishNode.nextSibling = cloud;
    vanishNode.firstRenderable = Ref(class_ids::CParticleGeometry, ui32Particles + 3);
    NodeSpec cloudNode;
    cloudNode.matrix = At(kSampleCloud);
    cloudNode.parent = holder;
    cloudNode.flags = kOwnTimeStep | kEmitting;
    cloudNode.nextSibling = fogBox;
    cloudNode.firstRenderable = Ref(class_ids::CParticleGeometry, ui32Particles + 4);
    ParticlesNodeSpec flameSpec, sparksSpec, trailSpec, vanishSpec, cloudSpec;
    flameSpec.particleRadius = 0.25f;
    sparksSpec.particleRadius = 0.09f;
    trailSpec.particleRadius = vanishSpec.particleRadius = 0.1f;
    vanishSpec.particlesPerPoint = 16;
    cloudSpec.particleRadius = 0.22f;
    AppendCreated(level, class_ids::CParticlesNodeFx,
                  {ParticlesNodeRecord(flameNode, flameSpec), ParticlesNodeRecord(sparksNode, sparksSpec),
                   ParticlesNodeRecord(trailNode, trailSpec), ParticlesNodeRecord(vanishNode, vanishSpec),
                   ParticlesNodeRecord(cloudNode, cloudSpec)});
    AppendCreated(level, class_ids::CParticleGeometry,
                  {SpriteEmitterRecord(EMITTER_FLAME), SpriteEmitterRecord(EMITTER_SPARKS),
                   SpriteEmitterRecord(EMITTER_TRAIL), SpriteEmitterRecord(EMITTER_VANISH),
                   SpriteEmitterRecord(EMITTER_CLOUD), FogTankRecord()});
    AppendCreated(level, class_ids::CFogBoxNodeFx,
                  {FogBoxRecord(WindowFog(holder, Ref(class_ids::CNode, ui32FirstBody),
                                          Ref(class_ids::CParticleGeometry, ui32Particles + 5)))});

    // The torch's sparks burst through a component of the effect service.
    const uint32_t ui32Cpnt = ClassOf(level, class_ids::CKParticlesCpnt).B;
    AppendCreated(level, class_ids::CKParticlesCpnt, {ParticlesCpntRecord(sparks)});

    // The prompts' and the cursor's data: a fixed button picture over the lever, and an aim
    // ring that comes in spinning, pulses and fades out growing.
    InputIconDataSpec prompt;
    prompt.fontIndex = -1;
    prompt.commandKey = -1;
    prompt.nearSize[0] = prompt.nearSize[1] = 0.7f;
    prompt.farSize[0] = prompt.farSize[1] = 1.8f;
    prompt.nearDistance = 6.0f;
    prompt.farDistance = 30.0f;
    prompt.offset[0] = prompt.offset[2] = 0.0f;
    prompt.offset[1] = 2.2f;
    prompt.texture = "button";
    if (ClassOf(level, class_ids::CKInputIconFxData).B != kSamplePromptData) std::abort();
    AppendCreated(level, class_ids::CKInputIconFxData, {InputIconDataRecord(prompt)});
    TargetCursorDataSpec aim;
    aim.appearTime = 0.5f;
    aim.dismissTime = 0.6f;
    aim.appearScaleStart = 2.5f;
    aim.appearScaleEnd = 1.0f;
    aim.dismissScaleEnd = 2.0f;
    aim.pulseScaleMin = 0.85f;
    aim.pulseScaleMax = 1.15f;
    aim.pulseScaleSpeed = 0.8f;
    aim.pulseAlphaMin = 150;
    aim.pulseAlphaMax = 255;
    aim.nearDistance = 5.0f;
    aim.nearFactor = 0.8f;
    aim.farDistance = 30.0f;
    aim.farFactor = 3.0f;
    if (ClassOf(level, class_ids::CKTargetCursorFxData).B != kSampleCursorData) std::abort();
    AppendCreated(level, class_ids::CKTargetCursorFxData, {TargetCursorDataRecord(aim)});

    // The nodes: each prompt and the cursor own a quad; the cursor turns its quad itself.
    std::vector<Record> icons;
    std::vector<int32_t> iconRefs;
    const uint32_t ui32Icons = ClassOf(level, class_ids::CKInputIconNodeFx).B;
    for (uint32_t i = 0; i < kSamplePromptNodes; ++i) {
        const int32_t quad = Ref(class_ids::CNode, ui32FirstQuad + i);
        icons.push_back([quad](ByteWriter& out) { WriteFxNodePrefix(out, quad); });
        iconRefs.push_back(Ref(class_ids::CKInputIconNodeFx, ui32Icons + i));
    }
    AppendCreated(level, class_ids::CKInputIconNodeFx, icons);
    std::vector<Record> cursors;
    std::vector<int32_t> cursorRefs;
    const uint32_t ui32Cursor = ClassOf(level, class_ids::CKTargetCursorNodeFx).B;
    for (uint32_t i = 0; i < kSampleCursorNodes; ++i) {
        const int32_t cursorQuad = Ref(class_ids::CNode, ui32FirstQuad + kSamplePromptNodes + i);
        cursors.push_back(TargetCursorNodeRecord(cursorQuad, cursorQuad));
        cursorRefs.push_back(Ref(class_ids::CKTargetCursorNodeFx, ui32Cursor + i));
    }
    AppendCreated(level, class_ids::CKTargetCursorNodeFx, cursors);

    AddSampleFxPools(level, {{FullId(class_ids::CKInputIconNodeFx), {{0, iconRefs}}},
                             {FullId(class_ids::CKTargetCursorNodeFx), {{0, cursorRefs}}}});
    SampleServiceRecord(level).spec->particleCpnts.push_back(Ref(class_ids::CKParticlesCpnt, ui32Cpnt));
}

void AddSampleFxParticleCpnts(LevelFileWriter& level, const std::vector<int32_t>& a_Cpnts) {
    std::vector<int32_t>& listed = SampleServiceRecord(level).spec->particleCpnts;
    listed.insert(listed.end(), a_Cpnts.begin(), a_Cpnts.end());
}

FxServiceSpec SampleFxService(LevelFileWriter& level) {
    LevelFileWriter::ClassSpec& fx = ClassOf(level, class_ids::CKSrvFx);
    const auto* pRecord = fx.records.empty() ? nullptr : fx.records[0].target<ServiceRecordOf>();
    return pRecord ? *pRecord->spec : FxServiceSpec{};
}

void AddSampleFxPools(LevelFileWriter& level, const std::vector<FxClassSpec>& a_Classes,
                      const std::vector<int32_t>& a_Globals) {
    FxServiceSpec& service = *SampleServiceRecord(level).spec;
    for (const FxClassSpec& added : a_Classes) {
        auto entry = std::find_if(service.classes.begin(), service.classes.end(),
                                  [&](const FxClassSpec& c) { return c.classId == added.classId; });
        if (entry == service.classes.end()) {
            service.classes.push_back(added);
            continue;
        }
        for (const FxVariantSpec& variant : added.variants) {
            auto pool = std::find_if(entry->variants.begin(), entry->variants.end(),
                                     [&](const FxVariantSpec& v) { return v.variant == variant.variant; });
            if (pool == entry->variants.end())
                entry->variants.push_back(variant);
            else
                pool->nodes.insert(pool->nodes.end(), variant.nodes.begin(), variant.nodes.end());
        }
    }
    service.globals.insert(service.globals.end(), a_Globals.begin(), a_Globals.end());
}

}  // namespace testdata
