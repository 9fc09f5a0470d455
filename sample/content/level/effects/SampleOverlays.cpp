/*
 * Appends the overlay effects' records to a level being written, each linked to the others by
 * class and index. An object's index is the number of its class already in the level, read through
 * ClassOf before the append, so records can name objects that are written later. The screen
 * effects come first, then the scene nodes with their geometry, the effect nodes and data that use
 * them, and last the hook and trigger that show the gauge. An append of the same class slipped
 * between reading a count and using it would shift the references without any error, except at the
 * holder, which is checked.
 */
#include "sample/content/level/effects/SampleOverlays.h"

#include <cstdlib>
#include <vector>

#include "effects/EffectsClassIds.h"
#include "scripting/ScriptingClassIds.h"
#include "writers/core/EngineRecords.h"
#include "writers/effects/OverlayRecords.h"
#include "writers/gameplay/LevelHookRecords.h"
#include "writers/gameplay/LifeRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/SampleScriptJoin.h"
#include "sample/content/level/SampleBonuses.h"
#include "sample/content/level/SampleDoor.h"
#include "sample/content/level/SampleEffects.h"
#include "writers/scripting/ConditionRecords.h"
#include "writers/scripting/TriggerRecords.h"

namespace testdata {

namespace {

// Sprites drawn translucent and alpha blended, as the sample's other quads.
constexpr uint32_t kOverlaySpriteFlags = 13u | 0x800u | (1u << 8);
// Set on both scene nodes, so neither the quad nor the gauge shows before its effect plays.
constexpr uint32_t kOverlayFrozen = 0x4;
constexpr int32_t kOverlayIntegerCounter = 1;

// True when the level holds at least one object of the class, which also means that index 0 can be
// referenced.
bool OverlayHas(LevelFileWriter& a_Level, const CKClassIdentity& a_Class) { return ClassOf(a_Level, a_Class).B != 0; }

}  // namespace

// The two halves are independent, so a level with only one of the effects still gets that one.
// Each half asks for the screen effect and for its parameters, because the new data record points
// at parameter object 0, which has to exist.
void AddSampleOverlayScreenEffects(LevelFileWriter& a_Level) {
    std::vector<FxClassSpec> pools;
    // Builds a pool entry for one effect class: a single group under key 0, holding the one node.
    auto pool = [](const CKClassIdentity& a_Class, uint32_t a_ui32Node) {
        return FxClassSpec{FullId(a_Class), {{0, {Ref(a_Class, a_ui32Node)}}}};
    };
    if (OverlayHas(a_Level, class_ids::CDistortionScreenFx) && OverlayHas(a_Level, class_ids::CDistortionScreenData)) {
        // Read before the append below: with no such node in the level this is 0, the new node's
        // index; read afterwards it would be 1 and name nothing.
        const uint32_t ui32Node = ClassOf(a_Level, class_ids::CKDistortionNodeFx).B;
        AppendCreated(a_Level, class_ids::CKDistortionFxData,
                      {DistortionFxDataRecord(0, Ref(class_ids::CDistortionScreenData, 0))});
        // The node has no scene object to drive, hence the null reference.
        AppendCreated(a_Level, class_ids::CKDistortionNodeFx, {PlainFxNodeRecord(kNoRef)});
        pools.push_back(pool(class_ids::CKDistortionNodeFx, ui32Node));
    }
    if (OverlayHas(a_Level, class_ids::CLensFlareFx) && OverlayHas(a_Level, class_ids::CLensFlareData)) {
        const uint32_t ui32Node = ClassOf(a_Level, class_ids::CKLensFlareNodeFx).B;
        AppendCreated(a_Level, class_ids::CKLensFlareFxData,
                      {LensFlareFxDataRecord(0, Ref(class_ids::CLensFlareData, 0))});
        AppendCreated(a_Level, class_ids::CKLensFlareNodeFx, {PlainFxNodeRecord(kNoRef)});
        pools.push_back(pool(class_ids::CKLensFlareNodeFx, ui32Node));
    }
    // With neither effect present there is nothing to pool, and the effect service's record is
    // left alone.
    if (!pools.empty()) AddSampleFxPools(a_Level, pools);
}

// The steps follow the references: counts are taken first, then the records that use them are
// appended in the order of their indices.
void AddSampleOverlays(LevelFileWriter& level) {
    AddSampleOverlayScreenEffects(level);

    // The quad's node and the gauge, frozen under a holder of their own until played.
    const uint32_t ui32Holder = ClassOf(level, class_ids::CNode).B;
    // The three nodes take consecutive indices. In a level of 40 nodes the holder is 40, the
    // quad's node 41 and the gauge's 42.
    const uint32_t ui32QuadNode = ui32Holder + 1, ui32GaugeNode = ui32Holder + 2;
    // Makes the holder with no bodies and names the quad's node, not yet written, as its child. If
    // the holder landed on another index, the links computed from it would all be wrong, so the
    // build stops here.
    if (AddHeldNodes(level, {}, Ref(class_ids::CNode, ui32QuadNode)) != ui32Holder) std::abort();
    const uint32_t ui32Tank = ClassOf(level, class_ids::CParticleGeometry).B;
    const uint32_t ui32Geometry = ClassOf(level, class_ids::CGeometry).B;
    const uint32_t ui32Material = ClassOf(level, class_ids::CMaterial).B;
    NodeSpec quadNode, gaugeNode;
    quadNode.matrix = NodeMatrix::At(kSampleQuadNode[0], kSampleQuadNode[1], kSampleQuadNode[2]);
    quadNode.parent = gaugeNode.parent = Ref(class_ids::CNode, ui32Holder);
    quadNode.flags = gaugeNode.flags = kOverlayFrozen;
    // The holder names only its first child; the gauge's node is reached through this sibling
    // link.
    quadNode.nextSibling = Ref(class_ids::CNode, ui32GaugeNode);
    quadNode.firstRenderable = Ref(class_ids::CParticleGeometry, ui32Tank);
    // The lever's foot raised by the gauge's height. The gauge's data below repeats the same place
    // as a position and an offset, so the two have to change together.
    gaugeNode.matrix = NodeMatrix::At(kSampleLever[0], kSampleLever[1] + kSampleGaugeHeight, kSampleLever[2]);
    gaugeNode.firstRenderable = Ref(class_ids::CGeometry, ui32Geometry);
    AppendCreated(level, class_ids::CNode, {NodeRecord(quadNode), NodeRecord(gaugeNode)});
    ParticleTankSpec tank;
    tank.geometry.flags = kOverlaySpriteFlags;
    tank.mask = 0;
    tank.dataFlags = 0x1 | 0x2 | 0x4 | 0x20;  // positions, colours, sizes, rotations
    // A single particle, as the whole effect is one quad.
    tank.maxCount = 1;
    tank.texture = "flare";
    AppendCreated(level, class_ids::CParticleGeometry, {ParticleTankRecord(tank)});
    // The gauge: an untextured pie its colour curve tints, under the aim ring's picture.
    GeometrySpec pie, ring;
    pie.flags = ring.flags = kOverlaySpriteFlags;
    // The gauge's node names only the pie; the ring is drawn because the pie chains to it.
    pie.nextGeometry = Ref(class_ids::CGeometry, ui32Geometry + 1);
    pie.material = Ref(class_ids::CMaterial, ui32Material);
    ring.material = Ref(class_ids::CMaterial, ui32Material + 1);
    pie.atomic = StandaloneAtomic(GaugePieGeometry(kSampleGaugePieVertices));
    ring.atomic = StandaloneAtomic(GaugeQuadGeometry("aim"));
    // The order matters: the pie must land on ui32Geometry and the ring on the index after it, as
    // the node, the chain and the materials assume.
    AppendCreated(level, class_ids::CGeometry, {GeometryRecord(pie), GeometryRecord(ring)});
    MaterialSpec pieMaterial, ringMaterial;
    // Geometry and material name each other, so both pairs of indices have to be known before
    // either class is appended. The pie pairs with the first material, the ring with the second.
    pieMaterial.geometry = Ref(class_ids::CGeometry, ui32Geometry);
    ringMaterial.geometry = Ref(class_ids::CGeometry, ui32Geometry + 1);
    AppendCreated(level, class_ids::CMaterial, {MaterialRecord(pieMaterial), MaterialRecord(ringMaterial)});

    // The quad's node and data: a warm flare, turning slowly and flickering in size.
    const uint32_t ui32Quad = ClassOf(level, class_ids::CKQuadNodeFx).B;
    AppendCreated(level, class_ids::CKQuadNodeFx, {PlainFxNodeRecord(Ref(class_ids::CNode, ui32QuadNode))});
    QuadFxDataSpec quad;
    quad.texture = "flare";
    quad.width = quad.height = 1.2f;
    quad.spinSpeed = 1.5f;
    quad.spinDirection = 1;
    quad.randomSize = 1;
    quad.sizeJitter = 0.15f;
    quad.colour = {255, 210, 140, 230};
    AppendCreated(level, class_ids::CKQuadFxData, {QuadFxDataRecord(quad)});

    // The gauge's node and data: red when empty, amber half way, green when the gate opens.
    const uint32_t ui32Counter = ClassOf(level, class_ids::CKCounterNodeFx).B;
    CounterNodeSpec counterNode;
    counterNode.gauge = Ref(class_ids::CNode, ui32GaugeNode);
    counterNode.textureA = "aim";
    // The pulse starts and ends at zero, so the gauge is back at its base size once a pulse is
    // over; the peak of 0.25 comes early, at 0.3.
    counterNode.pulseKeys = {{0.0f, 0.0f}, {0.3f, 0.25f}, {1.0f, 0.0f}};
    counterNode.pulseDuration = 0.5f;
    AppendCreated(level, class_ids::CKCounterNodeFx, {CounterNodeRecord(counterNode)});
    const uint32_t ui32Display = ClassOf(level, class_ids::CKCounterFxData).B;
    CounterFxDataSpec gauge;
    gauge.position = {kSampleLever[0], kSampleLever[1], kSampleLever[2]};
    gauge.heightOffset = kSampleGaugeHeight;
    // The pulls that open the door make a full pie, so the count is shown as a share: with three
    // pulls, a counter of 1 fills a third. The colour keys below run from 0 to 1 over that share,
    // not over the raw count, and need no change if the number of pulls does.
    gauge.maximum = float(kSampleDoorPulls);
    gauge.fadeIn = 0.4f;
    gauge.fadeAway = 0.6f;
    gauge.colourKeys = {{0.0f, {220, 40, 30, 230}}, {0.5f, {240, 170, 30, 230}}, {1.0f, {60, 210, 70, 230}}};
    gauge.baseScale = kSampleGaugeScale;
    AppendCreated(level, class_ids::CKCounterFxData, {CounterFxDataRecord(gauge)});
    // Adds to the effect service's pools a second time when the screen effects had some. Each
    // class gets one node, so one quad and one gauge are available at a time.
    AddSampleFxPools(level, {{FullId(class_ids::CKQuadNodeFx), {{0, {Ref(class_ids::CKQuadNodeFx, ui32Quad)}}}},
                             {FullId(class_ids::CKCounterNodeFx),
                              {{0, {Ref(class_ids::CKCounterNodeFx, ui32Counter)}}}}});

    // The counter display hook over the door counter, in a group of its own.
    const int32_t i32Group = Ref(class_ids::CKCommonBaseGroup, ClassOf(level, class_ids::CKCommonBaseGroup).B);
    // The hook names its group as owner and the group lists the hook as its member, so both
    // references are taken before either record is written.
    const int32_t i32Hook = Ref(class_ids::CKHkCounterWithDisplay, ClassOf(level, class_ids::CKHkCounterWithDisplay).B);
    HookSpec hook;
    hook.owner = i32Group;
    AppendCreated(level, class_ids::CKHkCounterWithDisplay,
                  {CounterDisplayRecord(hook, Ref(class_ids::CKIntegerCounter, kSampleDoorCounter),
                                        Ref(class_ids::CKCounterFxData, ui32Display), kOverlayIntegerCounter)});
    GroupSpec group;
    // Points at the next free bundle index, which AddLifeBundle has to fill below; a bundle
    // appended in between would take its place.
    group.bundle = Ref(class_ids::CKBundle, ClassOf(level, class_ids::CKBundle).B);
    group.members = i32Hook;
    AppendCreated(level, class_ids::CKCommonBaseGroup, {GroupFieldsRecord(group)});
    AddLifeBundle(level, i32Group, i32Hook);

    // The trigger that shows the gauge whenever it is not shown: at the level's start and
    // again after a restart hid it.
    const uint32_t ui32Operand = ClassOf(level, class_ids::CKComparedData).B;
    // Left operand: the gauge data's answer to the shown query. Right operand: zero. The condition
    // therefore holds while the gauge is hidden and stops holding once it shows.
    AppendCreated(level, class_ids::CKComparedData,
                  {ComparedDataRecord(
                       QueryOperand(0, Ref(class_ids::CKCounterFxData, ui32Display), kSampleGaugeShownQuery)),
                   ComparedDataRecord(ByteConstant(0))});
    const uint32_t ui32Comparator = ClassOf(level, class_ids::CKComparator).B;
    AppendCreated(level, class_ids::CKComparator,
                  {ComparatorRecord({4, Ref(class_ids::CKComparedData, ui32Operand),
                                     Ref(class_ids::CKComparedData, ui32Operand + 1)})});
    TriggerSpec show;
    show.condition = Ref(class_ids::CKComparator, ui32Comparator);
    show.always = 1;
    TriggerActionSpec action;
    // The question goes to the gauge's data but the message goes to the hook, since the hook is
    // what ties the data to the door counter.
    action.target = i32Hook;
    action.message = kSampleGaugeShowMessage;
    show.actions = {action};
    const uint32_t ui32Trigger = ClassOf(level, class_ids::CKTrigger).B;
    AppendCreated(level, class_ids::CKTrigger, {TriggerRecord(show)});
    const int32_t i32Domain = Ref(class_ids::CKTriggerDomain, ClassOf(level, class_ids::CKTriggerDomain).B);
    TriggerDomainSpec domain;
    domain.triggers = {Ref(class_ids::CKTrigger, ui32Trigger)};
    AppendCreated(level, class_ids::CKTriggerDomain, {TriggerDomainRecord(domain)});
    SampleScriptJoin joined;
    joined.domains = {i32Domain};
    // Has to equal the number of actions in the trigger above.
    joined.actions = 1;
    JoinSampleScript(level, joined);
}

}  // namespace testdata
