/*
 * Turns the scene lights that reach a set into up to five blended lights. A frame runs in a fixed
 * order: PrepareFrame places the box and empties the rows, OverlapWeight and AddToRow serve to
 * fill them, and Update blends them into the components and forgets the highest rows. Weight rows
 * and light rows are parallel: entry i of one belongs to entry i of the other, so an addition that
 * fails halfway is undone. The set deletes its rows, but not the lights, components or anchor it
 * points to.
 */
#include "graphics/render/CLightSet.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/CKLevel.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "graphics/CDisplay.h"
#include "graphics/render/CLightComponent.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/nodes/CSGLight.h"
#include "platform/kit/scene/KitScene.h"

K_REGISTER_CLASS(CLightSet);

namespace {

// Shifts both corners by the same amount, so the size and the axis alignment stay.
void MoveBox(CAxisAlignedBox* a_pOut, const CAxisAlignedBox& a_Box, const float a_afBy[3]) {
    a_pOut->m_Max = CVector3{a_Box.m_Max.x + a_afBy[0], a_Box.m_Max.y + a_afBy[1], a_Box.m_Max.z + a_afBy[2]};
    a_pOut->m_Min = CVector3{a_Box.m_Min.x + a_afBy[0], a_Box.m_Min.y + a_afBy[1], a_Box.m_Min.z + a_afBy[2]};
}

// The length of the light's extent that covers the set's on one axis.
float AxisOverlap(float a_fSetMin, float a_fSetMax, float a_fLightMin, float a_fLightMax) {
    // The span of both boxes less the two stretches that only one of them covers. Set 0 to 10 and
    // light 5 to 20 give 20 - 0 - 5 - 10 = 5. Boxes that are apart give a negative length, the
    // size of the gap.
    return std::max(a_fSetMax, a_fLightMax) - std::min(a_fSetMin, a_fLightMin) - std::fabs(a_fLightMin - a_fSetMin) -
           std::fabs(a_fLightMax - a_fSetMax);
}

// The clamp comes before the cast because converting a float outside the byte's range is
// undefined; the fraction is cut off, not rounded.
uint8_t SumToByte(float a_fSum) { return static_cast<uint8_t>(std::clamp(a_fSum, 0.0f, 255.0f)); }

}  // namespace

// A highest row of -1 means that no light has registered for that bank.
CLightSet::CLightSet()
    : m_ui32Flags(0), m_ai32HighestRow{-1, -1}, m_apComponents{}, m_LocalBox{}, m_WorldBox{}, m_fVolume(0.0f),
      m_pAnchor(nullptr), m_i32Sector(0) {}

CLightSet::~CLightSet() { FreeRows(); }

// The counts go to zero so that the arrays hold no pointer to a deleted row.
void CLightSet::FreeRows() {
    for (WeightRow* pRow : m_WeightRows) delete pRow;
    for (LightRow* pRow : m_LightRows) delete pRow;
    m_WeightRows.m_ui32Count = 0;
    m_LightRows.m_ui32Count = 0;
}

// The count is the total wanted, not the number to add: with 10 rows, a request for 13 makes
// three. On failure the rows finished before it stay, and both arrays still have the same length.
int CLightSet::AddRows(uint32_t a_ui32Count) {
    while (m_WeightRows.Count() < a_ui32Count) {
        WeightRow* pWeights = new (std::nothrow) WeightRow;
        LightRow* pLights = new (std::nothrow) LightRow;
        if (!pWeights || !pLights || !pWeights->Reserve(kRowStep) || !pLights->Reserve(kRowStep) ||
            !m_WeightRows.Append(pWeights)) {
            delete pWeights;
            delete pLights;
            return 0;
        }
        if (!m_LightRows.Append(pLights)) {
            // The weight row is already in its array; it is taken out again before it is deleted,
            // or the two arrays would differ in length and keep a dead pointer.
            m_WeightRows.m_ui32Count--;
            delete pWeights;
            delete pLights;
            return 0;
        }
    }
    return 1;
}

int CLightSet::Notify(int a_iCode) {
    if (a_iCode == 0)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    for (CLightComponent* pComponent : m_apComponents)
        if (pComponent) pComponent->Notify(a_iCode);
    return 1;
}

// Only kind 0 reads a sector and sets up the rows; other kinds replace the flags, box, anchor and
// components and leave the sector and the rows alone. The box is stored with its maximum corner
// first.
int CLightSet::Load(CKStream* a_pStream, int a_iKind) {
    // Read whole before anything is kept: a refused record leaves the set as it was.
    const int32_t i32Sector = a_iKind == 0 ? a_pStream->ReadI32() : m_i32Sector;
    const uint32_t ui32Flags = a_pStream->ReadU32();
    float afBox[6];
    a_pStream->ReadF32s(afBox, 6);
    CSGMovable* pAnchor = StreamReadRecordRef<CSGMovable>(a_pStream, "light set", "anchor");
    CLightComponent* apComponents[kComponentCount];
    for (CLightComponent*& pComponent : apComponents)
        pComponent = StreamReadRecordRef<CLightComponent>(a_pStream, "light set", "component");
    if (a_pStream->HasReadError()) return kSceneLoadFailed;
    m_i32Sector = i32Sector;
    m_ui32Flags = ui32Flags;
    m_LocalBox.m_Max = CVector3{afBox[0], afBox[1], afBox[2]};
    m_LocalBox.m_Min = CVector3{afBox[3], afBox[4], afBox[5]};
    m_pAnchor = pAnchor;
    for (uint32_t i = 0; i < kComponentCount; ++i) m_apComponents[i] = apComponents[i];
    if (a_iKind != 0) return 1;
    if (!AddRows(kRowsAtLoad)) return RefuseRecord(a_pStream, "light set", "no memory for the light rows");
    for (CLightComponent* pComponent : m_apComponents)
        if (pComponent) pComponent->Reset();
    for (uint32_t i = 0; i < m_WeightRows.Count(); ++i) {
        m_WeightRows[i]->m_ui32Count = 0;
        m_LightRows[i]->m_ui32Count = 0;
    }
    m_ai32HighestRow[0] = m_ai32HighestRow[1] = -1;
    return 1;
}

// Must write the fields in the order in which Load reads them, with the sector for kind 0 only.
int CLightSet::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) a_pStream->WriteI32(m_i32Sector);
    a_pStream->WriteU32(m_ui32Flags);
    const float afBox[6] = {m_LocalBox.m_Max.x, m_LocalBox.m_Max.y, m_LocalBox.m_Max.z,
                            m_LocalBox.m_Min.x, m_LocalBox.m_Min.y, m_LocalBox.m_Min.z};
    for (float f : afBox) a_pStream->WriteF32(f);
    StreamWriteObjectRef(a_pStream, m_pAnchor);
    for (CLightComponent* pComponent : m_apComponents) StreamWriteObjectRef(a_pStream, pComponent);
    return 1;
}

bool CLightSet::IsInCurrentSector() const {
    // Sector 0 stands for every sector, so it needs no level; a set of another sector is out when
    // there is no level.
    if (m_i32Sector == 0) return true;
    CKLevel* pLevel = CKYellowPages::GetLevel();
    return pLevel && pLevel->GetCurrentSector() == m_i32Sector;
}

void CLightSet::PrepareFrame() {
    // The local box is the fallback: it stays as it is for the global and fixed modes, for a
    // missing anchor or camera, and for an anchored set outside the current sector.
    m_WorldBox = m_LocalBox;
    const uint32_t ui32Mode = GetBoundsMode();
    if (ui32Mode == kBoundsAnchor && m_pAnchor && IsInCurrentSector()) {
        // Only the anchor's position counts. Its rotation is ignored, which keeps the box aligned
        // to the axes.
        const CVector3& pos = m_pAnchor->GetWorldMatrix()->m_Pos;
        const float afBy[3] = {pos.x, pos.y, pos.z};
        MoveBox(&m_WorldBox, m_LocalBox, afBy);
    } else if (ui32Mode == kBoundsCamera) {
        CRenderer* pRenderer = CRenderer::GetInstance();
        CDisplay* pDisplay = pRenderer ? pRenderer->GetDisplay() : nullptr;
        KitCamera* pCamera = pDisplay ? pDisplay->GetMainCamera() : nullptr;
        if (pCamera && pCamera->m_pFrame) MoveBox(&m_WorldBox, m_LocalBox, KitFrameGetLTM(pCamera->m_pFrame)->m_afPos);
    }
    m_fVolume = (m_WorldBox.m_Max.z - m_WorldBox.m_Min.z) * (m_WorldBox.m_Max.y - m_WorldBox.m_Min.y) *
                (m_WorldBox.m_Max.x - m_WorldBox.m_Min.x);
    // Only the counts are reset, so the rows keep their memory from frame to frame.
    for (uint32_t i = 0; i < m_WeightRows.Count(); ++i) {
        m_WeightRows[i]->m_ui32Count = 0;
        m_LightRows[i]->m_ui32Count = 0;
    }
}

float CLightSet::OverlapWeight(const CAxisAlignedBox* a_pLightBox) const {
    // A set lying wholly within the light's box gets exactly 1, which BlendRow compares against to
    // leave out the lower rows; the divisions below could miss it by rounding.
    if (m_WorldBox.IsInside(a_pLightBox)) return 1.0f;
    const float afOverlap[3] = {
        AxisOverlap(m_WorldBox.m_Min.x, m_WorldBox.m_Max.x, a_pLightBox->m_Min.x, a_pLightBox->m_Max.x),
        AxisOverlap(m_WorldBox.m_Min.y, m_WorldBox.m_Max.y, a_pLightBox->m_Min.y, a_pLightBox->m_Max.y),
        AxisOverlap(m_WorldBox.m_Min.z, m_WorldBox.m_Max.z, a_pLightBox->m_Min.z, a_pLightBox->m_Max.z)};
    // A set box of 10 by 10 by 10 of which the light covers 5 on x and all of y and z gives 5 * 10
    // * 10 / 1000 = 0.5.
    if (m_fVolume != 0.0f) return afOverlap[0] * afOverlap[1] * afOverlap[2] / m_fVolume;
    // A flat box has no volume to share: the share of each axis that has an extent.
    const float afExtent[3] = {m_WorldBox.m_Max.x - m_WorldBox.m_Min.x, m_WorldBox.m_Max.y - m_WorldBox.m_Min.y,
                               m_WorldBox.m_Max.z - m_WorldBox.m_Min.z};
    // Axes without extent are left out, which avoids a division by zero: a floor half covered on x
    // and fully on z weighs 0.5.
    float fWeight = 1.0f;
    for (int i = 0; i < 3; ++i)
        if (afExtent[i] > 0.0f) fWeight *= afOverlap[i] / afExtent[i];
    return std::isfinite(fWeight) ? fWeight : 0.0f;
}

// Missing rows up to the wanted one are made on demand. The highest row of the light's bank is not
// touched here, yet Update blends nothing for a bank where it is still -1.
int CLightSet::AddToRow(CSGLight* a_pLight, uint32_t a_ui32Row, float a_fWeight) {
    if (a_ui32Row >= kMaxRows) return 0;
    if (a_ui32Row >= m_WeightRows.Count() && !AddRows(a_ui32Row + 1)) return 0;
    if (!m_LightRows[a_ui32Row]->Append(a_pLight)) return 0;
    if (!m_WeightRows[a_ui32Row]->Append(a_fWeight)) {
        // Takes the light back out, so that the indices of the two rows keep matching.
        m_LightRows[a_ui32Row]->m_ui32Count--;
        return 0;
    }
    return 1;
}

// Starts from reset components, as BlendRow adds to what they hold. A set outside the current
// sector stays at the reset values.
void CLightSet::Update() {
    for (CLightComponent* pComponent : m_apComponents)
        if (pComponent) pComponent->Reset();
    if (IsInCurrentSector()) {
        for (uint32_t ui32Bank = 0; ui32Bank < 2; ++ui32Bank)
            if (m_ai32HighestRow[ui32Bank] != -1) BlendRow(m_ai32HighestRow[ui32Bank], ui32Bank);
        for (CLightComponent* pComponent : m_apComponents) {
            if (!pComponent) continue;
            // Blended directions are sums and can cancel out; a zero vector can't be normalized,
            // so it becomes straight up.
            if (Vector3LengthSquared(&pComponent->m_Direction) == 0.0f)
                pComponent->m_Direction = CVector3{0.0f, 1.0f, 0.0f};
            else
                Vector3Normalize(&pComponent->m_Direction);
        }
    }
    // The lights must register again before the next Update, or that bank is not blended.
    m_ai32HighestRow[0] = m_ai32HighestRow[1] = -1;
}

// Bank 0 feeds components 0 to 2 and bank 1 feeds 3 and 4. A row covers the result of the rows
// below it by its strongest weight w: red 200 at w = 0.25 over red 100 gives about 100 * 0.75 +
// 200 * 0.25 = 125.
void CLightSet::BlendRow(int32_t a_i32Row, uint32_t a_ui32Bank) {
    if (a_i32Row < 0 || static_cast<uint32_t>(a_i32Row) >= m_WeightRows.Count()) return;
    const uint32_t ui32First = a_ui32Bank == 0 ? 0 : 3;
    const uint32_t ui32Count = a_ui32Bank == 0 ? 3 : 2;
    const WeightRow& weights = *m_WeightRows[static_cast<uint32_t>(a_i32Row)];
    const LightRow& lights = *m_LightRows[static_cast<uint32_t>(a_i32Row)];

    // Both banks share the rows, so only lights of this bank count. Without one, w stays 0 and the
    // lower rows show through unchanged.
    float w = 0.0f;
    for (uint32_t i = 0; i < lights.Count(); ++i)
        if (lights[i]->m_ui32Bank == a_ui32Bank) w = std::max(w, weights[i]);
    if (w != 1.0f) {
        // The lower rows must be blended before the scaling below, which fades their result.
        if (a_i32Row > 0) BlendRow(a_i32Row - 1, a_ui32Bank);
        for (uint32_t k = 0; k < ui32Count; ++k) {
            CLightComponent* pComponent = m_apComponents[ui32First + k];
            if (!pComponent) continue;
            pComponent->m_Colour.Scale(1.0f - w);
            Vector3ScaleInPlace(&pComponent->m_Direction, 1.0f - w);
        }
    }

    float afRed[3] = {}, afGreen[3] = {}, afBlue[3] = {}, afWeight[3] = {};
    CVector3 aDirection[3] = {};
    for (uint32_t i = 0; i < lights.Count(); ++i) {
        const CSGLight* pLight = lights[i];
        if (pLight->m_ui32Bank != a_ui32Bank || !pLight->m_ppComponents) continue;
        const float v = weights[i];
        const uint32_t ui32Components = std::min(pLight->m_ui32ComponentCount, ui32Count);
        for (uint32_t k = 0; k < ui32Components; ++k) {
            const CLightComponent* pComponent = pLight->m_ppComponents[k];
            if (!pComponent) continue;
            // Counted even when the component gives no colour, so such a light still dilutes the
            // average colour of the others.
            afWeight[k] += v;
            if (pComponent->m_ui32Flags & CLightComponent::kFlagGivesColour) {
                // The alpha acts as the light's strength, with 255 as full.
                const float t = v * pComponent->m_Colour.a / 255.0f;
                afRed[k] += t * pComponent->m_Colour.r;
                afGreen[k] += t * pComponent->m_Colour.g;
                afBlue[k] += t * pComponent->m_Colour.b;
            }
            Vector3AddScaledInPlace(&aDirection[k], &pComponent->m_Direction, v);
        }
    }
    for (uint32_t k = 0; k < ui32Count; ++k) {
        // Makes the sums an average: reds of 200 at weight 0.5 and 80 at 0.25 give 120 / 0.75 =
        // 160, which is then added at w = 0.5. With no weight the factor is 0 instead of a
        // division by zero.
        const float g = afWeight[k] != 0.0f ? 1.0f / afWeight[k] : 0.0f;
        CLightComponent* pComponent = m_apComponents[ui32First + k];
        if (!pComponent) continue;
        const CColor sum{SumToByte(afRed[k] * g), SumToByte(afGreen[k] * g), SumToByte(afBlue[k] * g), 255};
        pComponent->m_Colour.AddScaled(&sum, w);
        Vector3AddScaledInPlace(&pComponent->m_Direction, &aDirection[k], g * w);
    }
}
