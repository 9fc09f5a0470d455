#pragma once
// Checks the class tables of the subsystems a test binary links against its registry.
#include <cstddef>
#include <initializer_list>

#include "core/objects/CKClassIdentity.h"

namespace testdata {

struct ClassTableView {
    const char* name;
    const CKClassIdentity* entries;
    size_t count;
};

template <size_t N>
ClassTableView ViewOf(const char* name, const CKClassIdentity (&table)[N]) {
    return {name, table, N};
}

// Every concrete class of the tables is registered and created by its identifier alone
// and in arrays, as many as the tables list for this binary; abstract bases and kinds are
// not registered; an identity kept for a higher subsystem is registered exactly when a
// table of this binary takes it; no registration was refused.
void ExpectTheRegistryToHoldEveryClassOf(std::initializer_list<ClassTableView> tables);

}  // namespace testdata
