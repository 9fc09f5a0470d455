/*
 * Changes how a scene node looks by writing into its chain of renderables: vertex colours aside,
 * it sets geometry alpha, material textures, and the positions and texture coordinates of gauge
 * meshes. The mesh writers share one path: Renderable picks the geometry, Lock checks and locks
 * its mesh, CellOf turns a frame number into a sheet cell, and UnlockGeometry ends the write. A
 * missing node, renderable or mesh makes them return without writing.
 */
#include "gameplay/NodeLooks.h"

#include <cmath>

#include "core/math/CVector3.h"
#include "core/math/MathConstants.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/render/CGeometry.h"
#include "graphics/render/CMaterial.h"
#include "graphics/scene/CNode.h"
#include "platform/kit/scene/KitScene.h"

namespace {

// Bit 12 with a material kind of 1 to 6: the material decides the transparency.
bool KeepsOwnAlpha(const CGeometry* a_pGeometry) {
    const uint32_t ui32Kind = a_pGeometry->GetMaterialKind();
    return (a_pGeometry->m_ui32Flags & CRendable::kTranslucentByData) && ui32Kind >= 1 && ui32Kind <= 6;
}

// Walks the chain from the first renderable; a null node or a chain that is too short gives null,
// which SetMaterialTexture and Lock both accept.
CGeometry* Renderable(CNode* a_pNode, int a_iIndex) {
    CGeometry* pGeometry = a_pNode ? a_pNode->m_pFirstRenderable : nullptr;
    for (int i = 0; i < a_iIndex && pGeometry; ++i) pGeometry = pGeometry->m_pNextGeometry;
    return pGeometry;
}

void SetMaterialTexture(CGeometry* a_pGeometry, KitTexture* a_pTexture) {
    CMaterial* pMaterial = a_pGeometry ? a_pGeometry->GetMaterial() : nullptr;
    if (!pMaterial) return;
    pMaterial->SetTexture(a_pTexture);
    // The flags are set whatever the texture is, and nothing here takes them off again.
    pMaterial->m_ui32Flags |= CMaterial::kTranslucent | CMaterial::kBlended;
}

// A cell of a columns x rows sheet; a sheet with no columns or rows counts as one cell.
struct SheetCell {
    float m_fU, m_fV, m_fWidth, m_fHeight;
    float m_fColumn, m_fRow;
    bool m_bWholeSheet;
};

// Frames count along a row first. In a sheet of 4 columns and 2 rows, frame 6 is row 1, column 2:
// u 0.5, v 0.5, width 0.25, height 0.5. The frame is not limited to the sheet, so frame 8 there
// gives row 2 and v 1.0.
SheetCell CellOf(uint8_t a_ui8Columns, uint8_t a_ui8Rows, uint8_t a_ui8Frame) {
    const uint32_t ui32Columns = a_ui8Columns ? a_ui8Columns : 1;
    const uint32_t ui32Rows = a_ui8Rows ? a_ui8Rows : 1;
    const uint32_t ui32Row = a_ui8Frame / ui32Columns;
    const uint32_t ui32Column = a_ui8Frame - ui32Columns * ui32Row;
    SheetCell cell;
    cell.m_fWidth = 1.0f / float(ui32Columns);
    cell.m_fHeight = 1.0f / float(ui32Rows);
    cell.m_fColumn = float(ui32Column);
    cell.m_fRow = float(ui32Row);
    cell.m_fU = cell.m_fColumn / float(ui32Columns);
    cell.m_fV = cell.m_fRow / float(ui32Rows);
    cell.m_bWholeSheet = ui32Columns == 1 && ui32Rows == 1;
    return cell;
}

// The mesh of a renderable, locked for positions and texture coordinates, when it has at
// least the vertices the caller writes.
struct LockedMesh {
    float* m_pPositions = nullptr;  // x, y, z per vertex
    float* m_pTexCoords = nullptr;  // u, v per vertex
    int32_t m_i32Vertices = 0;
};

// Every pointer is tested before the lock is taken, so false means there is nothing to unlock.
// After true the caller owes the geometry an UnlockGeometry.
bool Lock(CGeometry* a_pGeometry, int32_t a_i32MinVertices, LockedMesh* a_pOut) {
    KitGeometry* pMesh = a_pGeometry ? a_pGeometry->GetRwGeometry() : nullptr;
    if (!pMesh || pMesh->m_i32Vertices < a_i32MinVertices || !pMesh->m_pMorphTargets ||
        !pMesh->m_pMorphTargets[0].m_pPositions || !pMesh->m_apTexCoords[0])
        return false;
    if (!KitGeometryLock(pMesh, KIT_GEOMETRY_LOCK_VERTICES | KIT_GEOMETRY_LOCK_TEXCOORDS)) return false;
    a_pOut->m_pPositions = pMesh->m_pMorphTargets[0].m_pPositions;
    a_pOut->m_pTexCoords = pMesh->m_apTexCoords[0];
    a_pOut->m_i32Vertices = pMesh->m_i32Vertices;
    return true;
}

// Vertices 0 and 3 take the left edge of the cell, 1 and 2 the right; 0 and 1 share the smaller v.
// The bar code in SetSpriteSheetFrame relies on the same order.
void SetQuadCell(float* a_pTexCoords, const SheetCell& a_Cell) {
    const float afU[4] = {a_Cell.m_fU, a_Cell.m_fU + a_Cell.m_fWidth, a_Cell.m_fU + a_Cell.m_fWidth, a_Cell.m_fU};
    const float afV[4] = {a_Cell.m_fV, a_Cell.m_fV, a_Cell.m_fV + a_Cell.m_fHeight, a_Cell.m_fV + a_Cell.m_fHeight};
    for (int i = 0; i < 4; ++i) {
        a_pTexCoords[2 * i] = afU[i];
        a_pTexCoords[2 * i + 1] = afV[i];
    }
}

}  // namespace

void SetClumpVisibility(CNode* a_pNode, uint8_t a_ui8Alpha, bool a_bSetHidden) {
    if (!a_pNode) return;
    if (a_bSetHidden) a_pNode->SetFrozen(a_ui8Alpha == 0);
    uint32_t ui32Seen = 0;
    // The count bounds the walk at kMaxRenderables, even if the chain is longer.
    for (CGeometry* pGeometry = a_pNode->m_pFirstRenderable; pGeometry && ui32Seen < CNode::kMaxRenderables;
         pGeometry = pGeometry->m_pNextGeometry, ++ui32Seen) {
        const uint8_t ui8Alpha = KeepsOwnAlpha(pGeometry) ? 255 : a_ui8Alpha;
        pGeometry->m_Colour.a = ui8Alpha;
        pGeometry->SetTranslucent(ui8Alpha < 255);
    }
}

void GetCameraPosition(CVector3* a_pOut) {
    const CVector3* pPosition = srv_camera::GetCameraPosition();
    *a_pOut = pPosition ? *pPosition : CVector3::Zero;
}

void SetNodeTextures(CNode* a_pNode, KitTexture* a_pFirst, KitTexture* a_pSecond) {
    SetMaterialTexture(Renderable(a_pNode, 0), a_pFirst);
    SetMaterialTexture(Renderable(a_pNode, 1), a_pSecond);
}

bool SetSpriteSheetFrame(CNode* a_pNode, const CKGaugeBar* a_pBar, float a_fFill, bool a_bUseSecond,
                         uint8_t a_ui8Columns, uint8_t a_ui8Rows, uint8_t a_ui8Frame) {
    CGeometry* pGeometry = Renderable(a_pNode, a_bUseSecond ? 1 : 0);
    LockedMesh mesh;
    if (!Lock(pGeometry, 4, &mesh)) return false;
    if (a_pBar) {
        const float fLength = a_pBar->m_fLength;
        const float fOffset = a_pBar->m_fOffset;
        float* pf = mesh.m_pPositions;
        // Only x changes, and only on the edge that moves: vertices 0 and 3 here, 1 and 2 in the
        // other mode. The offset slants that edge. With length 10, offset 2 and fill 0.25, this
        // mode puts vertex 0 at -2.5 and vertex 3 at -4.5; the other puts vertex 1 at 4.5 and
        // vertex 2 at 2.5.
        if (a_pBar->m_ui8Mode == CKGaugeBar::kEmptiesFromLeft) {
            const float fEmpty = (1.0f - a_fFill) * fLength;
            pf[0] = fEmpty + fOffset - (fOffset + fLength);
            pf[9] = fEmpty - (fOffset + fLength);
        } else {
            pf[3] = a_fFill * fLength + fOffset;
            pf[6] = a_fFill * fLength;
        }
    }
    // The quad gets the whole cell whatever the fill, so the picture is squeezed with the bar
    // rather than cut off.
    SetQuadCell(mesh.m_pTexCoords, CellOf(a_ui8Columns, a_ui8Rows, a_ui8Frame));
    return pGeometry->UnlockGeometry();
}

void SetSecondQuadFrame(CNode* a_pNode, uint8_t a_ui8Columns, uint8_t a_ui8Rows, uint8_t a_ui8Frame) {
    CGeometry* pGeometry = Renderable(a_pNode, 1);
    LockedMesh mesh;
    if (!Lock(pGeometry, 4, &mesh)) return;
    SetQuadCell(mesh.m_pTexCoords, CellOf(a_ui8Columns, a_ui8Rows, a_ui8Frame));
    pGeometry->UnlockGeometry();
}

bool SetRadialFill(CNode* a_pNode, float a_fFill, uint8_t a_ui8Columns, uint8_t a_ui8Rows, uint8_t a_ui8Frame) {
    CGeometry* pGeometry = Renderable(a_pNode, 0);
    LockedMesh mesh;
    // A fan needs the centre and two outer vertices for its step.
    if (!Lock(pGeometry, 3, &mesh)) return false;
    const SheetCell cell = CellOf(a_ui8Columns, a_ui8Rows, a_ui8Frame);
    // Angles are measured clockwise from straight up. A fill of 0.25 starts at 270 degrees, which
    // is toward -x, and sweeps the last 90 degrees back to the top.
    const float fStart = (1.0f - a_fFill) * kTwoPi;
    // One vertex is the centre, and the n - 1 outer ones have n - 2 gaps between them. With 6
    // vertices and a fill of 0.25, each step is 22.5 degrees. The minimum of 3 vertices asked of
    // Lock keeps the divisor above zero.
    const float fStep = a_fFill * kTwoPi / float(mesh.m_i32Vertices - 2);
    const float fStepCos = std::cos(fStep);
    const float fStepSin = std::sin(fStep);
    float fV = std::sin(fStart);
    float fW = std::cos(fStart);

    float* pfCentre = mesh.m_pPositions;
    float* pfUV = mesh.m_pTexCoords;
    // A single-cell sheet ignores the frame number here: frame 3 would count as row 3 and put the
    // centre at v 3.5.
    if (cell.m_bWholeSheet) {
        pfUV[0] = 0.5f;
        pfUV[1] = 0.5f;
    } else {
        pfUV[0] = (cell.m_fColumn + 0.5f) * cell.m_fWidth;
        pfUV[1] = (cell.m_fRow + 0.5f) * cell.m_fHeight;
    }
    for (int32_t i = 1; i < mesh.m_i32Vertices; ++i) {
        float* pf = mesh.m_pPositions + 3 * i;
        // The outer vertices lie at distance 1 from the centre vertex, which is read but never
        // moved, and they take its z.
        pf[0] = pfCentre[0] + fV;
        pf[1] = pfCentre[1] + fW;
        pf[2] = pfCentre[2];
        // Maps the circle's -1 to 1 onto 0 to 1. Texture v runs the other way from y, so the top
        // of the circle, where fW is 1, gets 0.
        float fU = (fV + 1.0f) * 0.5f;
        float fT = 0.5f - fW * 0.5f;
        if (!cell.m_bWholeSheet) {
            fU = cell.m_fU + fU * cell.m_fWidth;
            fT = cell.m_fV + fT * cell.m_fHeight;
        }
        pfUV[2 * i] = fU;
        pfUV[2 * i + 1] = fT;
        // Clockwise: up turns toward +x.
        const float fNextV = fV * fStepCos + fW * fStepSin;
        // Still needs the old fV, which is why the new sine waits in fNextV. Turning the pair by a
        // fixed step spares a sine and cosine call per vertex.
        fW = fW * fStepCos - fV * fStepSin;
        fV = fNextV;
    }
    return pGeometry->UnlockGeometry();
}
