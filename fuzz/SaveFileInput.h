#pragma once
// Inputs of the save-file fuzzer. The first byte chooses what the rest is:
//   0, 1  a saved image read with kind 5 or 6;
//   3     the start of a save file, completed with zeros to the file's size, loaded by
//         the save flow (the blocks lie in the first 15 KB: mutations land there);
//   4     a save: a selection byte (SaveSelection), then the old file's bytes;
//   other a whole save file loaded by the save flow.
// Images name the objects of the level below.
#include <cstdint>
#include <vector>

#include "core/saving/CKSaveFlow.h"
#include "support/ByteWriter.h"
#include "support/EngineRecords.h"
#include "support/KwnWriters.h"
#include "support/TestClasses.h"

namespace fuzzinput {

enum ESaveInput : uint8_t {
    SAVE_INPUT_IMAGE5 = 0,
    SAVE_INPUT_IMAGE6 = 1,
    SAVE_INPUT_FILE = 2,
    SAVE_INPUT_FILE_START = 3,
    SAVE_INPUT_SAVE = 4,
};

// The selection byte of a save input: which blocks and slot the save writes (the load
// that checks it reads the same), and what the old file is.
enum ESaveSelection : uint8_t {
    SELECT_FIRST = 1,
    SELECT_SECOND = 2,
    SELECT_SLOT_SHIFT = 2,  // bits 2 to 4: the slot, 5 to 7 none
    SELECT_SLOT_MASK = 7,
    SELECT_COMPLETE_OLD = 32,  // the old file is completed with zeros to the file's size
    SELECT_NO_OLD = 64,        // there is no old file: the save creates it
};

inline uint8_t SaveSelection(bool a_bFirst, bool a_bSecond, int a_iSlot, uint8_t a_ui8Old = 0) {
    uint8_t ui8Slot = (a_iSlot >= 0 && a_iSlot < CKSaveFlow::kSlotCount) ? static_cast<uint8_t>(a_iSlot) : 7;
    return static_cast<uint8_t>((a_bFirst ? SELECT_FIRST : 0) | (a_bSecond ? SELECT_SECOND : 0) |
                                (ui8Slot << SELECT_SLOT_SHIFT) | a_ui8Old);
}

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

// An object list of the level's objects, each with a value and a reference to the next
// (or none, or the level itself, as a_ui32Seed varies them).
inline std::vector<uint8_t> SaveFuzzImage(uint32_t a_ui32Count, uint32_t a_ui32Seed = 0) {
    using namespace testdata;
    ByteWriter out;
    out.U32(a_ui32Count);
    for (uint32_t i = 0; i < a_ui32Count; ++i) {
        out.Ref(RefOf(12, kImageClass, (i + a_ui32Seed) % kImageObjects));
        size_t at = out.Size();
        out.U32(0);
        uint32_t ui32Pick = (i + a_ui32Seed) % 4;
        int32_t i32Ref = ui32Pick == 3   ? kNoRef
                         : ui32Pick == 2 ? RefOf(12, 5, 0)
                                         : RefOf(12, kImageClass, (i + 1 + a_ui32Seed) % kImageObjects);
        WriteTestRecord(out, 100 + i + a_ui32Seed * 16, i32Ref);
        out.PatchU32(at, static_cast<uint32_t>(out.Size()));
    }
    return out.bytes;
}

// What a save file holds.
struct SaveFileSpec {
    bool m_bNullId = false;
    uint8_t m_ui8FirstFlag = 1;
    uint8_t m_ui8SecondFlag = 1;
    uint32_t m_ui32FirstCount = 2;
    uint32_t m_ui32SecondCount = 1;
    uint32_t m_ui32Seed = 0;
    int m_iSlotPattern = 61;  // every n-th byte of the slot areas set; 0 leaves them zero
};

inline std::vector<uint8_t> SaveFuzzFile(const SaveFileSpec& a_Spec = {}) {
    std::vector<uint8_t> file(CKSaveFlow::kFileSize, 0);
    if (!a_Spec.m_bNullId) {
        const uint8_t id[16] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
        std::copy(id, id + 16, file.begin());
    }
    std::vector<uint8_t> first = SaveFuzzImage(a_Spec.m_ui32FirstCount, a_Spec.m_ui32Seed);
    std::vector<uint8_t> second = SaveFuzzImage(a_Spec.m_ui32SecondCount, a_Spec.m_ui32Seed + 1);
    file[CKSaveFlow::kFirstFlagOffset] = a_Spec.m_ui8FirstFlag;
    std::copy(first.begin(), first.end(), file.begin() + CKSaveFlow::kFirstBlockOffset);
    file[CKSaveFlow::kSecondFlagOffset] = a_Spec.m_ui8SecondFlag;
    std::copy(second.begin(), second.end(), file.begin() + CKSaveFlow::kSecondBlockOffset);
    if (a_Spec.m_iSlotPattern > 0)
        for (size_t i = CKSaveFlow::kFirstSlotOffset; i < file.size(); i += static_cast<size_t>(a_Spec.m_iSlotPattern))
            file[i] = static_cast<uint8_t>(i + a_Spec.m_ui32Seed);
    return file;
}

// The start of a file: its header and both blocks, without the slot areas.
inline std::vector<uint8_t> FileStart(const std::vector<uint8_t>& a_File) {
    size_t size = a_File.size() < static_cast<size_t>(CKSaveFlow::kFirstSlotOffset) ? a_File.size()
                                                                                     : CKSaveFlow::kFirstSlotOffset;
    return std::vector<uint8_t>(a_File.begin(), a_File.begin() + static_cast<long>(size));
}

inline std::vector<uint8_t> Tagged(uint8_t a_ui8Tag, const std::vector<uint8_t>& a_Bytes) {
    std::vector<uint8_t> out{a_ui8Tag};
    out.insert(out.end(), a_Bytes.begin(), a_Bytes.end());
    return out;
}

inline std::vector<uint8_t> SaveInput(uint8_t a_ui8Selection, const std::vector<uint8_t>& a_Old) {
    std::vector<uint8_t> out{SAVE_INPUT_SAVE, a_ui8Selection};
    out.insert(out.end(), a_Old.begin(), a_Old.end());
    return out;
}

}  // namespace fuzzinput
