// puzzle-sim: loads a game's data folder headless, plays its first level and follows its
// pressure stones, stone groups, push stacks, push obstacles, light puzzles, push-kill hazards and
// hero balls with their machines and cups while heroes stand
// where a script puts them,
// or while the leader is driven through its pad:
//
//   puzzle-sim level-folder --script s.txt [--frames N] [--pad]
//
// The script has a line per order, applied at the start of its frame (# starts a comment):
//
//   # frame  order
//   10 place 0 12 0 6      hero slot 0 stands at (12, 0, 6) from frame 10 on
//   80 free 0              slot 0 goes where its own rules take it again
//   120 send stone 1 0x998 message 0x998 to the level's second stone (stone, group, block,
//                          obstacle, hazard)
//
// With --pad a pad is plugged in for the first player, whose hero is the leader, and the
// script may also hold the pad's orders:
//
//   20 stick -1 0          the left stick held toward world x -1, z 0 (each from -1 to 1)
//   60 stick 0 0           the stick let go
//   30 press grab          the use button (pad X) held down ...
//   34 release grab        ... and let up
//   90 tap grab            down for this frame only
//   120 tap lift           the lift press: in the sample the use button too
//
// The buttons are grab, lift and kick (all the use action, the pad's X, which a hero ball
// reads as its kick's charge: held, the kick grows) and jump (A). The stick
// is given in the world's axes: each frame it is turned into the pad's by the camera's
// control direction, as a player pushing toward a point of the level does.
//
// A placed hero stands at its point, and is put back there whenever it wanders off. First it lists the
// mechanisms as the level's first frames left them (frame 0): each stone's position and
// options, each stone group's stones, each block's class, position, size, the hero holding
// it and the block below it. Then, frame by frame, a line for every change: a stone pressed
// or released and who presses it, a group solved, a block's state (a sliding block's rest
// too), holder, links and place, every event list fired (by its owner and number, a
// block's also by name), each hazard's phase and hits, each hero ball's phase (out,
// carried, kicked, in play), the hero touching it and its kick readiness, each cup's form
// (open, catching, swallowing, closed, opening) and ball, each ball machine's phase, switch,
// ball and balls in play, the pad's orders with where the leader stands, and the
// navigation cells blocked or freed. At the
// end a line gives the frames, the lists fired and the cells still blocked. The frames are
// of a fixed 20 ms, so that a run is the same on every machine. Runs on the null platform:
// no window, no sound, no GPU.
//
// Exit codes: 0 the frames were played, 1 the folder or its data could not be loaded, the
// level has no hero group or no puzzles, or the game stopped early, 2 bad arguments or a
// bad script.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "HeadlessLevel.h"
#include "collision/pathfinding/CKSrvPathFinding.h"
#include "collision/pathfinding/PFCellSize.h"
#include "collision/pathfinding/areas/CKPFGraphNode.h"
#include "core/loading/CKLoadingManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "gameplay/CKGrpMecaBase.h"
#include "gameplay/AngleHelpers.h"
#include "gameplay/CKHook.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "platform/null/NullPlatform.h"
#include "puzzles/PuzzlesClassIds.h"
#include "puzzles/pushstacks/CKGrpPushStack.h"
#include "graphics/scene/CNode.h"
#include "core/runtime/CKTimer.h"
#include "puzzles/light/CKHkFixedMirror.h"
#include "puzzles/light/CKHkLightRay.h"
#include "puzzles/light/CKHkLightReceptacle.h"
#include "puzzles/light/CKHkOrientableMirror.h"
#include "puzzles/balls/CKHkHeroBall.h"
#include "puzzles/balls/CKHkHeroBallSpawner.h"
#include "puzzles/hazards/CKHkPushKillObject.h"
#include "puzzles/obstacles/CKHkPushObstacle.h"
#include "puzzles/pushstacks/CKHkPushStack.h"
#include "puzzles/pushstacks/CKHkPushStackType1.h"
#include "puzzles/pushstacks/CKHkPushStackType2.h"
#include "puzzles/stones/CKHkPressionStone.h"
#include "puzzles/stones/CKHkPressionStoneGroup.h"
#include "sample/runtime/CKLevelDemos.h"
#include "scripting/CKScriptTrace.h"
#include "shell/WinMain.h"

namespace {

constexpr int kBadData = 1;
constexpr int kBadArguments = 2;
constexpr long kMaxFrames = 1000000;
constexpr long kDefaultFrames = 600;
// How far a placed hero may wander (squared, across) or stand above or below its point
// before it is put back.
constexpr float kWanderSq = 0.3f * 0.3f;
constexpr float kWanderHeight = 1.0f;

int Usage(const char* a_szWhy) {
    std::fprintf(stderr, "puzzle-sim: %s\nusage: puzzle-sim level-folder --script s.txt [--frames N] [--pad]\n",
                 a_szWhy);
    return kBadArguments;
}

bool ParseFrame(const char* a_szText, long* a_plOut) {
    char* pEnd = nullptr;
    *a_plOut = std::strtol(a_szText, &pEnd, 10);
    return *a_szText && !*pEnd && *a_plOut > 0 && *a_plOut <= kMaxFrames;
}

enum class OrderKind { Place, Free, Send, Stick, Press, Release, Tap };
enum class Target { Stone, Group, Block, Obstacle, Hazard };

struct Order {
    long lFrame = 0;
    OrderKind eKind = OrderKind::Place;
    uint32_t ui32Index = 0;  // the hero slot, or the mechanism's place in its kind's list
    CVector3 point{0.0f, 0.0f, 0.0f};  // a place's point, or the stick's world direction
    Target eTarget = Target::Stone;
    uint16_t ui16Message = 0;
    platform::EPadButton eButton = platform::PAD_BUTTON_X;
    std::string button;
};

bool IsPadOrder(OrderKind a_eKind) { return a_eKind >= OrderKind::Stick; }

// The buttons a script names: the use action (pad X) takes hold of a block, lets it go
// and makes the presses of a lift.
bool ParseButton(const std::string& a_Name, platform::EPadButton* a_pOut) {
    if (a_Name == "grab" || a_Name == "lift" || a_Name == "kick") return *a_pOut = platform::PAD_BUTTON_X, true;
    if (a_Name == "jump") return *a_pOut = platform::PAD_BUTTON_A, true;
    return false;
}

bool ParseTarget(const std::string& a_Name, Target* a_pOut) {
    if (a_Name == "stone") return *a_pOut = Target::Stone, true;
    if (a_Name == "group") return *a_pOut = Target::Group, true;
    if (a_Name == "block") return *a_pOut = Target::Block, true;
    if (a_Name == "obstacle") return *a_pOut = Target::Obstacle, true;
    if (a_Name == "hazard") return *a_pOut = Target::Hazard, true;
    return false;
}

// Reads the script; false with the line and what is wrong with it. The pad's orders are
// taken only with a pad.
bool ReadScript(const char* a_szPath, bool a_bPad, std::vector<Order>* a_pOut, std::string* a_pWhy) {
    const bool bGood = headless::ReadFrameScript(
        a_szPath, "script", "a line is a frame and an order", kMaxFrames,
        [a_pOut, a_bPad](long a_lFrame, const std::string& what, const char* szRest, std::string* a_pLineWhy) {
            Order order;
            order.lFrame = a_lFrame;
            char szEnd[2] = {};
            unsigned uIndex = 0;
            bool bGood = true;
            if (what == "place") {
                float x = 0, y = 0, z = 0;
                bGood = std::sscanf(szRest, "%u %f %f %f %1s", &uIndex, &x, &y, &z, szEnd) == 4 && uIndex < 12 &&
                        std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::fabs(x) < 1e5f &&
                        std::fabs(y) < 1e5f && std::fabs(z) < 1e5f;
                if (!bGood) *a_pLineWhy = "place takes a hero slot from 0 to 11 and a point";
                order.eKind = OrderKind::Place;
                order.point = CVector3{x, y, z};
            } else if (what == "free") {
                bGood = std::sscanf(szRest, "%u %1s", &uIndex, szEnd) == 1 && uIndex < 12;
                if (!bGood) *a_pLineWhy = "free takes a hero slot from 0 to 11";
                order.eKind = OrderKind::Free;
            } else if (what == "send") {
                char szTarget[16] = {};
                unsigned uMessage = 0;
                bGood = std::sscanf(szRest, "%15s %u %x %1s", szTarget, &uIndex, &uMessage, szEnd) == 3 &&
                        ParseTarget(szTarget, &order.eTarget) && uIndex < 1000 && uMessage <= 0xFFFF;
                if (!bGood) *a_pLineWhy = "send takes stone, group, block, obstacle or hazard, its number and a message in hex";
                order.eKind = OrderKind::Send;
                order.ui16Message = static_cast<uint16_t>(uMessage);
            } else if (what == "stick") {
                float x = 0, z = 0;
                bGood = std::sscanf(szRest, "%f %f %1s", &x, &z, szEnd) == 2 && std::isfinite(x) && std::isfinite(z) &&
                        std::fabs(x) <= 1.0f && std::fabs(z) <= 1.0f;
                if (!bGood) *a_pLineWhy = "stick takes x and z from -1 to 1";
                order.eKind = OrderKind::Stick;
                order.point = CVector3{x, 0.0f, z};
            } else if (what == "press" || what == "release" || what == "tap") {
                char szButton[16] = {};
                bGood = std::sscanf(szRest, "%15s %1s", szButton, szEnd) == 1 && ParseButton(szButton, &order.eButton);
                if (!bGood) *a_pLineWhy = what + " takes grab, lift or jump";
                order.eKind = what == "press" ? OrderKind::Press : what == "release" ? OrderKind::Release : OrderKind::Tap;
                order.button = szButton;
            } else {
                bGood = false,
                *a_pLineWhy = "an order is place, free, send, stick, press, release or tap, not '" + what + "'";
            }
            if (bGood && IsPadOrder(order.eKind) && !a_bPad) {
                bGood = false;
                *a_pLineWhy = what + " drives the pad: it needs --pad";
            }
            order.ui32Index = uIndex;
            if (bGood) a_pOut->push_back(order);
            return bGood;
        },
        a_pWhy);
    std::stable_sort(a_pOut->begin(), a_pOut->end(), [](const Order& a, const Order& b) { return a.lFrame < b.lFrame; });
    return bGood;
}

// The level's mechanisms of each kind, in the order the level lists them.
struct Puzzles {
    std::vector<CKHkPressionStone*> stones;
    std::vector<CKHkPressionStoneGroup*> groups;
    std::vector<CKHkPushStack*> blocks;
    std::vector<CKHkPushObstacle*> obstacles;
    std::vector<CKHkPushKillObject*> hazards;
    // The hero balls, the ball machines and the cups that catch them.
    std::vector<CKHkHeroBall*> balls;
    std::vector<CKHkHeroBallSpawner*> spawners;
    std::vector<CKHkPushStackType2*> cups;
    // The light puzzle's rays and their targets.
    std::vector<CKHkLightRay*> rays;
    std::vector<CKHkFixedMirror*> mirrors;
    std::vector<CKHkOrientableMirror*> turners;
    std::vector<CKHkLightReceptacle*> receptacles;
};


// The loading manager's instances of the class, in order.
template <class T>
void CollectKind(std::vector<T*>* a_pOut) {
    CKLoadingManager* pLoading = CKYellowPages::GetLoadingManager();
    for (uint32_t i = 0; pLoading; ++i) {
        CKObject* pObject = pLoading->GetObject(T::kCategory, T::kClassIndex, i);
        if (!pObject || !pObject->IsKindOf(T::kClassId)) break;
        a_pOut->push_back(static_cast<T*>(pObject));
    }
}

// The list's place in an owner's array of lists, -1 when it is not one of them.
template <size_t N>
int ListIndex(const CKEventList (&a_aLists)[N], const CKEventList* a_pList) {
    for (size_t i = 0; i < N; ++i)
        if (&a_aLists[i] == a_pList) return static_cast<int>(i);
    return -1;
}

const char* const kPresserNames[4] = {"none", "hero", "enemy", "mechanism"};
const char* const kBlockStateNames[] = {"idle",  "approach", "hold",    "push",          "gather", "lift", "refuse",
                                        "strain", "fall",    "carried", "wobble", "refuse-on-top", "slide"};

const char* const kBlockListNames[CKHkPushStack::EVENT_COUNT] = {
    "push-started", "push-ended",  "kill-ground", "lift-needs-help", "lifted-high", "lifted-up",
    "lifted-other", "move-chosen", "fall-started", "grabbed",        "released"};

const char* BlockStateName(uint8_t a_ui8State) {
    return a_ui8State < sizeof(kBlockStateNames) / sizeof(kBlockStateNames[0]) ? kBlockStateNames[a_ui8State] : "none";
}

// What the lines report of a stone, a group and a block; a line is printed when it changes.
std::string StoneText(const CKHkPressionStone* a_pStone) {
    const CKHkY6Hero* pHero = a_pStone->m_pHero;
    return std::string(a_pStone->IsPressed() ? "pressed" : "up") + " by=" + kPresserNames[a_pStone->GetPresser() & 3] +
           " hero=" + (pHero ? std::to_string(pHero->GetHeroIndex()) : std::string("none"));
}

std::string GroupText(const CKHkPressionStoneGroup* a_pGroup) {
    return std::string(a_pGroup->AreAllPressed() ? "all-pressed" : "waiting") + (a_pGroup->IsSolved() ? " solved" : "");
}

template <class T>
std::string PlaceOf(const std::vector<T*>& a_List, const T* a_pItem) {
    for (size_t i = 0; i < a_List.size(); ++i)
        if (a_List[i] == a_pItem) return std::to_string(i);
    return a_pItem ? "other" : "none";
}

// The hero's slot, or none.
std::string HeroText(const CKHkY6Hero* a_pHero) {
    return a_pHero ? std::to_string(a_pHero->GetHeroIndex()) : std::string("none");
}

// Where a block stands: its point on a cell's centre, or "moving" while a rig carries it
// between cells (so that a push prints a line a cell, not a line a frame).
std::string BlockPlace(const CVector3& a_Position) {
    const auto offCentre = [](float a_f) { return std::fabs(a_f - (std::floor(a_f) + 0.5f)) > 0.002f; };
    return offCentre(a_Position.x) || offCentre(a_Position.z) ? std::string("moving") : headless::VectorText(a_Position);
}

std::string BlockText(const std::vector<CKHkPushStack*>& a_Blocks, CKHkPushStack* a_pBlock) {
    std::string helpers;
    for (const CKHkY6Hero* pHelper : a_pBlock->m_pHelpers)
        if (pHelper) helpers += (helpers.empty() ? " helpers=" : ",") + HeroText(pHelper);
    // A sliding block tells whether it rests (and may be grabbed) or moves away from heroes.
    const auto* pSliding = a_pBlock->IsKindOf(CKHkPushStackType1::kClassId) ? static_cast<CKHkPushStackType1*>(a_pBlock)
                                                                            : nullptr;
    return std::string(BlockStateName(a_pBlock->GetState())) + (pSliding && pSliding->IsResting() ? " resting" : "") +
           " holder=" + HeroText(a_pBlock->m_pHero) +
           (a_pBlock->m_pPartner ? " partner=" + HeroText(a_pBlock->m_pPartner) : "") + helpers +
           (a_pBlock->IsHidden() ? " hidden" : "") + " below=" + PlaceOf(a_Blocks, a_pBlock->m_pBelow) +
           " above=" + PlaceOf(a_Blocks, a_pBlock->m_pAbove) + (a_pBlock->m_pStone ? " on-stone" : "") +
           " at=" + BlockPlace(a_pBlock->GetWorldPosition());
}

const char* const kObstacleStateNames[CKHkPushObstacle::STATE_COUNT] = {"appear", "ready", "move", "strain", "sink"};
const char* const kObstacleListNames[CKHkPushObstacle::EVENT_COUNT] = {
    "appeared", "moved-minus-x", "moved-plus-x", "moved-minus-z", "moved-plus-z", "sunk",
    "sink-started", "push-ready", "released", "leader-released", "strain"};

// An obstacle's state, mode, the heroes on its handles (arrived or on their way) and where
// its foot stands (moving between cells).
std::string ObstacleText(CKHkPushObstacle* a_pObstacle) {
    const uint8_t ui8State = a_pObstacle->GetState();
    std::string pushers;
    for (const CKPusher* p = a_pObstacle->m_pPushers; p; p = p->m_pNext) {
        if (!pushers.empty()) pushers += ',';
        pushers += HeroText(p->m_pHero);
        if (!p->m_bArrived) pushers += '~';
    }
    const char* szMode = a_pObstacle->m_ui8Mode == CKHkPushObstacle::MODE_SETTLED  ? "settled"
                         : a_pObstacle->m_ui8Mode == CKHkPushObstacle::MODE_DORMANT ? "dormant"
                                                                                    : "active";
    const CVector3 at = a_pObstacle->m_pNode ? a_pObstacle->m_pNode->GetWorldMatrix()->m_Pos : CVector3{};
    return std::string(ui8State < CKHkPushObstacle::STATE_COUNT ? kObstacleStateNames[ui8State] : "none") + " " +
           szMode + " pushers=" + (pushers.empty() ? "none" : pushers) + " at=" + headless::VectorText(at);
}

// A light hook's name in the chain: its kind and place among its kind.
std::string LightName(const Puzzles& a_Puzzles, const CKHkLightBase* a_pHook) {
    for (size_t i = 0; i < a_Puzzles.rays.size(); ++i)
        if (a_Puzzles.rays[i] == a_pHook) return "ray" + std::to_string(i);
    for (size_t i = 0; i < a_Puzzles.mirrors.size(); ++i)
        if (a_Puzzles.mirrors[i] == a_pHook) return "mirror" + std::to_string(i);
    for (size_t i = 0; i < a_Puzzles.turners.size(); ++i)
        if (a_Puzzles.turners[i] == a_pHook) return "turning-mirror" + std::to_string(i);
    for (size_t i = 0; i < a_Puzzles.receptacles.size(); ++i)
        if (a_Puzzles.receptacles[i] == a_pHook) return "receptacle" + std::to_string(i);
    return a_pHook ? "other" : "none";
}

// A push-kill hazard's phase (at rest, sliding out, spinning up, sweeping, ending its
// sweep, spinning down, sliding back), its hits and the hero it hit last.
std::string HazardText(const CKHkPushKillObject* a_pHazard) {
    const bool bOut = a_pHazard->m_fOffset == 0.0f;
    const bool bFull = !a_pHazard->m_bSpin || a_pHazard->m_fSpin == a_pHazard->m_fSpinMax;
    const char* szPhase = "rest";
    if (a_pHazard->m_bRunning)
        szPhase = !bOut ? "sliding-out" : !bFull ? "spinning-up" : "sweeping";
    else if (a_pHazard->m_fPathTime != 0.0f)
        szPhase = "ending-sweep";
    else if (a_pHazard->m_bSpin && a_pHazard->m_fSpin != 0.0f)
        szPhase = "spinning-down";
    else if (a_pHazard->m_fOffset != a_pHazard->m_fRestOffset)
        szPhase = "sliding-back";
    const auto* pHero = dynamic_cast<const CKHkY6Hero*>(a_pHazard->m_pLastHit);
    return std::string(szPhase) + " hits=" + std::to_string(a_pHazard->m_ui32Hits) + " last=" + HeroText(pHero);
}

// A hero ball's phase (out of play, carried by a mechanism, kicked, in play), the hero that
// touches or dribbles it, its kick readiness and what it aims at (a hero, the cup).
std::string BallText(const CKHkHeroBall* a_pBall) {
    const char* szPhase = !a_pBall->IsInPlay()   ? "out"
                          : a_pBall->IsCarried() ? "carried"
                          : a_pBall->IsKicked()  ? "kicked"
                                                 : "in-play";
    std::string text = szPhase;
    if (a_pBall->IsInPlay()) {
        text += std::string(" touch=") + (a_pBall->IsTouched() ? HeroText(a_pBall->m_pContactHero) : "none");
        if (a_pBall->HasFlag(CKHkHeroBall::FLAG_KICK_READY)) text += " kick-ready";
        if (const CKHookRoot* pTarget = a_pBall->GetAimTarget()) {
            const auto* pHero = dynamic_cast<const CKHkY6Hero*>(pTarget);
            text += pHero                                               ? " aim=hero" + HeroText(pHero)
                    : pTarget->IsKindOf(CKHkPushStackType2::kClassId) ? std::string(" aim=cup")
                                                                        : std::string(" aim=other");
        }
    }
    return text;
}

// A cup's form (open, catching, swallowing, closed, opening) and the ball it holds.
std::string CupText(const std::vector<CKHkHeroBall*>& a_Balls, const CKHkPushStackType2* a_pCup) {
    const char* szPhase = a_pCup->HasBallFlag(CKHkPushStackType2::BALL_SWALLOWING) ? "swallowing"
                          : a_pCup->HasBallFlag(CKHkPushStackType2::BALL_OPENING)  ? "opening"
                          : !a_pCup->IsOpen()                                      ? "closed"
                          : a_pCup->GetBall()                                      ? "catching"
                                                                                   : "open";
    return std::string(szPhase) + " ball=" + PlaceOf(a_Balls, a_pCup->GetBall());
}

// A ball machine's phase (by the animation it plays), on or off, the ball it hands out and
// how many of its balls are in play.
std::string SpawnerText(const std::vector<CKHkHeroBall*>& a_Balls, const CKHkHeroBallSpawner* a_pSpawner) {
    static const char* const kPhases[CKHkHeroBallSpawner::kAnimationCount] = {"presenting", "accepting", "idle",
                                                                              "ejecting", "producing"};
    const char* szPhase = "still";
    for (uint32_t i = 0; i < CKHkHeroBallSpawner::kAnimationCount; ++i)
        if (a_pSpawner->IsPlaying(i)) szPhase = kPhases[i];
    return std::string(szPhase) + (a_pSpawner->IsOn() ? " on" : " off") +
           " ball=" + PlaceOf(a_Balls, a_pSpawner->GetCurrentBall()) +
           " listed=" + std::to_string(a_pSpawner->GetListCount());
}

// The chain of light as it stands: each ray off, or shining to the target it lights (or
// only reaches, "~") and where its light ends; each target's state, a receptacle's lamps lit.
std::string LightChainText(const Puzzles& a_Puzzles, float a_fNow) {
    std::string text;
    for (size_t i = 0; i < a_Puzzles.rays.size(); ++i) {
        const CKHkLightRay* pRay = a_Puzzles.rays[i];
        if (!text.empty()) text += ' ';
        text += LightName(a_Puzzles, pRay) + "=";
        if (!pRay->IsEmitting()) {
            text += "off";
            continue;
        }
        const CKHkLightBase* pTarget = pRay->m_pLitTarget ? pRay->m_pLitTarget : pRay->m_pCandidate;
        text += LightName(a_Puzzles, pTarget) + (pTarget && !pRay->m_pLitTarget ? "~" : "") + "@" +
                headless::VectorText(pRay->m_vLightEnd);
    }
    auto state = [](const CKHkLightBase* a_pHook) {
        return std::string(a_pHook->IsActivated() ? "activated" : a_pHook->m_bLightArriving ? "arriving" : "dark") +
               (a_pHook->IsEmitting() ? ",emitting" : "");
    };
    // Piece by piece: GCC 12 warns falsely on chains that start with a literal.
    auto add = [&text](std::initializer_list<std::string_view> a_Parts) {
        for (std::string_view part : a_Parts) text.append(part);
    };
    for (const CKHkFixedMirror* pMirror : a_Puzzles.mirrors)
        add({" ", LightName(a_Puzzles, pMirror), "=", state(pMirror)});
    for (const CKHkOrientableMirror* pTurner : a_Puzzles.turners) {
        char szYaw[32];
        std::snprintf(szYaw, sizeof szYaw, ",yaw=%.0f", double(pTurner->m_YawApproach.m_fValue));
        static const char* const kTurnStates[] = {"idle", "approach", "grab", "release", "crank"};
        const uint8_t ui8State = pTurner->m_ui8State;
        add({" ", LightName(a_Puzzles, pTurner), "=", state(pTurner), szYaw, ",",
             ui8State < CKHkOrientableMirror::STATE_COUNT ? kTurnStates[ui8State] : "none"});
        if (pTurner->m_pUser) add({",user=", HeroText(pTurner->m_pUser)});
    }
    for (const CKHkLightReceptacle* pReceptacle : a_Puzzles.receptacles)
        add({" ", LightName(a_Puzzles, pReceptacle), "=", state(pReceptacle), ",lamps=",
             std::to_string(std::max(pReceptacle->StageLevel(a_fNow), int32_t(0)))});
    return text;
}

// The name of the mechanism's class.
std::string PuzzleClassName(const CKObject* a_pObject) {
    for (const CKClassIdentity& identity : kPuzzlesClassTable)
        if (identity.Is(a_pObject->GetCategory(), a_pObject->GetClassIndex())) return identity.m_szName;
    const char* szName = GetClassDebugName(a_pObject->GetCategory(), a_pObject->GetClassIndex());
    return szName ? szName : "unknown";
}

// Which mechanism an event list belongs to, for the lines that report it.
class ListWatch : public CKScriptTrace {
public:
    explicit ListWatch(const Puzzles& a_Puzzles) : m_Puzzles(a_Puzzles) {}
    void OnSignal(const CKEventList* a_pList, CKObject* a_pSender) override {
        std::string owner = "other", name;
        int iList = -1;
        for (size_t i = 0; i < m_Puzzles.stones.size(); ++i)
            if (m_Puzzles.stones[i] == a_pSender) {
                owner = "stone=" + std::to_string(i);
                iList = ListIndex(m_Puzzles.stones[i]->m_aEvents, a_pList);
            }
        for (size_t i = 0; i < m_Puzzles.groups.size(); ++i)
            if (m_Puzzles.groups[i] == a_pSender) owner = "group=" + std::to_string(i), iList = 0;
        for (size_t i = 0; i < m_Puzzles.blocks.size(); ++i)
            if (m_Puzzles.blocks[i] == a_pSender) {
                owner = "block=" + std::to_string(i);
                iList = ListIndex(m_Puzzles.blocks[i]->m_aEvents, a_pList);
                if (iList >= 0) name = std::string(" ") + kBlockListNames[iList];
            }
        for (size_t i = 0; i < m_Puzzles.obstacles.size(); ++i)
            if (m_Puzzles.obstacles[i] == a_pSender) {
                owner = "obstacle=" + std::to_string(i);
                iList = ListIndex(m_Puzzles.obstacles[i]->m_aEvents, a_pList);
                if (iList >= 0) name = std::string(" ") + kObstacleListNames[iList];
            }
        for (size_t i = 0; i < m_Puzzles.hazards.size(); ++i)
            if (m_Puzzles.hazards[i] == a_pSender) owner = "hazard=" + std::to_string(i), iList = 0;
        if (a_pSender && a_pSender->IsKindOf(CKHkLightBase::kClassId)) {
            const auto* pHook = static_cast<const CKHkLightBase*>(a_pSender);
            owner = LightName(m_Puzzles, pHook);
            iList = a_pList == &pHook->m_OnActivated ? 0 : a_pList == &pHook->m_OnDeactivated ? 1 : -1;
            if (iList >= 0) name = iList == 0 ? " activated" : " deactivated";
        }
        m_Fired.push_back(owner + " list=" + std::to_string(iList) + name);
    }
    std::vector<std::string> m_Fired;

private:
    const Puzzles& m_Puzzles;
};

// The navigation cells whose blocked bit is set, as "x,z" of their centres.
std::set<std::pair<int, int>> BlockedCells(CKSrvPathFinding* a_pService) {
    std::set<std::pair<int, int>> cells;
    if (!a_pService) return cells;
    for (uint16_t i = 0; i < a_pService->GetNodeCount(); ++i) {
        CKPFGrid& grid = a_pService->GetNode(i)->m_Grid;
        const uint8_t ui8Mask = grid.m_CellMap.m_ui8Mask;
        grid.m_CellMap.SetIgnoreBlocked(false);
        for (uint8_t r = 0; r < grid.m_CellMap.m_ui8Rows; ++r)
            for (uint8_t c = 0; c < grid.m_CellMap.m_ui8Columns; ++c)
                if (grid.m_CellMap.GetCell({c, r}) & CKPFCellMap::kBlockedBit)
                    cells.insert({static_cast<int>(std::floor(grid.m_Box.m_Min.x + float(c) * g_fPFCellSize)),
                                  static_cast<int>(std::floor(grid.m_Box.m_Min.z + float(r) * g_fPFCellSize))});
        grid.m_CellMap.m_ui8Mask = ui8Mask;
    }
    return cells;
}

std::string CellText(const std::pair<int, int>& a_Cell) {
    return "(" + std::to_string(a_Cell.first) + "," + std::to_string(a_Cell.second) + ")";
}

// The pad's stick held toward the world direction (x, z), as the camera's control
// direction turns it; centred for a zero direction.
void HoldStick(int32_t a_i32Slot, const CVector3& a_World) {
    platform::NullInput& input = platform::NullPlatform::Get().input;
    int16_t i16X = 0, i16Y = 0;
    const float fLength = std::sqrt(a_World.x * a_World.x + a_World.z * a_World.z);
    if (fLength > 0.0f) {
        // The hero turns the camera's forward by the stick's heading from straight ahead:
        // the stick's heading is the world direction's from that forward.
        const CVector3 forward = CKHkY6Hero::CameraControlDirection();
        CVector3 stick = CVector3::ZAxis;
        RotateAboutVertical(&stick, HeadingDelta(&forward, &a_World));
        const float fScale = std::min(fLength, 1.0f) * 32767.0f;
        // The stick's heading turns the forward toward +x when pushed left (the view draws
        // +x on the left); the pad's y axis runs downward.
        i16X = static_cast<int16_t>(std::lround(-stick.x * fScale));
        i16Y = static_cast<int16_t>(std::lround(-stick.z * fScale));
    }
    input.SetAxis(a_i32Slot, platform::PAD_AXIS_LEFT_X, i16X);
    input.SetAxis(a_i32Slot, platform::PAD_AXIS_LEFT_Y, i16Y);
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    long lFrames = kDefaultFrames;
    const char* szScript = nullptr;
    bool bPad = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0) {
            if (i + 1 >= argc || !ParseFrame(argv[++i], &lFrames))
                return Usage("--frames takes a whole number from 1 to 1000000");
        } else if (std::strcmp(argv[i], "--script") == 0) {
            if (i + 1 >= argc || !*argv[i + 1]) return Usage("--script takes a script file");
            szScript = argv[++i];
        } else if (std::strcmp(argv[i], "--pad") == 0) {
            bPad = true;
        } else if (argv[i][0] == '-' || !folder.empty() || !*argv[i]) {
            return Usage((std::string("unexpected argument '") + argv[i] + "'").c_str());
        } else {
            folder = argv[i];
        }
    }
    if (folder.empty()) return Usage("no level folder");
    if (!szScript) return Usage("no --script");
    std::vector<Order> orders;
    std::string why;
    if (!ReadScript(szScript, bPad, &orders, &why)) return Usage(why.c_str());

    headless::HeadlessLevel game;
    if (bPad) game.PlugPad();
    if (!game.Open(folder, &why) || !game.Play(nullptr, nullptr, &why)) {
        std::fprintf(stderr, "puzzle-sim: %s\n", why.c_str());
        return kBadData;
    }
    CKGrpY6Hero* pHeroes = CKLevelDemos::GetHeroes();
    if (!pHeroes || !pHeroes->GetHeroSlotCount()) {
        std::fprintf(stderr, "puzzle-sim: %s: the level has no hero group\n", folder.c_str());
        return kBadData;
    }
    Puzzles puzzles;
    CollectKind(&puzzles.stones);
    CollectKind(&puzzles.groups);
    CollectKind(&puzzles.blocks);
    // The sliding blocks are push stacks too: they follow the plain ones.
    std::vector<CKHkPushStackType1*> sliders;
    CollectKind(&sliders);
    puzzles.blocks.insert(puzzles.blocks.end(), sliders.begin(), sliders.end());
    CollectKind(&puzzles.obstacles);
    CollectKind(&puzzles.hazards);
    CollectKind(&puzzles.balls);
    CollectKind(&puzzles.spawners);
    CollectKind(&puzzles.cups);
    CollectKind(&puzzles.rays);
    CollectKind(&puzzles.mirrors);
    CollectKind(&puzzles.turners);
    CollectKind(&puzzles.receptacles);
    if (puzzles.stones.empty() && puzzles.blocks.empty()) {
        std::fprintf(stderr, "puzzle-sim: %s: the level has no pressure stones and no push stacks\n", folder.c_str());
        return kBadData;
    }
    // Fixed frames: the same run on every machine.
    if (CKClock* pClock = CKClock::GetInstance()) pClock->m_ui8Flags = (pClock->m_ui8Flags | 1u) & ~2u;
    auto* pPaths = CKSrvPathFinding::Get();

    // The level's first frames placed the blocks and weighed the stones.
    std::vector<std::string> stoneLines, groupLines, blockLines;
    for (size_t i = 0; i < puzzles.stones.size(); ++i) {
        const CKHkPressionStone* pStone = puzzles.stones[i];
        stoneLines.push_back(StoneText(pStone));
        std::printf("stone: %zu at=%s options=%05x %s\n", i, headless::VectorText(pStone->m_vPosition).c_str(),
                    unsigned(pStone->m_ui32Flags & 0x1FFFFu), stoneLines.back().c_str());
    }
    for (size_t i = 0; i < puzzles.groups.size(); ++i) {
        const CKHkPressionStoneGroup* pGroup = puzzles.groups[i];
        std::string stones;
        for (uint8_t s = 0; s < pGroup->m_ui8StoneCount; ++s)
            stones += (s ? "," : "") + PlaceOf(puzzles.stones, static_cast<const CKHkPressionStone*>(pGroup->m_pStones[s]));
        groupLines.push_back(GroupText(pGroup));
        std::printf("group: %zu stones=%s %s\n", i, stones.c_str(), groupLines.back().c_str());
    }
    for (size_t i = 0; i < puzzles.blocks.size(); ++i) {
        CKHkPushStack* pBlock = puzzles.blocks[i];
        blockLines.push_back(BlockText(puzzles.blocks, pBlock));
        std::printf("block: %zu class=%s height=%.2f %s\n", i, PuzzleClassName(pBlock).c_str(),
                    double(pBlock->GetHeight()), blockLines.back().c_str());
    }

    std::vector<std::string> obstacleLines;
    for (size_t i = 0; i < puzzles.obstacles.size(); ++i) {
        obstacleLines.push_back(ObstacleText(puzzles.obstacles[i]));
        std::printf("obstacle: %zu size=%ux%u %s\n", i, unsigned(puzzles.obstacles[i]->m_ui8SizeX),
                    unsigned(puzzles.obstacles[i]->m_ui8SizeZ), obstacleLines.back().c_str());
    }

    std::vector<std::string> hazardLines;
    for (size_t i = 0; i < puzzles.hazards.size(); ++i) {
        const CKHkPushKillObject* pHazard = puzzles.hazards[i];
        hazardLines.push_back(HazardText(pHazard));
        std::printf("hazard: %zu at=%s keys=%u %s\n", i, headless::VectorText(pHazard->GetWorldPosition()).c_str(),
                    unsigned(pHazard->m_ui32KeyCount), hazardLines.back().c_str());
    }

    std::vector<std::string> ballLines, cupLines, spawnerLines;
    for (size_t i = 0; i < puzzles.balls.size(); ++i) {
        ballLines.push_back(BallText(puzzles.balls[i]));
        CVector3 at;
        puzzles.balls[i]->GetPosition(&at);
        std::printf("ball: %zu at=%s %s\n", i, headless::VectorText(at).c_str(), ballLines.back().c_str());
    }
    for (size_t i = 0; i < puzzles.cups.size(); ++i) {
        cupLines.push_back(CupText(puzzles.balls, puzzles.cups[i]));
        std::printf("cup: %zu at=%s %s\n", i, headless::VectorText(puzzles.cups[i]->GetWorldPosition()).c_str(),
                    cupLines.back().c_str());
    }
    for (size_t i = 0; i < puzzles.spawners.size(); ++i) {
        spawnerLines.push_back(SpawnerText(puzzles.balls, puzzles.spawners[i]));
        std::printf("spawner: %zu at=%s %s\n", i, headless::VectorText(puzzles.spawners[i]->GetWorldPosition()).c_str(),
                    spawnerLines.back().c_str());
    }

    auto now = [] {
        CKClock* pClock = CKClock::GetInstance();
        return pClock && pClock->m_pTimer ? pClock->m_pTimer->GetAccumulated(0) : 0.0f;
    };
    std::string lightLine = puzzles.rays.empty() ? std::string() : LightChainText(puzzles, now());
    if (!lightLine.empty()) std::printf("light: %s\n", lightLine.c_str());

    ListWatch watch(puzzles);
    CKScriptTrace::Set(&watch);
    std::map<uint32_t, CVector3> placed;
    // The stick's world direction while held, and the buttons let up after a tap.
    CVector3 stick{0.0f, 0.0f, 0.0f};
    std::vector<platform::EPadButton> tapped;
    std::string heading = "none";
    std::set<std::pair<int, int>> cells = BlockedCells(pPaths);
    size_t uFired = 0;
    for (long f = 1; f <= lFrames; ++f) {
        platform::NullInput& input = platform::NullPlatform::Get().input;
        for (platform::EPadButton eButton : tapped) input.SetButton(game.GetPadSlot(), eButton, false);
        tapped.clear();
        for (const Order& order : orders) {
            if (order.lFrame != f) continue;
            if (IsPadOrder(order.eKind)) {
                CKHkY6Hero* pLeader = pHeroes->GetLeader();
                if (order.eKind == OrderKind::Stick) {
                    stick = order.point;
                    std::printf("event: frame=%ld pad stick %s", f, headless::VectorText(stick).c_str());
                } else {
                    const bool bDown = order.eKind != OrderKind::Release;
                    input.SetButton(game.GetPadSlot(), order.eButton, bDown);
                    if (order.eKind == OrderKind::Tap) tapped.push_back(order.eButton);
                    std::printf("event: frame=%ld pad %s %s", f,
                                order.eKind == OrderKind::Press     ? "press"
                                : order.eKind == OrderKind::Release ? "release"
                                                                    : "tap",
                                order.button.c_str());
                }
                std::printf(" leader=%s at=%s\n", HeroText(pLeader).c_str(),
                            pLeader ? headless::VectorText(*pLeader->GetPosition()).c_str() : "-");
                continue;
            }
            if (order.eKind == OrderKind::Place) placed[order.ui32Index] = order.point;
            if (order.eKind == OrderKind::Free) placed.erase(order.ui32Index);
            if (order.eKind == OrderKind::Send) {
                CKObject* pTarget = nullptr;
                const size_t i = order.ui32Index;
                if (order.eTarget == Target::Stone && i < puzzles.stones.size()) pTarget = puzzles.stones[i];
                if (order.eTarget == Target::Group && i < puzzles.groups.size()) pTarget = puzzles.groups[i];
                if (order.eTarget == Target::Block && i < puzzles.blocks.size()) pTarget = puzzles.blocks[i];
                if (order.eTarget == Target::Obstacle && i < puzzles.obstacles.size()) pTarget = puzzles.obstacles[i];
                if (order.eTarget == Target::Hazard && i < puzzles.hazards.size()) pTarget = puzzles.hazards[i];
                if (pTarget) pTarget->HandleMessage(order.ui16Message, nullptr);
                std::printf("event: frame=%ld send 0x%03x %s\n", f, unsigned(order.ui16Message),
                            pTarget ? "delivered" : "to nothing");
            }
        }
        // A hero put at its point stands there; it is put back only once it wanders off, so
        // that it stands on the ground it was put on in between.
        for (const auto& [ui32Slot, point] : placed)
            if (CKHkY6Hero* pHero = pHeroes->GetHero(static_cast<int32_t>(ui32Slot))) {
                const CVector3& at = *pHero->GetPosition();
                const float dx = at.x - point.x, dy = at.y - point.y, dz = at.z - point.z;
                if (dx * dx + dz * dz <= kWanderSq && std::fabs(dy) <= kWanderHeight) continue;
                const CVector3 facing = pHero->m_Facing;
                pHero->PlaceHero(&point, &facing, false, false, -1, false);
            }
        // The camera may have turned since the stick was first held.
        if (bPad) HoldStick(game.GetPadSlot(), stick);
        if (!RunGameFrame()) {
            CKScriptTrace::Set(nullptr);
            std::fprintf(stderr, "puzzle-sim: the game stopped at frame %ld\n", f);
            return kBadData;
        }
        for (; uFired < watch.m_Fired.size(); ++uFired)
            std::printf("event: frame=%ld fired %s\n", f, watch.m_Fired[uFired].c_str());

        for (size_t i = 0; i < puzzles.stones.size(); ++i)
            if (std::string now = StoneText(puzzles.stones[i]); now != stoneLines[i])
                std::printf("event: frame=%ld stone=%zu %s\n", f, i, (stoneLines[i] = now).c_str());
        for (size_t i = 0; i < puzzles.groups.size(); ++i)
            if (std::string now = GroupText(puzzles.groups[i]); now != groupLines[i])
                std::printf("event: frame=%ld group=%zu %s\n", f, i, (groupLines[i] = now).c_str());
        for (size_t i = 0; i < puzzles.blocks.size(); ++i)
            if (std::string now = BlockText(puzzles.blocks, puzzles.blocks[i]); now != blockLines[i])
                std::printf("event: frame=%ld block=%zu %s\n", f, i, (blockLines[i] = now).c_str());
        if (!puzzles.rays.empty())
            if (std::string chain = LightChainText(puzzles, now()); chain != lightLine)
                std::printf("event: frame=%ld light %s\n", f, (lightLine = chain).c_str());
        for (size_t i = 0; i < puzzles.obstacles.size(); ++i)
            if (std::string now = ObstacleText(puzzles.obstacles[i]); now != obstacleLines[i])
                std::printf("event: frame=%ld obstacle=%zu %s\n", f, i, (obstacleLines[i] = now).c_str());
        for (size_t i = 0; i < puzzles.hazards.size(); ++i)
            if (std::string now = HazardText(puzzles.hazards[i]); now != hazardLines[i])
                std::printf("event: frame=%ld hazard=%zu %s\n", f, i, (hazardLines[i] = now).c_str());

        for (size_t i = 0; i < puzzles.balls.size(); ++i)
            if (std::string now = BallText(puzzles.balls[i]); now != ballLines[i]) {
                CVector3 at;
                puzzles.balls[i]->GetPosition(&at);
                std::printf("event: frame=%ld ball=%zu %s at=%s\n", f, i, (ballLines[i] = now).c_str(),
                            headless::VectorText(at).c_str());
            }
        for (size_t i = 0; i < puzzles.cups.size(); ++i)
            if (std::string now = CupText(puzzles.balls, puzzles.cups[i]); now != cupLines[i])
                std::printf("event: frame=%ld cup=%zu %s\n", f, i, (cupLines[i] = now).c_str());
        for (size_t i = 0; i < puzzles.spawners.size(); ++i)
            if (std::string now = SpawnerText(puzzles.balls, puzzles.spawners[i]); now != spawnerLines[i])
                std::printf("event: frame=%ld spawner=%zu %s\n", f, i, (spawnerLines[i] = now).c_str());

        // The block the leader walks toward, which offers itself to the leader.
        if (bPad && !puzzles.blocks.empty())
            if (const CKGrpPushStack* pGroup = puzzles.blocks[0]->GetGroup()) {
                CKHkY6Hero* pLeader = pHeroes->GetLeader();
                const std::string now =
                    PlaceOf(puzzles.blocks, pLeader ? pGroup->GetHeadingStack(pLeader->GetHeroIndex()) : nullptr);
                if (now != heading) std::printf("event: frame=%ld leader heads-for=%s\n", f, (heading = now).c_str());
            }

        const std::set<std::pair<int, int>> now = BlockedCells(pPaths);
        for (const auto& cell : now)
            if (!cells.count(cell)) std::printf("event: frame=%ld cell %s blocked\n", f, CellText(cell).c_str());
        for (const auto& cell : cells)
            if (!now.count(cell)) std::printf("event: frame=%ld cell %s freed\n", f, CellText(cell).c_str());
        cells = now;
    }
    CKScriptTrace::Set(nullptr);
    std::string blocked;
    for (const auto& cell : cells) blocked += " " + CellText(cell);
    std::printf("result: frames=%ld fired=%zu blocked=%zu%s\n", lFrames, watch.m_Fired.size(), cells.size(),
                blocked.c_str());
    std::fflush(stdout);
    return 0;
}
