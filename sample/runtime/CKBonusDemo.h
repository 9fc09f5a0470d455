#pragma once
// The sample level's bursts of bonuses, thrown by the level's demonstrations: every few
// seconds the bonus service distributes the level's next bonus data at a spot in the arena,
// a star and a cone in turn, each turned a little further round than the last.
#include <cstdint>

#include "core/math/CVector3.h"

class CKBonusData;
class CKSrvBonusBase;

class CKBonusDemo {
public:
    enum EShape : uint32_t { SHAPE_STAR, SHAPE_CONE, SHAPE_COUNT };
    static constexpr float kBurstSeconds = 4.0f;
    // The bursts land round this spot on the arena floor, thrown from this high above it.
    static constexpr float kSpot[3] = {0.0f, 0.0f, 3.0f};
    static constexpr float kThrowHeight = 1.2f;
    // Each burst faces this much further round than the one before.
    static constexpr float kTurnRadians = 0.7f;

    // Takes the service and the two bonus data (star, cone); nothing bursts without all three.
    void Bind(CKSrvBonusBase* a_pService, const CKBonusData* a_pStar, const CKBonusData* a_pCone);
    // Counts down to the next burst while automatic.
    void Update(float a_fDelta);
    // Throws the next burst now; answers its shape, SHAPE_COUNT when unbound.
    uint32_t Burst();
    void SetAutomatic(bool a_bOn) { m_bAutomatic = a_bOn; }

    bool IsBound() const { return m_pService != nullptr; }
    uint32_t GetBurstsStarted() const { return m_ui32Bursts; }
    CVector3 GetSpot() const { return CVector3{kSpot[0], kSpot[1], kSpot[2]}; }

private:
    CKSrvBonusBase* m_pService = nullptr;
    const CKBonusData* m_apData[SHAPE_COUNT] = {};
    float m_fClock = 0.0f;
    uint32_t m_ui32Bursts = 0;
    bool m_bAutomatic = true;
};
