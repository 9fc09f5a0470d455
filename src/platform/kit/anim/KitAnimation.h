#pragma once
// A key-frame animation of the kit: key frames for the nodes of a hierarchy in one of two
// schemes (1 standard 32-bit reals, 2 compressed 16-bit reals with a translation offset
// and scale). Each key frame links to the previous key frame of its node by index.
#include <cstdint>

enum EKitAnimScheme : uint32_t { KIT_ANIM_STANDARD = 1, KIT_ANIM_COMPRESSED = 2 };

inline bool KitAnimKnownScheme(uint32_t a_ui32Scheme) {
    return a_ui32Scheme == KIT_ANIM_STANDARD || a_ui32Scheme == KIT_ANIM_COMPRESSED;
}

constexpr int32_t kKitNoKeyFrame = -1;

struct KitKeyFrameStandard {
    int32_t m_i32Previous = kKitNoKeyFrame;
    float m_fTime = 0;
    float m_afRotation[4] = {};  // quaternion x, y, z, w
    float m_afTranslation[3] = {};
};

struct KitKeyFrameCompressed {
    int32_t m_i32Previous = kKitNoKeyFrame;
    float m_fTime = 0;
    uint16_t m_aui16Rotation[4] = {};  // packed reals
    uint16_t m_aui16Translation[3] = {};
};

struct KitAnimCompressedData {
    float m_afOffset[3] = {};
    float m_afScale[3] = {};
};

struct KitAnimation {
    uint32_t m_ui32Scheme = 0;
    uint32_t m_ui32KeyFrameCount = 0;
    uint32_t m_ui32Flags = 0;
    float m_fDuration = 0;
    KitKeyFrameStandard* m_pStandard = nullptr;      // scheme 1
    KitKeyFrameCompressed* m_pCompressed = nullptr;  // scheme 2
    KitAnimCompressedData m_Compressed;              // scheme 2
    uint8_t* m_pCustomData = nullptr;                // the bytes engines registered for the scheme, zeroed
    uint32_t m_ui32CustomSize = 0;
};

// Animations of a scheme created afterwards carry a_ui32Bytes more custom bytes for the
// caller; answers where they start in m_pCustomData, or -1 for an unknown scheme or a block
// past 64 KiB.
int32_t KitAnimRegisterCustomData(uint32_t a_ui32Scheme, uint32_t a_ui32Bytes);
uint32_t KitAnimCustomDataSize(uint32_t a_ui32Scheme);
// Forgets every registration (the engine's end).
void KitAnimResetCustomData();

KitAnimation* KitAnimationCreate(uint32_t a_ui32Scheme, uint32_t a_ui32KeyFrameCount);
void KitAnimationDestroy(KitAnimation* a_pAnimation);

// Packed 16-bit real: bit 15 the sign, bits 11 to 14 added to the exponent 112, bits 0 to 10
// the top of the mantissa; zero when bits 0 to 14 are.
float KitPackedRealDecode(uint16_t a_ui16Packed);
// A compressed key frame's translation component: packed value x scale + offset.
float KitAnimCompressedTranslation(const KitAnimation* a_pAnimation, uint32_t a_ui32KeyFrame, uint32_t a_ui32Axis);
