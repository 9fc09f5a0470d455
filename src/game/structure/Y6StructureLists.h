#pragma once
// Reference lists of the game's structure classes: the core's reader, with the refusal
// named after the record and list that held the bad count or entry.
#include "core/loading/RecordErrors.h"
#include "core/structure/GameStructureLists.h"

namespace y6lists {

template <class T>
uint32_t ReadRefList(CKStream* a_pStream, CKArray<T*, gamelists::kStep>& a_List, const char* a_szRecord,
                     const char* a_szList) {
    if (a_pStream->HasReadError()) return 0;
    const uint32_t ui32Read = gamelists::ReadRefList(a_pStream, a_List);
    if (a_pStream->HasReadError())
        RefuseRecord(a_pStream, a_szRecord, "the %s list runs past the record or names an object of another kind",
                     a_szList);
    return ui32Read;
}

}  // namespace y6lists
