// An enemy's full tuning record: every field in its place, the 45-byte attack entries
// without padding, an empty attack list, and the records it refuses without changing.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "core/loading/RecordErrors.h"
#include "enemies/components/CKY6EnemyCpnt.h"
#include "graphics/SceneTestSupport.h"
#include "scripting/sequences/CKSekensLauncherCpnt.h"
#include "writers/enemies/EnemyCpntRecords.h"

namespace enemytuningtest {

using testdata::ByteWriter;
using testdata::RecordData;

// Reference words: 0 the sequence launcher, 1 and 2 effects, 3 an attack's launcher.
class EnemyTuningTest : public testing::Test {
protected:
    // The position in this list is the number a record's reference word resolves to: Ref(2)
    // becomes &m_Fx[1], while Ref(-1) loads as null. Reordering the list breaks the pointer checks
    // in ExpectTuning.
    EnemyTuningTest() { m_Resolver.m_Objects = {&m_Launcher, &m_Fx[0], &m_Fx[1], &m_Projectiles}; }

    // The record written field by field as the level stores it, with the first
    // a_ui32Attacks of the two attacks below.
    static std::vector<uint8_t> HandMade(uint32_t a_ui32Attacks) {
        // Built without the enemy record writer, so that comparing the two catches a slip in
        // either layout. Only the movement values are borrowed, from the defaults of MoveCpntSpec.
        ByteWriter out;
        out.U32(7);
        for (float f : testdata::MoveCpntSpec().values) out.F32(f);
        // From here through the attack count lie 80 bytes: 32 from this statement, 16 and 28 from
        // the next two, and 4 for the count itself.
        out.U32(3).U32(1).F32(0.5f).F32(0.9f).F32(1.2f).F32(1.5f).F32(0.05f).I32(40);
        out.F32(2.0f).F32(3.5f).F32(0.75f).I32(12);
        out.F32(2.0f).F32(4.0f).F32(8.0f).F32(1.0f).F32(2.0f).F32(6.0f).F32(1.25f);
        out.U32(a_ui32Attacks);
        if (a_ui32Attacks > 0) {
            // One entry takes 1 + 3 x 4 + 6 x 4 + 2 x 4 = 45 bytes. The single level byte leaves
            // the words after it off four-byte boundaries.
            out.U8(1).F32(2.5f).I32(-1).U32(21);
            out.F32(0.1f).F32(0.2f).F32(0.3f).F32(4.0f).F32(5.0f).F32(6.0f);
            out.Ref(-1).U32(0);
        }
        // Differs from the first entry in every field, so a wrong stride or a repeated entry 0
        // would show. Its launcher reference is set where the first one is null.
        if (a_ui32Attacks > 1) {
            out.U8(2).F32(4.0f).I32(3).U32(33);
            out.F32(0.4f).F32(0.5f).F32(0.6f).F32(7.0f).F32(8.0f).F32(9.0f);
            out.Ref(3).U32(2);
        }
        // The tail starts here and is there whatever the attack count: 20 + 24 + 20 + 24 + 48 + 8
        // = 144 bytes. These references are the hit, knock-out, landing, shield-break and gone
        // effects, in that order.
        out.Ref(1).Ref(-1).Ref(2).Ref(-1).Ref(1);
        out.F32(1.0f).F32(2.0f).F32(0.5f).F32(12.0f).F32(3.0f).F32(6.0f);
        out.F32(1.0f).F32(2.0f).F32(3.0f).F32(4.0f).F32(9.0f);
        out.F32(0.5f).F32(2.0f).F32(8.0f).F32(2.0f).F32(10.0f).F32(0.5f);
        // Two rolls of six floats each, the forward one first. No number occurs in both, so
        // swapped rolls would fail ExpectTuning.
        for (float f : {0.1f, 0.3f, 0.2f, 2.0f, 5.0f, 8.0f, 0.15f, 0.25f, 0.35f, 1.5f, 4.0f, 6.5f}) out.F32(f);
        out.Ref(2).Ref(0);
        return out.bytes;
    }

    // The same record through the shared writer.
    static testdata::EnemyCpntSpec Spec(uint32_t a_ui32Attacks) {
        // Fields not set here, such as the think period and the forward roll, keep the spec's
        // defaults. Those have to equal the numbers in HandMade, so changing a default in the
        // writer breaks the byte comparisons in the tests.
        testdata::EnemyCpntSpec spec;
        spec.base.value = 7;
        spec.type = 3;
        spec.behaviour = 1;
        spec.lowPitch = 0.9f;
        spec.highPitch = 1.2f;
        spec.trailLengthFactor = 1.5f;
        spec.hitPoints = 40;
        spec.stunDuration = 2.0f;
        spec.stunThreshold = 3.5f;
        spec.knockBackFactor = 0.75f;
        spec.shieldPoints = 12;
        spec.attackPause = 1.25f;
        if (a_ui32Attacks > 0) spec.attacks.push_back({1, 2.5f, -1, 21, {0.1f, 0.2f, 0.3f, 4.0f, 5.0f, 6.0f}, -1, 0});
        if (a_ui32Attacks > 1) spec.attacks.push_back({2, 4.0f, 3, 33, {0.4f, 0.5f, 0.6f, 7.0f, 8.0f, 9.0f}, 3, 2});
        spec.effects = {1, -1, 2, -1, 1};
        spec.backwardRoll = {0.15f, 0.25f, 0.35f, 1.5f, 4.0f, 6.5f};
        spec.bonusDistributor = 2;
        spec.sequenceLauncher = 0;
        return spec;
    }

    // Leaves the attack list out, so the same check serves after a load with two attacks, after
    // one with none and after each refusal. Exact float comparison works because the record stores
    // the same 32-bit values as the literals.
    void ExpectTuning(const CKY6EnemyCpnt& a_Tuning) {
        EXPECT_EQ(a_Tuning.m_ui32Value, 7u);
        // Two samples of the embedded movement record, its seventh value and its last, show that
        // the block was read from the right place to its end.
        EXPECT_EQ(a_Tuning.m_MoveCpnt.m_fNormalSpeed, 2.5f);
        EXPECT_EQ(a_Tuning.m_MoveCpnt.m_fLandingFraction, 0.8f);
        EXPECT_EQ(a_Tuning.m_ui32EnemyType, 3u);
        EXPECT_EQ(a_Tuning.m_ui32BehaviourKind, 1u);
        EXPECT_EQ(a_Tuning.m_fThinkPeriod, 0.5f);
        EXPECT_EQ(a_Tuning.m_fLowPitch, 0.9f);
        EXPECT_EQ(a_Tuning.m_fHighPitch, 1.2f);
        EXPECT_EQ(a_Tuning.m_fTrailLengthFactor, 1.5f);
        EXPECT_EQ(a_Tuning.m_fTrailPeriod, 0.05f);
        EXPECT_EQ(a_Tuning.m_i32HitPoints, 40);
        EXPECT_EQ(a_Tuning.m_fStunDuration, 2.0f);
        EXPECT_EQ(a_Tuning.m_fStunThreshold, 3.5f);
        EXPECT_EQ(a_Tuning.m_fKnockBackFactor, 0.75f);
        EXPECT_EQ(a_Tuning.m_i32ShieldPoints, 12);
        EXPECT_EQ(a_Tuning.m_afApproachRanges[0], 2.0f);
        EXPECT_EQ(a_Tuning.m_afApproachRanges[2], 8.0f);
        EXPECT_EQ(a_Tuning.m_afStrikeDistances[0], 1.0f);
        EXPECT_EQ(a_Tuning.m_afStrikeDistances[2], 6.0f);
        EXPECT_EQ(a_Tuning.m_fAttackPause, 1.25f);
        EXPECT_EQ(a_Tuning.m_pHitFx, &m_Fx[0]);
        EXPECT_EQ(a_Tuning.m_pKnockOutFx, nullptr);
        EXPECT_EQ(a_Tuning.m_pLandingFx, &m_Fx[1]);
        EXPECT_EQ(a_Tuning.m_pShieldBreakFx, nullptr);
        EXPECT_EQ(a_Tuning.m_pGoneFx, &m_Fx[0]);
        EXPECT_EQ(a_Tuning.m_fCatchHeight, 1.0f);
        EXPECT_EQ(a_Tuning.m_fCatchReach, 2.0f);
        EXPECT_EQ(a_Tuning.m_fCatchDuration, 0.5f);
        EXPECT_EQ(a_Tuning.m_fThrownSpeed, 12.0f);
        EXPECT_EQ(a_Tuning.m_fDropSlideSpeed, 3.0f);
        EXPECT_EQ(a_Tuning.m_fDropSlideDecel, 6.0f);
        EXPECT_EQ(a_Tuning.m_afDroppedKnockBack[0], 1.0f);
        EXPECT_EQ(a_Tuning.m_afDroppedKnockBack[2], 3.0f);
        EXPECT_EQ(a_Tuning.m_fMaxFallHeight, 4.0f);
        EXPECT_EQ(a_Tuning.m_fFallSpeed, 9.0f);
        EXPECT_EQ(a_Tuning.m_fTossOvershoot, 0.5f);
        EXPECT_EQ(a_Tuning.m_fTossPeakHeight, 2.0f);
        EXPECT_EQ(a_Tuning.m_fTossSpeed, 8.0f);
        EXPECT_EQ(a_Tuning.m_fTossNearDistance, 2.0f);
        EXPECT_EQ(a_Tuning.m_fTossFarDistance, 10.0f);
        EXPECT_EQ(a_Tuning.m_fTossNearFactor, 0.5f);
        EXPECT_EQ(a_Tuning.m_ForwardRoll.m_fAccelTime, 0.1f);
        EXPECT_EQ(a_Tuning.m_ForwardRoll.m_fHoldTime, 0.3f);
        EXPECT_EQ(a_Tuning.m_ForwardRoll.m_fDecel, 8.0f);
        EXPECT_EQ(a_Tuning.m_BackwardRoll.m_fAccelTime, 0.15f);
        EXPECT_EQ(a_Tuning.m_BackwardRoll.m_fStartSpeed, 1.5f);
        EXPECT_EQ(a_Tuning.m_BackwardRoll.m_fDecel, 6.5f);
        EXPECT_EQ(a_Tuning.m_pBonusDistributor, &m_Fx[1]);
        EXPECT_EQ(a_Tuning.m_pSekensLauncher, &m_Launcher);
    }

    CKSekensLauncherCpnt m_Launcher;
    // An object of this class is accepted for the effects, the bonus distributor and an attack's
    // launcher, but not as the sequence launcher, which the refusal test relies on.
    CKY6EnemyCpnt m_Fx[2];
    CKY6EnemyCpnt m_Projectiles;
    scenetest::TableResolver m_Resolver;
};

TEST_F(EnemyTuningTest, TwoAttacksOfFortyFiveBytesEachLoadFieldByField) {
    const std::vector<uint8_t> bytes = HandMade(2);
    // The sum is 434: first value, movement record, block up to the attack count, two entries,
    // tail.
    ASSERT_EQ(bytes.size(), 4u + 116u + 80u + 2u * 45u + 144u);
    EXPECT_EQ(RecordData(testdata::EnemyCpntRecord(Spec(2))), bytes) << "the shared writer writes the same bytes";

    CKY6EnemyCpnt tuning;
    int32_t i32Read = 0;
    ASSERT_TRUE(scenetest::LoadRecord(&tuning, bytes, &m_Resolver, 0, &i32Read));
    // The reader must consume exactly the whole record; a count that is off would misplace
    // whatever follows it in a stream.
    EXPECT_EQ(i32Read, static_cast<int32_t>(bytes.size()));
    ExpectTuning(tuning);
    ASSERT_EQ(tuning.GetAttackCount(), 2u);
    // The list is allocated for exactly the attacks read, with no spare room.
    EXPECT_EQ(tuning.m_Attacks.Capacity(), 2u);
    const CKEnemyAttackEntry* pFirst = tuning.GetAttack(0);
    EXPECT_EQ(pFirst->m_ui8Level, 1u);
    EXPECT_EQ(pFirst->m_fCoolDown, 2.5f);
    EXPECT_EQ(pFirst->m_i32MemberRecord, -1);
    EXPECT_EQ(pFirst->m_ui32AnimSlot, 21u);
    EXPECT_EQ(pFirst->m_Dash.m_fAccelTime, 0.1f);
    EXPECT_EQ(pFirst->m_Dash.m_fDecel, 6.0f);
    EXPECT_EQ(pFirst->m_pLauncher, nullptr);
    EXPECT_EQ(pFirst->m_ui32ProjectileKind, 0u);
    const CKEnemyAttackEntry* pSecond = tuning.GetAttack(1);
    EXPECT_EQ(pSecond->m_ui8Level, 2u);
    EXPECT_EQ(pSecond->m_fCoolDown, 4.0f);
    EXPECT_EQ(pSecond->m_i32MemberRecord, 3);
    EXPECT_EQ(pSecond->m_ui32AnimSlot, 33u);
    EXPECT_EQ(pSecond->m_Dash.m_fHoldTime, 0.5f);
    EXPECT_EQ(pSecond->m_Dash.m_fStartSpeed, 7.0f);
    EXPECT_EQ(pSecond->m_pLauncher, &m_Projectiles);
    EXPECT_EQ(pSecond->m_ui32ProjectileKind, 2u);
    // An index equal to the count is already out of range and answers null instead of reading past
    // the list.
    EXPECT_EQ(tuning.GetAttack(2), nullptr);
}

TEST_F(EnemyTuningTest, NoAttacksGiveAnEmptyListOfCapacityOneAndReplaceAnOldList) {
    const std::vector<uint8_t> bytes = HandMade(0);
    ASSERT_EQ(bytes.size(), 344u);
    EXPECT_EQ(RecordData(testdata::EnemyCpntRecord(Spec(0))), bytes);
    CKY6EnemyCpnt tuning;
    // Loading two attacks first gives the empty record an old list to replace; on a fresh tuning a
    // reader that merely skipped the list would pass as well.
    ASSERT_TRUE(scenetest::LoadRecord(&tuning, HandMade(2), &m_Resolver));
    ASSERT_EQ(tuning.GetAttackCount(), 2u);
    int32_t i32Read = 0;
    ASSERT_TRUE(scenetest::LoadRecord(&tuning, bytes, &m_Resolver, 0, &i32Read));
    EXPECT_EQ(i32Read, 344);
    ExpectTuning(tuning);
    EXPECT_EQ(tuning.GetAttackCount(), 0u);
    EXPECT_EQ(tuning.m_Attacks.Capacity(), 1u);
    EXPECT_EQ(tuning.GetAttack(0), nullptr);
    // Other kinds read nothing; the shared defaults save nothing.
    ASSERT_TRUE(scenetest::LoadRecord(&tuning, HandMade(2), &m_Resolver, 1, &i32Read));
    // A load of kind 1 succeeds without consuming a byte, so the two attacks offered to it must
    // not appear in the list.
    EXPECT_EQ(i32Read, 0);
    EXPECT_EQ(tuning.GetAttackCount(), 0u);
    EXPECT_TRUE(scenetest::SavedRecord(&tuning).empty());
}

TEST_F(EnemyTuningTest, BadRecordsAreRefusedNamingTheRecordAndLeaveTheTuningAsItWas) {
    CKY6EnemyCpnt tuning;
    ASSERT_TRUE(scenetest::LoadRecord(&tuning, HandMade(2), &m_Resolver));
    // Kept to compare addresses after each refusal: a reader that freed the list and built an
    // equal one would pass a check of the contents alone.
    const CKEnemyAttackEntry* pAttacks = tuning.m_Attacks.m_pData;

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* refusal;
    };
    std::vector<Case> cases;
    // Each bad record also carries another first value and type (where the type is not
    // what is wrong), so that anything taken from it would show.
    auto add = [&](const char* a_szName, testdata::EnemyCpntSpec a_Spec, const char* a_szRefusal) {
        // The spec is a copy, so these changes do not reach the caller's, which one row reuses for
        // the next. The loaded tuning holds 7 and 3; a refused record that leaked would leave 99
        // or 1.
        a_Spec.base.value = 99;
        if (a_Spec.type == 3) a_Spec.type = 1;
        cases.push_back({a_szName, RecordData(testdata::EnemyCpntRecord(a_Spec)), a_szRefusal});
    };
    testdata::EnemyCpntSpec spec = Spec(2);
    spec.type = 5;
    add("type past the tables", spec, "enemy type 5");
    spec = Spec(2);
    spec.behaviour = 3;
    add("unknown behaviour kind", spec, "behaviour kind 3");
    spec = Spec(0);
    // The record claims 1000 entries but holds none: 45000 bytes would be needed where only the
    // 144 of the tail follow.
    spec.attackCount = 1000;
    add("attack count past the stream", spec, "1000 attacks do not fit");
    // Times 45 in 32 bits this wraps to 4294967251, which is -45 as a signed number and would slip
    // under a plain comparison with the bytes left.
    spec.attackCount = 0xFFFFFFFF;
    add("attack count that wraps", spec, "4294967295 attacks do not fit");
    spec = Spec(2);
    // The index in the message counts from 0, so the second entry is reported as attack 1. The
    // first entry stays valid, which shows that the levels are checked beyond it.
    spec.attacks[1].level = 3;
    add("attack level past the levels", spec, "attack 1 has level 3");
    spec = Spec(2);
    // One byte less leaves 233 after the attack count where two entries and the tail need 234. The
    // expected text is that of the count rows, so the size check has to include the tail.
    spec.missingBytes = 1;
    add("cut at the end", spec, "do not fit");
    spec = Spec(2);
    // The fault lies in the embedded movement record, yet the loop below still wants the message
    // to name the enemy tuning.
    spec.base.move.values[testdata::kMvSlowSpeed] = std::numeric_limits<float>::quiet_NaN();
    add("movement value not finite", spec, "not a finite number");
    // The catch duration and the toss speed divide the flights' times.
    spec = Spec(2);
    spec.catchCurve[2] = 0.0f;
    add("catch duration of zero", spec, "catch duration 0 is not a positive number");
    spec = Spec(2);
    // A NaN compares false with everything, so a test for "zero or less" would let it through; the
    // value has to be proven positive instead.
    spec.toss[2] = std::numeric_limits<float>::quiet_NaN();
    add("toss speed not a number", spec, "toss speed nan is not a positive number");
    spec = Spec(2);
    spec.toss[2] = -std::numeric_limits<float>::infinity();
    add("toss speed infinite", spec, "toss speed -inf is not a positive number");
    spec = Spec(2);
    // Reference 1 resolves to m_Fx[0], a real object but of the wrong class, so it is the kind
    // check that must refuse it and not a failed lookup.
    spec.sequenceLauncher = 1;
    add("launcher of another kind", spec, "sequence launcher");
    std::vector<uint8_t> cut = HandMade(2);
    // 100 bytes are the first value and 24 of the 29 movement floats.
    cut.resize(100);
    cases.push_back({"cut in the movement record", cut, "cut short"});
    cut = HandMade(2);
    // Ends 30 bytes into the 80-byte block, whose last word, at offset 196, is the attack count.
    cut.resize(4 + 116 + 30);
    cases.push_back({"cut before the attack count", cut, "before its attack count"});

    // All rows load into the same tuning, so damage done by one refusal would also fail the rows
    // after it.
    for (const Case& c : cases) {
        // Without clearing, the message of the previous row could satisfy the searches below.
        ClearLastRecordError();
        EXPECT_FALSE(scenetest::LoadRecord(&tuning, c.bytes, &m_Resolver)) << c.name;
        const std::string error = LastRecordError();
        EXPECT_NE(error.find("enemy tuning"), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.refusal), std::string::npos) << c.name << ": " << error;
        ExpectTuning(tuning);
        EXPECT_EQ(tuning.GetAttackCount(), 2u) << c.name;
        EXPECT_EQ(tuning.m_Attacks.m_pData, pAttacks) << c.name << ": the old list is kept";
    }
}

}  // namespace enemytuningtest
