/*
 * Turns the specs of the enemies' components into level bytes, appended to the caller's writer.
 * Each Record at the end holds its own copy of a spec and hands it to the matching write function,
 * which can also be called directly. The helpers add no counts or separators, so the order of the
 * calls is the format. A record that can be cut short is first written in full, then trimmed at
 * its end.
 */
#include "writers/enemies/EnemyCpntRecords.h"

#include <algorithm>

namespace testdata {

namespace {

// Drops the last a_ui32Missing bytes written since a_Start. The cap at the record's own length
// keeps earlier bytes in the writer untouched: asking for 200 from a 116-byte record drops 116.
void CutShort(ByteWriter& a_Out, size_t a_Start, uint32_t a_ui32Missing) {
    const size_t written = a_Out.bytes.size() - a_Start;
    a_Out.bytes.resize(a_Out.bytes.size() - std::min<size_t>(a_ui32Missing, written));
}

void WriteProfile(ByteWriter& a_Out, const SpeedProfileSpec& a_Profile) {
    for (float f : a_Profile) a_Out.F32(f);
}

void WriteMoveValues(ByteWriter& a_Out, const MoveCpntSpec& a_Spec) {
    for (float f : a_Spec.values) a_Out.F32(f);
}

void WriteRefList(ByteWriter& a_Out, const std::vector<int32_t>& a_Refs) {
    for (int32_t ref : a_Refs) a_Out.Ref(ref);
}

}  // namespace

void WriteMoveCpntRecord(ByteWriter& a_Out, const MoveCpntSpec& a_Spec) {
    const size_t start = a_Out.Size();
    WriteMoveValues(a_Out, a_Spec);
    CutShort(a_Out, start, a_Spec.missingBytes);
}

void WriteEnemyBaseCpntRecord(ByteWriter& a_Out, const EnemyBaseCpntSpec& a_Spec) {
    a_Out.U32(a_Spec.value);
    // The move spec's missingBytes still applies here and trims the movement values only; the
    // value before them stays whole.
    WriteMoveCpntRecord(a_Out, a_Spec.move);
}

void WriteEnemyCpntRecord(ByteWriter& a_Out, const EnemyCpntSpec& a_Spec) {
    const size_t start = a_Out.Size();
    a_Out.U32(a_Spec.base.value);
    // Goes through the values helper, not WriteMoveCpntRecord, since a cut here would shift the
    // fields that follow. The move spec's own missingBytes therefore has no effect in this record.
    WriteMoveValues(a_Out, a_Spec.base.move);
    a_Out.U32(a_Spec.type).U32(a_Spec.behaviour).F32(a_Spec.thinkPeriod).F32(a_Spec.lowPitch).F32(a_Spec.highPitch);
    a_Out.F32(a_Spec.trailLengthFactor).F32(a_Spec.trailPeriod).I32(a_Spec.hitPoints);
    a_Out.F32(a_Spec.stunDuration).F32(a_Spec.stunThreshold).F32(a_Spec.knockBackFactor).I32(a_Spec.shieldPoints);
    for (float f : a_Spec.approachRanges) a_Out.F32(f);
    for (float f : a_Spec.strikeDistances) a_Out.F32(f);
    a_Out.F32(a_Spec.attackPause);
    // The count may differ from the entries written: an attackCount of 3 with one attack announces
    // 135 bytes of entries and writes 45.
    a_Out.U32(CountOrReal(a_Spec.attackCount, a_Spec.attacks.size()));
    for (const EnemyAttackSpec& attack : a_Spec.attacks) {
        a_Out.U8(attack.level).F32(attack.coolDown).I32(attack.memberRecord).U32(attack.animSlot);
        WriteProfile(a_Out, attack.dash);
        a_Out.Ref(attack.launcher).U32(attack.projectileKind);
    }
    for (int32_t ref : a_Spec.effects) a_Out.Ref(ref);
    for (float f : a_Spec.catchCurve) a_Out.F32(f);
    a_Out.F32(a_Spec.thrownSpeed).F32(a_Spec.dropSlideSpeed).F32(a_Spec.dropSlideDecel);
    for (float f : a_Spec.droppedKnockBack) a_Out.F32(f);
    a_Out.F32(a_Spec.maxFallHeight).F32(a_Spec.fallSpeed);
    for (float f : a_Spec.toss) a_Out.F32(f);
    for (float f : a_Spec.tossCurve) a_Out.F32(f);
    WriteProfile(a_Out, a_Spec.forwardRoll);
    WriteProfile(a_Out, a_Spec.backwardRoll);
    a_Out.Ref(a_Spec.bonusDistributor).Ref(a_Spec.sequenceLauncher);
    CutShort(a_Out, start, a_Spec.missingBytes);
}

void WriteEnemySectorCpntRecord(ByteWriter& a_Out, const EnemySectorCpntSpec& a_Spec) {
    const size_t start = a_Out.Size();
    // Counts in this record take one byte, so a list's real size fits only up to 255.
    a_Out.U8(static_cast<uint8_t>(CountOrReal(a_Spec.partCount, a_Spec.parts.size())));
    // One count serves three lists, so animSets and animChains need the size of parts in a good
    // record.
    WriteRefList(a_Out, a_Spec.parts);
    WriteRefList(a_Out, a_Spec.animSets);
    WriteRefList(a_Out, a_Spec.animChains);
    a_Out.U8(static_cast<uint8_t>(CountOrReal(a_Spec.extraCount, a_Spec.extraNodes.size())));
    WriteRefList(a_Out, a_Spec.extraNodes);
    a_Out.U8(static_cast<uint8_t>(CountOrReal(a_Spec.anchorCount, a_Spec.anchorNodes.size())));
    WriteRefList(a_Out, a_Spec.anchorNodes);
    a_Out.U8(static_cast<uint8_t>(CountOrReal(a_Spec.followerCount, a_Spec.followers.size())));
    WriteRefList(a_Out, a_Spec.followers);
    a_Out.Ref(a_Spec.soundList);
    // pairedB has no count of its own and must match pairedA in length.
    a_Out.U8(static_cast<uint8_t>(CountOrReal(a_Spec.pairedCount, a_Spec.pairedA.size())));
    WriteRefList(a_Out, a_Spec.pairedA);
    WriteRefList(a_Out, a_Spec.pairedB);
    CutShort(a_Out, start, a_Spec.missingBytes);
}

Record MoveCpntRecord(MoveCpntSpec a_Spec) {
    return [a_Spec](ByteWriter& a_Out) { WriteMoveCpntRecord(a_Out, a_Spec); };
}
Record EnemyBaseCpntRecord(EnemyBaseCpntSpec a_Spec) {
    return [a_Spec](ByteWriter& a_Out) { WriteEnemyBaseCpntRecord(a_Out, a_Spec); };
}
Record EnemyCpntRecord(EnemyCpntSpec a_Spec) {
    return [a_Spec](ByteWriter& a_Out) { WriteEnemyCpntRecord(a_Out, a_Spec); };
}
Record EnemySectorCpntRecord(EnemySectorCpntSpec a_Spec) {
    return [a_Spec](ByteWriter& a_Out) { WriteEnemySectorCpntRecord(a_Out, a_Spec); };
}

}  // namespace testdata
