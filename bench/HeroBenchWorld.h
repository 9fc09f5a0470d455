#pragma once
// The ground the heroes' and enemies' benchmarks walk on: a level whose one sector holds
// one collision cell listing a flat ground loaded from its record (walled round when a
// bench asks), the collision service over it, and the path-finding service with one
// navigation area over the same square, open or with the blocked cells a bench draws. Include after HeadlessGraphic.h (records
// are read with its LoadBytes).
#include <string>
#include <utility>
#include <vector>

#include "collision/grounds/CGround.h"
#include "collision/pathfinding/CKSrvPathFinding.h"
#include "collision/pathfinding/areas/CKPFGraphNode.h"
#include "collision/pathfinding/areas/CKQuadTreeLeaf.h"
#include "collision/service/CKSrvCollision.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKMeshKluster.h"
#include "core/loading/CKSector.h"
#include "core/memory/CBlockPool.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "writers/collision/CollisionRecords.h"
#include "writers/collision/NavigationRecords.h"
#include "writers/core/EngineRecords.h"

class HeroBenchGround {
public:
    // The square [-a_iHalf, a_iHalf] on both axes at height 0: the ground, and navigation
    // cells of size 1 over it, all open, or as a_Rows draws them (row 0 at -a_iHalf in z,
    // 2 a_iHalf rows of 2 a_iHalf cells). With a_bWalled the square's four borders are
    // walls facing inward. Call with the directory in place; false with the reason.
    bool Open(int a_iHalf, std::string* a_pWhy, std::vector<std::string> a_Rows = {}, bool a_bWalled = false) {
        InitBlockPools();
        m_fHalf = float(a_iHalf);
        m_pLevel = static_cast<CKLevel*>(CreateObjectById(CKLevel::kClassId));
        if (!m_pLevel) return *a_pWhy = "no level object", false;
        CKYellowPages::SetLevel(m_pLevel);
        m_Resolver.m_Objects = {&m_Sector};
        testdata::LevelSpec level;
        level.sectorRefs = {0};
        if (!LoadBytes(m_pLevel, testdata::LevelRecord(level), &m_Resolver) ||
            m_pLevel->GetNextActiveSector(nullptr) != &m_Sector)
            return *a_pWhy = "the level record was refused or has no active sector", false;
        const CAxisAlignedBox everywhere{{1000, 1000, 1000}, {-1000, -1000, -1000}};
        m_Sector.m_Box = everywhere;
        m_Cell.m_Box = everywhere;
        m_Sector.m_pFirstKluster = &m_Cell;
        m_pCollision = static_cast<CKSrvCollision*>(CreateObjectById(CKSrvCollision::kClassId));
        if (!m_pCollision || m_pCollision->Init() != 1 || !m_pCollision->GetWallEdges())
            return *a_pWhy = "the collision service did not start", false;
        if (!AddGround(a_bWalled, a_pWhy)) return false;

        m_pPathFinding = static_cast<CKSrvPathFinding*>(CreateObjectById(CKSrvPathFinding::kClassId));
        if (!m_pPathFinding) return *a_pWhy = "no path-finding service", false;
        m_pPathFinding->Init();
        m_NavResolver.m_Objects = {&m_Area, &m_Leaf};
        const size_t side = size_t(2 * a_iHalf);
        testdata::NavNodeSpec area;
        if (a_Rows.empty()) a_Rows.assign(side, std::string(side, '1'));
        if (a_Rows.size() != side) return *a_pWhy = "navigation rows that do not cover the ground", false;
        for (const std::string& row : a_Rows)
            if (row.size() != side) return *a_pWhy = "navigation rows that do not cover the ground", false;
        area.grid.rows = std::move(a_Rows);
        area.grid.min = {-m_fHalf, -1.0f, -m_fHalf};
        testdata::NavServiceSpec service;
        service.nodes = {0};
        service.rootChildren = {1, 1, 1, 1};
        service.halfWidth = service.halfDepth = 1000;
        if (!LoadBytes(&m_Area, testdata::NavNodeRecord(area), &m_NavResolver) ||
            !LoadBytes(&m_Leaf, testdata::NavLeafRecord({0}), &m_NavResolver) ||
            !LoadBytes(m_pPathFinding, testdata::NavServiceRecord(service), &m_NavResolver))
            return *a_pWhy = "a navigation record was refused", false;
        CKYellowPages::SetSrvPathFinding(m_pPathFinding);
        return true;
    }

    CKLevel* m_pLevel = nullptr;
    CKSector m_Sector;
    CKMeshKluster m_Cell;
    CGround* m_pGround = nullptr;
    CKSrvCollision* m_pCollision = nullptr;
    CKSrvPathFinding* m_pPathFinding = nullptr;
    CKPFGraphNode m_Area;
    CKQuadTreeLeaf m_Leaf;
    float m_fHalf = 0.0f;

private:
    // The ground as two upward triangles, listed in the cell for the wall and ground
    // queries alike; walled, its border edges are free edges met from inside.
    bool AddGround(bool a_bWalled, std::string* a_pWhy) {
        const float h = m_fHalf;
        testdata::GroundSpec ground;
        ground.mesh.vertices = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}};
        ground.mesh.triangles = {{0, 3, 1}, {1, 3, 2}};
        if (a_bWalled) ground.freeEdges = {{3, 2}, {2, 1}, {1, 0}, {0, 3}};
        m_pGround = static_cast<CGround*>(CreateObjectById(CGround::kClassId));
        if (!m_pGround || !LoadBytes(m_pGround, testdata::GroundRecord(ground), &m_Resolver))
            return *a_pWhy = "the ground record was refused", false;
        m_Cell.m_apArrays[0] = static_cast<CKObject**>(MemCalloc(1, sizeof(CKObject*)));
        m_Cell.m_apArrays[0][0] = m_pGround;
        m_Cell.m_aui16Counts[0] = 1;
        m_Cell.m_ppActive = static_cast<CKObject**>(MemCalloc(1, sizeof(CKObject*)));
        m_pLevel->SetChangeBit0();
        m_Cell.FrameStep(nullptr);
        return true;
    }

    TableResolver m_Resolver;
    TableResolver m_NavResolver;
};
