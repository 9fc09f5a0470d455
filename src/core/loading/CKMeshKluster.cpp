/*
 * Loads, saves and steps a cluster of three object reference arrays. Each step flips a parity bit
 * and passes it to the elements of arrays 0 and 1. Between those two passes, if bit 0 of the
 * level's change bits is set, the active members of array 0 are gathered again and sorted. The
 * sector load event asks the level for that bit and then steps at once, so the list need not wait
 * for the next frame.
 */
#include "core/loading/CKMeshKluster.h"

#include <algorithm>

#include "core/interfaces/CKKlusterElement.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKSas.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"

K_REGISTER_CLASS(CKMeshKluster);

namespace {
CKKlusterElement* Element(CKObject* a_pObject) { return dynamic_cast<CKKlusterElement*>(a_pObject); }
}  // namespace

CKMeshKluster::~CKMeshKluster() { Release(); }

int CKMeshKluster::Load(CKStream* a_pStream, int a_iKind) {
    // Any other kind reads nothing and keeps what is loaded.
    if (a_iKind != 0) return 1;
    // A second load would otherwise leak the arrays of the first.
    Release();
    CKSas::ReadBox(a_pStream, &m_Box);
    for (uint16_t& ui16Count : m_aui16Counts) ui16Count = a_pStream->ReadU16();
    // The sum is checked at 4 bytes a reference before anything is allocated: counts 2, 3 and 1
    // ask for 6 references, 24 bytes. On failure the counts return to zero, because the loops
    // trust them and the arrays are still null.
    if (!a_pStream->CheckCount(static_cast<uint64_t>(m_aui16Counts[0]) + m_aui16Counts[1] + m_aui16Counts[2], 4)) {
        m_aui16Counts[0] = m_aui16Counts[1] = m_aui16Counts[2] = 0;
        return 1;
    }
    for (int a = 0; a < 3; ++a) {
        if (!m_aui16Counts[a]) continue;
        m_apArrays[a] = static_cast<CKObject**>(MemCalloc(m_aui16Counts[a], sizeof(CKObject*)));
        if (!m_apArrays[a]) {
            m_aui16Counts[a] = 0;
            a_pStream->SetReadError();
            return 1;
        }
        StreamReadObjectRefs(a_pStream, m_apArrays[a], m_aui16Counts[a]);
    }
    // Sized for all of array 0, so gathering cannot overrun it even when every element is active.
    // If the allocation fails it stays null and FrameStep skips the gathering.
    if (m_aui16Counts[0]) m_ppActive = static_cast<CKObject**>(MemCalloc(m_aui16Counts[0], sizeof(CKObject*)));
    StreamReadRef(a_pStream, &m_pNext);
    return 1;
}

// Writes the fields in the order Load reads them, the maximum corner first; the link to the next
// cluster is written for kind 0 only.
int CKMeshKluster::Save(CKStream* a_pStream, int a_iKind) {
    float afBox[6] = {m_Box.m_Max.x, m_Box.m_Max.y, m_Box.m_Max.z, m_Box.m_Min.x, m_Box.m_Min.y, m_Box.m_Min.z};
    for (float f : afBox) a_pStream->WriteF32(f);
    for (uint16_t ui16Count : m_aui16Counts) a_pStream->WriteU16(ui16Count);
    for (int a = 0; a < 3; ++a) StreamWriteObjectRefs(a_pStream, m_apArrays[a], m_aui16Counts[a]);
    if (a_iKind == 0) StreamWriteObjectRef(a_pStream, m_pNext);
    return 1;
}

// Frees the arrays but not the objects they point to. Pointers and counts are reset together, so
// Load and the destructor can call this on a cluster that is already empty.
void CKMeshKluster::Release() {
    for (int a = 0; a < 3; ++a) {
        MemFree(m_apArrays[a]);
        m_apArrays[a] = nullptr;
        m_aui16Counts[a] = 0;
    }
    MemFree(m_ppActive);
    m_ppActive = nullptr;
    m_ui16ActiveCount = 0;
}

void CKMeshKluster::OnSectorLoadedOp(int) {
    if (CKLevel* pLevel = CKYellowPages::GetLevel()) pLevel->SetChangeBit0();
    FrameStep(nullptr);
}

void CKMeshKluster::ClearActive() { m_ui16ActiveCount = 0; }

void CKMeshKluster::FrameStep(CKTimer*) {
    m_ui8Parity ^= 1;
    for (uint16_t i = 0; i < m_aui16Counts[0]; ++i)
        if (CKKlusterElement* p = Element(m_apArrays[0][i])) p->QueryValue(m_ui8Parity);
    CKLevel* pLevel = CKYellowPages::GetLevel();
    if (pLevel && (pLevel->GetChangeBits() & 1) && m_ppActive) {
        m_ui16ActiveCount = 0;
        for (uint16_t i = 0; i < m_aui16Counts[0]; ++i) {
            CKKlusterElement* p = Element(m_apArrays[0][i]);
            if (p && p->IsActiveElement()) m_ppActive[m_ui16ActiveCount++] = m_apArrays[0][i];
        }
        // Largest sort value first, and equal values keep their order in array 0: 1, 3, 3 becomes
        // 3, 3, 1. The comparison needs no null test because only objects that passed the cast
        // were gathered.
        if (m_ui16ActiveCount > 1)
            std::stable_sort(m_ppActive, m_ppActive + m_ui16ActiveCount, [](CKObject* a, CKObject* b) {
                return Element(a)->GetSortValue() > Element(b)->GetSortValue();
            });
    }
    for (uint16_t i = 0; i < m_aui16Counts[1]; ++i)
        if (CKKlusterElement* p = Element(m_apArrays[1][i])) p->QueryValue(m_ui8Parity);
}
