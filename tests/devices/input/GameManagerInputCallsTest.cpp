// What the game manager's interface answers the input manager by default.
#include <gtest/gtest.h>

#include "core/runtime/CoreUtilities.h"
#include "support/core/FakeManagers.h"

namespace {

// The menus show the map hashed 77 in action group 1.
class MenuGameManager : public testdata::FakeGameManager {
public:
    bool IsMenuActionMap(uint32_t a_ui32Hash, int a_iGroup) override { return a_ui32Hash == 77 && a_iGroup == 1; }
};

// In the game map the two players' blocks lie 44 commands apart: player 1's command 3 becomes 47
// and player 0's command 47 becomes 3, while 44 for player 1 and 43 for player 0 are already in
// the right block and stay. In the menu map the distance is 20, so 19 becomes 39 and 20 becomes 0.
TEST(GameManagerInterfaceTest, RedirectCommandMovesCommandsIntoThePlayersBlock) {
    MenuGameManager game;
    const uint32_t uGame = HashString("IKCommonGameManager");
    struct Case {
        int player;
        uint32_t hash;
        int group, command, expected;
    } cases[] = {
        {1, uGame, 0, 3, 47},   {1, uGame, 0, 44, 44}, {0, uGame, 0, 47, 3}, {0, uGame, 0, 43, 43},
        {1, 77, 1, 19, 39},     {0, 77, 1, 20, 0},     {1, 77, 0, 5, 5},     {1, 12345, 0, 5, 5},
    };
    // Hash 77 in group 0 and the unknown hash 12345 take neither rule, so command 5 comes back
    // unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(game.RedirectCommand(c.player, c.hash, c.group, c.command), c.expected)
            << c.player << " " << c.hash << " " << c.command;
    EXPECT_FALSE(game.AcceptsControlSwap(0, nullptr, nullptr)) << "only a game manager that owns the map allows it";
}

}  // namespace
