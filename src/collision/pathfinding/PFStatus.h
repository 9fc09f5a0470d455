#pragma once
// The status word of a travel request: what GetNextPoint answers and what the
// path-finding component keeps. Failures always carry PF_FAILED, so a caller can test
// that bit alone; pending searches carry PF_BUSY with the search they wait for.
#include <cstdint>

enum EPFStatus : uint32_t {
    PF_FAILED = 1,                // no route
    PF_OK = 2,                    // a route or the next leg is ready
    PF_BUSY = 4,                  // a search is pending
    PF_START_LOST = 8,            // with PF_FAILED: the start is off the navigation data or blocked
    PF_TARGET_LOST = 16,          // with PF_FAILED: the target likewise
    PF_OVERFLOW = 32,             // with PF_FAILED: the search ran out of records
    PF_LEG_END = 64,              // with PF_OK: the point handed out ends a leg
    PF_ARRIVED = 128,             // with PF_OK: the point handed out is the target
    PF_NEED_LEG_SEARCH = 256,     // with PF_BUSY: the next Update searches the leg's cells
    PF_NEED_ROUTE_SEARCH = 512,   // with PF_BUSY: the next Update searches the route of areas
};
