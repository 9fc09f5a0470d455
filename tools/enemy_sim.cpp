// enemy-sim: loads a game's data folder headless, plays its first level for a number of
// frames and follows the enemies of its enemy group:
//
//   enemy-sim level-folder --frames N [--hold X Z] [--hit E F]... [--strike-every K] [--zone]
//
// It first lists the enemies as the level's first frame left them (frame 0): number,
// type, state, role and position. Then, each frame, a line for every enemy whose state,
// role, attack token or target changed: the state change, the role, whether it holds an
// attack token (it winds up or strikes) and the hero it targets. With --hold the main
// leader is put at (X, 0, Z) before the first frame; each --hit E F gives enemy E (its
// place in the group's list) a hero's plain strike before frame F, as the leader's fist would;
// --strike-every K gives one every K frames to the enemy nearest to the leader that can be
// hit. With --zone the level's fight zones are followed too: a line when a zone starts,
// stops, changes wave or ends, when an enemy comes out of a pool into a squad (where, and
// whether a transfer brought it), when a transfer is asked for and when an enemy goes
// back to its pool.
// The frames are of a fixed 20 ms, so that a run is the same on every machine. At the end a
// line gives the frames, the enemies, the enemies beaten and the lives the heroes lost.
// Runs on the null platform: no window, no sound, no GPU.
//
// Exit codes: 0 the frames were played, 1 the folder or its data could not be loaded, the
// level has no enemy group or no enemies or the game stopped early, 2 bad arguments.
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "HeadlessLevel.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/loading/CKLoadingManager.h"
#include "enemies/groups/CKGrpFightZone.h"
#include "enemies/groups/CKGrpSquad.h"
#include "enemies/groups/CKGrpY6Enemy.h"
#include "enemies/hook/CKHkY6Enemy.h"
#include "game/manager/CKY6GameManager.h"
#include "game/structure/CKY6Player.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "shell/WinMain.h"

namespace {

constexpr int kBadData = 1;
constexpr int kBadArguments = 2;
constexpr long kMaxFrames = 1000000;

const char* const kStateNames[CKHkY6Enemy::STATE_COUNT] = {
    "appear", "walk",   "hurt",   "recover", "dizzy",     "block", "held",         "thrown",        "tossed", "dropped",
    "beaten", "gone",   "wind-up", "strike", "strike-end", "taunt", "fall", "toss-landing", "throw-landing", "parry"};

const char* StateName(uint8_t a_ui8State) {
    return a_ui8State < CKHkY6Enemy::STATE_COUNT ? kStateNames[a_ui8State] : "none";
}

int Usage(const char* a_szWhy) {
    std::fprintf(stderr, "enemy-sim: %s\nusage: enemy-sim level-folder --frames N [--hold X Z] [--hit E F]... [--strike-every K] "
                 "[--zone]\n",
                 a_szWhy);
    return kBadArguments;
}

bool ParseWhole(const char* a_szText, long a_lMax, long* a_pOut) {
    char* pEnd = nullptr;
    const long l = std::strtol(a_szText, &pEnd, 10);
    if (!*a_szText || *pEnd || l < 0 || l > a_lMax) return false;
    *a_pOut = l;
    return true;
}

struct Hit {
    long lEnemy;
    long lFrame;
};

// What a line reports of an enemy.
struct Seen {
    uint8_t ui8State;
    int32_t i32Role;
    bool bToken;
    int32_t i32Target;  // the targeted hero's slot, -1 none
};

int32_t HeroSlot(CKObject* a_pObject) {
    CKHeroGroupInterface* pHeroes = GetHeroGroupInterface();
    if (!pHeroes || !a_pObject) return -1;
    for (int32_t i = 0; CKHeroInterface* pHero = pHeroes->GetHero(i); ++i)
        if (pHero->GetHeroHook() == a_pObject) return i;
    return -1;
}

Seen Look(const CKHkY6Enemy* a_pEnemy) {
    const uint8_t ui8State = a_pEnemy->GetState();
    // A token is taken at the wind-up and given back when the strike ends.
    const bool bToken = ui8State == CKHkY6Enemy::STATE_WIND_UP || ui8State == CKHkY6Enemy::STATE_STRIKE;
    return {ui8State, a_pEnemy->m_i32Role, bToken, HeroSlot(a_pEnemy->m_pTarget)};
}

std::string TargetText(int32_t a_i32Target) {
    return a_i32Target < 0 ? "none" : "hero" + std::to_string(a_i32Target);
}

// A hero's plain strike from the leader, as its attack would write it.
void Strike(CKHkY6Enemy* a_pEnemy) {
    CKHeroGroupInterface* pHeroes = GetHeroGroupInterface();
    CKHeroInterface* pLeader = pHeroes ? pHeroes->GetLeader() : nullptr;
    CKEnemyHitRecord& hit = a_pEnemy->m_HitRecord;
    hit = {};
    hit.m_pTarget = a_pEnemy;
    hit.m_pAttacker = pLeader ? pLeader->GetHeroHook() : nullptr;
    hit.m_fStunAdded = 0.4f;
    hit.m_fKnockBackDistance = 0.5f;
    hit.m_fKnockBackSpeed = 2.0f;
    hit.m_i32HitKind = 1;
    hit.m_ui16Damage = 1;
    a_pEnemy->m_pLastAttacker = hit.m_pAttacker;
    a_pEnemy->m_i32LastHitKind = hit.m_i32HitKind;
    a_pEnemy->m_vHitPoint = a_pEnemy->GetPosition();
    a_pEnemy->m_vHitPoint.y += 1.0f;
    a_pEnemy->m_vHitDir = {0.0f, 0.0f, 1.0f};
    if (pLeader && pLeader->GetPosition()) {
        const CVector3& from = *pLeader->GetPosition();
        CVector3 d{a_pEnemy->GetPosition().x - from.x, 0.0f, a_pEnemy->GetPosition().z - from.z};
        const float f = d.x * d.x + d.z * d.z;
        if (f > 0.0f) {
            const float fInverse = 1.0f / std::sqrt(f);
            a_pEnemy->m_vHitDir = {d.x * fInverse, 0.0f, d.z * fInverse};
        }
    }
    a_pEnemy->m_ui8HitSide = 0;
    a_pEnemy->m_ui8HitTaken = 1;
    // The enemy reacts as when its contacts bring the blow in.
    CKClock* pClock = CKClock::GetInstance();
    a_pEnemy->ChooseReaction(pClock ? pClock->GetTimer() : nullptr);
}


// In play and in a state a blow may land in: one asleep in its pool is out of the world.
bool Strikable(CKHkY6Enemy* a_pEnemy) { return !(a_pEnemy->m_ui32Flags & CKEntity::kAsleepBit) && a_pEnemy->CanBeHit(); }

// The enemy nearest to the leader that a blow can reach, or -1.
long NearestStrikable(const std::vector<CKHkY6Enemy*>& a_Enemies) {
    CKHeroGroupInterface* pHeroes = GetHeroGroupInterface();
    CKHeroInterface* pLeader = pHeroes ? pHeroes->GetLeader() : nullptr;
    if (!pLeader || !pLeader->GetPosition()) return -1;
    const CVector3& at = *pLeader->GetPosition();
    long lBest = -1;
    float fBest = 3.4e38f;
    for (size_t e = 0; e < a_Enemies.size(); ++e) {
        CKHkY6Enemy* pEnemy = a_Enemies[e];
        if (!Strikable(pEnemy)) continue;
        const float dx = pEnemy->GetPosition().x - at.x, dz = pEnemy->GetPosition().z - at.z;
        const float f = dx * dx + dz * dz;
        if (f <= fBest) fBest = f, lBest = long(e);
    }
    return lBest;
}

// What the zone lines follow of a fight zone and its squads.
struct ZoneSeen {
    bool bRunning = false;
    bool bAwake = false;
    uint32_t ui32Wave = 0;
    std::vector<uint32_t> incoming;  // per squad, all pools
};

struct ZoneWatch {
    std::vector<CKGrpFightZone*> zones;
    std::vector<ZoneSeen> seen;
    std::vector<CKObject*> squadOf;  // per enemy: the squad it stood in last frame
    uint32_t ui32Spawned = 0;
    uint32_t ui32Ended = 0;
};

int32_t ZoneIndex(const ZoneWatch& a_Watch, const CKGrpFightZone* a_pZone) {
    for (size_t z = 0; z < a_Watch.zones.size(); ++z)
        if (a_Watch.zones[z] == a_pZone) return int32_t(z);
    return -1;
}

int32_t SquadIndex(const CKGrpFightZone* a_pZone, const CKObject* a_pSquad) {
    for (uint32_t s = 0; a_pZone && s < a_pZone->GetSquadCount(); ++s)
        if (a_pZone->GetSquad(s) == a_pSquad) return int32_t(s);
    return -1;
}

uint32_t IncomingOf(CKGrpSquad* a_pSquad) {
    uint32_t ui32Incoming = 0;
    for (uint32_t p = 0; CKSquadPoolCounter* pCounter = a_pSquad->GetCounter(p); ++p) ui32Incoming += pCounter->m_ui8Incoming;
    return ui32Incoming;
}

ZoneSeen LookAtZone(CKGrpFightZone* a_pZone) {
    ZoneSeen now;
    now.bRunning = a_pZone->IsRunning();
    now.bAwake = (a_pZone->m_ui32Flags & CKEntity::kAsleepBit) == 0;
    now.ui32Wave = a_pZone->GetCurrentWave();
    for (uint32_t s = 0; s < a_pZone->GetSquadCount(); ++s) now.incoming.push_back(IncomingOf(a_pZone->GetSquad(s)));
    return now;
}

ZoneWatch WatchZones(const std::vector<CKHkY6Enemy*>& a_Enemies) {
    ZoneWatch watch;
    CKLoadingManager* pLoading = CKYellowPages::GetLoadingManager();
    for (uint32_t i = 0; pLoading; ++i) {
        CKObject* pObject = pLoading->GetObject(CKGrpFightZone::kCategory, CKGrpFightZone::kClassIndex, i);
        if (!pObject || !pObject->IsKindOf(CKGrpFightZone::kClassId)) break;
        watch.zones.push_back(static_cast<CKGrpFightZone*>(pObject));
    }
    for (CKGrpFightZone* pZone : watch.zones) {
        watch.seen.push_back(LookAtZone(pZone));
        std::printf("zone: %d squads=%u pools=%u waves=%u spawn-points=%u\n", ZoneIndex(watch, pZone),
                    pZone->GetSquadCount(), pZone->GetPoolCount(), pZone->m_ui32WaveCount, pZone->GetSpawnPointCount());
    }
    for (const CKHkY6Enemy* pEnemy : a_Enemies) watch.squadOf.push_back(pEnemy->GetSquad());
    return watch;
}

void ReportZones(long a_lFrame, const std::vector<CKHkY6Enemy*>& a_Enemies, ZoneWatch* a_pWatch) {
    // Incoming counts first: a transfer asks for its enemies before they arrive.
    std::vector<std::vector<uint32_t>> arrived(a_pWatch->zones.size());
    for (size_t z = 0; z < a_pWatch->zones.size(); ++z) {
        CKGrpFightZone* pZone = a_pWatch->zones[z];
        ZoneSeen now = LookAtZone(pZone);
        ZoneSeen& was = a_pWatch->seen[z];
        if (now.bRunning != was.bRunning)
            std::printf("zone: frame=%ld zone=%zu %s wave=%u\n", a_lFrame, z, now.bRunning ? "started" : "stopped",
                        now.ui32Wave);
        else if (now.ui32Wave != was.ui32Wave)
            std::printf("zone: frame=%ld zone=%zu wave %u -> %u\n", a_lFrame, z, was.ui32Wave, now.ui32Wave);
        arrived[z].assign(now.incoming.size(), 0);
        for (size_t s = 0; s < now.incoming.size() && s < was.incoming.size(); ++s) {
            if (now.incoming[s] > was.incoming[s])
                std::printf("transfer: frame=%ld zone=%zu squad=%zu coming=%u\n", a_lFrame, z, s, now.incoming[s]);
            else
                arrived[z][s] = was.incoming[s] - now.incoming[s];
        }
        if (was.bAwake && !now.bAwake && pZone->IsFinished()) {
            std::printf("zone: frame=%ld zone=%zu ended spawned=%d\n", a_lFrame, z, pZone->m_i32TotalSpawned);
            ++a_pWatch->ui32Ended;
        }
        was = now;
    }
    for (size_t e = 0; e < a_Enemies.size(); ++e) {
        CKObject* pSquad = a_Enemies[e]->GetSquad();
        CKObject*& pWas = a_pWatch->squadOf[e];
        if (pSquad == pWas) continue;
        auto* pOld = pWas && pWas->IsKindOf(CKGrpSquad::kClassId) ? static_cast<CKGrpSquad*>(pWas) : nullptr;
        auto* pNew = pSquad && pSquad->IsKindOf(CKGrpSquad::kClassId) ? static_cast<CKGrpSquad*>(pSquad) : nullptr;
        if (pNew) {
            CKGrpFightZone* pZone = pNew->GetFightZone();
            const int32_t z = ZoneIndex(*a_pWatch, pZone), s = SquadIndex(pZone, pNew);
            const char* szHow = pOld ? "moved" : "spawned";
            if (!pOld && z >= 0 && s >= 0 && arrived[size_t(z)][size_t(s)] > 0) {
                szHow = "transferred";
                --arrived[size_t(z)][size_t(s)];
            }
            if (!pOld) ++a_pWatch->ui32Spawned;
            std::printf("spawn: frame=%ld enemy=%zu zone=%d squad=%d pool=%u %s position=%s\n", a_lFrame, e, z, s,
                        unsigned(a_Enemies[e]->m_SquadSlot.m_ui8WantedKind), szHow,
                        headless::VectorText(a_Enemies[e]->GetPosition()).c_str());
        } else if (pOld) {
            std::printf("pool: frame=%ld enemy=%zu back\n", a_lFrame, e);
        }
        pWas = pSquad;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    long lFrames = -1;
    bool bHold = false;
    float afHold[2] = {0.0f, 0.0f};
    std::vector<Hit> hits;
    long lStrikeEvery = 0;
    bool bZone = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0) {
            if (i + 1 >= argc || !ParseWhole(argv[++i], kMaxFrames, &lFrames) || lFrames == 0)
                return Usage("--frames takes a whole number from 1 to 1000000");
        } else if (std::strcmp(argv[i], "--hold") == 0) {
            if (i + 2 >= argc || !headless::ParseNumber(argv[i + 1], &afHold[0]) ||
                !headless::ParseNumber(argv[i + 2], &afHold[1]))
                return Usage("--hold takes two numbers");
            bHold = true;
            i += 2;
        } else if (std::strcmp(argv[i], "--hit") == 0) {
            Hit hit{};
            if (i + 2 >= argc || !ParseWhole(argv[i + 1], 49, &hit.lEnemy) ||
                !ParseWhole(argv[i + 2], kMaxFrames, &hit.lFrame) || hit.lFrame == 0)
                return Usage("--hit takes an enemy (0 to 49) and a frame (1 to 1000000)");
            hits.push_back(hit);
            i += 2;
        } else if (std::strcmp(argv[i], "--strike-every") == 0) {
            if (i + 1 >= argc || !ParseWhole(argv[++i], kMaxFrames, &lStrikeEvery) || lStrikeEvery == 0)
                return Usage("--strike-every takes a whole number of frames from 1 to 1000000");
        } else if (std::strcmp(argv[i], "--zone") == 0) {
            bZone = true;
        } else if (argv[i][0] == '-' || !folder.empty() || !*argv[i]) {
            return Usage((std::string("unexpected argument '") + argv[i] + "'").c_str());
        } else {
            folder = argv[i];
        }
    }
    if (folder.empty()) return Usage("no level folder");
    if (lFrames < 0) return Usage("no --frames");

    std::string why;
    headless::HeadlessLevel game;
    if (!game.Open(folder, &why)) {
        std::fprintf(stderr, "enemy-sim: %s\n", why.c_str());
        return kBadData;
    }
    // Fixed frames: the same run on every machine.
    if (CKClock* pClock = CKClock::GetInstance()) pClock->m_ui8Flags = (pClock->m_ui8Flags | 1u) & ~2u;
    if (!game.Play(nullptr, nullptr, &why)) {
        std::fprintf(stderr, "enemy-sim: %s\n", why.c_str());
        return kBadData;
    }
    auto* pGame = CKY6GameManager::Get();
    CKGrpY6Enemy* pGroup = CKGrpY6Enemy::GetEnemyGroup();
    std::vector<CKHkY6Enemy*> enemies;
    if (pGroup)
        for (uint32_t i = 0; i < pGroup->m_MemberHooks.Count(); ++i)
            if (auto* pEnemy = dynamic_cast<CKHkY6Enemy*>(pGroup->m_MemberHooks.m_pData[i])) enemies.push_back(pEnemy);
    if (!pGame || enemies.empty()) {
        std::fprintf(stderr, "enemy-sim: %s: the level has no enemy group with enemies\n", folder.c_str());
        return kBadData;
    }
    for (const Hit& hit : hits)
        if (hit.lEnemy >= long(enemies.size())) return Usage("--hit names an enemy the level does not have");
    if (bHold) headless::PlaceLeader(CVector3{afHold[0], 0.0f, afHold[1]});
    const int32_t i32KillsBefore = pGame->GetCurrentPlayer() ? pGame->GetCurrentPlayer()->m_i32EnemiesBeaten : 0;
    const int iLivesBefore = pGame->GetLives();

    std::vector<Seen> seen;
    for (uint32_t e = 0; e < uint32_t(enemies.size()); ++e) {
        const CKHkY6Enemy* pEnemy = enemies[e];
        seen.push_back(Look(pEnemy));
        std::printf("enemy: %u type=%u state=%s role=%d position=%s\n", e, unsigned(pEnemy->GetEnemyType()),
                    StateName(pEnemy->GetState()), pEnemy->m_i32Role,
                    headless::VectorText(pEnemy->GetPosition()).c_str());
    }
    ZoneWatch zones;
    if (bZone) zones = WatchZones(enemies);
    for (long f = 1; f <= lFrames; ++f) {
        std::vector<Hit> due;
        for (const Hit& hit : hits)
            if (hit.lFrame == f) due.push_back(hit);
        if (lStrikeEvery > 0 && f % lStrikeEvery == 0) {
            const long lNearest = NearestStrikable(enemies);
            if (lNearest >= 0) due.push_back({lNearest, f});
        }
        for (const Hit& hit : due) {
            CKHkY6Enemy* pEnemy = enemies[size_t(hit.lEnemy)];
            if (Strikable(pEnemy)) {
                const uint8_t ui8Before = pEnemy->GetState();
                Strike(pEnemy);
                std::printf("event: frame=%ld enemy=%ld struck: %s -> %s\n", f, hit.lEnemy, StateName(ui8Before),
                            StateName(pEnemy->GetState()));
            } else {
                std::printf("event: frame=%ld enemy=%ld cannot be hit\n", f, hit.lEnemy);
            }
        }
        if (!RunGameFrame()) {
            std::fprintf(stderr, "enemy-sim: the game stopped at frame %ld\n", f);
            return kBadData;
        }
        if (bZone) ReportZones(f, enemies, &zones);
        for (uint32_t e = 0; e < uint32_t(enemies.size()); ++e) {
            const Seen now = Look(enemies[e]);
            Seen& was = seen[e];
            if (now.ui8State == was.ui8State && now.i32Role == was.i32Role && now.bToken == was.bToken &&
                now.i32Target == was.i32Target)
                continue;
            const std::string state = now.ui8State == was.ui8State
                                          ? std::string(StateName(now.ui8State))
                                          : std::string(StateName(was.ui8State)) + " -> " + StateName(now.ui8State);
            std::printf("frame=%ld enemy=%u state %s role=%d token=%s target=%s\n", f, e, state.c_str(), now.i32Role,
                        now.bToken ? "yes" : "no", TargetText(now.i32Target).c_str());
            was = now;
        }
    }
    const int32_t i32Kills =
        (pGame->GetCurrentPlayer() ? pGame->GetCurrentPlayer()->m_i32EnemiesBeaten : 0) - i32KillsBefore;
    std::printf("result: frames=%ld enemies=%u beaten=%d lives-lost=%d", lFrames, uint32_t(enemies.size()), i32Kills,
                iLivesBefore - int(pGame->GetLives()));
    if (bZone) std::printf(" zones=%zu spawned=%u ended=%u", zones.zones.size(), zones.ui32Spawned, zones.ui32Ended);
    std::printf("\n");
    std::fflush(stdout);
    return 0;
}
