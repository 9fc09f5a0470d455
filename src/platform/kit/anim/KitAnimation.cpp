/*
 * Creates and frees key-frame animations and decodes their packed reals. Custom data registered
 * for a scheme grows a process-wide size, which KitAnimationCreate reads once per animation.
 * Registration therefore has to come before creation: existing animations keep the block they were
 * given.
 */
#include "platform/kit/anim/KitAnimation.h"

#include <cstring>
#include <new>

namespace {

constexpr uint32_t kMaxCustomSize = 0x10000;
uint32_t g_aui32CustomSize[2] = {};  // per scheme, standard first

}  // namespace

// Starts are rounded up to 4 bytes: after a first block of 6 bytes, the next starts at 8.
int32_t KitAnimRegisterCustomData(uint32_t a_ui32Scheme, uint32_t a_ui32Bytes) {
    if (!KitAnimKnownScheme(a_ui32Scheme)) return -1;
    uint32_t& ui32Size = g_aui32CustomSize[a_ui32Scheme - 1];
    uint32_t ui32Start = (ui32Size + 3) & ~3u;
    // Testing the size alone first keeps the sum from wrapping.
    if (a_ui32Bytes > kMaxCustomSize || ui32Start + a_ui32Bytes > kMaxCustomSize) return -1;
    ui32Size = ui32Start + a_ui32Bytes;
    return int32_t(ui32Start);
}

uint32_t KitAnimCustomDataSize(uint32_t a_ui32Scheme) {
    return KitAnimKnownScheme(a_ui32Scheme) ? g_aui32CustomSize[a_ui32Scheme - 1] : 0;
}

void KitAnimResetCustomData() { g_aui32CustomSize[0] = g_aui32CustomSize[1] = 0; }

// A count of zero is valid and leaves both key-frame arrays null.
KitAnimation* KitAnimationCreate(uint32_t a_ui32Scheme, uint32_t a_ui32KeyFrameCount) {
    if (!KitAnimKnownScheme(a_ui32Scheme)) return nullptr;
    KitAnimation* pAnimation = new (std::nothrow) KitAnimation;
    if (!pAnimation) return nullptr;
    pAnimation->m_ui32Scheme = a_ui32Scheme;
    pAnimation->m_ui32KeyFrameCount = a_ui32KeyFrameCount;
    if (uint32_t ui32Custom = KitAnimCustomDataSize(a_ui32Scheme)) {
        pAnimation->m_pCustomData = new (std::nothrow) uint8_t[ui32Custom]();
        if (!pAnimation->m_pCustomData) {
            delete pAnimation;
            return nullptr;
        }
        pAnimation->m_ui32CustomSize = ui32Custom;
    }
    if (a_ui32KeyFrameCount == 0) return pAnimation;
    if (a_ui32Scheme == KIT_ANIM_STANDARD)
        pAnimation->m_pStandard = new (std::nothrow) KitKeyFrameStandard[a_ui32KeyFrameCount];
    else
        pAnimation->m_pCompressed = new (std::nothrow) KitKeyFrameCompressed[a_ui32KeyFrameCount];
    // Only the scheme's own array was requested, so both being null means that its allocation
    // failed.
    if (!pAnimation->m_pStandard && !pAnimation->m_pCompressed) {
        KitAnimationDestroy(pAnimation);
        return nullptr;
    }
    return pAnimation;
}

void KitAnimationDestroy(KitAnimation* a_pAnimation) {
    if (!a_pAnimation) return;
    delete[] a_pAnimation->m_pStandard;
    delete[] a_pAnimation->m_pCompressed;
    delete[] a_pAnimation->m_pCustomData;
    delete a_pAnimation;
}

// Rebuilds the bits of a 32-bit float: 0x7800 shifted by 12 plus 0x38000000 is 0x3F800000, or 1.0,
// and 0xF800 gives -1.0.
float KitPackedRealDecode(uint16_t a_ui16Packed) {
    uint32_t ui32Bits = uint32_t(a_ui16Packed & 0x8000) << 16;
    if (a_ui16Packed & 0x7FFF) ui32Bits |= (uint32_t(a_ui16Packed & 0x7FFF) << 12) + 0x38000000;
    float f;
    std::memcpy(&f, &ui32Bits, 4);
    return f;
}

// Needs a compressed animation, a key frame below its count and an axis below 3; none is checked.
float KitAnimCompressedTranslation(const KitAnimation* a_pAnimation, uint32_t a_ui32KeyFrame, uint32_t a_ui32Axis) {
    const KitKeyFrameCompressed& key = a_pAnimation->m_pCompressed[a_ui32KeyFrame];
    return KitPackedRealDecode(key.m_aui16Translation[a_ui32Axis]) * a_pAnimation->m_Compressed.m_afScale[a_ui32Axis] +
           a_pAnimation->m_Compressed.m_afOffset[a_ui32Axis];
}
