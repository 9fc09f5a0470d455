#pragma once
// What the profile and the game state read of the game manager: its skill limits and
// event mode, its current profile, and the bird cluster its game structure last recorded.
// Each answers a neutral value while no game manager of this game is in the directory.
#include <cstdint>

class CKY6Player;

namespace y6game {

struct SkillLimits {
    uint8_t m_ui8MaxSkillA = 0xFF;
    uint8_t m_ui8MaxSkillB = 0xFF;
    // The contest's event mode plays at the skill-A limit.
    bool m_bEventMode = false;
};

SkillLimits GetSkillLimits();
// The profile being played; null when none.
CKY6Player* GetCurrentPlayer();
// The game structure's cluster index and byte; both left as they are when there is none.
void GetClusterRecord(int32_t* a_pi32Index, uint8_t* a_pui8Byte);

}  // namespace y6game
