/*
 * Reads a sector root's record, the node part first, and keeps the sector number that
 * GetSectorIndex answers.
 */
#include "graphics/scene/CSGSectorRoot.h"

#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CSGSectorRoot);

CSGSectorRoot::CSGSectorRoot() : m_pReference(nullptr), m_i32SectorNumber(kNoSector) {}

int CSGSectorRoot::Load(CKStream* a_pStream, int a_iKind) {
    CNode::Load(a_pStream, a_iKind);
    if (a_iKind != 0 || a_pStream->HasReadError()) return a_pStream->HasReadError() ? kSceneLoadFailed : 1;
    // Read into locals first, so that a short read leaves both members at their earlier values.
    const int32_t i32Sector = a_pStream->ReadI32();
    CKObject* pReference = StreamReadRecordRef<CKObject>(a_pStream, "sector root", "stored");
    if (a_pStream->HasReadError()) return kSceneLoadFailed;
    m_i32SectorNumber = i32Sector;
    m_pReference = pReference;
    return 1;
}
