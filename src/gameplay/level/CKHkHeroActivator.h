#pragma once
// A zone that watches the heroes: it counts those of its mask inside, checks a count
// rule and a leader rule, fires event lists when the condition becomes true or false and
// while it holds, or (in claim mode) claims the chosen hero's player for an interaction.
#include <cstdint>

#include "core/objects/CKEventList.h"
#include "gameplay/CKHook.h"

class CKCameraLinkInterface;
class CKHeroInterface;

class CKHkHeroActivator : public CKHook {
    K_DECLARE_CLASS(CKHkHeroActivator, CKHook)
public:
    // Flag bits of the entity flag word.
    static constexpr uint32_t kArmWhenOff = 0x08;
    static constexpr uint32_t kArmWhenOn = 0x10;
    static constexpr uint32_t kArmOnRestart = 0x20;
    static constexpr uint32_t kClaimMode = 0x40;
    static constexpr uint32_t kOneShot = 0x80;
    static constexpr uint32_t kArmed = 0x100;
    static constexpr uint32_t kConditionState = 0x200;

    static constexpr uint16_t kUseMessage = 0x93F;
    static constexpr uint16_t kOnMessage = 0x996;
    static constexpr uint16_t kOffMessage = 0x997;
    static constexpr uint16_t kCameraTargetQuery = 0x2666;

    enum ECountRule : uint8_t { COUNT_AT_LEAST = 0, COUNT_EQUAL = 1, COUNT_AT_MOST = 2 };
    enum EHeroRule : uint8_t { LEADER_INSIDE = 0, NO_LEADER_INSIDE = 1, ANY_HEROES = 2, GROUP_LEADER_INSIDE = 3 };

    // The parameter of the camera-target query: the selector picks the first (0) or the
    // second target of the camera link.
    struct CameraTargetQuery {
        CKObject* m_pAnswer;
        int32_t m_i32Selector;
    };

    // Kind 0: the hook record, 12 bytes, the zone, the while-true, became-true and
    // became-false event lists, the camera link, then N, the hero rule, the count rule
    // and the hero mask. A camera link that is not one is refused.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    void ResetToInitial() override { PlaceFromState(); }
    void PlaceFromState() override;
    void Restart(int a_iKind) override;
    void Unsuspend() override { m_bFirstFrameDone = false; }
    void SetOn(bool a_bOn) override;
    void Update(CKTimer* a_pFrame) override;

    uint8_t m_aui8Kept[12] = {};  // read and kept
    CKObject* m_pZone = nullptr;
    CKEventList m_WhileTrue;
    CKEventList m_BecameTrue;
    CKEventList m_BecameFalse;
    CKCameraLinkInterface* m_pCameraLink = nullptr;
    uint8_t m_ui8HeroCount = 0;  // N of the count rule
    uint8_t m_ui8HeroRule = 0;
    uint8_t m_ui8CountRule = 0;
    uint32_t m_ui32HeroMask = 0;  // bit i: hero slot i counts
    bool m_bFirstFrameDone = false;

private:
    void SetArmed(bool a_bArmed);
    // Whether the count and hero rules hold now; a_ppChosen gets the hero a claim is for.
    bool Evaluate(CKHeroInterface** a_ppChosen) const;
};
