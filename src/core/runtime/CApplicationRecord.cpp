#include "core/runtime/CApplicationRecord.h"

namespace {
constexpr CApplicationRecord MakeEmptyRecord() {
    CApplicationRecord record{};
    record.m_i32GameStateIndex = -1;
    return record;
}

// Constant-initialised, so it is empty before any static registration starts the
// engine core and hands the record to the directory.
constinit CApplicationRecord g_ApplicationRecord = MakeEmptyRecord();
}  // namespace

void CApplicationRecord::Reset() { *this = MakeEmptyRecord(); }

CApplicationRecord* GetApplicationRecord() { return &g_ApplicationRecord; }
