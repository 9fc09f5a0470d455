/*
 * Adds the collectable bonuses to a sample level: pools of bonus hooks on hidden nodes, the
 * beacons they are placed on, marker items, burst shapes and the services that run them. Records
 * refer to each other by class and instance, so a class's count, read before appending, is the
 * instance the next record will get. AddSampleBonuses sets the order: the coins' pool and the
 * markers come first, then the potion, whose pool the beacons need. Two linked lists are extended
 * at their heads by reading back what is already written: the scene root's children and the life
 * service's bundles.
 */
#include "sample/content/level/SampleBonuses.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "effects/EffectsClassIds.h"
#include "sample/runtime/SampleClassIds.h"
#include "writers/gameplay/BeaconRecords.h"
#include "writers/gameplay/BonusRecords.h"
#include "writers/gameplay/BonusServiceRecords.h"
#include "writers/core/EngineRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/SampleCutScene.h"
#include "sample/content/level/SampleEffects.h"
#include "sample/content/level/effects/SamplePylons.h"
#include "writers/gameplay/LifeRecords.h"
#include "sample/content/graphics/SampleLevel.h"
#include "world/WorldClassIds.h"

namespace testdata {

namespace {

// The first child of scene root A, read back from its record (the branch's fields follow
// the 64-byte matrix: parent, flags, bone, next sibling, first child).
int32_t RootFirstChild(const LevelFileWriter::ClassSpec& a_Roots) {
    // A record is a function that writes bytes, so the only way to read a field is to run it into
    // a buffer and pick the field out. The first child lies at byte 77, low byte first. The at()
    // calls throw if there is no root record or it is too short.
    ByteWriter bytes;
    a_Roots.records.at(0)(bytes);
    constexpr size_t kFirstChild = 64 + 4 + 4 + 1 + 4;
    uint32_t v = 0;
    for (size_t b = 0; b < 4; ++b) v |= uint32_t(bytes.bytes.at(kFirstChild + b)) << (8 * b);
    return static_cast<int32_t>(v);
}

// a_ui32Count hidden nodes, each with a small box of the colour, held under a bare node;
// answers the first hidden node's instance.
uint32_t AddHiddenNodes(LevelFileWriter& a_Level, uint32_t a_ui32Count, float a_fHalf, std::array<uint8_t, 4> a_Colour) {
    std::vector<HeldNode> nodes(a_ui32Count);
    for (HeldNode& node : nodes) {
        node.matrix = NodeMatrix::At(0.0f, -5.0f, 0.0f);
        node.flags = 0x4;  // frozen: not drawn until placed
        node.box = BoxGeometry(a_fHalf, a_fHalf, a_fHalf, 1, "", a_Colour);
        node.colour = a_Colour;
    }
    // AddHeldNodes answers the holder, and the held nodes follow it directly: with the holder at
    // 21 the first hidden node is 22.
    return AddHeldNodes(a_Level, nodes) + 1;
}

// The beacon service and its one container in the common sector: the ring of bonus
// beacons at kind-map index 0 (their collected marks kept), the marker beacons at 1, the
// potion's beacon at kSamplePotionBeaconSet (its mark kept; its pool reads its record).
void AddBeacons(LevelFileWriter& level, int32_t a_i32Pool, int32_t a_i32PotionPool) {
    const int32_t service = Ref(class_ids::CKSrvBeacon, 0);
    std::vector<BeaconSpec> ring, line;
    for (uint32_t i = 0; i < kSampleBonusBeacons; ++i) {
        // Dividing by the full count keeps the last beacon from landing on the first: eight
        // beacons would stand 45 degrees apart.
        const float fAngle = 6.2831855f * float(i) / float(kSampleBonusBeacons);
        ring.push_back(BeaconAt(kSampleBonusRing[0] + kSampleBonusRingRadius * std::cos(fAngle), 0.0f,
                                kSampleBonusRing[1] + kSampleBonusRingRadius * std::sin(fAngle)));
    }
    // The line runs from z = -8 to 8 with both ends used, so it divides by the count less one and
    // needs at least two beacons. Five would stand at -8, -4, 0, 4 and 8.
    for (uint32_t i = 0; i < kSampleMarkerBeacons; ++i)
        line.push_back(BeaconAt(kSampleMarkerLineX, 0.0f, -8.0f + 16.0f * float(i) / float(kSampleMarkerBeacons - 1)));
    BeaconSetSpec bonuses = BeaconSet(kSampleBonusBeaconKind, ring, service);
    BeaconSetSpec markers = BeaconSet(kSampleMarkerBeaconKind, line, service);
    // Each set's state bits start where the set before it ends, so that no two beacons share a
    // bit. A set that grows or is inserted moves the first bit of those after it, and the total
    // given to BeaconSectorFor must follow.
    markers.firstStateBit = static_cast<uint16_t>(kSampleBonusBeacons);
    // The cut-scene's beacons, which no kind of the service names: nothing places items on them.
    std::vector<BeaconSpec> places;
    for (const float* pfBeacon : kSampleSceneBeacons)
        places.push_back(BeaconAt(pfBeacon[0], 0.0f, pfBeacon[1], static_cast<uint8_t>(pfBeacon[2])));
    BeaconSetSpec scene = BeaconSet(kSampleSceneBeaconKind, places, service);
    scene.firstStateBit = static_cast<uint16_t>(kSampleBonusBeacons + kSampleMarkerBeacons);
    // The pylons' tops, where the lightning strikes; no kind of the service names them either.
    std::vector<BeaconSpec> tops;
    for (const float* pfTop : kSamplePylonTops) tops.push_back(BeaconAt(pfTop[0], pfTop[1], pfTop[2]));
    BeaconSetSpec pylons = BeaconSet(kSamplePylonBeaconKind, tops, service);
    pylons.firstStateBit = static_cast<uint16_t>(scene.firstStateBit + kSampleSceneBeaconCount);
    // This set is handed the potion's pool where the others are handed the service.
    BeaconSetSpec potion =
        BeaconSet(kSamplePotionBeaconKind, {BeaconAt(kSamplePotionSpot[0], 0.0f, kSamplePotionSpot[1])}, a_i32PotionPool);
    potion.firstStateBit = static_cast<uint16_t>(pylons.firstStateBit + kSamplePylonBeaconCount);
    const BeaconKlusterSpec kluster =
        BeaconKluster({0.0f, 0.0f, 0.0f}, 34.0f, {bonuses, markers, scene, pylons, potion});
    static_assert(kSamplePotionBeaconSet == kSamplePylonBeaconSet + 1u, "the potion's set follows the pylons'");
    // The kind map below names sets by their place in the cluster, so the list above must keep its
    // order and end with the potion's set. The assertion ties the two constants together; this
    // check ties them to the list as built.
    if (kluster.slots.size() != kSamplePotionBeaconSet + 1u) std::abort();
    BeaconServiceSpec spec;
    // Each entry gives a kind, the place of its set in the cluster, whether the collected marks
    // are kept, and the pool. The markers have no pool, as their items come from a group.
    spec.kinds = {{kSampleBonusBeaconKind, 0, true, a_i32Pool},
                  {kSampleMarkerBeaconKind, 1, false, kNoRef},
                  {kSamplePotionBeaconKind, kSamplePotionBeaconSet, true, a_i32PotionPool}};
    // One entry for the common sector and one for each streamed sector; only entry 0, the common
    // sector, gets beacons.
    spec.sectors.assign(kSampleStreamedSectors + 1, BeaconSectorSpec{});
    spec.sectors[0] = BeaconSectorFor({kluster}, {Ref(class_ids::CKBeaconKluster, 0)},
                                      kSampleBonusBeacons + kSampleMarkerBeacons + kSampleSceneBeaconCount +
                                          kSamplePylonBeaconCount + 1);
    ClassOf(level, class_ids::CKSrvBeacon).Existing(1).records = {BeaconServiceRecord(spec)};
    ClassOf(level, class_ids::CKBeaconKluster).Created(1, 1).records = {BeaconKlusterRecord(kluster)};
}

// The markers' item group, its bundle (its items asleep until placed) and its items.
void AddMarkers(LevelFileWriter& level, int32_t a_i32Bundle, int32_t a_i32NextBundle) {
    const uint32_t ui32FirstNode = AddHiddenNodes(level, kSampleMarkers, 0.3f, {90, 200, 255, 255});
    auto marker = [](uint32_t i) { return Ref(class_ids::CKHkBeaconMarker, i); };
    const int32_t group = Ref(class_ids::CKGrpBeaconMarkers, 0);
    std::vector<Record> items;
    ItemGroupSpec spec;
    for (uint32_t i = 0; i < kSampleMarkers; ++i) {
        HookSpec hook;
        hook.flags = 0x1;  // asleep
        // The member chain and the group chain run through the same markers in the same order, and
        // the last one ends both.
        hook.nextMember = hook.nextInGroup = i + 1 < kSampleMarkers ? marker(i + 1) : kNoRef;
        hook.node = Ref(class_ids::CNode, ui32FirstNode + i);
        items.push_back(ItemHookRecord(hook, 0, group));
        spec.items.push_back(marker(i));
    }
    ClassOf(level, class_ids::CKHkBeaconMarker).Created(kSampleMarkers, kSampleMarkers).records = items;
    spec.activation = 0;  // with the common sector
    spec.bundle = a_i32Bundle;
    spec.members = marker(0);
    spec.itemKind = kSampleMarkerBeaconKind;
    spec.itemCount = kSampleMarkers;
    ClassOf(level, class_ids::CKGrpBeaconMarkers).Created(1, 1).records = {ItemGroupRecord(spec)};
    // This must become the instance that a_i32Bundle already names, so no other bundle may be
    // appended between the caller's count and this call. The first marker goes in as the head of
    // the sleeping members, the waking list being empty.
    AppendCreated(level, class_ids::CKBundle, {BundleRecord(a_i32NextBundle, 0x7FFFFFF0u, group, kNoRef, marker(0))});
}

// The bonus group, its pool of bonus hooks on hidden nodes, their component, and the
// group's bundle.
void AddPool(LevelFileWriter& level, int32_t a_i32Bundle, int32_t a_i32NextBundle) {
    const uint32_t ui32FirstNode = AddHiddenNodes(level, kSampleBonuses, 0.25f, {255, 215, 40, 255});
    auto bonus = [](uint32_t i) { return Ref(class_ids::CKHkBasicBonus, i); };
    const int32_t pool = Ref(class_ids::CKGrpBonusPool, 0), group = Ref(class_ids::CKGrpBonus, 0);
    const int32_t component = Ref(class_ids::CKBonusCpnt, 0);
    std::vector<Record> bonuses;
    for (uint32_t i = 0; i < kSampleBonuses; ++i) {
        BasicBonusSpec spec;
        spec.hook.nextInGroup = i + 1 < kSampleBonuses ? bonus(i + 1) : kNoRef;
        spec.hook.node = Ref(class_ids::CNode, ui32FirstNode + i);
        // At the start every bonus is free, so the pool's free list is the same chain as the
        // group's members, and both start at bonus 0.
        spec.poolLink = spec.hook.nextInGroup;
        spec.pool = pool;
        spec.component = component;
        bonuses.push_back(BasicBonusRecord(spec));
    }
    // This sets the class's records outright instead of appending, as do the pool, group and
    // component below. The potion's records, which share three of these classes, must therefore be
    // added afterwards or they would be lost.
    ClassOf(level, class_ids::CKHkBasicBonus).Created(kSampleBonuses, kSampleBonuses).records = bonuses;
    BonusPoolSpec poolSpec;
    poolSpec.group.parent = group;
    poolSpec.group.members = bonus(0);
    poolSpec.bonusKind = kSampleBonusKind;
    poolSpec.beaconKind = kSampleBonusBeaconKind;
    // One bonus at most for each beacon of the ring.
    poolSpec.placementLimit = kSampleBonusBeacons;
    poolSpec.free = bonus(0);
    poolSpec.component = component;
    // The sparkles are particle nodes that AddSampleEffects adds.
    poolSpec.trail = Ref(class_ids::CParticlesNodeFx, kSampleBonusTrailNode);
    poolSpec.vanish = Ref(class_ids::CParticlesNodeFx, kSampleBonusVanishNode);
    ClassOf(level, class_ids::CKGrpBonusPool).Created(1, 1).records = {BonusPoolRecord(poolSpec)};
    GroupSpec groupSpec;
    groupSpec.subGroups = pool;
    groupSpec.bundle = a_i32Bundle;
    ClassOf(level, class_ids::CKGrpBonus).Created(1, 1).records = {BonusGroupRecord(groupSpec)};
    AppendCreated(level, class_ids::CKBundle, {BundleRecord(a_i32NextBundle, 0x7FFFFFF8u, group, kNoRef, kNoRef)});
    ClassOf(level, class_ids::CKBonusCpnt).Created(1, 1).records = {BonusCpntRecord(SampleBonusCpnt())};
}

// The potion bonus: a bonus group of its own (the game manager's is the coins') with one
// pool of the game's class, whose kind tells the game manager to start the level's potion;
// one bonus hook on a hidden violet box, a component of its own (a shorter reach than the
// coins'), and the group's bundle in the life service. Answers the pool.
int32_t AddPotionBonus(LevelFileWriter& level) {
    const uint32_t ui32Node = AddHiddenNodes(level, 1, 0.3f, {180, 70, 255, 255});
    // The counts are taken before anything is appended, so they name the records to come: after
    // AddPool the group and the component are both instance 1, and the bonus is instance
    // kSampleBonuses.
    const uint32_t ui32Bonus = ClassOf(level, class_ids::CKHkBasicBonus).B;
    const uint32_t ui32Group = ClassOf(level, class_ids::CKGrpBonus).B;
    const uint32_t ui32Cpnt = ClassOf(level, class_ids::CKBonusCpnt).B;
    const int32_t bonus = Ref(class_ids::CKHkBasicBonus, ui32Bonus), group = Ref(class_ids::CKGrpBonus, ui32Group);
    const int32_t pool = Ref(class_ids::CKGrpY6BonusPool, ClassOf(level, class_ids::CKGrpY6BonusPool).B);
    const int32_t component = Ref(class_ids::CKBonusCpnt, ui32Cpnt);
    BasicBonusSpec spec;
    spec.hook.node = Ref(class_ids::CNode, ui32Node);
    spec.pool = pool;
    spec.component = component;
    AppendCreated(level, class_ids::CKHkBasicBonus, {BasicBonusRecord(spec)});
    BonusPoolSpec poolSpec;
    poolSpec.group.parent = group;
    poolSpec.group.members = bonus;
    poolSpec.bonusKind = kSamplePotionBonusKind;
    poolSpec.beaconKind = kSamplePotionBeaconKind;
    poolSpec.placementLimit = 1;
    poolSpec.free = bonus;
    poolSpec.component = component;
    AppendCreated(level, class_ids::CKGrpY6BonusPool, {Y6BonusPoolRecord(poolSpec)});
    // Starts from the coins' settings and changes only the reach, which is stored squared.
    BonusCpntSpec cpnt = SampleBonusCpnt();
    cpnt.pickupRadiusSq = kSamplePotionPickup * kSamplePotionPickup;
    AppendCreated(level, class_ids::CKBonusCpnt, {BonusCpntRecord(cpnt)});
    GroupSpec groupSpec;
    groupSpec.subGroups = pool;
    // Names the bundle that AddLifeBundle appends below, so no other bundle may be added in
    // between.
    groupSpec.bundle = Ref(class_ids::CKBundle, ClassOf(level, class_ids::CKBundle).B);
    AppendCreated(level, class_ids::CKGrpBonus, {BonusGroupRecord(groupSpec)});
    AddLifeBundle(level, group, kNoRef);
    return pool;
}

// The bonus service's star and cone, and the bursts that name them.
void AddBursts(LevelFileWriter& level) {
    ClassOf(level, class_ids::CKBonusConfigTypeStar).Created(1, 1).records = {
        BonusStarRecord(5.0f, kSampleBurstNear, kSampleBurstFar, 3, 0.8f)};
    ClassOf(level, class_ids::CKBonusConfigTypeCone).Created(1, 1).records = {
        BonusConeRecord(6.0f, kSampleBurstNear, kSampleBurstFar, 80.0f)};
    // The bursts pick their shape by its place in the service's list below: 0 is the star, 1 the
    // cone. Reordering that list would swap them.
    ClassOf(level, class_ids::CKBonusData).Created(2, 2).records = {
        BonusDataRecord(BonusDataSpec({{kSampleBonusKind, kSampleStarBonuses, kSampleStarBonuses, 0}}, 0.06f)),
        BonusDataRecord(BonusDataSpec({{kSampleBonusKind, kSampleConeBonuses, kSampleConeBonuses, 1}}, 0.1f))};
    ClassOf(level, class_ids::CKSrvBonus).Existing(1).records = {BonusServiceRecord(
        {Ref(class_ids::CKBonusConfigTypeStar, 0), Ref(class_ids::CKBonusConfigTypeCone, 0)})};
}

}  // namespace

// Puts a new bundle at the head of the life service's list. The old head is read from the first
// four bytes of the service's record, or is kNoRef when there is no record, and becomes the new
// bundle's next. With three bundles and the service starting at 0, the new bundle is 3, links to
// 0, and the service then starts at 3.
void AddLifeBundle(LevelFileWriter& a_Level, int32_t a_i32Group, int32_t a_i32FirstMember, int32_t a_i32FirstAsleep) {
    LevelFileWriter::ClassSpec& life = ClassOf(a_Level, class_ids::CKServiceLife);
    int32_t i32OldFirst = kNoRef;
    if (!life.records.empty()) {
        ByteWriter bytes;
        life.records[0](bytes);
        uint32_t v = 0;
        for (size_t b = 0; b < 4 && b < bytes.bytes.size(); ++b) v |= uint32_t(bytes.bytes[b]) << (8 * b);
        i32OldFirst = static_cast<int32_t>(v);
    }
    const uint32_t ui32Bundle = ClassOf(a_Level, class_ids::CKBundle).B;
    AppendCreated(a_Level, class_ids::CKBundle,
                  {BundleRecord(i32OldFirst, 0x7FFFFFFFu, a_i32Group, a_i32FirstMember, a_i32FirstAsleep)});
    // The record runs only when the level is written, long after this call, so it holds its own
    // copy of the index.
    life.Existing(1).records = {[ui32Bundle](ByteWriter& out) { out.Ref(Ref(class_ids::CKBundle, ui32Bundle)); }};
}

// Adds a bare holder node as the first child of scene root 0, with a_Nodes as its children, and
// answers the holder's instance. The former first child becomes the holder's next sibling, so the
// nodes already under the root stay reachable. The root must already have its record.
uint32_t AddHeldNodes(LevelFileWriter& a_Level, const std::vector<HeldNode>& a_Nodes, int32_t a_i32FirstHeld) {
    LevelFileWriter::ClassSpec& roots = ClassOf(a_Level, class_ids::CSGRootNode);
    const int32_t i32OldFirst = RootFirstChild(roots);
    const uint32_t ui32Holder = ClassOf(a_Level, class_ids::CNode).B;
    uint32_t ui32Geometry = ClassOf(a_Level, class_ids::CGeometry).B;
    NodeSpec holder;
    holder.parent = Ref(class_ids::CSGRootNode, 0);
    holder.nextSibling = i32OldFirst;
    // A given a_i32FirstHeld takes precedence over the new nodes as the holder's first child; with
    // neither, the holder stays empty.
    holder.firstChild = a_i32FirstHeld != kNoRef ? a_i32FirstHeld
                        : a_Nodes.empty()        ? kNoRef
                                                 : Ref(class_ids::CNode, ui32Holder + 1);
    std::vector<Record> nodes{NodeRecord(holder)}, geometries;
    for (uint32_t i = 0; i < a_Nodes.size(); ++i) {
        NodeSpec node;
        node.matrix = a_Nodes[i].matrix;
        node.parent = Ref(class_ids::CNode, ui32Holder);
        node.flags = a_Nodes[i].flags;
        // Node i is instance holder + i + 1, so its sibling is holder + i + 2: with the holder at
        // 21, node 0 is 22 and points to 23.
        node.nextSibling = i + 1 < a_Nodes.size() ? Ref(class_ids::CNode, ui32Holder + i + 2) : kNoRef;
        if (a_Nodes[i].box) {
            // Only nodes with a box use up a geometry, and the index advances together with the
            // list below. Starting at 10, nodes with a box, none and a box get 10, nothing and 11.
            node.firstRenderable = Ref(class_ids::CGeometry, ui32Geometry++);
            node.maxDistanceSq = a_Nodes[i].maxDistanceSq;
            GeometrySpec geometry;
            geometry.lightSet = Ref(class_ids::CLightSet, kSampleCastLightSet);
            geometry.flags = 5u;
            geometry.colour = a_Nodes[i].colour;
            // Untextured: the colour alone, bright against the floor.
            geometry.atomic = StandaloneAtomic(*a_Nodes[i].box);
            geometries.push_back(GeometryRecord(geometry));
        }
        nodes.push_back(NodeRecord(node));
    }
    AppendCreated(a_Level, class_ids::CNode, nodes);
    AppendCreated(a_Level, class_ids::CGeometry, geometries);
    NodeSpec root;
    root.firstChild = Ref(class_ids::CNode, ui32Holder);
    // The root's record is replaced as a whole: apart from the first child, its fields take the
    // defaults of NodeSpec.
    roots.records[0] = BranchRecord(root);
    return ui32Holder;
}

// The coins' settings, which the potion's component also starts from. The pickup reach is stored
// squared, so a change belongs in kSampleBonusPickup.
BonusCpntSpec SampleBonusCpnt() {
    BonusCpntSpec cpnt;
    cpnt.pickupRadiusSq = kSampleBonusPickup * kSampleBonusPickup;
    cpnt.lifetime = kSampleBonusLifetime;
    cpnt.spinRate = 0.6f;
    cpnt.heightOffset = 0.5f;
    cpnt.bobAmplitude = 0.1f;
    cpnt.bobFrequency = 1.0f;
    cpnt.attractAcceleration = 30.0f;
    cpnt.steering = 0.5f;
    cpnt.collectKickSpeed = 4.0f;
    cpnt.collectSpinSpeed = 6.0f;
    cpnt.halfHeight = kSampleBonusRest;
    cpnt.animDuration = 0.5f;
    // Together 0x126: bits 1, 2, 5 and 8, the last from the 2 shifted up by 7.
    cpnt.flags = 0x2u | 0x4u | (1u << 5) | (2u << 7);  // settle, spin, home, spun while homing
    return cpnt;
}

// Adds all of the above to a level that already has its scene root. It is meant to run once per
// level, since several classes have their records set outright.
void AddSampleBonuses(LevelFileWriter& level) {
    // The life service starts with the bonus group's bundle, then the markers', then those
    // it had.
    LevelFileWriter::ClassSpec& bundles = ClassOf(level, class_ids::CKBundle);
    // Both instances are foretold from the present count, so AddPool must append its bundle before
    // AddMarkers does. With five bundles already there, the coins' is 5 and the markers' 6.
    const uint32_t ui32Bonus = bundles.B, ui32Markers = bundles.B + 1;
    AddPool(level, Ref(class_ids::CKBundle, ui32Bonus), Ref(class_ids::CKBundle, ui32Markers));
    // The markers' bundle links on to bundle 0, which must therefore be the head of the list so
    // far; the service's record is not consulted here.
    AddMarkers(level, Ref(class_ids::CKBundle, ui32Markers), ui32Bonus > 0 ? Ref(class_ids::CKBundle, 0) : kNoRef);
    ClassOf(level, class_ids::CKServiceLife).Existing(1).records = {
        [ui32Bonus](ByteWriter& out) { out.Ref(Ref(class_ids::CKBundle, ui32Bonus)); }};
    // Must follow the life service's record above, as AddLifeBundle reads the list's head from it.
    // In the example the list becomes 7, 5, 6, 0 and onward.
    const int32_t potionPool = AddPotionBonus(level);
    AddBeacons(level, Ref(class_ids::CKGrpBonusPool, 0), potionPool);
    AddBursts(level);
    // This service's record has no bytes, but the record itself must exist for the service to be
    // listed below.
    ClassOf(level, class_ids::CKSrvAvoidance).Existing(1).records = {[](ByteWriter&) {}};

    LevelFileWriter::ClassSpec& services = ClassOf(level, class_ids::CKServiceManager);
    std::vector<int32_t> listed;
    // The services already listed are read back and kept in front, because the list is then
    // written anew as one record.
    if (!services.records.empty()) listed = ServiceListRefs(services.records[0]);
    for (const CKClassIdentity& service : {class_ids::CKSrvBeacon, class_ids::CKSrvAvoidance, class_ids::CKSrvBonus})
        listed.push_back(Ref(service, 0));
    services.Existing(1).records = {ServiceListRecord(listed)};
}

}  // namespace testdata
