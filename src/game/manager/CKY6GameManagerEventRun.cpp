// The run of a contest event: the explanation page, the introduction scene, the goals of
// the step, the contest game, then the record pages and a new opponent for the next step,
// or the outcome. The story mode plays three steps per event; the contest mode one, with
// no goals and no opponent draw. Messages, pages and the contest game move the phase on
// at the points where the run waits.
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/interfaces/CKManager2dInterface.h"
#include "core/interfaces/CKSrvCinematicInterface.h"
#include "core/loc/CKLocText.h"
#include "core/loc/CKLocTextAccessor.h"
#include "core/math/CKRandom15.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKGameLoop.h"
#include "game/displays/CKY6InGameCertamicCenter.h"
#include "game/manager/CKY6GameManager.h"
#include "game/structure/CKY6Player.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "graphics/postfx/CColorizedScreenData.h"
#include "graphics/postfx/CColorizedScreenFx.h"
#include "ui/pages/CFlashMessageBox2d.h"

// Plays an event as a chain of phases kept in m_ui8ResultsPhase: StepEventRun handles the current
// phase once per call and usually sets the next one, and a phase without a case holds until other
// code changes the field. m_ui8ResultsStep, 0 to 2, chooses the goal message, the goal value and
// the outcome text. Between steps the run draws an opponent through the table below and
// GetPickOfOpponent, which maps the other way, then passes the heroes on through
// AssignEventPlayers. The two mappings have to change together, or the draw would exclude the
// wrong opponents.
const uint8_t CKY6GameManager::kOpponentOfPick[kOpponentPicks] = {2, 7, 6, 5, 9};

// Inverse of kOpponentOfPick. The default covers hero 9 and also a hero outside the table: hero 1
// answers pick 4, so a draw that avoids it leaves out hero 9.
uint8_t CKY6GameManager::GetPickOfOpponent(uint8_t a_ui8Hero) {
    switch (a_ui8Hero) {
        case 2: return 0;
        case 7: return 1;
        case 6: return 2;
        case 5: return 3;
        default: return 4;
    }
}

// Named, so that the batch this file is compiled with cannot meet its helpers.
namespace y6_event_run {

// The text of an accessor's entry: its single text when it has no table; null when the
// entry is missing or no text.
const CKLocText* EntryText(const CKObject* a_pAccessor, uint32_t a_ui32Entry) {
    const auto* pTexts = dynamic_cast<const CKLocTextAccessor*>(a_pAccessor);
    // A null accessor ends here too, since dynamic_cast of null gives null.
    if (!pTexts) return nullptr;
    const CKObject* pText = nullptr;
    if (!pTexts->m_ppTexts)
        pText = pTexts->m_pSingleText;
    else if (a_ui32Entry < pTexts->m_ui32Count)
        pText = pTexts->m_ppTexts[a_ui32Entry];
    // An empty slot or an object of another type both come out as null, which Append accepts.
    return dynamic_cast<const CKLocText*>(pText);
}

void Append(std::u16string& a_rOut, const CKLocText* a_pText) {
    // A missing text adds nothing, so the message keeps its separators and its other parts. The
    // units are copied one by one because uint16_t and char16_t are distinct types.
    const uint16_t* pUnits = a_pText ? a_pText->GetText() : nullptr;
    for (; pUnits && *pUnits; ++pUnits) a_rOut.push_back(static_cast<char16_t>(*pUnits));
}

// Every a_Token in a_rText becomes a_fValue without decimals.
void ReplaceAll(std::u16string& a_rText, const std::u16string& a_Token, float a_fValue) {
    // Room enough for any finite float: the largest takes 39 digits without decimals, plus a sign
    // and the terminator.
    char szValue[64];
    std::snprintf(szValue, sizeof(szValue), "%.0f", static_cast<double>(a_fValue));
    const std::u16string value(szValue, szValue + std::char_traits<char>::length(szValue));
    // The search resumes behind the inserted value, so inserted characters are not searched again
    // and the loop ends.
    for (size_t at = a_rText.find(a_Token); at != std::u16string::npos; at = a_rText.find(a_Token, at + value.size()))
        a_rText.replace(at, a_Token.size(), value);
}

// A pick of the next opponent, 0 to 4.
uint8_t DrawPick() {
    // For a draw below 32768 the integer division gives 0 to 4: 16384 * 5 / 32768 is 2, and 32767
    // * 5 / 32768 is 4.
    return static_cast<uint8_t>((CKRandom15::Next() * uint32_t(CKY6GameManager::kOpponentPicks)) / 32768u);
}

uint8_t NextPick(uint8_t a_ui8Pick) { return static_cast<uint8_t>((a_ui8Pick + 1) % CKY6GameManager::kOpponentPicks); }

}  // namespace y6_event_run

// Phase 4 of the run waits on this. Without a game loop only a pending restart holds it back.
bool CKY6GameManager::IsPlaySettled() {
    const CKGameLoop* pLoop = CKYellowPages::GetGameLoop();
    return !m_bRestartPending && !(pLoop && pLoop->IsAfterLevelLoadPending());
}

// Asks for the page that phase 11 opens, but with kFlag2RecordBrowse set where phase 11 clears it.
// FLAG2_PAUSE_MENU4 makes PauseMenuStateHandler choose menu 4 if no bit it tests earlier is set.
int CKY6GameManager::RequestEventEndMenu() {
    m_ui32Flags2 |= FLAG2_PAUSE_MENU4 | kFlag2RecordBrowse;
    SetNextMenu(kRecordDetailMenu);
    return 1;
}

// The value is stored before the notification, so code that reads it in response finds the new
// one.
void CKY6GameManager::SetShownPlayer(uint8_t a_ui8Value) {
    m_ui8RecordView = a_ui8Value;
    if (CKManager2dInterface* p2d = CKYellowPages::GetManager2d()) p2d->NotifyChange(5, 0);
}

void CKY6GameManager::BuildGoalMessage(char16_t* a_pOut, uint32_t a_ui32Capacity) {
    if (!a_pOut || a_ui32Capacity == 0) return;
    // Out-of-range numbers fall back to event 0 and step 2, which keeps the table accesses below
    // within bounds.
    const uint8_t ui8Event = m_ui8CurrentEvent < kEventCount ? m_ui8CurrentEvent : 0;
    const uint8_t ui8Step = m_ui8ResultsStep < 3 ? m_ui8ResultsStep : 2;
    std::u16string text;
    // The separators are a blank and the two characters backslash and n, as the texts
    // spell their line breaks.
    y6_event_run::Append(text, y6_event_run::EntryText(m_pTexts, kGoalTitleText + ui8Step));
    text += u" \\n\\n\\n";
    y6_event_run::Append(text, y6_event_run::EntryText(m_pEventRefsC[ui8Event], kGoalText + ui8Step));
    text += u" \\n\\n";
    // The tokens are replaced once the whole message is joined, so they work in the title as well
    // as in the goal text.
    y6_event_run::ReplaceAll(text, u"%POINTS%", m_fEventGoals[ui8Event][ui8Step]);
    y6_event_run::ReplaceAll(text, u"%DISTANCE%", m_fEventGoalsB[ui8Event][ui8Step]);
    // One unit is kept for the terminator, which copy() does not write: a capacity of 256 takes at
    // most 255 units of text, and the rest is cut.
    const size_t units = std::min<size_t>(text.size(), a_ui32Capacity - 1);
    text.copy(a_pOut, units);
    a_pOut[units] = 0;
}

// Outside event mode the group gets heroes 0 and 1. The last argument follows m_bTwoPlayers except
// in a story event, where it is false. m_ui8HeroOfPlayer is read here, so a newly drawn opponent
// has to be stored before the call.
void CKY6GameManager::AssignEventPlayers() {
    CKHeroGroupInterface* pGroup = GetHeroGroupInterface(this);
    if (!pGroup) return;
    const bool bEventMode = pGroup->IsEventMode();
    const bool bContest = (m_ui32Flags2 & FLAG2_CONTEST_MODE) != 0;
    pGroup->AssignPlayers(bEventMode ? m_ui8HeroOfPlayer[0] : 0, bEventMode ? m_ui8HeroOfPlayer[1] : 1,
                          (bContest || !bEventMode) ? m_bTwoPlayers != 0 : false);
}

// UpdateGame calls this every frame of play and pause. Event and step are read once at the top, so
// a step changed inside a case reaches the local copy only on the next call.
uint8_t CKY6GameManager::StepEventRun() {
    const bool bContest = (m_ui32Flags2 & FLAG2_CONTEST_MODE) != 0;
    const uint8_t ui8Event = m_ui8CurrentEvent < kEventCount ? m_ui8CurrentEvent : 0;
    const uint8_t ui8Step = m_ui8ResultsStep < 3 ? m_ui8ResultsStep : 2;
    auto* pFx = dynamic_cast<CColorizedScreenFx*>(m_pResultsFx);
    CKHeroGroupInterface* pGroup = GetHeroGroupInterface(this);
    const bool bEventMode = pGroup && pGroup->IsEventMode();
    switch (m_ui8ResultsPhase) {
        case 1:
            // PauseMenuStateHandler tests the menu 12 bit before the menu 17 bit, so going on
            // while it is set would let the wrong page open.
            if (m_ui32Flags2 & FLAG2_PAUSE_MENU12) break;
            // Phase 7 zeroes the byte in story mode; phase 16 puts this copy back for story events
            // other than the last.
            m_ui8SavedScriptByte = m_ui8ScriptByte;
            m_ui32Flags2 |= FLAG2_PAUSE_MENU17;
            SetNextMenu(kExplanationMenu);
            m_ui8ResultsPhase = 2;
            break;
        case 3:
            m_ui8ResultsStep = 0;
            m_ui8ResultsPhase = 4;
            // The screen effect stays active from here until phase 4 finds play settled.
            if (pFx) {
                pFx->StartFromData(dynamic_cast<CColorizedScreenData*>(m_pResultsFxData));
                pFx->m_ui32Flags |= CColorizedScreenFx::kActive;
            }
            break;
        case 4: {
            // Leaves the phase at 4, so the test is repeated on the next call.
            if (!IsPlaySettled()) break;
            if (pFx) pFx->m_ui32Flags &= ~CColorizedScreenFx::kActive;
            // Without the cinematic service a scene would never end: the run goes on without it.
            CKSrvCinematicInterface* pCinematics = GetSrvCinematicInterface();
            CKObject* pScene = m_pEventScenes[ui8Event];
            if (pScene && pCinematics) {
                pCinematics->PlayScene(pScene);
                m_ui8ResultsPhase = 5;
            } else {
                m_ui8ResultsPhase = 7;
            }
            break;
        }
        // A contest skips the goal message of phase 7.
        case 6: m_ui8ResultsPhase = bContest ? 8 : 7; break;
        case 7:
            if (!bContest) m_ui8ScriptByte = 0;
            if (m_ui8CurrentEvent != kLastEvent) {
                char16_t aMessage[kMessageCapacity];
                BuildGoalMessage(aMessage, kMessageCapacity);
                CFlashMessageBox2d::Get()->ShowModal(aMessage, 1, 0, nullptr, 1.0f, -1.0f, false);
            } else {
                // The last event shows no goal message; with step 2, phase 8 hands a story run's
                // game the third goal value.
                m_ui8ResultsStep = 2;
                // Has to be saved before the next line clears the flag. A story event in event
                // mode saves 0 whatever the flag holds.
                m_ui8SavedTwoPlayers = bEventMode && !bContest ? 0 : m_bTwoPlayers;
                m_bTwoPlayers = 0;
            }
            m_ui8ResultsPhase = 8;
            break;
        case 8:
            // The game receives the address of the step's goal inside the manager's own table, or
            // null in a contest. The phase is written after the message, so a phase set during
            // that call would be replaced by 9.
            if (CKObject* pGame = m_pEventGames[ui8Event])
                pGame->HandleMessage(kMsgEventGoals, bContest ? nullptr : m_fEventGoals[ui8Event] + ui8Step);
            // Phase 10 branches on this value, so a result left by the previous step must be gone
            // before the wait begins.
            m_ui8EventResult = 0;
            m_ui8ResultsPhase = 9;
            break;
        case 10: {
            if (bContest) {
                m_ui8ResultsPhase = 11;
                break;
            }
            auto* pAnnouncer = dynamic_cast<CKY6InGameCertamicCenter*>(m_pDisplays[CKY6InGameCertamicCenter::kDisplayIndex]);
            // Holds the run while the announcer is speaking; without that display it goes straight
            // on.
            if (pAnnouncer && pAnnouncer->IsAnnouncing()) break;
            // A nonzero result leads to the outcome in phase 15, zero to the record page and the
            // next step.
            m_ui8ResultsPhase = m_ui8EventResult != 0 ? 15 : 11;
            break;
        }
        case 11:
            m_ui32Flags2 |= FLAG2_PAUSE_MENU4;
            m_ui32Flags2 &= ~kFlag2RecordBrowse;
            SetNextMenu(kRecordDetailMenu);
            m_ui8ResultsPhase = 12;
            break;
        case 13:
            // A contest stays in this phase; ResetToInitial starts its run again at phase 1.
            if (!bContest) m_ui8ResultsPhase = 14;
            break;
        case 14:
            if (bContest || m_ui8CurrentEvent != kLastEvent) {
                if (m_ui8ResultsStep == 0) {
                    const uint8_t ui8Current = bEventMode ? m_ui8HeroOfPlayer[1] : 1;
                    m_ui8LastPick[0] = GetPickOfOpponent(ui8Current);
                    uint8_t ui8Pick = y6_event_run::DrawPick();
                    // One step is enough with a single pick excluded. Against hero 6, which is
                    // pick 2, a draw of 2 becomes 3 and the next opponent is hero 5.
                    if (ui8Pick == m_ui8LastPick[0]) ui8Pick = y6_event_run::NextPick(ui8Pick);
                    m_ui8LastPick[1] = ui8Pick;
                    m_ui8HeroOfPlayer[1] = kOpponentOfPick[ui8Pick];
                    AssignEventPlayers();
                    m_ui8ResultsStep = 1;
                    m_ui8ResultsPhase = 7;
                    m_bRestartPending = 1;
                    break;
                }
                // The last opponent must differ from both earlier ones: with picks 2 and 3 taken,
                // a draw of 2 walks to 4, which is hero 9.
                if (m_ui8ResultsStep == 1) {
                    uint8_t ui8Pick = y6_event_run::DrawPick();
                    // Five picks and two taken: the walk always ends.
                    while (ui8Pick == m_ui8LastPick[0] || ui8Pick == m_ui8LastPick[1])
                        ui8Pick = y6_event_run::NextPick(ui8Pick);
                    m_ui8HeroOfPlayer[1] = kOpponentOfPick[ui8Pick];
                    AssignEventPlayers();
                    m_ui8ResultsStep = 2;
                    m_ui8ResultsPhase = 7;
                    m_bRestartPending = 1;
                    break;
                }
                // Only step 2 finishes the event here; a higher value would keep the run in phase
                // 14.
                if (m_ui8ResultsStep != 2) break;
            }
            m_GameEvents[kEventEndEvents].Signal(this);
            // The mask has 16 bits, hence the bound: event 3 sets bit 3, value 8.
            if (m_pCurrentPlayer && m_ui8CurrentEvent < 16)
                m_pCurrentPlayer->m_ui16UnlockC = static_cast<uint16_t>(m_pCurrentPlayer->m_ui16UnlockC | (1u << m_ui8CurrentEvent));
            m_ui8ResultsPhase = 16;
            break;
        case 15:
            if (!bContest && m_ui8CurrentEvent == kLastEvent) {
                m_ui32Flags2 |= FLAG2_PAUSE_MENU12;
            } else {
                CFlashMessageBox2d::Get()->ShowModalText(GetManagerText(kOutcomeText + ui8Step), 1, 0, nullptr, 1.0f,
                                                         -1.0f);
                // On leaving the pause in event mode, this bit also makes PauseMenuStateHandler
                // ask for a restart unless the current event is 9.
                m_ui32Flags2 |= FLAG2_PAUSE_MENU20;
            }
            m_ui8ResultsPhase = 16;
            break;
        case 16:
            if (!bContest && m_ui8CurrentEvent != kLastEvent) {
                // ResetToInitial acts on this request once the hero group is out of event mode.
                m_bRestoreTwoPlayers = 1;
                m_ui8ScriptByte = m_ui8SavedScriptByte;
            }
            m_ui8ResultsPhase = 0;
            break;
        default: break;  // 0 no run; 2, 5, 9 and 12 wait for a message or a page
    }
    return m_ui8ResultsPhase;
}
