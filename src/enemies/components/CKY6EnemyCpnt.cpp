/*
 * Reads an enemy's tuning record and takes it over as a whole or not at all. Load has the
 * inherited parameters read into a separate part, then reads the tuning in stream order into
 * locals: a block of head words, the attack list, the effect references, a block of floats and two
 * last references. Refusals all return before CommitPart, so a component keeps the values it had;
 * after that the locals are just handed to the members. A value's index in the two blocks, not the
 * order of the members, decides where it goes.
 */
#include "enemies/components/CKY6EnemyCpnt.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "scripting/sequences/CKSekensLauncherCpnt.h"

K_REGISTER_CLASS(CKY6EnemyCpnt);

namespace {

constexpr const char* kTuningRecord = "enemy tuning";
// The words from the type to the attack pause, and the floats from the catch height to
// the backward landing roll, in record order.
constexpr uint32_t kTuningHeadWords = 19;
// 17 values (0 to 16) and two rolls of 6 floats, starting at 17 and 23. With five effect
// references, the bonus distributor and the launcher at 4 bytes each, this makes the 144 bytes of
// kBytesAfterAttacks; a change to one needs the other.
constexpr uint32_t kTuningTailFloats = 29;

// Does not test for a short stream itself: the caller checks the stream's read error before it
// uses the entry.
void TuningReadProfile(CKStream* a_pStream, CKSpeedProfile* a_pOut) {
    a_pOut->m_fAccelTime = a_pStream->ReadF32();
    a_pOut->m_fHoldTime = a_pStream->ReadF32();
    a_pOut->m_fDecelTime = a_pStream->ReadF32();
    a_pOut->m_fStartSpeed = a_pStream->ReadF32();
    a_pOut->m_fAccel = a_pStream->ReadF32();
    a_pOut->m_fDecel = a_pStream->ReadF32();
}

// Fills the struct by position, so the members of CKSpeedProfile must stay in record order.
CKSpeedProfile TuningProfileAt(const float* a_pf) { return {a_pf[0], a_pf[1], a_pf[2], a_pf[3], a_pf[4], a_pf[5]}; }

}  // namespace

// Catch duration and toss speed start at 0, a value Load refuses, so they can serve as divisors
// only after a successful Load.
CKY6EnemyCpnt::CKY6EnemyCpnt()
    : m_ui32EnemyType(0),
      m_ui32BehaviourKind(0),
      m_fThinkPeriod(0.0f),
      m_fLowPitch(0.0f),
      m_fHighPitch(0.0f),
      m_i32HitPoints(0),
      m_fStunDuration(0.0f),
      m_fStunThreshold(0.0f),
      m_fKnockBackFactor(0.0f),
      m_i32ShieldPoints(0),
      m_fTrailLengthFactor(0.0f),
      m_fTrailPeriod(0.0f),
      m_afApproachRanges{},
      m_afStrikeDistances{},
      m_fAttackPause(0.0f),
      m_pHitFx(nullptr),
      m_pKnockOutFx(nullptr),
      m_pLandingFx(nullptr),
      m_pShieldBreakFx(nullptr),
      m_pGoneFx(nullptr),
      m_fCatchHeight(0.0f),
      m_fCatchReach(0.0f),
      m_fCatchDuration(0.0f),
      m_fThrownSpeed(0.0f),
      m_fDropSlideSpeed(0.0f),
      m_fDropSlideDecel(0.0f),
      m_afDroppedKnockBack{},
      m_fMaxFallHeight(0.0f),
      m_fFallSpeed(0.0f),
      m_fTossOvershoot(0.0f),
      m_fTossPeakHeight(0.0f),
      m_fTossSpeed(0.0f),
      m_fTossNearDistance(0.0f),
      m_fTossFarDistance(0.0f),
      m_fTossNearFactor(0.0f),
      m_ForwardRoll{},
      m_BackwardRoll{},
      m_pBonusDistributor(nullptr),
      m_pSekensLauncher(nullptr) {}

int CKY6EnemyCpnt::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // Everything is read aside and taken only once the whole record holds together.
    LoadedPart part;
    // The part is held back until CommitPart, so a fault later in the tuning leaves the inherited
    // parameters unchanged too.
    if (!ReadPart(a_pStream, kTuningRecord, &part)) return kSceneLoadFailed;

    uint32_t aui32Head[kTuningHeadWords];
    a_pStream->ReadU32s(aui32Head, kTuningHeadWords);
    const uint32_t ui32Attacks = a_pStream->ReadU32();
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, kTuningRecord, "the record ends before its attack count");
    if (aui32Head[0] >= kTypeCount)
        return RefuseRecord(a_pStream, kTuningRecord, "enemy type %u is not one of the %u types", aui32Head[0],
                            kTypeCount);
    if (aui32Head[1] >= kBehaviourKindCount)
        return RefuseRecord(a_pStream, kTuningRecord, "behaviour kind %u is not one of the %u kinds", aui32Head[1],
                            kBehaviourKindCount);
    // Counted in 64 bits because the count comes straight from the stream: 100,000,000 attacks
    // need 4.5 billion bytes, which would wrap in 32 bits and might pass the check. Two attacks
    // need 90 + 144 = 234 bytes. The check comes before the allocation, so a wild count reserves
    // nothing.
    const uint64_t ui64Rest = uint64_t(ui32Attacks) * CKEnemyAttackEntry::kRecordSize + kBytesAfterAttacks;
    if (!a_pStream->CheckCount(ui64Rest, 1))
        return RefuseRecord(a_pStream, kTuningRecord, "%u attacks do not fit in what is left of the stream",
                            ui32Attacks);

    CKArray<CKEnemyAttackEntry> attacks;
    if (!attacks.Allocate(ui32Attacks))
        return RefuseRecord(a_pStream, kTuningRecord, "no memory for %u attacks", ui32Attacks);
    for (uint32_t i = 0; i < ui32Attacks; ++i) {
        // Read field by field, since the record has 45 bytes with nothing after the level byte
        // while the struct in memory is padded.
        CKEnemyAttackEntry entry;
        entry.m_ui8Level = a_pStream->ReadU8();
        entry.m_fCoolDown = a_pStream->ReadF32();
        entry.m_i32MemberRecord = a_pStream->ReadI32();
        entry.m_ui32AnimSlot = a_pStream->ReadU32();
        TuningReadProfile(a_pStream, &entry.m_Dash);
        entry.m_pLauncher = StreamReadKindRef(a_pStream, CKObject::kClassId, kTuningRecord, "attack launcher");
        entry.m_ui32ProjectileKind = a_pStream->ReadU32();
        if (a_pStream->HasReadError())
            return RefuseRecord(a_pStream, kTuningRecord, "attack %u of %u is cut short", i, ui32Attacks);
        // The level picks the attack's approach range and strike distance.
        if (entry.m_ui8Level >= kAttackLevelCount)
            return RefuseRecord(a_pStream, kTuningRecord, "attack %u has level %u", i, entry.m_ui8Level);
        attacks.m_pData[attacks.m_ui32Count++] = entry;
    }

    CKObject* apFx[5];
    static constexpr const char* kFxNames[5] = {"hit effect", "knock-out effect", "landing effect",
                                                "shield-break effect", "gone effect"};
    for (uint32_t i = 0; i < 5; ++i) apFx[i] =
        StreamReadKindRef(a_pStream, CKObject::kClassId, kTuningRecord, kFxNames[i]);
    float afTail[kTuningTailFloats];
    a_pStream->ReadF32s(afTail, kTuningTailFloats);
    CKObject* pBonus = StreamReadKindRef(a_pStream, CKObject::kClassId, kTuningRecord, "bonus distributor");
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kTuningRecord, "the record is cut short");
    // The catch curve's time and the toss's arc are divided by these.
    for (const uint32_t ui32At : {2u, 13u}) {
        const float f = afTail[ui32At];
        // The finite test is needed beside the comparison: NaN <= 0 is false, and infinity is
        // above 0.
        if (!std::isfinite(f) || f <= 0.0f)
            return RefuseRecord(a_pStream, kTuningRecord, "%s %g is not a positive number",
                                ui32At == 2 ? "catch duration" : "toss speed", static_cast<double>(f));
    }
    // The launcher is the last reference of the record, and it must name this one class. The test
    // after it is the last way to refuse; nothing from CommitPart on returns a failure.
    auto* pLauncher = StreamReadRecordRef<CKSekensLauncherCpnt>(a_pStream, kTuningRecord, "sequence launcher");
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kTuningRecord, "bad sequence launcher reference");

    CommitPart(part);
    const auto word = [&](uint32_t a_ui32Index) { return aui32Head[a_ui32Index]; };
    // The head mixes integers and floats and was read as raw words, so a float is recovered from
    // its bits; a numeric cast would turn the word 0x3F800000 into about 1.07 billion instead of
    // 1.0.
    const auto real = [&](uint32_t a_ui32Index) { return std::bit_cast<float>(aui32Head[a_ui32Index]); };
    m_ui32EnemyType = word(0);
    m_ui32BehaviourKind = word(1);
    m_fThinkPeriod = real(2);
    m_fLowPitch = real(3);
    m_fHighPitch = real(4);
    // The trail values come before the hit points in the record, though the class declares them
    // after the shield points.
    m_fTrailLengthFactor = real(5);
    m_fTrailPeriod = real(6);
    m_i32HitPoints = static_cast<int32_t>(word(7));
    m_fStunDuration = real(8);
    m_fStunThreshold = real(9);
    m_fKnockBackFactor = real(10);
    m_i32ShieldPoints = static_cast<int32_t>(word(11));
    for (uint32_t i = 0; i < kAttackLevelCount; ++i) {
        // Words 12 to 14 are the ranges and 15 to 17 the distances, both indexed by attack level.
        // Another level would shift the pause at 18 and lengthen the head.
        m_afApproachRanges[i] = real(12 + i);
        m_afStrikeDistances[i] = real(15 + i);
    }
    m_fAttackPause = real(18);
    MoveArrayStorage(m_Attacks, attacks);
    m_pHitFx = apFx[0];
    m_pKnockOutFx = apFx[1];
    m_pLandingFx = apFx[2];
    m_pShieldBreakFx = apFx[3];
    m_pGoneFx = apFx[4];
    m_fCatchHeight = afTail[0];
    m_fCatchReach = afTail[1];
    m_fCatchDuration = afTail[2];
    m_fThrownSpeed = afTail[3];
    m_fDropSlideSpeed = afTail[4];
    m_fDropSlideDecel = afTail[5];
    // Takes floats 6 to 8, which is why the next index is 9.
    std::memcpy(m_afDroppedKnockBack, &afTail[6], sizeof(m_afDroppedKnockBack));
    m_fMaxFallHeight = afTail[9];
    m_fFallSpeed = afTail[10];
    m_fTossOvershoot = afTail[11];
    m_fTossPeakHeight = afTail[12];
    m_fTossSpeed = afTail[13];
    m_fTossNearDistance = afTail[14];
    m_fTossFarDistance = afTail[15];
    m_fTossNearFactor = afTail[16];
    m_ForwardRoll = TuningProfileAt(&afTail[17]);
    m_BackwardRoll = TuningProfileAt(&afTail[23]);
    m_pBonusDistributor = pBonus;
    m_pSekensLauncher = pLauncher;
    return 1;
}
