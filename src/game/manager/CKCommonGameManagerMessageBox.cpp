// What the message box asks of the common game manager.
#include "game/manager/CKCommonGameManager.h"

void CKCommonGameManager::RecordBoxChoice(int a_iButton) {
    // The bits fire the level's event lists A to C at the next step: scripts follow the
    // player's answer.
    static constexpr uint32_t kChoiceFlags[3] = {FLAG_LEVEL_EVENTS_A, FLAG_LEVEL_EVENTS_B, FLAG_LEVEL_EVENTS_C};
    if (a_iButton >= 0 && a_iButton < 3) m_ui32Flags |= kChoiceFlags[a_iButton];
}
