// The game manager's demonstrations slot, in the suite that links no library above the
// game: the slot is empty, and a game manager made then has no demonstrations and answers
// as the game alone does. With a maker in the slot, each game manager runs the set it made:
// it starts it over with each level start, answers its camera target and, in a level, its
// hero group, and destroys it with itself.
#include <gtest/gtest.h>

#include "core/loading/CKLevel.h"
#include "core/math/CVector3.h"
#include "game/interfaces/CKLevelDemosInterface.h"
#include "game/manager/CKY6GameManager.h"

namespace {

class RecordingDemos : public CKLevelDemosInterface {
public:
    RecordingDemos() {
        ++s_iAlive;
        s_pLast = this;
    }
    ~RecordingDemos() override { --s_iAlive; }
    void Reset(CKLevel* a_pLevel) override {
        ++m_iResets;
        m_pResetLevel = a_pLevel;
    }
    void Update(CKTimer*, CKLevel*) override { ++m_iUpdates; }
    const CVector3* GetCameraTarget() const override { return &m_Target; }

    static CKLevelDemosInterface* Make() { return new RecordingDemos(); }
    static inline int s_iAlive = 0;
    static inline RecordingDemos* s_pLast = nullptr;

    int m_iResets = 0;
    int m_iUpdates = 0;
    CKLevel* m_pResetLevel = nullptr;
    CVector3 m_Target{4.0f, 0.5f, -7.0f};
};

// A game manager whose level the test sets.
class LevelManager : public CKY6GameManager {
public:
    void Enter(CKLevel* a_pLevel) { m_pLevel = a_pLevel; }
};

// The maker in the slot while it lives; the slot as it was after.
class MakerInSlot {
public:
    MakerInSlot() : m_pSaved(GetLevelDemosMaker()) { SetLevelDemosMaker(&RecordingDemos::Make); }
    ~MakerInSlot() { SetLevelDemosMaker(m_pSaved); }

private:
    LevelDemosMaker m_pSaved;
};

TEST(GameManagerDemos, WithTheSlotEmptyTheManagerHasNoneAndAnswersAsTheGameAlone) {
    ASSERT_EQ(GetLevelDemosMaker(), nullptr) << "no library above the game fills the slot here";
    LevelManager manager;
    CKLevel level;
    manager.Enter(&level);
    EXPECT_EQ(manager.GetDemos(), nullptr);
    EXPECT_EQ(manager.GetHeroGroup(), nullptr) << "no hero group stands in";
    const CVector3* pTarget = manager.GetCameraTargetPosition();
    ASSERT_NE(pTarget, nullptr);
    EXPECT_EQ(pTarget->x, 0.0f);
    EXPECT_EQ(pTarget->y, 0.0f);
    EXPECT_EQ(pTarget->z, 0.0f);
    manager.ResetToInitial();
    manager.Enter(nullptr);
}

TEST(GameManagerDemos, EachManagerRunsTheSetItMadeAndDestroysItWithItself) {
    {
        MakerInSlot slot;
        LevelManager manager;
        ASSERT_EQ(RecordingDemos::s_iAlive, 1);
        RecordingDemos* pDemos = RecordingDemos::s_pLast;
        EXPECT_EQ(manager.GetDemos(), pDemos);
        EXPECT_EQ(manager.GetCameraTargetPosition(), &pDemos->m_Target);
        EXPECT_EQ(manager.GetHeroGroup(), nullptr) << "outside a level";
        CKLevel level;
        manager.Enter(&level);
        EXPECT_EQ(manager.GetHeroGroup(), nullptr) << "the level has no hero group of its own";
        EXPECT_EQ(manager.GetCameraTargetPosition(), &pDemos->m_Target) << "no leader: the demonstrations' target";
        manager.ResetToInitial();
        EXPECT_EQ(pDemos->m_iResets, 1);
        EXPECT_EQ(pDemos->m_pResetLevel, &level);
        LevelManager second;
        EXPECT_EQ(RecordingDemos::s_iAlive, 2);
        EXPECT_NE(second.GetDemos(), pDemos) << "a set of its own";
        manager.Enter(nullptr);
    }
    EXPECT_EQ(RecordingDemos::s_iAlive, 0);
    EXPECT_EQ(GetLevelDemosMaker(), nullptr);
}

}  // namespace
