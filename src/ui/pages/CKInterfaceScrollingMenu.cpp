/*
 * Runs a row or column of child widgets seen through a window of limited length, with an arrow at
 * each end that scrolls it by one item. The focus is either on an item (m_i32Hovered) or on an
 * arrow (m_i32FocusArrow), and moves through SetState and the owner's frame direction read in
 * Update. A pressed arrow goes from SetArrowState through ScrollByArrow to ScrollTo, which sets
 * the window, shows or hides the arrows and calls LayoutItems. Animated changes set targets and
 * raise FLAG_ANIMATING; Update then moves the values and goes idle once nothing raises the flag
 * again. Load fills the records and items that Open needs.
 */
#include "ui/pages/CKInterfaceScrollingMenu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CVector3.h"
#include "core/objects/CKClassRegistry.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "gameplay/interfaces/CKParticlesNodeInterface.h"
#include "graphics/postfx/FxDataColour.h"
#include "graphics/textures/TextureNames.h"
#include "platform/kit/textures/KitTexture.h"
#include "ui/2d/CBillboard2d.h"
#include "ui/pages/CKInterfaceButton.h"
#include "ui/pages/CKInterfaceButtonDouble.h"
#include "ui/pages/CKMenuBase.h"

K_REGISTER_CLASS(CKInterfaceScrollingMenu);

namespace {

constexpr const char* kMenuRecord = "interface scrolling menu";

// Limits an index to 0 .. count - 1, and gives 0 for an empty list. The value comes in as 64 bits
// so that a caller's sum of first index and window length cannot overflow before it is limited.
int32_t ClampIndex(int64_t a_i64Value, int32_t a_i32Count) {
    const int64_t i64Last = a_i32Count > 0 ? a_i32Count - 1 : 0;
    return static_cast<int32_t>(std::clamp<int64_t>(a_i64Value, 0, i64Last));
}

// Each pointer is cleared after its picture is destroyed, so a second pass over the same records
// destroys nothing twice.
void DestroyPictures(CKScrollArrowRecord* a_pRecords, int a_iCount) {
    for (int s = 0; s < a_iCount; ++s) {
        for (KitTexture*& rPicture : a_pRecords[s].m_apPictures) {
            if (rPicture) KitTextureDestroy(rPicture);
            rPicture = nullptr;
        }
    }
}

// The reads follow the stream's order and must not be rearranged. On a read error the record may
// already hold a picture, so the caller has to pass it to DestroyPictures.
bool ReadArrowRecord(CKStream* a_pStream, CKScrollArrowRecord* a_pRecord) {
    CKStream& s = *a_pStream;
    for (auto& afSize : a_pRecord->m_afSize) s.ReadF32s(afSize, 2);
    s.ReadBytes(a_pRecord->m_aui8Blend, 2);
    for (CColor& rColour : a_pRecord->m_aColours) rColour = ReadFxColour(a_pStream);
    for (int k = 0; k < 2 && !s.HasReadError(); ++k) a_pRecord->m_apPictures[k] = ReadTextureReference(a_pStream);
    a_pRecord->m_pBurst = StreamReadRef<CKObject>(a_pStream);
    return !s.HasReadError();
}

// The rate of a size that arrives together with a reference size moving by a_fReference.
float TogetherRate(float a_fRate, float a_fFrom, float a_fTo, float a_fReference) {
    // The time taken is distance over rate, so the rate is scaled by the ratio of the two
    // distances. With a base rate of 100, a reference moving by 20 and a size going from 40 to 50,
    // the rate is 100 * 10 / 20 = 50, and both take 0.2. A reference that does not move would
    // divide by zero, so the base rate is used as it is.
    return a_fReference == 0.0f ? a_fRate : a_fRate * std::fabs((a_fTo - a_fFrom) / a_fReference);
}

void ZeroRect(float a_afMin[2], float a_afMax[2]) { a_afMin[0] = a_afMin[1] = a_afMax[0] = a_afMax[1] = 0.0f; }

}  // namespace

CKInterfaceScrollingMenu::CKInterfaceScrollingMenu() = default;

// Covers a page destroyed without Release; after a Release the pointers are already null and this
// does nothing.
CKInterfaceScrollingMenu::~CKInterfaceScrollingMenu() { FreeArrowPictures(); }

void CKInterfaceScrollingMenu::FreeArrowPictures() { DestroyPictures(m_aArrowRecords, kArrowStateCount); }

// ------------------------------------------------------------------ loading

int CKInterfaceScrollingMenu::Load(CKStream* a_pStream, int a_iKind) {
    // Only kind 0 carries data for this class; for other kinds nothing is read from the stream.
    if (a_iKind != 0) return 1;
    // A refused record leaves the widget's part as it was, too.
    uint8_t aui8SavedNeighbours[4];
    std::memcpy(aui8SavedNeighbours, m_aui8Neighbours, sizeof(aui8SavedNeighbours));
    const uint8_t ui8SavedFlags = m_ui8Flags;
    CKMenuBase* const pSavedOwner = m_pOwner;
    const float fSavedPress = m_fPressDuration;
    CFlashHotSpot* const pSavedHotSpot = m_pHotSpot;
    CKInterfaceWidget::Load(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return 1;

    CKStream& s = *a_pStream;
    // From here on everything is read into locals and copied to the members only after the last
    // check, so a refusal cannot leave the page half loaded.
    CBillboard2d* apParts[kArrowPartCount];
    for (CBillboard2d*& rPart : apParts) rPart = StreamReadRef<CBillboard2d>(a_pStream);
    const int32_t i32Axis = s.ReadI32();
    const float fArrowBase = s.ReadF32();
    float afArrowOffset[2];
    s.ReadF32s(afArrowOffset, 2);
    const float fScaleRate = s.ReadF32();
    CKScrollArrowRecord aRecords[kArrowStateCount];
    for (int i = 0; i < kArrowStateCount && !s.HasReadError(); ++i) ReadArrowRecord(a_pStream, &aRecords[i]);
    CKSoundDictionaryID* pSounds = StreamReadRef<CKSoundDictionaryID>(a_pStream);
    const float fReadyDelay = s.ReadF32();

    // A refusal with its own reason; otherwise a marked stream is a short read.
    char szRefusal[96] = {};
    CKArray<CKInterfaceWidget*> items;
    const uint32_t ui32Count = s.ReadU32();
    // The count is checked before any memory is asked for, so a corrupt one cannot cause a huge
    // allocation.
    if (!s.HasReadError()) {
        if (ui32Count == 0)
            std::snprintf(szRefusal, sizeof(szRefusal), "it gives no item, and a menu needs one");
        else if (ui32Count > kMaxItems || !s.CheckCount(ui32Count, 4))
            std::snprintf(szRefusal, sizeof(szRefusal), "its item list claims %u entries", ui32Count);
        else if (!items.Allocate(ui32Count) || !items.SetCount(ui32Count))
            std::snprintf(szRefusal, sizeof(szRefusal), "no memory for its %u items", ui32Count);
    }
    // Stops at the first refusal or read error. A null reference is accepted and leaves an empty
    // slot, which is why the loops over m_apItems test each pointer.
    for (uint32_t i = 0; i < items.Count() && !szRefusal[0] && !s.HasReadError(); ++i) {
        CKObject* pItem = StreamReadRef<CKObject>(a_pStream);
        if (pItem && !pItem->IsKindOf(CKInterfaceWidget::kClassId))
            std::snprintf(szRefusal, sizeof(szRefusal), "its item %u is not a widget", i);
        else
            items[i] = static_cast<CKInterfaceWidget*>(pItem);
    }
    const float fAlphaRate = s.ReadF32();
    const float fScrollRate = s.ReadF32();
    const float fSpacing = s.ReadF32();
    const int32_t i32VisibleCount = s.ReadI32();
    // The number shown may be larger than the number of items, since ScrollTo limits the last
    // visible index. With 3 items and 5 shown, the window is 0 to 2.
    if (!szRefusal[0] && !s.HasReadError() && (i32VisibleCount < 1 || uint32_t(i32VisibleCount) > kMaxItems))
        std::snprintf(szRefusal, sizeof(szRefusal), "it shows %d items at once", i32VisibleCount);

    if (szRefusal[0] || s.HasReadError()) {
        RefuseRecord(a_pStream, kMenuRecord, "%s",
                     szRefusal[0] ? szRefusal : "short read or a reference of the wrong kind");
        // The pictures read so far are held only by the local records and would leak if they were
        // not destroyed before returning.
        DestroyPictures(aRecords, kArrowStateCount);
        std::memcpy(m_aui8Neighbours, aui8SavedNeighbours, sizeof(aui8SavedNeighbours));
        m_ui8Flags = ui8SavedFlags;
        m_pOwner = pSavedOwner;
        m_fPressDuration = fSavedPress;
        m_pHotSpot = pSavedHotSpot;
        return 1;
    }

    for (int i = 0; i < kArrowPartCount; ++i) m_apArrowParts[i] = apParts[i];
    m_i32Axis = i32Axis;
    m_i32FocusArrow = 0;
    m_fArrowBase = fArrowBase;
    m_afArrowOffset[0] = afArrowOffset[0];
    m_afArrowOffset[1] = afArrowOffset[1];
    m_fScaleRate = fScaleRate;
    // The pictures of an earlier load go first, because overwriting the records would lose the
    // only pointers to them.
    FreeArrowPictures();
    for (int i = 0; i < kArrowStateCount; ++i) m_aArrowRecords[i] = aRecords[i];
    m_pSounds = pSounds;
    m_fReadyDelay = fReadyDelay;
    MoveArrayStorage(m_apItems, items);
    m_fAlphaRate = fAlphaRate;
    m_Scroll.m_fSpeed = fScrollRate;
    m_fSpacing = fSpacing;
    m_i32VisibleCount = i32VisibleCount;
    // Only the first index is reset here; m_i32LastVisible gets its value when Open calls
    // ScrollTo.
    m_i32FirstVisible = 0;
    return 1;
}

int CKInterfaceScrollingMenu::AfterLoad(int) {
    m_i32Hovered = kNoItem;
    return 1;
}

// The page's own pictures and item list go before the base class releases its part.
void CKInterfaceScrollingMenu::Release() {
    FreeArrowPictures();
    FreePtrArray(m_apItems);
    CKInterfaceWidget::Release();
}

// ------------------------------------------------------------------ life on the page

void CKInterfaceScrollingMenu::Open(bool a_bSelected) {
    // The order below matters: the arrows are reset first, then the items are opened, and only
    // then is the window placed and an item hovered.
    m_i32Hovered = kNoItem;
    if (m_pOwner) m_pOwner->InitWidget(this);
    CKInterfaceWidget::Open(a_bSelected);
    m_ui8State = kNoState;
    m_fReadyTimer = m_fReadyDelay;
    for (int a = 0; a < 2; ++a) {
        // kNoState is no record index, so ApplyAlpha skips the arrow and the first real state
        // counts as a change in SetArrowState instead of returning early.
        m_aui8ArrowState[a] = kNoState;
        for (int i = 2 * a; i < 2 * a + 2; ++i) m_aArrowWidth[i] = m_aArrowHeight[i] = {0.0f, m_fScaleRate, 0.0f};
        HideArrow(a, false, false);
    }
    m_ui8State = 0;
    // Bursts queued while the arrows took their first looks stay unseen.
    for (const CKScrollArrowRecord& rRecord : m_aArrowRecords)
        if (auto* pNode = dynamic_cast<CKParticlesNodeInterface*>(rRecord.m_pBurst)) pNode->SetEmitting(false);
    for (CKInterfaceWidget* pItem : m_apItems) {
        if (!pItem) continue;
        pItem->SetReadyDelay(m_fReadyDelay);
        pItem->Open(false);
    }
    // ScrollTo comes first because LayoutItems needs both ends of the window. Its own layout pass
    // leaves the scroll value where it was, so the second pass puts the scroll position and the
    // alphas in place at once, without an opening slide.
    ScrollTo(m_i32FirstVisible);
    LayoutItems(false, true);
    HoverItem(m_i32FirstVisible);
    // Hovering alone does not make the page take steps; this request sets m_ui8Active, which
    // Update checks before it moves the focus.
    if (a_bSelected) SetState(CKMenuBase::REQUEST_SELECT);
}

void CKInterfaceScrollingMenu::Close() {
    CKInterfaceWidget::Close();
    for (CKInterfaceWidget* pItem : m_apItems)
        if (pItem) pItem->Close();
    Hide();
}

// The items are updated on each call, but the page's own animation runs only while FLAG_ANIMATING
// is set. Directions 1 and 3 lead towards the end of the list, 0 and 2 towards its start, and
// larger values mean no step.
void CKInterfaceScrollingMenu::Update(CKTimer* a_pFrame) {
    CKInterfaceWidget::Update(a_pFrame);
    const uint8_t ui8Direction = m_pOwner ? m_pOwner->GetFrameDirection() : CKMenuBase::kNone;
    if (m_ui8Active && ui8Direction < 4) {
        MoveFocus(ui8Direction == 1 || ui8Direction == 3);
        m_ui8Flags |= FLAG_ANIMATING;
    }
    for (CKInterfaceWidget* pItem : m_apItems)
        if (pItem) pItem->Update(a_pFrame);
    if (!(m_ui8Flags & FLAG_ANIMATING)) return;
    // Cleared before the work so that whatever is still moving below raises it again; if nothing
    // does, the next frame stops at the test above.
    m_ui8Flags &= uint8_t(~FLAG_ANIMATING);

    const float fDt = FrameTime(a_pFrame);
    if (m_fReadyTimer > 0.0f) {
        // The arrows hold their sizes while the ready delay runs.
        for (int i = 2 * m_i32FocusArrow; i < 2 * m_i32FocusArrow + 2; ++i)
            if (m_apArrowParts[i]) m_apArrowParts[i]->SetSize(m_aArrowWidth[i].m_fValue, m_aArrowHeight[i].m_fValue);
        // Keeps Update running until the delay is over, even if nothing else moves. Alpha and
        // scroll below do advance during the delay.
        m_ui8Flags |= FLAG_ANIMATING;
    } else {
        for (int i = 0; i < kArrowPartCount; ++i) {
            CLinearApproach& rWidth = m_aArrowWidth[i];
            CLinearApproach& rHeight = m_aArrowHeight[i];
            rWidth.Update(fDt);
            rHeight.Update(fDt);
            const bool bMoving = rWidth.m_fValue != rWidth.m_fTarget || rHeight.m_fValue != rHeight.m_fTarget;
            if (bMoving) m_ui8Flags |= FLAG_ANIMATING;
            CBillboard2d* pPart = m_apArrowParts[i];
            if (!pPart) continue;
            pPart->SetSize(rWidth.m_fValue, rHeight.m_fValue);
            // Hidden when it has arrived at nothing, not while it shrinks.
            if (!bMoving && rWidth.m_fValue == 0.0f && rHeight.m_fValue == 0.0f) pPart->Hide();
        }
    }
    m_Alpha.Update(fDt);
    ApplyAlpha(false);
    m_Scroll.Update(fDt);
    LayoutItems(true, false);
    // Counted down last, so the frame in which the delay runs out still holds the arrow sizes and
    // growth begins with the next one.
    if (m_fReadyTimer > 0.0f) m_fReadyTimer -= fDt;
}

void CKInterfaceScrollingMenu::SetPosition(float a_fX, float a_fY) {
    CKInterfaceWidget::SetPosition(a_fX, a_fY);
    SetArrowPosition(0);
    SetArrowPosition(1);
}

// An alpha of 0.5 on a record alpha of 255 gives 127, as the fraction is cut off. Arrows still at
// kNoState have no record to take a colour from and are left alone.
void CKInterfaceScrollingMenu::ApplyAlpha(bool) {
    // The alpha scales the colour of the arrow's state rather than the object's current
    // colour, so that repeated frames at a partial alpha do not fade the arrows further.
    const float fAlpha = m_Alpha.m_fValue;
    for (int a = 0; a < 2; ++a) {
        if (m_aui8ArrowState[a] >= kArrowStateCount) continue;
        const CKScrollArrowRecord& rRecord = m_aArrowRecords[m_aui8ArrowState[a]];
        for (int k = 0; k < 2; ++k) {
            CBillboard2d* pPart = m_apArrowParts[2 * a + k];
            if (!pPart) continue;
            const CColor& rColour = rRecord.m_aColours[k];
            const uint8_t aui8Colour[4] = {rColour.r, rColour.g, rColour.b,
                                           static_cast<uint8_t>(fAlpha * static_cast<float>(rColour.a))};
            pPart->SetPackedColor(aui8Colour);
        }
    }
    if (m_Alpha.m_fValue != m_Alpha.m_fTarget) m_ui8Flags |= FLAG_ANIMATING;
}

// Hide set the arrow sizes and targets to zero, so making the parts visible is not enough. The
// closing ScrollTo gives the needed arrows their targets back and lets Update hide the others.
void CKInterfaceScrollingMenu::Show() {
    CKInterfaceWidget::Show();
    ShowArrow(0, false);
    ShowArrow(1, false);
    for (CKInterfaceWidget* pItem : m_apItems)
        if (pItem) pItem->Show();
    ScrollTo(m_i32FirstVisible);
}

// The focus is kept where it is, so hiding the page does not select an item as a side effect.
void CKInterfaceScrollingMenu::Hide() {
    CKInterfaceWidget::Hide();
    HideArrow(0, false, true);
    HideArrow(1, false, true);
    for (CKInterfaceWidget* pItem : m_apItems)
        if (pItem) pItem->Hide();
}

// Answers with a neighbour only when the focus can go no further inside the page. While the arrow
// on that side is shown it is the outermost stop, otherwise the window's edge item is. With items
// 0 to 3 of 10 shown, direction 1 from item 3 gives kNoNeighbour because arrow 1 comes next; from
// arrow 1 it gives m_aui8Neighbours[1].
uint8_t CKInterfaceScrollingMenu::GetNeighbour(uint8_t a_ui8Direction) {
    if (a_ui8Direction > 3) return kNoNeighbour;
    const int iArrow = a_ui8Direction == 1 || a_ui8Direction == 3 ? 1 : 0;
    const int32_t i32Edge = iArrow == 1 ? m_i32LastVisible : m_i32FirstVisible;
    const bool bOutermost =
        IsArrowShown(iArrow) ? IsFocusOnArrow() && m_i32FocusArrow == iArrow : m_i32Hovered == i32Edge;
    return bOutermost ? m_aui8Neighbours[a_ui8Direction] : kNoNeighbour;
}

// Swaps each arrow between the enabled and disabled form of its state, keeping whether it is
// selected. A pressed arrow becomes disabled and selected, and enabling brings it back as
// selected, not pressed, so this cannot trigger a scroll.
void CKInterfaceScrollingMenu::SetDisabled(bool a_bDisabled) {
    if (IsDisabled() == a_bDisabled) return;
    CKInterfaceWidget::SetDisabled(a_bDisabled);
    for (int a = 0; a < 2; ++a) {
        switch (m_aui8ArrowState[a]) {
            case ARROW_NORMAL:
            case ARROW_DISABLED:
                SetArrowState(a, a_bDisabled ? ARROW_DISABLED : ARROW_NORMAL);
                break;
            case ARROW_SELECTED:
            case ARROW_DISABLED_SELECTED:
                SetArrowState(a, a_bDisabled ? ARROW_DISABLED_SELECTED : ARROW_SELECTED);
                break;
            case ARROW_PRESSED:
                SetArrowState(a, a_bDisabled ? ARROW_DISABLED_SELECTED : ARROW_PRESSED);
                break;
            default:  // still opening
                break;
        }
    }
    for (CKInterfaceWidget* pItem : m_apItems)
        if (pItem) pItem->SetDisabled(a_bDisabled);
}

// ------------------------------------------------------------------ focus

void CKInterfaceScrollingMenu::SetItemState(int32_t a_i32Index, uint8_t a_ui8Request) {
    if (CKInterfaceWidget* pItem = GetItem(a_i32Index)) pItem->SetState(a_ui8Request);
}

// Takes the focus from the old item or arrow and gives it to the new item. Hovering the current
// item again only repeats its select request. With kNoItem the old item is deselected and the
// arrows are not touched, which is what FocusArrow relies on.
void CKInterfaceScrollingMenu::HoverItem(int32_t a_i32Index) {
    const bool bOnArrow = IsFocusOnArrow();
    if (GetItem(m_i32Hovered) && m_i32Hovered != a_i32Index) SetItemState(m_i32Hovered, CKMenuBase::REQUEST_DESELECT);
    if (a_i32Index != kNoItem) {
        SetItemState(a_i32Index, CKMenuBase::REQUEST_SELECT);
        if (bOnArrow) SetArrowState(m_i32FocusArrow, NormalArrowState());
    }
    m_i32Hovered = a_i32Index;
}

// The arrow index is used unchecked and must be 0 or 1; Enter and MoveFocus both test IsArrowShown
// first. Clearing the hovered item before selecting the arrow keeps the two from being selected
// together.
void CKInterfaceScrollingMenu::FocusArrow(int a_iArrow) {
    m_ui8State = m_aui8ArrowState[a_iArrow];
    m_i32FocusArrow = a_iArrow;
    HoverItem(kNoItem);
    SetArrowState(a_iArrow, SelectedArrowState());
}

// Puts the focus on the side the page is entered from: REQUEST_NEXT arrives at the start (arrow
// 0), REQUEST_PREVIOUS at the end (arrow 1). Without an arrow on that side, the window's edge item
// takes the focus.
void CKInterfaceScrollingMenu::Enter(int a_iArrow) {
    m_ui8Active = 1;
    // The step that brought the page here must not move the focus again inside.
    if (m_pOwner) m_pOwner->SetFrameDirection(CKMenuBase::kNone);
    if (IsArrowShown(a_iArrow)) {
        if (IsFocusOnArrow() && m_i32FocusArrow != a_iArrow) SetArrowState(m_i32FocusArrow, NormalArrowState());
        FocusArrow(a_iArrow);
    } else {
        HoverItem(a_iArrow == 1 ? m_i32LastVisible : m_i32FirstVisible);
    }
    m_ui8Flags |= FLAG_ANIMATING;
}

// Moves one stop along the chain of arrow 0, visible items, arrow 1. With items 2 to 5 shown and
// item 5 hovered, a step to the end goes to arrow 1 if it is shown and otherwise does nothing; a
// step back from arrow 1 returns to item 5. Moving the focus does not scroll; that takes a press
// on an arrow.
void CKInterfaceScrollingMenu::MoveFocus(bool a_bTowardsEnd) {
    const int iNear = a_bTowardsEnd ? 1 : 0;
    const int32_t i32Edge = a_bTowardsEnd ? m_i32LastVisible : m_i32FirstVisible;
    if (!GetItem(m_i32Hovered)) {
        // From the arrow behind, the focus comes back to the window's far edge.
        if (IsFocusOnArrow() && m_i32FocusArrow != iNear)
            HoverItem(a_bTowardsEnd ? m_i32FirstVisible : m_i32LastVisible);
    } else if (m_i32Hovered == i32Edge) {
        if (IsArrowShown(iNear)) FocusArrow(iNear);
    } else {
        HoverItem(m_i32Hovered + (a_bTowardsEnd ? 1 : -1));
    }
}

// Passes a request on to whatever has the focus, arrow or item. Deselecting leaves m_i32Hovered
// and m_i32FocusArrow as they are, so a later select comes back to the same place.
void CKInterfaceScrollingMenu::SetState(uint8_t a_ui8Request) {
    switch (a_ui8Request) {
        case CKMenuBase::REQUEST_DESELECT:
            if (IsFocusOnArrow())
                SetArrowState(m_i32FocusArrow, NormalArrowState());
            else
                SetItemState(m_i32Hovered, CKMenuBase::REQUEST_DESELECT);
            m_ui8Active = 0;
            break;
        case CKMenuBase::REQUEST_PRESS:
            if (IsFocusOnArrow())
                SetArrowState(m_i32FocusArrow, IsDisabled() ? ARROW_DISABLED_SELECTED : ARROW_PRESSED);
            else
                SetItemState(m_i32Hovered, CKMenuBase::REQUEST_PRESS);
            break;
        case CKMenuBase::REQUEST_SELECT:
            m_ui8Active = 1;
            if (IsFocusOnArrow())
                SetArrowState(m_i32FocusArrow, SelectedArrowState());
            else if (!GetItem(m_i32Hovered))
                HoverItem(m_i32FirstVisible);
            else
                SetItemState(m_i32Hovered, CKMenuBase::REQUEST_SELECT);
            break;
        case CKMenuBase::REQUEST_PREVIOUS:
            Enter(1);
            break;
        case CKMenuBase::REQUEST_NEXT:
            Enter(0);
            break;
        default:
            break;
    }
}

// ------------------------------------------------------------------ arrows

bool CKInterfaceScrollingMenu::IsArrowShown(int a_iArrow) const {
    if (a_iArrow < 0 || a_iArrow > 1) return false;
    const int iMain = 2 * a_iArrow;
    const CBillboard2d* pMain = m_apArrowParts[iMain];
    // A target above zero counts before the arrow has grown, and visibility counts while it still
    // shrinks. A disappearing arrow therefore stays a stop for the focus until Update hides it.
    return pMain && (m_aArrowWidth[iMain].m_fTarget != 0.0f || m_aArrowHeight[iMain].m_fTarget != 0.0f ||
                     pMain->IsVisible());
}

// Gives an arrow the sizes, pictures, colours, sound and burst of a state. Entering the current
// state again does nothing, so sounds, bursts and the scroll of a press happen once per change.
void CKInterfaceScrollingMenu::SetArrowState(int a_iArrow, uint8_t a_ui8State) {
    if (a_iArrow < 0 || a_iArrow > 1 || a_ui8State >= kArrowStateCount) return;
    if (m_aui8ArrowState[a_iArrow] == a_ui8State) return;
    m_aui8ArrowState[a_iArrow] = a_ui8State;
    m_ui8Flags |= FLAG_ANIMATING;
    const CKScrollArrowRecord& rRecord = m_aArrowRecords[a_ui8State];

    // Every size arrives together with the main object's width, which keeps the base rate.
    const int iMain = 2 * a_iArrow;
    // Measured from the old target to the new one, and taken before the loop because its first
    // pass overwrites that target.
    const float fReference = rRecord.m_afSize[0][0] - m_aArrowWidth[iMain].m_fTarget;
    CLinearApproach* apSizes[4] = {&m_aArrowWidth[iMain], &m_aArrowHeight[iMain], &m_aArrowWidth[iMain + 1],
                                   &m_aArrowHeight[iMain + 1]};
    // The index splits into part (i / 2) and width or height (i % 2), matching the order of
    // apSizes.
    for (int i = 0; i < 4; ++i) {
        const float fTarget = rRecord.m_afSize[i / 2][i % 2];
        apSizes[i]->m_fSpeed =
            i == 0 ? m_fScaleRate : TogetherRate(m_fScaleRate, apSizes[i]->m_fTarget, fTarget, fReference);
        apSizes[i]->m_fTarget = fTarget;
    }
    for (int k = 0; k < 2; ++k) {
        CBillboard2d* pPart = m_apArrowParts[iMain + k];
        if (!pPart) continue;
        // A state without a picture keeps the one already on the part.
        if (rRecord.m_apPictures[k]) pPart->SetTexture(rRecord.m_apPictures[k]);
        // Set with the record's full alpha; FLAG_ANIMATING, raised above, brings Update to
        // ApplyAlpha, which applies the page's alpha to it.
        const CColor& rColour = rRecord.m_aColours[k];
        const uint8_t aui8Colour[4] = {rColour.r, rColour.g, rColour.b, rColour.a};
        pPart->SetPackedColor(aui8Colour);
        pPart->m_ui8BlendMode = rRecord.m_aui8Blend[k];
    }
    // The states entered while the page opens stay silent.
    if (IsLive() && a_ui8State >= ARROW_SELECTED) PlaySound(a_ui8State - ARROW_SELECTED);
    if (rRecord.m_pBurst) Burst(rRecord.m_pBurst);
    // Has to stay last. ScrollTo can call SetArrowState again for this same arrow, through
    // ShowArrow or HideArrow, and anything done afterwards would put the pressed look over the
    // newer one.
    if (a_ui8State == ARROW_PRESSED) ScrollByArrow();
}

// Arrow 1 moves the window one item towards the end, arrow 0 one towards the start. With 10 items,
// 4 shown and the window at 5 to 8, pressing arrow 1 gives 6 to 9; the arrow is then hidden and
// the focus falls to item 9.
void CKInterfaceScrollingMenu::ScrollByArrow() {
    if (!IsFocusOnArrow()) return;
    ScrollTo(m_i32FocusArrow == 1 ? m_i32FirstVisible + 1 : m_i32FirstVisible - 1);
}

// The number of waiting emission points is capped, so quick state changes cannot pile up bursts.
// At the cap no point is added, but the node is still set to emit.
void CKInterfaceScrollingMenu::Burst(CKObject* a_pNode) {
    auto* pNode = dynamic_cast<CKParticlesNodeInterface*>(a_pNode);
    if (!pNode) return;
    if (pNode->GetEmissionPointCount() < kMaxQueuedBursts) {
        const CVector3 origin{0.0f, 0.0f, 0.0f};
        pNode->AddEmissionPoint(&origin, &origin);
    }
    pNode->SetFlags(CKParticlesNodeInterface::kFlagBurst);
    pNode->SetEmitting(true);
}

void CKInterfaceScrollingMenu::PlaySound(uint32_t a_ui32Index) {
    if (!m_pSounds || !m_pSounds->m_ppSounds || a_ui32Index >= m_pSounds->m_ui32Count) return;
    CKSound* pSound = m_pSounds->m_ppSounds[a_ui32Index];
    if (!pSound) return;
    pSound->Set2D(true);
    pSound->Play(0.0f);
}

// Without animation the parts are only made visible and their size targets stay as they are. With
// it, the arrow also goes to its normal state and grows to that state's sizes.
void CKInterfaceScrollingMenu::ShowArrow(int a_iArrow, bool a_bAnimate) {
    if (a_iArrow < 0 || a_iArrow > 1) return;
    const int iMain = 2 * a_iArrow;
    if (!a_bAnimate) {
        for (int i = iMain; i < iMain + 2; ++i)
            if (m_apArrowParts[i]) m_apArrowParts[i]->Show();
        return;
    }
    SetArrowState(a_iArrow, NormalArrowState());
    const CKScrollArrowRecord& rRecord = m_aArrowRecords[m_aui8ArrowState[a_iArrow]];
    for (int k = 0; k < 2; ++k) {
        CBillboard2d* pPart = m_apArrowParts[iMain + k];
        if (!pPart) continue;
        pPart->Show();
        // Set here as well because SetArrowState returns early when the arrow already has this
        // state, and HideArrow may have left the targets at zero.
        m_aArrowWidth[iMain + k].m_fTarget = rRecord.m_afSize[k][0];
        m_aArrowHeight[iMain + k].m_fTarget = rRecord.m_afSize[k][1];
    }
    m_ui8Flags |= FLAG_ANIMATING;
}

// With animation only the targets drop to zero, and Update shrinks the parts and hides them on
// arrival. Without it the parts vanish at once.
void CKInterfaceScrollingMenu::HideArrow(int a_iArrow, bool a_bAnimate, bool a_bKeepFocus) {
    if (a_iArrow < 0 || a_iArrow > 1) return;
    if (!a_bKeepFocus && IsFocusOnArrow() && m_i32FocusArrow == a_iArrow) {
        // The focus falls back on the window's item next to the arrow.
        const int32_t i32Item = a_iArrow == 0 ? m_i32FirstVisible : m_i32LastVisible;
        SetItemState(i32Item, CKMenuBase::REQUEST_SELECT);
        // Comes before the targets are zeroed below, since entering a state sets them to the
        // record's sizes and would let the arrow grow again.
        SetArrowState(a_iArrow, NormalArrowState());
        m_i32Hovered = i32Item;
    }
    const int iMain = 2 * a_iArrow;
    for (int i = iMain; i < iMain + 2; ++i) {
        m_aArrowWidth[i].m_fTarget = m_aArrowHeight[i].m_fTarget = 0.0f;
        if (a_bAnimate) continue;
        m_aArrowWidth[i].m_fValue = m_aArrowHeight[i].m_fValue = 0.0f;
        if (!m_apArrowParts[i]) continue;
        m_apArrowParts[i]->SetSize(0.0f, 0.0f);
        m_apArrowParts[i]->Hide();
    }
    if (a_bAnimate) m_ui8Flags |= FLAG_ANIMATING;
}

// Both parts of an arrow share one place along the axis. With axis 0, a base of 10 and offsets of
// 30 and -30, the arrows sit at x - 40 and x + 20, so the base shifts their middle to x - 10.
// LayoutItems uses the same signs and must be kept in step.
void CKInterfaceScrollingMenu::SetArrowPosition(int a_iArrow) {
    if (a_iArrow < 0 || a_iArrow > 1) return;
    const float fDistance = m_afArrowOffset[a_iArrow] + m_fArrowBase;
    float fX = m_vPosition.x, fY = m_vPosition.y;
    if (m_i32Axis == 0)
        fX -= fDistance;
    else
        fY += fDistance;
    for (int i = 2 * a_iArrow; i < 2 * a_iArrow + 2; ++i) SetObjectOffset(m_apArrowParts[i], fX, fY);
}

// The area is centred on the main part and takes its size from the state record, so it does not
// grow or shrink with the animation. An arrow that is not shown gives an empty area and false.
bool CKInterfaceScrollingMenu::GetArrowRect(int a_iArrow, float a_afMin[2], float a_afMax[2]) {
    ZeroRect(a_afMin, a_afMax);
    if (!IsArrowShown(a_iArrow)) return false;
    const CBillboard2d* pMain = m_apArrowParts[2 * a_iArrow];
    // The page's state byte is the state of the arrow with the focus; 255 while opening.
    const CKScrollArrowRecord& rRecord = m_aArrowRecords[m_ui8State < kArrowStateCount ? m_ui8State : 0];
    for (int iAxis = 0; iAxis < 2; ++iAxis) {
        const float fHalf = rRecord.m_afSize[0][iAxis] * 0.5f;
        a_afMin[iAxis] = pMain->m_afPosition[iAxis] - fHalf;
        a_afMax[iAxis] = pMain->m_afPosition[iAxis] + fHalf;
    }
    return true;
}

// Only the two button classes have an area to give. An empty slot, an index without an item or
// another widget class gives a zero area and false.
bool CKInterfaceScrollingMenu::GetItemRect(int32_t a_i32Index, float a_afMin[2], float a_afMax[2]) {
    CKInterfaceWidget* pItem = GetItem(a_i32Index);
    if (pItem && pItem->IsKindOf(CKInterfaceButton::kClassId))
        return static_cast<CKInterfaceButton*>(pItem)->GetButtonRect(a_afMin, a_afMax);
    if (pItem && pItem->IsKindOf(CKInterfaceButtonDouble::kClassId)) {
        static_cast<CKInterfaceButtonDouble*>(pItem)->GetValueRect(a_afMin, a_afMax);
        return true;
    }
    ZeroRect(a_afMin, a_afMax);
    return false;
}

// ------------------------------------------------------------------ the window

void CKInterfaceScrollingMenu::ScrollTo(int32_t a_i32First) {
    const int32_t i32Count = GetItemCount();
    // Both ends are limited separately, so a window reaching past the last item becomes shorter
    // instead of pointing outside the list.
    m_i32FirstVisible = ClampIndex(a_i32First, i32Count);
    m_i32LastVisible = ClampIndex(int64_t(a_i32First) + m_i32VisibleCount - 1, i32Count);
    if (m_i32FirstVisible > 0)
        ShowArrow(0, true);
    else
        HideArrow(0, true, false);
    if (m_i32LastVisible >= i32Count - 1)
        HideArrow(1, true, false);
    else
        ShowArrow(1, true);
    // kNoItem is left out because limiting it would turn a focus on an arrow into a focus on an
    // item.
    if (m_i32Hovered != kNoItem) m_i32Hovered = std::clamp(m_i32Hovered, m_i32FirstVisible, m_i32LastVisible);
    LayoutItems(true, false);
}

// Sets the scroll target for the window and places each item from the current scroll value, so
// Update repeats it while things move. With axis 0, spacing 20, base 10, 3 items shown and the
// first at 0, the target is -(1 * 20 + 10) = -30; items 0, 1 and 2 end at -30, -10 and 10, with
// the middle one at minus the base.
void CKInterfaceScrollingMenu::LayoutItems(bool a_bAnimate, bool a_bImmediate) {
    // The middle of the window sits at the arrows' base distance along the axis.
    float fTarget =
        ((static_cast<float>(m_i32VisibleCount) - 1.0f) * 0.5f + static_cast<float>(m_i32FirstVisible)) * m_fSpacing +
        m_fArrowBase;
    if (m_i32Axis == 0) fTarget = -fTarget;
    m_Scroll.m_fTarget = fTarget;
    if (!a_bAnimate) m_Scroll.m_fValue = fTarget;
    for (int32_t i = 0; i < GetItemCount(); ++i) {
        CKInterfaceWidget* pItem = m_apItems[static_cast<uint32_t>(i)];
        if (!pItem) continue;
        // Items outside the window are deselected and faded out but stay open and keep their place
        // in the row, so they can fade back in when the window reaches them.
        if (i < m_i32FirstVisible || i > m_i32LastVisible) {
            pItem->SetState(CKMenuBase::REQUEST_DESELECT);
            pItem->SetAlpha(0.0f, m_fAlphaRate, a_bImmediate);
        } else {
            pItem->SetAlpha(1.0f, m_fAlphaRate, a_bImmediate);
        }
        const float fAlong = static_cast<float>(i) * m_fSpacing;
        if (m_i32Axis == 0)
            pItem->SetPosition(m_Scroll.m_fValue + fAlong, 0.0f);
        else
            pItem->SetPosition(0.0f, m_Scroll.m_fValue - fAlong);
    }
    if (m_Scroll.m_fValue != m_Scroll.m_fTarget) m_ui8Flags |= FLAG_ANIMATING;
}
