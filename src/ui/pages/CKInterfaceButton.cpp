#include "ui/pages/CKInterfaceButton.h"

#include <cmath>
#include <limits>

#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"
#include "devices/video/CKVideo.h"
#include "devices/video/CKVideoSegment.h"
#include "graphics/GraphicsLoadErrors.h"
#include "graphics/postfx/FxDataColour.h"
#include "graphics/textures/TextureNames.h"
#include "platform/kit/KitTexture.h"
#include "ui/2d/CObject2dBase.h"
#include "ui/pages/CKMenuBase.h"
#include "ui/pages/PageReferences.h"

K_REGISTER_CLASS(CKInterfaceButton);

namespace {

constexpr const char* kButtonRecord = "interface button";

// A list count the stream can hold at a_ui32EntrySize bytes or more per entry and the
// bound allows; otherwise the record is refused.
bool ReadButtonListCount(CKStream* a_pStream, const char* a_szList, uint32_t a_ui32EntrySize, uint32_t* a_pCount,
                         bool* a_pRefused) {
    const uint32_t ui32Count = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return false;
    if (ui32Count > CKInterfaceButton::kMaxListEntries || !a_pStream->CheckCount(ui32Count, a_ui32EntrySize)) {
        RefuseRecord(a_pStream, kButtonRecord, "its %s list claims %u entries", a_szList, ui32Count);
        *a_pRefused = true;
        return false;
    }
    *a_pCount = ui32Count;
    return true;
}

template <class T>
bool AllocateButtonList(CKArray<T>& a_rList, uint32_t a_ui32Count) {
    if (a_ui32Count == 0) return true;
    return a_rList.Allocate(a_ui32Count) && a_rList.SetCount(a_ui32Count);
}

// The alpha byte of a colour scaled by the transparency, as the objects take it.
void PackColour(const CColor& a_Colour, float a_fAlpha, uint8_t a_aui8Out[4]) {
    a_aui8Out[0] = a_Colour.r;
    a_aui8Out[1] = a_Colour.g;
    a_aui8Out[2] = a_Colour.b;
    a_aui8Out[3] = static_cast<uint8_t>(a_fAlpha * static_cast<float>(a_Colour.a));
}

}  // namespace

CKInterfaceButton::CKInterfaceButton() = default;

CKInterfaceButton::~CKInterfaceButton() { FreeStateRecords(); }

template <class F>
void CKInterfaceButton::ForEachObject(F a_Do) {
    if (m_pLabel) a_Do(m_pLabel);
    for (CObject2dBase* pPart : m_apParts)
        if (pPart) a_Do(pPart);
}

// ------------------------------------------------------------------ loading

bool CKInterfaceButton::LoadStateRecord(CKStream* a_pStream, int a_iKind, CKButtonStateRecord* a_pRecord,
                                        bool* a_pRefused) {
    CKStream& s = *a_pStream;
    a_pRecord->m_LabelColour = ReadFxColour(a_pStream);
    a_pRecord->m_pLabelText = ReadPageReference<CKObject>(a_pStream);
    for (auto& afSize : a_pRecord->m_afPartSize) s.ReadF32s(afSize, 2);
    s.ReadBytes(a_pRecord->m_aui8PartBlend, 3);
    for (CColor& rColour : a_pRecord->m_aPartColours) rColour = ReadFxColour(a_pStream);
    for (int i = kPartCount - 1; i >= 0 && !s.HasReadError(); --i)
        a_pRecord->m_apPictures[i] = ReadTextureReference(a_pStream);
    if (s.HasReadError()) return false;

    // Game-structure objects are only in the records that can name them.
    const bool bWithStructure = a_iKind == 0 || a_iKind == 1 || a_iKind == 7;
    uint32_t ui32Count = 0;
    if (bWithStructure) {
        if (!ReadButtonListCount(a_pStream, "spawn-point", 4, &ui32Count, a_pRefused) ||
            !AllocateButtonList(a_pRecord->m_SpawnPoints, ui32Count))
            return false;
        for (uint32_t i = ui32Count; i-- > 0 && !s.HasReadError();)
            a_pRecord->m_SpawnPoints[i] = ReadPageReference<CKObject>(a_pStream);
    }
    if (!ReadButtonListCount(a_pStream, "next-menu", 1, &ui32Count, a_pRefused) ||
        !AllocateButtonList(a_pRecord->m_NextMenus, ui32Count))
        return false;
    for (uint32_t i = ui32Count; i-- > 0 && !s.HasReadError();) a_pRecord->m_NextMenus[i] = s.ReadU8();
    if (!ReadButtonListCount(a_pStream, "video", bWithStructure ? 8 : 4, &ui32Count, a_pRefused) ||
        !AllocateButtonList(a_pRecord->m_Videos, ui32Count))
        return false;
    for (uint32_t i = ui32Count; i-- > 0 && !s.HasReadError();) {
        CKButtonStateRecord::SVideo& rVideo = a_pRecord->m_Videos[i];
        rVideo.m_pVideo = bWithStructure ? ReadPageReference<CKVideo>(a_pStream) : nullptr;
        rVideo.m_pSegment = ReadPageReference<CKVideoSegment>(a_pStream);
    }
    if (!ReadButtonListCount(a_pStream, "text", 8, &ui32Count, a_pRefused) ||
        !AllocateButtonList(a_pRecord->m_Texts, ui32Count))
        return false;
    for (uint32_t i = ui32Count; i-- > 0 && !s.HasReadError();) {
        a_pRecord->m_Texts[i].m_pTextObject = ReadPageReference<CObject2dBase>(a_pStream);
        a_pRecord->m_Texts[i].m_pText = ReadPageReference<CKObject>(a_pStream);
    }
    // A picture entry is a reference and a name of two bytes at least.
    if (!ReadButtonListCount(a_pStream, "picture", 6, &ui32Count, a_pRefused) ||
        !AllocateButtonList(a_pRecord->m_Pictures, ui32Count))
        return false;
    for (uint32_t i = ui32Count; i-- > 0;) a_pRecord->m_Pictures[i] = {nullptr, nullptr};
    for (uint32_t i = ui32Count; i-- > 0 && !s.HasReadError();) {
        a_pRecord->m_Pictures[i].m_pObject = ReadPageReference<CObject2dBase>(a_pStream);
        a_pRecord->m_Pictures[i].m_pPicture = ReadTextureReference(a_pStream);
    }
    a_pRecord->m_pBurst = ReadPageReference<CKObject>(a_pStream);
    return !s.HasReadError();
}

int CKInterfaceButton::Load(CKStream* a_pStream, int a_iKind) {
    FreeStateRecords();
    // A refused button record leaves the widget's part as it was, too.
    struct SWidgetPart {
        uint8_t m_aui8Neighbours[4];
        uint8_t m_ui8Flags;
        CKMenuBase* m_pOwner;
        float m_fPressDuration;
        CFlashHotSpot* m_pHotSpot;
    } saved{{m_aui8Neighbours[0], m_aui8Neighbours[1], m_aui8Neighbours[2], m_aui8Neighbours[3]},
            m_ui8Flags,
            m_pOwner,
            m_fPressDuration,
            m_pHotSpot};
    CKInterfaceWidget::Load(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return 1;
    CKStream& s = *a_pStream;
    const float fScaleRate = s.ReadF32();
    const uint8_t ui8Shortcut = s.ReadU8();
    bool bIntact = !s.HasReadError(), bRefused = false;
    for (int i = kStateCount - 1; i >= 0 && bIntact; --i)
        bIntact = LoadStateRecord(a_pStream, a_iKind, &m_aStates[i], &bRefused);
    const float fReadyDelay = s.ReadF32();
    CObject2dBase* pLabel = ReadPageReference<CObject2dBase>(a_pStream);
    CObject2dBase* apParts[kPartCount];
    for (CObject2dBase*& rPart : apParts) rPart = ReadPageReference<CObject2dBase>(a_pStream);
    CKObject* pSounds = ReadPageReference<CKObject>(a_pStream);
    if (!bIntact || s.HasReadError()) {
        // A refused list has said why already.
        if (!bRefused) RefuseRecord(a_pStream, kButtonRecord, "short read or a reference of the wrong kind");
        FreeStateRecords();
        for (int i = 0; i < 4; ++i) m_aui8Neighbours[i] = saved.m_aui8Neighbours[i];
        m_ui8Flags = saved.m_ui8Flags;
        m_pOwner = saved.m_pOwner;
        m_fPressDuration = saved.m_fPressDuration;
        m_pHotSpot = saved.m_pHotSpot;
        return 1;
    }
    m_fScaleRate = fScaleRate;
    m_ui8Shortcut = ui8Shortcut;
    m_fReadyDelay = fReadyDelay;
    m_pLabel = pLabel;
    for (int i = 0; i < kPartCount; ++i) m_apParts[i] = apParts[i];
    m_pSounds = pSounds;
    return 1;
}

void CKInterfaceButton::FreeStateRecords() {
    for (CKButtonStateRecord& rState : m_aStates) {
        for (KitTexture*& rPicture : rState.m_apPictures) {
            if (rPicture) KitTextureDestroy(rPicture);
            rPicture = nullptr;
        }
        for (CKButtonStateRecord::SPicture& rPicture : rState.m_Pictures)
            if (rPicture.m_pPicture) KitTextureDestroy(rPicture.m_pPicture);
        FreePtrArray(rState.m_SpawnPoints);
        FreeArrayStorage(rState.m_NextMenus);
        FreeArrayStorage(rState.m_Videos);
        FreeArrayStorage(rState.m_Texts);
        FreeArrayStorage(rState.m_Pictures);
        rState.m_NextMenus.m_ui32Count = rState.m_Videos.m_ui32Count = 0;
        rState.m_Texts.m_ui32Count = rState.m_Pictures.m_ui32Count = 0;
        rState.m_pLabelText = nullptr;
        rState.m_pBurst = nullptr;
    }
}

void CKInterfaceButton::Release() {
    FreeStateRecords();
    CKInterfaceWidget::Release();
}

int CKInterfaceButton::Notify(int a_iCode) {
    ForEachObject([a_iCode](CObject2dBase* a_pObject) { a_pObject->Notify(a_iCode); });
    if (m_pSounds) m_pSounds->Notify(a_iCode);
    for (CKButtonStateRecord& rState : m_aStates) {
        if (rState.m_pLabelText) rState.m_pLabelText->Notify(a_iCode);
        if (rState.m_pBurst) rState.m_pBurst->Notify(a_iCode);
        for (CKObject* pSpawn : rState.m_SpawnPoints)
            if (pSpawn) pSpawn->Notify(a_iCode);
        for (const CKButtonStateRecord::SVideo& rVideo : rState.m_Videos) {
            if (rVideo.m_pVideo) rVideo.m_pVideo->Notify(a_iCode);
            if (rVideo.m_pSegment) rVideo.m_pSegment->Notify(a_iCode);
        }
        for (const CKButtonStateRecord::SText& rText : rState.m_Texts) {
            if (rText.m_pTextObject) rText.m_pTextObject->Notify(a_iCode);
            if (rText.m_pText) rText.m_pText->Notify(a_iCode);
        }
        for (const CKButtonStateRecord::SPicture& rPicture : rState.m_Pictures)
            if (rPicture.m_pObject) rPicture.m_pObject->Notify(a_iCode);
    }
    return 1;
}

// ------------------------------------------------------------------ life on the page

void CKInterfaceButton::Open(bool a_bSelected) {
    m_ui8State = kNoState;
    if (m_pOwner) m_pOwner->InitWidget(this);
    m_ui8ButtonFlags &= uint8_t(~BUTTON_NO_ACTIONS);
    CKInterfaceWidget::Open(a_bSelected);
    m_ui8ButtonFlags &= uint8_t(~BUTTON_FIXED_LABEL);
    Show();
    m_fReadyTimer = m_fReadyDelay;
    for (int i = 0; i < kPartCount; ++i)
        for (CLinearApproach* pSize : {&m_aPartWidth[i], &m_aPartHeight[i]}) *pSize = {0.0f, m_fScaleRate, 0.0f};
    SetDisplayState(a_bSelected ? STATE_SELECTED : STATE_NORMAL);
}

void CKInterfaceButton::Close() {
    CKInterfaceWidget::Close();
    ForEachObject([](CObject2dBase* a_pObject) { a_pObject->Hide(); });
    for (CKButtonStateRecord& rState : m_aStates)
        for (const CKButtonStateRecord::SVideo& rVideo : rState.m_Videos)
            if (rVideo.m_pVideo) rVideo.m_pVideo->Stop();
}

void CKInterfaceButton::Update(CKTimer* a_pFrame) {
    CKInterfaceWidget::Update(a_pFrame);
    if (!(m_ui8Flags & FLAG_ANIMATING) && !(m_fReadyTimer > 0.0f)) return;
    m_ui8Flags &= uint8_t(~FLAG_ANIMATING);
    const float fDt = FrameTime(a_pFrame);
    // Sizes hold still while the ready delay runs.
    bool bMoving = false;
    for (int i = 0; i < kPartCount; ++i) {
        for (CLinearApproach* pSize : {&m_aPartWidth[i], &m_aPartHeight[i]}) {
            if (!(m_fReadyTimer > 0.0f)) pSize->Update(fDt);
            bMoving |= pSize->m_fValue != pSize->m_fTarget;
        }
    }
    if (bMoving || m_fReadyTimer > 0.0f) m_ui8Flags |= FLAG_ANIMATING;
    m_Alpha.Update(fDt);
    if (IsShown()) ApplyAlpha(false);
    if (m_fReadyTimer > 0.0f) m_fReadyTimer -= fDt;
}

void CKInterfaceButton::SetPosition(float a_fX, float a_fY) {
    CKInterfaceWidget::SetPosition(a_fX, a_fY);
    ForEachObject([this, a_fX, a_fY](CObject2dBase* a_pObject) { SetObjectOffset(a_pObject, a_fX, a_fY); });
}

void CKInterfaceButton::ApplyAlpha(bool a_bUseNormalState) {
    // While Open runs the state is still unset: the normal state's colours stand in.
    const uint8_t ui8State = a_bUseNormalState || m_ui8State >= kStateCount ? uint8_t(STATE_NORMAL) : m_ui8State;
    const CKButtonStateRecord& rState = m_aStates[ui8State];
    const float fAlpha = m_Alpha.m_fValue;
    uint8_t aui8Colour[4];
    if (m_pLabel) {
        PackColour(rState.m_LabelColour, fAlpha, aui8Colour);
        m_pLabel->SetPackedColour(aui8Colour);
    }
    for (int i = 0; i < kPartCount; ++i) {
        if (!m_apParts[i]) continue;
        PackColour(rState.m_aPartColours[i], fAlpha, aui8Colour);
        m_apParts[i]->SetPackedColour(aui8Colour);
    }
    if (m_Alpha.m_fValue != m_Alpha.m_fTarget) m_ui8Flags |= FLAG_ANIMATING;
    if (fAlpha != 0.0f)
        Show();
    else
        Hide();
}

void CKInterfaceButton::Show() {
    CKInterfaceWidget::Show();
    ForEachObject([](CObject2dBase* a_pObject) { a_pObject->Show(); });
}

void CKInterfaceButton::Hide() {
    CKInterfaceWidget::Hide();
    ForEachObject([](CObject2dBase* a_pObject) { a_pObject->Hide(); });
}

void CKInterfaceButton::OnNextMenu() {
    m_ui8Flags |= FLAG_ANIMATING;
    m_fReadyTimer = m_fReadyDelay;
    for (int i = 0; i < kPartCount; ++i) m_aPartWidth[i].m_fTarget = m_aPartHeight[i].m_fTarget = 0.0f;
}

void CKInterfaceButton::Render(CKTimer* a_pFrame) {
    for (int i = kPartCount - 1; i >= 0; --i)
        if (m_apParts[i]) m_apParts[i]->Draw(a_pFrame);
    if (m_pLabel) m_pLabel->Draw(a_pFrame);
}

// ------------------------------------------------------------------ states

void CKInterfaceButton::SetState(uint8_t a_ui8Request) {
    const bool bDisabled = IsDisabled();
    switch (a_ui8Request) {
        case CKMenuBase::REQUEST_DESELECT:
            SetDisplayState(bDisabled ? STATE_DISABLED : STATE_NORMAL);
            break;
        case CKMenuBase::REQUEST_PRESS:
            SetDisplayState(bDisabled ? STATE_DISABLED_SELECTED : STATE_PRESSED);
            break;
        case CKMenuBase::REQUEST_SELECT:
            SetDisplayState(bDisabled ? STATE_DISABLED_SELECTED : STATE_SELECTED);
            break;
        default:
            break;
    }
}

void CKInterfaceButton::SetDisabled(bool a_bDisabled) {
    if (IsDisabled() == a_bDisabled) return;
    CKInterfaceWidget::SetDisabled(a_bDisabled);
    switch (m_ui8State) {
        case STATE_NORMAL:
        case STATE_DISABLED:
            SetDisplayState(a_bDisabled ? STATE_DISABLED : STATE_NORMAL);
            break;
        case STATE_SELECTED:
        case STATE_DISABLED_SELECTED:
            SetDisplayState(a_bDisabled ? STATE_DISABLED_SELECTED : STATE_SELECTED);
            break;
        case STATE_PRESSED:
            SetDisplayState(a_bDisabled ? STATE_DISABLED_SELECTED : STATE_PRESSED);
            break;
        default:  // not opened yet
            break;
    }
}

void CKInterfaceButton::SetDisplayState(uint8_t a_ui8State) {
    if (a_ui8State == m_ui8State || a_ui8State >= kStateCount) return;
    const uint8_t ui8Previous = m_ui8State;
    m_ui8State = a_ui8State;
    m_ui8Flags |= FLAG_ANIMATING;
    const CKButtonStateRecord& rState = m_aStates[a_ui8State];

    // Every size arrives together with part 1's width.
    const float fReference = rState.m_afPartSize[1][0] - m_aPartWidth[1].m_fTarget;
    for (int i = 0; i < kPartCount; ++i) {
        for (int iAxis = 0; iAxis < 2; ++iAxis) {
            CLinearApproach& rSize = iAxis == 0 ? m_aPartWidth[i] : m_aPartHeight[i];
            const float fTarget = rState.m_afPartSize[i][iAxis];
            if (i == 1 && iAxis == 0)
                rSize.m_fSpeed = m_fScaleRate;
            else
                rSize.m_fSpeed = fReference == 0.0f
                                     ? m_fScaleRate
                                     : m_fScaleRate * std::fabs((fTarget - rSize.m_fTarget) / fReference);
            rSize.m_fTarget = fTarget;
        }
    }
    uint8_t aui8Colour[4];
    if (m_pLabel) {
        PackColour(rState.m_LabelColour, 1.0f, aui8Colour);
        m_pLabel->SetPackedColour(aui8Colour);
    }
    for (int i = kPartCount - 1; i >= 0; --i) {
        if (!m_apParts[i]) continue;
        PackColour(rState.m_aPartColours[i], 1.0f, aui8Colour);
        m_apParts[i]->SetPackedColour(aui8Colour);
    }

    // A hold button completes its press when it leaves the pressed state.
    if (!IsHold()) {
        RunStateActions(a_ui8State);
    } else if (a_ui8State != STATE_PRESSED) {
        if (ui8Previous == STATE_PRESSED) RunStateActions(STATE_PRESSED);
        RunStateActions(a_ui8State);
    }
}

void CKInterfaceButton::RunStateActions(uint8_t a_ui8State) {
    if ((m_ui8ButtonFlags & BUTTON_NO_ACTIONS) || a_ui8State >= kStateCount) return;
    const CKButtonStateRecord& rState = m_aStates[a_ui8State];
    // Only a button that has lived a frame moves the game: a state entered while the
    // page opens changes no page.
    if (!IsLive() || !m_pOwner) return;
    CKMenuGameManagerInterface* pGame = m_pOwner->GetGameManager();
    for (uint32_t i = rState.m_NextMenus.Count(); i-- > 0;) {
        const uint8_t ui8Menu = rState.m_NextMenus[i];
        m_pOwner->SetNextMenu(pGame ? pGame->MapMenuId(ui8Menu) : ui8Menu);
    }
}

bool CKInterfaceButton::GetButtonRect(float a_afMin[2], float a_afMax[2]) {
    constexpr float kHuge = std::numeric_limits<float>::max();
    a_afMin[0] = a_afMin[1] = kHuge;
    a_afMax[0] = a_afMax[1] = -kHuge;
    bool bAny = false;
    ForEachObject([&](CObject2dBase* a_pObject) {
        if (!a_pObject->IsVisible()) return;
        CObject2dBase::SRect rect;
        a_pObject->GetRect(&rect);
        a_afMin[0] = std::fmin(a_afMin[0], rect.m_fMinX);
        a_afMin[1] = std::fmin(a_afMin[1], rect.m_fMinY);
        a_afMax[0] = std::fmax(a_afMax[0], rect.m_fMaxX);
        a_afMax[1] = std::fmax(a_afMax[1], rect.m_fMaxY);
        bAny = true;
    });
    return bAny;
}
