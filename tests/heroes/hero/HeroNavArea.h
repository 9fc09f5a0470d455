#pragma once
// One navigation area under the heroes (or two, with or without a door), drawn as text, with
// the path-finding service over it in the directory for as long as the object lives: what
// the follow, the go-to orders and the formation walk on.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "collision/pathfinding/CKSrvPathFinding.h"
#include "collision/pathfinding/PFCellSize.h"
#include "collision/pathfinding/areas/CKPFGraphNode.h"
#include "collision/pathfinding/areas/CKPFGraphTransition.h"
#include "collision/pathfinding/areas/CKQuadTreeLeaf.h"
#include "core/memory/CBlockPool.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/SceneTestSupport.h"
#include "writers/collision/NavigationRecords.h"

namespace herotest {

class NavArea {
public:
    NavArea() {
        InitBlockPools();
        m_Resolver.m_Objects = {&m_Node, &m_Leaf, &m_FarNode, &m_Door};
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
        m_FarNode.Release();
        m_Door.Release();
        m_Leaf.Release();
        SetPFCellSize(1.0f);
        FreeBlockPools();
    }
    NavArea(const NavArea&) = delete;
    NavArea& operator=(const NavArea&) = delete;

    // Cells of size 1 from min, row 0 first ('1' ground every mover walks, '#' a wall), 2 high.
    void Build(std::vector<std::string> a_Rows, std::array<float, 3> a_Min) {
        testdata::NavNodeSpec node;
        node.grid.rows = std::move(a_Rows);
        node.grid.min = a_Min;
        Load({node});
    }
    // Two areas drawn the same way; with a_bDoor an open door leads from the first into the
    // second, without one no route joins them.
    void BuildTwo(std::vector<std::string> a_Rows, std::array<float, 3> a_Min, std::vector<std::string> a_FarRows,
                  std::array<float, 3> a_FarMin, bool a_bDoor) {
        testdata::NavNodeSpec node, far;
        node.grid.rows = std::move(a_Rows);
        node.grid.min = a_Min;
        far.grid.rows = std::move(a_FarRows);
        far.grid.min = a_FarMin;
        if (a_bDoor) {
            testdata::NavTransitionSpec door;
            door.target = REF_FAR_NODE;
            door.sizeLimit = 1.0f;
            ASSERT_TRUE(scenetest::LoadRecord(&m_Door, testdata::RecordData(testdata::NavTransitionRecord(door)),
                                              &m_Resolver));
            node.transitions = {REF_DOOR};
        }
        Load({node, far});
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
    CKPFGraphNode m_FarNode;
    CKPFGraphTransition m_Door;
    CKQuadTreeLeaf m_Leaf;
    scenetest::TableResolver m_Resolver;

private:
    enum : int32_t { REF_NODE = 0, REF_LEAF = 1, REF_FAR_NODE = 2, REF_DOOR = 3 };

    // The areas in order (the first m_Node, a second m_FarNode), all in the one leaf.
    void Load(const std::vector<testdata::NavNodeSpec>& a_Nodes) {
        ASSERT_NE(m_pService, nullptr);
        CKPFGraphNode* apNodes[] = {&m_Node, &m_FarNode};
        const int32_t aiRefs[] = {REF_NODE, REF_FAR_NODE};
        testdata::NavServiceSpec service;
        std::vector<uint16_t> indices;
        for (size_t i = 0; i < a_Nodes.size() && i < 2; ++i) {
            ASSERT_TRUE(scenetest::LoadRecord(apNodes[i], testdata::RecordData(testdata::NavNodeRecord(a_Nodes[i])),
                                              &m_Resolver));
            service.nodes.push_back(aiRefs[i]);
            indices.push_back(static_cast<uint16_t>(i));
        }
        ASSERT_TRUE(
            scenetest::LoadRecord(&m_Leaf, testdata::RecordData(testdata::NavLeafRecord(indices)), &m_Resolver));
        service.rootChildren = {REF_LEAF, REF_LEAF, REF_LEAF, REF_LEAF};
        service.halfWidth = service.halfDepth = 1000;
        ASSERT_TRUE(scenetest::LoadRecord(m_pService, testdata::RecordData(testdata::NavServiceRecord(service)),
                                          &m_Resolver));
        CKYellowPages::SetSrvPathFinding(m_pService);
    }
};

}  // namespace herotest
