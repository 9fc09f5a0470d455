#pragma once
// The backgrounds of the level, one entry per sector: the scene node drawn with the
// background camera, the clip distance and fog switches the renderer's background pass
// takes from the current sector's entry, and a horizon fog band the manager can draw
// itself. All backgrounds are hidden after a load and shown as their sectors become active.
#include <cstdint>

#include "graphics/GraphicsClassIds.h"
#include "graphics/render/CRendable.h"

class CNode;

struct CBackgroundEntry {
    static constexpr float kDistanceNotSet = 10000.0f;
    static constexpr uint32_t kKindHorizonBand = 1;
    // Flag word.
    static constexpr uint32_t kFogInBackground = 0x1;
    static constexpr uint32_t kFogInMain = 0x2;
    static constexpr uint32_t kBlendedFogDistance = 0x4;  // and no fog in the main pass

    CNode* m_pNode = nullptr;
    uint32_t m_ui32Unused = 0;
    float m_fDistance = kDistanceNotSet;
    uint32_t m_ui32Kind = 0;
    float m_fBandHeight = 0.33f;    // share of the screen height
    float m_fHorizonHeight = 0.0f;  // in hundreds of world units
    uint32_t m_ui32Flags = 0;
};

class CBackgroundManager : public CRendable {
    K_DECLARE_CLASS(CBackgroundManager, CRendable)
public:
    static constexpr bool kMadeByFiles = false;  // one instance, made by the renderer
    // The node reference and five 4-byte fields.
    static constexpr uint32_t kEntryRecordBytes = 24;

    CBackgroundManager();
    ~CBackgroundManager() override;

    void PreUnload() override {}
    void Release() override;
    int Notify(int a_iCode) override;
    // Kind 0: the renderable's record, an entry count byte and the entries. A count the
    // record cannot hold or a node reference of another kind refuses it, and the entries
    // loaded before stay.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int) override { return 1; }
    bool IsOwnedByLevel() const override { return false; }

    bool QueryState() override { return true; }
    void PreUpdate(CKTimer* a_pFrame) override { ShowActiveBackgrounds(a_pFrame); }
    void Update(CRenderList**, CKTimer*, KitCamera*, int, float) override {}
    void Draw(CKTimer*) override {}
    void ChooseRenderList() override {}
    // Off while the renderer skips its 3D lists this frame.
    bool IsEnabled() override;

    // The entry index of the streamed sectors: the largest of the level's current sector
    // (at least 0), its loading and its unloading sector.
    int32_t GetCurrentIndex() const;
    // The same from the three sector numbers (CKLevel::kNone for none).
    static int32_t CurrentIndexOf(int32_t a_i32Current, int32_t a_i32Loading, int32_t a_i32Unloading);
    // The current index's entry; null when the table has none there.
    const CBackgroundEntry* GetCurrentEntry();
    // The entry of a sector number; null when the table has none there.
    CBackgroundEntry* GetEntry(int32_t a_i32Sector) const;
    uint32_t GetEntryCount() const { return m_ui8EntryCount; }

    // Shows the background nodes of the level's active sectors; a node shown stays shown
    // until HideAll.
    void ShowActiveBackgrounds(CKTimer* a_pFrame);
    void HideAll();
    // Draws the current entry's horizon band in the colour (red, green, blue, alpha bytes).
    void DrawHorizonBand(const uint8_t* a_pui8Colour);

private:
    void FreeEntries();
    // Says once per load that a sector has no entry in a table that has some.
    void SayMissing(int32_t a_i32Sector);

    CBackgroundEntry** m_ppEntries;
    uint8_t m_ui8EntryCount;
    uint8_t m_bMissingSaid;
};
