/*
 * Writes into a level a crate, a raised floor between two plinths and a row of tiles that crumble
 * under the heroes' presses, with the heaps they leave and the script that brings them back.
 * AddSampleCrumbly runs the whole build in order: drawn nodes, grounds, volumes, script, quake,
 * zones, and last the contact pairs; the helpers above it each fill one kind of record. The parts
 * name one another by class and index, often before the named record is appended, so the order of
 * the appends and the order inside each list must agree with the refs worked out beforehand.
 */
#include "sample/content/level/SampleCrumbly.h"

#include <array>
#include <cmath>
#include <vector>

#include "cameras/CamerasClassIds.h"
#include "cameras/sectors/CKHkLaunchQuakeCamera.h"
#include "collision/volumes/CKBoundingVolume.h"
#include "puzzles/PuzzlesClassIds.h"
#include "puzzles/crumbly/CKCrumblyZoneCpnt.h"
#include "puzzles/crumbly/CKHkCrumblyZone.h"
#include "scripting/ScriptingClassIds.h"
#include "scripting/cinematics/CKCinematicScene.h"
#include "writers/cameras/BeaconRecords.h"
#include "writers/collision/CollisionRecords.h"
#include "writers/gameplay/LifeRecords.h"
#include "writers/gameplay/MotionRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "writers/graphics/SpawnRecords.h"
#include "writers/puzzles/CrumblyRecords.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/SampleBonuses.h"
#include "sample/content/level/SampleCollision.h"
#include "sample/content/level/SampleHeroes.h"
#include "sample/content/level/SampleNavigation.h"
#include "sample/content/level/SampleScriptJoin.h"
#include "writers/scripting/CinematicBlocRecords.h"
#include "writers/scripting/CinematicRecords.h"
#include "writers/scripting/ConditionRecords.h"
#include "writers/scripting/TriggerRecords.h"

namespace testdata {

namespace {

using Crumbly = CKHkCrumblyZone;

constexpr std::array<uint8_t, 4> kCrumblyStone = {150, 140, 120, 255};
constexpr std::array<uint8_t, 4> kCrumblyFloorColour = {190, 160, 110, 255};
constexpr std::array<uint8_t, 4> kCrumblyRubbleColour = {110, 95, 75, 255};
constexpr std::array<uint8_t, 4> kCrumblyTileColour = {210, 190, 140, 255};
// Squared, as maxDistanceSq takes it: 60 units, since 60 * 60 = 3600.
constexpr float kCrumblyDrawDistanceSq = 3600.0f;
// The tiles' thickness, and the heaps' half sizes (the floor's and the crate's, a tile's).
constexpr float kCrumblyTileHalfHeight = 0.03f;
// Each heap is centred at its own half height, so it rests on y = 0. The tiles' heaps don't use
// this value but half of kCrumblyTileHalfHeight: 0.015, so 0.03 tall against the tile's 0.06.
constexpr float kCrumblyRubbleHalfHeight = 0.06f;

// The pairs of each hero's press volume with each zone's volume, the zone listening to
// its side; they join the end of the inactive list.
void AddCrumblyPairs(LevelFileWriter& a_Level, const std::vector<int32_t>& a_Feet,
                     const std::vector<std::array<int32_t, 2>>& a_ZoneVolumes) {
    for (const auto& [i32Zone, i32Volume] : a_ZoneVolumes) {
        // One listener serves all of a zone's pairs. Only secondListener is set, because the
        // zone's volume is the second of each pair; the hero's side keeps the default.
        const uint16_t ui16Listener = AddSampleContactListener(a_Level, i32Zone);
        std::vector<ContactPairSpec> pairs;
        for (int32_t i32Feet : a_Feet) {
            ContactPairSpec pair;
            pair.first = i32Feet;
            pair.second = i32Volume;
            pair.secondListener = ui16Listener;
            pairs.push_back(pair);
        }
        AddSampleContactPairs(a_Level, pairs);
    }
}

// A flat top a_fTop over the floor, in the frame of its node at (x, y, z), with walls a
// step high round its foot: heroes walk up onto it from any side and off it again.
DynamicGroundSpec CrumblyTop(int32_t a_i32Node, const std::array<float, 3>& a_At, float a_fHalfX, float a_fHalfZ,
                             float a_fTop) {
    DynamicGroundSpec top;
    GroundSpec& ground = top.ground;
    // The mesh is in the node's frame, so world heights lose the node's y: foot is the plane y = 0
    // seen from the node. A plinth centred at half its height has its top at +a_fTop / 2 and its
    // foot at -a_fTop / 2.
    const float hx = a_fHalfX, hz = a_fHalfZ, y = a_fTop - a_At[1], foot = -a_At[1];
    ground.mesh.vertices = {{-hx, y, -hz}, {hx, y, -hz}, {hx, y, hz}, {-hx, y, hz},
                            {-hx, foot, -hz}, {hx, foot, -hz}, {hx, foot, hz}, {-hx, foot, hz}};
    // Wound so that both triangles face up: from corner 0, the edge to 3 runs along +z and the
    // edge to 1 along +x, and their cross product points to +y. Swapping two corners would turn
    // the top face down.
    ground.mesh.triangles = {{0, 3, 1}, {1, 3, 2}};
    // The walls use the foot vertices 4 to 7, in order 4-5, 5-6, 6-7 and 7-4, which makes them met
    // from outside: the first edge runs along +x at -hz and so faces -z. Their height is a_fTop at
    // both ends, which is also y - foot, the rise from these vertices to the top.
    for (uint16_t e = 0; e < 4; ++e)
        ground.heightWalls.push_back({uint16_t(4 + e), uint16_t(4 + (e + 1) % 4), a_fTop, a_fTop});
    ground.mesh.sector = Ref(class_ids::CKSector, 0);
    // High corner first, then the low one, here in world coordinates; link.localBox below keeps
    // the same order but in the node's frame. A change to the shape has to reach both.
    ground.mesh.box = {a_At[0] + hx, a_fTop, a_At[2] + hz, a_At[0] - hx, 0.0f, a_At[2] - hz};
    top.link.localBox = {hx, y, hz, -hx, foot, -hz};
    top.link.owner = a_i32Node;
    // The negated position takes world points into the node's frame. That is the full inverse only
    // because the nodes are placed by translation alone; a turned node would need its rotation
    // inverted here too.
    top.link.matrix.rows[3] = {-a_At[0], -a_At[1], -a_At[2]};
    return top;
}

// The position is the box's centre and hx, hy, hz are half sizes, so a box standing on the floor
// is given y = hy. The colour goes to the geometry and to the node alike.
HeldNode CrumblyBox(float x, float y, float z, float hx, float hy, float hz, std::array<uint8_t, 4> a_Colour) {
    HeldNode node;
    node.matrix = NodeMatrix::At(x, y, z);
    node.box = BoxGeometry(hx, hy, hz, 1.0f, "stone", a_Colour);
    node.colour = a_Colour;
    node.maxDistanceSq = kCrumblyDrawDistanceSq;
    return node;
}

// A box volume of the zone, at its place under the zone's node once the zone puts it there.
Record CrumblyVolume(int32_t a_i32Zone, float hx, float hy, float hz) {
    VolumeSpec volume;
    volume.flags = 0;
    // The radius of the sphere round the box, its half diagonal, so that the sphere holds all
    // eight corners. No position is stored here: the offset in the zone's own volumes list gives
    // it.
    volume.radius = std::sqrt(hx * hx + hy * hy + hz * hz);
    volume.owner = a_i32Zone;
    volume.shape = {hx, hy, hz};
    return VolumeRecord(volume);
}

// A one-shot scene that waits the seconds, then raises the operand: the script's delay.
int32_t AddCrumblyDelay(LevelFileWriter& a_Level, float a_fSeconds, int32_t a_i32Operand) {
    // The scene, its doors and its blocs name one another, so all five refs are worked out before
    // a record is appended. No other record of these classes may be appended until this function
    // has added its own.
    const int32_t i32Scene = Ref(class_ids::CKCinematicScene, ClassOf(a_Level, class_ids::CKCinematicScene).B);
    const int32_t i32Start = Ref(class_ids::CKStartDoor, ClassOf(a_Level, class_ids::CKStartDoor).B);
    const int32_t i32End = Ref(class_ids::CKEndDoor, ClassOf(a_Level, class_ids::CKEndDoor).B);
    const int32_t i32Pause = Ref(class_ids::CKPauseCinematicBloc, ClassOf(a_Level, class_ids::CKPauseCinematicBloc).B);
    const int32_t i32Signal =
        Ref(class_ids::CKStartEventCinematicBloc, ClassOf(a_Level, class_ids::CKStartEventCinematicBloc).B);
    // A straight chain: start door, pause, signal, end door. The signal is reached once the pause
    // has lasted a_fSeconds.
    SampleSceneGraph graph;
    graph.Link(i32Start, {i32Pause});
    graph.Link(i32Pause, {i32Signal});
    graph.Link(i32Signal, {i32End});
    PauseBlocSpec pause;
    pause.head = graph.Head(i32Pause, i32Scene);
    pause.duration = a_fSeconds;
    AppendCreated(a_Level, class_ids::CKPauseCinematicBloc, {PauseBlocRecord(pause)});
    StartEventBlocSpec signal;
    signal.head = graph.Head(i32Signal, i32Scene);
    signal.events = RefList({a_i32Operand});
    AppendCreated(a_Level, class_ids::CKStartEventCinematicBloc, {StartEventBlocRecord(signal)});
    AppendCreated(a_Level, class_ids::CKStartDoor, {CinematicDoorRecord(graph.Door(i32Start, i32Scene))});
    CinematicDoorSpec end = graph.Door(i32End, i32Scene);
    // Assigned, not added: this replaces whatever flags graph.Door gave, so both bits have to be
    // named.
    end.flags = kNodeUpdated | kNodeSceneEnd;
    AppendCreated(a_Level, class_ids::CKEndDoor, {CinematicDoorRecord(end)});
    CinematicSceneSpec scene;
    scene.links = graph.Links();
    scene.startDoor = i32Start;
    AppendCreated(a_Level, class_ids::CKCinematicScene, {CinematicSceneRecord(scene)});
    SampleScriptJoin joined;
    joined.scenes = {i32Scene};
    JoinSampleScript(a_Level, joined);
    return i32Scene;
}

TriggerActionSpec CrumblyMessage(int32_t a_i32Target, uint16_t a_ui16Message) {
    TriggerActionSpec action;
    action.target = a_i32Target;
    action.message = a_ui16Message;
    action.paramType = 4;  // no value
    return action;
}

}  // namespace

// The level must already hold the crate's node at a_ui32CrateNode, its model in the node right
// after it, and quake updater 0, on which the crate shakes. The script, the view's quake and the
// heroes' pairs are added only where the level has what they need.
void AddSampleCrumbly(LevelFileWriter& level, uint32_t a_ui32CrateNode) {
    constexpr uint32_t kZones = kSampleCrumblyFirstTile + kSampleCrumblyTileCount;
    const uint32_t ui32FirstZone = ClassOf(level, class_ids::CKHkCrumblyZone).B;
    const int32_t i32AnimatedTile = Ref(class_ids::CKHkCrumblyZoneAnimated, ClassOf(level, class_ids::CKHkCrumblyZoneAnimated).B);
    // The last tile is the animated kind.
    auto zone = [&](uint32_t i) {
        // The animated tile is of another class with its own indices. As it comes last, zones 0 to
        // kZones - 2 stay consecutive from ui32FirstZone, the order in which the zones list is
        // filled below.
        return i + 1 == kZones ? i32AnimatedTile : Ref(class_ids::CKHkCrumblyZone, ui32FirstZone + i);
    };
    const int32_t i32Cpnt = Ref(class_ids::CKCrumblyZoneCpnt, ClassOf(level, class_ids::CKCrumblyZoneCpnt).B);
    AppendCreated(level, class_ids::CKCrumblyZoneCpnt, {CrumblyCpntRecord({})});
    AddSampleMecaComponent(level, i32Cpnt);

    // The drawn pieces under a holder of their own: the crate's heap, the floor, its heap,
    // the plinths, then each tile and its heap.
    const float fFloorX = kSampleCrumblyFloor[0], fFloorZ = kSampleCrumblyFloor[1];
    // The slab is 0.1 thick and centred 0.05 under the floor's top, so its upper face lies level
    // with the plinths' tops.
    const float fSlabHalf = 0.05f, fSlabY = kSampleCrumblyFloorTop - fSlabHalf;
    const float hx = kSampleCrumblyFloorHalf[0], hz = kSampleCrumblyFloorHalf[1], ph = kSampleCrumblyPlinthHalf;
    // Both the plinths' centre height and their half height, so they reach from y = 0 to
    // kSampleCrumblyFloorTop.
    const float fPlinthY = 0.5f * kSampleCrumblyFloorTop;
    // The order is fixed: node() below picks these by position. The plinths' centres lie hx + ph
    // from the floor's, so their inner faces touch the slab's edges without overlapping it.
    std::vector<HeldNode> nodes = {
        CrumblyBox(kSampleCrateAt[0], kCrumblyRubbleHalfHeight, kSampleCrateAt[1], kSampleCrateHalf + 0.1f,
                   kCrumblyRubbleHalfHeight, kSampleCrateHalf + 0.1f, kCrumblyRubbleColour),
        CrumblyBox(fFloorX, fSlabY, fFloorZ, hx, fSlabHalf, hz, kCrumblyFloorColour),
        CrumblyBox(fFloorX, kCrumblyRubbleHalfHeight, fFloorZ, hx - 0.1f, kCrumblyRubbleHalfHeight, hz - 0.1f,
                   kCrumblyRubbleColour),
        CrumblyBox(fFloorX - hx - ph, fPlinthY, fFloorZ, ph, fPlinthY, hz, kCrumblyStone),
        CrumblyBox(fFloorX + hx + ph, fPlinthY, fFloorZ, ph, fPlinthY, hz, kCrumblyStone)};
    for (const float (&tile)[2] : kSampleCrumblyTiles) {
        nodes.push_back(CrumblyBox(tile[0], kCrumblyTileHalfHeight, tile[1], kSampleCrumblyTileHalf,
                                   kCrumblyTileHalfHeight, kSampleCrumblyTileHalf, kCrumblyTileColour));
        nodes.push_back(CrumblyBox(tile[0], 0.5f * kCrumblyTileHalfHeight, tile[1], kSampleCrumblyTileHalf - 0.1f,
                                   0.5f * kCrumblyTileHalfHeight, kSampleCrumblyTileHalf - 0.1f, kCrumblyRubbleColour));
    }
    const uint32_t ui32Holder = AddHeldNodes(level, nodes);
    // The held nodes follow their holder directly, hence the 1: node(0) is the first entry of the
    // list.
    auto node = [ui32Holder](uint32_t i) { return Ref(class_ids::CNode, ui32Holder + 1 + i); };
    const int32_t i32CrateHeap = node(0), i32Slab = node(1), i32FloorHeap = node(2);
    // Five nodes come before the tiles and each tile adds two, itself and then its heap: tile 1 is
    // node 7 and its heap node 8. A piece added before the tiles moves both formulas.
    auto tileNode = [&](uint32_t t) { return node(5 + 2 * t); };
    auto tileHeap = [&](uint32_t t) { return node(6 + 2 * t); };

    // The grounds: the floor's top, and the plinths'.
    const uint32_t ui32Ground = ClassOf(level, class_ids::CDynamicGround).B;
    AppendCreated(level, class_ids::CDynamicGround,
                  {DynamicGroundRecord(CrumblyTop(i32Slab, {fFloorX, fSlabY, fFloorZ}, hx, hz, kSampleCrumblyFloorTop)),
                   DynamicGroundRecord(CrumblyTop(node(3), {fFloorX - hx - ph, fPlinthY, fFloorZ}, ph, hz,
                                                  kSampleCrumblyFloorTop)),
                   DynamicGroundRecord(CrumblyTop(node(4), {fFloorX + hx + ph, fPlinthY, fFloorZ}, ph, hz,
                                                  kSampleCrumblyFloorTop))});
    // The floor zone names this ground as its intactGround. The plinths' two grounds belong to no
    // zone.
    const int32_t i32FloorGround = Ref(class_ids::CDynamicGround, ui32Ground);
    AddSampleCommonGrounds(level, {i32FloorGround, Ref(class_ids::CDynamicGround, ui32Ground + 1),
                                   Ref(class_ids::CDynamicGround, ui32Ground + 2)});

    // Each zone's volume: the crate's round the crate, the floor's over its top, each tile's
    // over the tile.
    const uint32_t ui32FirstVolume = ClassOf(level, class_ids::CKAABB).B;
    // Volume i must belong to zone i: the crate first, the floor second, then the tiles. Both the
    // zones' specs and the contact pairs rely on the shared index. The crate's volume reaches 0.05
    // past its sides but no higher than the crate.
    std::vector<Record> volumes = {
        CrumblyVolume(zone(kSampleCrumblyCrate), kSampleCrateHalf + 0.05f, kSampleCrateHalf, kSampleCrateHalf + 0.05f),
        CrumblyVolume(zone(kSampleCrumblyFloorZone), hx, 0.15f, hz)};
    for (uint32_t t = 0; t < kSampleCrumblyTileCount; ++t)
        volumes.push_back(CrumblyVolume(zone(kSampleCrumblyFirstTile + t), kSampleCrumblyTileHalf, 0.13f,
                                        kSampleCrumblyTileHalf));
    AppendCreated(level, class_ids::CKAABB, volumes);
    auto volume = [ui32FirstVolume](uint32_t i) { return Ref(class_ids::CKAABB, ui32FirstVolume + i); };

    // The script: the crate's shakes start the view's quake, and every crumbling starts the
    // wait after which the component restores whatever crumbled.
    const bool bScript = ClassOf(level, class_ids::CKTriggerDomain).B > 0;
    int32_t i32Crumbled = kNoRef, i32Shaken = kNoRef;
    if (bScript) {
        // Built from the end backwards, as each step needs the ref of the one it starts: crumbling
        // plays the wait, and the wait raises the trigger that sends the restore message.
        const int32_t i32Back = AddSampleEventTrigger(level, {CrumblyMessage(i32Cpnt, CKCrumblyZoneCpnt::kMsgRestoreAll)});
        const int32_t i32Wait = AddCrumblyDelay(level, kSampleCrumblyReturn, i32Back);
        i32Crumbled = AddSampleEventTrigger(level, {CrumblyMessage(i32Wait, CKCinematicScene::kMsgPlay)}, kZones);
        if (ClassOf(level, class_ids::CKQuakeCameraLauncher).B > 0) {
            const int32_t i32Quake =
                Ref(class_ids::CKHkLaunchQuakeCamera, ClassOf(level, class_ids::CKHkLaunchQuakeCamera).B);
            LaunchQuakeHookSpec quake;
            quake.launcher = Ref(class_ids::CKQuakeCameraLauncher, 0);
            AppendCreated(level, class_ids::CKHkLaunchQuakeCamera, {LaunchQuakeHookRecord(quake)});
            i32Shaken = AddSampleEventTrigger(level, {CrumblyMessage(i32Quake, CKHkLaunchQuakeCamera::kMsgLaunch)});
        }
    }

    // The floor's quake: a bounce and a sway across the landing that die away.
    const uint32_t ui32Curve = ClassOf(level, class_ids::CKSinCurve2DCpnt).B;
    // The last list of keys falls from 1 to 0, which makes the motion die away. The curve and the
    // quake record below take the same kSampleCrumblyFloorShake, so they have to change together.
    AppendCreated(level, class_ids::CKSinCurve2DCpnt,
                  {SinCurveRecord(SinCurveSpec(kSampleCrumblyFloorShake, 7.0f, 0.06f, {{0.0f, 1.0f}},
                                               {{0.0f, 1.0f}, {1.0f, 0.0f}}))});
    QuakeChannelSpec bounce;
    bounce.curve = Ref(class_ids::CKSinCurve2DCpnt, ui32Curve);
    bounce.mask = 0x3;  // outputs 0 and 1: along the base's right and up axes
    bounce.weights = {1, 0, 0, 0};
    // The floor zone does not name the quake itself: it names the updater, which refers to the
    // quake, whose channel refers to the curve.
    const int32_t i32Quake = Ref(class_ids::CKQuakeCpnt, ClassOf(level, class_ids::CKQuakeCpnt).B);
    AppendCreated(level, class_ids::CKQuakeCpnt, {QuakeRecord(kSampleCrumblyFloorShake, {bounce})});
    const int32_t i32FloorQuake = Ref(class_ids::CKQuakeCpntUpdater, ClassOf(level, class_ids::CKQuakeCpntUpdater).B);
    AppendCreated(level, class_ids::CKQuakeCpntUpdater, {QuakeUpdaterRecord(i32Quake)});

    // The zones, run by a group of their own. Every hero's press takes a life.
    const int32_t i32Group = Ref(class_ids::CKCommonBaseGroup, ClassOf(level, class_ids::CKCommonBaseGroup).B);
    // What all zones share; the callers then set life, shake and offsets. The first node is the
    // one the zone's hook works on, the second its intact model: two different nodes for the
    // crate, the same one for the floor and the tiles.
    auto base = [&](uint32_t i, int32_t a_i32Node, int32_t a_i32Model, int32_t a_i32Heap, uint32_t a_ui32Volume) {
        CrumblyZoneSpec spec;
        spec.hook.owner = i32Group;
        spec.hook.node = a_i32Node;
        // Both chains run through the zones in index order, the last ending with kNoRef. The
        // group's members start at zone(0), so a zone left out of the chain would not be reached
        // from there.
        spec.hook.nextMember = spec.hook.nextInGroup = i + 1 < kZones ? zone(i + 1) : kNoRef;
        spec.intactModel = a_i32Model;
        spec.crumbledModel = a_i32Heap;
        spec.cpnt = i32Cpnt;
        spec.navigationNode = kSampleNavWest;
        spec.pressMask = spec.touchMask = ~0u;
        spec.pressDamage = 1;
        if (i32Crumbled != kNoRef) spec.onCrumbled.refs = {i32Crumbled};
        spec.volumes = {{volume(a_ui32Volume), {0.0f, 0.0f, 0.0f}}};
        return spec;
    };
    // The crate shakes on its quake (the sway and rock of AddSampleCollision) and the view
    // with it.
    CrumblyZoneSpec crate = base(kSampleCrumblyCrate, Ref(class_ids::CNode, a_ui32CrateNode),
                                 Ref(class_ids::CNode, a_ui32CrateNode + 1), i32CrateHeap, 0);
    crate.life = kSampleCrateLife;
    crate.shakeUpdater = Ref(class_ids::CKQuakeCpntUpdater, 0);
    if (i32Shaken != kNoRef) crate.onShaken.refs = {i32Shaken};
    CrumblyZoneSpec floor = base(kSampleCrumblyFloorZone, i32Slab, i32Slab, i32FloorHeap, 1);
    floor.life = kSampleCrumblyFloorLife;
    floor.intactGround = i32FloorGround;
    floor.options = Crumbly::kOptBlockCrumbled;
    floor.shakeUpdater = i32FloorQuake;
    // Counted from the slab's centre: with a half height of 0.15 the volume spans 0 to 0.3 above
    // it, and as the top is 0.05 above the centre, it ends 0.25 over the floor.
    floor.volumes[0].offset = {0.0f, 0.15f, 0.0f};
    std::vector<Record> zones = {CrumblyZoneRecord(crate), CrumblyZoneRecord(floor)};
    Record animatedTile;
    for (uint32_t t = 0; t < kSampleCrumblyTileCount; ++t) {
        const uint32_t i = kSampleCrumblyFirstTile + t;
        CrumblyZoneSpec tile = base(i, tileNode(t), tileNode(t), tileHeap(t), i);
        tile.life = kSampleCrumblyTileLife;
        // Shakes and restores spread along the row; each links to the next, the last back
        // to the first.
        tile.options = Crumbly::kOptLinkShake | Crumbly::kOptLinkRebuild | (Crumbly::AXES_Y << Crumbly::kOptAxesShift);
        // Going through zone() matters here: the link to the last tile has to name the animated
        // class.
        tile.linked = {zone(kSampleCrumblyFirstTile + (t + 1) % kSampleCrumblyTileCount)};
        // The tiles have no shakeUpdater, unlike the crate and the floor; their shake is given by
        // these three values.
        tile.shakeAmplitude = 0.06f;
        tile.shakeDuration = 0.4f;
        tile.shakeSpeed = 1.0f;
        // The tile's node is at y = 0.03, so the volume's centre is at 0.13. With a half height of
        // 0.13 it reaches from the floor to 0.26, which is 0.2 above the tile's top.
        tile.volumes[0].offset = {0.0f, 0.1f, 0.0f};
        // The last tile is kept out of the zones list, since it is written as a record of the
        // animated class. The list then holds kZones - 1 records, as zone() expects.
        if (t + 1 < kSampleCrumblyTileCount)
            zones.push_back(CrumblyZoneRecord(tile));
        else
            animatedTile = AnimatedCrumblyZoneRecord(tile, kNoRef, 1.0f);
    }
    AppendCreated(level, class_ids::CKHkCrumblyZone, zones);
    AppendCreated(level, class_ids::CKHkCrumblyZoneAnimated, {animatedTile});
    GroupSpec group;
    // Names the bundle that AddLifeBundle adds below, so no other bundle may be appended in
    // between.
    group.bundle = Ref(class_ids::CKBundle, ClassOf(level, class_ids::CKBundle).B);
    group.members = zone(0);
    AppendCreated(level, class_ids::CKCommonBaseGroup, {GroupFieldsRecord(group)});
    AddLifeBundle(level, i32Group, zone(0));

    // The heroes' press volumes (AddSampleHeroes) meet the zones' volumes.
    if (ClassOf(level, class_ids::CKHkY6Hero).records.size() < kSampleHeroCount) return;
    // Reached only when the level holds at least kSampleHeroCount heroes; otherwise the zones are
    // written without pairs to any hero's press volume.
    std::vector<int32_t> feetRefs;
    for (uint32_t h = 0; h < kSampleHeroCount; ++h) feetRefs.push_back(Ref(class_ids::CKBoundingSphere, kSampleHeroFeet + h));
    std::vector<std::array<int32_t, 2>> zoneVolumes;
    // Pairs by equal index, which holds because the volumes were appended in zone order. Each hero
    // is then paired with each zone: two heroes and five zones would make ten pairs.
    for (uint32_t i = 0; i < kZones; ++i) zoneVolumes.push_back({zone(i), volume(i)});
    AddCrumblyPairs(level, feetRefs, zoneVolumes);
}

}  // namespace testdata
