#pragma once
// Inputs of the save-file fuzzer. The first byte chooses what the rest is: 0 a saved
// image read with kind 5, 1 a saved image read with kind 6, anything else a whole save
// file loaded by the save flow. Images name the objects of the level below.
#include <cstdint>
#include <vector>

#include "core/saving/CKSaveFlow.h"
#include "support/ByteWriter.h"
#include "support/EngineRecords.h"
#include "support/KwnWriters.h"
#include "support/TestClasses.h"

namespace fuzzinput {

enum ESaveInput : uint8_t { SAVE_INPUT_IMAGE5 = 0, SAVE_INPUT_IMAGE6 = 1, SAVE_INPUT_FILE = 2 };

constexpr uint32_t kImageClass = 2000;  // CTestRecord: a value and a reference
constexpr uint32_t kImageObjects = 3;

// The level whose objects the images name.
inline std::vector<uint8_t> SaveFuzzLevel() {
    using namespace testdata;
    LevelFileWriter level;
    level.Class(12, 5).Existing(1).records = {LevelRecord(LevelSpec{})};
    std::vector<Record> records;
    for (uint32_t i = 0; i < kImageObjects; ++i)
        records.push_back([=](ByteWriter& out) { WriteTestRecord(out, i, kNoRef); });
    level.Class(12, kImageClass).Created(kImageObjects, kImageObjects).records = records;
    return level.Build();
}

// An object list of the level's objects, each with a value and a reference to the next.
inline std::vector<uint8_t> SaveFuzzImage(uint32_t a_ui32Count) {
    using namespace testdata;
    ByteWriter out;
    out.U32(a_ui32Count);
    for (uint32_t i = 0; i < a_ui32Count; ++i) {
        out.Ref(RefOf(12, kImageClass, i % kImageObjects));
        size_t at = out.Size();
        out.U32(0);
        WriteTestRecord(out, 100 + i, RefOf(12, kImageClass, (i + 1) % kImageObjects));
        out.PatchU32(at, static_cast<uint32_t>(out.Size()));
    }
    return out.bytes;
}

// A whole save file: both blocks present, slot areas filled with a pattern.
inline std::vector<uint8_t> SaveFuzzFile() {
    std::vector<uint8_t> file(CKSaveFlow::kFileSize, 0);
    const uint8_t id[16] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
    std::copy(id, id + 16, file.begin());
    std::vector<uint8_t> first = SaveFuzzImage(2), second = SaveFuzzImage(1);
    file[CKSaveFlow::kFirstFlagOffset] = 1;
    std::copy(first.begin(), first.end(), file.begin() + CKSaveFlow::kFirstBlockOffset);
    file[CKSaveFlow::kSecondFlagOffset] = 1;
    std::copy(second.begin(), second.end(), file.begin() + CKSaveFlow::kSecondBlockOffset);
    for (size_t i = CKSaveFlow::kFirstSlotOffset; i < file.size(); i += 61) file[i] = static_cast<uint8_t>(i);
    return file;
}

inline std::vector<uint8_t> Tagged(uint8_t a_ui8Tag, const std::vector<uint8_t>& a_Bytes) {
    std::vector<uint8_t> out{a_ui8Tag};
    out.insert(out.end(), a_Bytes.begin(), a_Bytes.end());
    return out;
}

}  // namespace fuzzinput
