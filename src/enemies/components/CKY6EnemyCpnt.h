#pragma once
// An enemy's full tuning: its type and behaviour kind, what it takes and deals, its
// attack list, the effects it fires, how it is caught, thrown, tossed and dropped, and
// its landing rolls. The hook reads it; nothing writes it after loading but the steering
// (the movement component's move state, animation factor and speed).
#include <cstdint>

#include "core/memory/CKArray.h"
#include "enemies/components/CKEnemyCpnt.h"

class CKSekensLauncherCpnt;

// A speed over time: accelerate, hold, decelerate.
struct CKSpeedProfile {
    float m_fAccelTime;
    float m_fHoldTime;
    float m_fDecelTime;
    float m_fStartSpeed;
    float m_fAccel;
    float m_fDecel;
};

// One attack the enemy may choose: level 1 dashes, level 2 fires its launcher.
struct CKEnemyAttackEntry {
    static constexpr uint32_t kRecordSize = 45;  // no padding after the level byte

    uint8_t m_ui8Level;       // 0, 1 or 2
    float m_fCoolDown;
    int32_t m_i32MemberRecord;  // the enemy group's member record describing the hit; -1 none
    uint32_t m_ui32AnimSlot;
    CKSpeedProfile m_Dash;
    CKObject* m_pLauncher;
    uint32_t m_ui32ProjectileKind;
};

class CKY6EnemyCpnt : public CKEnemyCpnt {
    K_DECLARE_CLASS(CKY6EnemyCpnt, CKEnemyCpnt)
public:
    static constexpr uint32_t kTypeCount = 5;
    static constexpr uint32_t kBehaviourKindCount = 3;
    static constexpr uint32_t kAttackLevelCount = 3;
    // The bytes of the tuning after the attack entries.
    static constexpr uint32_t kBytesAfterAttacks = 4 * 36;

    CKY6EnemyCpnt();
    // The attack list goes with the array.
    ~CKY6EnemyCpnt() override = default;

    void Release() override { CKObject::Release(); }
    int Notify(int a_iCode) override { return CKObject::Notify(a_iCode); }
    int Save(CKStream* a_pStream, int a_iKind) override { return CKObject::Save(a_pStream, a_iKind); }
    // Kind 0: the parameters' record, then the tuning. Refused, with nothing changed: a
    // record cut short, a type above 4, a behaviour kind above 2, an attack count the
    // stream cannot hold, an attack level above 2, a movement value that is not finite, a
    // catch duration or toss speed that is not a positive number, or a sequence launcher
    // reference that names something else.
    int Load(CKStream* a_pStream, int a_iKind) override;

    const CKEnemyAttackEntry* GetAttack(uint32_t a_ui32Index) const {
        return a_ui32Index < m_Attacks.Count() ? &m_Attacks.m_pData[a_ui32Index] : nullptr;
    }
    uint32_t GetAttackCount() const { return m_Attacks.Count(); }

    uint32_t m_ui32EnemyType;      // 0 to 4: the row of the enemy group's per-type tables
    uint32_t m_ui32BehaviourKind;  // 0, 1 or 2
    float m_fThinkPeriod;
    float m_fLowPitch;
    float m_fHighPitch;
    int32_t m_i32HitPoints;
    float m_fStunDuration;
    float m_fStunThreshold;
    float m_fKnockBackFactor;
    int32_t m_i32ShieldPoints;
    float m_fTrailLengthFactor;
    float m_fTrailPeriod;
    float m_afApproachRanges[kAttackLevelCount];
    float m_afStrikeDistances[kAttackLevelCount];
    float m_fAttackPause;
    CKArray<CKEnemyAttackEntry> m_Attacks;
    CKObject* m_pHitFx;
    CKObject* m_pKnockOutFx;
    CKObject* m_pLandingFx;
    CKObject* m_pShieldBreakFx;
    CKObject* m_pGoneFx;
    float m_fCatchHeight;
    float m_fCatchReach;
    float m_fCatchDuration;
    float m_fThrownSpeed;
    float m_fDropSlideSpeed;
    float m_fDropSlideDecel;
    float m_afDroppedKnockBack[3];  // stand in for a member record's knock-back while dropped
    float m_fMaxFallHeight;
    float m_fFallSpeed;
    float m_fTossOvershoot;
    float m_fTossPeakHeight;
    float m_fTossSpeed;
    float m_fTossNearDistance;
    float m_fTossFarDistance;
    float m_fTossNearFactor;
    CKSpeedProfile m_ForwardRoll;
    CKSpeedProfile m_BackwardRoll;
    CKObject* m_pBonusDistributor;
    CKSekensLauncherCpnt* m_pSekensLauncher;
};
