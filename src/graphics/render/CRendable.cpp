/*
 * Holds the default behaviour of everything that can be queued and drawn: reading the shared
 * record, bounding the batch-leader chain, and neutral answers for classes that override nothing.
 * Load takes the leader reference as stored, so the whole chain is judged later, in AfterLoad,
 * which cuts it when it loops or runs too deep. QueueIn is the way from a derived Update into the
 * render list of a given index.
 */
#include "graphics/render/CRendable.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "graphics/render/CRenderList.h"
#include "platform/kit/KitRenderState.h"

namespace {

// The light set's kind (its class comes with the lights).
constexpr uint32_t kLightSetClassId = MakeClassId(13, 37);

}  // namespace

const int32_t CRendable::s_ai32BlendFactors[8] = {
    KIT_BLEND_ONE, KIT_BLEND_SRCALPHA, KIT_BLEND_SRCALPHA, KIT_BLEND_ZERO,
    KIT_BLEND_ZERO, KIT_BLEND_INVSRCALPHA, KIT_BLEND_ONE, KIT_BLEND_INVSRCCOLOR,
};

CRendable::CRendable()
    : m_pRenderNext(nullptr), m_pBatchLeader(nullptr), m_fSortKey(0.0f), m_pLightSet(nullptr), m_ui32Flags(0) {}

int CRendable::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    m_pBatchLeader = StreamReadRecordRef<CRendable>(a_pStream, "renderable", "batch leader");
    // The light set's class is not known here: the kind test stands for it, and its
    // CKObject part is where the pointer points.
    m_pLightSet = reinterpret_cast<CLightSet*>(StreamReadKindRef(a_pStream, kLightSetClassId, "renderable",
                                                                 "light set"));
    m_ui32Flags = a_pStream->ReadU32();
    m_pRenderNext = nullptr;
    if (a_pStream->HasReadError()) return 1;
    // The list field can hold 0 to 31 while the lists end at 22: a flag word whose low five bits
    // are 0x17 asks for list 23 and is refused here, before the index is used on the list array.
    if ((m_ui32Flags & kListMask) >= kRenderListCount)
        RefuseRecord(a_pStream, "renderable", "render list %u of %u", m_ui32Flags & kListMask, kRenderListCount);
    else if (m_pBatchLeader == this)
        RefuseRecord(a_pStream, "renderable", "the renderable is its own batch leader");
    return 1;
}

uint32_t CRendable::BatchDepth() const {
    uint32_t ui32Depth = 0;
    // Counting stops at 11, one past the limit of 10, which is what ends the walk on a looping
    // chain. A chain of exactly 10 leaders is still accepted by AfterLoad.
    for (const CRendable* p = m_pBatchLeader; p; p = p->m_pBatchLeader)
        if (++ui32Depth > kMaxBatchDepth) break;
    return ui32Depth;
}

int CRendable::AfterLoad(int) {
    if (BatchDepth() > kMaxBatchDepth) {
        ReportRecordFault("renderable",
                            "its chain of batch leaders is deeper than %u or loops; it is drawn on its own",
                            kMaxBatchDepth);
        m_pBatchLeader = nullptr;
    }
    return 1;
}

bool CRendable::QueryState() { return true; }

void CRendable::PreUpdate(CKTimer*) {}

void CRendable::ChooseRenderList() {}

CLightSet* CRendable::SwapLightSet(CLightSet* a_pLightSet) {
    CLightSet* pPrevious = m_pLightSet;
    m_pLightSet = a_pLightSet;
    return pPrevious;
}

void CRendable::SetLightSet(CLightSet* a_pLightSet) { m_pLightSet = a_pLightSet; }

void CRendable::GetBlendInfo(bool* a_pbTranslucent, uint8_t* a_pui8Alpha, bool* a_pbAlphaTested, int* a_piMode) {
    *a_pbTranslucent = false;
    *a_pui8Alpha = 255;
    *a_pbAlphaTested = false;
    *a_piMode = 0;
}

bool CRendable::IsEnabled() { return true; }

void CRendable::UpdateSortKey(int) { m_fSortKey = 0.0f; }

void CRendable::QueueIn(CRenderList** a_ppRenderLists, uint32_t a_ui32List) {
    if (!a_ppRenderLists || a_ui32List >= kRenderListCount || !a_ppRenderLists[a_ui32List]) return;
    a_ppRenderLists[a_ui32List]->Add(this);
}
