/*
 * Loads the reference lists of a visual set and answers lookups in them. Load reads the whole
 * record into local arrays first, and only when all of it is good does it free the old lists and
 * take over the new ones. The component owns the arrays, not the objects they point to. The
 * animation set and animation chain lists run parallel to the parts, and GetAnimationObject uses
 * both to find one player's animation in a chain of blenders.
 */
#include "enemies/components/CKEnemySectorCpnt.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/anim/CKBlenderController.h"

K_REGISTER_CLASS(CKEnemySectorCpnt);

namespace {

constexpr const char* kVisualSetRecord = "enemy visual set";

// One list of a_ui8Count references read as a block. False (refused) when the stream ends
// first.
bool VisualSetReadList(CKStream* a_pStream, uint8_t a_ui8Count, const char* a_szList, CKObject*** a_pppOut) {
    *a_pppOut = nullptr;
    // An empty list gets no array: its pointer stays null, and GetEntry's index test keeps it from
    // being read.
    if (a_ui8Count == 0) return true;
    if (!a_pStream->CheckCount(a_ui8Count, 4)) {
        RefuseRecord(a_pStream, kVisualSetRecord, "%u %s do not fit in what is left of the stream", a_ui8Count,
                     a_szList);
        return false;
    }
    auto** ppList = static_cast<CKObject**>(MemCalloc(a_ui8Count, sizeof(CKObject*)));
    if (!ppList) {
        RefuseRecord(a_pStream, kVisualSetRecord, "no memory for %u %s", a_ui8Count, a_szList);
        return false;
    }
    StreamReadObjectRefs(a_pStream, ppList, a_ui8Count);
    if (a_pStream->HasReadError()) {
        // The array has not been handed out yet, so it must be freed here; the caller's fail()
        // would not see it.
        MemFree(ppList);
        RefuseRecord(a_pStream, kVisualSetRecord, "bad references among the %s", a_szList);
        return false;
    }
    *a_pppOut = ppList;
    return true;
}

}  // namespace

CKEnemySectorCpnt::CKEnemySectorCpnt() : m_appLists{}, m_aui8Counts{}, m_pSoundList(nullptr) {}

CKEnemySectorCpnt::~CKEnemySectorCpnt() { Release(); }

void CKEnemySectorCpnt::Release() {
    for (uint32_t i = 0; i < LIST_COUNT; ++i) {
        MemFree(m_appLists[i]);
        m_appLists[i] = nullptr;
        m_aui8Counts[i] = 0;
    }
}

int CKEnemySectorCpnt::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // Read aside: a refused record leaves the set as it was.
    CKObject** appLists[LIST_COUNT] = {};
    uint8_t aui8Counts[LIST_COUNT] = {};
    CKObject* pSoundList = nullptr;
    // Frees the lists read so far; slots not reached yet are still null.
    auto fail = [&]() {
        for (CKObject** ppList : appLists) MemFree(ppList);
        return kSceneLoadFailed;
    };
    auto readCount = [&](EList a_eList, const char* a_szList) {
        aui8Counts[a_eList] = a_pStream->ReadU8();
        if (!a_pStream->HasReadError()) return true;
        RefuseRecord(a_pStream, kVisualSetRecord, "the record ends before the count of its %s", a_szList);
        return false;
    };
    auto readList = [&](EList a_eList, const char* a_szList) {
        return VisualSetReadList(a_pStream, aui8Counts[a_eList], a_szList, &appLists[a_eList]);
    };

    if (!readCount(LIST_PARTS, "parts")) return fail();
    // One stored count serves three lists: a count of 2 is followed by 2 parts, 2 animation sets
    // and 2 chains.
    aui8Counts[LIST_ANIM_SETS] = aui8Counts[LIST_ANIM_CHAINS] = aui8Counts[LIST_PARTS];
    if (!readList(LIST_PARTS, "parts") || !readList(LIST_ANIM_SETS, "part animation sets") ||
        !readList(LIST_ANIM_CHAINS, "part animation chains"))
        return fail();
    if (!readCount(LIST_EXTRA_NODES, "extra nodes") || !readList(LIST_EXTRA_NODES, "extra nodes")) return fail();
    if (!readCount(LIST_ANCHOR_NODES, "anchor nodes") || !readList(LIST_ANCHOR_NODES, "anchor nodes")) return fail();
    if (!readCount(LIST_FOLLOWERS, "followers") || !readList(LIST_FOLLOWERS, "followers")) return fail();
    pSoundList = StreamReadKindRef(a_pStream, CKObject::kClassId, kVisualSetRecord, "sound list");
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, kVisualSetRecord, "the record ends at its sound list");
        return fail();
    }
    if (!readCount(LIST_PARALLEL_A, "paired entries")) return fail();
    aui8Counts[LIST_PARALLEL_B] = aui8Counts[LIST_PARALLEL_A];
    if (!readList(LIST_PARALLEL_A, "first paired entries") || !readList(LIST_PARALLEL_B, "second paired entries"))
        return fail();

    // Nothing can fail from here on. The old arrays must go before their pointers are overwritten.
    Release();
    for (uint32_t i = 0; i < LIST_COUNT; ++i) {
        m_appLists[i] = appLists[i];
        m_aui8Counts[i] = aui8Counts[i];
    }
    m_pSoundList = pSoundList;
    return 1;
}

uint32_t CKEnemySectorCpnt::GetAnimationPlayerCount(uint32_t a_ui32Part) const {
    const CKObject* pSet = GetAnimationSet(a_ui32Part);
    if (!pSet || !pSet->IsKindOf(CAnimationDictionary::kClassId)) return 0;
    return static_cast<const CAnimationDictionary*>(pSet)->GetRows();
}

CKAnmController* CKEnemySectorCpnt::GetAnimationObject(uint32_t a_ui32Part, uint32_t a_ui32Player) const {
    const uint32_t ui32Players = GetAnimationPlayerCount(a_ui32Part);
    // Also turns away a part without an animation set, whose player count is 0.
    if (a_ui32Player >= ui32Players) return nullptr;
    CKObject* pObject = GetEntry(LIST_ANIM_CHAINS, a_ui32Part);
    // The chain head belongs to the last player. With 3 players, player 2 follows no link and
    // takes source B of the head, player 1 follows one link and takes source B there, and player 0
    // follows two links and is the object found.
    for (uint32_t i = 0; i + a_ui32Player + 1 < ui32Players; ++i) {
        if (!pObject || !pObject->IsKindOf(CKBlenderController::kClassId)) return nullptr;
        pObject = static_cast<CKBlenderController*>(pObject)->m_pSourceA;
    }
    if (a_ui32Player != 0) {
        if (!pObject || !pObject->IsKindOf(CKBlenderController::kClassId)) return nullptr;
        pObject = static_cast<CKBlenderController*>(pObject)->m_pSourceB;
    }
    if (!pObject || !pObject->IsKindOf(CKAnmController::kClassId)) return nullptr;
    return static_cast<CKAnmController*>(pObject);
}
