// The common layer's input map: the players' actions on the commands of the manager's own
// action map, the binding descriptors the option pages and the pad set-up work on, the
// control schemes and the tests the input manager and the menus ask of the manager.
#include <cstdlib>
#include <iterator>

#include "devices/input/bindings/CKActionMap.h"
#include "devices/input/CKInput.h"
#include "devices/input/bindings/CKInputBinding.h"
#include "devices/input/bindings/CKInputFilter.h"
#include "devices/input/hardware/CKInputKeyboardBase.h"
#include "devices/input/bindings/CKInputMapping.h"
#include "devices/input/hardware/CKInputPadBase.h"
#include "game/manager/CKCommonGameManager.h"
#include "ui/flash/CKFlashManager.h"

// Named, so that the batch this file is compiled with cannot meet its helpers.
namespace common_input {

// The "Flash Manager" actions that follow each of a player's ten buttons, by button;
// -1 ends a row.
constexpr int32_t kMenuActionsOfButton[10][2] = {
    {18, 4}, {16, -1}, {19, 5}, {17, -1}, {10, -1}, {12, -1}, {11, -1}, {13, -1}, {14, -1}, {15, -1},
};
// The "Flash Manager" actions of the first directional group, in the order they switch.
constexpr int32_t kMenuActionsOfDirections[] = {8, 9, 6, 7, 2, 3, 0, 1};

void SelectCommand(const CKActionMap* a_pMap, int32_t a_i32Command, int32_t a_i32Scheme) {
    if (!a_pMap || a_i32Command < 0) return;
    if (CKInputBinding* pBinding = a_pMap->GetCommandBinding(static_cast<uint32_t>(a_i32Command)))
        pBinding->SelectScheme(a_i32Scheme);
}

}  // namespace common_input


// Per player: the buttons (entries 0 to 9), the first directional group (10 to 13) and
// the second (14 to 17); the second player's commands are 44 further on.
const int32_t CKCommonGameManager::kBindingCommands[kBindingsPerPlayer] = {2,  3,  5,  4,  6,  7,  8,  9,  1,
                                                                           0,  12, 13, 10, 11, 16, 17, 14, 15};

int32_t CKCommonGameManager::GetActionCommand(int32_t a_i32Action, int a_iPlayer) {
    if (a_i32Action < 0 || a_iPlayer < 0) return -1;
    if (a_i32Action < kActionsPerPlayer) return a_i32Action + kActionsPerPlayer * a_iPlayer;
    // Actions past a block lie after every player's block, two per player.
    return a_i32Action + kActionsPerPlayer * GetMaxPlayers() + 2 * a_iPlayer - kActionsPerPlayer;
}

uint8_t CKCommonGameManager::GetActionForCommand(int32_t a_i32Command) {
    return a_i32Command >= 0 && a_i32Command <= 7 ? static_cast<uint8_t>(a_i32Command + 10) : 255;
}

uint8_t CKCommonGameManager::IsActionDown(int32_t a_i32Action, int a_iPlayer) {
    const int32_t i32Command = GetActionCommand(a_i32Action, a_iPlayer);
    if (!m_pActionMap || i32Command < 0) return 0;
    return m_pActionMap->GetCommandState(static_cast<uint32_t>(i32Command));
}

float CKCommonGameManager::GetActionValue(int32_t a_i32Action, int a_iPlayer) {
    const int32_t i32Command = GetActionCommand(a_i32Action, a_iPlayer);
    if (!m_pActionMap || i32Command < 0) return 0.0f;
    return m_pActionMap->GetCommandHoldTime(static_cast<uint32_t>(i32Command));
}

bool CKCommonGameManager::WasActionTriggered(int32_t a_i32Action, int a_iPlayer) {
    const int32_t i32Command = GetActionCommand(a_i32Action, a_iPlayer);
    if (!m_pActionMap || i32Command < 0) return false;
    const CKInputBinding* pBinding = m_pActionMap->GetCommandBinding(static_cast<uint32_t>(i32Command));
    const CKInputFilter* pFilter = pBinding ? pBinding->GetFilter() : nullptr;
    // The filter's judgement of this frame's value, without arming a toggle.
    return pFilter && pFilter->Test(pBinding->m_ui8RawValue) != 0;
}

bool CKCommonGameManager::CanRebind(int a_iKind, CKActionMap* a_pMap, CKInputBinding* a_pBinding) {
    if (!a_pMap || a_pMap != m_pActionMap || !a_pBinding) return false;
    for (int32_t c = a_pMap->GetCommandCount() - 1; c >= 0; --c) {
        if (a_pMap->GetCommandBinding(static_cast<uint32_t>(c)) != a_pBinding) continue;
        if (a_iKind == 0) return c < kActionsPerPlayer;
        if (a_iKind == 1) return c >= kActionsPerPlayer;
        return false;
    }
    // A binding the map does not hold belongs to no player.
    return false;
}

CKActionMap* CKCommonGameManager::GetFlashMenuMap() {
    CKFlashManager* pFlash = CKFlashManager::Get();
    if (pFlash && pFlash->GetActionMap()) return pFlash->GetActionMap();
    CKInput* pInput = CKInput::Get();
    const int32_t i32Map = pInput ? pInput->FindActionMap(CKFlashManager::kActionMapName) : -1;
    return i32Map >= 0 ? pInput->GetActionMap(static_cast<uint32_t>(i32Map), CKFlashManager::kMenuInputEntry)
                       : nullptr;
}

namespace common_input {

// The map entry a name hash and an entry (action group) name; null when there is none.
CKActionMap* FindMapEntry(uint32_t a_ui32MapHash, int32_t a_i32Entry) {
    CKInput* pInput = CKInput::Get();
    const int32_t i32Map = pInput ? pInput->FindActionMapByHash(a_ui32MapHash) : -1;
    if (i32Map < 0 || a_i32Entry < 0) return nullptr;
    return pInput->GetActionMap(static_cast<uint32_t>(i32Map), static_cast<uint32_t>(a_i32Entry));
}

}  // namespace common_input


int32_t CKCommonGameManager::MapBindingToPlayer(int a_iKind, uint32_t a_ui32MapHash, int32_t a_i32MapOffset,
                                                int32_t a_i32Index) {
    const CKActionMap* pMap = common_input::FindMapEntry(a_ui32MapHash, a_i32MapOffset);
    if (!pMap) return a_i32Index;
    int32_t i32Block = 0;
    if (pMap == m_pActionMap)
        i32Block = kActionsPerPlayer;
    else if (pMap == GetFlashMenuMap())
        i32Block = kMenuCommandsPerPlayer;
    if (i32Block == 0) return a_i32Index;
    if (a_iKind == 1 && a_i32Index < i32Block) return a_i32Index + i32Block;
    if (a_iKind == 0 && a_i32Index >= i32Block) return a_i32Index - i32Block;
    return a_i32Index;
}

uint8_t CKCommonGameManager::GetPlayerCommandState(int a_iPlayer) {
    if (a_iPlayer < 0 || a_iPlayer >= GetMaxPlayers()) return 0;
    CKActionMap* pMap = GetFlashMenuMap();
    return pMap ? pMap->GetCommandState(static_cast<uint32_t>(kSkipMenuCommand + kMenuCommandsPerPlayer * a_iPlayer)) : 0;
}

bool CKCommonGameManager::IsFlashMenuMap(uint32_t a_ui32MapHash, int32_t a_i32MapOffset) {
    const CKActionMap* pMap = common_input::FindMapEntry(a_ui32MapHash, a_i32MapOffset);
    return pMap && pMap == GetFlashMenuMap();
}

uint8_t CKCommonGameManager::GetHeroActionState(uint32_t a_ui32Position) {
    if (a_ui32Position >= kHeroActionCount) return 0;
    const uint8_t ui8Action = m_HeroActionTable[a_ui32Position];
    if (ui8Action == 255 || !m_pActionMap) return 0;
    return m_pActionMap->GetCommandState(ui8Action + static_cast<uint32_t>(kActionsPerPlayer) * m_ui8ActionPlayer);
}

uint8_t CKCommonGameManager::GetHeroActionAState(uint32_t a_ui32Position) {
    return GetHeroActionState(static_cast<uint32_t>(m_ui8ActionA) + a_ui32Position);
}

uint8_t CKCommonGameManager::GetHeroActionBState(uint32_t a_ui32Position) {
    return GetHeroActionState(static_cast<uint32_t>(m_ui8ActionB) + a_ui32Position);
}

bool CKCommonGameManager::IsAnyMenuInputDown() {
    CKInput* pInput = CKInput::Get();
    const CKActionMap* pMap = GetFlashMenuMap();
    if (!pInput || !pMap) return false;
    for (uint32_t c = 0; c < pMap->m_ui8BindingCommandCount; ++c) {
        const CKInputBinding* pBinding = pMap->GetCommandBinding(c);
        const CKInputMapping* pMapping = pBinding ? pBinding->GetMapping() : nullptr;
        if (!pMapping) continue;
        // Only keys count: a menu key takes over from the pointer, a pad does not.
        for (int i = CKInputMapping::kAlternativeCount - 1; i >= 0; --i) {
            if (pMapping->m_ai32Kinds[i] != CKInputMapping::kKeyboard) continue;
            const CKInputKeyboardBase* pKeyboard = pInput->GetKeyboard(pMapping->m_aui8Devices[i]);
            if (pKeyboard && pKeyboard->IsKeyDown(pMapping->m_aui8Controls[i])) return true;
        }
    }
    return false;
}

void CKCommonGameManager::BuildBindings() {
    CKInput* pInput = CKInput::Get();
    const int32_t i32Map = pInput ? pInput->FindActionMap(kActionMapName) : -1;
    for (int i = 0; i < kIdListCount; ++i) {
        const int iPlayer = i / kBindingsPerPlayer;
        auto* pRecord = static_cast<SBindingRecord*>(std::malloc(sizeof(SBindingRecord)));
        if (!pRecord) continue;
        pRecord->m_i32Command = kBindingCommands[i % kBindingsPerPlayer] + kActionsPerPlayer * iPlayer;
        pRecord->m_i32Map = i32Map;
        pRecord->m_i32Entry = 0;
        std::free(m_Bindings[i].m_pData);
        m_Bindings[i].m_pData = pRecord;
        m_Bindings[i].m_ui32Count = 1;
    }
}

CKInputBinding* CKCommonGameManager::GetEntryBinding(int a_iEntry) {
    if (a_iEntry < 0 || a_iEntry >= kIdListCount || m_Bindings[a_iEntry].m_ui32Count == 0) return nullptr;
    const auto* pRecord = static_cast<const SBindingRecord*>(m_Bindings[a_iEntry].m_pData);
    CKInput* pInput = CKInput::Get();
    if (!pRecord || !pInput || pRecord->m_i32Map < 0 || pRecord->m_i32Entry < 0 || pRecord->m_i32Command < 0)
        return nullptr;
    const CKActionMap* pMap =
        pInput->GetActionMap(static_cast<uint32_t>(pRecord->m_i32Map), static_cast<uint32_t>(pRecord->m_i32Entry));
    return pMap ? pMap->GetCommandBinding(static_cast<uint32_t>(pRecord->m_i32Command)) : nullptr;
}

void CKCommonGameManager::ResetPlayerControls(int a_iPlayer) {
    if (a_iPlayer < 0 || a_iPlayer > 1) return;
    for (int i = 0; i < kBindingsPerPlayer; ++i) {
        CKInputBinding* pBinding = GetEntryBinding(kBindingsPerPlayer * a_iPlayer + i);
        if (!pBinding || !pBinding->GetMapping()) continue;
        // The player's own controls go back to the defaults; a key on show follows them.
        pBinding->CopyAlternative(3, 1);
        if (pBinding->GetMapping()->m_ai32Kinds[4] == CKInputMapping::kKeyboard) pBinding->CopyAlternative(4, 3);
    }
}

void CKCommonGameManager::SelectControlScheme(int a_iPlayer, int32_t a_i32Scheme) {
    if (a_iPlayer < 0 || a_iPlayer > 1) return;
    CKInput* pInput = CKInput::Get();
    const CKInputPadBase* pPad = pInput ? pInput->GetPad(static_cast<uint32_t>(a_iPlayer)) : nullptr;
    const int iButtons = pPad ? pPad->GetButtonCount() : 0;
    const int iEntry = kBindingsPerPlayer * a_iPlayer;
    const int32_t i32First = kMenuCommandsPerPlayer * a_iPlayer;
    CKFlashManager* pFlash = CKFlashManager::Get();
    if (pFlash && !pFlash->GetActionMap()) pFlash->BindPlayerInput(CKFlashManager::kMenuInputEntry);
    const CKActionMap* pMenu = GetFlashMenuMap();
    auto select = [a_i32Scheme](CKInputBinding* a_pBinding) {
        if (a_pBinding) a_pBinding->SelectScheme(a_i32Scheme);
    };
    // Scheme 0 switches only what the pad has.
    for (int i = 0; i < 10; ++i) {
        if (a_i32Scheme == 0 && i >= iButtons) continue;
        select(GetEntryBinding(iEntry + i));
        for (int32_t i32Action : common_input::kMenuActionsOfButton[i])
            if (i32Action >= 0) common_input::SelectCommand(pMenu, i32First + i32Action, a_i32Scheme);
    }
    if (a_i32Scheme != 0 || (pPad && pPad->GetDirectionalCapability(0) == 1)) {
        for (int i = 10; i < 14; ++i) select(GetEntryBinding(iEntry + i));
        for (int32_t i32Action : common_input::kMenuActionsOfDirections) common_input::SelectCommand(pMenu, i32First + i32Action, a_i32Scheme);
    }
    if (a_i32Scheme != 0 || (pPad && pPad->GetDirectionalCapability(1) == 1))
        for (int i = 14; i < 18; ++i) select(GetEntryBinding(iEntry + i));
}
