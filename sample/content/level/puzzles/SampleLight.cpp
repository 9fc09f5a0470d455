/*
 * Builds a light-beam puzzle as level records: a lamp's ray goes to a fixed mirror, on to a mirror
 * the heroes turn, and from there to a receptacle whose activation raises a gate. One function
 * first lays out the nodes, geometry, fog shafts and hot spots, then the light component, the
 * event trigger, the hooks that drive them, and their group. Records refer to each other by class
 * and index, and many references are made before their target is appended. The index enums, the
 * append calls and the points where a class's next index is read must therefore stay in step.
 */
#include "sample/content/level/puzzles/SampleLight.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "effects/EffectsClassIds.h"
#include "effects/scene/CFogBoxNodeFx.h"
#include "gameplay/motion/CKHkDynamicObject.h"
#include "puzzles/PuzzlesClassIds.h"
#include "scripting/ScriptingClassIds.h"
#include "writers/effects/FogBoxRecords.h"
#include "writers/gameplay/DynamicObjectRecords.h"
#include "writers/gameplay/LifeRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "sample/content/graphics/SampleLevel.h"
#include "writers/puzzles/LightRecords.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/SampleBonuses.h"
#include "sample/content/level/SampleEffects.h"
#include "sample/content/level/SampleScriptJoin.h"

namespace testdata {

namespace {

// Half the square root of two, the sine and cosine of 45 degrees. It serves both for the fixed
// mirror's diagonal axes and for the half angle of a quarter-turn quaternion.
constexpr float kHalfRoot2 = 0.70710678f;
constexpr std::array<uint8_t, 4> kPostColour = {90, 85, 80, 255};
constexpr std::array<uint8_t, 4> kMirrorColour = {200, 220, 240, 255};
constexpr std::array<uint8_t, 4> kLampColour = {255, 230, 140, 255};
constexpr std::array<uint8_t, 4> kGateColour = {120, 90, 160, 255};
// Sets the number of hero hot spots at the crank and the number of animation entries in the
// turning mirror's record, so those two lists stay equally long.
constexpr uint32_t kLightHeroes = 3;
// Node flag given to the receptacle's glow, its stage lamps and the aim marker, the nodes that are
// handed on to the receptacle or the component by reference.
constexpr uint32_t kLightFrozen = 0x4;
// The rays: the lamp's, the fixed mirror's and the turning mirror's, each with a shaft.
constexpr uint32_t kRays = 3;
constexpr float kRayRange = 20.0f;
// Used twice for each shaft, in the fog box's own count and in the size of its particle tank; the
// two have to agree.
constexpr uint32_t kShaftParticles = 24;

NodeMatrix LightAt(const float (&a_Xz)[2], float a_fY) { return NodeMatrix::At(a_Xz[0], a_fY, a_Xz[1]); }

// The position is the box's centre and hx, hy, hz are half sizes, so a post stands on the floor
// when y equals hy: the mirror posts use 0.35 for both and reach from 0 to 0.7. The squared draw
// distance of 10000 means 100 units.
HeldNode PuzzleLightPost(float x, float y, float z, float hx, float hy, float hz, std::array<uint8_t, 4> a_Colour) {
    HeldNode node;
    node.matrix = NodeMatrix::At(x, y, z);
    node.box = BoxGeometry(hx, hy, hz, 1.0f, "");
    node.colour = a_Colour;
    node.maxDistanceSq = 10000.0f;
    return node;
}

// Takes half sizes as well. The box borrows the cast's light set by a fixed index instead of
// creating one, so that set must be in the level. The colour goes into both the geometry record
// and the box mesh.
GeometrySpec PuzzleLitBox(float hx, float hy, float hz, std::array<uint8_t, 4> a_Colour) {
    GeometrySpec geometry;
    geometry.lightSet = Ref(class_ids::CLightSet, kSampleCastLightSet);
    geometry.flags = 5u;
    geometry.colour = a_Colour;
    geometry.atomic = StandaloneAtomic(BoxGeometry(hx, hy, hz, 1.0f, "", a_Colour));
    return geometry;
}

// A shaft of pale drifting mist whose boxes the rays claim.
FogBoxSpec ShaftFog(int32_t a_i32Parent, int32_t a_i32Next, int32_t a_i32Tank) {
    FogBoxSpec fog;
    fog.node.parent = a_i32Parent;
    fog.node.nextSibling = a_i32Next;
    fog.node.firstRenderable = a_i32Tank;
    // With this flag the box placed below is only a starting entry: one default matrix, which a
    // ray takes over.
    fog.node.flags = CFogBoxNodeFx::kClaimedBoxes;
    fog.activeBoxes = 1;
    fog.boxes = {NodeMatrix{}};
    fog.texture = "shadow";
    fog.transparency = 1;
    fog.particles = kShaftParticles;
    fog.halfSize = {0.5f, 0.5f, 0.5f};
    FogColourKeySpec key;
    key.duration = 1.5f;
    key.colourA = {255, 245, 200, 90};
    key.colourB = {255, 255, 230, 140};
    fog.keys = {key};
    fog.speed = 0.2f;
    fog.speedVar = 0.1f;
    fog.width = fog.height = 0.35f;
    return fog;
}

}  // namespace

// Relies on records other writers put in the level, namely the cast's light set and the input
// prompt data. It reads each class's next free index from the level as it goes, so adding a record
// of some class between such a read and the matching append would shift the references.
void AddSampleLight(LevelFileWriter& level) {
    const float y = kSampleLightHeight;
    // The posts, drawn only, under a holder of their own.
    std::vector<HeldNode> posts = {
        PuzzleLightPost(kSampleLightSource[0], 0.5f * y, kSampleLightSource[1], 0.08f, 0.5f * y, 0.08f, kPostColour),
        PuzzleLightPost(kSampleLightSource[0] - 0.1f, y, kSampleLightSource[1], 0.22f, 0.16f, 0.16f, kLampColour),
        PuzzleLightPost(kSampleFixedMirror[0], 0.35f, kSampleFixedMirror[1], 0.1f, 0.35f, 0.1f, kPostColour),
        PuzzleLightPost(kSampleTurnMirror[0], 0.35f, kSampleTurnMirror[1], 0.25f, 0.35f, 0.25f, kPostColour),
        PuzzleLightPost(kSampleReceptacle[0], 0.5f * y, kSampleReceptacle[1], 0.1f, 0.5f * y, 0.1f, kPostColour)};
    // The index the holder will get, read before anything is appended. With 100 nodes in the level
    // the holder is 100, the five posts are 101 to 105 and the lamp's ray is 106.
    const uint32_t ui32Holder = ClassOf(level, class_ids::CNode).B;
    const uint32_t ui32Posts = uint32_t(posts.size());
    // After the holder and the posts: the lamp's ray, the fixed mirror (its ray under it) and
    // its emit node, the turning mirror, its turntable and its ray, the receptacle and its
    // lamps and lit glow, the gate, the aim marker, then the shafts.
    const uint32_t ui32First = ui32Holder + 1 + ui32Posts;
    // The order here is the order of the node records, since each value is an offset from the
    // first index. The stage lamps take a run of kSampleReceptacleStages entries, so the gate's
    // value is computed from it and not simply the next one.
    enum : uint32_t {
        N_SOURCE_RAY,
        N_FIXED,
        N_FIXED_RAY,
        N_FIXED_EMIT,
        N_TURN,
        N_TURN_PIVOT,
        N_TURN_RAY,
        N_RECEPTACLE,
        N_LIT,
        N_STAGE0,
        N_GATE = N_STAGE0 + kSampleReceptacleStages,
        N_MARKER,
        N_COUNT
    };
    auto node = [ui32First](uint32_t n) { return Ref(class_ids::CNode, ui32First + n); };
    const int32_t holder = Ref(class_ids::CNode, ui32Holder);
    const uint32_t ui32FirstFog = ClassOf(level, class_ids::CFogBoxNodeFx).B;
    auto fog = [ui32FirstFog](uint32_t i) { return Ref(class_ids::CFogBoxNodeFx, ui32FirstFog + i); };
    // The references above assume where the holder lands, so a different index would leave them
    // pointing at wrong nodes; the build stops instead. No sibling link below leads to the lamp's
    // ray, so the reference passed here is what joins the chain to the holder.
    if (AddHeldNodes(level, posts, node(N_SOURCE_RAY)) != ui32Holder) std::abort();

    // Read after the posts are added, because they carry boxes of their own and any geometry made
    // for them has to be counted first.
    const uint32_t ui32Geometry = ClassOf(level, class_ids::CGeometry).B;
    auto geometry = [ui32Geometry](uint32_t i) { return Ref(class_ids::CGeometry, ui32Geometry + i); };
    // Slots in the geometry list, in record order. The stage lamps share the single G_STAGE box.
    enum : uint32_t { G_FIXED_PLATE, G_TURN_PLATE, G_ORB, G_LIT, G_STAGE, G_GATE, G_MARKER, G_COUNT };
    std::vector<Record> geometries(G_COUNT);
    geometries[G_FIXED_PLATE] = GeometryRecord(PuzzleLitBox(0.6f, 0.45f, 0.04f, kMirrorColour));
    geometries[G_TURN_PLATE] = GeometryRecord(PuzzleLitBox(0.55f, 0.4f, 0.04f, kMirrorColour));
    geometries[G_ORB] = GeometryRecord(PuzzleLitBox(0.25f, 0.25f, 0.25f, {70, 60, 90, 255}));
    geometries[G_LIT] = GeometryRecord(PuzzleLitBox(0.3f, 0.3f, 0.3f, kLampColour));
    geometries[G_STAGE] = GeometryRecord(PuzzleLitBox(0.08f, 0.08f, 0.08f, kLampColour));
    geometries[G_GATE] =
        GeometryRecord(PuzzleLitBox(kSampleLightGateHalf[0], kSampleLightGateHalf[1], kSampleLightGateHalf[2], kGateColour));
    geometries[G_MARKER] = GeometryRecord(PuzzleLitBox(0.12f, 0.12f, 0.12f, kLampColour));
    AppendCreated(level, class_ids::CGeometry, geometries);

    std::vector<NodeSpec> nodes(N_COUNT);
    for (uint32_t n = 0; n < N_COUNT; ++n) {
        nodes[n].parent = holder;
        nodes[n].maxDistanceSq = 10000.0f;
        // By default the nodes form one flat chain under the holder, and the last, the aim marker,
        // leads to the first shaft. Nodes that hang under another node have their parent and links
        // corrected below.
        nodes[n].nextSibling = n + 1 < N_COUNT ? node(n + 1) : fog(0);
    }
    // The lamp's beam runs along its node's up axis: east.
    nodes[N_SOURCE_RAY].matrix = LightAt(kSampleLightSource, y);
    // The three axes are written out together so they stay at right angles and right-handed: right
    // (0, -1, 0) crossed with up (1, 0, 0) gives at (0, 0, 1).
    nodes[N_SOURCE_RAY].matrix.right = {0.0f, -1.0f, 0.0f};
    nodes[N_SOURCE_RAY].matrix.up = {1.0f, 0.0f, 0.0f};
    nodes[N_SOURCE_RAY].matrix.at = {0.0f, 0.0f, 1.0f};
    // The fixed mirror faces north-west, half way between the light from the west and the way
    // out south; its emit node's up axis is that normal. Its ray hangs under it.
    nodes[N_FIXED].matrix = LightAt(kSampleFixedMirror, y);
    nodes[N_FIXED].matrix.right = {-kHalfRoot2, 0.0f, kHalfRoot2};
    nodes[N_FIXED].matrix.at = {-kHalfRoot2, 0.0f, -kHalfRoot2};
    nodes[N_FIXED].firstRenderable = geometry(G_FIXED_PLATE);
    nodes[N_FIXED].firstChild = node(N_FIXED_RAY);
    // Steps over the mirror's ray, which is the next index but a child of the mirror and so not
    // part of the holder's chain.
    nodes[N_FIXED].nextSibling = node(N_FIXED_EMIT);
    nodes[N_FIXED_RAY].parent = node(N_FIXED);
    // Clears the link set by the loop; otherwise this child would lead back into the holder's
    // chain.
    nodes[N_FIXED_RAY].nextSibling = kNoRef;
    nodes[N_FIXED_EMIT].matrix = LightAt(kSampleFixedMirror, y);
    nodes[N_FIXED_EMIT].matrix.right = {kHalfRoot2, 0.0f, -kHalfRoot2};
    // The normal that turns the beam: light travelling along (1, 0, 0) and reflected about
    // (-0.707, 0, -0.707) leaves along (0, 0, -1), toward the turning mirror.
    nodes[N_FIXED_EMIT].matrix.up = {-kHalfRoot2, 0.0f, -kHalfRoot2};
    nodes[N_FIXED_EMIT].matrix.at = {0.0f, 1.0f, 0.0f};
    // The turning mirror stands on the floor, where the heroes who work its crank stand; its
    // turntable turns about the vertical, the plate and the ray on it at the beam's height.
    nodes[N_TURN].matrix = LightAt(kSampleTurnMirror, 0.0f);
    nodes[N_TURN].firstChild = node(N_TURN_PIVOT);
    // Skips the turntable and its ray, which hang below this node, and goes on with the holder's
    // next child.
    nodes[N_TURN].nextSibling = node(N_RECEPTACLE);
    nodes[N_TURN_PIVOT].parent = node(N_TURN);
    nodes[N_TURN_PIVOT].matrix = NodeMatrix::At(0.0f, y, 0.0f);
    nodes[N_TURN_PIVOT].firstRenderable = geometry(G_TURN_PLATE);
    nodes[N_TURN_PIVOT].firstChild = node(N_TURN_RAY);
    nodes[N_TURN_PIVOT].nextSibling = kNoRef;
    // As a child of the turntable the ray follows the mirror's yaw without being moved itself.
    nodes[N_TURN_RAY].parent = node(N_TURN_PIVOT);
    nodes[N_TURN_RAY].nextSibling = kNoRef;
    // The receptacle's orb, its glow once activated and its lamps in a row over it.
    nodes[N_RECEPTACLE].matrix = LightAt(kSampleReceptacle, y);
    nodes[N_RECEPTACLE].firstRenderable = geometry(G_ORB);
    nodes[N_LIT].matrix = LightAt(kSampleReceptacle, y);
    nodes[N_LIT].firstRenderable = geometry(G_LIT);
    nodes[N_LIT].flags = kLightFrozen;
    for (uint32_t s = 0; s < kSampleReceptacleStages; ++s) {
        NodeSpec& stage = nodes[N_STAGE0 + s];
        // Lamps stand 0.3 apart from -0.45, half a unit above the orb. Four of them lie evenly
        // about the centre at -0.45, -0.15, 0.15 and 0.45; another count needs a new starting
        // offset.
        stage.matrix = NodeMatrix::At(kSampleReceptacle[0] - 0.45f + 0.3f * float(s), y + 0.5f, kSampleReceptacle[1]);
        stage.firstRenderable = geometry(G_STAGE);
        stage.flags = kLightFrozen;
    }
    // Raised by its own half height so that its lower edge rests at height 0. The gate hook's base
    // matrix below repeats this position, so change both together.
    nodes[N_GATE].matrix = NodeMatrix::At(kSampleLightGate[0], kSampleLightGateHalf[1], kSampleLightGate[1]);
    nodes[N_GATE].firstRenderable = geometry(G_GATE);
    nodes[N_MARKER].firstRenderable = geometry(G_MARKER);
    nodes[N_MARKER].flags = kLightFrozen;
    std::vector<Record> nodeRecords;
    for (const NodeSpec& spec : nodes) nodeRecords.push_back(NodeRecord(spec));
    AppendCreated(level, class_ids::CNode, nodeRecords);

    // A shaft for each ray, each over a particle tank of its own.
    const uint32_t ui32Tank = ClassOf(level, class_ids::CParticleGeometry).B;
    std::vector<Record> shafts, tanks;
    // Shaft i, tank i and ray i belong together, and the tank index is worked out here before the
    // tanks are appended.
    for (uint32_t i = 0; i < kRays; ++i) {
        // The last shaft leads on to the posts.
        const int32_t i32Next = i + 1 < kRays ? fog(i + 1) : Ref(class_ids::CNode, ui32Holder + 1);
        shafts.push_back(FogBoxRecord(ShaftFog(holder, i32Next, Ref(class_ids::CParticleGeometry, ui32Tank + i))));
        tanks.push_back(FogBoxTankRecord(kShaftParticles));
    }
    AppendCreated(level, class_ids::CFogBoxNodeFx, shafts);
    AppendCreated(level, class_ids::CParticleGeometry, tanks);

    // The hot spots: where light arrives on each target, the turning mirror's emit spot on
    // its turntable (its up axis south), its crank and the heroes' places there.
    const uint32_t ui32Spot = ClassOf(level, class_ids::CSGHotSpot).B;
    // Slots in the hot spot list, in record order. The hero places come last so that their number
    // can change without moving the others: six spots and three heroes make nine.
    enum : uint32_t { S_FIXED, S_FIXED_EMIT, S_TURN, S_TURN_EMIT, S_RECEPTACLE, S_CRANK, S_HERO0, S_COUNT = S_HERO0 + kLightHeroes };
    auto spot = [ui32Spot](uint32_t s) { return Ref(class_ids::CSGHotSpot, ui32Spot + s); };
    std::vector<Record> spots(S_COUNT);
    // Position and rotation are relative to the target node. The default rotation (0, 0, 0, 1) is
    // the identity, so the quaternion's w comes last.
    auto at = [](int32_t a_i32Target, std::array<float, 3> a_Position = {0.0f, 0.0f, 0.0f},
                 std::array<float, 4> a_Rotation = {0.0f, 0.0f, 0.0f, 1.0f}) {
        HotSpotSpec spec;
        spec.target = a_i32Target;
        spec.position = a_Position;
        spec.rotation = a_Rotation;
        return HotSpotRecord(spec);
    };
    spots[S_FIXED] = at(node(N_FIXED));
    spots[S_FIXED_EMIT] = at(node(N_FIXED_EMIT));
    spots[S_TURN] = at(node(N_TURN_PIVOT));
    // A quarter turn about x, which lays the up axis level. Since the spot sits on the turntable,
    // the direction of the outgoing light turns with the mirror.
    spots[S_TURN_EMIT] = at(node(N_TURN_PIVOT), {0.0f, 0.0f, 0.0f}, {-kHalfRoot2, 0.0f, 0.0f, kHalfRoot2});
    spots[S_RECEPTACLE] = at(node(N_RECEPTACLE));
    // The crank and the hero places hang on the mirror's base node, not its turntable, so they
    // stay put while the mirror turns. All of them share one point, kSampleCrankBack along x.
    spots[S_CRANK] = at(node(N_TURN), {kSampleCrankBack, 0.0f, 0.0f});
    for (uint32_t h = 0; h < kLightHeroes; ++h) spots[S_HERO0 + h] = at(node(N_TURN), {kSampleCrankBack, 0.0f, 0.0f});
    AppendCreated(level, class_ids::CSGHotSpot, spots);

    // The component over the shafts and the aim marker; the crank reads the stick.
    const int32_t i32Cpnt = Ref(class_ids::CKLightMecaCpnt, ClassOf(level, class_ids::CKLightMecaCpnt).B);
    LightCpntSpec cpnt;
    // Filled in ray order, one shaft for each of the three rays.
    for (uint32_t i = 0; i < kRays; ++i) cpnt.fogBoxes[i] = fog(i);
    cpnt.aimMarker = node(N_MARKER);
    cpnt.directCrankInput = 1;
    AppendCreated(level, class_ids::CKLightMecaCpnt, {LightCpntRecord(cpnt)});

    // The script: the receptacle's activation raises the trigger's event, which raises the gate.
    const int32_t i32GateHook = Ref(class_ids::CKHkDynamicObject, ClassOf(level, class_ids::CKHkDynamicObject).B);
    TriggerActionSpec raise;
    raise.target = i32GateHook;
    raise.message = CKHkDynamicObject::MSG_START_SLIDE;
    const int32_t i32Lit = AddSampleEventTrigger(level, {raise});

    // The hooks, one group's members in a chain: the three rays, the two mirrors, the
    // receptacle and the gate.
    const int32_t i32Group = Ref(class_ids::CKCommonBaseGroup, ClassOf(level, class_ids::CKCommonBaseGroup).B);
    const uint32_t ui32Ray = ClassOf(level, class_ids::CKHkLightRay).B;
    auto ray = [ui32Ray](uint32_t i) { return Ref(class_ids::CKHkLightRay, ui32Ray + i); };
    const int32_t i32Fixed = Ref(class_ids::CKHkFixedMirror, ClassOf(level, class_ids::CKHkFixedMirror).B);
    const int32_t i32Turn = Ref(class_ids::CKHkOrientableMirror, ClassOf(level, class_ids::CKHkOrientableMirror).B);
    const int32_t i32Receptacle =
        Ref(class_ids::CKHkLightReceptacle, ClassOf(level, class_ids::CKHkLightReceptacle).B);
    // Common part of the light hooks. The second argument is the next hook in the group and fills
    // both member links; the chain runs ray 0, ray 1, ray 2, fixed mirror, turning mirror,
    // receptacle, gate.
    auto base = [&](int32_t a_i32Node, int32_t a_i32Next) {
        LightBaseSpec spec;
        spec.hook.node = a_i32Node;
        spec.hook.owner = i32Group;
        spec.hook.nextMember = spec.hook.nextInGroup = a_i32Next;
        spec.component = i32Cpnt;
        spec.range = kRayRange;
        return spec;
    };
    std::vector<Record> rays;
    const int32_t aRayNodes[kRays] = {node(N_SOURCE_RAY), node(N_FIXED_RAY), node(N_TURN_RAY)};
    // Parallel to the node list above: the lamp's ray has no source, while the other two name the
    // mirror that feeds them. The mirrors name rays 1 and 2 in return, so a change of order must
    // be made in both places.
    const int32_t aSources[kRays] = {kNoRef, i32Fixed, i32Turn};
    for (uint32_t i = 0; i < kRays; ++i) {
        LightRaySpec spec;
        spec.base = base(aRayNodes[i], i + 1 < kRays ? ray(i + 1) : i32Fixed);
        spec.base.lightFlags = 0x40;  // the shafts show the light
        spec.base.source = aSources[i];
        spec.onStates = 0x03;
        rays.push_back(LightRayRecord(spec));
    }
    AppendCreated(level, class_ids::CKHkLightRay, rays);
    FixedMirrorSpec fixed;
    fixed.base = base(node(N_FIXED), i32Turn);
    fixed.base.hotSpot = spot(S_FIXED);
    fixed.base.emitHotSpot = spot(S_FIXED_EMIT);
    fixed.base.lightDelay = 0.3f;
    fixed.primaryRay = ray(1);
    AppendCreated(level, class_ids::CKHkFixedMirror, {FixedMirrorRecord(fixed)});
    OrientableMirrorSpec turn;
    turn.base = base(node(N_TURN), i32Receptacle);
    turn.base.hotSpot = spot(S_TURN);
    turn.base.emitHotSpot = spot(S_TURN_EMIT);
    turn.base.lightDelay = 0.3f;
    turn.ray = ray(2);
    turn.yawPivot = node(N_TURN_PIVOT);
    turn.crankSpot = spot(S_CRANK);
    for (uint32_t h = 0; h < kLightHeroes; ++h) turn.heroSpots.push_back(spot(S_HERO0 + h));
    // One entry for each hero spot, each without an animation.
    turn.heroAnims.assign(kLightHeroes, kNoRef);
    // The mirror has yaw only: the pitch range is zero and the turntable is the one pivot given.
    turn.yawRange = 200.0f;
    turn.pitchRange = 0.0f;
    turn.minTurnRate = 10.0f;
    turn.maxTurnRate = kSampleCrankRate;
    turn.maxTurnSpeed = kSampleCrankRate;
    turn.promptFx = Ref(class_ids::CKInputIconFxData, kSamplePromptData);
    AppendCreated(level, class_ids::CKHkOrientableMirror, {OrientableMirrorRecord(turn)});
    LightReceptacleSpec receptacle;
    receptacle.base = base(node(N_RECEPTACLE), i32GateHook);
    receptacle.base.lightFlags = 0x02 | 0x20;  // a target that stays activated
    receptacle.base.hotSpot = spot(S_RECEPTACLE);
    receptacle.base.captureRadius = 0.6f;
    receptacle.base.lightDelay = kSampleReceptacleDelay;
    // Ties the light to the script: activation fires the event trigger made above, whose action
    // sends the gate its start-slide message.
    receptacle.base.onActivated.refs = {i32Lit};
    receptacle.litNode = node(N_LIT);
    for (uint32_t s = 0; s < kSampleReceptacleStages; ++s)
        receptacle.stages.push_back({node(N_STAGE0 + s), 1.0f + 0.25f * float(s)});
    AppendCreated(level, class_ids::CKHkLightReceptacle, {LightReceptacleRecord(receptacle)});
    DynamicObjectSpec gate;
    gate.hook.node = node(N_GATE);
    gate.hook.owner = i32Group;
    // The gate slides straight up by kSampleLightGateRise at speed 1.
    gate.slideAxis = {0.0f, 1.0f, 0.0f};
    gate.slideSpeed = 1.0f;
    gate.slideLength = kSampleLightGateRise;
    // Nine numbers of an identity rotation, then the position, equal to the gate node's. The
    // alternate matrix is the same, so the two do not differ in place or facing.
    gate.base = {1, 0, 0, 0, 1, 0, 0, 0, 1, kSampleLightGate[0], kSampleLightGateHalf[1], kSampleLightGate[1]};
    gate.alternate = gate.base;
    // The gate's next links are left at their defaults, as it is the last hook in the chain.
    AppendCreated(level, class_ids::CKHkDynamicObject, {DynamicObjectRecord(gate)});
    GroupSpec group;
    // Names the bundle before the call to AddLifeBundle below, so no other CKBundle may be added
    // between the two.
    group.bundle = Ref(class_ids::CKBundle, ClassOf(level, class_ids::CKBundle).B);
    // The group stores only the head of the chain; the other hooks are reached through their next
    // links.
    group.members = ray(0);
    AppendCreated(level, class_ids::CKCommonBaseGroup, {GroupFieldsRecord(group)});
    AddLifeBundle(level, i32Group, ray(0));
}

}  // namespace testdata
