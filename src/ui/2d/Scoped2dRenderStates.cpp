#include "ui/2d/Scoped2dRenderStates.h"

#include "graphics/render/CRenderer.h"
#include "platform/kit/KitRenderState.h"

namespace {

// The states the 2D layer sets and their values: no alpha test, no depth, smooth shading,
// both sides, blended with source alpha, no fog, vertex alpha (blending on).
struct SStateValue {
    EKitRenderState m_eState;
    uintptr_t m_uValue;
};
constexpr SStateValue k2dStates[] = {
    {KIT_RS_ALPHATESTFUNCTION, KIT_CMP_ALWAYS}, {KIT_RS_ZTESTENABLE, 0},
    {KIT_RS_ZWRITEENABLE, 0},                   {KIT_RS_SHADEMODE, KIT_SHADE_GOURAUD},
    {KIT_RS_CULLMODE, KIT_CULL_NONE},           {KIT_RS_SRCBLEND, KIT_BLEND_SRCALPHA},
    {KIT_RS_DESTBLEND, KIT_BLEND_INVSRCALPHA},  {KIT_RS_FOGENABLE, 0},
    {KIT_RS_VERTEXALPHAENABLE, 1},
};

// Through the renderer when there is one, so that its count of state writes stays true.
// Its cached blend, depth-write and alpha-test values are left alone: the restore puts
// back exactly what they describe.
void WriteState(CRenderer* a_pRenderer, EKitRenderState a_eState, uintptr_t a_uValue) {
    if (a_pRenderer)
        a_pRenderer->WriteKitState(a_eState, a_uValue);
    else
        KitRenderStateSet(a_eState, a_uValue);
}

}  // namespace

Scoped2dRenderStates::Scoped2dRenderStates() : m_auSaved{}, m_ui32AlphaBlend(0), m_bPushed(false) {
    static_assert(sizeof(k2dStates) / sizeof(k2dStates[0]) == kStateCount);
    CRenderer* pRenderer = CRenderer::GetInstance();
    m_ui32AlphaBlend = KitDeviceRenderStateGet(KIT_D3DRS_ALPHABLENDENABLE);
    for (int i = 0; i < kStateCount; ++i) m_auSaved[i] = KitRenderStateGet(k2dStates[i].m_eState);
    if (pRenderer) {
        pRenderer->PushRenderStates();
        m_bPushed = true;
    }
    for (const SStateValue& state : k2dStates) WriteState(pRenderer, state.m_eState, state.m_uValue);
    if (pRenderer)
        pRenderer->WriteDeviceState(KIT_D3DRS_ALPHABLENDENABLE, 1);
    else
        KitDeviceRenderStateSet(KIT_D3DRS_ALPHABLENDENABLE, 1);
}

Scoped2dRenderStates::~Scoped2dRenderStates() {
    CRenderer* pRenderer = CRenderer::GetInstance();
    if (m_bPushed && pRenderer) {
        pRenderer->PopRenderStates();
        if (KitDeviceRenderStateGet(KIT_D3DRS_ALPHABLENDENABLE) != m_ui32AlphaBlend)
            pRenderer->WriteDeviceState(KIT_D3DRS_ALPHABLENDENABLE, m_ui32AlphaBlend);
        return;
    }
    for (int i = 0; i < kStateCount; ++i) KitRenderStateSet(k2dStates[i].m_eState, m_auSaved[i]);
    KitDeviceRenderStateSet(KIT_D3DRS_ALPHABLENDENABLE, m_ui32AlphaBlend);
}
