// bonus-sim: loads a game's data folder headless, plays its first level, has the game
// manager throw one burst of bonuses and follows it:
//
//   bonus-sim level-folder
//
// It prints the burst (its shape and spot), then a line for each bonus of the burst as it
// comes out of the pool and as it settles (the frame and its landing point), then walks
// the level's leading hero onto each landing point in turn and prints the frame at
// which that bonus was collected, and a last line with the counts. Frames are counted from
// the burst; the game's clock runs as it would, at about a hundred frames a second. Runs on
// the null platform: no window, no sound, no GPU.
//
// Exit codes: 0 the burst was followed to its end, 1 the folder or its data could not be
// loaded, or the level has no bonuses to throw, 2 bad arguments, 3 the burst did not land
// or was not collected in time.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "HeadlessLevel.h"
#include "game/manager/CKY6GameManager.h"
#include "gameplay/bonus/CKGrpBonus.h"
#include "gameplay/bonus/CKGrpBonusPool.h"
#include "gameplay/bonus/CKHkBasicBonus.h"
#include "gameplay/bonus/CKSrvBonusBase.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "sample/runtime/CKLevelDemos.h"
#include "shell/WinMain.h"

namespace {

constexpr int kBadData = 1;
constexpr int kBadArguments = 2;
constexpr int kUnfinished = 3;
constexpr int kMaxFrames = 3000;
constexpr auto kFramePause = std::chrono::milliseconds(10);
// Where the hero waits while the burst flies: a corner of the arena, far from the spot.
const CVector3 kParking{-16.0f, 0.0f, 16.0f};
// The hero stands on a landing point for at most this many frames.
constexpr int kMaxWalkFrames = 200;

int Refuse(const std::string& a_Why, int a_iCode = kBadData) {
    std::fprintf(stderr, "bonus-sim: %s\n", a_Why.c_str());
    return a_iCode;
}

struct Tracked {
    CKHkBasicBonus* pBonus;
    int iIndex;  // in its pool's member list
    int iLaunched;
    int iLanded = -1;
    CVector3 landing{0.0f, 0.0f, 0.0f};
    int iCollected = -1;
};

bool OnList(const CKHkBonusBase* a_pHead, const CKHkBonusBase* a_pBonus) {
    for (const CKHkBonusBase* p = a_pHead; p; p = p->m_pPoolLink)
        if (p == a_pBonus) return true;
    return false;
}

// Every basic bonus of the group's pools, in pool and member order.
std::vector<CKHkBasicBonus*> AllBonuses(CKGrpBonus* a_pGroup, std::vector<CKGrpBonusPool*>* a_pPools) {
    std::vector<CKHkBasicBonus*> all;
    for (CKGrpBonusPool* pPool = a_pGroup->NextPool(nullptr); pPool; pPool = a_pGroup->NextPool(pPool))
        for (CKEntity* p = pPool->m_pMembers; p && all.size() < 100000; p = p->m_pNextInGroup)
            if (p->IsKindOf(CKHkBasicBonus::kClassId)) {
                all.push_back(static_cast<CKHkBasicBonus*>(p));
                a_pPools->push_back(pPool);
            }
    return all;
}

bool Landed(const CKHkBasicBonus* a_pBonus) {
    return a_pBonus->GetFreeMotion() == CKHkBasicBonus::MOTION_SETTLE && a_pBonus->m_Velocity.x == 0.0f &&
           a_pBonus->m_Velocity.z == 0.0f && !a_pBonus->m_pCollector && !a_pBonus->IsHidden();
}

bool Frame(int* a_pFrame) {
    std::this_thread::sleep_for(kFramePause);
    ++*a_pFrame;
    return RunGameFrame();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || !*argv[1]) {
        std::fprintf(stderr, "bonus-sim: %s\nusage: bonus-sim level-folder\n",
                     argc != 2 ? "wrong number of arguments" : "no level folder");
        return kBadArguments;
    }
    const std::string folder = argv[1];
    std::string why;
    headless::HeadlessLevel game;
    if (!game.Open(folder, &why) || !game.Play(nullptr, nullptr, &why)) return Refuse(why);
    CKLevelDemos* pDemos = CKLevelDemos::Of(CKY6GameManager::Get());
    CKGrpBonus* pGroup = GetBonusGroup();
    if (!pDemos || !pGroup || !CKSrvBonusBase::Get())
        return Refuse(folder + ": the level has no bonus group or bonus service");
    pDemos->GetBonusDemo().SetAutomatic(false);
    headless::PlaceLeader(kParking);
    int iFrame = 0;
    if (!Frame(&iFrame) || !pDemos->GetBonusDemo().IsBound())
        return Refuse(folder + ": the level has no star and cone bursts to throw");
    // The heroes who do not lead stand aside in the other corners: they would collect what
    // lands by them.
    if (CKGrpY6Hero* pHeroes = CKLevelDemos::GetHeroes()) {
        CKHkY6Hero* pLeader = pHeroes->GetLeader();
        int iCorner = 0;
        for (uint8_t h = 0; h < pHeroes->GetHeroSlotCount(); ++h) {
            CKHkY6Hero* pHero = pHeroes->GetHero(h);
            if (!pHero || pHero == pLeader) continue;
            const CVector3 corner{iCorner % 2 ? -kParking.x : kParking.x, 0.0f, iCorner / 2 % 2 ? kParking.z : -kParking.z};
            const CVector3 facing{0.0f, 0.0f, 1.0f};
            pHero->PlaceAt(&corner, &facing);
            // They wait there rather than follow the leader back through the landings.
            pHero->SetFollowerOption(true);
            ++iCorner;
        }
    }

    std::vector<CKGrpBonusPool*> pools;
    const std::vector<CKHkBasicBonus*> all = AllBonuses(pGroup, &pools);
    std::vector<bool> before(all.size());
    for (size_t i = 0; i < all.size(); ++i) before[i] = OnList(pools[i]->m_pActive, all[i]);
    const uint32_t ui32Shape = pDemos->GetBonusDemo().Burst();
    std::printf("burst: shape=%s spot=%s bonuses=%zu\n", ui32Shape == CKBonusDemo::SHAPE_STAR ? "star" : "cone",
                headless::VectorText(pDemos->GetBonusDemo().GetSpot()).c_str(), all.size());
    iFrame = 0;

    // The burst comes out (at once or one bonus after another) and lands.
    std::vector<Tracked> burst;
    std::vector<bool> seen = before;
    auto settled = [&] {
        if (CKSrvBonusBase::Get()->GetQueueCount() > 0 || burst.empty()) return false;
        for (const Tracked& t : burst)
            if (t.iLanded < 0) return false;
        return true;
    };
    while (!settled()) {
        if (iFrame >= kMaxFrames || !Frame(&iFrame)) break;
        for (size_t i = 0; i < all.size(); ++i) {
            if (!seen[i] && OnList(pools[i]->m_pActive, all[i])) {
                seen[i] = true;
                burst.push_back({all[i], static_cast<int>(i), iFrame});
                std::printf("thrown: bonus=%zu frame=%d\n", i, iFrame);
            }
        }
        for (Tracked& t : burst) {
            if (t.iLanded >= 0 || !Landed(t.pBonus)) continue;
            t.iLanded = iFrame;
            t.pBonus->GetWorldPosition(&t.landing);
            std::printf("landed: bonus=%d frame=%d point=%s\n", t.iIndex, iFrame, headless::VectorText(t.landing).c_str());
        }
    }
    if (!settled()) return Refuse(folder + ": the burst did not land within " + std::to_string(kMaxFrames) + " frames",
                                  kUnfinished);

    // The hero walks onto each landing point in turn.
    int iCollected = 0;
    for (Tracked& t : burst) {
        headless::PlaceLeader(CVector3{t.landing.x, 0.0f, t.landing.z});
        for (int k = 0; k < kMaxWalkFrames && !t.pBonus->IsBeingCollected() && !t.pBonus->IsHidden(); ++k)
            if (!Frame(&iFrame)) break;
        if (CKHkY6Hero* pLeader = CKLevelDemos::GetLeader(); pLeader && t.pBonus->m_pCollector == pLeader->GetHeroHook()) {
            t.iCollected = iFrame;
            ++iCollected;
            std::printf("collected: bonus=%d frame=%d\n", t.iIndex, iFrame);
        } else {
            std::printf("collected: bonus=%d frame=none\n", t.iIndex);
        }
    }
    std::printf("result: thrown=%zu landed=%zu collected=%d\n", burst.size(), burst.size(), iCollected);
    std::fflush(stdout);
    return iCollected == static_cast<int>(burst.size()) ? 0 : kUnfinished;
}
