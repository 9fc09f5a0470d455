/*
 * Holds what movie elements share: a name, the owning movie, a label, flags and a pending colour,
 * plus a growing list of object pointers. Reading is split so that a derived class can read its
 * own part in between: ReadBaseRecord fills a temporary record that owns the name, and the caller
 * then hands it to KeepBaseRecord or, on failure, to DropBaseRecord.
 */
#include "ui/flash/CKFlashElementBase.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "ui/flash/CKFlashUI.h"

namespace {
// The lists grow by a few entries at a time: movies bind a handful of objects per element.
constexpr uint32_t kListStep = 2;
}  // namespace

void SFlashObjectList::Append(Graphic2d* a_pObject) {
    if (m_ui32Count == m_ui32Capacity) {
        // A full list of 4 grows to 6. The new block goes to a local first, so a failed growth
        // leaves the pointer, capacity and count as they were.
        const uint32_t ui32Capacity = m_ui32Capacity + kListStep;
        Graphic2d** ppGrown = static_cast<Graphic2d**>(MemRealloc(m_ppObjects, ui32Capacity * sizeof(Graphic2d*)));
        // Out of memory: the object is left out rather than written past the list.
        if (!ppGrown) return;
        m_ppObjects = ppGrown;
        m_ui32Capacity = ui32Capacity;
    }
    m_ppObjects[m_ui32Count++] = a_pObject;
}

void SFlashObjectList::Free() {
    MemFree(m_ppObjects);
    m_ppObjects = nullptr;
    // The capacity must go to zero with the pointer, or the next Append would skip the growth and
    // write through null.
    m_ui32Capacity = 0;
    m_ui32Count = 0;
}

CKFlashElementBase::~CKFlashElementBase() { FreeName(); }

int CKFlashElementBase::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    SBaseRecord record;
    const int iResult = ReadBaseRecord(a_pStream, &record);
    if (iResult == 1) KeepBaseRecord(record);
    return iResult;
}

int CKFlashElementBase::ReadBaseRecord(CKStream* a_pStream, SBaseRecord* a_pRecord) {
    const int16_t i16Length = a_pStream->ReadI16();
    char* szName = nullptr;
    // A negative length means no name and leaves null; a length of 0 gives an empty string, and 5
    // takes 6 bytes with the terminator.
    if (!a_pStream->HasReadError() && i16Length >= 0) {
        if (!a_pStream->CheckCount(uint32_t(i16Length), 1))
            return RefuseRecord(a_pStream, "movie element", "a name of %d bytes runs past the record", i16Length);
        szName = static_cast<char*>(MemAlloc(size_t(i16Length) + 1));
        if (!szName) return RefuseRecord(a_pStream, "movie element", "no memory for a name of %d bytes", i16Length);
        a_pStream->ReadBytes(szName, uint32_t(i16Length));
        szName[i16Length] = 0;
    }
    CKFlashUI* pMovie = nullptr;
    StreamReadRef(a_pStream, &pMovie);
    const int32_t i32Label = a_pStream->ReadI32();
    const uint8_t ui8Flags = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) {
        MemFree(szName);
        return RefuseRecord(a_pStream, "movie element", "short read or an owner that is not a movie");
    }
    // Filled only on success, so after a refusal the caller has nothing to drop.
    a_pRecord->m_szName = szName;
    a_pRecord->m_pMovie = pMovie;
    a_pRecord->m_i32Label = i32Label;
    a_pRecord->m_ui8Flags = ui8Flags;
    return 1;
}

void CKFlashElementBase::KeepBaseRecord(SBaseRecord& a_rRecord) {
    FreeName();
    m_szName = a_rRecord.m_szName;
    m_pMovie = a_rRecord.m_pMovie;
    m_i32Label = a_rRecord.m_i32Label;
    m_ui8ElementFlags = a_rRecord.m_ui8Flags;
    // The element owns the name now; clearing it here keeps a later DropBaseRecord from freeing
    // it.
    a_rRecord.m_szName = nullptr;
}

void CKFlashElementBase::DropBaseRecord(SBaseRecord& a_rRecord) {
    MemFree(a_rRecord.m_szName);
    a_rRecord.m_szName = nullptr;
}

int CKFlashElementBase::Notify(int a_iCode) {
    if (a_iCode == 0)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

void CKFlashElementBase::Release() { FreeName(); }

void CKFlashElementBase::Trigger() {
    if (m_pMovie) m_pMovie->PressButton(m_i32Label);
}

// Nothing is recoloured yet: the values wait for ApplyColour, and a second call before that
// replaces the first.
void CKFlashElementBase::SetPendingColour(const float a_afColour[4]) {
    for (int i = 0; i < 4; ++i) m_afPendingColour[i] = a_afColour[i];
}

void CKFlashElementBase::FreeName() {
    MemFree(m_szName);
    m_szName = nullptr;
}
