#pragma once
// The page the message box shows: one movie, three buttons (widgets 0 to 2), a text
// object (the second object of its link pair), six layout elements and an input lock.
// A layout kind says which buttons are shown and what each answers:
//
//   kind  buttons  element  labels (text ids)  results of buttons 0, 1, 2
//   0     none     2        2, 3, 3            (a notice)
//   1     0        3        2, 3, 3            0
//   2     0, 1     4        2, 3, 3            0, 1
//   3     0, 1     4        0, 1, 3            5, 6
//   4     0, 1     4        5, 3, 3            3, 1
//   5     0-2      5        0, 1, 3            5, 6, 1
//   6     0-2      5        4, 5, 6            2, 3, 4
#include <cstdint>

#include "ui/pages/CKMenuBase.h"

class CKInterfaceButton;

class CKMenuMessageBox : public CKMenuBase {
    K_DECLARE_CLASS(CKMenuMessageBox, CKMenuBase)
public:
    static constexpr uint8_t kMessageCount = 6;
    static constexpr uint8_t kElementCount = 6;
    static constexpr uint8_t kButtonCount = 3;
    static constexpr int kKindCount = 7;
    static constexpr int32_t kNoLayout = -1;
    // The message the page sends the box when a button is pressed (parameter: its index).
    static constexpr uint16_t kMsgButtonChosen = 0x2301;

    CKMenuMessageBox();

    void Release() override;
    // The page record, then the lock time (kind 0).
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Open() override;
    void OnButton(uint8_t a_ui8Index, uint8_t a_ui8State, int a_iPhase) override;
    uint32_t GetLinkCount() override { return 1; }
    CKMenuClassLink* GetLinks() override { return &m_TextLink; }
    const char* GetPageName() override { return "Menu Message Box"; }
    uint8_t GetElementCount() override { return kElementCount; }
    CKFlashElementBase** GetElements() override { return m_apElements; }
    uint8_t GetMessageCount() override { return kMessageCount; }
    CKFlashMessageIn** GetMessageTable() override { return m_apMessages; }
    uint8_t* GetMessageFlags() override { return m_aui8MessageFlags; }
    uint8_t GetResult() override { return 0; }

    // Shows the buttons of the kind and selects the first one the default calls for;
    // nothing when the kind is already laid out.
    void SetLayout(int a_iKind, int a_iDefault);
    // The message and the labels of the kind's buttons.
    void SetText(const char16_t* a_pText, int a_iKind);
    // The lock runs down by the frame time; with buttons shown, the players' input is
    // read and the page runs one update frame.
    void StepLock(bool a_bJustOpened);
    void HoldMovie();
    void ClosePage();
    void RenderPointers(CKTimer* a_pFrame);
    bool HasButtons() const { return m_i32Layout != kNoLayout && m_i32Layout != 0; }
    CKInterfaceButton* GetButton(int a_iIndex) const;

    // What button a_iButton answers in a box of a_iKind; -1 when the kind shows no such
    // button.
    static int ButtonResult(int a_iKind, int a_iButton);
    // The button selected first in a box of a_iKind opened with a_iDefault.
    static uint8_t FirstSelection(int a_iKind, int a_iDefault);
    // The localised text identifier of the label of a_iButton in a box of a_iKind; -1 for
    // a kind outside the table.
    static int32_t LabelText(int a_iKind, int a_iButton);

    // --- fields, in declared order
    CKMenuClassLink m_TextLink{nullptr, nullptr};
    CKFlashMessageIn* m_apMessages[kMessageCount] = {};
    uint8_t m_aui8MessageFlags[kMessageCount] = {};
    CKFlashElementBase* m_apElements[kElementCount] = {};
    int32_t m_i32Layout = kNoLayout;
    uint8_t m_bJustOpened = 0;
    float m_fLockTime = 0.0f;
    float m_fLockTimer = 0.0f;
};
