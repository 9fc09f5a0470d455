#pragma once
// Small navigation levels for the path-finding service's tests: areas drawn as text,
// doors between them, a quadtree of one leaf over every area (or an empty one), and the
// service loaded over them from records, as a level file would bring them.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "NavTestSupport.h"
#include "collision/pathfinding/areas/CKPFGraphNode.h"
#include "collision/pathfinding/areas/CKPFGraphTransition.h"
#include "collision/pathfinding/areas/CKQuadTreeLeaf.h"
#include "collision/pathfinding/CKSrvPathFinding.h"
#include "core/memory/CBlockPool.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"

namespace pfworld {

struct Area {
    std::array<float, 3> min;
    std::vector<std::string> rows;  // row 0 first; the box is the cells, 2 high
};

struct Door {
    int from;
    int to;
    testdata::NavTransitionSpec spec;  // the target is filled in
};

// An open door facing +x (side 0) or -x (side 1), spanning x0..x0+1 and z0..z1 on its
// own side and one cell further on the other, admitting movers up to size 1.
inline testdata::NavTransitionSpec DoorAlongX(float a_fX0, float a_fZ0, float a_fZ1, uint32_t a_ui32Side) {
    testdata::NavTransitionSpec spec;
    spec.sizeLimit = 1.0f;
    const float fNext = a_ui32Side == 0 ? a_fX0 + 1 : a_fX0 - 1;
    spec.crossings = {
        testdata::NavCrossingSpec{{a_fX0, 0, a_fZ0}, {a_fX0 + 1, 2, a_fZ1}, {fNext, 0, a_fZ0}, {fNext + 1, 2, a_fZ1},
                                  128u | (a_ui32Side << 8)}};
    return spec;
}

// Builds the level inside a test: block pools, the service (Init), nodes, doors, leaf.
class NavWorld : public testing::Test {
protected:
    void SetUp() override {
        InitBlockPools();
        m_pService = static_cast<CKSrvPathFinding*>(CreateObjectById(CKSrvPathFinding::kClassId));
        ASSERT_NE(m_pService, nullptr);
        ASSERT_EQ(m_pService->Init(), 1);
    }
    void TearDown() override {
        if (m_pService) {
            m_pService->Release();
            EXPECT_EQ(m_pService->Shutdown(), 1);
            DestroyObject(m_pService);
        }
        for (CKPFGraphNode& node : m_Nodes) node.Release();
        for (CKPFGraphTransition& door : m_Doors) door.Release();
        m_Leaf.Release();
        SetPFCellSize(1.0f);
        FreeBlockPools();
    }

    int32_t DoorRef(size_t a_Door) const { return static_cast<int32_t>(m_Nodes.size() + a_Door); }
    int32_t LeafRef() const { return static_cast<int32_t>(m_Nodes.size() + m_Doors.size()); }

    // Loads the areas and doors, then the service's record over them. The quadtree,
    // when wanted, is one leaf listing every area.
    void Build(const std::vector<Area>& a_Areas, const std::vector<Door>& a_Doors, bool a_bQuadTree = true) {
        while (m_Nodes.size() < a_Areas.size()) m_Nodes.emplace_back();
        while (m_Doors.size() < a_Doors.size()) m_Doors.emplace_back();
        m_Resolver.m_Objects.clear();
        for (CKPFGraphNode& node : m_Nodes) m_Resolver.m_Objects.push_back(&node);
        for (CKPFGraphTransition& door : m_Doors) m_Resolver.m_Objects.push_back(&door);
        m_Resolver.m_Objects.push_back(&m_Leaf);
        for (size_t i = 0; i < a_Areas.size(); ++i) {
            testdata::NavNodeSpec spec;
            spec.grid.min = a_Areas[i].min;
            spec.grid.rows = a_Areas[i].rows;
            for (size_t d = 0; d < a_Doors.size(); ++d)
                if (a_Doors[d].from == static_cast<int>(i)) spec.transitions.push_back(DoorRef(d));
            ASSERT_TRUE(scenetest::LoadRecord(&m_Nodes[i], testdata::RecordData(testdata::NavNodeRecord(spec)),
                                              &m_Resolver))
                << "area " << i;
        }
        for (size_t d = 0; d < a_Doors.size(); ++d) {
            testdata::NavTransitionSpec spec = a_Doors[d].spec;
            spec.target = a_Doors[d].to;
            ASSERT_TRUE(scenetest::LoadRecord(&m_Doors[d], testdata::RecordData(testdata::NavTransitionRecord(spec)),
                                              &m_Resolver))
                << "door " << d;
        }
        std::vector<uint16_t> indices;
        for (size_t i = 0; i < a_Areas.size(); ++i) indices.push_back(static_cast<uint16_t>(i));
        ASSERT_TRUE(
            scenetest::LoadRecord(&m_Leaf, testdata::RecordData(testdata::NavLeafRecord(indices)), &m_Resolver));
        testdata::NavServiceSpec service;
        for (size_t i = 0; i < a_Areas.size(); ++i) service.nodes.push_back(static_cast<int32_t>(i));
        if (a_bQuadTree) {
            service.rootChildren = {LeafRef(), LeafRef(), LeafRef(), LeafRef()};
            service.halfWidth = service.halfDepth = 1000;
        }
        ASSERT_TRUE(LoadService(service));
    }

    bool LoadService(const testdata::NavServiceSpec& a_Spec) {
        return scenetest::LoadRecord(m_pService, testdata::RecordData(testdata::NavServiceRecord(a_Spec)), &m_Resolver);
    }

    // A position at the point, located by the service.
    CKPFPosition At(float a_fX, float a_fY, float a_fZ) {
        CKPFPosition position;
        const CVector3 point{a_fX, a_fY, a_fZ};
        position.Set(&point, -1);
        m_pService->Locate(&position);
        return position;
    }

    // A mover of the kinds 7, key 128, that honours blocked cells when asked.
    static CKPFMover Mover(float a_fSize, uint32_t a_ui32Flags = CKPFMover::kDefaultFlags) {
        CKPFMover mover;
        InitPathFollowParams(&mover);
        mover.m_ui32Flags = a_ui32Flags;
        mover.m_fSize = a_fSize;
        return mover;
    }

    void Update(uint32_t a_ui32State = CKTimer::RUNNING) {
        scenetest::TestTimer timer;
        timer.Set(1.0f, 0.02f, a_ui32State);
        m_pService->Update(&timer);
    }

    CKSrvPathFinding* m_pService = nullptr;
    std::deque<CKPFGraphNode> m_Nodes;
    std::deque<CKPFGraphTransition> m_Doors;
    CKQuadTreeLeaf m_Leaf;
    scenetest::TableResolver m_Resolver;
};

}  // namespace pfworld
