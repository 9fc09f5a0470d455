// The hero group as the game manager hands it out: any object may sit in its slot, and
// only a hero group is answered as one, from a given game manager or the directory's.
#include <gtest/gtest.h>

#include "core/objects/CKYellowPages.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "support/gameplay/FakeHeroes.h"
#include "support/core/FakeManagers.h"

namespace {

using testdata::FakeHeroGroup;
using testdata::HeroGameManager;

// Something else a game manager could hold where its hero group goes.
class NotAGroup : public CKObject {
public:
    uint32_t GetCategory() const override { return 4; }
    uint32_t GetClassIndex() const override { return 2046; }
};

TEST(HeroGroupSlotTest, OnlyAHeroGroupIsAnsweredFromTheGivenOrTheDirectorysGameManager) {
    FakeHeroGroup group;
    NotAGroup other;
    struct Case {
        const char* name;
        CKObject* pSlot;
        CKHeroGroupInterface* pExpected;
    };
    const Case cases[] = {
        {"an empty slot", nullptr, nullptr},
        {"another object", &other, nullptr},
        {"a hero group", &group, &group},
    };
    CKGameManagerInterface* pPrevious = CKYellowPages::GetGameManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeroGameManager game;
        game.m_pHeroes = c.pSlot;
        EXPECT_EQ(GetHeroGroupInterface(&game), c.pExpected);
        CKYellowPages::SetGameManager(nullptr);
        EXPECT_EQ(GetHeroGroupInterface(), nullptr) << "no game manager in the directory";
        CKYellowPages::SetGameManager(&game);
        EXPECT_EQ(GetHeroGroupInterface(), c.pExpected);
        CKYellowPages::SetGameManager(pPrevious);
    }
    EXPECT_EQ(GetHeroGroupInterface(nullptr), nullptr);
}

}  // namespace
