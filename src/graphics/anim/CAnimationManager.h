#pragma once
// The graphics module's table of animation banks. An animation handle names one animation
// of one bank: the bank in bits 24-31, its index in the bank in bits 0-23; kNoAnimation
// names none. Making the manager reserves the engine's custom bytes in every animation of
// both key-frame schemes read afterwards.
#include <cstdint>

#include "core/objects/CKObject.h"
#include "graphics/GraphicsClassIds.h"

class CSectorAnimation;
struct KitAnimation;

class CAnimationManager : public CKObject {
    K_DECLARE_CLASS(CAnimationManager, CKObject)
public:
    static constexpr bool kMadeByFiles = false;  // one instance, made by the graphics manager
    static constexpr uint32_t kNoAnimation = 0xFFFFFFFFu;
    static constexpr uint32_t kCustomDataBytes = 32;
    // A bank table longer than the handles can name is refused.
    static constexpr uint32_t kMaxBanks = 256;

    CAnimationManager();
    ~CAnimationManager() override;
    // The animation manager of the directory, or null.
    static CAnimationManager* Get();

    void Release() override;
    // Registers with the saving manager whatever the code.
    int Notify(int a_iCode) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return false; }

    static uint32_t BankOf(uint32_t a_ui32Handle) { return a_ui32Handle >> 24; }
    static uint32_t IndexOf(uint32_t a_ui32Handle) { return a_ui32Handle & 0xFFFFFFu; }
    static uint32_t MakeHandle(uint32_t a_ui32Bank, uint32_t a_ui32Index) {
        return (a_ui32Bank << 24) | (a_ui32Index & 0xFFFFFFu);
    }
    // The animation a handle names; null for kNoAnimation or a handle past the banks.
    KitAnimation* Resolve(uint32_t a_ui32Handle) const;

    uint32_t GetBankCount() const { return m_ui32BankCount; }
    CSectorAnimation* GetBank(uint32_t a_ui32Bank) const {
        return a_ui32Bank < m_ui32BankCount ? m_ppBanks[a_ui32Bank] : nullptr;
    }

    CSectorAnimation** m_ppBanks;  // the table is owned, the banks are the level's
    uint32_t m_ui32BankCount;
};
