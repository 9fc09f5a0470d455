#pragma once
// One collectable bonus: a hook with a scene node, recycled by its pool from life to
// life. While free it spins and bobs with its pool, falls, bounces off walls and settles
// at its rest height; once collected it flies to its collector, rises or goes at once,
// and the pool gives it over. Every tunable value comes from the pool's bonus component.
#include <cstdint>

#include "core/math/CVector3.h"
#include "gameplay/bonus/CKHkBonusBase.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"

class CKBonusCpntInterface;
class CKGrpBonusPool;
class CNode;

class CKHkBasicBonus : public CKHkBonusBase {
    K_DECLARE_CLASS(CKHkBasicBonus, CKHkBonusBase)
public:
    // Mode bits of the flag word.
    static constexpr uint32_t kSpinBit = 1u << 3;
    static constexpr uint32_t kFreeMotionShift = 4;
    static constexpr uint32_t kScaleModeShift = 6;
    static constexpr uint32_t kCollectOrientShift = 8;
    static constexpr uint32_t kCollectMotionShift = 10;
    static constexpr uint32_t kPlacedBit = 1u << 12;
    static constexpr uint32_t kAttachedBit = 1u << 13;
    static constexpr uint32_t kModeBits = 0x3FF8;

    enum EFreeMotion : uint32_t { MOTION_STILL = 0, MOTION_FLOAT = 1, MOTION_SETTLE = 2, MOTION_BALLISTIC = 3 };
    enum ECollectMotion : uint32_t { COLLECT_GIVE = 0, COLLECT_HOME = 1, COLLECT_RISE = 2, COLLECT_GIVE_SILENTLY = 3 };

    static constexpr float kGravity = 12.0f;
    static constexpr float kLaunchPickupDelay = 0.3f;
    static constexpr float kMinFlightTime = 0.1f;
    // Thrown bonuses land on grounds whose collision flags carry this bit only when they
    // fall onto them by themselves.
    static constexpr uint32_t kFallOntoGroundBit = 1u << 4;
    // Homing aims this far above the collector.
    static constexpr float kAimHeight = 0.5f;

    CKHkBasicBonus();

    int Notify(int a_iCode) override;
    // The fields after the pool link: pool, component, collector, the four times, the
    // velocity.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the hook record, the pool link, then the fields as Save writes them; the
    // ground contact is forgotten.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Called by the pool once per frame.
    void Update(CKTimer* a_pFrame) override;

    void Expire() override;
    void Launch(const CVector3* a_pPosition, float a_fLifetime) override;
    void Collect(CKHookRoot* a_pCollector, const uint16_t* a_pBeacon) override;
    bool IsBeingCollected() override { return m_pCollector != nullptr; }
    void PlaceAt(const CVector3* a_pPosition) override;
    void PlaceAtBeacon(const uint16_t* a_pBeacon) override;
    void Hide() override;
    void ResetGroundContact() override;

    // Sends the bonus along an arc that lands a_pThrow's x and z away at its rest height
    // above the ground there, starting up at a_pThrow's y; the contact (or null) is the
    // ground it starts from.
    void Throw(const CVector3* a_pThrow, const CKGroundContact* a_pContact);
    // Collected at once, flying off with the velocity.
    void SetCollected(const CVector3* a_pVelocity, CKHookRoot* a_pCollector);
    // The five mode fields from the component's behaviour flags.
    void SetModes();
    // Include mask 1, exclude mask 8; the tolerances are the caller's.
    static void InitCollisionFilter(CKCollisionFilter* a_pFilter);

    CNode* GetNode() const;
    // The node's position in world space (through its parent when it has one).
    void GetWorldPosition(CVector3* a_pOut) const;
    uint32_t GetFreeMotion() const { return (m_ui32Flags >> kFreeMotionShift) & 3u; }
    uint32_t GetScaleMode() const { return (m_ui32Flags >> kScaleModeShift) & 3u; }
    uint32_t GetCollectOrientation() const { return (m_ui32Flags >> kCollectOrientShift) & 3u; }
    uint32_t GetCollectMotion() const { return (m_ui32Flags >> kCollectMotionShift) & 3u; }
    bool IsHidden() const;
    // The pool and its component (null, or objects of their kinds).
    void SetPool(CKGrpBonusPool* a_pPool);

    CKGrpBonusPool* m_pPool = nullptr;
    CKObject* m_pComponent = nullptr;
    CKHookRoot* m_pCollector = nullptr;
    float m_fLifetime = 0.0f;
    float m_fHeight = 0.0f;
    float m_fElapsed = 0.0f;
    float m_fPickupDelay = 0.0f;
    CVector3 m_Velocity{0.0f, 0.0f, 0.0f};
    CKGroundContact m_Contact;
    uint16_t m_aui16Beacon[4] = {kNoBeacon, kNoBeacon, kNoBeacon, kNoBeacon};

private:
    void SetFreeMotion(uint32_t a_ui32Motion);
    void UpdateFree(CKTimer* a_pFrame, CKBonusCpntInterface* a_pCpnt, CVector3* a_pPosition);
    void UpdateCollected(CKTimer* a_pFrame, CKBonusCpntInterface* a_pCpnt, CVector3* a_pPosition);
    // The collection ended: on to the relay collector, or given to the collector.
    void Arrive(CKBonusCpntInterface* a_pCpnt);
    // Back under the common sector scene at its world position, when attached.
    void DetachFromGround();
    void AddTrailPoint();

    CKBonusCpntInterface* m_pCpnt = nullptr;
};
