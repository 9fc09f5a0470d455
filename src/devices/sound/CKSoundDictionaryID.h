#pragma once
// A plain list of sounds: the instance manager's list of sounds that start with their sector.
#include <cstdint>

#include "core/objects/CKObject.h"
#include "devices/DevicesClassIds.h"

class CKSound;

class CKSoundDictionaryID : public CKObject {
    K_DECLARE_CLASS(CKSoundDictionaryID, CKObject)
public:
    CKSoundDictionaryID() = default;
    ~CKSoundDictionaryID() override;

    void Release() override;
    // Kind 0: count, count sound references, value.
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    CKSound** m_ppSounds = nullptr;
    uint32_t m_ui32Count = 0;
    uint32_t m_ui32Value = 0;
};
