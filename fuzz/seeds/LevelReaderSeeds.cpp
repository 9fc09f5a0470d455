// Writes the fuzzer's first inputs: valid level and sector files made by the writers.

#include "fuzz/seeds/SeedMain.h"
#include "fuzz/FuzzInput.h"
#include "support/EngineRecords.h"
#include "support/KwnWriters.h"
#include "support/TestClasses.h"

using namespace testdata;

bool WriteSeeds(const std::string& folder) {
    auto record = [](uint32_t value, int32_t ref) { return [=](ByteWriter& out) { WriteTestRecord(out, value, ref); }; };

    LevelFileWriter level;
    LevelSpec spec;
    spec.sectorRefs = {RefOf(12, 4, 0), RefOf(12, 4, 1)};
    level.Class(12, 5).Existing(1).records = {LevelRecord(spec)};
    SectorSpec sector0, sector1;
    sector1.index = 1;
    sector0.zones = {RefOf(12, 17, 0)};
    level.Class(12, 4).Created(2, 2).records = {SectorRecord(sector0), SectorRecord(sector1)};
    level.Class(12, 17).Created(1, 1).records = {SasRecord(1, 0, BoxSpec::Around(1, 0, 0, 1), BoxSpec::Around(0, 0, 0, 1))};
    level.Class(12, 66).Created(2, 1).records = {MeshKlusterRecord(BoxSpec::Around(0, 0, 0, 5), {}, {}, {}, kNoRef)};
    auto& records = level.Class(12, 2000).Created(4, 2);
    records.records = {record(1, RefOf(12, 2000, 1)), record(2, kNoRef)};
    auto& identified = level.Class(12, 2001).Created(2, 1);
    identified.identified = 1;
    identified.createdIds = {Id{{1, 2, 3, 4}}};
    identified.records = {[](ByteWriter& out) { out.I16(0).U32(0).U32(9); }};

    SectorFileWriter sectorFile(level);
    sectorFile.Objects(12, 2000, 2, {record(3, RefOf(12, 2000, 0)), record(4, RefOf(12, 4, 1))});
    sectorFile.Objects(12, 66, 1, {MeshKlusterRecord(BoxSpec::Around(1, 0, 0, 5), {}, {}, {}, kNoRef)});

    std::vector<uint8_t> levelBytes = level.Build();
    bool ok = WriteFile(folder + "/level-and-sector", fuzzinput::Join(levelBytes, sectorFile.Build())) &&
              WriteFile(folder + "/level-only", fuzzinput::Join(levelBytes, {}));
    return ok;
}
