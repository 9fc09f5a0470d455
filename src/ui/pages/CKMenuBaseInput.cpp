// The page's input: the players' menu commands, the shortcut and validate presses, the
// direction steps over the widgets' neighbours and the mouse pointer.
#include "devices/input/bindings/CKActionMap.h"
#include "devices/input/CKInput.h"
#include "devices/input/blocks/positions/CKInputBlockPosition.h"
#include "devices/input/blocks/CKInputBlockSequential.h"
#include "devices/input/blocks/CKSrvInput.h"
#include "ui/2d/CObject2dBase.h"
#include "ui/pages/CKInterfaceButton.h"
#include "ui/pages/CKInterfaceButtonDouble.h"
#include "ui/pages/CKInterfaceScrollingMenu.h"
#include "ui/pages/CKMenuBase.h"

namespace {

// Both players share one action map, laid out in blocks of 20 commands: for player 1, command 4
// becomes 4 + 20 * 1 = 24. The player index must not be negative, since the cast to unsigned would
// turn it into a huge command number.
uint32_t Command(int a_iPlayer, uint32_t a_ui32Command) {
    return a_ui32Command + CKMenuBase::kCommandsPerPlayer * static_cast<uint32_t>(a_iPlayer);
}

// A missing map reads as a released command, so callers can poll without testing the map first.
uint8_t CommandState(const CKActionMap* a_pMap, int a_iPlayer, uint32_t a_ui32Command) {
    return a_pMap ? a_pMap->GetCommandState(Command(a_iPlayer, a_ui32Command)) : 0;
}

// The class id test has to pass before the static_cast, which checks nothing itself. Null goes in
// and comes out as null, so the result of GetWidget can be passed straight in.
CKInterfaceButton* AsButton(CKInterfaceWidget* a_pWidget) {
    return a_pWidget && a_pWidget->IsKindOf(CKInterfaceButton::kClassId) ? static_cast<CKInterfaceButton*>(a_pWidget)
                                                                         : nullptr;
}

CKInterfaceButtonDouble* AsDoubleButton(CKInterfaceWidget* a_pWidget) {
    return a_pWidget && a_pWidget->IsKindOf(CKInterfaceButtonDouble::kClassId)
               ? static_cast<CKInterfaceButtonDouble*>(a_pWidget)
               : nullptr;
}

// The edges count as inside, so a point on the border shared by two rectangles lies in both, and
// the caller's search order decides which one wins.
bool RectHolds(const float a_afMin[2], const float a_afMax[2], const CKMenuGameManagerInterface::SPointerPosition& a_P) {
    return a_afMin[0] <= a_P.m_fX && a_P.m_fX <= a_afMax[0] && a_afMin[1] <= a_P.m_fY && a_P.m_fY <= a_afMax[1];
}

CKInterfaceScrollingMenu* AsScrollingMenu(CKInterfaceWidget* a_pWidget) {
    return a_pWidget && a_pWidget->IsKindOf(CKInterfaceScrollingMenu::kClassId)
               ? static_cast<CKInterfaceScrollingMenu*>(a_pWidget)
               : nullptr;
}

bool RectHolds(const float a_afMin[2], const float a_afMax[2], float a_fX, float a_fY) {
    return a_afMin[0] <= a_fX && a_fX <= a_afMax[0] && a_afMin[1] <= a_fY && a_fY <= a_afMax[1];
}

// A shown arrow of the menu lies under the point.
bool ArrowHolds(CKInterfaceScrollingMenu* a_pMenu, int a_iArrow, float a_fX, float a_fY) {
    float afMin[2], afMax[2];
    // The rectangle is uninitialised until GetArrowRect succeeds; the && keeps it from being read
    // when the call answers false.
    return a_pMenu->GetArrowRect(a_iArrow, afMin, afMax) && RectHolds(afMin, afMax, a_fX, a_fY);
}

// The menu's shown item under the point, searched from the last; -1 none.
int32_t ItemUnder(CKInterfaceScrollingMenu* a_pMenu, float a_fX, float a_fY) {
    // The decrement inside the test lets the loop reach index 0 and run zero times on an empty
    // menu: a count of 3 visits 2, 1, 0. Where item rectangles overlap, the highest index wins.
    for (int32_t i = a_pMenu->GetItemCount(); i-- > 0;) {
        CKInterfaceWidget* pItem = a_pMenu->GetItem(i);
        float afMin[2], afMax[2];
        if (pItem && pItem->IsShown() && a_pMenu->GetItemRect(i, afMin, afMax) && RectHolds(afMin, afMax, a_fX, a_fY))
            return i;
    }
    return CKInterfaceScrollingMenu::kNoItem;
}

// The main player's position block, when its root block runs one.
CKInputBlockPosition* RootPositionBlock(int a_iPlayer) {
    CKSrvInput* pService = CKSrvInput::Get();
    // A negative player is rejected here because the cast would turn -1 into 4294967295.
    CKInputNode* pRoot =
        pService && a_iPlayer >= 0 ? pService->GetRootBlock(static_cast<uint32_t>(a_iPlayer)) : nullptr;
    // The root may be a sequence, which names its current position block, or a position block
    // itself. dynamic_cast passes null through, so a missing service or root ends as null without
    // a test of its own.
    if (CKInputBlockSequential* pSequence = dynamic_cast<CKInputBlockSequential*>(pRoot))
        return pSequence->GetCurrentPositionBlock();
    return dynamic_cast<CKInputBlockPosition*>(pRoot);
}

}  // namespace

// The map is looked up by name on each call and not kept. A null result makes the page read as if
// no command were down.
const CKActionMap* CKMenuBase::MenuActionMap() {
    CKInput* pInput = CKInput::Get();
    const int32_t i32Map = pInput ? pInput->FindActionMap(kActionMapName) : -1;
    return i32Map >= 0 ? pInput->GetActionMap(static_cast<uint32_t>(i32Map), 0) : nullptr;
}

uint8_t CKMenuBase::PollPlayerAction(int a_iPlayer, uint32_t a_ui32Command, bool* a_pAny, uint8_t* a_pState,
                                     float* a_pHold) {
    // For other commands the function returns 0 and leaves the outputs untouched. For the back
    // command it merges into them: the state is ORed in, the hold time is added and the any flag
    // is only ever raised. The caller must therefore initialise them or pass in the readings of
    // the first back command.
    if (a_ui32Command != kBackCommand) return 0;
    const CKActionMap* pMap = MenuActionMap();
    const uint8_t ui8State = CommandState(pMap, a_iPlayer, kSecondBackCommand);
    if (a_pState) *a_pState |= ui8State;
    if (a_pAny && ui8State) *a_pAny = true;
    if (a_pHold && pMap) *a_pHold += pMap->GetCommandHoldTime(Command(a_iPlayer, kSecondBackCommand));
    return ui8State;
}

// Writes to the first player taking part, the same one GetFrameDirection reads, and does nothing
// when no player takes part. The value lasts until the next InputStep, which resets both
// directions to kNone.
void CKMenuBase::SetFrameDirection(uint8_t a_ui8Direction) {
    for (int iPlayer = 0; iPlayer < kPlayerCount; ++iPlayer) {
        if (!IsTakingPart(iPlayer)) continue;
        m_aui8Direction[iPlayer] = a_ui8Direction;
        return;
    }
}

uint8_t CKMenuBase::GetFrameDirection() const {
    for (int iPlayer = 0; iPlayer < kPlayerCount; ++iPlayer)
        if (IsTakingPart(iPlayer)) return m_aui8Direction[iPlayer];
    return kNone;
}

// Runs one frame of input. Each player taking part goes through shortcut, validate and navigation
// in that order, and a step that answers true uses up that player's frame. The widgets are then
// updated whether or not input was read.
void CKMenuBase::InputStep() {
    const float fDt = FrameTime();
    m_aui8Direction[0] = m_aui8Direction[1] = kNone;
    bool bRead = true;
    // The delay counts down on blocked frames, and the frame that uses it up still reads nothing.
    // With a delay of 0.5 and frames of 0.25, two frames are skipped and the third reads input.
    if ((m_ui32Flags & (FLAG_NEXT_MENU | FLAG_INPUT_LOCKED)) || m_fInputDelay > 0.0f) {
        m_fInputDelay -= fDt;
        bRead = false;
    }
    // The page takes no input until every widget has finished its ready delay.
    bool bReady = m_apWidgets.Count() != 0;
    for (CKInterfaceWidget* pWidget : m_apWidgets)
        if (pWidget && !pWidget->IsReady()) bReady = false;
    if (bRead && bReady) {
        const CKActionMap* pMap = MenuActionMap();
        for (int iPlayer = 0; iPlayer < kPlayerCount; ++iPlayer) {
            if (!IsTakingPart(iPlayer)) continue;
            // The direction is read before the steps that may end the player's turn, so the repeat
            // timer keeps running during a press and GetFrameDirection still reports the step.
            const uint8_t ui8Direction = ReadDirection(iPlayer, pMap, fDt);
            m_aui8Direction[iPlayer] = ui8Direction;
            // While a validate press of this player counts down, shortcuts are passed over and
            // ValidateStep gets to finish it.
            if (!(m_afPressTimer[iPlayer] > 0.0f) && ShortcutStep(iPlayer, pMap, fDt)) continue;
            if (ValidateStep(iPlayer, ui8Direction, pMap, fDt)) continue;
            NavigationStep(iPlayer, ui8Direction);
        }
    }
    CKTimer* pFrame = Timer();
    // This comes after the input steps, so OnButton in phase 0 sees the states their requests left
    // behind in the same frame. It also runs while input is locked or delayed, which keeps the
    // widgets' own timing going.
    for (uint32_t i = m_apWidgets.Count(); i-- > 0;) {
        CKInterfaceWidget* pWidget = m_apWidgets[i];
        if (!pWidget) continue;
        pWidget->Update(pFrame);
        OnButton(static_cast<uint8_t>(i), pWidget->m_ui8State, 0);
    }
}

// Turns held commands into single steps with a repeat. It answers a direction on the frame a step
// is due and kNone on the frames between, even though the command is still down.
uint8_t CKMenuBase::ReadDirection(int a_iPlayer, const CKActionMap* a_pMap, float a_fDt) {
    // Command pairs giving directions 0 to 3.
    static constexpr uint32_t kPairs[4][2] = {{2, 8}, {3, 9}, {0, 6}, {1, 7}};
    uint8_t ui8Direction = kNone;
    bool bHeld = false;
    // The first held pair ends the search even when its repeat is not due yet, so lower directions
    // take precedence: holding 0 and 2 together gives steps in direction 0 alone.
    for (uint8_t d = 0; d < 4 && !bHeld; ++d) {
        const int iSum = CommandState(a_pMap, a_iPlayer, kPairs[d][0]) + CommandState(a_pMap, a_iPlayer, kPairs[d][1]);
        if (iSum == 0) continue;
        bHeld = true;
        if (m_afRepeatTimer[a_iPlayer] >= kRepeatTime) {
            ui8Direction = d;
            m_afRepeatTimer[a_iPlayer] = 0.0f;
        }
    }
    // A released direction steps at once when pressed again.
    if (!bHeld) m_afRepeatTimer[a_iPlayer] = kRepeatTime;
    // The frame time is added after the test and the reset. With frames of 0.0625 a step leaves
    // the timer at 0.0625, the next three frames test 0.0625, 0.125 and 0.1875, and the fourth
    // tests 0.25 and steps again.
    m_afRepeatTimer[a_iPlayer] += a_fDt;
    return ui8Direction;
}

// Answers true when the frame belongs to a shortcut, either one starting now or one still counting
// down. The timer and the button index exist once for the page, so no second shortcut can start
// until the running one has ended.
bool CKMenuBase::ShortcutStep(int a_iPlayer, const CKActionMap* a_pMap, float a_fDt) {
    if (!(m_fShortcutTimer > 0.0f)) {
        bool bFired = false;
        for (uint32_t i = m_apWidgets.Count(); i-- > 0 && !bFired;) {
            CKInterfaceButton* pButton = AsButton(m_apWidgets[i]);
            if (!pButton || pButton->m_ui8Shortcut == CKInterfaceButton::kNoShortcut) continue;
            bool bDown = CommandState(a_pMap, a_iPlayer, pButton->m_ui8Shortcut) != 0;
            // The back shortcut also accepts the second back command: for player 1 that means
            // command 25 first, then 35.
            if (!bDown && pButton->m_ui8Shortcut == kBackCommand)
                bDown = PollPlayerAction(a_iPlayer, kBackCommand, nullptr, nullptr, nullptr) != 0;
            // A disabled button does not end the search, so an enabled one with the same shortcut
            // at a lower index can still fire.
            if (!bDown || pButton->IsDisabled()) continue;
            m_ui8ShortcutButton = static_cast<uint8_t>(i);
            m_fShortcutTimer = pButton->m_fPressDuration;
            SelectButton(m_ui8ShortcutButton, REQUEST_PRESS);
            bFired = true;
        }
        if (!bFired) return false;
    }
    // The starting frame counts too. A duration of 0.25 with frames of 0.125 ends on the second
    // frame, and a duration of 0 ends in the frame that started it.
    m_fShortcutTimer -= a_fDt;
    if (m_fShortcutTimer > 0.0f) return true;
    if (GetWidget(m_ui8ShortcutButton))
        SelectButton(m_ui8ShortcutButton, m_ui8ShortcutButton == m_aui8Selected[0] ? REQUEST_SELECT : REQUEST_DESELECT);
    return true;
}

// Presses the player's selected widget and ends the press with REQUEST_SELECT once its duration
// has run out. It answers true during the countdown, which keeps NavigationStep from moving the
// selection away from the pressed widget.
bool CKMenuBase::ValidateStep(int a_iPlayer, uint8_t a_ui8Direction, const CKActionMap* a_pMap, float a_fDt) {
    const uint32_t ui32Validate = Command(a_iPlayer, kValidateCommand);
    const bool bDown = a_pMap && a_pMap->GetCommandState(ui32Validate) != 0;
    const float fHold = a_pMap ? a_pMap->GetCommandHoldTime(ui32Validate) : 0.0f;
    const uint8_t ui8Selected = m_aui8Selected[a_iPlayer];
    CKInterfaceWidget* pWidget = GetWidget(ui8Selected);
    float& rPress = m_afPressTimer[a_iPlayer];
    bool bCountdown = rPress > 0.0f;
    // Directions 2 and 3 step a double button's value without the validate command.
    const bool bArrowStep = AsDoubleButton(pWidget) && (a_ui8Direction == 2 || a_ui8Direction == 3);
    if (!bCountdown) {
        if (bDown || bArrowStep) {
            // The latch keeps a held validate from pressing again.
            if (!(m_ui32Flags & FLAG_VALIDATE_LATCH) && pWidget && !pWidget->IsDisabled()) {
                // The value request goes out before the press. A held direction reports only on
                // its repeat frames, so on a frame between them the latch can clear for a widget
                // that is not a hold one, and the next repeat steps the value again.
                if (bArrowStep) SelectButton(ui8Selected, a_ui8Direction == 2 ? REQUEST_PREVIOUS : REQUEST_NEXT);
                SelectButton(ui8Selected, REQUEST_PRESS);
                // A hold widget starts no countdown here: it stays pressed until release, and the
                // branch below then loads its duration. Other widgets begin counting at once.
                rPress = pWidget->IsHold() ? 0.0f : pWidget->m_fPressDuration;
                bCountdown = !pWidget->IsHold();
                m_ui32Flags |= FLAG_VALIDATE_LATCH;
            }
        } else if ((m_ui32Flags & FLAG_VALIDATE_LATCH) && pWidget) {
            // A hold button is released: its press ends after its duration.
            if (!pWidget->IsHold()) {
                m_ui32Flags &= ~FLAG_VALIDATE_LATCH;
            } else if (fHold == 0.0f) {
                rPress = pWidget->m_fPressDuration;
                m_ui32Flags &= ~FLAG_VALIDATE_LATCH;
                bCountdown = true;
            }
        }
        if (!bCountdown) return false;
    }
    // Reached both on the frame a countdown starts and on the following ones, so a press duration
    // of 0 is pressed and selected again within one call.
    rPress -= a_fDt;
    if (!(rPress > 0.0f) && pWidget) SelectButton(ui8Selected, REQUEST_SELECT);
    return true;
}

// Moves the player's selection. A widget under the pointer wins over the direction; without one,
// the direction follows the neighbours from the current selection, which stays as it is when the
// chain runs out.
void CKMenuBase::NavigationStep(int a_iPlayer, uint8_t a_ui8Direction) {
    uint8_t ui8Target = FindPointedWidget(a_iPlayer);
    if (ui8Target == kNone) {
        CKInterfaceWidget* pSelected = GetWidget(m_aui8Selected[a_iPlayer]);
        if (a_ui8Direction == kNone || !pSelected) return;
        ui8Target = pSelected->GetNeighbour(a_ui8Direction);
        // Skipped widgets pass the step on to their own neighbour; a chain longer than the
        // byte of indices can hold is a loop.
        for (uint32_t ui32Steps = 0;; ++ui32Steps) {
            CKInterfaceWidget* pTarget = ui8Target == kNone ? nullptr : GetWidget(ui8Target);
            if (!pTarget) return;
            if (!pTarget->IsSkipped()) break;
            // kNone is 255, more than a walk over distinct byte indices can need, so reaching it
            // means that skipped widgets point back at one another.
            if (ui32Steps >= kNone) return;
            ui8Target = pTarget->GetNeighbour(a_ui8Direction);
        }
    }
    if (!GetWidget(ui8Target)) return;
    const int iOther = 1 - a_iPlayer;
    // Must be worked out before the selection changes, as it compares the old index. When the
    // other player stands on the same widget, leaving it must not send a deselect, or that
    // player's selection would lose its look.
    const bool bShared = IsTakingPart(iOther) && m_aui8Selected[iOther] == m_aui8Selected[a_iPlayer];
    // A double button is selected by the arrow the pointer rests on, even when it is the
    // selection already.
    if (CKInterfaceButtonDouble* pDouble = AsDoubleButton(GetWidget(ui8Target))) {
        // The deselect needs the old index, so it has to come before the assignment below.
        if (!bShared && ui8Target != m_aui8Selected[a_iPlayer]) SelectButton(m_aui8Selected[a_iPlayer], REQUEST_DESELECT);
        m_aui8Selected[a_iPlayer] = ui8Target;
        TrackPointer(a_iPlayer);
        CKMenuGameManagerInterface* pGame = GetGameManager();
        const CKMenuGameManagerInterface::SPointerPosition* pPointer =
            pGame ? pGame->GetPointerPositionRecord(a_iPlayer) : nullptr;
        uint8_t ui8Request = REQUEST_SELECT;
        float afMin[2], afMax[2];
        if (pPointer) {
            pDouble->GetArrowRect(0, afMin, afMax);
            if (RectHolds(afMin, afMax, *pPointer)) {
                // Here arrow 0 asks for the previous value and arrow 1 for the next, the reverse
                // of the mapping ScrollingMenuStep uses for its arrows.
                ui8Request = REQUEST_PREVIOUS;
            } else {
                pDouble->GetArrowRect(1, afMin, afMax);
                if (RectHolds(afMin, afMax, *pPointer)) ui8Request = REQUEST_NEXT;
            }
        }
        SelectButton(ui8Target, ui8Request);
        return;
    }
    // A scrolling menu is stepped into even when it is the selection: the pointer moves
    // its focus.
    if (CKInterfaceScrollingMenu* pMenu = AsScrollingMenu(GetWidget(ui8Target))) {
        ScrollingMenuStep(a_iPlayer, a_ui8Direction, ui8Target, pMenu, bShared);
        return;
    }
    // A pointer resting on the selected widget finds it again each frame; returning here keeps the
    // select request from being repeated.
    if (ui8Target == m_aui8Selected[a_iPlayer]) return;
    if (!bShared) SelectButton(m_aui8Selected[a_iPlayer], REQUEST_DESELECT);
    SelectButton(ui8Target, REQUEST_SELECT);
    m_aui8Selected[a_iPlayer] = ui8Target;
}

// Makes the menu the player's selection and chooses how to enter it. Arrow 0 is tested first, then
// arrow 1, then the item under the pointer, and last the direction, so a pointer on the menu
// overrides the step.
void CKMenuBase::ScrollingMenuStep(int a_iPlayer, uint8_t a_ui8Direction, uint8_t a_ui8Target,
                                   CKInterfaceScrollingMenu* a_pMenu, bool a_bShared) {
    if (!a_bShared && m_aui8Selected[a_iPlayer] != a_ui8Target)
        SelectButton(m_aui8Selected[a_iPlayer], REQUEST_DESELECT);
    m_aui8Selected[a_iPlayer] = a_ui8Target;
    TrackPointer(a_iPlayer);
    CKMenuGameManagerInterface* pGame = GetGameManager();
    const CKMenuGameManagerInterface::SPointerPosition* pPointer =
        pGame ? pGame->GetPointerPositionRecord(a_iPlayer) : nullptr;
    // The pointer on the arrow at the start of the list enters the menu from its start
    // (request 4), on the one at its end from its end (request 3); a step backwards enters
    // from the end, a step forwards from the start.
    uint8_t ui8Request = REQUEST_SELECT;
    if (pPointer && ArrowHolds(a_pMenu, 0, pPointer->m_fX, pPointer->m_fY)) {
        ui8Request = REQUEST_NEXT;
    } else if (pPointer && ArrowHolds(a_pMenu, 1, pPointer->m_fX, pPointer->m_fY)) {
        ui8Request = REQUEST_PREVIOUS;
    } else if (const int32_t i32Item = pPointer ? ItemUnder(a_pMenu, pPointer->m_fX, pPointer->m_fY)
                                                : CKInterfaceScrollingMenu::kNoItem;
               i32Item != CKInterfaceScrollingMenu::kNoItem) {
        // The item is given to the menu before the select request, and the early return keeps the
        // direction tests from replacing that request with a previous or next one.
        a_pMenu->HoverItem(i32Item);
        SelectButton(a_ui8Target, REQUEST_SELECT);
        return;
    } else if (a_ui8Direction == 0 || a_ui8Direction == 2) {
        ui8Request = REQUEST_PREVIOUS;
    } else if (a_ui8Direction == 1 || a_ui8Direction == 3) {
        ui8Request = REQUEST_NEXT;
    }
    SelectButton(a_ui8Target, ui8Request);
}

// Refreshes the player's pointer record in the game manager and puts the sprite on it. The hit
// tests read that same record, so this has to run before them.
void CKMenuBase::TrackPointer(int a_iPlayer) {
    CKMenuGameManagerInterface* pGame = GetGameManager();
    if (!pGame) return;
    // A menu key takes over from the mouse: the main player's pointer stops counting.
    if (pGame->IsAnyMenuInputDown())
        if (CKInputBlockPosition* pBlock = RootPositionBlock(pGame->GetMainPlayer()))
            if (pBlock->IsEnabled()) pBlock->Freeze();
    CKMenuGameManagerInterface::SPointerPosition* pPosition = pGame->GetPointerPositionRecord(a_iPlayer);
    // The record is overwritten when the player's flag is still clear, or on each call during a
    // modal frame. Otherwise this function leaves the stored position alone and just draws the
    // sprite there.
    if (!pGame->IsPlayerReadyFlag(a_iPlayer) || pGame->IsModalFrame()) {
        pGame->SetPlayerReadyFlag(a_iPlayer, true);
        const CKMenuGameManagerInterface::SPointerPosition* pFresh = pGame->GetPointerPosition(a_iPlayer);
        if (pPosition && pFresh) *pPosition = *pFresh;
    }
    CObject2dBase* pSprite = pGame->GetPointerSprite(a_iPlayer);
    // The record has been brought up to date by now, so a player without a sprite can still point
    // at widgets.
    if (!pSprite || !pPosition) return;
    pSprite->SetPosition(pPosition->m_fX, pPosition->m_fY);
    pSprite->Show();
}

// Answers the index of the widget under the player's pointer, or kNone, which makes NavigationStep
// fall back on the direction.
uint8_t CKMenuBase::FindPointedWidget(int a_iPlayer) {
    TrackPointer(a_iPlayer);
    CKMenuGameManagerInterface* pGame = GetGameManager();
    const CKMenuGameManagerInterface::SPointerPosition* pPosition =
        pGame ? pGame->GetPointerPositionRecord(a_iPlayer) : nullptr;
    if (!pPosition) return kNone;
    // Searching from the last widget down lets the higher index win where widgets overlap.
    for (uint32_t i = m_apWidgets.Count(); i-- > 0;) {
        CKInterfaceWidget* pWidget = m_apWidgets[i];
        if (!pWidget || pWidget->IsSkipped()) continue;
        // A scrolling menu is hit by a shown arrow or a shown item.
        if (CKInterfaceScrollingMenu* pMenu = AsScrollingMenu(pWidget)) {
            const float fX = pPosition->m_fX, fY = pPosition->m_fY;
            if (ArrowHolds(pMenu, 0, fX, fY) || ArrowHolds(pMenu, 1, fX, fY) ||
                ItemUnder(pMenu, fX, fY) != CKInterfaceScrollingMenu::kNoItem)
                return static_cast<uint8_t>(i);
            // A point inside the menu but off its arrows and items does not count as a hit, and
            // the search goes on to the widgets with lower indices.
            continue;
        }
        float afMin[2], afMax[2];
        if (CKInterfaceButtonDouble* pDouble = AsDoubleButton(pWidget)) {
            // The hit area of a double button is its value rectangle; which arrow was meant is
            // sorted out later in NavigationStep.
            pDouble->GetValueRect(afMin, afMax);
        } else {
            CKInterfaceButton* pButton = AsButton(pWidget);
            // Widgets of other kinds, and buttons that give no rectangle, cannot be pointed at and
            // are reached through neighbours or shortcuts. The skip also keeps the unfilled
            // rectangle from being read.
            if (!pButton || !pButton->GetButtonRect(afMin, afMax)) continue;
        }
        if (RectHolds(afMin, afMax, *pPosition)) return static_cast<uint8_t>(i);
    }
    return kNone;
}

// Hides the sprites of both players, taking part or not. The positions are kept, and the next
// TrackPointer call that finds a player's sprite and record shows that sprite again.
void CKMenuBase::HidePointerSprites() {
    CKMenuGameManagerInterface* pGame = GetGameManager();
    if (!pGame) return;
    for (int iPlayer = kPlayerCount - 1; iPlayer >= 0; --iPlayer)
        if (CObject2dBase* pSprite = pGame->GetPointerSprite(iPlayer)) pSprite->Hide();
}
