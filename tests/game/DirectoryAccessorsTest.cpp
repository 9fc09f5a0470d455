// The game manager's typed accessors, one per level of its class chain, over the
// directory's slot.
#include <gtest/gtest.h>

#include "core/objects/CKYellowPages.h"
#include "game/manager/CKY6GameManager.h"
#include "support/core/DirectoryAccessors.h"
#include "support/core/FakeManagers.h"

namespace {

using testsupport::AccessorOf;

TEST(GameAccessors, AnswerTheGameManagerAndNullForAnEmptySlotOrAnotherImplementation) {
    CKY6GameManager game;
    testdata::FakeGameManager fake;  // answers the game manager base's kind
    const testsupport::AccessorCase cases[] = {
        AccessorOf("game manager base", &CKYellowPages::SetGameManager, &CKYellowPages::GetGameManager,
                   &CKGameManagerBase::Get, &game, &fake),
        AccessorOf("common game manager", &CKYellowPages::SetGameManager, &CKYellowPages::GetGameManager,
                   &CKCommonGameManager::Get, &game, &fake),
        AccessorOf("game manager", &CKYellowPages::SetGameManager, &CKYellowPages::GetGameManager,
                   &CKY6GameManager::Get, &game, &fake),
    };
    for (const testsupport::AccessorCase& c : cases) c.Check();
}

}  // namespace
