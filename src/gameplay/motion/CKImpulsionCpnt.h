#pragma once
// A set of impulse values that the level objects referencing it read and interpret.
#include <cstdint>

#include "core/objects/CKComponent.h"
#include "gameplay/GameplayClassIds.h"

class CKImpulsionCpnt : public CKComponent {
    K_DECLARE_CLASS(CKImpulsionCpnt, CKComponent)
public:
    static constexpr int kValueCount = 6;

    // Kind 0: six 4-byte values, then one byte.
    int Load(CKStream* a_pStream, int a_iKind) override;

    uint32_t m_aui32Values[kValueCount] = {};
    uint8_t m_ui8Byte = 0;
    uint32_t m_aui32Unused[3] = {};  // room nothing loads
};
