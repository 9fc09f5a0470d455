#pragma once
// An environment effect of the output: twelve parameters the output applies as a block.
#include <cstdint>

#include "core/objects/CKObject.h"
#include "devices/DevicesClassIds.h"

class CKSoundOutputEffect : public CKObject {
    K_DECLARE_CLASS(CKSoundOutputEffect, CKObject)
public:
    static constexpr uint32_t kParameterBytes = 48;

    CKSoundOutputEffect() = default;
    ~CKSoundOutputEffect() override;

    void Release() override;
    // 0x0100 applies the effect to the output.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Kind 0: tag, then the twelve parameters (52 bytes).
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    uint8_t* m_pParameters = nullptr;  // kParameterBytes, owned
    uint32_t m_ui32Tag = 0;
};
