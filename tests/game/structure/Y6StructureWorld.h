#pragma once
// A level whose sector 0 holds three beacons of one kind, with one state bit each from
// state bit 4 on, a trigger stand-in that records the event lists fired, and a loader of
// records whose references are indexes into the world's table. For the tests of the game
// structure's classes and game elements.
#include <string>

#include "core/objects/CKQueryBinding.h"
#include "gameplay/BeaconWorld.h"
#include "gameplay/level/LevelHookFixtures.h"
#include "writers/game/Y6StructureRecords.h"
#include "support/core/RecordingTriggers.h"

namespace y6world {

class Y6StructureWorld : public beaconworld::BeaconWorld {
protected:
    static constexpr uint8_t kItemKind = 9;
    static constexpr uint32_t kFirstStateBit = 4;
    // Beacon 0 stands at (1.5, 2, -3) facing a quarter turn (angle byte 64).
    static constexpr testdata::BeaconWords kBeacon0 = {0, 0, 0, 0};
    static constexpr testdata::BeaconWords kBeacon1 = {0, 0, 0, 1};
    static constexpr testdata::BeaconWords kBeacon2 = {0, 0, 0, 2};

    void SetUp() override {
        BeaconWorld::SetUp();
        m_pPreviousTriggers = CKYellowPages::GetSrvTrigger();
        CKYellowPages::SetSrvTrigger(&m_Triggers);
        ClearLastRecordError();
        testdata::BeaconServiceSpec spec;
        spec.kinds = {{kItemKind, 0, false, testdata::kNoRef}};
        spec.sectors.resize(kSectors);
        spec.sectors[0].stateBits.assign(8, false);
        testdata::BeaconSetSpec items = testdata::BeaconSet(
            kItemKind, {testdata::BeaconAt(1.5f, 2.0f, -3.0f, 64), testdata::BeaconAt(0, 0, 0),
                        testdata::BeaconAt(5.0f, 0, 5.0f, 128)});
        items.firstStateBit = kFirstStateBit;
        Build(spec, {{testdata::BeaconKluster({0, 0, 0}, 10.0f, {items})}});
    }
    void TearDown() override {
        CKYellowPages::SetSrvTrigger(m_pPreviousTriggers);
        ClearLastRecordError();
        BeaconWorld::TearDown();
    }

    // Loads one record of the kind; false when the stream was refused or came up short.
    bool Load(CKObject* a_pObject, const testdata::Record& a_Record, int a_iKind) {
        return scenetest::LoadRecord(a_pObject, testdata::RecordData(a_Record), &m_Resolver, a_iKind);
    }
    // The state bits of sector 0.
    uint8_t StateBits() { return m_pService->GetSectorRecord(0)->m_pStateBits[0]; }
    static bool Refused(const char* a_szRecord) {
        const std::string error = LastRecordError();
        return error.rfind("K_Err: ", 0) == 0 && error.find(a_szRecord) != std::string::npos;
    }
    static bool Evaluate(CKObject* a_pObject, uint32_t a_ui32Query, int* a_piValue = nullptr) {
        CKQueryBinding binding;
        binding.m_ui32QueryId = a_ui32Query;
        if (a_pObject->BindQuery(&binding, 0) != 0) return false;
        if (a_piValue) *a_piValue = binding.GetInt(binding.m_pObject, 0);
        return binding.m_ui32Kind == CKQueryBinding::PREDICATE ? binding.Evaluate(binding.m_pObject, 0) : true;
    }

    testdata::RecordingTriggers m_Triggers{64};
    CKSrvTriggerInterface* m_pPreviousTriggers = nullptr;
};

}  // namespace y6world
