/*
 * Turns descriptions of classes, objects and records, collected by earlier calls, into the bytes
 * of whole files. Except in the localisation file, counts come first and the record bodies follow
 * in a second pass, so a change to one pass usually needs a matching change in the other. The
 * sector writer reads the class table of a level writer while it builds, so that level has to be
 * filled in first and has to outlive it. A count override in the game or level writer changes only
 * the number written, not the data after it.
 */
#include "writers/core/KwnWriters.h"

#include <cstdio>

namespace testdata {

// ---------------------------------------------------------------- game file

void GameFileWriter::Created(uint32_t classId, std::vector<Id> ids, std::vector<Record> records) {
    uint32_t count = static_cast<uint32_t>(ids.size());
    // Pads with default records or drops surplus ones, so that each identifier has exactly one
    // record: three identifiers and one record give two default records at the end.
    records.resize(count);
    m_Entries.push_back(Entry{classId, count, 1, std::move(ids), std::move(records)});
}

void GameFileWriter::Existing(uint32_t classId, uint32_t count, std::vector<Record> records) {
    // These objects carry no identifiers, so their number has to come from the caller; the records
    // are brought to that length.
    records.resize(count);
    m_Entries.push_back(Entry{classId, count, 0, {}, std::move(records)});
}

std::vector<uint8_t> GameFileWriter::Build() const {
    ByteWriter out;
    uint32_t total = 0;
    // The total is of objects, not of entries: three created and two existing objects give 5.
    for (const Entry& e : m_Entries) total += e.count;
    out.U32(countOverride.value_or(total)).IdWords(gameId).U32(gameManagerIndex);
    for (const Entry& e : m_Entries) {
        out.U32(e.classId).U32(e.count).U8(e.create);
        if (e.create == 1)
            for (const Id& id : e.ids) out.IdWords(id);
    }
    // Records start only after the last class header and keep the order of the entries.
    for (const Entry& e : m_Entries)
        for (const Record& r : e.records) WriteRecord(out, r);
    return out.bytes;
}

// ---------------------------------------------------------------- level file

LevelFileWriter::ClassSpec& LevelFileWriter::Class(uint32_t category, uint32_t index) {
    std::vector<ClassSpec>& entries = m_Categories[category];
    // Gaps below the index become default entries, which still count in the header: index 5 in an
    // empty category makes six entries. Growing may move the entries, so a reference from an
    // earlier call for the same category must not be used afterwards.
    if (entries.size() <= index) entries.resize(index + 1);
    return entries[index];
}

namespace {
bool HasObjects(const LevelFileWriter::ClassSpec& c) { return c.B != 0 || c.L != 0; }
bool HasRecords(const LevelFileWriter::ClassSpec& c) {
    return !c.idRecords.empty() || (c.create == 1 ? c.B != 0 : c.B != 0);
}
}  // namespace

std::vector<uint8_t> LevelFileWriter::Build() const {
    ByteWriter out;
    uint32_t total = 0;
    for (const auto& entries : m_Categories) total += static_cast<uint32_t>(entries.size());
    out.U32(0).U8(headerByte).IdWords(levelId).U32(entryTotalOverride.value_or(total));
    for (uint32_t category = 0; category < kCategories; ++category) {
        const auto& entries = m_Categories[category];
        out.U16(static_cast<uint16_t>(entries.size()));
        for (const ClassSpec& c : entries) {
            out.U16(c.A).U16(c.B).U16(c.L).U8(c.identified).U8(c.create);
            // B and L are written from their fields but the lists at their own length, so the
            // caller has to keep the two equal.
            if ((c.A | c.B | c.L) != 0 && c.identified == 1 && c.create == 1) {
                for (const Id& id : c.idListIds) out.IdWords(id);
                for (const Id& id : c.createdIds) out.IdWords(id);
            }
        }
    }
    out.U32(areaTag).U32(areaSize);
    // Bodies do not follow the numeric order of the headers: category 9 comes first.
    for (uint32_t category : kCategoryOrder) {
        const auto& entries = m_Categories[category];
        // Blocks stop after the last one that holds records: the reader stops there.
        size_t last = 0;
        uint16_t counted = 0;
        // With B of 2, 0 and 1 in entries 0 to 2 and no L, last becomes 3 and counted 2; entry 1
        // has no objects and writes nothing.
        for (size_t i = 0; i < entries.size(); ++i)
            if (HasObjects(entries[i]) && HasRecords(entries[i])) {
                last = i + 1;
                ++counted;
            }
        out.U16(blockCountOverride[category].value_or(counted)).U32(0x12345678u);
        for (size_t i = 0; i < last; ++i) {
            const ClassSpec& c = entries[i];
            if (!HasObjects(c)) continue;
            out.U32(0);
            if (c.create == 1) {
                out.U16(static_cast<uint16_t>(c.idRecords.size()));
                for (const Record& r : c.idRecords) WriteRecord(out, r);
                out.U16(c.firstInstance);
                // Exactly B records go out: missing ones are written as default records, surplus
                // ones are left out.
                for (uint16_t j = 0; j < c.B; ++j) WriteRecord(out, j < c.records.size() ? c.records[j] : Record());
            } else {
                for (uint16_t j = 0; j < c.B; ++j) WriteRecord(out, j < c.records.size() ? c.records[j] : Record());
            }
        }
    }
    return out.bytes;
}

// ---------------------------------------------------------------- sector file

void SectorFileWriter::Objects(uint32_t category, uint32_t index, uint16_t firstInstance,
                               std::vector<Record> records) {
    m_Blocks.push_back(Block{category, index, firstInstance, std::move(records)});
}

std::vector<uint8_t> SectorFileWriter::Build() const {
    ByteWriter out;
    for (uint32_t category = 0; category < kCategories; ++category) {
        const auto& entries = m_Level.Category(category);
        uint16_t n = headerCountOverride[category].value_or(static_cast<uint16_t>(entries.size()));
        out.U16(n);
        for (uint16_t i = 0; i < n; ++i) {
            uint16_t count = 0;
            // Classes without a block keep the count 0. One block per class is expected, since a
            // later one for the same class replaces the count here.
            for (const Block& b : m_Blocks)
                if (b.category == category && b.index == i) count = static_cast<uint16_t>(b.records.size());
            out.U16(headerValueOverride.value_or(count));
        }
    }
    for (uint32_t category : kCategoryOrder) {
        const auto& entries = m_Level.Category(category);
        // Blocks are gathered before writing because their number precedes them. They come out in
        // class index order, not in the order of the Objects calls, and only for classes the level
        // creates.
        std::vector<const Block*> blocks;
        for (size_t i = 0; i < entries.size(); ++i)
            for (const Block& b : m_Blocks)
                if (b.category == category && b.index == i && entries[i].create == 1 && !b.records.empty())
                    blocks.push_back(&b);
        out.U16(static_cast<uint16_t>(blocks.size())).U32(0);
        for (const Block* b : blocks) {
            out.U32(0).U16(b->firstInstance);
            for (const Record& r : b->records) WriteRecord(out, r);
        }
    }
    return out.bytes;
}

// ---------------------------------------------------------------- localisation file

void LocFileWriter::Object(uint32_t category, uint32_t index, Record record) {
    m_Entries.push_back(Entry{category, index, std::move(record)});
}

std::vector<uint8_t> LocFileWriter::Build() const {
    ByteWriter out;
    out.U32(static_cast<uint32_t>(m_Entries.size()));
    for (const Entry& e : m_Entries) {
        out.U32(e.category).U32(e.index);
        WriteRecord(out, e.record);
    }
    return out.bytes;
}

// ---------------------------------------------------------------- names

namespace {
// Formats with fewer than three numbers ignore the rest. The widths are minimums: sector file 2 of
// level 4 gives LVL004/STR04_02.KWN, while level 1000 would take four digits.
std::string Format(const char* format, int a, int b = 0, int c = 0) {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), format, a, b, c);
    return buffer;
}
}  // namespace

std::string LevelFileName(int level) { return Format("LVL%03d/LVL%02d.KWN", level, level); }
std::string SectorFileName(int level, int sectorFile) { return Format("LVL%03d/STR%02d_%02d.KWN", level, level, sectorFile); }
std::string GlobalLocFileName(int language) { return Format("%02dGLOC.KWN", language); }
std::string LevelLocFileName(int level, int language) { return Format("LVL%03d/%02dLLOC%02d.KWN", level, language, level); }

}  // namespace testdata
