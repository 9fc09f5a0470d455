/*
 * Builds a puzzle of pressure stones and a gate as records appended to a level that already holds
 * its heroes. AddSampleStones lays out the nodes and geometry, then the walkable plate tops, the
 * sounds, the trigger and the gameplay hooks, and ends with the owning group and its life bundle.
 * Records point at one another by class and index, often before the target exists: a class's
 * current count is read as the index its next record will take. So the order of appends must match
 * the order in which the references were worked out.
 */
#include "sample/content/level/puzzles/SampleStones.h"

#include <array>
#include <cstdlib>
#include <vector>

#include "gameplay/motion/CKHkDynamicObject.h"
#include "puzzles/PuzzlesClassIds.h"
#include "puzzles/stones/CKHkPressionStone.h"
#include "puzzles/stones/CKHkPressionStoneGroup.h"
#include "scripting/ScriptingClassIds.h"
#include "writers/collision/CollisionRecords.h"
#include "sample/content/devices/SampleLevelSounds.h"
#include "sample/content/formats/SampleSounds.h"
#include "writers/gameplay/DynamicObjectRecords.h"
#include "writers/gameplay/LifeRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "sample/content/graphics/SampleLevel.h"
#include "writers/puzzles/StoneRecords.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/SampleBonuses.h"
#include "sample/content/level/SampleCollision.h"
#include "sample/content/level/SampleHeroes.h"
#include "sample/content/level/SampleScriptJoin.h"
#include "writers/scripting/ConditionRecords.h"
#include "writers/scripting/TriggerRecords.h"

namespace testdata {

namespace {

constexpr std::array<uint8_t, 4> kStoneBaseColour = {85, 88, 100, 255};
constexpr std::array<uint8_t, 4> kStonePlateColour = {70, 215, 235, 255};
constexpr std::array<uint8_t, 4> kStoneGateColour = {120, 170, 210, 255};
constexpr std::array<uint8_t, 4> kStoneFrameColour = {150, 140, 120, 255};
// Heroes press them, they are weighed again every frame (and rise when the weight
// leaves), and they block the path cells under them.
constexpr uint32_t kStoneOptions =
    CKHkPressionStone::kHeroesPress | CKHkPressionStone::kReweighed | CKHkPressionStone::kBlocksPath;
// Every hero of the sample presses them.
constexpr uint16_t kStoneHeroMask = (1u << kSampleHeroCount) - 1u;

// A box of the given half sizes standing on its node's origin.
SceneGeometry StoneStandingBox(float a_fHalf, float a_fHeight, std::array<uint8_t, 4> a_Colour) {
    // BoxGeometry takes half sizes and centres the box on the origin, so half the height is added
    // to every y, the second of each three floats. A box 0.4 high then runs from 0 to 0.4 instead
    // of -0.2 to 0.2. The bounding sphere's centre moves up by the same amount, or it would no
    // longer fit the mesh.
    SceneGeometry box = BoxGeometry(a_fHalf, a_fHeight / 2.0f, a_fHalf, 1.0f, "", a_Colour);
    for (size_t i = 1; i < box.m_Positions.size(); i += 3) box.m_Positions[i] += a_fHeight / 2.0f;
    box.m_afSphere[1] += a_fHeight / 2.0f;
    return box;
}

Record StoneGeometry(const SceneGeometry& a_Box, std::array<uint8_t, 4> a_Colour) {
    GeometrySpec geometry;
    geometry.lightSet = Ref(class_ids::CLightSet, kSampleCastLightSet);
    geometry.flags = 5u;
    geometry.colour = a_Colour;
    geometry.atomic = StandaloneAtomic(a_Box);
    return GeometryRecord(geometry);
}

// The plate's top in the plate node's frame, open all round so that heroes walk on and
// off it; the record's matrix and world box are the plate's at rest.
DynamicGroundSpec StoneTop(int32_t a_i32Plate, const float (&a_At)[2]) {
    // The vertices are in the plate's own frame, while the mesh box is in world space: the stone's
    // x and z are added to it, but y stays as it is because the stones stand at height 0.
    DynamicGroundSpec top;
    const float h = kSampleStonePlateHalf, y = kSampleStonePlateTop;
    GroundSpec& ground = top.ground;
    ground.mesh.vertices = {{-h, y, -h}, {h, y, -h}, {h, y, h}, {-h, y, h}};
    // Both triangles share the diagonal from vertex 1 to vertex 3 and are wound so that their
    // normals point up; swapping two indices would turn one face down.
    ground.mesh.triangles = {{0, 3, 1}, {1, 3, 2}};
    ground.mesh.sector = Ref(class_ids::CKSector, 0);
    // Boxes here list the greatest x, y, z first, then the least.
    ground.mesh.box = {a_At[0] + h, y, a_At[1] + h, a_At[0] - h, y, a_At[1] - h};
    top.link.localBox = {h, y, h, -h, y, -h};
    top.link.owner = a_i32Plate;
    // The translation is the stone's position negated, which takes a world point into the plate's
    // frame.
    top.link.matrix.rows[3] = {-a_At[0], 0.0f, -a_At[1]};
    return top;
}

// The gate's frame: two posts and a lintel over the slab's way up.
std::vector<HeldNode> StoneGateFrame() {
    // The slab starts with its foot on the floor, so once risen its top is at its full height plus
    // the rise; the extra 0.1 keeps it clear of the lintel.
    const float fHeight = 2.0f * kSampleStoneGateHalf[1] + kSampleStoneGateRise + 0.1f;
    // Posts are 0.13 in half width and centred 0.15 beyond the slab's edge, which leaves a gap of
    // 0.02 on each side for it to slide in.
    const float fPostX = kSampleStoneGateHalf[0] + 0.15f;
    std::vector<HeldNode> frame(3);
    for (int side = 0; side < 2; ++side) {
        frame[size_t(side)].matrix =
            NodeMatrix::At(kSampleStoneGate[0] + (side ? fPostX : -fPostX), fHeight / 2.0f, kSampleStoneGate[1]);
        frame[size_t(side)].box = BoxGeometry(0.13f, fHeight / 2.0f, 0.16f, 1.0f, "");
    }
    // The lintel is 0.1 in half height, so centring it 0.1 above the posts rests its underside on
    // their tops; its width reaches their outer faces.
    frame[2].matrix = NodeMatrix::At(kSampleStoneGate[0], fHeight + 0.1f, kSampleStoneGate[1]);
    frame[2].box = BoxGeometry(fPostX + 0.13f, 0.1f, 0.16f, 1.0f, "");
    for (HeldNode& node : frame) node.colour = kStoneFrameColour;
    return frame;
}

// The trigger that opens the gate when the group's list raises its operand, and lets the
// kept follower go; answers the operand, or kNoRef when the level has no script.
int32_t AddStoneGateTrigger(LevelFileWriter& level, int32_t a_i32Gate, int32_t a_i32Group) {
    // Leaves before anything is appended, so a level without a script is unchanged and the caller
    // gives the group an empty list.
    if (!LevelHas(level, class_ids::CKSrvTrigger) || !LevelHas(level, class_ids::CKTriggerDomain)) return kNoRef;
    // The trigger's reference is needed before its record exists: the operand names the trigger,
    // the comparator names the operand and the trigger names the comparator.
    const int32_t i32Trigger = Ref(class_ids::CKTrigger, ClassOf(level, class_ids::CKTrigger).B);
    const uint32_t ui32Operand = ClassOf(level, class_ids::CKComparedData).B;
    const int32_t i32Solved = Ref(class_ids::CKComparedData, ui32Operand);
    // The event operand must come first and the constant 1 second, since the comparator finds them
    // at ui32Operand and ui32Operand + 1.
    AppendCreated(level, class_ids::CKComparedData,
                  {ComparedDataRecord(EventOperand(i32Trigger)), ComparedDataRecord(ByteConstant(1))});
    const int32_t i32Condition = Ref(class_ids::CKComparator, ClassOf(level, class_ids::CKComparator).B);
    AppendCreated(level, class_ids::CKComparator,
                  {ComparatorRecord({4, i32Solved, Ref(class_ids::CKComparedData, ui32Operand + 1)})});
    TriggerSpec open;
    open.condition = i32Condition;
    TriggerActionSpec slide;
    slide.target = a_i32Gate;
    slide.message = CKHkDynamicObject::MSG_START_SLIDE;
    TriggerActionSpec release;
    release.target = a_i32Group;
    release.message = CKHkPressionStoneGroup::MSG_RELEASE;
    open.actions = {slide, release};
    AppendCreated(level, class_ids::CKTrigger, {TriggerRecord(open)});
    const int32_t i32Domain = Ref(class_ids::CKTriggerDomain, ClassOf(level, class_ids::CKTriggerDomain).B);
    TriggerDomainSpec domain;
    domain.triggers = {i32Trigger};
    AppendCreated(level, class_ids::CKTriggerDomain, {TriggerDomainRecord(domain)});
    // The group's list holds the one entry that raises the operand.
    SampleScriptJoin joined;
    joined.domains = {i32Domain};
    // Counted from the list, so another action is picked up here by itself; the reference count
    // below is written by hand and has to follow the group's list.
    joined.actions = static_cast<uint32_t>(open.actions.size());
    joined.references = 1;
    JoinSampleScript(level, joined);
    return i32Solved;
}

}  // namespace

void AddSampleStones(LevelFileWriter& level) {
    // The stone group refers to heroes 0 to kSampleHeroCount - 1, so they must be in the level
    // before this runs.
    if (ClassOf(level, class_ids::CKHkY6Hero).B < kSampleHeroCount || !LevelHas(level, class_ids::CKMeshKluster))
        std::abort();

    // The holder holds the stones (each with its plate under it) and the gate's slab, then
    // the gate's frame.
    const std::vector<HeldNode> frame = StoneGateFrame();
    // Node order is the holder, the three frame nodes, a stone and plate pair for each stone, then
    // the gate. With the holder at 10, the frame takes 11 to 13, stone 0 is 14, its plate 15 and
    // stone 1 is 16.
    const uint32_t ui32Holder = ClassOf(level, class_ids::CNode).B;
    const uint32_t ui32Own = ui32Holder + 1 + uint32_t(frame.size());
    auto stoneNode = [ui32Own](uint32_t i) { return Ref(class_ids::CNode, ui32Own + 2 * i); };
    auto plateNode = [ui32Own](uint32_t i) { return Ref(class_ids::CNode, ui32Own + 2 * i + 1); };
    const int32_t i32GateNode = Ref(class_ids::CNode, ui32Own + 2 * kSampleStoneCount);
    // The holder is given stone 0 as a child before that node is appended; a holder at another
    // index would make all the references above wrong, hence the abort.
    if (AddHeldNodes(level, frame, stoneNode(0)) != ui32Holder) std::abort();
    const int32_t holder = Ref(class_ids::CNode, ui32Holder);
    // Goes up once for each geometry pushed, so the pushes must keep the same order as the nodes
    // that take the numbers: base, plate, and the gate last.
    uint32_t ui32Geometry = ClassOf(level, class_ids::CGeometry).B;
    std::vector<Record> nodes, geometries;
    for (uint32_t i = 0; i < kSampleStoneCount; ++i) {
        NodeSpec stone;
        stone.matrix = NodeMatrix::At(kSampleStones[i][0], 0.0f, kSampleStones[i][1]);
        stone.parent = holder;
        // The holder's children form one chain: the stones in order, the gate, then the frame's
        // nodes, which the gate joins on through ui32Holder + 1.
        stone.nextSibling = i + 1 < kSampleStoneCount ? stoneNode(i + 1) : i32GateNode;
        stone.firstChild = plateNode(i);
        stone.firstRenderable = Ref(class_ids::CGeometry, ui32Geometry++);
        geometries.push_back(
            StoneGeometry(StoneStandingBox(kSampleStoneBaseHalf, kSampleStoneBaseHeight, kStoneBaseColour), kStoneBaseColour));
        // A block from the floor to the plate's top: sinking, its foot goes under the floor.
        NodeSpec plate;
        // The plate is given no matrix of its own: StoneTop relies on it resting at its stone's
        // origin.
        plate.parent = stoneNode(i);
        plate.firstRenderable = Ref(class_ids::CGeometry, ui32Geometry++);
        geometries.push_back(StoneGeometry(
            StoneStandingBox(kSampleStonePlateHalf, kSampleStonePlateTop, kStonePlateColour), kStonePlateColour));
        nodes.push_back(NodeRecord(stone));
        nodes.push_back(NodeRecord(plate));
    }
    NodeSpec gate;
    // The gate's box is centred on its node, unlike the stones' boxes, so the node is raised by
    // half the slab's height to put its foot on the floor.
    gate.matrix = NodeMatrix::At(kSampleStoneGate[0], kSampleStoneGateHalf[1], kSampleStoneGate[1]);
    gate.parent = holder;
    gate.nextSibling = Ref(class_ids::CNode, ui32Holder + 1);
    gate.firstRenderable = Ref(class_ids::CGeometry, ui32Geometry++);
    geometries.push_back(StoneGeometry(
        BoxGeometry(kSampleStoneGateHalf[0], kSampleStoneGateHalf[1], kSampleStoneGateHalf[2], 1.0f, "", kStoneGateColour),
        kStoneGateColour));
    nodes.push_back(NodeRecord(gate));
    AppendCreated(level, class_ids::CNode, nodes);
    AppendCreated(level, class_ids::CGeometry, geometries);

    // The plates' tops, listed in the common sector's collision cell.
    const uint32_t ui32Top = ClassOf(level, class_ids::CDynamicGround).B;
    std::vector<Record> tops;
    // Kept for two uses: the common sector's list just below and each stone's own ground slot
    // later.
    std::vector<int32_t> topRefs;
    for (uint32_t i = 0; i < kSampleStoneCount; ++i) {
        tops.push_back(DynamicGroundRecord(StoneTop(plateNode(i), kSampleStones[i])));
        topRefs.push_back(Ref(class_ids::CDynamicGround, ui32Top + i));
    }
    AppendCreated(level, class_ids::CDynamicGround, tops);
    AddSampleCommonGrounds(level, topRefs);

    // The pressed sound (a low chime) and the countdown's burst, heard between the stones.
    const float fMiddleX = 0.5f * (kSampleStones[0][0] + kSampleStones[kSampleStoneCount - 1][0]);
    const float fMiddleZ = 0.5f * (kSampleStones[0][1] + kSampleStones[kSampleStoneCount - 1][1]);
    SampleSoundPlace pressed;
    pressed.wave = kSampleChime;
    pressed.pitch = 0.5f;
    pressed.volume = 0.8f;
    pressed.position[0] = fMiddleX;
    pressed.position[2] = fMiddleZ;
    pressed.nearDistance = 4.0f;
    pressed.farDistance = 40.0f;
    pressed.limit = kSampleStoneCount;
    // Copies the place, volume and distances, so the burst differs in wave and pitch alone.
    SampleSoundPlace burst = pressed;
    burst.wave = kSampleNoise;
    burst.pitch = 1.0f;
    const int32_t i32Sounds = AddSampleSoundList(level, {pressed, burst});

    // The stones, the stone group and the gate's hook, members of a group of their own.
    const uint32_t ui32FirstStone = ClassOf(level, class_ids::CKHkPressionStone).B;
    // Stones, stone group and gate hook refer to each other, so their references are all fixed
    // before any of them is appended.
    auto stone = [ui32FirstStone](uint32_t i) { return Ref(class_ids::CKHkPressionStone, ui32FirstStone + i); };
    const int32_t i32StoneGroup = Ref(class_ids::CKHkPressionStoneGroup, ClassOf(level, class_ids::CKHkPressionStoneGroup).B);
    const int32_t i32GateHook = Ref(class_ids::CKHkDynamicObject, ClassOf(level, class_ids::CKHkDynamicObject).B);
    const int32_t i32Owner = Ref(class_ids::CKCommonBaseGroup, ClassOf(level, class_ids::CKCommonBaseGroup).B);
    // Has to run before the group's record is built, which needs the returned operand; its actions
    // already target the gate hook and the group by their coming indices.
    const int32_t i32Solved = AddStoneGateTrigger(level, i32GateHook, i32StoneGroup);

    std::vector<Record> stones;
    for (uint32_t i = 0; i < kSampleStoneCount; ++i) {
        PressionStoneSpec spec;
        spec.hook.flags = kStoneOptions;
        // Members are chained from stone to stone, then to the stone group and on to the gate's
        // hook; the owner enters the chain at stone 0.
        spec.hook.nextMember = spec.hook.nextInGroup = i + 1 < kSampleStoneCount ? stone(i + 1) : i32StoneGroup;
        spec.hook.owner = i32Owner;
        spec.hook.node = stoneNode(i);
        spec.plateNode = plateNode(i);
        spec.grounds = {topRefs[i], kNoRef, kNoRef};
        spec.sounds = i32Sounds;
        spec.pressedDepth = kSampleStoneDepth;
        spec.riseSpeed = kSampleStoneRiseSpeed;
        spec.sinkSpeed = kSampleStoneSinkSpeed;
        spec.pathSize = kSampleStonePathSize;
        spec.heroMask = kStoneHeroMask;
        stones.push_back(PressionStoneRecord(spec));
    }
    AppendCreated(level, class_ids::CKHkPressionStone, stones);

    PressionStoneGroupSpec group;
    group.hook.owner = i32Owner;
    group.hook.nextMember = group.hook.nextInGroup = i32GateHook;
    for (uint32_t i = 0; i < kSampleStoneCount; ++i) group.stones.push_back(stone(i));
    // Without a script there is no operand to raise, and the list stays empty.
    if (i32Solved != kNoRef) group.onSolved.refs = {i32Solved};
    group.mode = CKHkPressionStoneGroup::MODE_ESCORT;
    for (uint32_t i = 0; i < kSampleHeroCount; ++i) group.heroes.push_back(Ref(class_ids::CKHkY6Hero, i));
    AppendCreated(level, class_ids::CKHkPressionStoneGroup, {PressionStoneGroupRecord(group)});

    // Still until told to slide, straight up.
    DynamicObjectSpec gateHook;
    // The last member of the chain, so no next member is set.
    gateHook.hook.node = i32GateNode;
    gateHook.hook.owner = i32Owner;
    gateHook.slideAxis = {0.0f, 1.0f, 0.0f};
    gateHook.slideSpeed = kSampleStoneGateSpeed;
    // The same rise sizes the frame, so a change to it moves the lintel as well.
    gateHook.slideLength = kSampleStoneGateRise;
    // An unrotated 3 by 3 basis followed by the position, which must agree with the gate node's
    // matrix above.
    gateHook.base = {1, 0, 0, 0, 1, 0, 0, 0, 1, kSampleStoneGate[0], kSampleStoneGateHalf[1], kSampleStoneGate[1]};
    gateHook.alternate = gateHook.base;
    AppendCreated(level, class_ids::CKHkDynamicObject, {DynamicObjectRecord(gateHook)});

    // Read before AddLifeBundle adds the bundle, so no other bundle may be appended between here
    // and that call.
    const uint32_t ui32Bundle = ClassOf(level, class_ids::CKBundle).B;
    GroupSpec owner;
    owner.bundle = Ref(class_ids::CKBundle, ui32Bundle);
    owner.members = stone(0);
    AppendCreated(level, class_ids::CKCommonBaseGroup, {GroupFieldsRecord(owner)});
    AddLifeBundle(level, i32Owner, stone(0));
}

}  // namespace testdata
