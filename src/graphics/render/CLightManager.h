#pragma once
// The light manager, for now what the render lists need of it: it applies a renderable's
// light set and remembers the set it applied last and whether that was for ambient-only
// lighting, so that lights change only between renderables that want other ones. Without
// a set the ambient light is black. The light sets themselves come later.
#include <cstdint>

#include "graphics/GraphicsClassIds.h"
#include "graphics/render/CRendable.h"

class CLightSet;

class CLightManager : public CRendable {
    K_DECLARE_CLASS(CLightManager, CRendable)
public:
    static constexpr bool kMadeByFiles = false;  // one instance, made by its owner
    CLightManager();

    // Run once by the renderer after creating it; forgets any applied set.
    void Init();
    void Shutdown();
    bool IsOwnedByLevel() const override { return false; }

    void PreUpdate(CKTimer* a_pFrame) override;
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;
    void Draw(CKTimer* a_pFrame) override;

    void ApplyLightSet(CLightSet* a_pLightSet, bool a_bAmbientOnly);

    CLightSet* GetCurrentLightSet() const { return m_pCurrentLightSet; }
    bool IsAmbientOnly() const { return m_bAmbientOnly != 0; }
    uint32_t GetApplyCount() const { return m_ui32Applied; }

private:
    CLightSet* m_pCurrentLightSet;
    uint8_t m_bAmbientOnly;
    uint32_t m_ui32Applied;
};
