#pragma once
// A level object that is a plain shape under an identity of its own.
#include "graphics/GraphicsClassIds.h"
#include "graphics/scene/nodes/CMultiGeometryBasic.h"

class CKDisplayBox : public CMultiGeometryBasic {
    K_DECLARE_CLASS(CKDisplayBox, CMultiGeometryBasic)
};
