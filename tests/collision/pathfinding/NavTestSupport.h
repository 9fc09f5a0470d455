#pragma once
// Navigation grids drawn as text for the path-finding tests: a graph node loaded from its
// record, its cells read back as a picture, and the cell size set for the test's span.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collision/pathfinding/areas/CKPFGraphNode.h"
#include "collision/pathfinding/PFCellSize.h"
#include "core/loading/RecordErrors.h"
#include "graphics/SceneTestSupport.h"
#include "writers/collision/NavigationRecords.h"

namespace navtest {

// Sets the level's cell size for one test and puts 1 back afterwards.
class CellSizeScope {
public:
    explicit CellSizeScope(float a_fSize) { SetPFCellSize(a_fSize); }
    ~CellSizeScope() { SetPFCellSize(1.0f); }
};

// A node whose grid is drawn row by row (row 0 first) from min (0, 0, 0).
inline bool LoadDrawnNode(CKPFGraphNode* a_pNode, std::vector<std::string> a_Rows,
                          std::array<float, 3> a_Min = {0, 0, 0}) {
    testdata::NavNodeSpec spec;
    spec.grid.rows = std::move(a_Rows);
    spec.grid.min = a_Min;
    scenetest::TableResolver resolver;
    return scenetest::LoadRecord(a_pNode, testdata::RecordData(testdata::NavNodeRecord(spec)), &resolver);
}

// Loads a record that must be refused; a_szRefusal (null: a short read, no message of
// ours) must stand in the refusal.
inline void ExpectRefused(CKObject* a_pObject, const std::vector<uint8_t>& a_Bytes, const char* a_szName,
                          const char* a_szRefusal, CKReferenceResolver* a_pResolver) {
    ClearLastRecordError();
    EXPECT_FALSE(scenetest::LoadRecord(a_pObject, a_Bytes, a_pResolver)) << a_szName;
    if (a_szRefusal)
        EXPECT_NE(std::string(LastRecordError()).find(a_szRefusal), std::string::npos)
            << a_szName << ": " << LastRecordError();
}

// The blocked bits of a grid, '#' where set, '.' elsewhere.
inline std::vector<std::string> BlockedPicture(const CKPFGrid& a_Grid) {
    std::vector<std::string> rows;
    for (uint8_t r = 0; r < a_Grid.m_CellMap.m_ui8Rows; ++r) {
        std::string row;
        for (uint8_t c = 0; c < a_Grid.m_CellMap.m_ui8Columns; ++c)
            row += (a_Grid.m_CellMap.GetCell({c, r}) & CKPFCellMap::kBlockedBit) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

}  // namespace navtest
