#pragma once
// The sample level's bolts and fire ball, borrowed from the effect service's pools as
// gameplay will borrow them (their data answer no message): an electric arc between the
// tops of the two pylons in the arena's south-west, reserved under this demonstration's
// key and borrowed again each time it ends by itself; and a fire ball that follows a
// small marker node circling the pylons, turned along the marker's way. The level's
// lightning strikes between the pylons through a cut-scene of its own. What begins is
// said on the standard output.
#include <cstdint>

class CKElectricArcNodeInterface;
class CKFireBallNodeFx;
class CKFxDataInterface;
class CSGLeaf;

class CKArcDemo {
public:
    // The pylons' feet on the arena floor, their height, and their tops where the bolts strike.
    static constexpr float kPylonFeet[2][3] = {{-18.0f, 0.0f, -19.0f}, {-11.0f, 0.0f, -19.0f}};
    static constexpr float kPylonHeight = 3.2f;
    static constexpr float kPylonTops[2][3] = {{-18.0f, 3.2f, -19.0f}, {-11.0f, 3.2f, -19.0f}};
    // The marker's way: an ellipse round the pylons' middle, a lap in kOrbitSeconds,
    // starting at its east end (kOrbitStart, where the level places the marker).
    static constexpr float kOrbitCentre[3] = {-14.5f, 2.0f, -19.0f};
    static constexpr float kOrbitRadii[2] = {5.5f, 3.2f};  // along x, along z
    static constexpr float kOrbitSeconds = 6.0f;
    static constexpr float kOrbitStart[3] = {-9.0f, 2.0f, -19.0f};

    // The level's first arc data, first fire-ball data, and the scene node standing at
    // kOrbitStart; a missing one leaves its part out.
    void Bind();
    void Bind(CKFxDataInterface* a_pArc, CKFxDataInterface* a_pBall, CSGLeaf* a_pMarker);
    void Update(float a_fDelta);
    // Forgets what it borrowed: the level ends or starts over, and the effect service
    // frees every node then.
    void Reset();

    bool IsBound() const { return m_bBound; }
    CKElectricArcNodeInterface* GetArcNode() const { return m_pArc; }
    CKFireBallNodeFx* GetBallNode() const { return m_pBall; }
    CSGLeaf* GetMarker() const { return m_pMarker; }
    uint32_t GetArcsStarted() const { return m_ui32Arcs; }
    // Where the marker stands a_fSeconds into its lap, and the way it goes there.
    static void OrbitAt(float a_fSeconds, float* a_pfPosition, float* a_pfDirection);

private:
    void UpdateArc();
    void UpdateBall(float a_fDelta);

    CKFxDataInterface* m_pArcData = nullptr;
    CKFxDataInterface* m_pBallData = nullptr;
    CSGLeaf* m_pMarker = nullptr;
    CKElectricArcNodeInterface* m_pArc = nullptr;
    CKFireBallNodeFx* m_pBall = nullptr;
    float m_fOrbitClock = 0.0f;
    uint32_t m_ui32Arcs = 0;
    bool m_bBound = false;
    bool m_bBallSaid = false;
};
