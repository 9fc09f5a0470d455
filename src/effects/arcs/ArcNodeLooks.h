#pragma once
// What the bolts and the fire ball do to their scene nodes: a renderable by its place in
// the node's list, its mesh when it can be written, the opacity, transparency mode and
// prelit colour of every renderable, the view's axes, and the run-time generator's draws.
#include <cstdint>

struct CColor;
struct CMatrix;
struct CVector3;
struct KitGeometry;
class CGeometry;
class CKObject;
class CKTimer;

namespace arc_looks {

// The a_ui32Index-th renderable of a scene node; null when the node is none or has fewer.
CGeometry* Renderable(const CKObject* a_pNode, uint32_t a_ui32Index);
// The renderable's mesh when it can be written in place: not native, at least a_i32Vertices
// vertices, with positions when a_bPositions, texture coordinates when a_bTexCoords and
// prelit colours when a_bColours. Null otherwise.
KitGeometry* WritableMesh(CGeometry* a_pGeometry, int32_t a_i32Vertices, bool a_bPositions, bool a_bTexCoords,
                          bool a_bColours = false);
// Every renderable's opacity byte, translucent below 255.
void SetOpacity(CKObject* a_pNode, uint8_t a_ui8Alpha);
void SetTransparencyMode(CKObject* a_pNode, int a_iMode);
// Every prelit vertex colour of every renderable that has them.
void SetVertexColour(CKObject* a_pNode, const CColor& a_Colour);
// The view's rows from the camera service: at is where it looks (+z without one), right
// lies level, up completes them.
void GetViewRows(CVector3* a_pRight, CVector3* a_pUp, CVector3* a_pAt);
// Rows that run along a_Along (at) with the ribbon's face turned to the view: right = at x
// view at, normalised (the view's right when the two are parallel), up = right x at.
void FaceView(const CVector3& a_Along, const CVector3& a_ViewRight, const CVector3& a_ViewAt, CVector3* a_pRight,
              CVector3* a_pUp, CVector3* a_pAt);
// The rows times the scales, the position, and the flags of a matrix that is neither
// orthonormal nor the identity.
void WriteScaledRows(CMatrix* a_pMatrix, const CVector3& a_Right, const CVector3& a_Up, const CVector3& a_At,
                     const CVector3& a_Scale, const CVector3& a_Position);
// The frame's scaled time; a step that is no number or runs backward moves nothing.
float FrameStep(const CKTimer* a_pFrame);
// The opacity a_fAlpha kept within 0..255, as a byte.
uint8_t AlphaByte(float a_fAlpha);

}  // namespace arc_looks
