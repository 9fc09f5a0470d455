/*
 * Builds the records of a pool and of three water effects, and hangs them in the level. The
 * records name one another by class and instance number, so the numbers are worked out before the
 * instances are appended, and a class must not grow between the two steps. Control runs from the
 * scene nodes and their geometry, through the particle components and the effects' data, to one
 * effect node of each kind, which refers back to the earlier parts. A table of emitter rows gives
 * the particle nodes, and the order of its rows ties each one to its effect.
 */
#include "sample/content/level/effects/SampleWater.h"

#include <array>
#include <vector>

#include "effects/EffectsClassIds.h"
#include "writers/effects/GroundFxRecords.h"
#include "writers/effects/ParticleRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "sample/content/graphics/SampleLevel.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/SampleBonuses.h"
#include "sample/content/level/SampleEffects.h"

namespace testdata {

namespace {

// Translucent, alpha blended, lit by the arena's light.
constexpr uint32_t kWaterGeometryFlags = 13u | 0x800u | (1u << 8);
// Set on the ring, the column and the particle nodes but not on the pool, which has to show
// without any effect playing.
constexpr uint32_t kWaterFrozen = 0x4;
// The particle nodes step on their own clock, wherever the camera looks.
constexpr uint32_t kWaterParticleFlags = 0x1 | 0x1000;
// The particles-effect data plays one burst.
constexpr uint8_t kWaterPuffBurst = 0x08;

GeometrySpec WaterBox(float a_fHx, float a_fHy, float a_fHz, std::array<uint8_t, 4> a_Colour) {
    GeometrySpec geometry;
    geometry.lightSet = Ref(class_ids::CLightSet, kSampleCastLightSet);
    geometry.flags = kWaterGeometryFlags;
    geometry.colour = a_Colour;
    geometry.atomic = StandaloneAtomic(BoxGeometry(a_fHx, a_fHy, a_fHz, 1.0f, "", a_Colour));
    return geometry;
}

// The water's sprite emitters: the splash's drops (thrown up, falling back), its spray (a
// slower soft cloud), the wave's rings (wide faint blots spreading on the surface), and the
// puff's golden sparkles.
struct WaterEmitterRow {
    uint32_t seed, maxCount;
    std::array<float, 3> force, directionVar;
    int32_t perEmission, perEmissionVar;
    float speed, speedVar, life, lifeVar;
    std::array<uint8_t, 4> colour;
    float size;
};
// The order is a contract: row i becomes particle node i. Nodes 0, 1 and 2 are fired through
// components as drops, spray and rings, while node 3 goes straight to the puff's effect node. A
// row put in anywhere but at the end would hand the effects the wrong particles.
constexpr WaterEmitterRow kWaterEmitters[] = {
    {41, 64, {0.0f, -9.0f, 0.0f}, {0.8f, 0.2f, 0.8f}, 24, 6, 3.5f, 1.0f, 0.8f, 0.2f, {220, 240, 255, 230}, 0.12f},
    {43, 32, {0.0f, -1.0f, 0.0f}, {0.9f, 0.4f, 0.9f}, 10, 3, 1.2f, 0.4f, 1.0f, 0.2f, {200, 225, 255, 140}, 0.45f},
    {47, 48, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.0f}, 3, 1, 0.6f, 0.2f, 1.2f, 0.2f, {200, 230, 255, 110}, 0.6f},
    {53, 64, {0.0f, -1.5f, 0.0f}, {1.0f, 0.5f, 1.0f}, 30, 6, 2.0f, 0.6f, 1.2f, 0.3f, {255, 215, 90, 255}, 0.18f},
};
constexpr uint32_t kWaterEmitterCount = sizeof(kWaterEmitters) / sizeof(kWaterEmitters[0]);

// Box, gap, texture and flags are the same for every row; what sets the emitters apart comes from
// the table alone.
Record WaterEmitterRecord(const WaterEmitterRow& a_Row) {
    StandardEmitterSpec spec;
    spec.seed = a_Row.seed;
    spec.maxCount = a_Row.maxCount;
    spec.flags = 2;  // active, emitting only when told
    spec.box = {0.1f, 0.02f, 0.1f};
    spec.force = a_Row.force;
    spec.perEmission = a_Row.perEmission;
    spec.perEmissionVar = a_Row.perEmissionVar;
    spec.directionVar = a_Row.directionVar;
    spec.speed = a_Row.speed;
    spec.speedVar = a_Row.speedVar;
    spec.life = a_Row.life;
    spec.lifeVar = a_Row.lifeVar;
    spec.gap = 0.05f;
    spec.colour = a_Row.colour;
    spec.size = {a_Row.size, a_Row.size};
    spec.texture = "shadow";
    GeometrySpec geometry;
    geometry.flags = kWaterGeometryFlags;
    geometry.atomic = EmitterAtomic(spec);
    return ParticleSystemRecord(geometry);
}

}  // namespace

void AddSampleWater(LevelFileWriter& level) {
    // The holder holds the pool, the splash's ring and column, then the particle nodes.
    const uint32_t ui32Holder = ClassOf(level, class_ids::CNode).B;
    // These numbers hold only if the holder is the next CNode made and the three nodes follow it
    // directly. With the holder at 40, the pool is 41, the ring 42 and the column 43; another
    // CNode made in between would shift them.
    const uint32_t ui32Pool = ui32Holder + 1, ui32Ring = ui32Holder + 2, ui32Column = ui32Holder + 3;
    const int32_t holder = Ref(class_ids::CNode, ui32Holder);
    AddHeldNodes(level, {}, Ref(class_ids::CNode, ui32Pool));
    // Taken before anything is appended to these classes, since the nodes below refer to geometry
    // that is made after them.
    const uint32_t ui32Geometry = ClassOf(level, class_ids::CGeometry).B;
    const uint32_t ui32Particles = ClassOf(level, class_ids::CParticlesNodeFx).B;
    const uint32_t ui32ParticleGeometry = ClassOf(level, class_ids::CParticleGeometry).B;
    auto particles = [&](uint32_t i) { return Ref(class_ids::CParticlesNodeFx, ui32Particles + i); };

    NodeSpec pool;
    pool.matrix = NodeMatrix::At(kSamplePool[0], kSamplePool[1], kSamplePool[2]);
    pool.parent = holder;
    pool.nextSibling = Ref(class_ids::CNode, ui32Ring);
    pool.firstRenderable = Ref(class_ids::CGeometry, ui32Geometry);
    // The splash's nodes rest frozen at the pool until a splash shows them.
    NodeSpec ring = pool;
    // The ring starts as a copy of the pool, so it keeps the pool's place and parent; the column
    // copies the ring and so inherits the frozen flag too.
    ring.flags = kWaterFrozen;
    ring.nextSibling = Ref(class_ids::CNode, ui32Column);
    ring.firstRenderable = Ref(class_ids::CGeometry, ui32Geometry + 1);
    NodeSpec column = ring;
    // The sibling chain crosses classes here: pool, ring, column, then the four particle nodes. A
    // link left out would cut off the nodes after it.
    column.nextSibling = particles(0);
    column.firstRenderable = Ref(class_ids::CGeometry, ui32Geometry + 2);
    AppendCreated(level, class_ids::CNode, {NodeRecord(pool), NodeRecord(ring), NodeRecord(column)});
    AppendCreated(level, class_ids::CGeometry,
                  {GeometryRecord(WaterBox(kSamplePoolHalf[0], 0.03f, kSamplePoolHalf[1], {60, 130, 220, 150})),
                   GeometryRecord(WaterBox(0.5f, 0.02f, 0.5f, {215, 235, 255, 220})),
                   GeometryRecord(WaterBox(0.12f, 0.5f, 0.12f, {215, 235, 255, 220}))});

    std::vector<Record> nodes, geometries;
    for (uint32_t i = 0; i < kWaterEmitterCount; ++i) {
        NodeSpec node;
        node.parent = holder;
        node.flags = kWaterParticleFlags | kWaterFrozen;
        // The last node ends the holder's chain: at i = 3 the test 4 < 4 fails and no sibling is
        // named.
        node.nextSibling = i + 1 < kWaterEmitterCount ? particles(i + 1) : kNoRef;
        node.firstRenderable = Ref(class_ids::CParticleGeometry, ui32ParticleGeometry + i);
        ParticlesNodeSpec spec;
        spec.particleRadius = kWaterEmitters[i].size;
        nodes.push_back(ParticlesNodeRecord(node, spec));
        geometries.push_back(WaterEmitterRecord(kWaterEmitters[i]));
    }
    // Nodes and geometries were pushed in step, so node i draws geometry i; the two lists must
    // keep the same length and order.
    AppendCreated(level, class_ids::CParticlesNodeFx, nodes);
    AppendCreated(level, class_ids::CParticleGeometry, geometries);

    // The drops', the spray's and the rings' components, driven by the effect service.
    const uint32_t ui32Cpnt = ClassOf(level, class_ids::CKParticlesCpnt).B;
    std::vector<int32_t> cpnts;
    // The references are made ahead of the components themselves. kSampleWaterCpnts must equal the
    // number of records appended below, or a reference would name a component that this function
    // did not make.
    for (uint32_t i = 0; i < kSampleWaterCpnts; ++i) cpnts.push_back(Ref(class_ids::CKParticlesCpnt, ui32Cpnt + i));
    AppendCreated(level, class_ids::CKParticlesCpnt,
                  {ParticlesCpntRecord(particles(0)), ParticlesCpntRecord(particles(1)), ParticlesCpntRecord(particles(2))});
    AddSampleFxParticleCpnts(level, cpnts);

    // The data: the splash widens as its column rises and falls, fading out; the rings'
    // rhythm; the puff's one burst.
    WaterSplashDataSpec splash;
    // The width, heightB and alpha lists end on this same time, 0.9. Their keys are pairs of time
    // and value in rising time, so the length has to stay above 0.5, the latest fixed key, for the
    // last key to remain last.
    splash.duration = kSampleSplashSeconds;
    splash.width = {{{0.0f, 0.4f}, {0.3f, 1.6f}, {kSampleSplashSeconds, 2.4f}}};
    splash.heightB = {{{0.0f, 0.2f}, {0.2f, 2.2f}, {0.5f, 1.2f}, {kSampleSplashSeconds, 0.1f}}};
    splash.heightA = {{{0.0f, 1.0f}}};
    splash.alpha = {{{0.0f, 170.0f}, {0.5f, 110.0f}, {kSampleSplashSeconds, 0.0f}}};
    AppendCreated(level, class_ids::CKWaterSplashFxData, {WaterSplashDataRecord(splash)});
    AppendCreated(level, class_ids::CKWaterWaveFxData, {WaterWaveDataRecord(0, kSampleWaveRest, kSampleWaveSpeed)});
    AppendCreated(level, class_ids::CKParticlesEffectFxData,
                  {ParticlesEffectDataRecord({0, 0.0f, kWaterPuffBurst})});

    // One node of each; the wave node shows nothing of its own.
    const uint32_t ui32Splash = ClassOf(level, class_ids::CKWaterSplashNodeFx).B;
    const uint32_t ui32Wave = ClassOf(level, class_ids::CKWaterWaveNodeFx).B;
    const uint32_t ui32Puff = ClassOf(level, class_ids::CKParticlesEffectNodeFx).B;
    // The splash gets component 0 for its drops and component 1 for its spray, following the first
    // two emitter rows.
    AppendCreated(level, class_ids::CKWaterSplashNodeFx,
                  {WaterSplashNodeRecord(Ref(class_ids::CNode, ui32Ring), Ref(class_ids::CNode, ui32Column), 0x01, cpnts[0],
                                         cpnts[1])});
    AppendCreated(level, class_ids::CKWaterWaveNodeFx, {WaterWaveNodeRecord(kNoRef, cpnts[2], 0x01)});
    // The puff names its particle node directly instead of a component, which is why there are
    // four emitters but three components.
    AppendCreated(level, class_ids::CKParticlesEffectNodeFx, {ParticlesEffectNodeRecord(kNoRef, particles(3))});
    // Each effect class gets one pool entry holding its single node. The references use the
    // numbers read before the nodes were appended, so they name the nodes just made.
    AddSampleFxPools(level, {{FullId(class_ids::CKWaterSplashNodeFx), {{0, {Ref(class_ids::CKWaterSplashNodeFx, ui32Splash)}}}},
                             {FullId(class_ids::CKWaterWaveNodeFx), {{0, {Ref(class_ids::CKWaterWaveNodeFx, ui32Wave)}}}},
                             {FullId(class_ids::CKParticlesEffectNodeFx),
                              {{0, {Ref(class_ids::CKParticlesEffectNodeFx, ui32Puff)}}}}});
}

}  // namespace testdata
