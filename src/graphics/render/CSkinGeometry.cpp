#include "graphics/render/CSkinGeometry.h"

#include "core/objects/CKClassRegistry.h"
#include "graphics/CKGraphic.h"
#include "platform/kit/scene/KitScene.h"

K_REGISTER_CLASS(CSkinGeometry);

int CSkinGeometry::AfterLoad(int a_iKind) {
    CGeometry::AfterLoad(a_iKind);
    // Those drivers skin from a dynamic buffer; tangents the material asked for are dropped.
    if (a_iKind == 0 && CKGraphic::IsAtiAdapter() && m_pAtomic && m_pAtomic->m_pGeometry)
        m_pAtomic->m_pGeometry->m_ui32Usage = KIT_GEOMETRY_USAGE_DYNAMIC_POSITIONS;
    return 1;
}
