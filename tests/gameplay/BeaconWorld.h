#pragma once
// A level of three sectors with a beacon service and beacon containers read from their
// records, a camera whose view ends at a given x, and handlers that log the messages the
// service sends them. For the tests of the beacon service and of what stands on beacons.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "core/loading/CKBeaconKluster.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKSector.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/beacons/CKSrvBeacon.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "writers/gameplay/BeaconRecords.h"
#include "writers/core/EngineRecords.h"
#include "support/gameplay/FakeCameraService.h"

namespace beaconworld {

// Spheres that lie wholly beyond the view's x limit or wholly below its x minimum are
// outside; every sphere asked about is logged.
class ViewCamera : public testdata::FakeCameraService {
    K_DECLARE_CLASS_WITH(ViewCamera, testdata::FakeCameraService, CKClassIdentity::Concrete(1, 2002, "ViewCamera"))
public:
    const CVector3* GetReferencePoint() override { return &m_Reference; }
    uint8_t ClassifySphere(const CVector3& a_Centre, float a_fRadius, uint32_t a_ui32LastPlane) override {
        m_Asked.push_back({a_Centre, a_fRadius});
        m_i32LastPlane = int32_t(a_ui32LastPlane);
        return a_Centre.x - a_fRadius > m_fViewLimitX || a_Centre.x + a_fRadius < m_fViewMinX ? 0 : 2;
    }
    CVector3 m_Reference{0, 0, 0};
    float m_fViewLimitX = 1e30f;
    float m_fViewMinX = -1e30f;
    std::vector<std::pair<CVector3, float>> m_Asked;
    int32_t m_i32LastPlane = -1;
};

// Logs (message, value) of the sector messages; reads 8 bytes per beacon on 0x1001.
class LoggingHandler : public CKObject {
    K_DECLARE_CLASS_WITH(LoggingHandler, CKObject, CKClassIdentity::Concrete(12, 2003, "LoggingHandler"))
public:
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override {
        if (a_ui16Message == 0x1001) {
            auto* pTransfer = static_cast<CKBeaconTransfer*>(a_pParam);
            CKBeaconHandle handle;
            uint8_t* pBeacon = nullptr;
            CKBeaconSet::NextBeacon(pTransfer->m_pSet, &handle, &pTransfer->m_Iterator, &pBeacon);
            pTransfer->m_pStream->ReadBytes(pBeacon, pTransfer->m_ui32Count * 8);
            return 0;
        }
        m_Log.push_back({a_ui16Message, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a_pParam))});
        return 0;
    }
    std::vector<std::pair<uint16_t, uint32_t>> m_Log;
};

class BeaconWorld : public testing::Test {
protected:
    static constexpr uint32_t kSectors = 3;

    void SetUp() override {
        m_pLevel = static_cast<CKLevel*>(CreateObjectById(CKLevel::kClassId));
        ASSERT_NE(m_pLevel, nullptr);
        CKYellowPages::SetLevel(m_pLevel);
        CKYellowPages::SetSrvCamera(&m_Camera);
        scenetest::TableResolver sectors;
        testdata::LevelSpec spec;
        for (uint32_t i = 0; i < kSectors; ++i) {
            m_Sectors.push_back(std::make_unique<CKSector>());
            m_Sectors.back()->m_i16Index = static_cast<int16_t>(i);
            sectors.m_Objects.push_back(m_Sectors.back().get());
            spec.sectorRefs.push_back(static_cast<int32_t>(i));
        }
        ASSERT_TRUE(scenetest::LoadRecord(m_pLevel, testdata::RecordData(testdata::LevelRecord(spec)), &sectors));
        m_Sectors[0]->SetActive(true);
        m_pService = new CKSrvBeacon();
        m_i32ServiceRef = Ref(m_pService);
    }

    void TearDown() override {
        for (auto& pKluster : m_Klusters) pKluster->Release();
        if (m_pService) {
            m_pService->Release();
            delete m_pService;
        }
        m_Klusters.clear();
        CKYellowPages::SetSrvCamera(nullptr);
        if (m_pLevel) {
            m_pLevel->Release();
            CKYellowPages::SetLevel(nullptr);
            DestroyObject(m_pLevel);
        }
        m_Sectors.clear();
    }

    // The object's index in the resolver's table (added when new).
    int32_t Ref(CKObject* a_pObject) {
        auto& objects = m_Resolver.m_Objects;
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i] == a_pObject) return static_cast<int32_t>(i);
        objects.push_back(a_pObject);
        return static_cast<int32_t>(objects.size() - 1);
    }

    CKBeaconKluster* NewKluster() {
        m_Klusters.push_back(std::make_unique<CKBeaconKluster>());
        Ref(m_Klusters.back().get());
        return m_Klusters.back().get();
    }

    LoggingHandler* NewHandler() {
        m_Handlers.emplace_back();
        Ref(&m_Handlers.back());
        return &m_Handlers.back();
    }

    bool LoadService(const testdata::BeaconServiceSpec& a_Spec) {
        return scenetest::LoadRecord(m_pService, testdata::RecordData(testdata::BeaconServiceRecord(a_Spec)), &m_Resolver);
    }
    bool LoadKluster(CKBeaconKluster* a_pKluster, const testdata::BeaconKlusterSpec& a_Spec) {
        return scenetest::LoadRecord(a_pKluster, testdata::RecordData(testdata::BeaconKlusterRecord(a_Spec)),
                                     &m_Resolver);
    }

    // The service and one container per record of a_PerSector[sector], listed in that
    // sector's record; the sets get the sector and container words of their handles, and a
    // reader (unless they name their own handler). All containers load while sector 0 is
    // the loading sector, so its arenas are sized for them all.
    std::vector<CKBeaconKluster*> Build(testdata::BeaconServiceSpec a_Service,
                                       std::vector<std::vector<testdata::BeaconKlusterSpec>> a_PerSector) {
        std::vector<CKBeaconKluster*> all;
        a_Service.sectors.resize(kSectors);
        std::vector<std::vector<CKBeaconKluster*>> made(a_PerSector.size());
        testdata::BeaconSectorSpec arenas;  // every container loads while sector 0 loads
        for (size_t s = 0; s < a_PerSector.size(); ++s) {
            std::vector<int32_t> refs;
            for (size_t c = 0; c < a_PerSector[s].size(); ++c) {
                made[s].push_back(NewKluster());
                refs.push_back(Ref(made[s].back()));
                for (auto& slot : a_PerSector[s][c].slots)
                    if (slot) {
                        slot->sector = static_cast<uint16_t>(s);
                        slot->container = static_cast<uint16_t>(c);
                        if (slot->handler == testdata::kNoRef) slot->handler = Ref(&m_Reader);
                    }
            }
            testdata::BeaconSectorSpec sized = testdata::BeaconSectorFor(a_PerSector[s], refs);
            arenas.setCount += sized.setCount;
            arenas.mapBytes += sized.mapBytes;
            arenas.dataBytes += sized.dataBytes;
            auto& record = a_Service.sectors[s];
            record.containers = refs;
        }
        a_Service.sectors[0].setCount = arenas.setCount;
        a_Service.sectors[0].mapBytes = arenas.mapBytes;
        a_Service.sectors[0].dataBytes = arenas.dataBytes;
        EXPECT_TRUE(LoadService(a_Service)) << LastRecordError();
        for (size_t s = 0; s < a_PerSector.size(); ++s)
            for (size_t c = 0; c < a_PerSector[s].size(); ++c) {
                EXPECT_TRUE(LoadKluster(made[s][c], a_PerSector[s][c])) << LastRecordError();
                all.push_back(made[s][c]);
            }
        return all;
    }

    CKLevel* m_pLevel = nullptr;
    std::vector<std::unique_ptr<CKSector>> m_Sectors;
    CKSrvBeacon* m_pService = nullptr;
    int32_t m_i32ServiceRef = -1;
    ViewCamera m_Camera;
    scenetest::TableResolver m_Resolver;
    std::vector<std::unique_ptr<CKBeaconKluster>> m_Klusters;
    std::deque<LoggingHandler> m_Handlers;
    LoggingHandler m_Reader;
};

// The sets of a list, in order.
inline std::vector<CKBeaconSet*> SetsOf(CKBeaconSet* a_pList) {
    std::vector<CKBeaconSet*> sets;
    for (; a_pList; a_pList = a_pList->m_pNext) sets.push_back(a_pList);
    return sets;
}

}  // namespace beaconworld
