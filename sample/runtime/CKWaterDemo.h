#pragma once
// A stand-in for the hero's own water handling, which is not built yet: it watches where
// the leading hero stands and, while that is inside the sample arena's shallow pool, plays
// the water effects as the hero will: a splash where the leader steps in (and a puff of
// sparkles from the pool's particles-effect data, as a script would play it), a wave node
// kept and moved with the leader while it wades, ended and given back when it steps out.
// What begins and ends is said on the standard output.
#include <cstdint>

#include "core/math/CVector3.h"
#include "gameplay/beacons/CKMarkerBeacon.h"

class CKFxDataInterface;
class CKObject;
class CKWaterWaveNodeFx;

class CKWaterDemo {
public:
    // The pool: its middle (on the water's surface) and half its size across x and z. The
    // leader is in it while it stands over it, up to kPoolReach above the surface.
    static constexpr float kPoolCentre[3] = {-13.0f, 0.06f, -20.0f};
    static constexpr float kPoolHalf[2] = {2.5f, 2.0f};
    static constexpr float kPoolReach = 1.5f;

    // The splash's and the wave's data, and the particles-effect data of the puff (an
    // object answering the play message); a missing one leaves its part out.
    void Bind(CKFxDataInterface* a_pSplash, CKFxDataInterface* a_pWave, CKObject* a_pPuff);
    // One frame with the leader at a_pLeader (null: no leader, as out of the water).
    void Update(const CVector3* a_pLeader);
    // Forgets what it borrowed: the level ends or starts over, and the effect service
    // frees every node then.
    void Reset();

    static bool IsInPool(const CVector3& a_Position);
    bool IsBound() const { return m_bBound; }
    bool IsLeaderInWater() const { return m_bInWater; }
    CKWaterWaveNodeFx* GetWaveNode() const { return m_pWave; }
    // The splash node last borrowed (it finishes by itself), or null.
    CKObject* GetLastSplash() const { return m_pLastSplash; }
    uint32_t GetSplashCount() const { return m_ui32Splashes; }
    uint32_t GetPuffCount() const { return m_ui32Puffs; }

private:
    void Enter(const CVector3& a_Surface);
    void Leave();

    CKFxDataInterface* m_pSplashData = nullptr;
    CKFxDataInterface* m_pWaveData = nullptr;
    CKObject* m_pPuffData = nullptr;
    CKWaterWaveNodeFx* m_pWave = nullptr;
    CKObject* m_pLastSplash = nullptr;
    // Where the puff plays: the message's parameter, as a script's marker beacon.
    CKMarkerBeacon m_PuffPlace;
    uint32_t m_ui32Splashes = 0;
    uint32_t m_ui32Puffs = 0;
    bool m_bInWater = false;
    bool m_bBound = false;
};
