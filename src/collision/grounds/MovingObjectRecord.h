#pragma once
// What a moving ground or wall reads after the record of its static class: its box in
// its own frame, the scene node it moves with and one matrix (a ground's inverse, a
// wall's frame on the node).
#include "core/io/CKStream.h"
#include "core/math/CAxisAlignedBox.h"

class CNode;
struct CMatrix;

// The matrix is created here. An owner that is no node is refused; a null one is kept.
// False when the stream failed (the caller drops what it holds, the matrix included).
bool ReadMovingObjectPart(CKStream* a_pStream, const char* a_szRecord, CAxisAlignedBox* a_pLocalBox,
                          CNode** a_ppOwner, CMatrix** a_ppMatrix);
