/*
 * Shows a button prompt on a quad: each Update picks a fixed texture or a font glyph, writes it
 * into the quad's materials and then sizes and places the quad. The glyph comes from a glyph
 * device when one is set, otherwise from the data's command key. The control found during that
 * lookup is kept in m_pControl and alters the size computed afterwards, so the lookup runs before
 * Place. Start resets the per-use state and hangs the quad in the scene that fits the mode, and
 * End freezes it and drops the data. The data's mode flags choose between screen, projected and
 * world placement.
 */
#include "effects/icons/CKInputIconNodeFx.h"

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/interfaces/CKManager2dInterface.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "devices/input/CKGlyphAnimation.h"
#include "devices/input/CKGlyphDevice.h"
#include "devices/input/CKInput.h"
#include "devices/input/blocks/CKSrvInput.h"
#include "effects/icons/CKInputIconFxData.h"
#include "gameplay/NodeLooks.h"
#include "graphics/CDisplay.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/render/CGeometry.h"
#include "graphics/render/CMaterial.h"
#include "graphics/scene/CNode.h"
#include "platform/kit/2d/KitFont2d.h"

K_REGISTER_CLASS(CKInputIconNodeFx);

namespace {

// The alpha of a started prompt: just below opaque, so that it is drawn blended.
constexpr uint8_t kInputIconAlpha = 254;
// The raw, unscaled and unclamped frame time channel of the frame record.
constexpr int kInputIconRawChannel = 2;

// The glyph of a font entry: the direct table below 128, the extended table above; a
// negative entry, an entry past the glyphs or a code outside the tables is none.
const Glyph2d* InputIconGlyphOf(const Font2d* a_pFont, uint32_t a_ui32Index) {
    // Table entries are read as signed 16-bit values, so 0xFFFF becomes -1 and means no glyph. The
    // code is compared with the base before the unsigned subtraction, which would otherwise wrap
    // for smaller codes. With a base of 0x2000 and a length of 16, code 0x2005 reads slot 5 and
    // code 0x2010 has no glyph.
    int32_t i32Entry = -1;
    if (a_ui32Index < kFont2dLowCodes) {
        i32Entry = static_cast<int16_t>(a_pFont->m_aui16LowMap[a_ui32Index]);
    } else if (a_pFont->m_pCodeMap && a_ui32Index >= a_pFont->m_ui32CodeBase &&
               a_ui32Index - a_pFont->m_ui32CodeBase < a_pFont->m_ui32CodeMapLength) {
        i32Entry = static_cast<int16_t>(a_pFont->m_pCodeMap[a_ui32Index - a_pFont->m_ui32CodeBase]);
    }
    if (i32Entry < 0 || !a_pFont->m_pGlyphs || static_cast<uint32_t>(i32Entry) >= a_pFont->m_ui32GlyphCount)
        return nullptr;
    return &a_pFont->m_pGlyphs[i32Entry];
}

// The texture and texture-coordinate rectangle (u, v, width, height) on every material of
// the quad; a null texture clears it.
void InputIconShowTexture(CNode* a_pQuad, KitTexture* a_pTexture, float a_fU, float a_fV, float a_fWidth,
                          float a_fHeight) {
    // The transform maps the quad's 0 to 1 coordinates onto the rectangle: the axes carry its size
    // and the position its corner. For u 0.25, v 0.5, width 0.125 and height 0.25, the corner (1,
    // 1) lands on (0.375, 0.75). A material without a transform still gets the texture.
    for (CGeometry* pGeometry = a_pQuad->m_pFirstRenderable; pGeometry; pGeometry = pGeometry->m_pNextGeometry) {
        CMaterial* pMaterial = pGeometry->GetMaterial();
        if (!pMaterial) continue;
        pMaterial->SetTexture(a_pTexture);
        if (CMatrix* pTransform = pMaterial->GetUVTransform()) {
            pTransform->SetIdentity();
            pTransform->m_Right.x = a_fWidth;
            pTransform->m_Up.y = a_fHeight;
            pTransform->m_Pos.x = a_fU;
            pTransform->m_Pos.y = a_fV;
            // Scaled and moved: no longer the identity nor unit rows.
            pTransform->m_ui32Flags = CMatrix::kTypeOrthogonal;
        }
    }
}

// Without a display the reference aspect stands in, so the overlay modes can still scale the quad.
float InputIconScreenAspect() {
    const CDisplay* pDisplay = CDisplay::Get();
    return pDisplay ? pDisplay->GetAspect().m_fFrameAspect : CDisplay::kReferenceAspect;
}

// The type is checked before the static cast; null comes back for a missing object or one that is
// no branch, and AttachToScene then leaves the quad under its present parent.
CSGBranch* InputIconBranch(CKObject* a_pObject) {
    return a_pObject && a_pObject->IsKindOf(CSGBranch::kClassId) ? static_cast<CSGBranch*>(a_pObject) : nullptr;
}

}  // namespace

CNode* CKInputIconNodeFx::GetQuad() const {
    return m_pNode && m_pNode->IsKindOf(CNode::kClassId) ? static_cast<CNode*>(m_pNode) : nullptr;
}

// Null when there is no data or it is of another class, so callers test the result before using
// it, or rely on a caller that has.
const CKInputIconFxData* CKInputIconNodeFx::GetIconData() const {
    return dynamic_cast<const CKInputIconFxData*>(m_pFxData);
}

bool CKInputIconNodeFx::IsOverlayMode() const {
    const CKInputIconFxData* pData = GetIconData();
    return pData && (pData->m_bScreenMode || pData->m_bProjected);
}

// ---------------------------------------------------------------- steering

void CKInputIconNodeFx::SetTransform(const CMatrix* a_pMatrix) {
    // The offset is laid along the owner's axes and so turns with the owner, unlike in
    // SetPosition. With the owner at (5, 0, 0), its right axis at (0, 0, -1) and an offset of (1,
    // 0, 0), the prompt hangs at (5, 0, -1); SetPosition would give (6, 0, 0). The quad itself
    // moves at the next Place.
    const CKInputIconFxData* pData = GetIconData();
    const CVector3 offset = pData ? pData->m_vOffset : CVector3{0.0f, 0.0f, 0.0f};
    m_vPosition = a_pMatrix->m_Pos;
    Vector3AddScaledInPlace(&m_vPosition, &a_pMatrix->m_Right, offset.x);
    Vector3AddScaledInPlace(&m_vPosition, &a_pMatrix->m_Up, offset.y);
    Vector3AddScaledInPlace(&m_vPosition, &a_pMatrix->m_At, offset.z);
}

void CKInputIconNodeFx::SetPosition(const CVector3* a_pPosition) {
    const CKInputIconFxData* pData = GetIconData();
    m_vPosition = *a_pPosition;
    if (pData) Vector3AddInPlace(&m_vPosition, &pData->m_vOffset);
}

// Here kActive records that the prompt was frozen on request. Update tests it and leaves such a
// prompt frozen, while a plain Freeze, as in Suspend, is undone by the next Update that finds
// something to show.
void CKInputIconNodeFx::SetFrozen(bool a_bFrozen) {
    if (a_bFrozen) {
        Freeze();
        m_ui8Flags |= kActive;
    } else {
        Unfreeze();
        m_ui8Flags &= static_cast<uint8_t>(~kActive);
    }
}

// Takes effect at the next Update. Start clears both values, so this has to be called after it.
void CKInputIconNodeFx::SetDeviceCommand(CKObject* a_pDevice, int32_t a_i32Command) {
    m_pDevice = a_pDevice;
    m_i32CommandOverride = a_i32Command;
}

void CKInputIconNodeFx::DeactivateIf(int a_iSector) {
    // Sector 0 never ends a prompt, and neither does a call on one that is already idle. The
    // sector compared is that of the quad's parent, so a quad outside the scene is left alone.
    if ((m_ui8Flags & kIdle) || a_iSector == 0) return;
    CNode* pQuad = GetQuad();
    if (pQuad && pQuad->m_pParent && pQuad->m_pParent->GetSectorIndex() == a_iSector) End();
}

// ---------------------------------------------------------------- life

void CKInputIconNodeFx::Start() {
    // Per-use state is reset before the quad is placed, so nothing of an earlier use shows. The
    // position starts at the origin plus the data's offset until the owner sets one. The quad
    // stays frozen until an Update has a picture for it, and clearing kActive is what lets that
    // Update unfreeze it.
    m_ui8Flags &= static_cast<uint8_t>(~kIdle);
    if (CNode* pQuad = GetQuad()) {
        SetClumpVisibility(pQuad, kInputIconAlpha, false);
        for (CGeometry* pGeometry = pQuad->m_pFirstRenderable; pGeometry; pGeometry = pGeometry->m_pNextGeometry)
            if (CMaterial* pMaterial = pGeometry->GetMaterial())
                pMaterial->m_ui32Flags |= CMaterial::kTranslucent | CMaterial::kBlended;
    }
    m_i32CommandOverride = -1;
    m_i32PlayerOverride = -1;
    m_f32BlinkTimer = 0.0f;
    m_i32BlinkPhase = 0;
    m_pDevice = nullptr;
    m_pControl = nullptr;
    m_i32ShownCode = -1;
    const CVector3 origin{0.0f, 0.0f, 0.0f};
    SetPosition(&origin);
    AttachToScene(nullptr);
    Place();
    Freeze();
    m_ui8Flags &= static_cast<uint8_t>(~kActive);
}

void CKInputIconNodeFx::End() {
    m_ui8Flags |= kIdle;
    // Attaching reads the data to tell overlay from world mode, so the data pointer is cleared
    // last; without data the quad would be treated as a world prompt.
    AttachToScene(nullptr);
    Freeze();
    m_pFxData = nullptr;
}

// Without data, quad, font or command the quad is frozen and keeps its last place. A font that
// lacks the glyph is a different case: the texture is cleared, but the quad is still placed and
// unfrozen.
void CKInputIconNodeFx::Update(CKTimer* a_pFrame) {
    if (a_pFrame) m_f32BlinkTimer += a_pFrame->GetDelta(kInputIconRawChannel);
    const CKInputIconFxData* pData = GetIconData();
    CNode* pQuad = GetQuad();
    if (!pData || !pQuad) {
        Freeze();
        return;
    }
    if (pData->m_pTexture) {
        InputIconShowTexture(pQuad, pData->m_pTexture, 0.0f, 0.0f, 1.0f, 1.0f);
    } else {
        // A negative index is no font: it never reaches the lookup.
        CKManager2dInterface* pManager = CKYellowPages::GetManager2d();
        const Font2d* pFont = pData->m_i32FontIndex >= 0 && pManager ? pManager->GetFont(pData->m_i32FontIndex) : nullptr;
        int32_t i32Code = -1;
        if (!pFont || !FindGlyphCode(&i32Code)) {
            m_i32ShownCode = -1;
            Freeze();
            return;
        }
        ShowGlyph(pFont, i32Code);
    }
    Place();
    if (!(m_ui8Flags & kActive)) Unfreeze();
}

// A device that is a glyph device takes precedence, and its branch returns true whatever code it
// got, leaving it to ShowGlyph to find a glyph or none. Any other device, or null, falls through
// to the command key.
bool CKInputIconNodeFx::FindGlyphCode(int32_t* a_pi32Code) {
    if (auto* pDevice = dynamic_cast<CKGlyphDeviceInterface*>(m_pDevice)) {
        const CKGlyphControl* pControl = nullptr;
        int32_t i32Code = pDevice->GetCommandCode(m_i32CommandOverride, &pControl);
        m_pControl = pControl;
        if (i32Code != CKGlyphDeviceInterface::kNoGlyph && pControl) {
            // An analog control has two neighbouring codes and the phase flips between 0 and 1, so
            // code 40 shows as 40 and 41 in turn. The timer restarts from zero at each flip, so
            // time beyond the period is dropped and a long frame causes one flip at most. A
            // special control that is not analog shows the second code steadily.
            if (pControl->IsAnalog()) {
                if (m_f32BlinkTimer > kBlinkPeriod) {
                    m_f32BlinkTimer = 0.0f;
                    m_i32BlinkPhase ^= 1;
                }
                i32Code += m_i32BlinkPhase;
            } else if (pControl->IsSpecial()) {
                i32Code += 1;
            }
        }
        *a_pi32Code = i32Code;
        return true;
    }
    // A prompt found by key has no control, so a control left from a device must not go on
    // changing its size. The data is used untested below because Update has already checked it.
    m_pControl = nullptr;
    const CKInputIconFxData* pData = GetIconData();
    CKInput* pInput = CKInput::Get();
    const CKGlyphAnimationFrame* pCommand =
        pInput ? pInput->FindCommandByKey(static_cast<uint32_t>(pData->m_i32CommandKey)) : nullptr;
    if (!pCommand) return false;
    // A player override other than -1 wins over the data's player. The game manager may replace
    // the command number for that player; the map, group and highlight stay those of the command
    // found by key.
    const int iPlayer = m_i32PlayerOverride != -1 ? m_i32PlayerOverride : pData->m_i32Player;
    int32_t i32Command = pCommand->m_i32Command;
    if (CKGameManagerInterface* pGame = CKYellowPages::GetGameManager())
        i32Command = pGame->RedirectCommand(iPlayer, pCommand->m_ui32MapNameHash, pCommand->m_i32ActionGroup, i32Command);
    *a_pi32Code = pInput->GetCommandGlyph(pCommand->m_ui32MapNameHash, pCommand->m_i32ActionGroup, i32Command,
                                          pCommand->m_bHighlight, false);
    return true;
}

bool CKInputIconNodeFx::ShowGlyph(const Font2d* a_pFont, int32_t a_i32Code) {
    // A font without wide codes uses the low byte, so 0x141 looks up 0x41. The shown code is
    // stored after this masking, or as -1 without a glyph. The quad must exist, which Update has
    // checked.
    const uint32_t ui32Mask = (a_pFont->m_ui32Flags & FONT2D_WIDE) ? 0xFFFFu : 0xFFu;
    const uint32_t ui32Index = static_cast<uint32_t>(a_i32Code) & ui32Mask;
    const Glyph2d* pGlyph = InputIconGlyphOf(a_pFont, ui32Index);
    m_i32ShownCode = pGlyph ? static_cast<int32_t>(ui32Index) : -1;
    CNode* pQuad = GetQuad();
    if (!pGlyph) {
        InputIconShowTexture(pQuad, nullptr, 0.0f, 0.0f, 1.0f, 1.0f);
        return false;
    }
    InputIconShowTexture(pQuad, pGlyph->m_pPage, pGlyph->m_fLeft, pGlyph->m_fTop, pGlyph->m_fRight - pGlyph->m_fLeft,
                         pGlyph->m_fBottom - pGlyph->m_fTop);
    return true;
}

// ---------------------------------------------------------------- placing

void CKInputIconNodeFx::ComputeSize(float a_fDistance, float a_afOut[2]) const {
    const CKInputIconFxData* pData = GetIconData();
    if (!pData) {
        a_afOut[0] = a_afOut[1] = 1.0f;
        return;
    }
    // The distance decides the size first and the control adjusts it afterwards, since a large
    // icon replaces the size and a scaling one multiplies it. With near size 1 at distance 10 and
    // far size 3 at 40, distance 25 gives 2 before the adjustment.
    pData->SizeAtDistance(a_fDistance, a_afOut);
    AdjustForControl(a_afOut);
}

void CKInputIconNodeFx::AdjustForControl(float a_afSize[2]) const {
    const CKInputIconFxData* pData = GetIconData();
    if (!m_pControl || !pData) return;
    // The far size replaces the given size at any distance, also in screen mode, and the prompt
    // scale then applies on top: a far size of 3 with a prompt scale of 1.5 gives 4.5. Swapping
    // the two steps would lose the scale.
    if (m_pControl->m_bLargeIcon) a_afSize[0] = pData->m_vFarSize[0], a_afSize[1] = pData->m_vFarSize[1];
    if (m_pControl->WantsScaling())
        if (const auto* pService = CKSrvInput::Get()) {
            a_afSize[0] *= pService->GetPromptScale();
            a_afSize[1] *= pService->GetPromptScale();
        }
}

void CKInputIconNodeFx::Place() {
    CNode* pQuad = GetQuad();
    if (!pQuad) return;
    const CKInputIconFxData* pData = GetIconData();
    const CVector3* pCameraPosition = srv_camera::GetCameraPosition();
    const CVector3 camera = pCameraPosition ? *pCameraPosition : CVector3{0.0f, 0.0f, 0.0f};
    float afSize[2];
    // Screen mode is tested first, so it wins when both overlay flags are set. The position is
    // taken directly as the place on the overlay, and no distance is involved, so the near size is
    // the base. The width is multiplied by the frame aspect here and in projected mode.
    if (pData && pData->m_bScreenMode) {
        afSize[0] = pData->m_vNearSize[0], afSize[1] = pData->m_vNearSize[1];
        AdjustForControl(afSize);
        pQuad->SetScale(afSize[0] * InputIconScreenAspect(), afSize[1], 1.0f);
        MatrixSetPos(pQuad->GetModellingMatrix(), &m_vPosition);
        pQuad->MarkChanged();
        return;
    }
    if (pData && pData->m_bProjected) {
        CVector3 toCamera;
        Vector3Subtract(&toCamera, &camera, &m_vPosition);
        ComputeSize(Vector3Length(&toCamera), afSize);
        pQuad->SetScale(afSize[0] * InputIconScreenAspect(), afSize[1], 1.0f);
        CDisplay* pDisplay = CDisplay::Get();
        float afScreen[2];
        // The vertical screen coordinate is flipped for the overlay, so a projected y of 0.25
        // places the quad at 0.75. When the projection fails, the quad keeps its previous place
        // and just its size changes.
        if (pDisplay && pDisplay->ProjectToScreen(&m_vPosition, afScreen, 0)) {
            const CVector3 place{afScreen[0], 1.0f - afScreen[1], 0.0f};
            MatrixSetPos(pQuad->GetModellingMatrix(), &place);
        }
        pQuad->MarkChanged();
        return;
    }
    // World mode: facing the camera, pushed toward it, sized by its distance.
    const CVector3* pDirection = srv_camera::GetCameraDirection();
    CMatrix world;
    world.SetIdentity();
    // The quad's At axis is the reversed view direction, so it lies parallel to the view plane
    // instead of turning toward the camera's position. Without a camera direction it keeps the
    // world axes.
    if (pDirection) {
        CVector3 at;
        Vector3Negate(pDirection, &at);
        const CVector3 up{0.0f, 1.0f, 0.0f};
        world.BuildAtFixedRightFromCross(&at, &up);
    }
    CVector3 position = m_vPosition;
    const float fPush = pData ? pData->m_f32PushToCamera : 0.0f;
    // The push comes before the distance is measured, so the size belongs to the pushed place: a
    // prompt 20 away with a push of 2 is sized for 18.
    if (fPush != 0.0f) {
        CVector3 toCamera;
        Vector3Subtract(&toCamera, &camera, &position);
        Vector3Normalize(&toCamera);
        Vector3AddScaledInPlace(&position, &toCamera, fPush);
    }
    CVector3 toCamera;
    Vector3Subtract(&toCamera, &camera, &position);
    ComputeSize(Vector3Length(&toCamera), afSize);
    world.ScaleAxes(afSize[0], afSize[1], 1.0f);
    world.m_Pos = position;
    CSGBranch* pParent = pQuad->m_pParent;
    // The matrix was built in world space, while the node's is relative to its parent. Under any
    // branch but the common sector scene it is multiplied by the parent's inverse, or the parent's
    // own movement would be applied twice. If the parent's matrix has no inverse, the world matrix
    // is used unchanged.
    if (pParent && pParent != CSGBranch::GetCommonSectorScene()) {
        CMatrix inverse;
        if (inverse.SetInverse(pParent->GetWorldMatrix())) world.SetProduct(&world, &inverse);
    }
    pQuad->SetMatrix(&world);
}

void CKInputIconNodeFx::AttachToScene(CSGBranch* a_pScene) {
    CNode* pQuad = GetQuad();
    if (!pQuad) return;
    const CKInputIconFxData* pData = GetIconData();
    const bool bOverlay = IsOverlayMode();
    uint32_t ui32Bits = kWorldRenderBits;
    if (bOverlay)
        ui32Bits = pData->m_bAltRenderB ? kOverlayRenderBitsB : pData->m_bAltRenderA ? kOverlayRenderBitsA : kOverlayRenderBits;
    for (CGeometry* pGeometry = pQuad->m_pFirstRenderable; pGeometry; pGeometry = pGeometry->m_pNextGeometry) {
        const uint32_t ui32Before = pGeometry->m_ui32Flags;
        pGeometry->m_ui32Flags = bOverlay ? (ui32Before | CRendable::kOverlayRow) : (ui32Before & ~CRendable::kOverlayRow);
        // The render list is chosen again only when the overlay flag really changed. The list bits
        // are written after that call, so the mode's own bits are the ones that remain: world mode
        // ends with 0x0F and 0x20 set, plain overlay with 0x11 and 0x20.
        if (pGeometry->m_ui32Flags != ui32Before) pGeometry->ChooseRenderList();
        pGeometry->m_ui32Flags = (pGeometry->m_ui32Flags & ~CRendable::kListMask) | ui32Bits | kRenderBitAlways;
    }
    if (bOverlay) pQuad->SetNoCulling(true);
    CSGBranch* pScene = a_pScene;
    if (!pScene)
        pScene = bOverlay ? InputIconBranch(CKYellowPages::GetRendererRef2()) : CSGBranch::GetCommonSectorScene();
    // Nothing is moved without a target scene or when the quad already hangs there. Otherwise it
    // leaves the old parent first, so that it is never a child of two branches.
    if (!pScene || pQuad->m_pParent == pScene) return;
    if (pQuad->m_pParent) pQuad->m_pParent->RemoveChild(pQuad);
    pScene->AddChild(pQuad);
}
