#pragma once
// A small hand-built level for the collision service's queries: sectors with boxes, each
// with a chain of collision cells that list grounds and meshes loaded from their records,
// and a service started as the engine starts it.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "collision/grounds/CCollisionMesh.h"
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

namespace collisionworld {

// A box as (minimum x, y, z) to (maximum x, y, z).
struct Box {
    std::array<float, 3> min, max;
    CAxisAlignedBox Get() const { return {{max[0], max[1], max[2]}, {min[0], min[1], min[2]}}; }
};

// A square of the given side facing up at height y, its corner at (x, z): triangle 0 holds
// the points with (px - x) + (pz - z) <= side, triangle 1 the others.
inline testdata::CollisionMeshSpec Square(float x, float z, float side, float y, uint16_t flags = 1) {
    testdata::CollisionMeshSpec spec;
    spec.vertices = {{x, y, z}, {x + side, y, z}, {x + side, y, z + side}, {x, y, z + side}};
    spec.triangles = {{0, 3, 1}, {1, 3, 2}};
    spec.collisionFlags = flags;
    return spec;
}

inline testdata::GroundSpec FlatGround(float x, float z, float side, float y, uint16_t flags = 1) {
    testdata::GroundSpec spec;
    spec.mesh = Square(x, z, side, y, flags);
    return spec;
}

class CollisionWorld : public testing::Test {
protected:
    void SetUp() override {
        m_pLevel = static_cast<CKLevel*>(CreateObjectById(CKLevel::kClassId));
        ASSERT_NE(m_pLevel, nullptr);
        CKYellowPages::SetLevel(m_pLevel);
        m_pService = static_cast<CKSrvCollision*>(CreateObjectById(CKSrvCollision::kClassId));
        ASSERT_NE(m_pService, nullptr);
        ASSERT_EQ(m_pService->Init(), 1);
    }

    void TearDown() override {
        if (m_pService) {
            m_pService->Shutdown();
            DestroyObject(m_pService);
        }
        for (auto& pCell : m_Cells) pCell->Release();
        for (auto& pObject : m_Objects) pObject->Release();
        m_Cells.clear();
        m_Objects.clear();
        if (m_pLevel) {
            m_pLevel->Release();
            CKYellowPages::SetLevel(nullptr);
            DestroyObject(m_pLevel);
        }
        m_Sectors.clear();
    }

    // Sector n is the n-th added; the level learns them all at BuildLevel.
    CKSector* AddSector(const Box& a_Box) {
        m_Sectors.push_back(std::make_unique<CKSector>());
        CKSector* pSector = m_Sectors.back().get();
        pSector->m_i16Index = static_cast<int16_t>(m_Sectors.size() - 1);
        pSector->m_Box = a_Box.Get();
        return pSector;
    }

    // A cell at the end of the sector's chain, listing the objects; the enabled list is
    // built at BuildLevel.
    CKMeshKluster* AddCell(CKSector* a_pSector, const Box& a_Box, std::vector<CKObject*> a_Grounds,
                           std::vector<CKObject*> a_Second = {}, std::vector<CKObject*> a_Third = {}) {
        m_Cells.push_back(std::make_unique<CKMeshKluster>());
        CKMeshKluster* pCell = m_Cells.back().get();
        pCell->m_Box = a_Box.Get();
        const std::vector<CKObject*>* apLists[3] = {&a_Grounds, &a_Second, &a_Third};
        for (int a = 0; a < 3; ++a) {
            pCell->m_aui16Counts[a] = static_cast<uint16_t>(apLists[a]->size());
            if (apLists[a]->empty()) continue;
            pCell->m_apArrays[a] = static_cast<CKObject**>(MemCalloc(apLists[a]->size(), sizeof(CKObject*)));
            for (size_t i = 0; i < apLists[a]->size(); ++i) pCell->m_apArrays[a][i] = (*apLists[a])[i];
        }
        if (!a_Grounds.empty())
            pCell->m_ppActive = static_cast<CKObject**>(MemCalloc(a_Grounds.size(), sizeof(CKObject*)));
        CKMeshKluster** ppLink = &a_pSector->m_pFirstKluster;
        while (*ppLink) ppLink = &(*ppLink)->m_pNext;
        *ppLink = pCell;
        return pCell;
    }

    // An object of type T (a ground or a subclass) read from its record.
    template <class T = CGround>
    T* AddGround(const testdata::GroundSpec& a_Spec) {
        T* pGround = new T();
        m_Objects.emplace_back(pGround);
        EXPECT_TRUE(scenetest::LoadRecord(pGround, testdata::RecordData(testdata::GroundRecord(a_Spec)), &m_Resolver));
        return pGround;
    }

    CCollisionMesh* AddMesh(const testdata::CollisionMeshSpec& a_Spec) {
        CCollisionMesh* pMesh = new CCollisionMesh();
        m_Objects.emplace_back(pMesh);
        EXPECT_TRUE(
            scenetest::LoadRecord(pMesh, testdata::RecordData(testdata::CollisionMeshRecord(a_Spec)), &m_Resolver));
        return pMesh;
    }

    // The level record names the sectors; the cells sort their enabled grounds.
    void BuildLevel() {
        scenetest::TableResolver sectors;
        testdata::LevelSpec spec;
        for (size_t i = 0; i < m_Sectors.size(); ++i) {
            sectors.m_Objects.push_back(m_Sectors[i].get());
            spec.sectorRefs.push_back(static_cast<int32_t>(i));
        }
        ASSERT_TRUE(scenetest::LoadRecord(m_pLevel, testdata::RecordData(testdata::LevelRecord(spec)), &sectors));
        if (!m_Sectors.empty()) m_Sectors[0]->SetActive(true);
        SyncCells();
    }

    void SyncCells() {
        m_pLevel->SetChangeBit0();
        for (auto& pCell : m_Cells) pCell->FrameStep(nullptr);
    }

    // The streamed sector n comes in as a finished load brings it.
    void EnterSector(int32_t a_i32Index) {
        CKLevel::OnSectorFileLoaded(m_pLevel, m_pLevel->SectorFileOf(a_i32Index), 1, nullptr);
        m_pLevel->ApplySectorCompletion();
        m_pLevel->GetSector(a_i32Index)->SetActive(true);
        ASSERT_EQ(m_pLevel->GetNextActiveSector(nullptr), m_pLevel->GetSector(a_i32Index));
    }

    void LeaveSector() { m_pLevel->UnloadCurrentSector(); }

    CKCollisionFilter Filter(float a_fSnap, float a_fClimb, uint32_t a_ui32Include = 1, uint32_t a_ui32Exclude = 8) {
        return CKCollisionFilter{a_fSnap, a_fClimb, a_ui32Include, a_ui32Exclude};
    }

    CKLevel* m_pLevel = nullptr;
    CKSrvCollision* m_pService = nullptr;
    scenetest::TableResolver m_Resolver;
    std::vector<std::unique_ptr<CKSector>> m_Sectors;
    std::vector<std::unique_ptr<CKMeshKluster>> m_Cells;
    std::vector<std::unique_ptr<CCollisionObject>> m_Objects;
};

}  // namespace collisionworld
