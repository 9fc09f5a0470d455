/*
 * Moves a command number into the block of the given player, for the game manager's map and the
 * menu map only.
 */
#include "core/interfaces/CKGameManagerInterface.h"

#include "core/runtime/CoreUtilities.h"

namespace {

constexpr int kGameBlockSize = 44;
constexpr int kMenuBlockSize = 20;

}  // namespace

int CKGameManagerInterface::RedirectCommand(int a_iPlayer, uint32_t a_ui32MapHash, int a_iActionGroup,
                                            int a_iCommand) {
    int iBlock = 0;
    if (a_ui32MapHash == HashString("IKCommonGameManager")) iBlock = kGameBlockSize;
    else if (IsMenuActionMap(a_ui32MapHash, a_iActionGroup)) iBlock = kMenuBlockSize;
    if (!iBlock) return a_iCommand;
    // In the 44-command map, player 1 turns 5 into 49 and player 0 turns 49 back into 5; a command
    // already in the right block stays.
    if (a_iPlayer == 1 && a_iCommand < iBlock) return a_iCommand + iBlock;
    if (a_iPlayer == 0 && a_iCommand >= iBlock) return a_iCommand - iBlock;
    return a_iCommand;
}
