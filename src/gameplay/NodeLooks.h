#pragma once
// The look of scene nodes: transparency, textures, sprite-sheet frames and the fills of
// gauge quads and fans, written into the kit meshes of the node's renderables; and the
// camera position the looks are judged from.
#include <cstdint>

class CNode;
struct CVector3;
struct KitTexture;

// The horizontal layout of a gauge bar quad.
struct CKGaugeBar {
    static constexpr uint8_t kEmptiesFromLeft = 1;
    float m_fLength;
    float m_fOffset;
    uint8_t m_ui8Mode;
};

// Gives every renderable of the node the alpha (255 to those whose material decides its
// own transparency) and, when asked, hides the node for alpha 0 and shows it otherwise.
void SetClumpVisibility(CNode* a_pNode, uint8_t a_ui8Alpha, bool a_bSetHidden);
// The camera service's current camera position; the origin without a camera service.
void GetCameraPosition(CVector3* a_pOut);
// The textures of the first and second renderables' materials.
void SetNodeTextures(CNode* a_pNode, KitTexture* a_pFirst, KitTexture* a_pSecond);
// Fills a four-vertex bar quad (first renderable, or the second one) along the bar and
// shows the frame's cell of a columns x rows sprite sheet on it; answers whether the mesh
// was written.
bool SetSpriteSheetFrame(CNode* a_pNode, const CKGaugeBar* a_pBar, float a_fFill, bool a_bUseSecond,
                         uint8_t a_ui8Columns, uint8_t a_ui8Rows, uint8_t a_ui8Frame);
// The sprite-sheet cell alone, on the second renderable's quad.
void SetSecondQuadFrame(CNode* a_pNode, uint8_t a_ui8Columns, uint8_t a_ui8Rows, uint8_t a_ui8Frame);
// Lays the outer vertices of the first renderable's fan (vertex 0 its centre) over the
// last fill part of the unit circle, clockwise and ending straight up; answers whether
// the mesh was written.
bool SetRadialFill(CNode* a_pNode, float a_fFill, uint8_t a_ui8Columns, uint8_t a_ui8Rows, uint8_t a_ui8Frame);
