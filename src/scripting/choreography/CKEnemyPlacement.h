#pragma once
// The placement record every enemy hook embeds: where the enemy stands and faces, three
// words and a fourth for the enemy's own use, and a byte of run-time state.
#include <cstdint>

#include "core/math/CVector3.h"

class CKStream;

struct CKEnemyPlacement {
    // Bytes in the stream: 36, then the last word.
    static constexpr uint32_t kStreamBytes = 40;

    CVector3 m_Position{0.0f, 0.0f, 0.0f};
    CVector3 m_Direction{0.0f, 0.0f, 0.0f};
    uint32_t m_aui32Words[3] = {0, 0, 0};
    uint32_t m_ui32LastWord = 0;
    // Run time only: cleared by every load.
    uint8_t m_ui8State = 0;

    // Every kind but the saving passes 4 to 6: the 40 bytes. A short read marks the stream
    // and leaves the record as it was, for the embedding hook to refuse. Answers 1.
    int Load(CKStream* a_pStream, int a_iKind);
    // Every kind but 4 to 6: what Load reads. Answers 1.
    int Save(CKStream* a_pStream, int a_iKind) const;
};
