#pragma once
// A row or column of equally sized pictures drawn from one object (icons of a counter,
// lives, slots of a bar). Each item has its own brush, texture coordinates and
// visibility, and takes its texture from the list's texture table by index.
#include <cstdint>

#include "ui/2d/CObject2dBase.h"

struct Brush2d;
struct KitTexture;
struct Path2d;

class CBillboardList2d : public CObject2dBase {
    K_DECLARE_CLASS(CBillboardList2d, CObject2dBase)
public:
    enum EDirection : uint8_t { DIRECTION_RIGHT = 0, DIRECTION_LEFT = 1, DIRECTION_DOWN = 2, DIRECTION_UP = 3 };
    // Flags bit 2: item widths (and the rectangle's horizontal spacing) in screen widths.
    static constexpr uint8_t kFlagPixelUnits = FLAG_SELECTED;
    static constexpr uint32_t kGrowStep = 5;

    struct SItem {
        Path2d* m_pShape = nullptr;
        int32_t m_i32Texture = -1;  // slot of the texture table
        Brush2d* m_pBrush = nullptr;
        uint8_t m_bVisible = 0;
        float m_afCoordinates[8] = {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    };

    CBillboardList2d();
    ~CBillboardList2d() override;

    // The base record, the items, the colour, the texture table, the item size, the
    // direction and the spacing. A record that cannot be read leaves the list as it was.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;

    void Reset() override;
    // Code 7: slots that hold the texture going away (the parameter) are emptied.
    uint32_t OnNotify(uint32_t a_ui32Code, void* a_pParameter) override;
    void GetRect(SRect* a_pRect) override;
    void Scale(float a_fX, float a_fY) override;
    bool Draw(CKTimer* a_pFrame) override;

    virtual bool SetItemCount(uint32_t a_ui32Count);
    virtual bool SetTextureCount(uint32_t a_ui32Count);
    // Answers the new count (the old one when there is no memory for the item).
    virtual uint32_t AddItem();
    virtual bool RemoveItem(uint32_t a_ui32Item);
    virtual uint32_t AddTextureSlot();
    // Items on the slot lose their texture, items on later slots move down one slot.
    virtual bool RemoveTexture(uint32_t a_ui32Slot);
    virtual bool BuildItem(uint32_t a_ui32Item);
    virtual bool BuildAll();
    // Packed red, green, blue, alpha (red in the low byte), on every item's brush.
    virtual void SetColour(uint32_t a_ui32Colour);
    virtual void SetItemSize(float a_fWidth, float a_fHeight);
    virtual bool ApplyItemTextureCoordinates(uint32_t a_ui32Item);
    virtual bool SetItemTextureCoordinates(uint32_t a_ui32Item, const float a_afCoordinates[8]);
    // The item takes the slot's texture and shows.
    virtual bool SetItemTexture(uint32_t a_ui32Slot, uint32_t a_ui32Item);
    // The item gets a new brush and no texture; every item takes the list's colour again.
    virtual bool ClearItem(uint32_t a_ui32Item);
    // The slot takes the texture (one use of its own) and gives it to the items on it.
    virtual bool SetTexture(KitTexture* a_pTexture, uint32_t a_ui32Slot);
    virtual void SetPixelUnits() { m_ui8Flags |= kFlagPixelUnits; }
    virtual void ClearPixelUnits() { m_ui8Flags &= uint8_t(~kFlagPixelUnits); }
    virtual void SetDirection(uint8_t a_ui8Direction) { m_ui8Direction = a_ui8Direction; }
    virtual void SetSpacing(float a_fSpacing) { m_fSpacing = a_fSpacing; }
    virtual bool ShowItem(uint32_t a_ui32Item);
    virtual bool HideItem(uint32_t a_ui32Item);

    uint32_t GetItemCount() const { return m_ui32ItemCount; }
    uint32_t GetTextureCount() const { return m_ui32TextureCount; }
    const SItem* GetItem(uint32_t a_ui32Item) const { return a_ui32Item < m_ui32ItemCount ? &m_pItems[a_ui32Item] : nullptr; }
    KitTexture* GetTextureAt(uint32_t a_ui32Slot) const {
        return a_ui32Slot < m_ui32TextureCount ? m_ppTextures[a_ui32Slot] : nullptr;
    }
    bool HasPixelUnits() const { return (m_ui8Flags & kFlagPixelUnits) != 0; }

    uint8_t m_aui8Colour[4] = {255, 255, 255, 255};
    float m_afItemSize[2] = {};
    uint8_t m_ui8Direction = DIRECTION_RIGHT;
    float m_fSpacing = 0.0f;

private:
    void FreeItems();
    void FreeTextures();
    bool GrowItems(uint32_t a_ui32Count);
    bool GrowTextures(uint32_t a_ui32Count);
    // Gives the item's brush the texture of its slot (none for an empty or bad slot).
    void ApplySlot(SItem& a_Item);

    SItem* m_pItems = nullptr;
    uint32_t m_ui32ItemCount = 0;
    uint32_t m_ui32ItemCapacity = 0;
    KitTexture** m_ppTextures = nullptr;
    uint32_t m_ui32TextureCount = 0;
    uint32_t m_ui32TextureCapacity = 0;
};
