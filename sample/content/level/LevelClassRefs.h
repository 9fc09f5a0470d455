#pragma once
// References and class blocks of a level file named by class identities, for the writers
// that add objects to the sample level.
#include <cstdint>
#include <vector>

#include "core/objects/CKClassIdentity.h"
#include "writers/core/KwnWriters.h"

namespace testdata {

inline int32_t Ref(const CKClassIdentity& a_Class, uint32_t a_ui32Instance = 0) {
    return RefOf(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex, a_ui32Instance);
}

inline LevelFileWriter::ClassSpec& ClassOf(LevelFileWriter& a_Level, const CKClassIdentity& a_Class) {
    return a_Level.Class(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex);
}

// Whether the level has a_ui32Count records of the class or more, without adding the class
// to its table.
inline bool LevelHas(const LevelFileWriter& a_Level, const CKClassIdentity& a_Class, uint32_t a_ui32Count = 1) {
    const auto& entries = a_Level.Category(a_Class.m_ui16Category);
    return a_Class.m_ui16ClassIndex < entries.size() && entries[a_Class.m_ui16ClassIndex].B >= a_ui32Count;
}

// The class's full identifier, by which the effect pools name their classes.
inline int32_t FullId(const CKClassIdentity& a_Class) { return static_cast<int32_t>(a_Class.Id()); }

// Appends a_Records to a class the level creates, counting them in.
inline void AppendCreated(LevelFileWriter& a_Level, const CKClassIdentity& a_Class,
                          const std::vector<Record>& a_Records) {
    LevelFileWriter::ClassSpec& spec = ClassOf(a_Level, a_Class);
    spec.records.insert(spec.records.end(), a_Records.begin(), a_Records.end());
    const uint16_t ui16Added = static_cast<uint16_t>(a_Records.size());
    spec.Created(static_cast<uint16_t>(spec.A + ui16Added), static_cast<uint16_t>(spec.B + ui16Added));
}

}  // namespace testdata
