#pragma once
// heroes/managers: the pass manager, a list of zones in which a carried enemy is not
// passed to the partner hero. It registers itself with the hero group as the level
// starts; the heroes ask it whether a hero stands in one of its zones. It only reads the
// zones' shapes: it never runs their detection.
#include <cstdint>

#include "gameplay/CKHook.h"
#include "heroes/HeroesClassIds.h"

class CKHeroInterface;

class CKHkY6PassManager : public CKHook {
    K_DECLARE_CLASS(CKHkY6PassManager, CKHook)
public:
    ~CKHkY6PassManager() override;

    // The object as a pass manager (the hero group's reference), or null.
    static CKHkY6PassManager* Of(CKObject* a_pObject) {
        return a_pObject && a_pObject->IsKindOf(kClassId) ? static_cast<CKHkY6PassManager*>(a_pObject) : nullptr;
    }

    // The hook's release, then the zone list.
    void Release() override;
    // It handles nothing.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Kind 0: the hook record, the zone count and the zones. A zone that is no detector
    // refuses the record and leaves the manager as it was.
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }
    // Registers with the game manager's hero group, when there is one.
    void ResetToInitial() override;

    // Whether the hero's position lies in the shape of one of the zones.
    bool IsInsideAnyZone(CKHeroInterface* a_pHero) const;
    uint8_t GetZoneCount() const { return m_ui8ZoneCount; }

private:
    void FreeZones();

    uint8_t m_ui8ZoneCount = 0;
    CKObject** m_ppZones = nullptr;
};
