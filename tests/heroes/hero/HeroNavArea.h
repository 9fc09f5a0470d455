#pragma once
// One navigation area under the heroes, drawn as text, with the path-finding service over it
// in the directory for as long as the object lives: what the follow, the go-to orders and
// the formation walk on.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "collision/pathfinding/CKSrvPathFinding.h"
#include "collision/pathfinding/PFCellSize.h"
#include "collision/pathfinding/areas/CKPFGraphNode.h"
#include "collision/pathfinding/areas/CKQuadTreeLeaf.h"
#include "core/memory/CBlockPool.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/SceneTestSupport.h"
#include "support/collision/NavigationRecords.h"

namespace herotest {

class NavArea {
public:
    NavArea() {
        InitBlockPools();
        m_pService = static_cast<CKSrvPathFinding*>(CreateObjectById(CKSrvPathFinding::kClassId));
        if (m_pService) m_pService->Init();
        m_pSaved = CKYellowPages::GetSrvPathFinding();
    }
    ~NavArea() {
        CKYellowPages::SetSrvPathFinding(m_pSaved);
        if (m_pService) {
            m_pService->Release();
            m_pService->Shutdown();
            DestroyObject(m_pService);
        }
        m_Node.Release();
        m_Leaf.Release();
        SetPFCellSize(1.0f);
        FreeBlockPools();
    }
    NavArea(const NavArea&) = delete;
    NavArea& operator=(const NavArea&) = delete;

    // Cells of size 1 from min, row 0 first ('1' ground every mover walks, '#' a wall), 2 high.
    void Build(std::vector<std::string> a_Rows, std::array<float, 3> a_Min) {
        ASSERT_NE(m_pService, nullptr);
        m_Resolver.m_Objects = {&m_Node, &m_Leaf};
        testdata::NavNodeSpec node;
        node.grid.rows = std::move(a_Rows);
        node.grid.min = a_Min;
        ASSERT_TRUE(scenetest::LoadRecord(&m_Node, testdata::RecordData(testdata::NavNodeRecord(node)), &m_Resolver));
        ASSERT_TRUE(scenetest::LoadRecord(&m_Leaf, testdata::RecordData(testdata::NavLeafRecord({0})), &m_Resolver));
        testdata::NavServiceSpec service;
        service.nodes = {0};
        service.rootChildren = {1, 1, 1, 1};
        service.halfWidth = service.halfDepth = 1000;
        ASSERT_TRUE(scenetest::LoadRecord(m_pService, testdata::RecordData(testdata::NavServiceRecord(service)),
                                          &m_Resolver));
        CKYellowPages::SetSrvPathFinding(m_pService);
    }
    // An open square of side cells centred on the origin.
    void BuildOpen(int a_iSide) {
        Build(std::vector<std::string>(size_t(a_iSide), std::string(size_t(a_iSide), '1')),
              {-0.5f * a_iSide, -1.0f, -0.5f * a_iSide});
    }
    // The blocked bits of the area's cells, '#' where set.
    std::vector<std::string> BlockedCells() const {
        std::vector<std::string> rows;
        const CKPFCellMap& map = m_Node.m_Grid.m_CellMap;
        for (uint8_t r = 0; r < map.m_ui8Rows; ++r) {
            std::string row;
            for (uint8_t c = 0; c < map.m_ui8Columns; ++c) row += (map.GetCell({c, r}) & CKPFCellMap::kBlockedBit) ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }

    CKSrvPathFinding* m_pService = nullptr;
    CKService* m_pSaved = nullptr;
    CKPFGraphNode m_Node;
    CKQuadTreeLeaf m_Leaf;
    scenetest::TableResolver m_Resolver;
};

}  // namespace herotest
