#include "graphics/render/CRenderListKinds.h"

#include <cstring>

#include "graphics/render/CLightManager.h"
#include "graphics/render/CRendable.h"
#include "graphics/render/CRenderer.h"
#include "platform/kit/KitRenderState.h"

namespace {

constexpr float kAlphaToReference = 0.78431374f;  // 200 / 255

// Batch leaders from the renderable on, at most one past the deepest chain the heads hold.
int LeaderDepth(const CRendable* a_pRendable) {
    int iDepth = 0;
    for (const CRendable* p = a_pRendable->m_pBatchLeader; p && iDepth <= CChainedRenderList::kChainHeads;
         p = p->m_pBatchLeader)
        ++iDepth;
    return iDepth;
}

// A key's bits as a word that is smaller for a greater number; zero and minus zero alike.
uint32_t DescendingWord(float a_fKey) {
    uint32_t ui32Bits = 0;
    std::memcpy(&ui32Bits, &a_fKey, sizeof(ui32Bits));
    if (a_fKey == 0.0f) ui32Bits = 0;
    return (ui32Bits & 0x80000000u) ? ui32Bits : ~(ui32Bits | 0x80000000u);
}

// A chain with no key that is not a number, sorted by descending key, equal keys in chain
// order: a radix sort by bytes of the keys' words, the lowest first, passing over the bytes
// in which no two words differ (a_ui32Differ: the bits that do). Answers the new head.
CRendable* SortByKey(CRendable* a_pChain, uint32_t a_ui32Differ) {
    for (int iShift = 0; iShift < 32; iShift += 8) {
        if (!((a_ui32Differ >> iShift) & 0xFFu)) continue;
        CRendable* apHeads[256];
        CRendable** appEnds[256];
        for (int i = 0; i < 256; ++i) {
            apHeads[i] = nullptr;
            appEnds[i] = &apHeads[i];
        }
        for (CRendable* p = a_pChain; p; p = p->m_pRenderNext) {
            const uint32_t ui32Byte = (DescendingWord(p->m_fSortKey) >> iShift) & 0xFFu;
            *appEnds[ui32Byte] = p;
            appEnds[ui32Byte] = &p->m_pRenderNext;
        }
        CRendable** ppLink = &a_pChain;
        for (int i = 0; i < 256; ++i) {
            if (!apHeads[i]) continue;
            *ppLink = apHeads[i];
            ppLink = appEnds[i];
        }
        *ppLink = nullptr;
    }
    return a_pChain;
}

}  // namespace

CChainedRenderList::CChainedRenderList(ERenderListKind a_eKind, ERenderPreset a_ePreset, uint32_t a_ui32Steps)
    : m_bDepthTest(1), m_pHead(nullptr), m_apChainHeads{}, m_eKind(a_eKind), m_ePreset(a_ePreset),
      m_ui32Steps(a_ui32Steps), m_pKeyedFirst(nullptr), m_pKeyedLast(nullptr), m_ui32KeyedOr(0), m_ui32KeyedAnd(0),
      m_bKeyedDescending(true), m_bKeyedNaN(false) {}

void CChainedRenderList::Add(CRendable* a_pRendable) {
    // Queued once a frame: a renderable that two nodes list, or a node and the renderer,
    // is added again, and a second link would close its chain on itself. The in-list mark
    // stays until the list is drawn or discarded; a chained renderable waiting on a head
    // carries it too, which the leader search cannot mistake, as leaders are linked in
    // before the deeper heads that follow them.
    if (a_pRendable->m_ui32Flags & CRendable::kInList) return;
    a_pRendable->m_ui32Flags |= CRendable::kInList;
    switch (m_eKind) {
        case ERenderListKind::kOpaque:
        case ERenderListKind::kAlphaTested:
        case ERenderListKind::kBlended:
            PushFront(a_pRendable);
            break;
        case ERenderListKind::kChainedTranslucent:
        case ERenderListKind::kChainedBlended:
            AddChained(a_pRendable);
            break;
        default:
            a_pRendable->UpdateSortKey(1);
            InsertByKey(a_pRendable);
            break;
    }
}

void CChainedRenderList::PushFront(CRendable* a_pRendable) {
    a_pRendable->m_pRenderNext = m_pHead;
    m_pHead = a_pRendable;
}

void CChainedRenderList::InsertByKey(CRendable* a_pRendable) {
    // Walking the chain for each one would cost the square of their number.
    const float fKey = a_pRendable->m_fSortKey;
    const uint32_t ui32Word = DescendingWord(fKey);
    a_pRendable->m_pRenderNext = nullptr;
    if (m_pKeyedLast) {
        m_bKeyedDescending = m_bKeyedDescending && fKey <= m_pKeyedLast->m_fSortKey;
        m_pKeyedLast->m_pRenderNext = a_pRendable;
        m_ui32KeyedOr |= ui32Word;
        m_ui32KeyedAnd &= ui32Word;
    } else {
        m_bKeyedDescending = true;
        m_pKeyedFirst = a_pRendable;
        m_ui32KeyedOr = m_ui32KeyedAnd = ui32Word;
        m_bKeyedNaN = false;
    }
    if (fKey != fKey) {
        m_bKeyedNaN = true;
        m_bKeyedDescending = false;
    }
    m_pKeyedLast = a_pRendable;
}

void CChainedRenderList::InsertWalking(CRendable* a_pRendable) {
    const float fKey = a_pRendable->m_fSortKey;
    CRendable** ppLink = &m_pHead;
    while (*ppLink && (*ppLink)->m_fSortKey >= fKey) ppLink = &(*ppLink)->m_pRenderNext;
    a_pRendable->m_pRenderNext = *ppLink;
    *ppLink = a_pRendable;
}

void CChainedRenderList::PlaceKeyed() {
    CRendable* pChain = m_pKeyedFirst;
    m_pKeyedFirst = m_pKeyedLast = nullptr;
    if (!pChain) return;
    if (m_pHead) {
        // Placed once already this frame: the rest go in one by one.
        while (pChain) {
            CRendable* pNext = pChain->m_pRenderNext;
            InsertWalking(pChain);
            pChain = pNext;
        }
        return;
    }
    if (m_bKeyedDescending) {
        m_pHead = pChain;
        return;
    }
    if (!m_bKeyedNaN) {
        m_pHead = SortByKey(pChain, m_ui32KeyedOr ^ m_ui32KeyedAnd);
        return;
    }
    // A key that is not a number is never greater or equal: the walk stops at it, so it
    // goes first and whatever arrives later is placed in front of it. The chain is cut at
    // such keys; each run between them is sorted, and the later runs go in front.
    CRendable* pPlaced = nullptr;
    while (pChain) {
        CRendable* pRun = pChain;
        CRendable** ppEnd = &pChain;
        uint32_t ui32Or = 0, ui32And = ~0u;
        for (; *ppEnd && (*ppEnd)->m_fSortKey == (*ppEnd)->m_fSortKey; ppEnd = &(*ppEnd)->m_pRenderNext) {
            const uint32_t ui32Word = DescendingWord((*ppEnd)->m_fSortKey);
            ui32Or |= ui32Word;
            ui32And &= ui32Word;
        }
        CRendable* pStop = *ppEnd;  // a key that is not a number, or none
        *ppEnd = nullptr;
        pChain = pStop ? pStop->m_pRenderNext : nullptr;
        CRendable* pSorted = pRun == pStop ? nullptr : SortByKey(pRun, ui32Or ^ ui32And);
        // The run, then what was placed before it.
        CRendable** ppTail = &pSorted;
        while (*ppTail) ppTail = &(*ppTail)->m_pRenderNext;
        *ppTail = pPlaced;
        pPlaced = pSorted;
        if (pStop) {
            pStop->m_pRenderNext = pPlaced;
            pPlaced = pStop;
        }
    }
    m_pHead = pPlaced;
}

void CChainedRenderList::AddChained(CRendable* a_pRendable) {
    a_pRendable->UpdateSortKey(1);
    const int iDepth = a_pRendable->m_pBatchLeader ? LeaderDepth(a_pRendable) : 0;
    if (iDepth >= 1 && iDepth <= kChainHeads) {
        // Waits for Draw, when the leaders of smaller depth are linked in already.
        a_pRendable->m_pRenderNext = m_apChainHeads[iDepth - 1];
        m_apChainHeads[iDepth - 1] = a_pRendable;
        return;
    }
    InsertByKey(a_pRendable);
}

void CChainedRenderList::ResolveChains() {
    for (CRendable*& pHead : m_apChainHeads) {
        CRendable* pWaiting = pHead;
        pHead = nullptr;
        while (pWaiting) {
            CRendable* pNext = pWaiting->m_pRenderNext;
            const uint32_t ui32List = pWaiting->m_ui32Flags & CRendable::kListMask;
            CRendable* pFound = nullptr;
            int iDepth = 0;
            for (CRendable* p = pWaiting->m_pBatchLeader; p && iDepth < kChainHeads; p = p->m_pBatchLeader, ++iDepth)
                if ((p->m_ui32Flags & CRendable::kInList) && (p->m_ui32Flags & CRendable::kListMask) == ui32List) {
                    pFound = p;
                    break;
                }
            if (pFound) {
                pWaiting->m_pRenderNext = pFound->m_pRenderNext;
                pFound->m_pRenderNext = pWaiting;
            } else {
                InsertWalking(pWaiting);
            }
            pWaiting = pNext;
        }
    }
}

void CChainedRenderList::Discard() {
    auto unlink = [](CRendable*& a_pHead) {
        for (CRendable* p = a_pHead; p;) {
            CRendable* pNext = p->m_pRenderNext;
            p->m_pRenderNext = nullptr;
            p->m_ui32Flags &= ~CRendable::kInList;
            p = pNext;
        }
        a_pHead = nullptr;
    };
    unlink(m_pHead);
    unlink(m_pKeyedFirst);
    m_pKeyedLast = nullptr;
    for (CRendable*& pHead : m_apChainHeads) unlink(pHead);
}

bool CChainedRenderList::IsEmpty() const {
    if (m_pHead || m_pKeyedFirst) return false;
    for (const CRendable* pHead : m_apChainHeads)
        if (pHead) return false;
    return true;
}

void CChainedRenderList::Reset() {
    m_pHead = nullptr;
    m_pKeyedFirst = m_pKeyedLast = nullptr;
    for (CRendable*& pHead : m_apChainHeads) pHead = nullptr;
}

void CChainedRenderList::SetStates() {
    if (CRenderer* pRenderer = CRenderer::GetInstance())
        pRenderer->ApplyListPreset(static_cast<int>(m_ePreset), m_bDepthTest != 0);
}

void CChainedRenderList::Draw(CKTimer* a_pFrame) {
    SetStates();
    PlaceKeyed();
    if (m_ui32Steps & kChained) ResolveChains();
    CRendable* p = m_pHead;
    m_pHead = nullptr;
    while (p) {
        CRendable* pNext = p->m_pRenderNext;
        DrawOne(p, a_pFrame);
        p->m_pRenderNext = nullptr;
        p->m_ui32Flags &= ~CRendable::kInList;
        p = pNext;
    }
}

void CChainedRenderList::DrawOne(CRendable* a_pRendable, CKTimer* a_pFrame) {
    CRenderer* pRenderer = CRenderer::GetInstance();
    if (!pRenderer) return;
    if (m_ui32Steps & (kBlendMode | kAlphaTest | kDepthWrite)) {
        bool bBlended = false, bAlphaTested = false;
        uint8_t ui8Alpha = 255;
        int iMode = 0;
        a_pRendable->GetBlendInfo(&bBlended, &ui8Alpha, &bAlphaTested, &iMode);
        if ((m_ui32Steps & kBlendMode) && iMode != pRenderer->GetBlendMode()) {
            pRenderer->SetBlendMode(iMode);
            if (m_ui32Steps & kBlendSwitch) pRenderer->WriteDeviceState(KIT_D3DRS_ALPHABLENDENABLE, iMode != 0);
        }
        if (m_ui32Steps & kAlphaTest) {
            if (bAlphaTested != pRenderer->GetAlphaTest()) pRenderer->SetAlphaTest(bAlphaTested);
            if (bAlphaTested) {
                const float fReference = static_cast<float>(ui8Alpha) * kAlphaToReference;
                if (fReference != pRenderer->GetAlphaReference()) pRenderer->SetAlphaReference(fReference);
            }
        }
        if (m_ui32Steps & kDepthWrite) {
            const bool bDepthWrite = !(iMode == 2 || (bBlended && ui8Alpha == 255));
            if (bDepthWrite != pRenderer->GetDepthWrite()) pRenderer->SetDepthWrite(bDepthWrite);
        }
    }
    if (CLightManager* pLights = pRenderer->GetLightManager()) {
        const bool bAmbientOnly = (a_pRendable->m_ui32Flags & CRendable::kAmbientOnly) != 0;
        if (a_pRendable->m_pLightSet != pLights->GetCurrentLightSet() || bAmbientOnly != pLights->IsAmbientOnly())
            pLights->ApplyLightSet(a_pRendable->m_pLightSet, bAmbientOnly);
    }
    pRenderer->LockScene();
    a_pRendable->Draw(a_pFrame);
    pRenderer->UnlockScene();
}

// The kinds: how they add, which preset, what each renderable sets.
COpaqueRenderList::COpaqueRenderList() : CChainedRenderList(ERenderListKind::kOpaque, ERenderPreset::kP1, kLights) {}
CAlphaTestedRenderList::CAlphaTestedRenderList()
    : CChainedRenderList(ERenderListKind::kAlphaTested, ERenderPreset::kP2, kLights) {}
CSortedBlendedRenderList::CSortedBlendedRenderList()
    : CChainedRenderList(ERenderListKind::kSortedBlended, ERenderPreset::kP4, kBlendMode | kLights) {}
CSortedCutOutBlendedRenderList::CSortedCutOutBlendedRenderList()
    : CChainedRenderList(ERenderListKind::kSortedCutOutBlended, ERenderPreset::kP3,
                         kBlendMode | kBlendSwitch | kAlphaTest | kLights) {}
CBlendedRenderList::CBlendedRenderList()
    : CChainedRenderList(ERenderListKind::kBlended, ERenderPreset::kP4, kBlendMode | kLights) {}
CSortedTranslucentRenderList::CSortedTranslucentRenderList()
    : CChainedRenderList(ERenderListKind::kSortedTranslucent, ERenderPreset::kP5,
                         kBlendMode | kBlendSwitch | kAlphaTest | kDepthWrite | kLights) {}
CChainedTranslucentRenderList::CChainedTranslucentRenderList()
    : CChainedRenderList(ERenderListKind::kChainedTranslucent, ERenderPreset::kP5,
                         kBlendMode | kAlphaTest | kDepthWrite | kLights | kChained) {}
CChainedBlendedRenderList::CChainedBlendedRenderList()
    : CChainedRenderList(ERenderListKind::kChainedBlended, ERenderPreset::kP4, kBlendMode | kLights | kChained) {}

CChainedRenderList* CreateRenderList(ERenderListKind a_eKind) {
    switch (a_eKind) {
        case ERenderListKind::kOpaque: return new COpaqueRenderList();
        case ERenderListKind::kAlphaTested: return new CAlphaTestedRenderList();
        case ERenderListKind::kSortedBlended: return new CSortedBlendedRenderList();
        case ERenderListKind::kSortedCutOutBlended: return new CSortedCutOutBlendedRenderList();
        case ERenderListKind::kBlended: return new CBlendedRenderList();
        case ERenderListKind::kSortedTranslucent: return new CSortedTranslucentRenderList();
        case ERenderListKind::kChainedTranslucent: return new CChainedTranslucentRenderList();
        case ERenderListKind::kChainedBlended: return new CChainedBlendedRenderList();
    }
    return nullptr;
}
