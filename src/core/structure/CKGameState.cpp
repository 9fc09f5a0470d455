/*
 * Keeps a snapshot of progress: a spawn point and four lists of objects with one byte per object.
 * Capture fills it from the live objects, Apply writes it back to them, and Save and LoadImage
 * move it through a stream as a spawn point reference followed by bare bytes. Those bytes carry no
 * counts or object references, so the lists must hold the same entries in the same order on
 * reading as on writing. Entry i of m_Objects belongs to entry i of m_Bytes, which is why AddEntry
 * and RemoveEntry change both arrays together.
 */
#include "core/structure/CKGameState.h"

#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "core/structure/CKGameLevel.h"
#include "core/structure/CKGameModule.h"
#include "core/structure/CKGameSpawnPoint.h"
#include "core/structure/CKGameStructure.h"
#include "core/structure/GameStructureLists.h"

K_REGISTER_CLASS(CKGameState);

namespace {
// The saved image and Apply walk the lists in this order.
constexpr uint32_t kImageOrder[CKGameState::kListCount] = {2, 3, 4, 1};
constexpr uint32_t kModuleList = 2;

// List 2 holds modules; the others any identified object.
CKIdentifiedObject* ReadEntryObject(CKStream* a_pStream, uint32_t a_ui32List) {
    if (a_ui32List == kModuleList) {
        CKGameModule* pModule = nullptr;
        StreamReadRef(a_pStream, &pModule);
        return pModule;
    }
    CKIdentifiedObject* pObject = nullptr;
    StreamReadRef(a_pStream, &pObject);
    return pObject;
}
}  // namespace

CKGameState::CKGameState() : m_pGameStructure(nullptr), m_pSpawnPoint(nullptr), m_pLinkedObject(nullptr) {}

int CKGameState::Notify(int a_iCode) {
    // The test for a spawn point defined by the game is the one Save makes, so a spawn point that
    // would be written as null is not registered either.
    if (a_iCode == 5 && (m_ui32Flags & kSavesSpawnPointBit) && m_pSpawnPoint && m_pSpawnPoint->IsDefinedByGame()) {
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(m_pSpawnPoint);
    }
    return 1;
}

int CKGameState::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 5) return 1;
    // A spawn point that belongs to a level is written as null; loading such an image leaves the
    // state without one.
    StreamWriteObjectRef(a_pStream, m_pSpawnPoint && m_pSpawnPoint->IsDefinedByGame() ? m_pSpawnPoint : nullptr);
    for (uint32_t ui32List : kImageOrder)
        for (uint32_t i = 0; i < List(ui32List).m_Bytes.Count(); ++i) WriteByte(a_pStream, a_iKind, ui32List, i);
    return 1;
}

int CKGameState::Load(CKStream* a_pStream, int a_iKind) {
    // The image has no base class part, just as Save writes none, so this branch returns before
    // the base Load.
    if (a_iKind == 5) {
        LoadImage(a_pStream);
        return 1;
    }
    CKIdentifiedObject::Load(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return 1;
    if (a_iKind == 7) {
        StreamReadRef(a_pStream, &m_pGameStructure);
        StreamReadRef(a_pStream, &m_pSpawnPoint);
        // The definition stores its lists in the order 1 to 4, unlike the image. A list that fails
        // ends the load before the linked object is read.
        for (uint32_t ui32List = 1; ui32List <= kListCount; ++ui32List)
            if (!ReadDefinitionList(a_pStream, ui32List)) return 1;
        StreamReadRef(a_pStream, &m_pLinkedObject);
    } else if (a_iKind == 0) {
        for (uint32_t ui32List = 1; ui32List <= kListCount; ++ui32List)
            if (!ReadLevelList(a_pStream, ui32List)) return 1;
    }
    return 1;
}

bool CKGameState::ReadDefinitionList(CKStream* a_pStream, uint32_t a_ui32List) {
    uint32_t ui32Count = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Count, 5)) return false;
    for (uint32_t i = 0; i < ui32Count; ++i) {
        CKIdentifiedObject* pObject = ReadEntryObject(a_pStream, a_ui32List);
        uint8_t ui8Byte = a_pStream->ReadU8();
        if (a_pStream->HasReadError()) return false;
        // Without a resolver the record is read past and nothing is added, so the stream still
        // advances over the list.
        if (!a_pStream->GetReferenceResolver()) continue;
        // A null object, an object in list 2 that is no module and a failed append all end as a
        // read error. Entries added before that stay in the list.
        uint32_t ui32Index = pObject ? AddEntry(a_ui32List, pObject) : UINT32_MAX;
        if (ui32Index == UINT32_MAX) {
            a_pStream->SetReadError();
            return false;
        }
        List(a_ui32List).m_Bytes[ui32Index] = ui8Byte;
    }
    return true;
}

// Entries the list holds already keep their byte: the record is skipped by its end offset.
bool CKGameState::ReadLevelList(CKStream* a_pStream, uint32_t a_ui32List) {
    uint32_t ui32Count = a_pStream->ReadU32();
    // A record counts for 9 bytes here against 5 in the definition, because a 4-byte end offset
    // stands between the reference and the byte.
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Count, 9)) return false;
    TrackedList& list = List(a_ui32List);
    for (uint32_t i = 0; i < ui32Count; ++i) {
        CKIdentifiedObject* pObject = ReadEntryObject(a_pStream, a_ui32List);
        uint32_t ui32End = a_pStream->ReadU32();
        if (a_pStream->HasReadError()) return false;
        if (!a_pStream->GetReferenceResolver()) {
            a_pStream->ReadU8();
            continue;
        }
        bool bListed = false;
        // The scan also sees entries added earlier in this loop, so an object named twice by the
        // level is added once and keeps its first byte.
        for (CKIdentifiedObject* pListed : list.m_Objects) bListed = bListed || pListed == pObject;
        if (bListed) {
            int32_t i32Position = a_pStream->Tell();
            // The end offset may lead neither backwards nor out of the stream. With the position
            // at 120 and a size of 500, an end of 121 is accepted, while 119 and 501 are read
            // errors.
            if (ui32End < static_cast<uint32_t>(i32Position) || ui32End > static_cast<uint32_t>(a_pStream->GetSize()) ||
                a_pStream->Seek(static_cast<int32_t>(ui32End), CKStream::SEEK_FROM_START) != 0) {
                a_pStream->SetReadError();
                return false;
            }
            continue;
        }
        uint32_t ui32Index = pObject ? AddEntry(a_ui32List, pObject) : UINT32_MAX;
        if (ui32Index == UINT32_MAX) {
            a_pStream->SetReadError();
            return false;
        }
        // The byte goes through the virtual ReadByte with kind 0, where LoadImage passes 5, so a
        // derived class can tell the two sources apart.
        ReadByte(a_pStream, 0, a_ui32List, ui32Index);
    }
    return true;
}

// Nothing changes unless the whole image is there.
bool CKGameState::LoadImage(CKStream* a_pStream) {
    CKGameSpawnPoint* pSpawnPoint = nullptr;
    StreamReadRef(a_pStream, &pSpawnPoint);
    // The sum is 64 bits wide so that four 32-bit counts cannot overflow it. The counts come from
    // the lists in memory: with 3, 10, 0 and 2 entries the check is for 15 bytes.
    uint64_t ui64Bytes = 0;
    for (const TrackedList& list : m_aLists) ui64Bytes += list.m_Bytes.Count();
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui64Bytes, 1)) return false;
    m_pSpawnPoint = pSpawnPoint;
    for (uint32_t ui32List : kImageOrder)
        for (uint32_t i = 0; i < List(ui32List).m_Bytes.Count(); ++i) ReadByte(a_pStream, 5, ui32List, i);
    return true;
}

bool CKGameState::IsCurrent() const {
    return m_pSpawnPoint && m_pSpawnPoint->m_pGameLevel && m_pSpawnPoint->m_pGameLevel->IsCurrent();
}

void CKGameState::ResetGlobalPart() {
    CKIdentifiedObject::ResetGlobalPart();
    m_pGameStructure = nullptr;
    for (TrackedList& list : m_aLists) {
        gamelists::Empty(list.m_Objects);
        gamelists::Empty(list.m_Bytes);
    }
    m_pLinkedObject = nullptr;
}

void CKGameState::DropLevelEntries() {
    for (uint32_t ui32List = 1; ui32List <= kListCount; ++ui32List) {
        TrackedList& list = List(ui32List);
        // Going from the last entry down, a removal only moves entries that were already checked.
        // On an empty list the unsigned test ends the loop at once.
        for (uint32_t i = list.m_Objects.Count(); i-- > 0;)
            if (!list.m_Objects[i]->IsDefinedByGame()) RemoveEntry(ui32List, i);
    }
}

void CKGameState::Clear() {
    for (TrackedList& list : m_aLists) {
        FreePtrArray(list.m_Objects);
        FreeArrayStorage(list.m_Bytes);
        // The count must drop to 0 with the storage, or later loops over the bytes would run over
        // memory that is gone.
        list.m_Bytes.m_ui32Count = 0;
    }
    CKIdentifiedObject::Clear();
}

// The entries stay listed and only their bytes become 0, so a following Apply clears the done bits
// and leaves no current spawn point.
void CKGameState::ResetProgress() {
    m_pSpawnPoint = nullptr;
    for (TrackedList& list : m_aLists)
        for (uint8_t& ui8Byte : list.m_Bytes) ui8Byte = 0;
}

void CKGameState::Apply() {
    if (m_pGameStructure) m_pGameStructure->SetCurrentSpawnPoint(m_pSpawnPoint);
    for (uint32_t ui32List : kImageOrder) {
        TrackedList& list = List(ui32List);
        // Any nonzero byte sets the done bit; Capture itself writes only 0 and 1.
        for (uint32_t i = 0; i < list.m_Objects.Count(); ++i) list.m_Objects[i]->SetDoneBit(list.m_Bytes[i] != 0);
    }
}

void CKGameState::Capture() {
    m_pSpawnPoint = m_pGameStructure ? m_pGameStructure->GetCurrentSpawnPoint() : nullptr;
    for (uint32_t ui32List : kImageOrder) {
        TrackedList& list = List(ui32List);
        for (uint32_t i = 0; i < list.m_Objects.Count(); ++i) {
            CKIdentifiedObject* pObject = list.m_Objects[i];
            // Modules are asked through the virtual IsDone, so a derived module can decide by its
            // own rule instead of the bit. The cast holds because AddEntry lets only modules into
            // list 2.
            bool bDone = ui32List == kModuleList ? static_cast<CKGameModule*>(pObject)->IsDone() : pObject->IsDoneBitSet();
            list.m_Bytes[i] = bDone ? 1 : 0;
        }
    }
}

void CKGameState::CopyFrom(const CKGameState* a_pOther) {
    if (!a_pOther) return;
    m_pSpawnPoint = a_pOther->m_pSpawnPoint;
    for (uint32_t l = 0; l < kListCount; ++l) {
        TrackedList& list = m_aLists[l];
        const TrackedList& other = a_pOther->m_aLists[l];
        // Only the part both lists have is copied. With 5 entries here and 3 in the other state,
        // entries 0 to 2 are replaced, object and byte together, and entries 3 and 4 stay as they
        // were.
        uint32_t ui32Count = list.m_Objects.Count() < other.m_Objects.Count() ? list.m_Objects.Count() : other.m_Objects.Count();
        for (uint32_t i = 0; i < ui32Count; ++i) {
            list.m_Objects[i] = other.m_Objects[i];
            list.m_Bytes[i] = other.m_Bytes[i];
        }
    }
}

uint32_t CKGameState::AddEntry(uint32_t a_ui32List, CKIdentifiedObject* a_pObject) {
    // The object is used without a null test, so callers check it first, as both list readers do.
    if (a_ui32List == kModuleList && !a_pObject->IsKindOf(CKGameModule::kClassId)) return UINT32_MAX;
    TrackedList& list = List(a_ui32List);
    if (!list.m_Objects.Append(a_pObject)) return UINT32_MAX;
    if (!list.m_Bytes.Append(0)) {
        // The object just appended is taken off again, so that both arrays keep the same length
        // when the byte finds no room.
        --list.m_Objects.m_ui32Count;
        return UINT32_MAX;
    }
    return list.m_Objects.Count() - 1;
}

void CKGameState::RemoveEntry(uint32_t a_ui32List, uint32_t a_ui32Index) {
    TrackedList& list = List(a_ui32List);
    if (a_ui32Index >= list.m_Objects.Count()) return;
    list.m_Objects.RemoveAt(a_ui32Index);
    list.m_Bytes.RemoveAt(a_ui32Index);
}

void CKGameState::WriteByte(CKStream* a_pStream, int, uint32_t a_ui32List, uint32_t a_ui32Index) {
    a_pStream->WriteU8(List(a_ui32List).m_Bytes[a_ui32Index]);
}

void CKGameState::ReadByte(CKStream* a_pStream, int, uint32_t a_ui32List, uint32_t a_ui32Index) {
    List(a_ui32List).m_Bytes[a_ui32Index] = a_pStream->ReadU8();
}

// Counts from the bytes of this state, not from the live modules, so progress made since the last
// Capture or load is not included.
uint32_t CKGameState::CountCompletedModules() const {
    const TrackedList& list = List(kModuleList);
    uint32_t ui32Count = 0;
    for (uint32_t i = list.m_Objects.Count(); i-- > 0;) {
        const auto* pModule = static_cast<const CKGameModule*>(list.m_Objects[i]);
        // The byte must be exactly 1, the value Capture writes for a finished module.
        if (pModule->IsDefinedByGame() && pModule->m_bScored && list.m_Bytes[i] == 1) ++ui32Count;
    }
    return ui32Count;
}
