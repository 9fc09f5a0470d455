/*
 * Reads a rows-by-columns table of animation handles and later turns each handle into a pointer.
 * Load fills new arrays and swaps them in only once the whole record is read, so a refused record
 * leaves the earlier table in place. AfterLoad resolves through the animation manager, whose banks
 * must be loaded by then; until it runs the pointers are null.
 */
#include "graphics/anim/CAnimationDictionary.h"

#include <new>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/anim/CAnimationManager.h"

K_REGISTER_CLASS(CAnimationDictionary);

namespace {
constexpr const char* kDictionaryRecord = "animation dictionary";
}

CAnimationDictionary::CAnimationDictionary()
    : m_pui32Handles(nullptr), m_ppAnimations(nullptr), m_ui32Rows(1), m_ui32Columns(1), m_ui32Value(0),
      m_ui8Value(0) {}

CAnimationDictionary::~CAnimationDictionary() { Release(); }

// Frees the two tables but not the animations they point at. Rows and columns keep their values;
// the null handle array is what makes GetEntryCount answer 0.
void CAnimationDictionary::Release() {
    delete[] m_pui32Handles;
    delete[] m_ppAnimations;
    m_pui32Handles = nullptr;
    m_ppAnimations = nullptr;
}

int CAnimationDictionary::Load(CKStream* a_pStream, int) {
    const uint32_t ui32Rows = a_pStream->ReadU32();
    const uint32_t ui32Columns = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kDictionaryRecord, "short read of the table size");
    uint32_t* pHandles = nullptr;
    const KitAnimation** ppAnimations = nullptr;
    uint32_t ui32Value = 0;
    uint8_t ui8Value = 0;
    // With 0 rows the record ends after the two sizes: neither entries nor the trailing five bytes
    // are read, and both arrays stay null.
    if (ui32Rows != 0) {
        // Multiplied in 64 bits because 65536 x 65536 would wrap to 0 in 32 bits and pass the
        // limit.
        const uint64_t ui64Entries = uint64_t(ui32Rows) * ui32Columns;
        // The entries and the five bytes after them.
        if (ui64Entries > kMaxEntries || !a_pStream->CheckCount(ui64Entries * 4 + 5, 1))
            return RefuseRecord(a_pStream, kDictionaryRecord, "%u x %u entries: more than the record holds", ui32Rows,
                                ui32Columns);
        const uint32_t ui32Entries = uint32_t(ui64Entries);
        // A table of 3 rows and 0 columns has no entries but still gets arrays of one element. The
        // zero fill keeps unresolved animations null.
        pHandles = new (std::nothrow) uint32_t[ui32Entries ? ui32Entries : 1]();
        ppAnimations = new (std::nothrow) const KitAnimation*[ui32Entries ? ui32Entries : 1]();
        if (!pHandles || !ppAnimations) {
            delete[] pHandles;
            delete[] ppAnimations;
            return RefuseRecord(a_pStream, kDictionaryRecord, "no memory for %u entries", ui32Entries);
        }
        a_pStream->ReadU32s(pHandles, ui32Entries);
        ui32Value = a_pStream->ReadU32();
        ui8Value = a_pStream->ReadU8();
        if (a_pStream->HasReadError()) {
            delete[] pHandles;
            delete[] ppAnimations;
            return RefuseRecord(a_pStream, kDictionaryRecord, "short read of the entries");
        }
    }
    Release();
    m_ui32Rows = ui32Rows;
    m_ui32Columns = ui32Columns;
    m_pui32Handles = pHandles;
    m_ppAnimations = ppAnimations;
    m_ui32Value = ui32Value;
    m_ui8Value = ui8Value;
    return 1;
}

int CAnimationDictionary::AfterLoad(int a_iKind) {
    if (a_iKind != 0 || !m_pui32Handles) return 1;
    const CAnimationManager* pManager = CAnimationManager::Get();
    uint32_t ui32Unnamed = 0, ui32First = 0;
    for (uint32_t i = 0; i < GetEntryCount(); ++i) {
        const uint32_t ui32Handle = m_pui32Handles[i];
        m_ppAnimations[i] = pManager ? pManager->Resolve(ui32Handle) : nullptr;
        // An entry of kNoAnimation is empty on purpose and is not counted. The post-increment
        // keeps the index of the first bad entry only, for a single report after the loop.
        if (!m_ppAnimations[i] && ui32Handle != CAnimationManager::kNoAnimation && ui32Unnamed++ == 0) ui32First = i;
    }
    if (ui32Unnamed)
        ReportRecordFault(kDictionaryRecord, "%u handles name no loaded animation (the first is entry %u, 0x%08X)",
                            ui32Unnamed, ui32First, m_pui32Handles[ui32First]);
    return 1;
}
