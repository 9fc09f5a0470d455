#include "sample/content/level/SampleFightZone.h"

#include <cmath>
#include <cstdlib>

#include "enemies/EnemiesClassIds.h"
#include "enemies/groups/CKGrpFightZone.h"
#include "enemies/groups/CKGrpSquad.h"
#include "gameplay/motion/CKHkDynamicObject.h"
#include "scripting/ScriptingClassIds.h"
#include "writers/enemies/EnemyGroupRecords.h"
#include "writers/gameplay/DynamicObjectRecords.h"
#include "writers/gameplay/LifeRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/SampleBonuses.h"
#include "sample/content/level/SampleEnemies.h"
#include "sample/content/level/SampleScriptJoin.h"
#include "writers/scripting/ChoreographyRecords.h"
#include "writers/scripting/ConditionRecords.h"
#include "writers/scripting/TriggerRecords.h"

namespace testdata {

namespace {

constexpr std::array<uint8_t, 4> kFightGateColour = {150, 110, 60, 255};
// Spawn points are chosen out of the camera's widened view (rule 1).
constexpr uint8_t kOutOfViewRule = 1;
enum ESquad : uint32_t { FRONT_SQUAD, BACK_SQUAD };
// The back squad waits in a formation without places until the second wave.
enum EBackFormation : uint8_t { BACK_WAITING, BACK_FIGHTING };

// A formation at the squad's frame, facing +z, its enemies turned to the first hero.
SquadFormationSpec FightFormation(uint32_t a_ui32Squad, int32_t a_i32Choreography, int8_t a_i8Schedule) {
    SquadFormationSpec formation;
    formation.frame.position = {kSampleSquadFrames[a_ui32Squad][0], 0.0f, kSampleSquadFrames[a_ui32Squad][1]};
    formation.faceHero = 1;
    formation.firstAnimation = 1;
    formation.schedule = a_i8Schedule;
    formation.choreography = a_i32Choreography;
    return formation;
}

// A row of places: bare-handed ones (pool 0) at the sides, a shielded one (pool 1) in the
// middle, the middle taken first.
ChoreoKeySpec FightRow() {
    ChoreoKeySpec key;
    for (uint32_t p = 0; p < kSampleSquadPlaces; ++p) {
        ChoreoEntrySpec entry;
        entry.first = {kSampleSquadOffsets[p], 0.0f, 0.0f};
        entry.second = {0.0f, 0.0f, 1.0f};
        entry.kind = p == 1 ? 1 : 0;
        entry.member = p == 1 ? 1 : 2;  // the priority: lower is taken first
        key.entries.push_back(entry);
    }
    key.duration = 4.0f;
    return key;
}

}  // namespace

int32_t SampleNextInPool(const SampleFightRefs& a_Refs, uint32_t a_ui32Enemy) {
    for (uint32_t j = a_ui32Enemy + 1; j < a_Refs.hooks.size(); ++j)
        if (a_Refs.shielded[j] == a_Refs.shielded[a_ui32Enemy]) return a_Refs.hooks[j];
    return kNoRef;
}

void AddSampleFightZone(LevelFileWriter& level, const SampleFightRefs& a_Refs) {
    if (ClassOf(level, class_ids::CKGrpPoolSquad).B != a_Refs.firstPoolSquad) std::abort();
    const int32_t i32Zone = Ref(class_ids::CKGrpFightZone, ClassOf(level, class_ids::CKGrpFightZone).B);
    const uint32_t ui32FirstSquad = ClassOf(level, class_ids::CKGrpSquad).B;
    auto squad = [ui32FirstSquad](uint32_t s) { return Ref(class_ids::CKGrpSquad, ui32FirstSquad + s); };

    // The pools: their enemies asleep, each pool's first member heading its chain.
    auto firstOf = [&](bool a_bShielded) {
        for (uint32_t i = 0; i < a_Refs.hooks.size(); ++i)
            if (a_Refs.shielded[i] == a_bShielded) return a_Refs.hooks[i];
        return kNoRef;
    };
    std::vector<Record> pools;
    for (uint32_t p = 0; p < 2; ++p) {
        PoolSquadSpec pool;
        pool.group.bundle = Ref(class_ids::CKBundle, ClassOf(level, class_ids::CKBundle).B + p);
        pool.group.members = firstOf(p == 1);
        pool.cpnts = {p == 1 ? a_Refs.shieldTuning : a_Refs.bareTuning};
        pools.push_back(PoolSquadRecord(pool));
    }
    AppendCreated(level, class_ids::CKGrpPoolSquad, pools);
    for (uint32_t p = 0; p < 2; ++p)
        AddLifeBundle(level, Ref(class_ids::CKGrpPoolSquad, a_Refs.firstPoolSquad + p), kNoRef, firstOf(p == 1));

    // The rows: the front's, the back's while it waits (no places) and the back's.
    const uint32_t ui32FirstKey = ClassOf(level, class_ids::CKChoreoKey).B;
    AppendCreated(level, class_ids::CKChoreoKey, {ChoreoKeyRecord(FightRow()), ChoreoKeyRecord(ChoreoKeySpec{})});
    const uint32_t ui32FirstChoreography = ClassOf(level, class_ids::CKChoreography).B;
    auto choreography = [ui32FirstChoreography](uint32_t c) {
        return Ref(class_ids::CKChoreography, ui32FirstChoreography + c);
    };
    ChoreographySpec row, waiting;
    row.keys = {Ref(class_ids::CKChoreoKey, ui32FirstKey)};
    waiting.keys = {Ref(class_ids::CKChoreoKey, ui32FirstKey + 1)};
    AppendCreated(level, class_ids::CKChoreography,
                  {ChoreographyRecord(row), ChoreographyRecord(waiting), ChoreographyRecord(row)});

    // The squads. The front stands at once when the fight starts (its formation has a
    // schedule) and is not refilled; the back, once its formation is switched, fills its
    // bare-handed places from the pool a second into the second wave.
    std::vector<Record> squads;
    for (uint32_t s = 0; s < kSampleSquadCount; ++s) {
        SquadSpec spec;
        spec.group.parent = i32Zone;
        spec.group.nextMember = s + 1 < kSampleSquadCount ? squad(s + 1) : kNoRef;
        spec.group.bundle = Ref(class_ids::CKBundle, ClassOf(level, class_ids::CKBundle).B + s);
        spec.poolCount = 2;
        // The front comes in by the north corners, the back by the south ones.
        spec.preferredSpawns = s == FRONT_SQUAD ? std::vector<uint8_t>{0, 0, 1, 1} : std::vector<uint8_t>{1, 1, 0, 0};
        if (s == FRONT_SQUAD) {
            spec.formations = {FightFormation(s, choreography(0), 0)};
            spec.schedules = {{{1, 2, {CKGrpSquad::kNeverDelay, CKGrpSquad::kNeverDelay}},
                               {1, 1, {CKGrpSquad::kNeverDelay, CKGrpSquad::kNeverDelay}}}};
        } else {
            spec.formations = {FightFormation(s, choreography(1), -1), FightFormation(s, choreography(2), 0)};
            spec.schedules = {{{1, 2, {CKGrpSquad::kNeverDelay, 1.0f}}, {0, 0, {CKGrpSquad::kNeverDelay, 0.0f}}}};
        }
        squads.push_back(SquadRecord(spec));
    }
    AppendCreated(level, class_ids::CKGrpSquad, squads);
    for (uint32_t s = 0; s < kSampleSquadCount; ++s) AddLifeBundle(level, squad(s), kNoRef);

    // Each enemy lost moves the zone on to its second wave (at most), sets the back squad
    // in its fighting formation and asks for the transfer (spent once its pool is).
    TriggerActionSpec wave{i32Zone, CKGrpFightZone::MSG_WAVE_FORWARD, 1, 1, kNoRef};
    TriggerActionSpec back{squad(BACK_SQUAD), CKGrpSquad::MSG_SELECT_FORMATION, 0, BACK_FIGHTING, kNoRef};
    TriggerActionSpec transfer{i32Zone, CKGrpFightZone::MSG_TRANSFER, 0, 0, kNoRef};
    const int32_t i32Lost = AddSampleEventTrigger(level, {wave, back, transfer});

    // The end: the zone's stop list raises the event, and the gate rises when no enemy is
    // left to beat and the leader stands in the zone (a stop with the leader gone out of
    // the box is no win, even once every enemy came out).
    const uint32_t ui32Gate = ClassOf(level, class_ids::CKHkDynamicObject).B;
    const int32_t i32Trigger = Ref(class_ids::CKTrigger, ClassOf(level, class_ids::CKTrigger).B);
    const uint32_t ui32Operand = ClassOf(level, class_ids::CKComparedData).B;
    AppendCreated(level, class_ids::CKComparedData,
                  {ComparedDataRecord(EventOperand(i32Trigger)), ComparedDataRecord(ByteConstant(1)),
                   ComparedDataRecord(QueryOperand(1, i32Zone, 8)), ComparedDataRecord(IntConstant(0)),
                   ComparedDataRecord(QueryOperand(0, i32Zone, 2))});
    auto operand = [ui32Operand](uint32_t o) { return Ref(class_ids::CKComparedData, ui32Operand + o); };
    const uint32_t ui32Comparator = ClassOf(level, class_ids::CKComparator).B;
    AppendCreated(level, class_ids::CKComparator,
                  {ComparatorRecord({4, operand(0), operand(1)}), ComparatorRecord({4, operand(2), operand(3)}),
                   ComparatorRecord({4, operand(4), operand(1)})});
    const int32_t i32Combiner = Ref(class_ids::CKCombiner, ClassOf(level, class_ids::CKCombiner).B);
    AppendCreated(level, class_ids::CKCombiner,
                  {CombinerRecord({0,
                                   {Ref(class_ids::CKComparator, ui32Comparator),
                                    Ref(class_ids::CKComparator, ui32Comparator + 1),
                                    Ref(class_ids::CKComparator, ui32Comparator + 2)}})});
    TriggerSpec opens;
    opens.condition = i32Combiner;
    opens.actions = {{Ref(class_ids::CKHkDynamicObject, ui32Gate), CKHkDynamicObject::MSG_START_SLIDE, 1, 0, kNoRef}};
    AppendCreated(level, class_ids::CKTrigger, {TriggerRecord(opens)});
    const int32_t i32Domain = Ref(class_ids::CKTriggerDomain, ClassOf(level, class_ids::CKTriggerDomain).B);
    TriggerDomainSpec domain;
    domain.triggers = {i32Trigger};
    AppendCreated(level, class_ids::CKTriggerDomain, {TriggerDomainRecord(domain)});
    SampleScriptJoin joined;
    joined.domains = {i32Domain};
    joined.actions = 1;
    joined.references = 1;
    JoinSampleScript(level, joined);

    // The gate, a slab on the ground's south edge, in a group of its own.
    HeldNode slab;
    slab.matrix = NodeMatrix::At(kSampleFightGate[0], kSampleFightGateHalf[1], kSampleFightGate[1]);
    slab.box = BoxGeometry(kSampleFightGateHalf[0], kSampleFightGateHalf[1], kSampleFightGateHalf[2], 1.0f, "");
    slab.colour = kFightGateColour;
    slab.maxDistanceSq = 10000.0f;
    const uint32_t ui32Holder = AddHeldNodes(level, {slab});
    const int32_t i32GateGroup = Ref(class_ids::CKCommonBaseGroup, ClassOf(level, class_ids::CKCommonBaseGroup).B);
    DynamicObjectSpec gate;
    gate.hook.node = Ref(class_ids::CNode, ui32Holder + 1);
    gate.hook.owner = i32GateGroup;
    gate.slideAxis = {0.0f, 1.0f, 0.0f};
    gate.slideSpeed = 1.0f;
    gate.slideLength = kSampleFightGateRise;
    gate.base = {1, 0, 0, 0, 1, 0, 0, 0, 1, kSampleFightGate[0], kSampleFightGateHalf[1], kSampleFightGate[1]};
    gate.alternate = gate.base;
    AppendCreated(level, class_ids::CKHkDynamicObject, {DynamicObjectRecord(gate)});
    GroupSpec gateGroup;
    gateGroup.bundle = Ref(class_ids::CKBundle, ClassOf(level, class_ids::CKBundle).B);
    gateGroup.members = Ref(class_ids::CKHkDynamicObject, ui32Gate);
    AppendCreated(level, class_ids::CKCommonBaseGroup, {GroupFieldsRecord(gateGroup)});
    AddLifeBundle(level, i32GateGroup, Ref(class_ids::CKHkDynamicObject, ui32Gate));

    // The zone over the ground, started by the leader stepping in (auto start), with its
    // rules: a fight that lasts while enemies are hit, one new attacker a second, two at
    // most, any enemy taking any role.
    const int32_t i32ZoneCpnt = Ref(class_ids::CKY6FightZoneCpnt, ClassOf(level, class_ids::CKY6FightZoneCpnt).B);
    FightZoneCpntSpec rules;
    rules.mode = 0;
    rules.lingerTime = 3.0f;
    rules.idlePeriod = 4.0f;
    rules.rolePercent[0] = rules.rolePercent[1] = rules.rolePercent[2] = rules.rolePercent[3] = 25;
    rules.attackInterval = kSampleAttackInterval;
    rules.maxAttackers = kSampleMaxAttackers;
    rules.maxPerLevel[0] = kSampleMaxAttackers;
    rules.maxPerLevel[1] = rules.maxPerLevel[2] = 1;
    AppendCreated(level, class_ids::CKY6FightZoneCpnt, {FightZoneCpntRecord(rules)});
    FightZoneSpec zone;
    zone.group.bundle = Ref(class_ids::CKBundle, ClassOf(level, class_ids::CKBundle).B);
    zone.group.subGroups = squad(0);
    const float fMidX = (kSampleFightZone[0] + kSampleFightZone[2]) / 2.0f;
    const float fMidZ = (kSampleFightZone[1] + kSampleFightZone[3]) / 2.0f;
    const float fHalfX = (kSampleFightZone[2] - kSampleFightZone[0]) / 2.0f;
    const float fHalfZ = (kSampleFightZone[3] - kSampleFightZone[1]) / 2.0f;
    const float afCentre[3] = {fMidX, 1.0f, fMidZ};
    for (int a = 0; a < 3; ++a) zone.activationCentre[a] = zone.queryCentre[a] = afCentre[a];
    zone.activationHalf[0] = fHalfX, zone.activationHalf[1] = 2.0f, zone.activationHalf[2] = fHalfZ;
    // The enemies keep to the ground the leader fights on: leaving it is leaving the zone.
    for (int a = 0; a < 3; ++a) zone.queryHalf[a] = zone.activationHalf[a];
    zone.squads = {squad(FRONT_SQUAD), squad(BACK_SQUAD)};
    for (uint32_t p = 0; p < 2; ++p)
        zone.pools.push_back({Ref(class_ids::CKGrpPoolSquad, a_Refs.firstPoolSquad + p), 0, kSamplePoolSizes[p]});
    zone.waveCount = 2;
    zone.initialWave = 0;
    for (const auto& at : kSampleSpawnAt) {
        FightZoneSpawnPointSpec point;
        point.position[0] = at[0], point.position[2] = at[1];
        // Each faces the middle of the ground.
        const float dx = fMidX - at[0], dz = fMidZ - at[1], fLength = std::sqrt(dx * dx + dz * dz);
        point.direction[0] = dx / fLength, point.direction[1] = 0.0f, point.direction[2] = dz / fLength;
        point.flags = kOutOfViewRule;
        zone.spawnPoints.push_back(point);
    }
    FightZoneTransferSpec bringShield;
    bringShield.position[0] = kSampleTransferAt[0], bringShield.position[2] = kSampleTransferAt[1];
    bringShield.direction[0] = 1.0f, bringShield.direction[2] = 0.0f;
    bringShield.pool = 1;
    bringShield.count = 1;
    bringShield.placed = 1;
    bringShield.squad = squad(BACK_SQUAD);
    zone.transfers = {bringShield};
    zone.autoStart = 1;
    zone.events[CKGrpFightZone::EVENT_ENEMY_LOST] = {i32Lost};
    zone.events[CKGrpFightZone::EVENT_STOPPED] = {operand(0)};
    zone.component = i32ZoneCpnt;
    AppendCreated(level, class_ids::CKGrpFightZone, {FightZoneRecord(zone)});
    AddLifeBundle(level, i32Zone, kNoRef);

    // The zone starts switched off; its sector's root switches it on with the sector.
    GroupSpec root;
    root.subGroups = i32Zone;
    root.bundle = Ref(class_ids::CKBundle, ClassOf(level, class_ids::CKBundle).B);
    const int32_t i32Root =
        Ref(class_ids::CKFightZoneSectorGrpRoot, ClassOf(level, class_ids::CKFightZoneSectorGrpRoot).B);
    AppendCreated(level, class_ids::CKFightZoneSectorGrpRoot, {FightZoneSectorRootRecord(root)});
    AddLifeBundle(level, i32Root, kNoRef);
}

}  // namespace testdata
