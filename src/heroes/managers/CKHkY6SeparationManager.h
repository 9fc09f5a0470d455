#pragma once
// heroes/managers: the separation manager. While two players lead heroes 0 and 1, it
// watches two lists of detector zones: a zone of each list reporting a hero inside counts
// the heroes as separated (in its strict mode, not when hero 1 stands in the first list's
// zone and hero 0 in the second's). It then sets the hero group's separated flag, and
// tells the rhythm device when asked to; when the condition stops holding, it clears both.
#include <cstdint>

#include "gameplay/CKHook.h"
#include "heroes/HeroesClassIds.h"

class CKGrpY6Hero;

class CKHkY6SeparationManager : public CKHook {
    K_DECLARE_CLASS(CKHkY6SeparationManager, CKHook)
public:
    enum EMessage : uint16_t { MSG_ACTIVATE = 0x0996, MSG_DEACTIVATE = 0x0997 };

    ~CKHkY6SeparationManager() override;

    // The hook's release, then the zone lists.
    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Kind 0: the hook record, the two counts, the zones, then the four option bytes. A
    // zone that is no detector refuses the record and leaves the manager as it was.
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }
    // Active as it starts (SetOn (false)).
    void Restart(int a_iArgument) override;
    // The manager forgets it set the flag; the group's flag is left as it is.
    void ResetToInitial() override;
    void PlaceFromState() override;
    void Update(CKTimer* a_pFrame) override;
    // On: the commanded state; off: the initial one.
    void SetOn(bool a_bOn) override;

    uint8_t GetZoneCountA() const { return m_ui8CountA; }
    uint8_t GetZoneCountB() const { return m_ui8CountB; }

    uint8_t m_ui8Active = 0;
    uint8_t m_ui8Separated = 0;
    uint8_t m_ui8InitiallyActive = 0;
    uint8_t m_ui8CommandedActive = 0;
    uint8_t m_ui8NotifyDevice = 0;
    uint8_t m_ui8Strict = 0;

private:
    void FreeZones();
    // The group's flag and (with notify device) the device's byte.
    void Tell(CKGrpY6Hero* a_pGroup, bool a_bSeparated);
    // The first zone of the list, from the last, that reports a movable inside (each runs
    // its detection as it is reached); null when none does.
    static CKObject* FirstInside(CKObject* const* a_ppZones, uint8_t a_ui8Count);

    uint8_t m_ui8CountA = 0;
    uint8_t m_ui8CountB = 0;
    CKObject** m_ppZonesA = nullptr;
    CKObject** m_ppZonesB = nullptr;
};
