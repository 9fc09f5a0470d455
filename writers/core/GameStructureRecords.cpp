/*
 * Writes the records of the game's structure: levels, modules, videos, spawn points and states
 * that refer to each other by identifier. The functions named as definitions open with the same
 * short header and flag word, while the entries and marker records hold only their own items.
 * Nearly every link passes through WriteIdRef, which settles how an absent target is written.
 * Chain joins several records into one by running them on the same writer.
 */
#include "writers/core/GameStructureRecords.h"

namespace testdata {

namespace {
// An identifier counts as absent only when all four words are 0; one nonzero bit makes it present.
bool IsNull(const Id& id) { return !(id.w[0] | id.w[1] | id.w[2] | id.w[3]); }
// The common part of a definition: no skipped bytes, then the flag word.
void Common(ByteWriter& out, uint32_t flags) { out.I16(0).U32(flags); }
}  // namespace

// An absent target is written as the plain number kNoRef instead of a reference by identifier.
void WriteIdRef(ByteWriter& out, const Id& id) {
    if (IsNull(id))
        out.I32(kNoRef);
    else
        out.RefById(id);
}

// Null identifiers are kept as kNoRef entries and counted, so the count matches what follows and
// positions in the list hold.
void WriteIdRefs(ByteWriter& out, const std::vector<Id>& ids) {
    out.U32(static_cast<uint32_t>(ids.size()));
    for (const Id& id : ids) WriteIdRef(out, id);
}

Record Chain(std::vector<Record> parts) {
    return [parts](ByteWriter& out) {
        // Nothing is written between the parts, and each is called without a check, so none may be
        // empty.
        for (const Record& r : parts) r(out);
    };
}

Record StructureGameRecord(Id gameManager, Id startingState, std::vector<Id> levels, std::vector<Id> states) {
    return [=](ByteWriter& out) {
        WriteIdRef(out, gameManager);
        WriteIdRef(out, startingState);
        WriteIdRefs(out, levels);
        WriteIdRefs(out, states);
    };
}

Record StructureLevelRecord(std::vector<Id> levels, std::vector<Id> states, std::vector<Id> links) {
    return [=](ByteWriter& out) {
        WriteIdRefs(out, levels);
        WriteIdRefs(out, states);
        WriteIdRefs(out, links);
    };
}

Record GameLevelDefinition(GameLevelSpec spec) {
    return [spec](ByteWriter& out) {
        Common(out, spec.flags);
        WriteIdRef(out, spec.structure);
        out.I32(spec.number).IdWords(spec.levelId);
        // Each list has its own count, in the order modules, spawn points, videos, sequences.
        // GameLevelEntries keeps the same order.
        for (const auto* list : {&spec.modules, &spec.spawnPoints, &spec.videos, &spec.sequences})
            WriteIdRefs(out, *list);
        WriteIdRef(out, spec.linked);
    };
}

Record GameLevelEntries(std::vector<Id> modules, std::vector<Id> spawnPoints, std::vector<Id> videos,
                        std::vector<Id> sequences, Id intro) {
    return [=](ByteWriter& out) {
        for (const auto* list : {&modules, &spawnPoints, &videos, &sequences}) WriteIdRefs(out, *list);
        WriteIdRef(out, intro);
    };
}

Record ModuleDefinition(uint32_t flags, Id level, uint8_t scored) {
    return [=](ByteWriter& out) {
        Common(out, flags);
        WriteIdRef(out, level);
        out.U8(scored);
    };
}

Record ModuleMarkers(std::vector<MarkerSpec> markers) {
    return [markers](ByteWriter& out) {
        out.U32(static_cast<uint32_t>(markers.size()));
        // Markers go out last first: A, B, C is written as 3, C, B, A. The notDone value precedes
        // done.
        for (size_t i = markers.size(); i-- > 0;) {
            WriteIdRef(out, markers[i].target);
            out.U32(markers[i].kind).U32(markers[i].notDone).U32(markers[i].done);
        }
    };
}

Record SekensDefinition(uint32_t flags, Id level) {
    return [=](ByteWriter& out) {
        Common(out, flags);
        WriteIdRef(out, level);
    };
}

Record SekensEntries(Id sequence) {
    return [=](ByteWriter& out) { WriteIdRef(out, sequence); };
}

Record VideoDefinition(uint32_t flags, Id video, Id level, int32_t value) {
    return [=](ByteWriter& out) {
        Common(out, flags);
        WriteIdRef(out, video);
        WriteIdRef(out, level);
        out.I32(value);
    };
}

Record SpawnPointDefinition(uint32_t flags, Id level, int32_t sector, Id linked) {
    return [=](ByteWriter& out) {
        Common(out, flags);
        WriteIdRef(out, level);
        out.I32(sector);
        WriteIdRef(out, linked);
    };
}

Record SpawnPointEntries(std::array<uint16_t, 4> beacon, Id effect, std::vector<Id> events) {
    return [=](ByteWriter& out) {
        for (uint16_t w : beacon) out.U16(w);
        WriteIdRef(out, effect);
        WriteIdRefs(out, events);
    };
}

Record GameStateDefinition(uint32_t flags, Id structure, Id spawnPoint, std::array<StateEntries, 4> lists, Id linked) {
    return [=](ByteWriter& out) {
        Common(out, flags);
        WriteIdRef(out, structure);
        WriteIdRef(out, spawnPoint);
        // There are always four lists, so an empty one still writes its count of 0.
        for (const StateEntries& list : lists) {
            out.U32(static_cast<uint32_t>(list.size()));
            for (const auto& [id, byte] : list) {
                WriteIdRef(out, id);
                out.U8(byte);
            }
        }
        WriteIdRef(out, linked);
    };
}

Record GameStateEntries(std::array<StateEntries, 4> lists, int64_t endOverride) {
    return [=](ByteWriter& out) {
        // Tracks the first entry over all four lists, not the first list, so empty leading lists
        // don't use up the override.
        bool first = true;
        for (const StateEntries& list : lists) {
            out.U32(static_cast<uint32_t>(list.size()));
            for (const auto& [id, byte] : list) {
                WriteIdRef(out, id);
                // The end offset is known only after the byte is written, so a 0 holds its place
                // and is patched. With the word at offset 10, the byte sits at 14 and the end is
                // 15. Offsets count from the start of the writer, including anything written
                // before this record.
                size_t at = out.Size();
                out.U32(0).U8(byte);
                uint32_t end = static_cast<uint32_t>(out.Size());
                // A negative override keeps the real end; 0 is already a written value. Entries
                // after the first keep their real ends.
                if (first && endOverride >= 0) end = static_cast<uint32_t>(endOverride);
                out.PatchU32(at, end);
                first = false;
            }
        }
    };
}

}  // namespace testdata
