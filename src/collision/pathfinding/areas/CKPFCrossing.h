#pragma once
// One way through a transition: the box where a character leaves the transition's own
// area (the door), the box where it arrives in the target area, and a key word (bits 0-7
// the key byte, 128 for any mover; bits 8-9 the side the door faces: 0 +x, 1 -x, 2 +z,
// 3 -z). The path-finding service reads the door line for CanCrossTransition and the
// boxes' centres and edges for the legs of a travel request.
#include <cstdint>

#include "core/math/CAxisAlignedBox.h"
#include "core/math/CVector3.h"

class CKStream;

class CKPFCrossing {
public:
    static constexpr uint32_t kAnyKey = 128;
    static constexpr uint32_t kRecordSize = 52;

    // Both boxes empty, key word 128.
    CKPFCrossing();
    virtual ~CKPFCrossing() = default;

    // Writes nothing; answers 1.
    virtual int Save(CKStream* a_pStream);
    // The first box's minimum and maximum corners, the second box's, then the key word.
    // Answers 1; a short stream is marked.
    virtual int Load(CKStream* a_pStream);

    uint8_t GetKey() const { return static_cast<uint8_t>(m_ui32Key); }
    uint32_t GetSide() const { return (m_ui32Key >> 8) & 3; }
    // Whether a mover with that key byte may take this crossing: the crossing's key is
    // 128, or all its bits are in the mover's key.
    bool FitsKey(uint8_t a_ui8MoverKey) const {
        const uint8_t ui8Key = GetKey();
        return ui8Key == kAnyKey || (ui8Key & a_ui8MoverKey) == ui8Key;
    }
    // The door line: the edge of the first box on its side, as origin and direction in
    // x and z (y is 0).
    void GetDoorLine(CVector3* a_pOrigin, CVector3* a_pDirection) const;

    CAxisAlignedBox m_FirstBox;
    CAxisAlignedBox m_SecondBox;
    uint32_t m_ui32Key;
};
