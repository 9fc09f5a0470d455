// The input service's blocks a hero uses: the switch button of its controller, and the
// prompt blocks of the players' heroes, which the special mode and the twister switch on.
#include <memory>

#include "devices/input/blocks/CKInputBlock.h"
#include "devices/input/blocks/CKSrvInput.h"
#include "HeroFixture.h"

namespace herotest::input {

// An input block whose press is whatever the test last stored in m_bPressed. Update does nothing,
// so no frame changes that value.
class PressBlock : public CKInputBlock {
public:
    uint32_t GetClassIndex() const override { return 2047; }
    void Update(float) override {}
    bool IsPressed() override { return m_bPressed; }
    bool m_bPressed = false;
};

class HeroInputTest : public HeroFixture {
protected:
    // Roots 56 to 61 get a block, which is why m_aBlocks has 62 - 56 = 6 entries.
    static constexpr uint32_t kRoots = 62;
    enum : int32_t { REF_BLOCK = 100 };  // root i is the reference REF_BLOCK + i

    // Loads an input service from a record made here, with blocks only at the roots a hero uses.
    // This comes before StartLevel because the heroes take their prompt blocks while the level
    // starts.
    void SetUp() override {
        HeroFixture::SetUp();
        m_pSavedService = CKYellowPages::GetSrvInput();
        m_pService = std::make_unique<CKSrvInput>();
        testdata::ByteWriter record;
        // The third number is the count of roots, and exactly that many references must follow it.
        record.U32(0).U32(0).U32(kRoots);
        for (uint32_t i = 0; i < kRoots; ++i) {
            const bool bUsed = i >= CKHkY6Hero::kSwitchButtonRoot;
            // Root 58, for example, is reference 158 and resolves to m_aBlocks[2]. Roots below 56
            // are written as having no block.
            if (bUsed) m_Resolver.m_Objects[REF_BLOCK + int32_t(i)] = &m_aBlocks[i - CKHkY6Hero::kSwitchButtonRoot];
            record.Ref(bUsed ? REF_BLOCK + int32_t(i) : testdata::kNoRef);
        }
        record.F32(1.0f);
        ASSERT_TRUE(scenetest::LoadRecord(m_pService.get(), record.bytes, &m_Resolver));
        StartLevel();
    }
    // The blocks are switched off while the service that refers to them still exists. The saved
    // service goes back before the base fixture is torn down.
    void TearDown() override {
        for (PressBlock& block : m_aBlocks) block.Disable();
        m_pService->Release();
        m_pService.reset();
        CKYellowPages::SetSrvInput(m_pSavedService);
        HeroFixture::TearDown();
    }
    // Root 56 + i.
    PressBlock& Block(uint32_t a_ui32Root) { return m_aBlocks[a_ui32Root - CKHkY6Hero::kSwitchButtonRoot]; }

    CKService* m_pSavedService = nullptr;
    std::unique_ptr<CKSrvInput> m_pService;
    PressBlock m_aBlocks[6];
};

TEST_F(HeroInputTest, TheSwitchButtonIsTheBlockOfTheHerosController) {
    EXPECT_FALSE(Leader().IsSwitchButtonPressed());
    EXPECT_TRUE(Block(56).IsEnabled());  // switched on when asked
    Block(56).m_bPressed = true;
    EXPECT_TRUE(Leader().IsSwitchButtonPressed());
    EXPECT_TRUE(Follower().IsSwitchButtonPressed());  // also on the first controller
    // The root follows the controller number: controller 1 reads root 56 + 1 = 57, which is not
    // pressed yet.
    Follower().m_ui8Controller = 1;
    EXPECT_FALSE(Follower().IsSwitchButtonPressed());
    Block(57).m_bPressed = true;
    EXPECT_TRUE(Follower().IsSwitchButtonPressed());
    // Frozen input presses nothing.
    m_Group.SetInputFrozen(true);
    EXPECT_FALSE(Leader().IsSwitchButtonPressed());
    m_Group.SetInputFrozen(false);
    // Stopping the leader alone switches off both buttons, although 57 was asked for by the
    // follower.
    Leader().StopRunning();
    EXPECT_FALSE(Block(56).IsEnabled());
    EXPECT_FALSE(Block(57).IsEnabled());
}

TEST_F(HeroInputTest, ThePlayersHeroesTakeTheirPromptBlocksAndTheSpecialModeSwitchesThemOn) {
    // Hero i takes root 58 + i as block A and 60 + i as block B. The third hero gets neither.
    EXPECT_EQ(Leader().m_pInputBlockA, &Block(58));
    EXPECT_EQ(Leader().m_pInputBlockB, &Block(60));
    EXPECT_EQ(Follower().m_pInputBlockA, &Block(59));
    EXPECT_EQ(Follower().m_pInputBlockB, &Block(61));
    EXPECT_EQ(m_aHeroes[2].m_pInputBlockA, nullptr);
    EXPECT_EQ(m_aHeroes[2].m_pInputBlockB, nullptr);

    // A wrong player on purpose: switching the block on has to set it to the hero's controller, 0.
    Block(59).m_ui8Player = 1;
    m_Game.m_bSpecialMode = true;
    RunFrame(0.1f);
    EXPECT_TRUE(Block(58).IsEnabled());
    EXPECT_TRUE(Block(59).IsEnabled());
    EXPECT_EQ(Block(59).GetPlayer(), 0);  // hero 1 on the first controller
    EXPECT_FALSE(Block(60).IsEnabled());
    // The twister needs block B of the leader only, and the A blocks go off as the special mode
    // ends in the same frame.
    Leader().m_ui8ActionState = 28;  // the twister runs
    m_Game.m_bSpecialMode = false;
    RunFrame(0.2f);
    EXPECT_FALSE(Block(58).IsEnabled());
    EXPECT_TRUE(Block(60).IsEnabled());
    EXPECT_FALSE(Block(59).IsEnabled());
}

}  // namespace herotest::input
