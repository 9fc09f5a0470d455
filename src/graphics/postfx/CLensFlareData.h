#pragma once
// The parameters of a lens flare: the sprites laid along the line from the light's screen
// position through the screen centre (each a cell of one texture), and the light's world
// position.
#include <cstdint>

#include "core/objects/CKObject.h"
#include "graphics/GraphicsClassIds.h"

struct KitTexture;

class CLensFlareData : public CKObject {
    K_DECLARE_CLASS(CLensFlareData, CKObject)
public:
    // Element flags.
    static constexpr uint8_t kEdgeRed = 0x1;
    static constexpr uint8_t kEdgeGreen = 0x2;
    static constexpr uint8_t kEdgeBlue = 0x4;
    static constexpr uint8_t kSizeModeShift = 3;
    static constexpr uint8_t kSizeModeMask = 0x18;
    static constexpr uint8_t kSizeGrows = 1;
    static constexpr uint8_t kSizeShrinks = 2;
    // An element record takes 26 bytes of the stream: the 22 of its fields and 4 unused
    // ones after the flags.
    static constexpr uint32_t kElementRecordSize = 26;
    static constexpr uint32_t kElementUnusedBytes = 4;

    struct Element {
        uint8_t m_ui8Unused;
        float m_fPosition;  // 0 at the screen centre, 1 at the light, negative beyond the centre
        float m_fSize;      // half size in units of 64 pixels
        float m_fU;
        float m_fV;
        uint8_t m_aui8Colour[4];  // red, green, blue, alpha
        uint8_t m_ui8Flags;

        uint8_t GetSizeMode() const { return (m_ui8Flags & kSizeModeMask) >> kSizeModeShift; }
    };

    CLensFlareData();
    ~CLensFlareData() override;

    // Kind 0 only. The elements fill the array from its end; an element count past the
    // record refuses it and keeps what was there.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream*, int) override { return 1; }
    void Release() override;

    Element* m_pElements;
    KitTexture* m_pTexture;
    uint8_t m_aui8Unused[2];
    float m_fDu;
    float m_fDv;
    uint8_t m_ui8ElementCount;
    float m_afPosition[3];
};
