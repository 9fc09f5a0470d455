#include "core/objects/CKIdentifiedObject.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"

CKIdentifiedObject::CKIdentifiedObject() : m_ui32Flags(0) { m_Id.Clear(); }

void CKIdentifiedObject::PreUnload() { Clear(); }

void CKIdentifiedObject::Release() {
    DropLevelEntries();
    if (!(m_ui32Flags & 1u)) Clear();
}

int CKIdentifiedObject::SetIdentifier(const CUniqueId* a_pId) {
    if (a_pId) m_Id.Copy(*a_pId);
    return 1;
}

const char* CKIdentifiedObject::GetDebugName() { return ::GetObjectDebugName(this); }

void CKIdentifiedObject::ResetGlobalPart() { m_ui32Flags &= ~1u; }
void CKIdentifiedObject::Clear() { m_ui32Flags &= ~1u; }

uint32_t ClearActiveFlag(CKIdentifiedObject* a_pObject) {
    a_pObject->m_ui32Flags &= ~1u;
    return a_pObject->m_ui32Flags;
}

namespace {
// The common record: a skipped definition of a 16-bit length, then the flag word.
void LoadCommonRecord(CKIdentifiedObject* a_pObject, CKStream* a_pStream) {
    a_pObject->ResetGlobalPart();
    int16_t i16Length = a_pStream->ReadI16();
    if (i16Length > 0) a_pStream->Skip(i16Length);
    a_pObject->m_ui32Flags = a_pStream->ReadU32();
}
}  // namespace

int CKIdentifiedObject::Load(CKStream* a_pStream, int a_iKind) {
    switch (a_iKind) {
        case 0:
            if (!(m_ui32Flags & 1u)) {
                Load(a_pStream, 7);
                // What a level file defines goes with the level whatever its flag word
                // says: lists of game-file objects drop it when the level is left.
                m_ui32Flags &= ~1u;
            }
            ResetLevelPart();
            break;
        case 1:
            Load(a_pStream, 7);
            break;
        case 7:
            LoadCommonRecord(this, a_pStream);
            break;
        default:
            break;
    }
    return 1;
}

bool CKGameLevelItem::IsCurrent() const { return m_pLink != nullptr && m_pLink->IsCurrent(); }

int CKGameLevelItem::Load(CKStream* a_pStream, int a_iKind) {
    CKIdentifiedObject::Load(a_pStream, a_iKind);
    if (a_iKind == 7) StreamReadRef(a_pStream, &m_pLink);
    return 1;
}
