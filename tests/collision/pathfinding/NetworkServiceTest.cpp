// The network service: made by the class registry like any service, it stands in the
// directory and answers every network call with its fixed value.
#include <gtest/gtest.h>

#include "collision/pathfinding/CKSrvNetwork.h"
#include "collision/pathfinding/CKSrvPathFinding.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"

namespace networktest {

// Each test gets its own service, created and initialised before the body and destroyed after it,
// so no call made in one test can colour the answers in another.
class NetworkService : public testing::Test {
protected:
    void SetUp() override {
        m_pService = static_cast<CKSrvNetwork*>(CreateObjectById(CKSrvNetwork::kClassId));
        ASSERT_NE(m_pService, nullptr);
        ASSERT_EQ(m_pService->Init(), 1);
    }
    // Shutdown needs the live object, so it comes before DestroyObject. The directory is asked
    // last: by then its entry must be null, or later look-ups would get a pointer to a destroyed
    // service.
    void TearDown() override {
        EXPECT_EQ(m_pService->Shutdown(), 1);
        DestroyObject(m_pService);
        EXPECT_EQ(CKYellowPages::GetSrvNetwork(), nullptr);
    }
    CKSrvNetwork* m_pService = nullptr;
};

TEST_F(NetworkService, IsARegisteredServiceInTheDirectory) {
    EXPECT_EQ(CKYellowPages::GetSrvNetwork(), m_pService);
    EXPECT_EQ(m_pService->m_i32Order, 50);
    EXPECT_EQ(m_pService->GetCategory(), 1u);
    EXPECT_EQ(m_pService->GetClassIndex(), 24u);
    for (uint32_t ui32Id : {1537u, 1022u, 1u, 12u}) EXPECT_TRUE(m_pService->IsKindOf(ui32Id)) << ui32Id;
    // The refused id belongs to another service; without it, an IsKindOf that says yes to
    // everything would pass.
    EXPECT_FALSE(m_pService->IsKindOf(CKSrvPathFinding::kClassId));
    EXPECT_FALSE(m_pService->IsOwnedByLevel());
}

TEST_F(NetworkService, AnswersEveryCallWithItsFixedValue) {
    CKSrvNetwork& s = *m_pService;
    // Braces refuse narrowing, so a call whose result does not fit int, such as a uint32_t, will
    // not compile in this table.
    struct Answer {
        const char* name;
        int actual, expected;
    };
    // The braced list makes its calls from left to right before the first comparison.
    // StartSession(7) and JoinSession(3) have thus already returned 1 when GetSessionCount and
    // IsConnected are asked, and those must still give 0.
    for (const Answer& a : {Answer{"StartSession", s.StartSession(7), 1}, Answer{"IsAvailable", s.IsAvailable(), 1},
                            Answer{"JoinSession", s.JoinSession(3), 1}, Answer{"GetPlayerCount", s.GetPlayerCount(), 0},
                            Answer{"GetSessionCount", s.GetSessionCount(), 0},
                            Answer{"IsConnected", s.IsConnected(), 0}, Answer{"IsHost", s.IsHost(), 0},
                            Answer{"IsSessionFull", s.IsSessionFull(), 0},
                            Answer{"GetProtocolVersion", s.GetProtocolVersion(), 1},
                            Answer{"GetErrorCode", s.GetErrorCode(), 255},
                            Answer{"HasPendingInvite", s.HasPendingInvite(), 0},
                            Answer{"IsLinkLost", s.IsLinkLost(), 0}})
        EXPECT_EQ(a.actual, a.expected) << a.name;

    // The lists: the second array, then the first, both empty whatever was called.
    s.SetPlayerInfo(1, 2);
    s.LeaveSession();
    s.EndSession();
    s.Poll();
    s.PostPacket(1, 2);
    s.ResetStatistics();
    s.ClearError();
    s.SetTimeout(5);
    // Addresses are compared, so the getters must hand out the member arrays themselves, not
    // copies.
    EXPECT_EQ(s.GetPlayers(), &s.m_Players);
    EXPECT_EQ(s.GetSessions(), &s.m_Sessions);
    EXPECT_EQ(s.GetPlayers()->Count(), 0u);
    EXPECT_EQ(s.GetSessions()->Count(), 0u);
    // Asked again after ClearError: the code stays 255 and does not drop to 0.
    EXPECT_EQ(s.GetErrorCode(), 255);
}

}  // namespace networktest
