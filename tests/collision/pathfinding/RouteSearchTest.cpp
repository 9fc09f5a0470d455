// Routes and travel requests of the path-finding service seen from outside: the
// statuses a request goes through frame by frame, the points it hands out, routes of
// areas around closed doors and their tie-break, keyed crossings, the failures (lost
// start or target, no way, out of records) and the slots' bookkeeping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PathFindingWorld.h"

using namespace testdata;
using pfworld::Area;
using pfworld::DoorAlongX;

namespace pfroutetest {

// A 4 by 4 room with no obstacle, so a failure in a test that uses it comes from doors, keys or
// positions and not from the floor.
const std::vector<std::string> kOpenRoom = {"1111", "1111", "1111", "1111"};

// The kinds sit in the lowest three bits and the key starts at bit 3. MoverFlags(7, 0x80) is 7 +
// 1024 = 1031. Doors and movers use the same layout, so a test can build both sides of a match
// with this.
uint32_t MoverFlags(uint32_t a_ui32Kinds, uint32_t a_ui32Key) { return a_ui32Kinds | (a_ui32Key << 3); }

class Routes : public pfworld::NavWorld {
protected:
    // Two open rooms along x joined both ways by a door over z 1..3 at x = 4.
    void BuildCorridor(const std::vector<std::string>& a_First = kOpenRoom) {
        // Door 0 is the way from room 0 to room 1, so closing it alone cuts that direction. Only
        // the first room's drawing can be changed.
        Build({Area{{0, 0, 0}, a_First}, Area{{4, 0, 0}, kOpenRoom}},
              {{0, 1, DoorAlongX(3, 1, 3, 0)}, {1, 0, DoorAlongX(4, 1, 3, 1)}});
    }
    // Takes its arguments by value so that a test can pass the results of At and Mover directly,
    // where StartSearch wants addresses.
    uint8_t Start(CKPFPosition a_From, CKPFPosition a_To, CKPFMover a_Mover = Mover(0.1f)) {
        return m_pService->StartSearch(&a_From, &a_To, &a_Mover);
    }
    uint32_t Status(uint8_t a_ui8Slot) { return m_pService->GetSlot(a_ui8Slot)->m_ui32Status; }
    // Fetches points until the request arrives or fails (at most a_ui32Limit calls).
    uint32_t Walk(uint8_t a_ui8Slot, std::vector<CVector3>* a_pPoints, uint32_t a_ui32Limit = 50) {
        uint32_t ui32Status = 0;
        for (uint32_t i = 0; i < a_ui32Limit; ++i) {
            int16_t i16Node = -1;
            CVector3 point{-99, -99, -99};
            ui32Status = m_pService->GetNextPoint(a_ui8Slot, &i16Node, &point);
            // A busy answer hands out no point, so one Update moves the search on and the slot is
            // asked again. Each such round counts against the limit, as does a failed one. The
            // last status is returned, and a caller tells arrival from failure by it.
            if (ui32Status & (PF_BUSY | PF_FAILED)) {
                Update();
                continue;
            }
            // Stored before the arrival check, so the final point of a finished walk is the target
            // itself.
            a_pPoints->push_back(point);
            if (ui32Status & PF_ARRIVED) break;
        }
        return ui32Status;
    }
};

void ExpectPoint(const CVector3& a_Got, const CVector3& a_Want, const std::string& a_Name) {
    EXPECT_FLOAT_EQ(a_Got.x, a_Want.x) << a_Name;
    EXPECT_FLOAT_EQ(a_Got.y, a_Want.y) << a_Name;
    EXPECT_FLOAT_EQ(a_Got.z, a_Want.z) << a_Name;
}

TEST_F(Routes, ARequestGoesThroughItsStatusesFrameByFrame) {
    BuildCorridor();
    const uint8_t ui8Slot = Start(At(1, 1, 2), At(6.5f, 1, 2));
    ASSERT_EQ(ui8Slot, 0);
    enum Step { kGet, kUpdate, kPausedUpdate };
    struct Case {
        Step step;
        uint32_t status;     // answered by GetNextPoint, or the slot's after an Update
        CVector3 point;      // handed out with 66 and 130
        int16_t node;        // written with 66
    };
    const CVector3 none{-99, -99, -99};
    // The first running Update finds the route of areas (516 to 260) and the second the way
    // through the current area (260 to 2). The first leg is a straight line, so the next call
    // hands out its end with 66 and names area 1 as the next one. Area 1 then needs a search of
    // its own: 260 again, one Update, and 130 with the target. A paused Update moves nothing on,
    // and after arrival the same point is given each time.
    const Case steps[] = {
        {kGet, 516, none, -1},        {kPausedUpdate, 516, none, -1}, {kUpdate, 260, none, -1},
        {kGet, 260, none, -1},        {kUpdate, 2, none, -1},         {kGet, 66, {3, 1, 2}, 1},
        {kGet, 260, none, -1},        {kUpdate, 2, none, -1},         {kGet, 130, {6.5f, 1, 2}, -1},
        {kGet, 130, {6.5f, 1, 2}, -1}, {kUpdate, 130, none, -1},
    };
    int iStep = 0;
    for (const Case& c : steps) {
        const std::string name = "step " + std::to_string(iStep++);
        if (c.step != kGet) {
            Update(c.step == kUpdate ? CKTimer::RUNNING : CKTimer::PAUSED);
            EXPECT_EQ(Status(ui8Slot), c.status) << name;
            continue;
        }
        int16_t i16Node = -1;
        CVector3 point = none;
        EXPECT_EQ(m_pService->GetNextPoint(ui8Slot, &i16Node, &point), c.status) << name;
        ExpectPoint(point, c.point, name);
        EXPECT_EQ(i16Node, c.node) << name;
    }
    const CKPFSearchSlot* pSlot = m_pService->GetSlot(ui8Slot);
    // The slot keeps its route after arrival: two areas, first 0 and then 1. The first leg ended
    // at x = 3, the near edge of the door's box in room 0, and the second began at x = 5, the far
    // edge of its box in room 1.
    ASSERT_EQ(pSlot->m_ui16RouteLength, 2);
    EXPECT_EQ(pSlot->m_aui16Route[0], 0);
    EXPECT_EQ(pSlot->m_aui16Route[1], 1);
    ExpectPoint(pSlot->m_NextLegStart, {5, 1, 2}, "next leg start");
    EXPECT_EQ(pSlot->m_ui32CrossingKey, 128u);
    // Freed, the slot answers 1 and writes nothing.
    m_pService->GetSlot(ui8Slot)->Reset();
    // Values that no search would produce here, so any write by the freed slot would show.
    CVector3 untouched{7, 7, 7};
    int16_t i16Node = 5;
    EXPECT_EQ(m_pService->GetNextPoint(ui8Slot, &i16Node, &untouched), 1u);
    ExpectPoint(untouched, {7, 7, 7}, "idle");
    EXPECT_EQ(i16Node, 5);
}

TEST_F(Routes, TurnsIntoWaypointsAroundAWall) {
    // A wall across the first room's middle leaves a gap at the far side.
    BuildCorridor({"1111", "1111", "###1", "1111"});
    // Both ends lie in column 0 of room 0, on either side of the wall in row 2. The only gap is
    // cell (3, 2), so the way has to run across the room and back.
    const uint8_t ui8Slot = Start(At(0.5f, 1, 0.5f), At(0.5f, 1, 3.5f));
    // The start is put in first so that the sight check below also covers the step from it to the
    // first waypoint.
    std::vector<CVector3> points = {{0.5f, 1, 0.5f}};
    EXPECT_EQ(Walk(ui8Slot, &points), 130u);
    ASSERT_GE(points.size(), 3u) << "the straight way is walled off";
    ExpectPoint(points.back(), {0.5f, 1, 3.5f}, "target");
    // Waypoints are cell centres just above the floor, each in sight of the one before.
    const CKPFMover mover = Mover(0.1f);
    // The loop stops before the last point, and index 0 is skipped for the height check, because
    // the start and the target keep their own height of 1. Only the points in between are cell
    // centres set at 0.01.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        if (i > 0) {
            EXPECT_FLOAT_EQ(points[i].y, 0.01f) << i;
        }
        CKPFPosition from, to;
        // Node 0 is set directly, since the whole way stays in the first room and the walk test
        // needs a node to pick its grid.
        from.Set(&points[i], 0);
        to.Set(&points[i + 1], 0);
        EXPECT_TRUE(m_pService->CanWalkStraight(&from, &to, &mover, true)) << i;
    }
}

TEST_F(Routes, SameNodeAndSameCell) {
    BuildCorridor();
    struct Case {
        const char* name;
        CVector3 from, to;
    };
    // In the second case both points fall into cell (0, 0). There is nothing to search between
    // them, so the slot must be ready with no cells at all, and the walk still has to end on the
    // exact target and not on the cell's centre.
    const Case cases[] = {{"same node", {0.5f, 1, 0.5f}, {3.5f, 1, 3.5f}},
                          {"same cell", {0.3f, 1, 0.3f}, {0.7f, 1, 0.6f}}};
    for (const Case& c : cases) {
        const uint8_t ui8Slot = Start(At(c.from.x, c.from.y, c.from.z), At(c.to.x, c.to.y, c.to.z));
        Update();
        Update();
        ASSERT_EQ(Status(ui8Slot), 2u) << c.name;
        EXPECT_EQ(m_pService->GetSlot(ui8Slot)->m_ui16RouteLength, 1) << c.name;
        if (std::string(c.name) == "same cell") {
            EXPECT_EQ(m_pService->GetSlot(ui8Slot)->m_ui32CellCount, 0u);
        }
        std::vector<CVector3> points;
        EXPECT_EQ(Walk(ui8Slot, &points, 10), 130u) << c.name;
        ASSERT_FALSE(points.empty()) << c.name;
        ExpectPoint(points.back(), c.to, c.name);
        m_pService->GetSlot(ui8Slot)->Reset();
    }
}

TEST_F(Routes, TwentySlotsThenNone) {
    BuildCorridor();
    // Slots are handed out from the lowest free index upwards, which the restarts below rely on:
    // once slot 7 alone is freed, the next request must get 7.
    for (uint8_t i = 0; i < 20; ++i) EXPECT_EQ(Start(At(1, 1, 1), At(2, 1, 2)), i);
    EXPECT_EQ(Start(At(1, 1, 1), At(2, 1, 2)), CKSrvPathFinding::kNoSlot);
    EXPECT_EQ(CKSrvPathFinding::kNoSlot, 255);
    // One Update advances every pending slot.
    Update();
    for (uint8_t i = 0; i < 20; ++i) EXPECT_EQ(Status(i), 260u) << int(i);
    uint16_t ui16Count = 0;
    const CKPFPosition from = At(1, 1, 1), to = At(5, 1, 2);
    const CKPFMover mover = Mover(0.1f);
    // FindPath borrows a slot for its search, so with all twenty in use it fails even though the
    // door between the rooms is open.
    EXPECT_FALSE(m_pService->FindPath(&from, &to, &mover, &ui16Count));
    m_pService->GetSlot(7)->Reset();
    EXPECT_EQ(Start(At(1, 1, 1), At(2, 1, 2)), 7);
    // PlaceFromState and StopRunning both have to drop the running requests. A slot left busy
    // would never be given out again, because the caller that held it is gone.
    m_pService->PlaceFromState();
    for (uint8_t i = 0; i < 20; ++i) EXPECT_TRUE(m_pService->GetSlot(i)->IsIdle()) << int(i);
    EXPECT_EQ(Start(At(1, 1, 1), At(2, 1, 2)), 0);
    m_pService->StopRunning();
    EXPECT_TRUE(m_pService->GetSlot(0)->IsIdle());
    EXPECT_EQ(m_pService->GetSlot(0)->m_ui32Status, 0u);
}

TEST_F(Routes, FindPathCountsTheAreasAndFreesItsSlot) {
    BuildCorridor();
    const CKPFMover mover = Mover(0.1f);
    struct Case {
        const char* name;
        CKPFPosition from, to;
        bool found;
        uint16_t count;
    };
    CKPFPosition lost = At(1, 1, 1);
    lost.m_i16Node = -1;
    // The count is the number of areas on the route, both ends included, so a route within one
    // room counts 1. When an end has no node the caller's value is left alone, which the 99 set
    // before each call shows.
    const Case cases[] = {
        {"through the door", At(1, 1, 1), At(6, 1, 3), true, 2},
        {"back", At(6, 1, 3), At(1, 1, 1), true, 2},
        {"same room", At(1, 1, 1), At(3, 1, 3), true, 1},
        {"unlocated start", lost, At(6, 1, 3), false, 99},
        {"unlocated target", At(6, 1, 3), lost, false, 99},
    };
    for (const Case& c : cases) {
        uint16_t ui16Count = 99;
        EXPECT_EQ(m_pService->FindPath(&c.from, &c.to, &mover, &ui16Count), c.found) << c.name;
        EXPECT_EQ(ui16Count, c.count) << c.name;
        // Slot 0 is the one FindPath would have taken, as no other request is running. It must be
        // free again after a failure as well as after a success.
        EXPECT_TRUE(m_pService->GetSlot(0)->IsIdle()) << c.name;
    }
    EXPECT_TRUE(m_pService->FindPath(&cases[0].from, &cases[0].to, &mover, nullptr));
    m_Doors[0].HandleMessage(CKPFGraphTransition::kCloseMessage, nullptr);
    EXPECT_FALSE(m_pService->FindPath(&cases[0].from, &cases[0].to, &mover, nullptr));
}

TEST_F(Routes, ClosedDoorsAreAvoidedUnlessTheMoverMayUseThem) {
    // Room 0 leads to room 1 directly (door 0) and through room 2 (doors 1 and 2).
    Build({Area{{0, 0, 0}, kOpenRoom}, Area{{8, 0, 0}, kOpenRoom}, Area{{4, 0, 0}, kOpenRoom}},
          {{0, 1, DoorAlongX(3, 1, 3, 0)}, {0, 2, DoorAlongX(3, 1, 3, 0)}, {2, 1, DoorAlongX(7, 1, 3, 0)}});
    struct Case {
        const char* name;
        bool directOpen, viaOpen;
        uint32_t moverFlags;
        bool found;
        uint16_t count;
    };
    // A mover with this flag treats a closed door as passable when the route is chosen.
    const uint32_t kClosedToo = CKPFMover::kDefaultFlags | CKPFMover::kUseClosedTransitions;
    // A count of 2 means the direct door and 3 the way through room 2. With both ways open the
    // shorter one wins. In the last case the direct door is open, but its key 0x83 shares no bit
    // with the mover's 0x40, so the route goes round.
    const Case cases[] = {
        {"all open", true, true, CKPFMover::kDefaultFlags, true, 2},
        {"direct door closed", false, true, CKPFMover::kDefaultFlags, true, 3},
        {"direct door closed, mover may open", false, true, kClosedToo, true, 2},
        {"both closed", false, false, CKPFMover::kDefaultFlags, false, 0},
        {"both closed, mover may open", false, false, kClosedToo, true, 2},
        {"direct door keyed for others", true, true, MoverFlags(7, 0x40), true, 3},
    };
    // Key 0x03 | 0x80 still shares a bit with the default mover's key of 128, so the cases before
    // the last can use door 0 whenever it is open.
    m_Doors[0].m_Admission.m_ui32Flags = MoverFlags(7, 0x03 | 0x80);
    const CKPFPosition from = At(1, 1, 2), to = At(9, 1, 2);
    for (const Case& c : cases) {
        // Both doors are set afresh for each case, so none depends on the one before. Door 2 stays
        // open throughout, and closing door 1 is enough to cut the way round.
        m_Doors[0].HandleMessage(c.directOpen ? CKPFGraphTransition::kOpenMessage : CKPFGraphTransition::kCloseMessage,
                                 nullptr);
        m_Doors[1].SetOpen(c.viaOpen);
        const CKPFMover mover = Mover(0.1f, c.moverFlags);
        uint16_t ui16Count = 0;
        EXPECT_EQ(m_pService->FindPath(&from, &to, &mover, &ui16Count), c.found) << c.name;
        EXPECT_EQ(ui16Count, c.count) << c.name;
    }
}

TEST_F(Routes, EqualRoutesKeepTheOneDiscoveredFirst) {
    // Room 0 reaches room 3 through room 1 or room 2, each two doors long.
    const std::vector<Area> rooms = {Area{{0, 0, 0}, kOpenRoom}, Area{{4, 0, 0}, kOpenRoom},
                                     Area{{0, 0, 4}, kOpenRoom}, Area{{4, 0, 4}, kOpenRoom}};
    struct Case {
        const char* name;
        int firstDoorTo, secondDoorTo;
        uint16_t middle;
    };
    // The doors out of room 0 have the same shape and both routes are equally long, so the order
    // in which the doors are listed is the only difference. A later route of equal cost must not
    // replace the one found first, or the same level could send movers different ways.
    const Case cases[] = {{"room 1 listed first", 1, 2, 1}, {"room 2 listed first", 2, 1, 2}};
    for (const Case& c : cases) {
        Build(rooms, {{0, c.firstDoorTo, DoorAlongX(3, 1, 3, 0)},
                      {0, c.secondDoorTo, DoorAlongX(3, 1, 3, 0)},
                      {1, 3, DoorAlongX(3, 1, 3, 0)},
                      {2, 3, DoorAlongX(3, 1, 3, 0)}});
        const uint8_t ui8Slot = Start(At(1, 1, 1), At(5, 1, 5));
        Update();
        ASSERT_EQ(Status(ui8Slot), 260u) << c.name;
        const CKPFSearchSlot* pSlot = m_pService->GetSlot(ui8Slot);
        ASSERT_EQ(pSlot->m_ui16RouteLength, 3) << c.name;
        EXPECT_EQ(pSlot->m_aui16Route[0], 0) << c.name;
        EXPECT_EQ(pSlot->m_aui16Route[1], c.middle) << c.name;
        EXPECT_EQ(pSlot->m_aui16Route[2], 3) << c.name;
        // Frees the slot before the next round loads new rooms, so no request keeps a route
        // through the old ones.
        m_pService->ResetSearches();
    }
}

TEST_F(Routes, KeyedCrossingsChooseTheNearestDoorTheMoverMayTake) {
    testdata::NavTransitionSpec keyed;
    keyed.flags = 7;  // a list of crossings, open
    keyed.sizeLimit = 1.0f;
    // Two separate crossings on one door, at z 0..1 and z 3..4, each with a key of its own.
    keyed.crossings = {NavCrossingSpec{{3, 0, 0}, {4, 2, 1}, {4, 0, 0}, {5, 2, 1}, 0x03},
                       NavCrossingSpec{{3, 0, 3}, {4, 2, 4}, {4, 0, 3}, {5, 2, 4}, 0x04}};
    Build({Area{{0, 0, 0}, kOpenRoom}, Area{{4, 0, 0}, kOpenRoom}}, {{0, 1, keyed}});
    struct Case {
        const char* name;
        uint32_t key;
        uint32_t status;  // after the leg search
        CVector3 legEnd;
        CVector3 nextLegStart;
    };
    // A crossing takes a mover when their keys share a bit: 0x80 matches neither 0x03 nor 0x04,
    // while 0x07 matches both. From (1, 1, 3) the crossing centred on (3.5, 3.5) is about 2.5 away
    // and the one on (3.5, 0.5) about 3.5, so the former is taken. The next leg starts one cell
    // further on, at the centre of the crossing's other box.
    const Case cases[] = {
        {"no crossing takes key 128", 0x80, 1, {}, {}},
        {"only the first takes key 3", 0x03, 2, {3.5f, 1, 0.5f}, {4.5f, 1, 0.5f}},
        {"both take key 7: the nearer", 0x07, 2, {3.5f, 1, 3.5f}, {4.5f, 1, 3.5f}},
    };
    for (const Case& c : cases) {
        const uint8_t ui8Slot = Start(At(1, 1, 3), At(6, 1, 2), Mover(0.1f, MoverFlags(7, c.key)));
        Update();
        // The route is found for each key, even the one that no crossing takes. The keys of the
        // single crossings matter only in the leg search that follows, which is where the first
        // case fails.
        ASSERT_EQ(Status(ui8Slot), 260u) << c.name;
        Update();
        EXPECT_EQ(Status(ui8Slot), c.status) << c.name;
        if (c.status == 2) {
            const CKPFSearchSlot* pSlot = m_pService->GetSlot(ui8Slot);
            ExpectPoint(pSlot->m_LegEnd, c.legEnd, c.name);
            ExpectPoint(pSlot->m_NextLegStart, c.nextLegStart, c.name);
            std::vector<CVector3> points;
            EXPECT_EQ(Walk(ui8Slot, &points), 130u) << c.name;
        }
        m_pService->ResetSearches();
    }
}

TEST_F(Routes, LostEndsBlockedCellsAndNoWay) {
    // Cell (1, 1) is blocked; cell (3, 3) is walled in.
    BuildCorridor({"1111", "1#11", "111#", "11#1"});
    CKPFPosition unlocated = At(0.5f, 1, 0.5f);
    unlocated.m_i16Node = -1;
    // Keeps node 0 while its point is moved off the level, so it looks located until the point
    // itself is checked.
    CKPFPosition outside = At(0.5f, 1, 0.5f);
    outside.m_Point = {-5, 1, -5};
    struct Case {
        const char* name;
        CKPFPosition from, to;
        uint32_t kinds;
        uint32_t status;
    };
    // Kind 1 trusts the node index it is given and fails on -1, while kind 2 looks both points up
    // again. A lost start gives 9 (8 + 1) and a lost target 17 (16 + 1), and with both lost the
    // target is the one reported. The walled-in target is a valid cell, so its search runs and
    // ends in a plain 1: its neighbours (3, 2) and (2, 3) are blocked, and the diagonal from (2,
    // 2) must not slip between them.
    const Case cases[] = {
        {"kind 1: start unlocated", unlocated, At(6, 1, 2), 1, 9},
        {"kind 1: target unlocated", At(0.5f, 1, 0.5f), unlocated, 1, 17},
        {"kind 1: both unlocated", unlocated, unlocated, 1, 17},
        {"kind 2 locates them", unlocated, unlocated, 2, 2},
        {"kind 2: start off the data", outside, At(6, 1, 2), 2, 9},
        {"kind 2: target off the data", At(0.5f, 1, 0.5f), outside, 2, 17},
        {"start on a blocked cell", At(1.5f, 1, 1.5f), At(0.5f, 1, 0.5f), 7, 9},
        {"target on a blocked cell", At(0.5f, 1, 0.5f), At(1.5f, 1, 1.5f), 7, 17},
        {"target walled in", At(0.5f, 1, 0.5f), At(3.5f, 1, 3.5f), 7, 1},
    };
    for (const Case& c : cases) {
        const uint8_t ui8Slot = Start(c.from, c.to, Mover(0.1f, MoverFlags(c.kinds, 0x80)));
        // Two phases at most: the route, then the leg.
        Update();
        Update();
        EXPECT_EQ(Status(ui8Slot), c.status) << c.name;
        // Failures stay until the slot is freed.
        Update();
        int16_t i16Node = -1;
        CVector3 point{};
        if (c.status & PF_FAILED) {
            EXPECT_EQ(m_pService->GetNextPoint(ui8Slot, &i16Node, &point), c.status) << c.name;
        }
        m_pService->ResetSearches();
    }
}

TEST_F(Routes, AWalledInGoalOnALargeGridRunsOutOfRecords) {
    std::vector<std::string> rows(100, std::string(100, '1'));
    // Draws a closed ring from 88 to 92 in both directions around the goal's cell (90, 90). The
    // goal itself is walkable, so the request is accepted and the search has to find out that
    // there is no way in.
    for (int i = 88; i <= 92; ++i) rows[88][i] = rows[92][i] = rows[i][88] = rows[i][92] = '#';
    Build({Area{{0, 0, 0}, rows}}, {});
    const uint8_t ui8Slot = Start(At(0.5f, 1, 0.5f), At(90.5f, 1, 90.5f));
    Update();
    ASSERT_EQ(Status(ui8Slot), 260u);
    Update();
    // The open floor outside the ring has thousands of cells, and the search uses up its records
    // before it has seen them all. That gives 33 (32 + 1), distinct from the plain 1 of a search
    // that ran to its end, and the slot must hold no cells of a half-found way.
    EXPECT_EQ(Status(ui8Slot), 33u);
    EXPECT_EQ(m_pService->GetSlot(ui8Slot)->m_ui32CellCount, 0u);
    // The same goal in the open is found.
    m_pService->ResetSearches();
    // This goal is also far away on the same grid, so the failure above comes from the ring and
    // not from the distance. It also shows that a search that ran out leaves the next one enough
    // records to succeed.
    const uint8_t ui8Open = Start(At(0.5f, 1, 0.5f), At(60.5f, 1, 70.5f));
    std::vector<CVector3> points;
    EXPECT_EQ(Walk(ui8Open, &points), 130u);
}

}  // namespace pfroutetest
