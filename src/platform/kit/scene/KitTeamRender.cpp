// Drawing a team: every active player's pieces go through the atomic draw, the shared
// dictionary atomic lent for the draw the player's frame, bones and material colours,
// then given back what it had.
#include <vector>

#include "platform/kit/KitDevice.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/anim/KitSkin.h"
#include "platform/kit/scene/KitTeam.h"

namespace {

// The crowd's lights in place of the device's, for the time of the draw.
class CrowdLights {
public:
    // Copies the device's ambient colour and lights before replacing anything, because the
    // destructor puts back these copies. A team without an ambient light keeps the device's
    // ambient; one with a directional light draws with that light alone, in place of all the
    // device's lights.
    explicit CrowdLights(const KitTeam* a_pTeam) {
        kitdevice::States& states = kitdevice::RenderStates();
        for (int c = 0; c < 3; ++c) m_afAmbient[c] = states.m_afAmbient[c];
        m_i32Lights = states.m_i32Lights;
        for (int32_t i = 0; i < m_i32Lights; ++i) m_aLights[i] = states.m_aLights[i];
        if (a_pTeam->m_pAmbient) KitDeviceSetAmbient(a_pTeam->m_pAmbient->m_afColour);
        if (const KitLight* pDirectional = a_pTeam->m_pDirectional) {
            KitDeviceLight light;
            for (int c = 0; c < 3; ++c) light.m_afColour[c] = pDirectional->m_afColour[c];
            // The light's direction is the at axis of its frame's LTM; without a frame it stays as
            // KitDeviceLight starts it.
            if (pDirectional->m_pFrame)
                for (int c = 0; c < 3; ++c) light.m_afDirection[c] = KitFrameGetLTM(pDirectional->m_pFrame)->m_afAt[c];
            KitDeviceSetLights(&light, 1);
        }
    }
    ~CrowdLights() {
        KitDeviceSetAmbient(m_afAmbient);
        KitDeviceSetLights(m_aLights, m_i32Lights);
    }

private:
    float m_afAmbient[3];
    KitDeviceLight m_aLights[kKitMaxDeviceLights];
    int32_t m_i32Lights = 0;
};

// Draws the atomic as the player shows it.
bool DrawPiece(KitAtomic* a_pAtomic, KitFrame* a_pFrame, const KitTeamPlayer* a_pPlayer) {
    KitGeometry* pGeometry = a_pAtomic->m_pGeometry;
    KitFrame* pOwnFrame = a_pAtomic->m_pFrame;
    const bool bSkinned = KitGeometryGetSkin(pGeometry) != nullptr;
    KitHAnimHierarchy* pOwnBones = bSkinned ? KitSkinAtomicGetHAnimHierarchy(a_pAtomic) : nullptr;
    // Material colours times the player's tints; the originals go back after the draw.
    std::vector<uint32_t> colours;
    const int32_t i32Materials = pGeometry->m_Materials.m_i32Count;
    colours.reserve(size_t(i32Materials > 0 ? i32Materials : 0));
    for (int32_t m = 0; m < i32Materials; ++m) {
        KitMaterial* pMaterial = pGeometry->m_Materials.m_ppMaterials[m];
        // Red goes into the low byte, alpha into the top one. A null material still stores a 0, so
        // entry m of colours stays matched to material m when the bytes are unpacked below.
        uint32_t ui32Packed = 0;
        uint8_t aui8Tint[4];
        if (pMaterial) {
            for (int c = 0; c < 4; ++c) ui32Packed |= uint32_t(pMaterial->m_aui8Colour[c]) << (8 * c);
            KitTeamPlayerGetMaterialColour(a_pPlayer, pMaterial, aui8Tint);
            // Rounds the product to the nearest step: 200 tinted by 128 gives (25600 + 127) / 255
            // = 100, and a tint of 255 leaves 200 at 200.
            for (int c = 0; c < 4; ++c)
                pMaterial->m_aui8Colour[c] = uint8_t((uint32_t(pMaterial->m_aui8Colour[c]) * aui8Tint[c] + 127) / 255);
        }
        colours.push_back(ui32Packed);
    }
    // The atomic is shared by the players that show this element, so its own frame and bones are
    // replaced only around the draw. The draw's result waits in a bool so that a failed draw still
    // runs the restoring steps.
    a_pAtomic->m_pFrame = a_pFrame;
    if (bSkinned) KitSkinAtomicSetHAnimHierarchy(a_pAtomic, a_pPlayer->m_pHierarchy);
    const bool bDrawn = KitAtomicDefaultRender(a_pAtomic) != nullptr;
    if (bSkinned) KitSkinAtomicSetHAnimHierarchy(a_pAtomic, pOwnBones);
    a_pAtomic->m_pFrame = pOwnFrame;
    for (int32_t m = 0; m < i32Materials; ++m)
        if (KitMaterial* pMaterial = pGeometry->m_Materials.m_ppMaterials[m])
            for (int c = 0; c < 4; ++c) pMaterial->m_aui8Colour[c] = uint8_t(colours[size_t(m)] >> (8 * c));
    return bDrawn;
}

}  // namespace

uint32_t KitTeamRender(KitTeam* a_pTeam, uint32_t) {
    if (!a_pTeam || !a_pTeam->m_pDictionary || !kitdevice::HasContext() || !kitdevice::CurrentCamera()) return 0;
    // Has to live until the loops end: its destructor gives the device its lights back on return.
    CrowdLights lights(a_pTeam);
    uint32_t ui32Drawn = 0;
    for (uint32_t p = 0; p < a_pTeam->m_ui32PlayerCount; ++p) {
        const KitTeamPlayer* pPlayer = &a_pTeam->m_pPlayers[p];
        if (!KitTeamPlayerIsActive(pPlayer) || !pPlayer->m_pFrame) continue;
        for (uint32_t e = 0; e < a_pTeam->m_ui32ElementCount; ++e) {
            const KitTeamElement* pElement = KitTeamPlayerElement(a_pTeam, pPlayer, e);
            KitAtomic* pAtomic = pElement ? pElement->m_apSlots[0] : nullptr;
            if (!pAtomic || !pAtomic->m_pGeometry) continue;
            // A slot beyond the end of m_ElementFrames falls back to the player's own frame.
            KitFrame* pFrame = e < pPlayer->m_ElementFrames.size() ? pPlayer->m_ElementFrames[e] : pPlayer->m_pFrame;
            if (DrawPiece(pAtomic, pFrame, pPlayer)) ++ui32Drawn;
        }
    }
    return ui32Drawn;
}
