#pragma once
// A page widget that shows a long list of item widgets through a window of a fixed number
// of visible items, with an arrow at each end that scrolls the window by one item. Inside
// it keeps its own focus, on one item or on one arrow, and moves it with the page's
// direction of the frame; the page only leaves it from its outermost element.
//
// The items run along one axis and slide by whole spacings when the window scrolls; the
// items outside the window fade out. Arrow 0 sits at the start of the list and scrolls
// back, arrow 1 at its end and scrolls on; each grows, shrinks and takes its colours and
// pictures by arrow state (0 normal, 1 disabled, 2 selected, 3 disabled and selected,
// 4 pressed).
#include <cstdint>

#include "core/math/CColor.h"
#include "core/memory/CKArray.h"
#include "ui/pages/CKInterfaceWidget.h"

class CBillboard2d;
class CKSoundDictionaryID;
struct KitTexture;

// The looks of an arrow in one arrow state; both arrows share them.
struct CKScrollArrowRecord {
    uint8_t m_aui8Blend[2] = {};         // main object, second object
    float m_afSize[2][2] = {};           // width, height of the main, then the second object
    KitTexture* m_apPictures[2] = {};    // shared references, may be null
    CColor m_aColours[2] = {};
    CKObject* m_pBurst = nullptr;        // a particle node
};

class CKInterfaceScrollingMenu : public CKInterfaceWidget {
    K_DECLARE_CLASS(CKInterfaceScrollingMenu, CKInterfaceWidget)
public:
    enum EArrowState : uint8_t {
        ARROW_NORMAL = 0,
        ARROW_DISABLED = 1,
        ARROW_SELECTED = 2,
        ARROW_DISABLED_SELECTED = 3,
        ARROW_PRESSED = 4,
    };
    static constexpr int kArrowStateCount = 5;
    static constexpr int kArrowPartCount = 4;  // two objects per arrow
    static constexpr int32_t kNoItem = -1;
    // The most items (and visible items) a record may give.
    static constexpr uint32_t kMaxItems = 1024;
    static constexpr uint32_t kMaxQueuedBursts = 64;

    CKInterfaceScrollingMenu();
    ~CKInterfaceScrollingMenu() override;

    // Kind 0 only: the widget record, then the menu's. A record that is short, names an
    // object of the wrong kind, gives no item or more than the stream can hold is refused
    // (the stream is marked) and leaves the menu as it was.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    // Drops the arrow records' pictures and the item table; the items belong to the level.
    void Release() override;

    void Open(bool a_bSelected) override;
    void Close() override;
    void Update(CKTimer* a_pFrame) override;
    // 0 deselect, 1 press, 2 select, 3 enter from the end, 4 enter from the start.
    void SetState(uint8_t a_ui8Request) override;
    void SetPosition(float a_fX, float a_fY) override;
    void ApplyAlpha(bool a_bUseNormalState) override;
    void Show() override;
    void Hide() override;
    void OnNextMenu() override {}
    bool IsReady() override { return m_fReadyTimer <= 0.0f; }
    // Given only from the element that lies outermost in that direction.
    uint8_t GetNeighbour(uint8_t a_ui8Direction) override;
    void SetDisabled(bool a_bDisabled) override;
    float GetReadyDelay() override { return m_fReadyDelay; }
    void SetReadyDelay(float a_fSeconds) override { m_fReadyDelay = a_fSeconds; }

    void SetItemState(int32_t a_i32Index, uint8_t a_ui8Request);
    // The focus goes to an item (kNoItem: to no item).
    void HoverItem(int32_t a_i32Index);
    void SetArrowState(int a_iArrow, uint8_t a_ui8State);
    // The window starts at a_i32First (clamped); the arrows and the items follow.
    void ScrollTo(int32_t a_i32First);
    void LayoutItems(bool a_bAnimate, bool a_bImmediate);
    void ShowArrow(int a_iArrow, bool a_bAnimate);
    // a_bKeepFocus: the focus stays on the arrow even when it goes.
    void HideArrow(int a_iArrow, bool a_bAnimate, bool a_bKeepFocus);
    void SetArrowPosition(int a_iArrow);
    // Hit areas in screen fractions; false (and both corners at (0, 0)) when there is
    // nothing to hit.
    bool GetArrowRect(int a_iArrow, float a_afMin[2], float a_afMax[2]);
    bool GetItemRect(int32_t a_i32Index, float a_afMin[2], float a_afMax[2]);

    bool IsArrowShown(int a_iArrow) const;
    bool IsFocusOnArrow() const { return m_i32Hovered == kNoItem && IsArrowShown(m_i32FocusArrow); }
    int32_t GetItemCount() const { return static_cast<int32_t>(m_apItems.Count()); }
    CKInterfaceWidget* GetItem(int32_t a_i32Index) const {
        return a_i32Index >= 0 && a_i32Index < GetItemCount() ? m_apItems[static_cast<uint32_t>(a_i32Index)] : nullptr;
    }

    // --- fields, in declared order
    uint8_t m_ui8Active = 0;
    CBillboard2d* m_apArrowParts[kArrowPartCount] = {};
    int32_t m_i32Axis = 0;  // 0 left to right, otherwise top to bottom
    int32_t m_i32FocusArrow = 0;
    float m_fArrowBase = 0.0f;
    float m_afArrowOffset[2] = {};
    float m_fScaleRate = 0.0f;
    CLinearApproach m_aArrowWidth[kArrowPartCount] = {};
    CLinearApproach m_aArrowHeight[kArrowPartCount] = {};
    CKScrollArrowRecord m_aArrowRecords[kArrowStateCount];
    uint8_t m_aui8ArrowState[2] = {kNoState, kNoState};
    CKSoundDictionaryID* m_pSounds = nullptr;
    float m_fReadyTimer = 0.0f;
    float m_fReadyDelay = 0.0f;
    CKArray<CKInterfaceWidget*> m_apItems;
    int32_t m_i32Hovered = kNoItem;
    float m_fAlphaRate = 0.0f;
    CLinearApproach m_Scroll{0.0f, 0.0f, 0.0f};
    float m_fSpacing = 0.0f;
    int32_t m_i32VisibleCount = 1;
    int32_t m_i32FirstVisible = 0;
    int32_t m_i32LastVisible = 0;

private:
    void FreeArrowPictures();
    // The normal state of an arrow for the disabled bit.
    uint8_t NormalArrowState() const { return IsDisabled() ? ARROW_DISABLED : ARROW_NORMAL; }
    uint8_t SelectedArrowState() const { return IsDisabled() ? ARROW_DISABLED_SELECTED : ARROW_SELECTED; }
    // The focus moves onto an arrow, which shows itself selected.
    void FocusArrow(int a_iArrow);
    // Entering the menu from its end (arrow 1, the last visible item) or its start.
    void Enter(int a_iArrow);
    void MoveFocus(bool a_bTowardsEnd);
    void ScrollByArrow();
    void Burst(CKObject* a_pNode);
    void PlaySound(uint32_t a_ui32Index);
};
