#pragma once
// The sample level's movable characters, minded by the level's demonstrations until the
// level's scripts come: the nodes they watch stand at the camera target, so that they flee
// when it comes close; a walker halted at one of its path's stops is released after a few
// seconds; and a walker of a closed path with stops starts its stops over at each lap.
#include <cstdint>

#include "core/math/CVector3.h"

class CKHkMovableCharacter;

class CKNpcDemo {
public:
    static constexpr uint32_t kMaxCharacters = 32;
    // A walker waits this long at a stop before it is released.
    static constexpr float kStopSeconds = 3.0f;

    // Takes the level's movable characters (its first kMaxCharacters).
    void Bind();
    void Update(float a_fDelta, const CVector3& a_Target);

    uint32_t GetCount() const { return m_ui32Count; }
    CKHkMovableCharacter* GetCharacter(uint32_t a_ui32Index) const {
        return a_ui32Index < m_ui32Count ? m_apCharacters[a_ui32Index] : nullptr;
    }
    uint32_t GetReleasesSent() const { return m_ui32Releases; }
    uint32_t GetLapsStarted() const { return m_ui32Laps; }

private:
    CKHkMovableCharacter* m_apCharacters[kMaxCharacters] = {};
    float m_afStopWait[kMaxCharacters] = {};
    float m_afLastDistance[kMaxCharacters] = {};
    uint32_t m_ui32Count = 0;
    uint32_t m_ui32Releases = 0;
    uint32_t m_ui32Laps = 0;
};
