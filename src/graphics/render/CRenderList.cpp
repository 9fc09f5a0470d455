/*
 * Anchors the abstract list's virtual destructor in one source file.
 */
#include "graphics/render/CRenderList.h"

CRenderList::~CRenderList() = default;
