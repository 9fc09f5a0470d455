#pragma once
// Writers of the game, level, sector and localisation files, byte by byte.
#include <array>
#include <optional>

#include "writers/platform/ByteWriter.h"

namespace testdata {

constexpr uint32_t kCategories = 15;
// Body and after-load order of the categories.
constexpr std::array<uint32_t, kCategories> kCategoryOrder = {9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14};

// The game manager class of the tests' game files (category 12); a registered test class.
constexpr uint32_t kTestGameManagerIndex = 2005;

class GameFileWriter {
public:
    uint32_t gameManagerIndex = kTestGameManagerIndex;
    Id gameId;

    // Objects the loader creates, with their identifiers and records.
    void Created(uint32_t classId, std::vector<Id> ids, std::vector<Record> records);
    // Objects that already exist (managers), with their records.
    void Existing(uint32_t classId, uint32_t count, std::vector<Record> records);
    std::vector<uint8_t> Build() const;

    // Overrides for files that lie.
    std::optional<uint32_t> countOverride;

private:
    struct Entry {
        uint32_t classId;
        uint32_t count;
        uint8_t create;
        std::vector<Id> ids;
        std::vector<Record> records;
    };
    std::vector<Entry> m_Entries;
};

class LevelFileWriter {
public:
    struct ClassSpec {
        uint16_t A = 0, B = 0, L = 0;
        uint8_t identified = 0, create = 0;
        std::vector<Id> idListIds;     // L identifiers of objects found by identifier
        std::vector<Id> createdIds;    // B identifiers of created objects 0 to B - 1
        std::vector<Record> idRecords; // records of the first k identifier-list objects
        uint16_t firstInstance = 0;
        std::vector<Record> records;   // B records from the first instance on

        ClassSpec& Created(uint16_t a, uint16_t b) {
            A = a;
            B = b;
            create = 1;
            return *this;
        }
        ClassSpec& Existing(uint16_t b) {
            B = b;
            create = 0;
            return *this;
        }
    };

    uint8_t headerByte = 0;
    Id levelId;
    uint32_t areaTag = 0;
    uint32_t areaSize = 0;

    ClassSpec& Class(uint32_t category, uint32_t index);
    const std::vector<ClassSpec>& Category(uint32_t category) const { return m_Categories[category]; }
    std::vector<uint8_t> Build() const;

    // Overrides for files that lie.
    std::optional<uint32_t> entryTotalOverride;
    std::array<std::optional<uint16_t>, kCategories> blockCountOverride;

private:
    std::array<std::vector<ClassSpec>, kCategories> m_Categories;
};

class SectorFileWriter {
public:
    explicit SectorFileWriter(const LevelFileWriter& level) : m_Level(level) {}

    // The objects of a created class that this sector holds.
    void Objects(uint32_t category, uint32_t index, uint16_t firstInstance, std::vector<Record> records);
    std::vector<uint8_t> Build() const;

    // Overrides for files that lie: a header count per category and per-class counts.
    std::array<std::optional<uint16_t>, kCategories> headerCountOverride;
    std::optional<uint16_t> headerValueOverride;

private:
    struct Block {
        uint32_t category, index;
        uint16_t firstInstance;
        std::vector<Record> records;
    };
    const LevelFileWriter& m_Level;
    std::vector<Block> m_Blocks;
};

class LocFileWriter {
public:
    void Object(uint32_t category, uint32_t index, Record record);
    std::vector<uint8_t> Build() const;

private:
    struct Entry {
        uint32_t category, index;
        Record record;
    };
    std::vector<Entry> m_Entries;
};

// File names of the data folder, with '/' separators.
std::string LevelFileName(int level);
std::string SectorFileName(int level, int sectorFile);
std::string GlobalLocFileName(int language);
std::string LevelLocFileName(int level, int language);

}  // namespace testdata
