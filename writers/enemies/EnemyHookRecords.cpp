/*
 * Flattens an enemy hook description into the bytes of one level record, field after field in a
 * fixed order. The record is built in a buffer of its own, shortened at the end if asked, then
 * appended to the caller's writer. A returned Record puts this work off until it is called with a
 * writer.
 */
#include "writers/enemies/EnemyHookRecords.h"

namespace testdata {

void WriteEnemyHookRecord(ByteWriter& a_Out, const EnemyHookSpec& s) {
    ByteWriter w;
    w.U32(s.flags).I32(s.activation).Ref(s.nextMember).Ref(s.nextInGroup).Ref(s.owner).Ref(s.node);
    w.U8(static_cast<uint8_t>(CountOrReal(s.visualSetCount, s.visualSets.size())));
    for (int32_t ref : s.visualSets) w.Ref(ref);
    // These counts have no override and take one byte, so a list of 256 codes would write 0.
    for (const std::vector<uint16_t>* pCodes : {&s.partCodes, &s.extraCodes, &s.followerCodes}) {
        w.U8(static_cast<uint8_t>(pCodes->size()));
        for (uint16_t code : *pCodes) w.U16(code);
    }
    w.U8(static_cast<uint8_t>(CountOrReal(s.volumeCount, s.volumes.size())));
    for (int32_t ref : s.volumes) w.Ref(ref);
    w.U8(static_cast<uint8_t>(CountOrReal(s.groupCount, s.groupSizes.size())));
    for (uint8_t size : s.groupSizes) w.U8(size);
    // No count precedes the starts: groupStarts needs as many entries as groupSizes, or the fields
    // after it shift.
    for (uint8_t start : s.groupStarts) w.U8(start);
    for (size_t i = 0; i < s.volumes.size(); ++i) w.U16(i < s.volumeCodes.size() ? s.volumeCodes[i] : 0);
    w.U8(static_cast<uint8_t>(CountOrReal(s.sphereCount, s.spheres.size())));
    // Spheres are stored by column: two of them give 10 bytes of flags and attach data, then 8 of
    // radii, then 24 of offsets.
    for (const EnemyStrikeSphereSpec& sphere : s.spheres)
        w.U16(sphere.hitFlags).U8(sphere.hitKind).U8(sphere.attachKind).U8(sphere.attachIndex);
    for (const EnemyStrikeSphereSpec& sphere : s.spheres) w.F32(sphere.radius);
    for (const EnemyStrikeSphereSpec& sphere : s.spheres)
        w.F32(sphere.offset[0]).F32(sphere.offset[1]).F32(sphere.offset[2]);
    w.U8(static_cast<uint8_t>(s.emitters.size()));
    for (const EnemyAttachedRefSpec& e : s.emitters) w.Ref(e.ref);
    for (const EnemyAttachedRefSpec& e : s.emitters) w.U16(e.code);
    w.U8(static_cast<uint8_t>(s.trails.size()));
    for (int32_t ref : s.trails) w.Ref(ref);
    w.U8(static_cast<uint8_t>(s.linked.size()));
    for (const EnemyAttachedRefSpec& e : s.linked) w.Ref(e.ref);
    for (const EnemyAttachedRefSpec& e : s.linked) w.U16(e.code);
    w.U8(s.type).Ref(s.squad).Ref(s.squadExtra);
    w.F32(s.position[0]).F32(s.position[1]).F32(s.position[2]);
    w.F32(s.pathTolerance).U32(s.pathMoverFlags).F32(s.pathSize).F32(s.pathHeightTolerance).F32(s.pathMaxClimb);
    w.U32(s.pathFlags);
    w.U32(s.avoidance[0]).U32(s.avoidance[1]);
    w.Ref(s.cpnt).Ref(s.shadowNode);
    std::vector<std::array<float, 3>> offsets = s.volumeOffsets;
    // A list that is not empty goes out as given, even when its length differs from the volumes.
    if (offsets.empty()) offsets.assign(s.volumes.size(), {0.0f, 0.0f, 0.0f});
    w.U8(static_cast<uint8_t>(CountOrReal(s.offsetCount, offsets.size())));
    for (const std::array<float, 3>& o : offsets) w.F32(o[0]).F32(o[1]).F32(o[2]);
    w.Ref(s.quake).Ref(s.beacon);
    w.F32(s.postPosition[0]).F32(s.postPosition[1]).F32(s.postPosition[2]);
    w.F32(s.postDirection[0]).F32(s.postDirection[1]).F32(s.postDirection[2]);
    for (uint8_t b : s.slotExtra) w.U8(b);
    w.U32(s.style);
    w.String16(s.tintTexture);
    w.Ref(s.beatenLauncher);
    // Asking to drop more bytes than the record holds keeps none; a bare subtraction would wrap to
    // a huge unsigned size.
    const size_t keep = s.missingBytes < w.bytes.size() ? w.bytes.size() - s.missingBytes : 0;
    a_Out.bytes.insert(a_Out.bytes.end(), w.bytes.begin(), w.bytes.begin() + static_cast<std::ptrdiff_t>(keep));
}

Record EnemyHookRecord(EnemyHookSpec a_Spec) {
    // The spec is captured by value, so the caller's own may be gone when the record is written.
    return [a_Spec](ByteWriter& a_Out) { WriteEnemyHookRecord(a_Out, a_Spec); };
}

}  // namespace testdata
