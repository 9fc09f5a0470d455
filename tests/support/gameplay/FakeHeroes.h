#pragma once
// Heroes for the tests of what the gameplay framework asks of them: a hero standing where
// the test puts it, a group that lists heroes by slot with a leader the test names, and a
// game manager that hands the group out.
#include <cstdint>

#include "core/math/CVector3.h"
#include "core/objects/CKObject.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "support/core/FakeManagers.h"

namespace testdata {

class FakeHero : public CKHeroInterface {
public:
    FakeHero() = default;
    explicit FakeHero(CVector3 a_Position) : m_Position(a_Position) {}
    CKHookRoot* GetHeroHook() override { return m_pHook; }
    const CVector3* GetPosition() override { return &m_Position; }
    bool IsLeader() override { return m_bLeader; }
    uint8_t GetHeroIndex() override { return m_ui8Index; }
    int32_t GetPlayerIndex() override { return m_i32Player; }
    CKObject* GetHolder() override { return m_pHolder; }

    CVector3 m_Position{0, 0, 0};
    bool m_bLeader = true;
    int32_t m_i32Player = 0;
    uint8_t m_ui8Index = 0;
    CKHookRoot* m_pHook = nullptr;
    CKObject* m_pHolder = nullptr;
};

class FakeHeroGroup : public CKObject, public CKHeroGroupInterface {
public:
    static constexpr int32_t kSlots = 4;
    uint32_t GetCategory() const override { return 4; }
    uint32_t GetClassIndex() const override { return 2045; }
    CKHeroInterface* GetHero(int32_t a_i32Slot) override {
        return a_i32Slot >= 0 && a_i32Slot < kSlots ? m_apHeroes[a_i32Slot] : nullptr;
    }
    CKHeroInterface* const* GetHeroes() override { return m_apHeroes; }
    CKHeroInterface* GetLeader() override { return m_pLeader; }
    // The leaders list holds each leading hero at its player index.
    CKHeroInterface* GetPlayerLeader(int32_t a_i32Player) override {
        for (CKHeroInterface* pHero : m_apHeroes)
            if (pHero && pHero->IsLeader() && pHero->GetPlayerIndex() == a_i32Player) return pHero;
        return nullptr;
    }
    int32_t GetPlayerIndexOf(CKHeroInterface* a_pHero) override {
        return a_pHero && a_pHero->IsLeader() ? a_pHero->GetPlayerIndex() : -1;
    }
    void RequestLeaderSwitch(uint8_t a_ui8Source, uint8_t a_ui8Target, bool, bool, bool) override {
        m_pSwitchedFrom = GetHero(a_ui8Source);
        m_pSwitchedTo = GetHero(a_ui8Target);
    }
    bool IsEventMode() override { return m_bEventMode; }
    void SetInputFrozen(bool a_bFrozen) override { m_bInputFrozen = a_bFrozen; }
    bool IsInputFrozen() override { return m_bInputFrozen; }

    // Into the first free slot; the first hero added leads unless a leader is named.
    void Add(CKHeroInterface* a_pHero) {
        for (int32_t i = 0; i < kSlots; ++i)
            if (!m_apHeroes[i]) {
                m_apHeroes[i] = a_pHero;
                break;
            }
        if (!m_pLeader) m_pLeader = a_pHero;
    }

    CKHeroInterface* m_apHeroes[kSlots + 1] = {};  // by slot; the last stays null
    CKHeroInterface* m_pLeader = nullptr;
    CKHeroInterface* m_pSwitchedFrom = nullptr;
    CKHeroInterface* m_pSwitchedTo = nullptr;
    bool m_bEventMode = false;
    bool m_bInputFrozen = false;
};

class HeroGameManager : public FakeGameManager {
public:
    CKObject* GetHeroGroup() override { return m_pHeroes; }
    CKObject* m_pHeroes = nullptr;
};

}  // namespace testdata
