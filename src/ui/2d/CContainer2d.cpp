/*
 * Forwards drawing, scaling, notifying, showing and hiding to two scenes, skipping a scene whose
 * pointer is null. An object's kind byte decides its scene, in Add and in Remove alike. The
 * container allocates and frees its name alone; the scenes arrive as stream references and are not
 * destroyed here. No selection is stored: MoveSelection, which serves SelectPrevious and
 * SelectNext, asks FindSelectedButton to scan the button scene each time.
 */
#include "ui/2d/CContainer2d.h"

#include <cstring>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "platform/kit/2d/KitToolkit2d.h"
#include "ui/2d/CScene2d.h"

K_REGISTER_CLASS(CContainer2d);

namespace {

constexpr const char* kContainerRecord = "2D container";

// The length excludes the terminator, which is added here. The caller owns the copy and frees it
// with MemFree; null means that the allocation failed.
char* CopyName(const char* a_szName, size_t a_Length) {
    char* szCopy = static_cast<char*>(MemAlloc(a_Length + 1));
    if (!szCopy) return nullptr;
    std::memcpy(szCopy, a_szName, a_Length);
    szCopy[a_Length] = 0;
    return szCopy;
}

}  // namespace

CContainer2d::CContainer2d() = default;

CContainer2d::~CContainer2d() { MemFree(m_szName); }

int CContainer2d::Load(CKStream* a_pStream, int a_iKind) {
    CObject2dBase::Load(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return 1;
    const int16_t i16Length = a_pStream->ReadI16();
    char* szName = nullptr;
    // A length of zero or less reads no bytes and leaves the name null, which is still a valid
    // record.
    if (!a_pStream->HasReadError() && i16Length > 0 && a_pStream->CheckCount(uint16_t(i16Length), 1)) {
        szName = static_cast<char*>(MemAlloc(size_t(i16Length) + 1));
        if (szName) {
            a_pStream->ReadBytes(szName, uint16_t(i16Length));
            szName[i16Length] = 0;
        } else {
            // The name's bytes were not consumed, so the references after them would be read from
            // the wrong place; the error stops that.
            a_pStream->SetReadError();
        }
    }
    CScene2d* pButtons = nullptr;
    CScene2d* pOthers = nullptr;
    StreamReadRef(a_pStream, &pButtons);
    StreamReadRef(a_pStream, &pOthers);
    const uint8_t ui8Wrap = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) {
        // The buffer does not belong to the container yet, so it is freed here; the old name,
        // scenes and wrap byte stay as they were.
        MemFree(szName);
        return RefuseRecord(a_pStream, kContainerRecord, "a name of %d bytes, or a short read or a scene of the wrong kind",
                            i16Length);
    }
    MemFree(m_szName);
    m_szName = szName;
    m_pButtons = pButtons;
    m_pOthers = pOthers;
    m_bWrap = ui8Wrap;
    return 1;
}

int CContainer2d::Save(CKStream* a_pStream, int) {
    const size_t length = m_szName ? std::strlen(m_szName) : 0;
    // Load reads the length as a signed 16-bit number, so a longer name is cut: 40000 characters
    // are written as 32767.
    const int16_t i16Length = length > 0x7FFF ? int16_t(0x7FFF) : int16_t(length);
    a_pStream->WriteU16(uint16_t(i16Length));
    if (i16Length) a_pStream->Write(m_szName, i16Length);
    StreamWriteObjectRef(a_pStream, m_pButtons);
    StreamWriteObjectRef(a_pStream, m_pOthers);
    a_pStream->WriteU8(m_bWrap);
    return 1;
}

int CContainer2d::Notify(int a_iCode) {
    if (a_iCode >= 4 && a_iCode <= 6) return 1;
    CObject2dBase::Notify(a_iCode);
    if (m_pButtons) m_pButtons->Notify(a_iCode);
    if (m_pOthers) m_pOthers->Notify(a_iCode);
    return 1;
}

// The scene pointers are kept. The name is nulled after being freed, so that the destructor or a
// later SetName does not free it again.
void CContainer2d::Reset() {
    CObject2dBase::Reset();
    MemFree(m_szName);
    m_szName = nullptr;
    m_bWrap = 0;
}

uint32_t CContainer2d::OnNotify(uint32_t a_ui32Code, void* a_pParameter) {
    if (m_pOthers) m_pOthers->NotifyAll(a_ui32Code, a_pParameter);
    if (m_pButtons) m_pButtons->NotifyAll(a_ui32Code, a_pParameter);
    return a_ui32Code;
}

void CContainer2d::GetRect(SRect* a_pRect) {
    // Starts inside out so that the first rectangle sets both corners: (0.2, 0.3)-(0.5, 0.6)
    // lowers the minimum from 1 and raises the maximum from 0.
    SRect total{1.0f, 1.0f, 0.0f, 0.0f};
    auto unite = [&total](CObject2dBase* p) {
        SRect rect;
        p->GetRect(&rect);
        if (rect.m_fMinX < total.m_fMinX) total.m_fMinX = rect.m_fMinX;
        if (rect.m_fMinY < total.m_fMinY) total.m_fMinY = rect.m_fMinY;
        if (rect.m_fMaxX > total.m_fMaxX) total.m_fMaxX = rect.m_fMaxX;
        if (rect.m_fMaxY > total.m_fMaxY) total.m_fMaxY = rect.m_fMaxY;
    };
    if (m_pButtons) m_pButtons->ForEach(unite);
    if (m_pOthers) m_pOthers->ForEach(unite);
    *a_pRect = total;
}

void CContainer2d::Scale(float a_fX, float a_fY) {
    auto scale = [a_fX, a_fY](CObject2dBase* p) { p->Scale(a_fX, a_fY); };
    if (m_pButtons) m_pButtons->ForEach(scale);
    if (m_pOthers) m_pOthers->ForEach(scale);
}

bool CContainer2d::Draw(CKTimer* a_pFrame) {
    if (!IsVisible()) return false;
    // The hidden case returns before this push, so each push is matched by the pop below.
    Kit2dPush();
    if (m_pOthers) m_pOthers->Draw(a_pFrame);
    if (m_pButtons) m_pButtons->Draw(a_pFrame);
    Kit2dPop();
    return true;
}

void CContainer2d::SetName(const char* a_szName) {
    if (!a_szName) return;
    // Copied before the old name is freed: a_szName may be m_szName itself, and a failed
    // allocation keeps the old name.
    char* szCopy = CopyName(a_szName, std::strlen(a_szName));
    if (!szCopy) return;
    MemFree(m_szName);
    m_szName = szCopy;
}

bool CContainer2d::SelectButtonAt(uint32_t a_ui32Index) {
    // A missing scene or a null from GetAt passes through the cast as null, so one test covers
    // these and an object that is no button.
    CButton2dBase* pButton = dynamic_cast<CButton2dBase*>(m_pButtons ? m_pButtons->GetAt(a_ui32Index) : nullptr);
    if (!pButton) return false;
    pButton->Select();
    return true;
}

int32_t CContainer2d::Add(CObject2dBase* a_pObject) {
    if (!a_pObject) return -1;
    if (a_pObject->m_ui8Kind != KIND_BUTTON) return m_pOthers ? m_pOthers->Append(a_pObject) : -1;
    const int32_t i32Index = m_pButtons ? m_pButtons->Append(a_pObject) : -1;
    // Selected only once it is in the scene. An object of button kind that fails the cast stays
    // added, unselected, and its index is still returned.
    if (i32Index >= 0)
        if (CButton2dBase* pButton = dynamic_cast<CButton2dBase*>(a_pObject)) pButton->Select();
    return i32Index;
}

CObject2dBase* CContainer2d::Remove(CObject2dBase* a_pObject) {
    if (!a_pObject) return nullptr;
    // The kind must be the same as when the object was added, or the wrong scene is searched.
    CScene2d* pScene = a_pObject->m_ui8Kind == KIND_BUTTON ? m_pButtons : m_pOthers;
    return pScene ? pScene->Remove(a_pObject) : nullptr;
}

CObject2dBase* CContainer2d::RemoveButtonAt(uint32_t a_ui32Index) {
    return m_pButtons ? m_pButtons->Remove(m_pButtons->GetAt(a_ui32Index)) : nullptr;
}

CObject2dBase* CContainer2d::RemoveOtherAt(uint32_t a_ui32Index) {
    return m_pOthers ? m_pOthers->Remove(m_pOthers->GetAt(a_ui32Index)) : nullptr;
}

bool CContainer2d::MoveButtonUp(CObject2dBase* a_pObject) { return m_pButtons && m_pButtons->MoveUp(a_pObject); }

bool CContainer2d::MoveButtonDown(CObject2dBase* a_pObject) { return m_pButtons && m_pButtons->MoveDown(a_pObject); }

bool CContainer2d::MoveOtherToFront(CObject2dBase* a_pObject) {
    bool bMoved = false;
    // The ends are tested before each step, and a refused step ends the loop too; the answer is
    // true if at least one step succeeded.
    while (m_pOthers && a_pObject != m_pOthers->m_pFirst && a_pObject != m_pOthers->m_pLast &&
           m_pOthers->MoveUp(a_pObject))
        bMoved = true;
    return bMoved;
}

bool CContainer2d::MoveOtherToBack(CObject2dBase* a_pObject) {
    bool bMoved = false;
    while (m_pOthers && a_pObject != m_pOthers->m_pLast && a_pObject != m_pOthers->m_pFirst &&
           m_pOthers->MoveDown(a_pObject))
        bMoved = true;
    return bMoved;
}

bool CContainer2d::MoveOtherUp(CObject2dBase* a_pObject) { return m_pOthers && m_pOthers->MoveUp(a_pObject); }

bool CContainer2d::MoveOtherDown(CObject2dBase* a_pObject) { return m_pOthers && m_pOthers->MoveDown(a_pObject); }

bool CContainer2d::SelectPrevious() { return MoveSelection(false); }

bool CContainer2d::SelectNext() { return MoveSelection(true); }

bool CContainer2d::MoveSelection(bool a_bForward) {
    CObject2dBase* pSelected = FindSelectedButton(nullptr);
    if (!pSelected) return false;
    // m_pButtons cannot be null here, since FindSelectedButton found an object in it. This is
    // where a wrapped search comes in again: the first button going forward, the last going back.
    CObject2dBase* pStart = a_bForward ? m_pButtons->m_pFirst : m_pButtons->m_pLast;
    auto step = [a_bForward](CObject2dBase* p) { return a_bForward ? p->m_pNext : p->m_pPrevious; };
    CObject2dBase* pCandidate = step(pSelected);
    if (!pCandidate && !m_bWrap) return false;
    // With A, B, C and D, D selected, A hidden and wrapping on, SelectNext runs off the end, comes
    // in at A, skips it in the loop below and selects B.
    if (!pCandidate) pCandidate = pStart;
    // Each button is looked at once at most, whatever the links say.
    for (uint32_t ui32Left = m_pButtons->m_ui32Count; pCandidate && !pCandidate->IsVisible(); --ui32Left) {
        CObject2dBase* pNext = step(pCandidate);
        // Meeting the selection again means that the buttons passed on the way were all hidden.
        if (pNext == pSelected || ui32Left == 0) return false;
        if (!pNext && !m_bWrap) return false;
        pCandidate = pNext ? pNext : pStart;
    }
    CButton2dBase* pButton = dynamic_cast<CButton2dBase*>(pCandidate);
    if (!pButton) return false;
    pButton->Select();
    return true;
}

void CContainer2d::HideButtons() {
    if (m_pButtons) m_pButtons->HideAll();
}

void CContainer2d::HideOthers() {
    if (m_pOthers) m_pOthers->HideAll();
}

void CContainer2d::HideAll() {
    HideButtons();
    HideOthers();
}

void CContainer2d::ShowButtons() {
    if (m_pButtons) m_pButtons->ShowAll();
}

void CContainer2d::ShowOthers() {
    if (m_pOthers) m_pOthers->ShowAll();
}

void CContainer2d::ShowAll() {
    ShowButtons();
    ShowOthers();
}

CObject2dBase* CContainer2d::FindSelectedButton(int32_t* a_pi32Index) {
    if (a_pi32Index) *a_pi32Index = -1;
    if (!m_pButtons) return nullptr;
    CObject2dBase* pFound = nullptr;
    int32_t i32Index = 0;
    // The callback cannot stop ForEach, so calls after the first match return at once. The index
    // grows only for buttons before the match: if the third is selected, it ends at 2.
    m_pButtons->ForEach([&](CObject2dBase* p) {
        if (pFound) return;
        if (p->IsSelected())
            pFound = p;
        else
            ++i32Index;
    });
    if (pFound && a_pi32Index) *a_pi32Index = i32Index;
    return pFound;
}
