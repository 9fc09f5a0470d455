#pragma once
// A real animation bank, manager and table for the hero tests: the bank's animation k lasts
// 0.5 + 0.25 k seconds; the table has a row of entries per channel, entry i playing bank
// animation i mod 4. Install puts them in the directory and in the resolver under two
// references, Remove takes them out again.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/objects/CKYellowPages.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/anim/CAnimationManager.h"
#include "graphics/anim/CSectorAnimation.h"
#include "support/core/MapResolver.h"
#include "writers/graphics/AnimationRecords.h"

namespace herotest {

struct HeroAnimationTable {
    static constexpr uint32_t kBankAnimations = 4;
    static constexpr uint32_t kRows = 3;
    static constexpr uint32_t kColumns = 100;
    static float BankDuration(uint32_t a_ui32Animation) { return 0.5f + 0.25f * float(a_ui32Animation); }
    static float EntryDuration(uint32_t a_ui32Index) { return BankDuration(a_ui32Index % kBankAnimations); }

    // Loads them; the table under a_i32TableRef, the bank under a_i32BankRef.
    void Install(testdata::MapResolver& a_Resolver, int32_t a_i32TableRef, int32_t a_i32BankRef) {
        m_pPreviousManager = CKYellowPages::GetAnimationManager();
        a_Resolver.m_Objects[a_i32BankRef] = &m_Bank;
        a_Resolver.m_Objects[a_i32TableRef] = &m_Table;
        std::vector<testdata::BankAnimationSpec> animations(kBankAnimations);
        for (uint32_t k = 0; k < kBankAnimations; ++k)
            animations[k].chunk = testdata::TwoKeyAnimationChunk(2, BankDuration(k), 0.0f, 45.0f, 1.0f);
        ASSERT_TRUE(scenetest::LoadRecord(&m_Bank, testdata::RecordData(testdata::SectorAnimationRecord(animations)),
                                          &a_Resolver));
        ASSERT_TRUE(scenetest::LoadRecord(
            &m_Manager, testdata::RecordData(testdata::AnimationManagerRecord({a_i32BankRef})), &a_Resolver));
        CKYellowPages::SetAnimationManager(&m_Manager);
        testdata::AnimationDictionarySpec table;
        table.rows = kRows;
        table.columns = kColumns;
        for (uint32_t i = 0; i < kRows * kColumns; ++i)
            table.handles.push_back(CAnimationManager::MakeHandle(0, (i % kColumns) % kBankAnimations));
        ASSERT_TRUE(scenetest::LoadRecord(&m_Table, testdata::RecordData(testdata::AnimationDictionaryRecord(table)),
                                          &a_Resolver));
        m_Table.AfterLoad(0);
    }
    void Remove() {
        m_Table.Release();
        m_Bank.Release();
        m_Manager.Release();
        CKYellowPages::SetAnimationManager(m_pPreviousManager);
    }

    CKObject* m_pPreviousManager = nullptr;
    CSectorAnimation m_Bank;
    CAnimationManager m_Manager;
    CAnimationDictionary m_Table;
};

}  // namespace herotest
