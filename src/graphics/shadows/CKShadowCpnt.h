#pragma once
// graphics/shadows: blob shadows. The shadow service hands a fixed set of shadow
// instances to the casters that are visible and near; each drawn shadow is a textured
// quad laid on the ground under its caster.
//
// The parameters of one caster's shadow: size, height scale, distance fade, colour and
// which cell of the service's shadow texture it shows.
#include <cstdint>

#include "core/math/CColor.h"
#include "core/objects/CKComponent.h"
#include "graphics/GraphicsClassIds.h"

class CKShadowCpnt : public CKComponent {
    K_DECLARE_CLASS(CKShadowCpnt, CKComponent)
public:
    CKShadowCpnt();

    // Size of the kind-0 record.
    static constexpr int32_t kRecordSize = 40;

    // Kind 0: nine 4-byte values, then class, cell, always and smooth. A class other than
    // 0 or 1, or a cell the loaded shadow service has not, is refused.
    int Load(CKStream* a_pStream, int a_iKind) override;

    float m_fWidth;
    float m_fLength;
    float m_fMaxHeight;  // the height scale reaches 0 here
    float m_fMinScale;
    float m_fMaxDistance;
    float m_fFadeStart;
    CColor m_Color;       // alpha is the full opacity
    float m_fColorRate;   // full channel ranges per second
    float m_fDirectionRate;
    uint8_t m_ui8Class;   // 0 preferred, 1 secondary
    uint8_t m_ui8Cell;
    uint8_t m_ui8Always;  // drawn even when the object was not, at any distance
    uint8_t m_ui8Smooth;  // the quad's normal eases toward the ground's
};
