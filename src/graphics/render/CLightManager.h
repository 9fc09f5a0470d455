#pragma once
// The light manager, for now only what the render lists need: it remembers the light set
// it applied last and whether that was for ambient-only lighting, so that lights change
// only between renderables that want other ones. The lights themselves come later.
#include <cstdint>

#include "core/objects/CKObject.h"
#include "graphics/GraphicsClassIds.h"

class CLightSet;

class CLightManager : public CKObject {
    K_DECLARE_CLASS(CLightManager, CKObject)
public:
    CLightManager();

    // Run once by the renderer after creating it; forgets any applied set.
    void Init();
    void Shutdown();
    // Applies the set's lights (none: ambient light only) and remembers the set and the bit.
    void ApplyLightSet(CLightSet* a_pLightSet, bool a_bAmbientOnly);

    CLightSet* GetCurrentLightSet() const { return m_pCurrentLightSet; }
    bool IsAmbientOnly() const { return m_bAmbientOnly != 0; }
    uint32_t GetApplyCount() const { return m_ui32Applied; }

private:
    CLightSet* m_pCurrentLightSet;
    uint8_t m_bAmbientOnly;
    uint32_t m_ui32Applied;
};
