#pragma once
// References and class blocks of a level file named by class identities, for the writers
// that add objects to the sample level.
#include <cstdint>

#include "core/objects/CKClassIdentity.h"
#include "support/KwnWriters.h"

namespace testdata {

inline int32_t Ref(const CKClassIdentity& a_Class, uint32_t a_ui32Instance) {
    return RefOf(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex, a_ui32Instance);
}

inline LevelFileWriter::ClassSpec& ClassOf(LevelFileWriter& a_Level, const CKClassIdentity& a_Class) {
    return a_Level.Class(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex);
}

}  // namespace testdata
