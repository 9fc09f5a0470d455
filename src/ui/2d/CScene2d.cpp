/*
 * Keeps an ordered list of 2D objects whose links live in the objects themselves, and passes
 * notifications, visibility changes and drawing along it. List order is draw order, so an object's
 * place decides what is drawn before it. Appending, removing and swapping keep the head, the tail,
 * the count and the object's scene pointer in step. Walks stop after as many objects as the count
 * says, so a count that fell behind the links would cut them short.
 */
#include "ui/2d/CScene2d.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "platform/kit/2d/KitToolkit2d.h"
#include "ui/2d/CObject2dBase.h"
#include "ui/2d/Scoped2dRenderStates.h"

K_REGISTER_CLASS(CScene2d);

constexpr const char* kSceneRecord = "2D scene";

CScene2d::CScene2d() = default;

int CScene2d::Load(CKStream* a_pStream, int a_iKind) {
    CRendable::Load(a_pStream, a_iKind);
    // Failure is answered with 1 as well, so a caller has to look at the stream's error state and
    // not at the result.
    if (a_pStream->HasReadError()) return 1;
    // Read into locals and stored together below, so a refused record leaves the list as it was.
    CObject2dBase* pFirst = nullptr;
    CObject2dBase* pLast = nullptr;
    StreamReadRef(a_pStream, &pFirst);
    StreamReadRef(a_pStream, &pLast);
    const uint32_t ui32Count = a_pStream->ReadU32();
    const uint8_t ui8Enabled = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, kSceneRecord, "short read or an object of the wrong kind");
        return 1;
    }
    m_pFirst = pFirst;
    m_pLast = pLast;
    m_ui32Count = ui32Count;
    m_bEnabled = ui8Enabled;
    return 1;
}

int CScene2d::Save(CKStream* a_pStream, int) {
    StreamWriteObjectRef(a_pStream, m_pFirst);
    StreamWriteObjectRef(a_pStream, m_pLast);
    a_pStream->WriteU32(m_ui32Count);
    a_pStream->WriteU8(m_bEnabled);
    return 1;
}

int CScene2d::Notify(int a_iCode) {
    // Codes 4 to 6 end here: neither the saving manager nor the objects get them.
    if (a_iCode >= 4 && a_iCode <= 6) return 1;
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    ForEach([a_iCode](CObject2dBase* p) { p->Notify(a_iCode); });
    return 1;
}

// Clears the scene's own ends and count; the loop-free body neither releases nor unlinks the
// objects.
void CScene2d::Release() {
    CRendable::Release();
    m_pFirst = m_pLast = nullptr;
    m_ui32Count = 0;
    m_bEnabled = 0;
}

// The 2D manager hands scenes to the render lists itself.
void CScene2d::Update(CRenderList**, CKTimer*, KitCamera*, int, float) {}

void CScene2d::Draw(CKTimer* a_pFrame) {
    // Declared before the batch, so it is destroyed after it: the batch ends while the 2D states
    // are still set.
    Scoped2dRenderStates states;
    if (!m_bEnabled) return;
    // A menu's texts and pictures, drawn as a few draws; unchanged texts from pictures kept.
    Kit2dBatch batch;
    ForEach([a_pFrame](CObject2dBase* p) { p->Draw(a_pFrame); });
}

CObject2dBase* CScene2d::GetAt(uint32_t a_ui32Index) {
    // The count bounds the index, and the walk also ends at a null link should the chain be
    // shorter than the count.
    if (a_ui32Index >= m_ui32Count) return nullptr;
    CObject2dBase* p = m_pFirst;
    for (uint32_t i = 0; p && i < a_ui32Index; ++i) p = p->m_pNext;
    return p;
}

int32_t CScene2d::Append(CKObject* a_pObject) { return Append(dynamic_cast<CObject2dBase*>(a_pObject)); }

CKObject* CScene2d::Remove(CKObject* a_pObject) {
    CObject2dBase* pObject = dynamic_cast<CObject2dBase*>(a_pObject);
    return pObject ? Remove(pObject) : nullptr;
}

int32_t CScene2d::Append(CObject2dBase* a_pObject) {
    if (!a_pObject) return -1;
    // This covers an object already in this scene too: it is taken out first, so appending it
    // again moves it to the end.
    if (a_pObject->m_pScene) a_pObject->m_pScene->Remove(a_pObject);
    // Remove leaves the scene pointer set when that scene's chain does not hold the object;
    // linking it here would then mix two lists.
    if (a_pObject->m_pScene) return -1;
    a_pObject->SetPrevious(m_pLast);
    a_pObject->SetNext(nullptr);
    if (m_pLast)
        m_pLast->SetNext(a_pObject);
    else
        m_pFirst = a_pObject;
    m_pLast = a_pObject;
    a_pObject->SetScene(this);
    // The old count is the new index: the third object appended gets 2.
    return static_cast<int32_t>(m_ui32Count++);
}

CObject2dBase* CScene2d::Remove(CObject2dBase* a_pObject) {
    // The scene pointer alone is not enough: the walk proves that the object is really linked here
    // before its neighbours are changed.
    if (!a_pObject || a_pObject->m_pScene != this || !Contains(a_pObject)) return nullptr;
    CObject2dBase* pPrevious = a_pObject->m_pPrevious;
    CObject2dBase* pNext = a_pObject->m_pNext;
    if (pPrevious)
        pPrevious->SetNext(pNext);
    else
        m_pFirst = pNext;
    if (pNext)
        pNext->SetPrevious(pPrevious);
    else
        m_pLast = pPrevious;
    a_pObject->SetPrevious(nullptr);
    a_pObject->SetNext(nullptr);
    a_pObject->SetScene(nullptr);
    --m_ui32Count;
    return a_pObject;
}

// Turns A, front, back, D into A, back, front, D. Both outer neighbours are read before a link
// changes; a missing one means that the head or the tail has to move instead.
void CScene2d::SwapNeighbours(CObject2dBase* a_pFront, CObject2dBase* a_pBack) {
    CObject2dBase* pBefore = a_pFront->m_pPrevious;
    CObject2dBase* pAfter = a_pBack->m_pNext;
    if (pBefore)
        pBefore->SetNext(a_pBack);
    else
        m_pFirst = a_pBack;
    if (pAfter)
        pAfter->SetPrevious(a_pFront);
    else
        m_pLast = a_pFront;
    a_pBack->SetPrevious(pBefore);
    a_pBack->SetNext(a_pFront);
    a_pFront->SetPrevious(a_pBack);
    a_pFront->SetNext(pAfter);
}

// One place towards the head, so the object is drawn earlier. False for the first object and for
// one that is not in this scene.
bool CScene2d::MoveUp(CObject2dBase* a_pObject) {
    if (!Contains(a_pObject) || !a_pObject->m_pPrevious) return false;
    SwapNeighbours(a_pObject->m_pPrevious, a_pObject);
    return true;
}

bool CScene2d::MoveDown(CObject2dBase* a_pObject) {
    if (!Contains(a_pObject) || !a_pObject->m_pNext) return false;
    SwapNeighbours(a_pObject, a_pObject->m_pNext);
    return true;
}

void CScene2d::HideAll() {
    ForEach([](CObject2dBase* p) {
        if (!(p->m_ui8Flags & CObject2dBase::FLAG_PINNED)) p->Hide();
    });
}

void CScene2d::ShowAll() {
    ForEach([](CObject2dBase* p) {
        if (!(p->m_ui8Flags & CObject2dBase::FLAG_PINNED)) p->Show();
    });
}

void CScene2d::NotifyAll(uint32_t a_ui32Code, void* a_pParameter) {
    ForEach([a_ui32Code, a_pParameter](CObject2dBase* p) { p->OnNotify(a_ui32Code, a_pParameter); });
}

// An object linked beyond the counted length is not found, and links that form a ring still end
// the search.
bool CScene2d::Contains(const CObject2dBase* a_pObject) const {
    if (!a_pObject) return false;
    uint32_t ui32Left = m_ui32Count;
    for (const CObject2dBase* p = m_pFirst; p && ui32Left > 0; p = p->m_pNext, --ui32Left)
        if (p == a_pObject) return true;
    return false;
}
