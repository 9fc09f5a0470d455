#pragma once
// A light in the scene graph: one or more light components, the bank of light-set
// components they feed, the light sets it may reach, its box of influence and its
// priority row. Each frame the collect pass registers it with the light manager.
#include <cstdint>

#include "core/math/CAxisAlignedBox.h"
#include "core/memory/CKArray.h"
#include "graphics/scene/CSGLeaf.h"

class CLightComponent;
class CLightSet;

class CSGLight : public CSGLeaf {
    K_DECLARE_CLASS(CSGLight, CSGLeaf)
public:
    static constexpr uint32_t kFlagMoving = 0x10;  // world box follows the node every frame
    // Components a light of each bank may have: bank 0 feeds three of a set's, bank 1 two.
    static constexpr uint32_t kBankComponents[2] = {3, 2};
    // More sets than any light of the data reaches; a larger count is bad data.
    static constexpr uint32_t kMaxLightSets = 4096;

    CSGLight();
    ~CSGLight() override;
    void Release() override;
    int Notify(int a_iCode) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    // A bank other than 0 or 1, more components than the bank feeds, a set count the
    // stream cannot hold or a row beyond the sets' rows refuses the record; the light
    // then has no components and no sets.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;

    CLightComponent** m_ppComponents;
    uint32_t m_ui32ComponentCount;
    uint32_t m_ui32Bank;
    CKArray<CLightSet*, 2> m_LightSets;
    CAxisAlignedBox m_LocalBox;
    CAxisAlignedBox m_WorldBox;
    uint32_t m_ui32Row;

private:
    void FreeArrays();
};
