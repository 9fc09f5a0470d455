/*
 * Builds the level records of enemy groups, fight zones and squads as functions that append bytes
 * to a writer when they are run. Each one captures its spec by value, so it can run after the
 * caller's spec is gone, and more than once. The group, zone and squad records start with the
 * shared group fields; the fight zone's component record does not. Lists are mostly a 32-bit count
 * followed by the items, and the count can be overridden while the items stay as given. Fixed-size
 * arrays go out bare, so their lengths are part of the format.
 */
#include "writers/enemies/EnemyGroupRecords.h"

namespace testdata {

namespace {

// Writes the count, then each reference. The default of -1 gives the list's real size, so an empty
// list is just a zero count; an override changes the count alone, never how many references
// follow.
void GroupWriteRefList(ByteWriter& a_Out, const std::vector<int32_t>& a_Refs, int64_t a_i64Count = -1) {
    a_Out.U32(CountOrReal(a_i64Count, a_Refs.size()));
    for (int32_t i32Ref : a_Refs) a_Out.Ref(i32Ref);
}

// Writes no count, and a_pf must point to at least a_iCount floats.
void WriteFloats(ByteWriter& a_Out, const float* a_pf, int a_iCount) {
    for (int i = 0; i < a_iCount; ++i) a_Out.F32(a_pf[i]);
}

}  // namespace

Record EnemyGroupRecord(EnemyGroupSpec a_Spec) {
    return [=](ByteWriter& out) {
        GroupFieldsRecord(a_Spec.group)(out);
        out.U32(CountOrReal(a_Spec.recordCount, a_Spec.records.size()));
        for (const EnemyMemberRecordSpec& record : a_Spec.records) {
            WriteFloats(out, record.knockBack, 3);
            out.U8(record.damage).U32(record.extra);
        }
        out.Ref(a_Spec.ref);
        GroupWriteRefList(out, a_Spec.hooks, a_Spec.hookCount);
        GroupWriteRefList(out, a_Spec.parkingNodes, a_Spec.parkingNodeCount);
        out.Ref(a_Spec.spareRef);
        // events and eventCounts run in parallel, so each list can have its own count override.
        // The number of lists is not written, and eventCounts needs an entry for each index of
        // events.
        for (size_t i = 0; i < a_Spec.events.size(); ++i) GroupWriteRefList(out, a_Spec.events[i], a_Spec.eventCounts[i]);
    };
}

Record FightZoneCpntRecord(FightZoneCpntSpec a_Spec) {
    return [=](ByteWriter& out) {
        out.U32(a_Spec.mode).F32(a_Spec.lingerTime).U8(a_Spec.flag);
        out.Ref(a_Spec.target).Ref(a_Spec.targetGroup).Ref(a_Spec.discarded).Ref(a_Spec.kept).Ref(a_Spec.afterLoad);
        out.U32(a_Spec.value).F32(a_Spec.handOverDelay).U32(a_Spec.values[0]).U32(a_Spec.values[1]);
        out.Ref(a_Spec.counter).Ref(a_Spec.designatedSquad).Ref(a_Spec.counterFx);
        out.F32(a_Spec.alarmRange).F32(a_Spec.alarmAngle).F32(a_Spec.idlePeriod).F32(a_Spec.goalDuration);
        out.U8(a_Spec.roleFlag).U8(a_Spec.roleSharing);
        // The zone's own percentages go out without a count; each squad entry below carries its
        // own set after its reference.
        for (uint8_t ui8Percent : a_Spec.rolePercent) out.U8(ui8Percent);
        // This override affects the squad entries alone; the arena and attack limits after them
        // are still written, so a wrong count makes a reader take them for entries or stop too
        // early.
        out.U32(CountOrReal(a_Spec.squadCount, a_Spec.squads.size()));
        for (const FightZoneSquadEntrySpec& entry : a_Spec.squads) {
            out.Ref(entry.squad);
            for (uint8_t ui8Percent : entry.rolePercent) out.U8(ui8Percent);
        }
        out.Ref(a_Spec.arena).F32(a_Spec.attackInterval).U32(a_Spec.maxAttackers);
        for (uint32_t ui32Max : a_Spec.maxPerLevel) out.U32(ui32Max);
    };
}

Record FightZoneRecord(FightZoneSpec a_Spec) {
    return [=](ByteWriter& out) {
        GroupFieldsRecord(a_Spec.group)(out);
        WriteFloats(out, a_Spec.queryCentre, 3);
        WriteFloats(out, a_Spec.queryHalf, 3);
        WriteFloats(out, a_Spec.activationCentre, 3);
        WriteFloats(out, a_Spec.activationHalf, 3);
        out.U32(a_Spec.visualVariant);
        GroupWriteRefList(out, a_Spec.squads, a_Spec.squadCount);
        out.U32(CountOrReal(a_Spec.poolCount, a_Spec.pools.size()));
        for (const FightZonePoolSpec& pool : a_Spec.pools) out.Ref(pool.poolSquad).U8(pool.cpntIndex).I16(pool.maximum);
        // Both wave numbers are written as given, with no list to derive them from, so the spec
        // has to keep them in step with the rest of the zone.
        out.U32(a_Spec.waveCount).U32(a_Spec.initialWave);
        out.U32(CountOrReal(a_Spec.spawnPointCount, a_Spec.spawnPoints.size()));
        for (const FightZoneSpawnPointSpec& point : a_Spec.spawnPoints) {
            WriteFloats(out, point.position, 3);
            WriteFloats(out, point.direction, 3);
            out.U8(point.flags);
        }
        out.U32(CountOrReal(a_Spec.transferCount, a_Spec.transfers.size()));
        for (const FightZoneTransferSpec& transfer : a_Spec.transfers) {
            WriteFloats(out, transfer.position, 3);
            WriteFloats(out, transfer.direction, 3);
            out.U8(transfer.spawnKind).U8(transfer.pool).U8(transfer.count).U8(transfer.placed).Ref(transfer.squad);
        }
        out.I32(a_Spec.maxTotalSpawns);
        out.U32(CountOrReal(a_Spec.moveCount, a_Spec.moves.size()));
        for (const FightZoneMoveSpec& move : a_Spec.moves)
            out.U8(move.kind).U8(move.pool).U8(move.count).Ref(move.source).Ref(move.destination);
        out.U32(CountOrReal(a_Spec.pointCount, a_Spec.points.size()));
        for (const std::array<float, 3>& point : a_Spec.points) WriteFloats(out, point.data(), 3);
        out.U8(a_Spec.autoStart);
        // Unlike the lists above, these have no override: each count is the list's real size.
        for (const std::vector<int32_t>& events : a_Spec.events) GroupWriteRefList(out, events);
        out.Ref(a_Spec.component);
    };
}

Record SquadRecord(SquadSpec a_Spec) {
    return [=](ByteWriter& out) {
        GroupFieldsRecord(a_Spec.group)(out);
        out.U32(CountOrReal(a_Spec.formationCount, a_Spec.formations.size()));
        for (const SquadFormationSpec& f : a_Spec.formations) {
            // The kit's matrix: rows with a flag word (orthonormal) and pad words.
            WriteFloats(out, f.frame.right.data(), 3);
            // Each row is three floats and one word, 16 bytes, so the four rows make 64. Only this
            // first row's word is not zero.
            out.U32(3);
            WriteFloats(out, f.frame.up.data(), 3);
            out.U32(0);
            WriteFloats(out, f.frame.at.data(), 3);
            out.U32(0);
            WriteFloats(out, f.frame.position.data(), 3);
            out.U32(0);
            // The schedule is narrowed to one byte, so only values from 0 to 255 survive
            // unchanged.
            out.U8(f.follow).Ref(f.target).U8(f.targetKind).U8(f.faceHero).U8(static_cast<uint8_t>(f.schedule));
            out.U32(f.orientation);
            WriteFloats(out, f.point.data(), 3);
            out.Ref(f.faceObject).U8(f.firstAnimation).Ref(f.choreography).U8(f.proximity).F32(f.proximityThreshold);
        }
        // Schedules nest three deep: schedules, their entries, and each entry's delays. The outer
        // and the delay counts can be overridden, the entry count cannot. A schedule of one entry
        // with two delays takes 4 bytes for its count, 6 for kind, limit and delay count, and 8
        // for the delays, 18 in all.
        out.U32(CountOrReal(a_Spec.scheduleCount, a_Spec.schedules.size()));
        for (const std::vector<SquadScheduleEntrySpec>& schedule : a_Spec.schedules) {
            out.U32(static_cast<uint32_t>(schedule.size()));
            for (const SquadScheduleEntrySpec& entry : schedule) {
                out.U8(entry.kind).U8(entry.limit).U32(CountOrReal(entry.delayCount, entry.delays.size()));
                for (float fDelay : entry.delays) out.F32(fDelay);
            }
        }
        out.U32(CountOrReal(a_Spec.preferredCount, a_Spec.preferredSpawns.size()));
        for (uint8_t ui8Preferred : a_Spec.preferredSpawns) out.U8(ui8Preferred);
        // A plain number from the spec; no pool list follows it.
        out.U32(a_Spec.poolCount);
        for (const std::vector<int32_t>& events : a_Spec.events) GroupWriteRefList(out, events);
    };
}

Record PoolSquadRecord(PoolSquadSpec a_Spec) {
    return [=](ByteWriter& out) {
        GroupFieldsRecord(a_Spec.group)(out);
        GroupWriteRefList(out, a_Spec.cpnts, a_Spec.cpntCount);
        // Still part of the layout: without this byte the record would end one byte early.
        out.U8(a_Spec.unused);
    };
}

}  // namespace testdata
