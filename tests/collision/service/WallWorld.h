#pragma once
// A small world for the wall queries: a level whose sector 0 (always active) holds one
// collision cell, the cell listing grounds loaded from their level records, and a
// collision service working on it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "collision/grounds/CGround.h"
#include "collision/service/CKSrvCollision.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKMeshKluster.h"
#include "core/loading/CKSector.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/SceneTestSupport.h"
#include "writers/collision/CollisionRecords.h"
#include "writers/core/EngineRecords.h"

namespace walltest {

// A ground of two upward triangles over the rectangle [x0, x1] x [z0, z1] at height y,
// vertices 0 (x0, z0), 1 (x1, z0), 2 (x1, z1), 3 (x0, z1). An edge from vertex a to b
// is met from the side of (b.z - a.z, -(b.x - a.x)).
inline testdata::GroundSpec Rectangle(float x0, float z0, float x1, float z1, float y) {
    testdata::GroundSpec spec;
    spec.mesh.vertices = {{x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}};
    spec.mesh.triangles = {{0, 3, 1}, {1, 3, 2}};
    return spec;
}

// The level, its cell of grounds and the service, for any fixture to carry (a path
// follower's tests put it under a navigation level). Open reports failures through
// gtest assertions; Close undoes whatever Open did.
class GroundLevel {
public:
    void Open() {
        m_pLevel = static_cast<CKLevel*>(CreateObjectById(CKLevel::kClassId));
        ASSERT_NE(m_pLevel, nullptr);
        CKYellowPages::SetLevel(m_pLevel);
        m_Resolver.m_Objects = {&m_Sector};
        testdata::LevelSpec level;
        level.sectorRefs = {0};
        ASSERT_TRUE(scenetest::LoadRecord(m_pLevel, testdata::RecordData(testdata::LevelRecord(level)), &m_Resolver));
        ASSERT_EQ(m_pLevel->GetNextActiveSector(nullptr), &m_Sector);
        const CAxisAlignedBox everywhere{{1000, 1000, 1000}, {-1000, -1000, -1000}};
        m_Sector.m_Box = everywhere;
        m_Cell.m_Box = everywhere;
        m_Sector.m_pFirstKluster = &m_Cell;
        m_pService = static_cast<CKSrvCollision*>(CreateObjectById(CKSrvCollision::kClassId));
        ASSERT_NE(m_pService, nullptr);
        ASSERT_EQ(m_pService->Init(), 1);
        ASSERT_NE(m_pService->GetWallEdges(), nullptr);
    }

    void Close() {
        m_Sector.m_pFirstKluster = nullptr;
        m_Cell.Release();
        for (CGround* pGround : m_Grounds) {
            pGround->Release();
            DestroyObject(pGround);
        }
        if (m_pService) DestroyObject(m_pService);
        CKYellowPages::SetLevel(nullptr);
        if (m_pLevel) DestroyObject(m_pLevel);
        m_pLevel = nullptr;
        m_pService = nullptr;
        m_Grounds.clear();
    }

    // Loads the ground from its record and lists it in the cell, enabled for the ground
    // queries too.
    CGround* AddGround(const testdata::GroundSpec& a_Spec) {
        CGround* pGround = static_cast<CGround*>(CreateObjectById(CGround::kClassId));
        if (!pGround) return nullptr;
        m_Grounds.push_back(pGround);
        if (!scenetest::LoadRecord(pGround, testdata::RecordData(testdata::GroundRecord(a_Spec)), &m_Resolver))
            return nullptr;
        MemFree(m_Cell.m_apArrays[0]);
        m_Cell.m_apArrays[0] = static_cast<CKObject**>(MemCalloc(m_Grounds.size(), sizeof(CKObject*)));
        for (size_t i = 0; i < m_Grounds.size(); ++i) m_Cell.m_apArrays[0][i] = m_Grounds[i];
        m_Cell.m_aui16Counts[0] = static_cast<uint16_t>(m_Grounds.size());
        MemFree(m_Cell.m_ppActive);
        m_Cell.m_ppActive = static_cast<CKObject**>(MemCalloc(m_Grounds.size(), sizeof(CKObject*)));
        m_pLevel->SetChangeBit0();
        m_Cell.FrameStep(nullptr);
        return pGround;
    }

    CKLevel* m_pLevel = nullptr;
    CKSector m_Sector;
    CKMeshKluster m_Cell;
    scenetest::TableResolver m_Resolver;
    std::vector<CGround*> m_Grounds;
    CKSrvCollision* m_pService = nullptr;
};

class WallWorld : public testing::Test, protected GroundLevel {
protected:
    void SetUp() override { Open(); }
    void TearDown() override { Close(); }

    // Candidates laid by hand, for the queries run with the gather flag clear.
    void SetCandidates(const std::vector<CKWallEdge>& a_Edges) {
        ASSERT_LE(a_Edges.size(), kMaxWallEdges);
        for (size_t i = 0; i < a_Edges.size(); ++i) m_pService->GetWallEdges()[i] = a_Edges[i];
        m_pService->m_ui32WallEdgeCount = static_cast<uint32_t>(a_Edges.size());
    }
};

// A candidate as a sweep gather with this radius lays it for the edge from a (x, z) to
// b, with the edge's heights at a and b; a height wall when a_bHasHeight.
inline CKWallEdge SweepEdge(float ax, float az, float bx, float bz, float a_fRadius, float a_fBaseA, float a_fBaseB,
                            bool a_bHasHeight = false, float a_fHeightA = 0, float a_fHeightB = 0) {
    const float dx = bx - ax, dz = bz - az;
    const float fLength = std::sqrt(dx * dx + dz * dz);
    const float nx = fLength > 0 ? dz / fLength : 0, nz = fLength > 0 ? -dx / fLength : 0;
    return CKWallEdge{ax + a_fRadius * nx, az + a_fRadius * nz, dx, dz, bx, bz, ax, az, a_fBaseB, a_fBaseA,
                      a_fHeightB, a_fHeightA, nx, nz, static_cast<uint8_t>(a_bHasHeight ? 1 : 0)};
}

}  // namespace walltest
