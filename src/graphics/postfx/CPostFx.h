#pragma once
// The base of the screen post-effects drawn over the 3D picture: they rest while the
// renderer skips the 3D lists for a frame.
#include "graphics/render/CRendable.h"

class CPostFx : public CRendable {
    K_DECLARE_ABSTRACT_CLASS(CPostFx, CRendable)
public:
    // Flag bits from 8 on, as the screen effects use them.
    static constexpr uint32_t kActive = 0x100;
    static constexpr uint32_t kHold = 0x200;

    bool IsEnabled() override;
};
