#pragma once
// A light set: the five lights (ambient first, then four directional ones) that the
// renderables naming it are drawn with. Every frame the scene lights that reach the set
// register in rows by priority, weighted by how much of the set's box they cover; the
// rows are then blended bank by bank into the five components.
#include <cstdint>

#include "core/math/CAxisAlignedBox.h"
#include "core/memory/CKArray.h"
#include "core/objects/CKObject.h"
#include "graphics/GraphicsClassIds.h"

class CLightComponent;
class CSGLight;
class CSGMovable;

class CLightSet : public CKObject {
    K_DECLARE_CLASS(CLightSet, CKObject)
public:
    static constexpr uint32_t kComponentCount = 5;
    static constexpr uint32_t kBoundsMask = 0x3;
    static constexpr uint32_t kBoundsGlobal = 0;
    static constexpr uint32_t kBoundsFixed = 1;
    static constexpr uint32_t kBoundsAnchor = 2;
    static constexpr uint32_t kBoundsCamera = 3;
    static constexpr uint32_t kRowsAtLoad = 10;
    static constexpr uint32_t kRowStep = 10;
    // Deepest priority row a scene light may name; rows below it are blended recursively.
    static constexpr uint32_t kMaxRows = 64;

    using WeightRow = CKArray<float, kRowStep>;
    using LightRow = CKArray<CSGLight*, kRowStep>;

    CLightSet();
    ~CLightSet() override;
    // Registers with the saving manager on code 0 and passes it to the components.
    int Notify(int a_iCode) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    // World box and volume for this frame, rows emptied.
    void PrepareFrame();
    // Blends the registered lights into the five components.
    void Update();
    // The share of the set's world box that a light's box covers (1 when it covers all).
    float OverlapWeight(const CAxisAlignedBox* a_pLightBox) const;
    int32_t GetSector() const { return m_i32Sector; }
    // Whether the set belongs to every sector or to the level's current one.
    bool IsInCurrentSector() const;
    // Adds a light to a row (rows are added up to it); answers 0 without memory.
    int AddToRow(CSGLight* a_pLight, uint32_t a_ui32Row, float a_fWeight);
    uint32_t GetBoundsMode() const { return m_ui32Flags & kBoundsMask; }
    uint32_t RowCount() const { return m_WeightRows.Count(); }

    uint32_t m_ui32Flags;
    CKArray<WeightRow*, kRowStep> m_WeightRows;
    CKArray<LightRow*, kRowStep> m_LightRows;
    int32_t m_ai32HighestRow[2];
    CLightComponent* m_apComponents[kComponentCount];
    CAxisAlignedBox m_LocalBox;
    CAxisAlignedBox m_WorldBox;
    float m_fVolume;
    CSGMovable* m_pAnchor;
    int32_t m_i32Sector;

private:
    void BlendRow(int32_t a_i32Row, uint32_t a_ui32Bank);
    int AddRows(uint32_t a_ui32Count);
    void FreeRows();
};
