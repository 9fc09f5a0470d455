#include "sample/content/level/effects/SampleSequencer.h"

#include <array>
#include <cstdlib>
#include <vector>

#include "effects/EffectsClassIds.h"
#include "writers/effects/ParticleRecords.h"
#include "writers/effects/SequencerRecords.h"
#include "writers/gameplay/LifeRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/SampleBonuses.h"

namespace testdata {

namespace {

// The sequencer's actions (its component's).
constexpr int32_t kShowNone = 0, kShowStart = 1, kShowStop = 2, kShowBurst = 3;
// Sprites drawn translucent and alpha blended, as the effects' others.
constexpr uint32_t kShowSpriteFlags = 13u | 0x800u | (1u << 8);
// The nodes step on their own time wherever the camera looks, so that the show keeps its
// beat off screen too; the sequencer switches their emission.
constexpr uint32_t kShowNodeFlags = 0x1 | 0x1000;

// Sparks rising from a brazier in its colour, falling back as they fade; the crown throws a
// wide ring of gold when it bursts.
Record ShowEmitterRecord(uint32_t a_ui32Node) {
    static constexpr std::array<std::array<uint8_t, 4>, kSampleShowNodes> kColours = {
        {{255, 90, 50, 230}, {110, 255, 120, 230}, {110, 160, 255, 230}, {255, 215, 90, 255}}};
    const bool bCrown = a_ui32Node + 1 == kSampleShowNodes;
    StandardEmitterSpec spec;
    spec.seed = 41 + a_ui32Node;
    spec.maxCount = bCrown ? 90 : 150;
    spec.flags = 2;
    spec.box = bCrown ? std::array<float, 3>{0.1f, 0.1f, 0.1f} : std::array<float, 3>{0.2f, 0.05f, 0.2f};
    spec.force = {0.0f, bCrown ? -3.0f : -2.5f, 0.0f};
    spec.perEmission = bCrown ? 48 : 3;
    spec.perEmissionVar = bCrown ? 8 : 1;
    spec.directionVar = bCrown ? std::array<float, 3>{1.0f, 0.6f, 1.0f} : std::array<float, 3>{0.25f, 0.1f, 0.25f};
    spec.speed = bCrown ? 3.5f : 3.0f;
    spec.speedVar = bCrown ? 1.0f : 0.6f;
    spec.life = bCrown ? 1.4f : 1.1f;
    spec.lifeVar = 0.3f;
    spec.gap = 0.035f;
    spec.colour = kColours[a_ui32Node];
    spec.size = {bCrown ? 0.16f : 0.2f, bCrown ? 0.16f : 0.2f};
    spec.texture = "shadow";
    GeometrySpec geometry;
    geometry.flags = kShowSpriteFlags;
    geometry.atomic = EmitterAtomic(spec);
    return ParticleSystemRecord(geometry);
}

NodeMatrix ShowOffset(uint32_t a_ui32Node) {
    const float* pf = kSampleShowNodeOffsets[a_ui32Node];
    return NodeMatrix::At(pf[0], pf[1], pf[2]);
}

// Each brazier's action at each step: start when it begins to burn, stop when it goes out;
// the crown bursts with the last step.
std::vector<int32_t> ShowActions(uint32_t a_ui32Node) {
    std::vector<int32_t> actions;
    for (uint32_t k = 0; k < kSampleShowSteps; ++k) {
        if (a_ui32Node + 1 == kSampleShowNodes) {
            actions.push_back(k + 1 == kSampleShowSteps ? kShowBurst : kShowNone);
            continue;
        }
        const bool bBefore = kSampleShowBurning[(k + kSampleShowSteps - 1) % kSampleShowSteps][a_ui32Node];
        const bool bAfter = kSampleShowBurning[k][a_ui32Node];
        actions.push_back(bBefore == bAfter ? kShowNone : bAfter ? kShowStart : kShowStop);
    }
    return actions;
}

}  // namespace

void AddSampleSequencer(LevelFileWriter& level) {
    const uint32_t ui32Holder = ClassOf(level, class_ids::CNode).B;
    const uint32_t ui32FirstNode = ClassOf(level, class_ids::CParticlesNodeFx).B;
    const uint32_t ui32Particles = ClassOf(level, class_ids::CParticleGeometry).B;
    auto node = [&](uint32_t i) { return Ref(class_ids::CParticlesNodeFx, ui32FirstNode + i); };

    // The plinths under the braziers, bodies of the holder after the particle nodes.
    std::vector<HeldNode> plinths;
    for (uint32_t b = 0; b + 1 < kSampleShowNodes; ++b) {
        HeldNode plinth;
        plinth.matrix = NodeMatrix::At(kSampleShow[0] + kSampleShowNodeOffsets[b][0], 0.3f,
                                       kSampleShow[2] + kSampleShowNodeOffsets[b][2]);
        plinth.box = BoxGeometry(0.35f, 0.3f, 0.35f, 1.0f, "");
        plinth.colour = {140, 130, 120, 255};
        plinths.push_back(plinth);
    }
    if (AddHeldNodes(level, plinths, node(0)) != ui32Holder) std::abort();

    // The particle nodes under the holder, where the sequence puts them; their siblings end
    // on the first plinth.
    std::vector<Record> nodes, emitters;
    for (uint32_t i = 0; i < kSampleShowNodes; ++i) {
        NodeSpec spec;
        spec.matrix = NodeMatrix::At(kSampleShow[0] + kSampleShowNodeOffsets[i][0],
                                     kSampleShow[1] + kSampleShowNodeOffsets[i][1],
                                     kSampleShow[2] + kSampleShowNodeOffsets[i][2]);
        spec.parent = Ref(class_ids::CNode, ui32Holder);
        spec.flags = kShowNodeFlags;
        spec.nextSibling = i + 1 < kSampleShowNodes ? node(i + 1) : Ref(class_ids::CNode, ui32Holder + 1);
        spec.firstRenderable = Ref(class_ids::CParticleGeometry, ui32Particles + i);
        ParticlesNodeSpec particles;
        particles.particleRadius = 0.2f;
        nodes.push_back(ParticlesNodeRecord(spec, particles));
        emitters.push_back(ShowEmitterRecord(i));
    }
    AppendCreated(level, class_ids::CParticlesNodeFx, nodes);
    AppendCreated(level, class_ids::CParticleGeometry, emitters);

    // The sequencer: one looping sequence over the four nodes, placed at the show's spot.
    SequencerSpec sequencer;
    SequenceSpec show;
    show.loop = 1;
    show.duration = kSampleShowLoop;
    for (float fTime : kSampleShowStepTimes) show.steps.push_back({fTime, 0.0f, 0.0f});
    for (uint32_t i = 0; i < kSampleShowNodes; ++i) {
        sequencer.nodes.push_back(node(i));
        SequencerEntrySpec entry;
        entry.node = node(i);
        entry.actions = ShowActions(i);
        entry.matrix = ShowOffset(i);
        show.entries.push_back(entry);
    }
    show.matrix = NodeMatrix::At(kSampleShow[0], kSampleShow[1], kSampleShow[2]);
    sequencer.sequences = {show};
    const uint32_t ui32Sequencer = ClassOf(level, class_ids::CKParticlesSequencerCpnt).B;
    AppendCreated(level, class_ids::CKParticlesSequencerCpnt, {ParticlesSequencerRecord(sequencer)});

    // Its hook in the common sector, playing the show from the start; a group of its own
    // runs it.
    const int32_t i32Group = Ref(class_ids::CKCommonBaseGroup, ClassOf(level, class_ids::CKCommonBaseGroup).B);
    const int32_t i32Hook = Ref(class_ids::CKHkParticlesSequencer, ClassOf(level, class_ids::CKHkParticlesSequencer).B);
    SequencerHookSpec hook;
    hook.hook.owner = i32Group;
    hook.sequencer = Ref(class_ids::CKParticlesSequencerCpnt, ui32Sequencer);
    hook.defaultSequence = 0;
    AppendCreated(level, class_ids::CKHkParticlesSequencer, {ParticlesSequencerHookRecord(hook)});
    GroupSpec group;
    group.bundle = Ref(class_ids::CKBundle, ClassOf(level, class_ids::CKBundle).B);
    group.members = i32Hook;
    AppendCreated(level, class_ids::CKCommonBaseGroup, {GroupFieldsRecord(group)});
    AddLifeBundle(level, i32Group, i32Hook);
}

}  // namespace testdata
