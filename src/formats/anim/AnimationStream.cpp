/*
 * Builds an animation from the data of its chunk: a fixed header, then key frames in one of two
 * record layouts. AnimationStreamRead checks the version, the scheme and that the key frames fit
 * before it allocates, then hands the animation to ReadStandard or ReadCompressed. Both pass each
 * record's link through Link, which turns a byte offset into a key-frame index. A failure after
 * the allocation destroys the animation, so the caller gets a whole one or null.
 */
#include "formats/anim/AnimationStream.h"

#include "formats/KitFieldReader.h"
#include "platform/kit/anim/KitAnimation.h"

namespace {

constexpr uint32_t kStandardRecord = 36;    // in memory and in the file
// Links count in records of this size even though the file packs them in 22 bytes, so Link divides
// by 24 while the stream advances by 22.
constexpr uint32_t kCompressedRecord = 24;  // in memory; 22 bytes in the file
constexpr uint32_t kCompressedFileRecord = 22;
constexpr uint32_t kCompressedCustom = 24;

// The previous key frame of the same node: a byte offset into the in-memory array. A
// negative offset is a first key frame; a link that is not to an earlier key frame is none
// too (it cannot be a previous one and would let a chain loop); an offset off the records
// or past the array is refused.
bool Link(BinStream* a_pStream, int32_t a_i32Offset, uint32_t a_ui32Record, uint32_t a_ui32Index, uint32_t a_ui32Count,
          int32_t* a_pi32Out) {
    *a_pi32Out = kKitNoKeyFrame;
    if (a_i32Offset < 0) return true;
    uint32_t ui32Offset = uint32_t(a_i32Offset);
    // The offset must fall on the start of a record inside the array. With 36-byte records, 72 is
    // key frame 2, 40 is refused, and 72 is refused too if there are only two key frames.
    if (ui32Offset % a_ui32Record || ui32Offset / a_ui32Record >= a_ui32Count) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_ANIMATION, "key frame %u links to offset %d", a_ui32Index,
                      a_i32Offset);
        return false;
    }
    // Offset 72 gives key frame 5 the previous index 2. The same offset in key frame 1 points
    // forward and leaves kKitNoKeyFrame.
    if (ui32Offset / a_ui32Record < a_ui32Index) *a_pi32Out = int32_t(ui32Offset / a_ui32Record);
    return true;
}

bool ReadStandard(BinStream* a_pStream, KitAnimation* a_pAnimation) {
    for (uint32_t i = 0; i < a_pAnimation->m_ui32KeyFrameCount; ++i) {
        KitKeyFrameStandard& key = a_pAnimation->m_pStandard[i];
        // Time, four rotation values and three translation values; with the link after them they
        // make up the 36 bytes.
        float af[8];
        int32_t i32Offset;
        if (!kitfields::F32s(a_pStream, af, 8, CHUNK_ANIMATION, "key frame")) {
            BinStreamFail(a_pStream, KIT_ERR_SHORT_READ, CHUNK_ANIMATION, "short read of key frame %u", i);
            return false;
        }
        if (!kitfields::I32(a_pStream, &i32Offset, CHUNK_ANIMATION, "key frame link") ||
            !Link(a_pStream, i32Offset, kStandardRecord, i, a_pAnimation->m_ui32KeyFrameCount, &key.m_i32Previous))
            return false;
        key.m_fTime = af[0];
        for (int k = 0; k < 4; ++k) key.m_afRotation[k] = af[1 + k];
        for (int k = 0; k < 3; ++k) key.m_afTranslation[k] = af[5 + k];
    }
    return true;
}

bool ReadCompressed(BinStream* a_pStream, KitAnimation* a_pAnimation) {
    for (uint32_t i = 0; i < a_pAnimation->m_ui32KeyFrameCount; ++i) {
        KitKeyFrameCompressed& key = a_pAnimation->m_pCompressed[i];
        // Time at 0, four 16-bit rotation values at 4, three 16-bit translation values at 12 and
        // the link at 18. The link is not on a 4-byte boundary, which is why it is decoded from
        // bytes and not read through a pointer.
        uint8_t ab[kCompressedFileRecord];
        if (!kitfields::Bytes(a_pStream, ab, sizeof(ab), CHUNK_ANIMATION, "key frame")) return false;
        key.m_fTime = kitfields::LeF32(ab);
        for (int k = 0; k < 4; ++k) key.m_aui16Rotation[k] = kitfields::Le16(ab + 4 + 2 * k);
        for (int k = 0; k < 3; ++k) key.m_aui16Translation[k] = kitfields::Le16(ab + 12 + 2 * k);
        if (!Link(a_pStream, int32_t(kitfields::Le32(ab + 18)), kCompressedRecord, i, a_pAnimation->m_ui32KeyFrameCount,
                  &key.m_i32Previous))
            return false;
    }
    // One offset and scale for the whole animation follows the last key frame, three offsets first
    // and then three scales.
    float af[6];
    if (!kitfields::F32s(a_pStream, af, 6, CHUNK_ANIMATION, "translation offset and scale")) {
        BinStreamFail(a_pStream, KIT_ERR_SHORT_READ, CHUNK_ANIMATION, "short read of the translation offset and scale");
        return false;
    }
    for (int k = 0; k < 3; ++k) {
        a_pAnimation->m_Compressed.m_afOffset[k] = af[k];
        a_pAnimation->m_Compressed.m_afScale[k] = af[3 + k];
    }
    return true;
}

}  // namespace

KitAnimation* AnimationStreamRead(BinStream* a_pStream) {
    int32_t i32Version = 0, i32Scheme = 0, i32Count = 0;
    uint32_t ui32Flags = 0;
    float fDuration = 0;
    if (!kitfields::I32(a_pStream, &i32Version, CHUNK_ANIMATION, "version")) return nullptr;
    if (i32Version != int32_t(kKitAnimationVersion)) return nullptr;
    if (!kitfields::I32(a_pStream, &i32Scheme, CHUNK_ANIMATION, "scheme")) return nullptr;
    // Checked before the rest because the scheme decides the record size used below.
    if (i32Scheme != KIT_ANIM_STANDARD && i32Scheme != KIT_ANIM_COMPRESSED) {
        KitErrorSet(kKitModuleAnimation, kKitAnimErrBadScheme, CHUNK_ANIMATION, BinStreamTell(a_pStream),
                    "key-frame scheme %d is not registered", i32Scheme);
        return nullptr;
    }
    if (!kitfields::I32(a_pStream, &i32Count, CHUNK_ANIMATION, "key-frame count") ||
        !kitfields::U32(a_pStream, &ui32Flags, CHUNK_ANIMATION, "flags") ||
        !kitfields::F32(a_pStream, &fDuration, CHUNK_ANIMATION, "duration"))
        return nullptr;
    // Ten key frames need 360 bytes in the standard scheme and 10 * 22 + 24 = 244 in the
    // compressed one. The 64-bit product cannot overflow for a valid count, and a negative count
    // is refused by its own test whatever the product came to.
    uint64_t ui64Need = i32Scheme == KIT_ANIM_STANDARD ? uint64_t(i32Count) * kStandardRecord
                                                       : uint64_t(i32Count) * kCompressedFileRecord + kCompressedCustom;
    if (i32Count < 0 || ui64Need > BinStreamRemaining(a_pStream)) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_ANIMATION, "%d key frames cannot fit in the data", i32Count);
        return nullptr;
    }
    // From here the animation belongs to this function until it is returned.
    KitAnimation* pAnimation = KitAnimationCreate(uint32_t(i32Scheme), uint32_t(i32Count));
    if (!pAnimation) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_ANIMATION, "no memory for %d key frames", i32Count);
        return nullptr;
    }
    pAnimation->m_ui32Flags = ui32Flags;
    pAnimation->m_fDuration = fDuration;
    bool bRead = i32Scheme == KIT_ANIM_STANDARD ? ReadStandard(a_pStream, pAnimation) : ReadCompressed(a_pStream, pAnimation);
    if (!bRead) {
        KitAnimationDestroy(pAnimation);
        return nullptr;
    }
    return pAnimation;
}
