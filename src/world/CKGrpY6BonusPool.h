#pragma once
// The game's bonus pool: its bonus type gives the bonuses their meaning (1 coin, 2 ten
// coins, 3 and 4 multipliers, 5 a life, 6 a potion, 7 to 9 the level's collectibles). It
// lands thrown bonuses only on grounds that allow it, keeps a potion from the second hero
// while the first is held, relays potions to the first hero and reports each collection
// to the game manager.
#include "gameplay/bonus/CKGrpBonusPool.h"
#include "world/WorldClassIds.h"

class CKHeroInterface;

class CKGrpY6BonusPool : public CKGrpBonusPool {
public:
    static constexpr CKClassIdentity kIdentity = class_ids::CKGrpY6BonusPool;
    static constexpr uint32_t kCategory = kIdentity.m_ui16Category;
    static constexpr uint32_t kClassIndex = kIdentity.m_ui16ClassIndex;
    static constexpr uint32_t kClassId = kIdentity.Id();
    static constexpr int32_t kPotion = 6;
    static constexpr int32_t kLastCountedType = 9;
    // Surface bits of grounds no bonus lands on.
    static constexpr uint16_t kNoLandingSurfaceBits = 0x1C;

    bool IsKindOf(uint32_t a_ui32ClassId) const override {
        return a_ui32ClassId == kClassId || CKGrpBonusPool::IsKindOf(a_ui32ClassId);
    }
    uint32_t GetCategory() const override { return kCategory; }
    uint32_t GetClassIndex() const override { return kClassIndex; }

    // The base pool's answer, every result but 2 and 3 reduced to 0 or 1.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // The pool's, then codes other than 4 to 6 reach the sequence launcher.
    int Notify(int a_iCode) override;
    // Kind 0: the launcher reference.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // The pool record, then (kind 0) the launcher reference.
    int Load(CKStream* a_pStream, int a_iKind) override;

    bool AcceptsGround(CKGroundObject* a_pGround) override;
    bool CanCollect(CKHookRoot* a_pHero) override;
    // For a potion taken by another hero: the first hero, and the launcher's sequence 0.
    CKHookRoot* GetRelayCollector(CKHookRoot* a_pCollector) override;
    void GiveBonus(CKHookRoot* a_pCollector, CKHkBasicBonus* a_pBonus) override;

    // The slot of the hero whose hook this is in the hero group; -1 when it is no hero.
    static int32_t HeroIndexOf(CKHookRoot* a_pHook);

    CKObject* m_pSekensLauncher = nullptr;
};
