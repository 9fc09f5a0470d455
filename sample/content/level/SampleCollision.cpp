#include "sample/content/level/SampleCollision.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "sample/runtime/SampleClassIds.h"
#include "gameplay/motion/CKHkDynamicObject.h"
#include "writers/collision/CollisionRecords.h"
#include "writers/gameplay/DynamicObjectRecords.h"
#include "writers/core/EngineRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "sample/content/level/LevelClassRefs.h"
#include "writers/gameplay/MotionRecords.h"
#include "sample/content/graphics/SampleLevel.h"
#include "writers/graphics/SpawnRecords.h"
#include "sample/content/level/SampleCourse.h"

namespace testdata {

namespace {

// Two upward-facing triangles over the rectangle [x0, x1] x [z0, z1] at height y, on four
// new vertices: (x0, z0), (x1, z0), (x1, z1), (x0, z1).
void AddQuad(GroundSpec& a_Ground, float x0, float z0, float x1, float z1, float y) {
    const uint16_t v = static_cast<uint16_t>(a_Ground.mesh.vertices.size());
    a_Ground.mesh.vertices.insert(a_Ground.mesh.vertices.end(), {{x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}});
    a_Ground.mesh.triangles.push_back({v, uint16_t(v + 3), uint16_t(v + 1)});
    a_Ground.mesh.triangles.push_back({uint16_t(v + 1), uint16_t(v + 3), uint16_t(v + 2)});
}

// The free edge from vertex a to vertex b, open for |z| <= a_fOpening (when not 0) on two new
// vertices: the edge runs along z.
void AddSide(GroundSpec& a_Ground, uint16_t a, uint16_t b, float a_fOpening) {
    if (a_fOpening <= 0.0f) {
        a_Ground.freeEdges.push_back({a, b});
        return;
    }
    const std::array<float, 3> from = a_Ground.mesh.vertices[a];
    const float fNear = from[2] < 0.0f ? -a_fOpening : a_fOpening;
    const uint16_t v = static_cast<uint16_t>(a_Ground.mesh.vertices.size());
    a_Ground.mesh.vertices.insert(a_Ground.mesh.vertices.end(), {{from[0], 0.0f, fNear}, {from[0], 0.0f, -fNear}});
    a_Ground.freeEdges.push_back({a, v});
    a_Ground.freeEdges.push_back({uint16_t(v + 1), b});
}

// A floor with free edges round its border, open for |z| <= a_fWest and a_fEast (when not
// 0) in its west and east sides. The edges run so that their walls face inward: a body on
// the floor meets them from inside.
GroundSpec Floor(float a_fCentreX, float a_fHalf, int32_t a_i32Sector, float a_fWest = 0.0f, float a_fEast = 0.0f) {
    GroundSpec ground;
    AddQuad(ground, a_fCentreX - a_fHalf, -a_fHalf, a_fCentreX + a_fHalf, a_fHalf, 0.0f);
    // Corners 0 (-x, -z), 1 (+x, -z), 2 (+x, +z), 3 (-x, +z): 1 -> 0 -> 3 -> 2 -> 1.
    ground.freeEdges = {{1, 0}, {3, 2}};
    AddSide(ground, 0, 3, a_fWest);
    AddSide(ground, 2, 1, a_fEast);
    ground.mesh.sector = a_i32Sector;
    return ground;
}

// The arena floor, open to the causeway in the east wall, with height walls round each
// stone column, facing outward.
GroundSpec ArenaGround() {
    GroundSpec ground = Floor(0.0f, kSampleArenaInner, Ref(class_ids::CKSector, 0), 0.0f, kSampleArenaDoorHalf);
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f}) {
            const float cx = sx * kSampleColumnAt, cz = sz * kSampleColumnAt, h = kSampleColumnHalf;
            const uint16_t v = static_cast<uint16_t>(ground.mesh.vertices.size());
            ground.mesh.vertices.insert(ground.mesh.vertices.end(),
                                        {{cx - h, 0, cz - h}, {cx + h, 0, cz - h}, {cx + h, 0, cz + h}, {cx - h, 0, cz + h}});
            for (uint16_t e = 0; e < 4; ++e)
                ground.heightWalls.push_back(
                    {uint16_t(v + e), uint16_t(v + (e + 1) % 4), kSampleColumnHeight, kSampleColumnHeight});
        }
    return ground;
}

// The platform's top in its node's frame, with free edges round it like a floor's. The
// record's matrix is the inverse of the node's at the start of the line; its world box is
// the top's there.
DynamicGroundSpec PlatformGround(int32_t a_i32Node) {
    DynamicGroundSpec platform;
    const float hx = kSamplePlatformHalf[0], top = kSamplePlatformHalf[1], hz = kSamplePlatformHalf[2];
    AddQuad(platform.ground, -hx, -hz, hx, hz, top);
    platform.ground.freeEdges = {{1, 0}, {0, 3}, {3, 2}, {2, 1}};
    platform.ground.mesh.sector = Ref(class_ids::CKSector, 0);
    const float* at = kSamplePlatformStart;
    platform.ground.mesh.box = {at[0] + hx, at[1] + top, at[2] + hz, at[0] - hx, at[1] + top, at[2] - hz};
    platform.link.localBox = {hx, top, hz, -hx, top, -hz};
    platform.link.owner = a_i32Node;
    platform.link.matrix.rows[3] = {-at[0], -at[1], -at[2]};
    return platform;
}

// The platform's, then one in each streamed sector.
constexpr uint32_t kShuttles = 1 + kSampleStreamedSectors;

// The contact pass's record keeps its spec where later pieces can add pairs to it; the
// pairs are linked, all in the inactive list, when it is written.
struct ContactPassOf {
    std::shared_ptr<ContactPassSpec> spec;
    void operator()(ByteWriter& out) const {
        ContactPassSpec pass = *spec;
        for (size_t p = 0; p + 1 < pass.pairs.size(); ++p) pass.pairs[p].next = static_cast<uint16_t>(p + 1);
        if (!pass.pairs.empty()) pass.inactive = 0;
        ContactPassRecord(pass)(out);
    }
};

ContactPassOf& SampleContactPass(LevelFileWriter& level) {
    LevelFileWriter::ClassSpec& service = ClassOf(level, class_ids::CKSrvCollision);
    if (!service.records.empty())
        if (auto* pRecord = service.records[0].target<ContactPassOf>()) return *pRecord;
    service.Existing(1).records = {ContactPassOf{std::make_shared<ContactPassSpec>(PoolContactPass())}};
    return *service.records[0].target<ContactPassOf>();
}

// The mechanism group's record keeps its components where later pieces can add to them.
struct MecaGroupOf {
    GroupSpec group;
    std::shared_ptr<std::vector<int32_t>> components;
    void operator()(ByteWriter& out) const { MecaGroupRecord(group, *components)(out); }
};

}  // namespace

void AddSampleMecaComponent(LevelFileWriter& a_Level, int32_t a_i32Cpnt) {
    LevelFileWriter::ClassSpec& groups = ClassOf(a_Level, class_ids::CKGrpY6Meca);
    // The group comes with the collision's mechanisms (its bundle and shuttles): none, no
    // place for the component.
    MecaGroupOf* pGroup = groups.records.empty() ? nullptr : groups.records[0].target<MecaGroupOf>();
    if (!pGroup) std::abort();
    pGroup->components->push_back(a_i32Cpnt);
}

void AddSampleContactPairs(LevelFileWriter& a_Level, const std::vector<ContactPairSpec>& a_Pairs) {
    std::vector<ContactPairSpec>& pairs = SampleContactPass(a_Level).spec->pairs;
    pairs.insert(pairs.end(), a_Pairs.begin(), a_Pairs.end());
}

uint16_t AddSampleContactListener(LevelFileWriter& a_Level, int32_t a_i32Listener) {
    std::vector<int32_t>& listeners = SampleContactPass(a_Level).spec->listeners;
    listeners.push_back(a_i32Listener);
    return static_cast<uint16_t>(listeners.size() - 1);
}

void AddSampleCommonGrounds(LevelFileWriter& a_Level, const std::vector<int32_t>& a_Grounds) {
    LevelFileWriter::ClassSpec& klusters = ClassOf(a_Level, class_ids::CKMeshKluster);
    if (klusters.records.empty()) std::abort();
    const Record before = klusters.records[0];
    // The cell's record: its box (6 floats), three 16-bit counts, the three lists, the next
    // cell; the grounds go at the end of the first list.
    klusters.records[0] = [before, a_Grounds](ByteWriter& out) {
        ByteWriter old;
        before(old);
        constexpr size_t kCounts = 24;
        if (old.bytes.size() < kCounts + 6) std::abort();
        const uint16_t ui16First = uint16_t(old.bytes[kCounts] | (old.bytes[kCounts + 1] << 8));
        const size_t insertAt = kCounts + 6 + 4 * size_t(ui16First);
        const uint16_t ui16Now = uint16_t(ui16First + a_Grounds.size());
        old.bytes[kCounts] = uint8_t(ui16Now & 0xFF);
        old.bytes[kCounts + 1] = uint8_t(ui16Now >> 8);
        ByteWriter added;
        for (int32_t ground : a_Grounds) added.Ref(ground);
        old.bytes.insert(old.bytes.begin() + std::ptrdiff_t(insertAt), added.bytes.begin(), added.bytes.end());
        out.bytes.insert(out.bytes.end(), old.bytes.begin(), old.bytes.end());
    };
}

Record ShuttleRecord(const ShuttleSpec& a_Spec) {
    Record hookRecord = HookRecord(a_Spec.hook);
    return [a_Spec, hookRecord](ByteWriter& out) {
        hookRecord(out);
        for (float f : a_Spec.start) out.F32(f);
        for (float f : a_Spec.end) out.F32(f);
        out.F32(a_Spec.period).Ref(a_Spec.ground);
    };
}

uint32_t AddSampleCollision(LevelFileWriter& level) {
    // The hooks move first, then the collision service runs its pass, then the services
    // listed so far.
    LevelFileWriter::ClassSpec& services = ClassOf(level, class_ids::CKServiceManager);
    std::vector<int32_t> listed = {Ref(class_ids::CKServiceLife, 0), Ref(class_ids::CKSrvCollision, 0)};
    if (!services.records.empty())
        for (int32_t i32Ref : ServiceListRefs(services.records[0])) listed.push_back(i32Ref);
    services.Existing(1).records = {ServiceListRecord(listed)};
    // The collision service's level record is that of its contact pass: no groups,
    // listeners or pairs, its fifty spheres free in their slots. The level carries the
    // spheres' own records, as the service's.
    ClassOf(level, class_ids::CKSrvCollision).records.clear();
    SampleContactPass(level);
    std::vector<Record> spheres;
    for (uint32_t i = 0; i < 50; ++i) {
        VolumeSpec sphere;
        sphere.flags = 0;
        sphere.radius = 0.5f;
        spheres.push_back(VolumeRecord(sphere));
    }
    ClassOf(level, class_ids::CKDynBSphereProjectile).Existing(50).records = spheres;

    // The nodes: the platform's slab, then one bare node per streamed sector's shuttle,
    // all hung first under the scene root.
    const uint32_t firstNode = ClassOf(level, class_ids::CNode).B;
    const uint32_t slabGeometry = ClassOf(level, class_ids::CGeometry).B;
    std::vector<Record> nodes;
    for (uint32_t i = 0; i < kShuttles; ++i) {
        NodeSpec node;
        const float* at = kSamplePlatformStart;
        const float sectorAt[3] = {100.0f * float(i), 1.0f, 0.0f};
        if (i > 0) at = sectorAt;
        node.matrix = NodeMatrix::At(at[0], at[1], at[2]);
        node.parent = Ref(class_ids::CSGRootNode, 0);
        // The last shuttle's node leads on to the crate's.
        node.nextSibling = Ref(class_ids::CNode, firstNode + i + 1);
        if (i == 0) node.firstRenderable = Ref(class_ids::CGeometry, slabGeometry);
        nodes.push_back(NodeRecord(node));
    }
    // The crate: its place, then the inner node that shakes, which carries the box.
    const uint32_t crateNode = firstNode + kShuttles;
    // The course's drawn pieces come after the post's nodes.
    const uint32_t ui32CourseNode = crateNode + 4;
    NodeSpec crate;
    crate.matrix = NodeMatrix::At(kSampleCrateAt[0], kSampleCrateHalf, kSampleCrateAt[1]);
    crate.parent = Ref(class_ids::CSGRootNode, 0);
    crate.nextSibling = Ref(class_ids::CNode, crateNode + 2);
    crate.firstChild = Ref(class_ids::CNode, crateNode + 1);
    nodes.push_back(NodeRecord(crate));
    NodeSpec crateInner;
    crateInner.parent = Ref(class_ids::CNode, crateNode);
    crateInner.firstRenderable = Ref(class_ids::CGeometry, slabGeometry + 1);
    nodes.push_back(NodeRecord(crateInner));
    // The sliding post: the node a dynamic object hook moves and turns, and under it the
    // one that carries the box (the game manager takes drawn nodes right under the scene
    // root for props standing still).
    NodeSpec post;
    post.matrix = NodeMatrix::At(kSamplePostAt[0], kSamplePostHalf[1], kSamplePostAt[1]);
    post.parent = Ref(class_ids::CSGRootNode, 0);
    post.nextSibling = Ref(class_ids::CNode, ui32CourseNode);
    post.firstChild = Ref(class_ids::CNode, crateNode + 3);
    nodes.push_back(NodeRecord(post));
    NodeSpec postInner;
    postInner.parent = Ref(class_ids::CNode, crateNode + 2);
    postInner.firstRenderable = Ref(class_ids::CGeometry, slabGeometry + 2);
    nodes.push_back(NodeRecord(postInner));
    AppendCreated(level, class_ids::CNode, nodes);
    NodeSpec rootA;
    rootA.firstChild = Ref(class_ids::CNode, firstNode);
    ClassOf(level, class_ids::CSGRootNode).records[0] = BranchRecord(rootA);
    GeometrySpec slab;
    slab.lightSet = Ref(class_ids::CLightSet, kSampleCastLightSet);
    slab.flags = 5u;
    slab.atomic = StandaloneAtomic(BoxGeometry(kSamplePlatformHalf[0], kSamplePlatformHalf[1], kSamplePlatformHalf[2],
                                               2, "stone", {190, 170, 255, 255}));
    GeometrySpec crateBox;
    crateBox.lightSet = Ref(class_ids::CLightSet, kSampleCastLightSet);
    crateBox.flags = 5u;
    crateBox.atomic = StandaloneAtomic(
        BoxGeometry(kSampleCrateHalf, kSampleCrateHalf, kSampleCrateHalf, 1, "stone", {230, 170, 90, 255}));
    GeometrySpec postBox;
    postBox.lightSet = Ref(class_ids::CLightSet, kSampleCastLightSet);
    postBox.flags = 5u;
    postBox.atomic = StandaloneAtomic(
        BoxGeometry(kSamplePostHalf[0], kSamplePostHalf[1], kSamplePostHalf[2], 1, "stone", {120, 200, 140, 255}));
    AppendCreated(level, class_ids::CGeometry,
                  {GeometryRecord(slab), GeometryRecord(crateBox), GeometryRecord(postBox)});
    if (AddSampleCourseScene(level, Ref(class_ids::CNode, 0)) != ui32CourseNode) std::abort();

    // The grounds: the arena's and the course's with the level (instances 0 to
    // kSampleCourseGrounds), each streamed sector's with its sector file; the platform's
    // moves with its node. The common sector's cluster lists all but the sectors'.
    std::vector<Record> grounds = {GroundRecord(ArenaGround())};
    std::vector<int32_t> commonGrounds = {Ref(class_ids::CGround, 0)};
    for (const GroundSpec& course : SampleCourseGrounds()) {
        commonGrounds.push_back(Ref(class_ids::CGround, static_cast<uint32_t>(grounds.size())));
        grounds.push_back(GroundRecord(course));
    }
    // The sectors' floors are numbered after them.
    if (grounds.size() != 1 + kSampleCourseGrounds) std::abort();
    commonGrounds.push_back(Ref(class_ids::CDynamicGround, 0));
    const uint16_t ui16LevelGrounds = static_cast<uint16_t>(grounds.size());
    ClassOf(level, class_ids::CGround).Created(ui16LevelGrounds + kSampleStreamedSectors, ui16LevelGrounds).records =
        grounds;
    ClassOf(level, class_ids::CDynamicGround).Created(1, 1).records = {
        DynamicGroundRecord(PlatformGround(Ref(class_ids::CNode, firstNode)))};
    ClassOf(level, class_ids::CKMeshKluster).records[0] =
        MeshKlusterRecord(SampleCommonSectorBox(), commonGrounds, {}, {}, kNoRef);

    // The shuttles: the platform's in the common sector, one in each streamed sector. One
    // bundle runs them all, owned by the mechanism group whose registry they join.
    std::vector<Record> shuttles;
    for (uint32_t i = 0; i < kShuttles; ++i) {
        ShuttleSpec spec;
        spec.hook.activation = static_cast<int32_t>(i);
        // The last leads on to the post.
        spec.hook.nextMember =
            i + 1 < kShuttles ? Ref(class_ids::CKHkShuttle, i + 1) : Ref(class_ids::CKHkDynamicObject, 0);
        spec.hook.nextInGroup = spec.hook.nextMember;
        spec.hook.node = Ref(class_ids::CNode, firstNode + i);
        if (i == 0) {
            for (int a = 0; a < 3; ++a) {
                spec.start[a] = kSamplePlatformStart[a];
                spec.end[a] = kSamplePlatformEnd[a];
            }
            spec.period = kSamplePlatformPeriod;
            spec.ground = Ref(class_ids::CDynamicGround, 0);
        } else {
            const float x = 100.0f * float(i);
            spec.start[0] = x - kSampleSectorShuttleReach;
            spec.end[0] = x + kSampleSectorShuttleReach;
            spec.start[1] = spec.end[1] = 1.0f;
            spec.period = kSampleSectorShuttlePeriod;
        }
        shuttles.push_back(ShuttleRecord(spec));
    }
    ClassOf(level, class_ids::CKHkShuttle).Created(kShuttles, kShuttles).records = shuttles;

    // The post slides to and fro along z and turns about its upright axis as it goes.
    DynamicObjectSpec postSpec;
    postSpec.hook.node = Ref(class_ids::CNode, crateNode + 2);
    postSpec.flags = CKHkDynamicObject::kSlide | CKHkDynamicObject::kSlideBackAndForth | CKHkDynamicObject::kSpin |
                     (1u << CKHkDynamicObject::kSpinAxisShift);
    postSpec.slideAxis = {0.0f, 0.0f, 1.0f};
    postSpec.slideSpeed = kSamplePostSpeed;
    postSpec.slideLength = kSamplePostTravel;
    postSpec.spinSpeed = kSamplePostSpin;
    postSpec.base = {1, 0, 0, 0, 1, 0, 0, 0, 1, kSamplePostAt[0], kSamplePostHalf[1], kSamplePostAt[1]};
    postSpec.alternate = postSpec.base;
    ClassOf(level, class_ids::CKHkDynamicObject).Created(1, 1).records = {DynamicObjectRecord(postSpec)};

    // The crate's quake: a short rattle, a sideways sway and a rock about the up axis on two
    // sine curves.
    ClassOf(level, class_ids::CKSinCurve2DCpnt).Created(2, 2).records = {
        SinCurveRecord(SinCurveSpec(kSampleCrateShake, 3.0f, 0.15f, {{0.0f, 1.0f}}, {{0.0f, 1.0f}, {1.0f, 0.0f}})),
        SinCurveRecord(SinCurveSpec(kSampleCrateShake, 4.0f, 8.0f, {{0.0f, 1.0f}}, {{0.0f, 1.0f}, {1.0f, 0.0f}}))};
    QuakeChannelSpec sway, rock;
    sway.curve = Ref(class_ids::CKSinCurve2DCpnt, 0);
    sway.mask = 0x1;  // output 0: along the right axis
    sway.weights = {1, 0, 0, 0};
    rock.curve = Ref(class_ids::CKSinCurve2DCpnt, 1);
    rock.mask = 0x10;  // output 4: about the up axis, degrees
    rock.weights = {0, 1, 0, 0};
    ClassOf(level, class_ids::CKQuakeCpnt).Created(1, 1).records = {QuakeRecord(kSampleCrateShake, {sway, rock})};
    ClassOf(level, class_ids::CKQuakeCpntUpdater).Created(1, 1).records = {
        QuakeUpdaterRecord(Ref(class_ids::CKQuakeCpnt, 0))};
    GroupSpec group;
    group.bundle = Ref(class_ids::CKBundle, 0);
    group.members = Ref(class_ids::CKHkShuttle, 0);
    ClassOf(level, class_ids::CKGrpY6Meca).Created(1, 1).records = {
        MecaGroupOf{group, std::make_shared<std::vector<int32_t>>()}};
    ClassOf(level, class_ids::CKBundle).Created(1, 1).records = {BundleRecord(
        kNoRef, 0x7FFFFFFFu, Ref(class_ids::CKGrpY6Meca, 0), Ref(class_ids::CKHkShuttle, 0), kNoRef)};
    ClassOf(level, class_ids::CKServiceLife).Existing(1).records = {
        [](ByteWriter& out) { out.Ref(Ref(class_ids::CKBundle, 0)); }};
    return crateNode;
}

void AddSampleSectorCollision(SectorFileWriter& a_Sector, int a_iSector) {
    const uint16_t ui16Instance = static_cast<uint16_t>(a_iSector);
    const uint16_t ui16Ground = SampleSectorGround(a_iSector);
    a_Sector.Objects(class_ids::CGround.m_ui16Category, class_ids::CGround.m_ui16ClassIndex, ui16Ground,
                     {GroundRecord(Floor(100.0f * float(a_iSector), kSampleSectorFloorHalf,
                                         Ref(class_ids::CKSector, ui16Instance), SampleSectorOpening(a_iSector, false),
                                         SampleSectorOpening(a_iSector, true)))});
    a_Sector.Objects(class_ids::CKMeshKluster.m_ui16Category, class_ids::CKMeshKluster.m_ui16ClassIndex, ui16Instance,
                     {MeshKlusterRecord(SampleSectorBox(a_iSector), {Ref(class_ids::CGround, ui16Ground)}, {}, {},
                                        kNoRef)});
}

DynamicGroundSpec SampleBoxTop(int32_t a_i32Node, const std::array<float, 3>& a_At, float hx, float hz, float y) {
    DynamicGroundSpec top;
    GroundSpec& ground = top.ground;
    ground.mesh.vertices = {{-hx, y, -hz}, {hx, y, -hz}, {hx, y, hz}, {-hx, y, hz},
                            {-hx, 0, -hz}, {hx, 0, -hz}, {hx, 0, hz}, {-hx, 0, hz}};
    ground.mesh.triangles = {{0, 3, 1}, {1, 3, 2}};
    ground.freeEdges = {{1, 0}, {0, 3}, {3, 2}, {2, 1}};
    for (uint16_t e = 0; e < 4; ++e) ground.heightWalls.push_back({uint16_t(4 + e), uint16_t(4 + (e + 1) % 4), y, y});
    ground.mesh.sector = Ref(class_ids::CKSector, 0);
    ground.mesh.box = {a_At[0] + hx, a_At[1] + y, a_At[2] + hz, a_At[0] - hx, a_At[1], a_At[2] - hz};
    top.link.localBox = {hx, y, hz, -hx, 0.0f, -hz};
    top.link.owner = a_i32Node;
    top.link.matrix.rows[3] = {-a_At[0], -a_At[1], -a_At[2]};
    return top;
}

}  // namespace testdata
