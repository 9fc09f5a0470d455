#pragma once
// The game manager's hero group until the heroes come: one leading hero in slot 0.
#include "core/objects/CKObject.h"
#include "sample/CKInterimHero.h"
#include "sample/SampleClassIds.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"

class CKInterimHeroGroup : public CKObject, public CKHeroGroupInterface {
    K_DECLARE_CLASS(CKInterimHeroGroup, CKObject)
public:
    CKHeroInterface* GetHero(int32_t a_i32Slot) override { return a_i32Slot == 0 ? &m_Hero : nullptr; }
    CKHeroInterface* const* GetHeroes() override { return m_apHeroes; }
    CKHeroInterface* GetLeader() override { return &m_Hero; }
    CKInterimHero& GetInterimHero() { return m_Hero; }

private:
    CKInterimHero m_Hero;
    CKHeroInterface* m_apHeroes[2] = {&m_Hero, nullptr};
};
