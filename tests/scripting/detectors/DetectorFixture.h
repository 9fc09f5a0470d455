#pragma once
// A level whose sectors name sector detectors, a detect service loaded from its record,
// scene nodes the test moves as the movables, a clock whose state the test sets, and a
// trigger service that records which event lists were signalled. Objects are read from
// their records through a resolver that maps each added object to a word of its own.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/interfaces/CKSrvTriggerInterface.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKSector.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/scene/CSGMovable.h"
#include "scripting/detectors/CKDetectedMovable.h"
#include "scripting/detectors/CKDetectorEvent.h"
#include "scripting/detectors/CKSectorDetector.h"
#include "scripting/detectors/CKSrvDetect.h"
#include "scripting/detectors/CMultiGeometry.h"
#include "writers/core/EngineRecords.h"
#include "support/core/MapResolver.h"
#include "writers/scripting/DetectorRecords.h"
#include "support/core/RecordingTriggers.h"

namespace detectortest {

// The three presence bits of a detector after a frame.
struct Presence {
    bool entered, inside, left;
    bool operator==(const Presence&) const = default;
};

inline Presence PresenceOf(const CKDetectorBase& a_Detector) {
    return {a_Detector.IsPresent(0), a_Detector.IsPresent(1), a_Detector.IsPresent(2)};
}

inline std::ostream& operator<<(std::ostream& a_Out, const Presence& a_Presence) {
    return a_Out << "{entered " << a_Presence.entered << ", inside " << a_Presence.inside << ", left "
                 << a_Presence.left << "}";
}

inline testing::AssertionResult At(const CVector3& a_Actual, const CVector3& a_Expected) {
    if (a_Actual.x == a_Expected.x && a_Actual.y == a_Expected.y && a_Actual.z == a_Expected.z)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << a_Actual.x << ", " << a_Actual.y << ", " << a_Actual.z << ") is not ("
                                       << a_Expected.x << ", " << a_Expected.y << ", " << a_Expected.z << ")";
}

class DetectorWorld : public testing::Test {
protected:
    void SetUp() override {
        ClearLastRecordError();
        m_pSavedTriggers = CKYellowPages::GetSrvTrigger();
        m_pSavedClock = CKYellowPages::GetClock();
        m_pSavedLevel = CKYellowPages::GetLevel();
        m_pSavedDetect = CKYellowPages::GetSrvDetect();
        CKYellowPages::SetSrvTrigger(&m_Signals);
        m_Clock.m_pTimer = &m_Timer;
        CKYellowPages::SetClock(&m_Clock);
        m_Timer.Set(0.0f, 1.0f / 60.0f);
        m_pService = std::make_unique<CKSrvDetect>();
        ASSERT_EQ(m_pService->Init(), 1);
    }

    void TearDown() override {
        if (m_pLevel) {
            m_pLevel->Release();
            DestroyObject(m_pLevel);
            m_pLevel = nullptr;
        }
        m_pService.reset();
        m_Clock.m_pTimer = nullptr;
        CKYellowPages::SetLevel(m_pSavedLevel);
        CKYellowPages::SetClock(m_pSavedClock);
        CKYellowPages::SetSrvTrigger(m_pSavedTriggers);
        CKYellowPages::SetSrvDetect(m_pSavedDetect);
        ClearLastRecordError();
    }

    // The word that names an object in the records of this test.
    int32_t Ref(CKObject* a_pObject) {
        for (const auto& [i32Word, pObject] : m_Resolver.m_Objects)
            if (pObject == a_pObject) return i32Word;
        const int32_t i32Word = 100 + static_cast<int32_t>(m_Resolver.m_Objects.size());
        m_Resolver.m_Objects[i32Word] = a_pObject;
        return i32Word;
    }

    CSGMovable* AddNode(const CVector3& a_At) {
        m_Nodes.push_back(std::make_unique<CSGMovable>());
        Move(m_Nodes.back().get(), a_At);
        return m_Nodes.back().get();
    }
    static void Move(CSGMovable* a_pNode, const CVector3& a_At) {
        a_pNode->GetModellingMatrix()->m_Pos = a_At;
        a_pNode->GetWorldMatrix()->m_Pos = a_At;
    }

    template <class T>
    T* Own(std::unique_ptr<T> a_pObject) {
        T* p = a_pObject.get();
        m_Objects.push_back(std::move(a_pObject));
        return p;
    }

    // An object of class T read from its record; the test fails when the record is refused.
    template <class T>
    T* Load(const testdata::Record& a_Record) {
        T* p = Own(std::make_unique<T>());
        EXPECT_TRUE(scenetest::LoadRecord(p, testdata::RecordData(a_Record), &m_Resolver)) << LastRecordError();
        return p;
    }

    CMultiGeometry* AddGeometry(const testdata::ShapeSpec& a_Shape) {
        return Load<CMultiGeometry>(testdata::ShapeRecord(a_Shape));
    }

    // Entries of the nodes in sector 0, tracked.
    CKDetectedMovable* AddList(const std::vector<CSGMovable*>& a_Nodes) {
        std::vector<testdata::DetectedMovableEntry> entries;
        for (CSGMovable* pNode : a_Nodes) entries.push_back({Ref(pNode), 0, 1});
        return Load<CKDetectedMovable>(testdata::DetectedMovableRecord(entries));
    }

    // An event detector of the geometry and the list, enabled, with one entry in each list.
    CKDetectorEvent* AddEventDetector(CMultiGeometry* a_pGeometry, CKDetectedMovable* a_pList, uint32_t a_ui32Flags = 0,
                                      uint32_t a_ui32Sector = 0) {
        testdata::EventDetectorSpec spec;
        spec.detector.flags |= a_ui32Flags;
        spec.detector.geometry = Ref(a_pGeometry);
        spec.detector.movables = Ref(a_pList);
        spec.detector.sector = a_ui32Sector;
        spec.leftEvents = spec.insideEvents = spec.enteredEvents = {Ref(&m_Operand)};
        CKDetectorEvent* p = Load<CKDetectorEvent>(testdata::EventDetectorRecord(spec));
        EXPECT_EQ(p->m_EnteredEvents.m_ui32Count, 1u) << "the trigger service's pool is full";
        return p;
    }

    CKSectorDetector* AddSectorDetector(const std::vector<CKDetectorBase*>& a_Detectors) {
        std::vector<int32_t> refs;
        for (CKDetectorBase* p : a_Detectors) refs.push_back(Ref(p));
        return Load<CKSectorDetector>(testdata::SectorDetectorRecord(refs));
    }

    // The level of sectors 0 to n - 1, sector k naming a_SectorDetectors[k] (when given);
    // the service loads the lists, the common sector is loaded and the level set up.
    void BuildLevel(const std::vector<CKSectorDetector*>& a_SectorDetectors, const std::vector<CKDetectedMovable*>& a_Lists,
                    size_t a_uSectors = 1) {
        m_pLevel = static_cast<CKLevel*>(CreateObjectById(CKLevel::kClassId));
        ASSERT_NE(m_pLevel, nullptr);
        CKYellowPages::SetLevel(m_pLevel);
        scenetest::TableResolver sectors;
        testdata::LevelSpec spec;
        for (size_t i = 0; i < std::max(a_uSectors, a_SectorDetectors.size()); ++i) {
            m_Sectors.push_back(std::make_unique<CKSector>());
            m_Sectors.back()->m_i16Index = static_cast<int16_t>(i);
            m_Sectors.back()->m_pRef1 = i < a_SectorDetectors.size() ? a_SectorDetectors[i] : nullptr;
            sectors.m_Objects.push_back(m_Sectors.back().get());
            spec.sectorRefs.push_back(static_cast<int32_t>(i));
        }
        ASSERT_TRUE(scenetest::LoadRecord(m_pLevel, testdata::RecordData(testdata::LevelRecord(spec)), &sectors));
        m_Sectors[0]->SetActive(true);
        std::vector<int32_t> lists;
        for (CKDetectedMovable* p : a_Lists) lists.push_back(Ref(p));
        ASSERT_TRUE(scenetest::LoadRecord(m_pService.get(), testdata::RecordData(testdata::DetectServiceRecord(lists)),
                                          &m_Resolver))
            << LastRecordError();
        m_pService->OnSectorLoaded(0);
        m_pService->AfterLevelLoad();
    }

    // The streamed sector n comes in as a finished load brings it.
    void EnterSector(int32_t a_i32Index) {
        CKLevel::OnSectorFileLoaded(m_pLevel, m_pLevel->SectorFileOf(a_i32Index), 1, nullptr);
        m_pLevel->ApplySectorCompletion();
        m_pLevel->GetSector(a_i32Index)->SetActive(true);
        ASSERT_EQ(m_pLevel->GetCurrentSector(), a_i32Index);
    }

    // One frame of the detect service with the clock in the given state.
    void Frame(uint32_t a_ui32State = CKTimer::RUNNING) {
        m_Timer.Set(m_Timer.GetAccumulated() + 1.0f / 60.0f, 1.0f / 60.0f, a_ui32State);
        m_pService->Update(&m_Timer);
    }

    int Signalled(const CKEventList& a_List) const { return m_Signals.Count(a_List); }

    testdata::RecordingTriggers m_Signals{32};
    CKClock m_Clock;
    scenetest::TestTimer m_Timer;
    testdata::MapResolver m_Resolver;
    CSGMovable m_Operand;  // what the event lists name
    std::unique_ptr<CKSrvDetect> m_pService;
    CKLevel* m_pLevel = nullptr;
    std::vector<std::unique_ptr<CKSector>> m_Sectors;
    std::vector<std::unique_ptr<CSGMovable>> m_Nodes;
    std::vector<std::unique_ptr<CKObject>> m_Objects;

private:
    CKSrvTriggerInterface* m_pSavedTriggers = nullptr;
    CKClock* m_pSavedClock = nullptr;
    CKLevel* m_pSavedLevel = nullptr;
    CKService* m_pSavedDetect = nullptr;
};

}  // namespace detectortest
