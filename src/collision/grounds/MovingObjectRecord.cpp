/*
 * Reads the box, the owner reference and the matrix in that fixed order, handing each to the
 * caller through its pointer.
 */
#include "collision/grounds/MovingObjectRecord.h"

#include "collision/CollisionLoadErrors.h"
#include "core/io/CKStreamRefs.h"
#include "core/math/CMatrix.h"
#include "graphics/scene/CNode.h"

bool ReadMovingObjectPart(CKStream* a_pStream, const char* a_szRecord, CAxisAlignedBox* a_pLocalBox,
                          CNode** a_ppOwner, CMatrix** a_ppMatrix) {
    a_pStream->ReadArray32(a_pLocalBox, 6);
    *a_ppOwner = StreamReadRecordRef<CNode>(a_pStream, a_szRecord, "owner node");
    *a_ppMatrix = CMatrix::Create();
    if (!*a_ppMatrix)
        RefuseCollisionRecord(a_pStream, a_szRecord, "no memory for a matrix");
    else
        (*a_ppMatrix)->Read(a_pStream);
    // One check at the end covers all the reads, so outputs may be partly filled on false.
    return !a_pStream->HasReadError();
}
