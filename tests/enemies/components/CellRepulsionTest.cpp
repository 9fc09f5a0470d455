// The wall push inside the block of four cells around the corner nearest to the enemy:
// every pattern of blocked cells, the ramp of its strength and the bodies as wide as a cell.
#include <gtest/gtest.h>

#include <cmath>

#include "enemies/components/CKHkMoveCpnt.h"

namespace cellrepulsiontest {

using Move = CKHkMoveCpnt;

struct Case {
    const char* name;
    bool free[4];  // P, Q, R, S
    uint32_t quadrant;
    float offsetX, offsetZ;
    float radius;
    int answer;
    CVector3 push;
};

// Half cell sizes of 0.5: the block spans 0 to 1 in world units with P at (1, 1), Q at
// (0, 1), R at (1, 0) and S at (0, 0); with a radius of 0.25 the strength is min(1, 2t).
constexpr uint32_t kLow = 0;
constexpr uint32_t kHighX = Move::kQuadrantHighX;
constexpr uint32_t kHighZ = Move::kQuadrantHighZ;
constexpr uint32_t kHigh = kHighX | kHighZ;
constexpr float kR = 0.25f;
constexpr float kD = 0.28284271f;  // 0.4 along a diagonal
constexpr float kE = 0.14142136f;  // 0.2 along a diagonal

const Case kCases[] = {
    {"nothing blocked", {true, true, true, true}, kLow, 0.1f, 0.1f, kR, 1, {0, 0, 0}},
    // One cell blocked: away from its corner, t the distance from the block's far edges.
    {"only P blocked", {false, true, true, true}, kHigh, 0.6f, 0.6f, kR, 1, {-kD, 0, -kD}},
    {"only Q blocked", {true, false, true, true}, kHighZ, 0.4f, 0.6f, kR, 1, {kD, 0, -kD}},
    {"only R blocked", {true, true, false, true}, kHighX, 0.6f, 0.4f, kR, 1, {-kD, 0, kD}},
    {"only S blocked", {true, true, true, false}, kLow, 0.4f, 0.4f, kR, 1, {kD, 0, kD}},
    // Two cells on one side: straight away from that side.
    {"P and Q blocked", {false, false, true, true}, kHigh, 0.7f, 0.65f, kR, 1, {0, 0, -0.6f}},
    {"P and Q blocked, body in the wall", {false, false, true, true}, kHigh, 0.7f, 0.95f, kR, 1, {0, 0, -1.0f}},
    {"R and S blocked", {true, true, false, false}, kHighX, 0.6f, 0.35f, kR, 1, {0, 0, 0.6f}},
    {"P and R blocked", {false, true, false, true}, kHigh, 0.65f, 0.7f, kR, 1, {-0.6f, 0, 0}},
    {"Q and S blocked", {true, false, true, false}, kLow, 0.35f, 0.2f, kR, 1, {0.6f, 0, 0}},
    // Two cells across: toward the free corner on the enemy's side of the diagonal.
    {"P and S blocked, Q side", {false, true, true, false}, kHighX, 0.6f, 0.3f, kR, 1, {-0.35777088f, 0, 0.71554176f}},
    {"P and S blocked, R side", {false, true, true, false}, kHighZ, 0.3f, 0.6f, kR, 1, {0.71554176f, 0, -0.35777088f}},
    {"Q and R blocked, S side", {true, false, false, true}, kHigh, 0.8f, 0.6f, kR, 1, {-0.37947332f, 0, -0.12649111f}},
    {"Q and R blocked, P side", {true, false, false, true}, kLow, 0.4f, 0.2f, kR, 1, {0.12649111f, 0, 0.37947332f}},
    // Three cells blocked: toward the free one's corner.
    {"only P free", {true, false, false, false}, kLow, 0.45f, 0.45f, kR, 1, {kE, 0, kE}},
    {"only Q free", {false, true, false, false}, kHighX, 0.55f, 0.45f, kR, 1, {-kE, 0, kE}},
    {"only R free", {false, false, true, false}, kHighZ, 0.45f, 0.55f, kR, 1, {kE, 0, -kE}},
    {"only S free", {false, false, false, true}, kHigh, 0.55f, 0.55f, kR, 1, {-kE, 0, -kE}},
    {"all four blocked", {false, false, false, false}, kLow, 0.2f, 0.3f, kR, 0, {0, 0, 0}},
    // A body as wide as half a cell (or wider) is pushed at full strength at once.
    {"only P blocked, half-cell body", {false, true, true, true}, kHigh, 0.6f, 0.6f, 0.5f, 1, {-0.70710677f, 0, -0.70710677f}},
    {"only S blocked, wider body", {true, true, true, false}, kLow, 0.4f, 0.4f, 0.6f, 1, {0.70710677f, 0, 0.70710677f}},
    // An enemy on the corner it would be pushed away from gets no direction.
    {"only S blocked, on its corner", {true, true, true, false}, kHigh, 0.5f, 0.5f, kR, 1, {0, 0, 0}},
};

TEST(CellRepulsion, EveryPatternOfBlockedCellsPushesAsItsRowSays) {
    for (const Case& c : kCases) {
        CVector3 push{9, 9, 9};
        EXPECT_EQ(Move::CellRepulsion(c.free, c.quadrant, c.radius, c.offsetX, c.offsetZ, 0.5f, 0.5f, &push), c.answer)
            << c.name;
        EXPECT_NEAR(push.x, c.push.x, 1e-5f) << c.name;
        EXPECT_EQ(push.y, 0.0f) << c.name;
        EXPECT_NEAR(push.z, c.push.z, 1e-5f) << c.name;
    }
}

TEST(CellRepulsion, UnequalHalfSizesPlaceTheEnemyOnEachAxisByItsOwnHalf) {
    // x half 1, z half 0.5: offset (1.5, 0.25) in the low-z, high-x quadrant is X = 0.5,
    // Z = 1.5; only R blocked pushes from (2, 0) toward (0.5, 0.75), t = min(X, 2 - Z).
    const bool abFree[4] = {true, true, false, true};
    CVector3 push;
    ASSERT_EQ(Move::CellRepulsion(abFree, Move::kQuadrantHighX, 0.25f, 1.5f, 0.25f, 1.0f, 0.5f, &push), 1);
    const float fLength = std::sqrt(1.5f * 1.5f + 0.75f * 0.75f);
    EXPECT_NEAR(push.x, -1.5f / fLength, 1e-5f);
    EXPECT_NEAR(push.z, 0.75f / fLength, 1e-5f);
}

}  // namespace cellrepulsiontest
