/*
 * Places movie objects on the screen by folding their matrices up the parent chain, and converts
 * view positions with the current display's aspect, falling back to 4:3 values without a display.
 */
#include "ui/flash/FlashScreen.h"

#include <cmath>

#include "graphics/CDisplay.h"
#include "platform/kit/2d/KitGraphic2d.h"
#include "platform/kit/KitMatrix.h"

namespace flashscreen {

namespace {
// Scenes nest at most 32 deep when read; a longer chain is a loop.
constexpr uint32_t kMaxDepth = 64;
}  // namespace

void WorldMatrix(const Graphic2d* a_pObject, KitMatrix* a_pOut) {
    *a_pOut = a_pObject->m_Matrix;
    uint32_t ui32Depth = 0;
    // Nearest parent first, so each product carries the object one level further out; at the cap
    // the partial product stands.
    for (const Graphic2d* p = a_pObject->m_pParent; p && ui32Depth < kMaxDepth; p = p->m_pParent, ++ui32Depth)
        KitMatrixMultiply(a_pOut, a_pOut, &p->m_Matrix);
}

// An axis length is unaffected by rotation but drops the sign of a mirrored axis.
float ScaleX(const KitMatrix& a_Matrix) { return std::hypot(a_Matrix.m_afRight[0], a_Matrix.m_afRight[1]); }
float ScaleY(const KitMatrix& a_Matrix) { return std::hypot(a_Matrix.m_afUp[0], a_Matrix.m_afUp[1]); }

float DisplayAspect() {
    const CDisplay* pDisplay = CDisplay::Get();
    return pDisplay ? pDisplay->GetAspect().m_fFrameAspect : kReferenceAspect;
}

// At an aspect of 4/3, a view x of 2/3 gives 0.5, mid-screen.
float ViewToScreenX(float a_fViewX) { return a_fViewX / DisplayAspect(); }

float DisplayHeightWidthRatio() {
    const CDisplay* pDisplay = CDisplay::Get();
    return pDisplay ? pDisplay->GetHeightWidthRatio() : 0.75f;
}

}  // namespace flashscreen
