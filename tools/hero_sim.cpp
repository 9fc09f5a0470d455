// hero-sim: loads a game's data folder headless, plays its first level for a number of
// frames and follows its heroes:
//
//   hero-sim level-folder --frames N [--trace] [--switch F]... [--pad script.txt] [--fight script.txt]
//
// It first lists the heroes as the level's first frame left them (frame 0): each one's
// slot, whether it leads or which hero it follows, its controller and its position. Then
// each frame it prints the main leader and each hero's six words of state bits; with
// --trace also the steps of each hero's update, in the order they ran. --switch F presses
// the switch of the lead on frame F, as the leader's pad does (it may be given several
// times); a change of the main leader comes on an event line of its own. --pad plays a pad
// script on the first pad, a line per change, applied at the start of its frame:
//
//   # frame  what
//   10 stick 0 1        the left stick, x and y from -1 to 1 (y up pushes forward)
//   40 press A          a button (A, B, X, Y, start) goes down ...
//   42 release A        ... and up
//
// and then each frame also prints each hero's position, speeds, ledge state and the
// states of its autonomous, action, motion and animation rules. The game's clock runs as
// it would, at about a hundred frames a second. --fight plays a pad script as --pad does and
// prints, each frame, each hero's action state, its strike target and the enemy it holds
// (by their places in the level's enemy list), a line per hit record a hero issued, and a
// line per message a hero sent (0x26cf to the game manager, 0x93f to an object it uses).
// Runs on the null platform: no window, no sound, no GPU.
//
// Exit codes: 0 the frames were played, 1 the folder or its data could not be loaded, the
// level has no hero group or the game stopped early, 2 bad arguments or a bad pad script.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "HeadlessLevel.h"
#include "platform/null/NullPlatform.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/interfaces/CKEnemyInterfaces.h"
#include "game/manager/CKY6GameManager.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "sample/runtime/CKLevelDemos.h"
#include "shell/WinMain.h"

namespace {

constexpr int kBadData = 1;
constexpr int kBadArguments = 2;
constexpr long kMaxFrames = 1000000;
constexpr auto kFramePause = std::chrono::milliseconds(10);
constexpr uint32_t kSwitchBit = 17;
// The most hero slots a group has (the contest mode's).
constexpr uint8_t kMaxHeroSlots = 12;

int Usage(const char* a_szWhy) {
    std::fprintf(stderr,
                 "hero-sim: %s\nusage: hero-sim level-folder --frames N [--trace] [--switch F]... [--pad script.txt] "
                 "[--fight script.txt]\n",
                 a_szWhy);
    return kBadArguments;
}

bool ParseFrame(const char* a_szText, long* a_plOut) {
    char* pEnd = nullptr;
    *a_plOut = std::strtol(a_szText, &pEnd, 10);
    return *a_szText && !*pEnd && *a_plOut > 0 && *a_plOut <= kMaxFrames;
}

// The steps of this frame's updates, hero by hero, gathered by the heroes' step trace.
struct StepLog {
    std::string aSteps[kMaxHeroSlots];
    CKGrpY6Hero* pGroup = nullptr;
};

void OnStep(void* a_pContext, const CKHkY6HeroBase* a_pHero, const char* a_szStep) {
    auto* pLog = static_cast<StepLog*>(a_pContext);
    const uint8_t ui8Hero = a_pHero->GetHeroIndex();
    if (ui8Hero >= kMaxHeroSlots) return;
    std::string& steps = pLog->aSteps[ui8Hero];
    if (!steps.empty()) steps += ',';
    steps += a_szStep;
}

// One change of the pad script.
struct PadChange {
    long lFrame = 0;
    bool bStick = false;
    float afStick[2] = {0.0f, 0.0f};
    platform::EPadButton eButton = platform::PAD_BUTTON_A;
    bool bDown = false;
};

bool ParseButton(const std::string& a_Name, platform::EPadButton* a_pOut) {
    static const struct {
        const char* szName;
        platform::EPadButton eButton;
    } kButtons[] = {{"A", platform::PAD_BUTTON_A},
                    {"B", platform::PAD_BUTTON_B},
                    {"X", platform::PAD_BUTTON_X},
                    {"Y", platform::PAD_BUTTON_Y},
                    {"start", platform::PAD_BUTTON_START}};
    for (const auto& b : kButtons)
        if (a_Name == b.szName) return *a_pOut = b.eButton, true;
    return false;
}

// Reads the script; false with the line and what is wrong with it.
bool ReadPadScript(const char* a_szPath, std::vector<PadChange>* a_pOut, std::string* a_pWhy) {
    const bool bGood = headless::ReadFrameScript(
        a_szPath, "pad script", "a line is a frame and a change", kMaxFrames,
        [a_pOut](long a_lFrame, const std::string& what, const char* szRest, std::string* a_pLineWhy) {
            PadChange change;
            change.lFrame = a_lFrame;
            char szArg[16] = {}, szEnd[2] = {};
            float fX = 0.0f, fY = 0.0f;
            bool bGood = true;
            if (what == "stick") {
                bGood = std::sscanf(szRest, "%f %f %1s", &fX, &fY, szEnd) == 2 && std::isfinite(fX) &&
                        std::isfinite(fY) && std::fabs(fX) <= 1.0f && std::fabs(fY) <= 1.0f;
                if (!bGood) *a_pLineWhy = "stick takes x and y from -1 to 1";
                change.bStick = true;
                change.afStick[0] = fX, change.afStick[1] = fY;
            } else if (what == "press" || what == "release") {
                bGood = std::sscanf(szRest, "%15s %1s", szArg, szEnd) == 1 && ParseButton(szArg, &change.eButton);
                if (!bGood) *a_pLineWhy = "press and release take A, B, X, Y or start";
                change.bDown = what == "press";
            } else {
                bGood = false, *a_pLineWhy = "a change is stick, press or release, not '" + what + "'";
            }
            if (bGood) a_pOut->push_back(change);
            return bGood;
        },
        a_pWhy);
    std::stable_sort(a_pOut->begin(), a_pOut->end(),
                     [](const PadChange& a, const PadChange& b) { return a.lFrame < b.lFrame; });
    return bGood;
}

void ApplyPad(int32_t a_i32Slot, const PadChange& a_Change) {
    platform::NullInput& input = platform::NullPlatform::Get().input;
    if (!a_Change.bStick) return input.SetButton(a_i32Slot, a_Change.eButton, a_Change.bDown);
    // The pad's y axis runs downward.
    input.SetAxis(a_i32Slot, platform::PAD_AXIS_LEFT_X, int16_t(std::lround(a_Change.afStick[0] * 32767.0f)));
    input.SetAxis(a_i32Slot, platform::PAD_AXIS_LEFT_Y, int16_t(std::lround(-a_Change.afStick[1] * 32767.0f)));
}

// The messages the heroes sent this frame, as event lines.
struct MessageLog {
    std::vector<std::string> lines;
    long lFrame = 0;
};

void OnMessage(void* a_pContext, const CKHkY6HeroBase* a_pHero, CKObject* a_pTarget, uint16_t a_ui16Message,
               int32_t a_i32Value) {
    auto* pLog = static_cast<MessageLog*>(a_pContext);
    char szLine[160];
    if (a_pTarget)
        std::snprintf(szLine, sizeof szLine, "event: frame=%ld message hero=%u 0x%x to=%u/%u", pLog->lFrame,
                      unsigned(a_pHero->GetHeroIndex()), unsigned(a_ui16Message), unsigned(a_pTarget->GetCategory()),
                      unsigned(a_pTarget->GetClassIndex()));
    else
        std::snprintf(szLine, sizeof szLine, "event: frame=%ld message hero=%u 0x%x game value=%d", pLog->lFrame,
                      unsigned(a_pHero->GetHeroIndex()), unsigned(a_ui16Message), int(a_i32Value));
    pLog->lines.push_back(szLine);
}

// An object's place in the level's enemy list ("-" for none, "?" when it is not listed).
std::string EnemyPlace(CKObject* a_pObject) {
    if (!a_pObject) return "-";
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    auto* pEnemies = pGame ? dynamic_cast<CKEnemyGroupInterface*>(pGame->GetEnemyGroup()) : nullptr;
    for (uint32_t i = 0, n = pEnemies ? pEnemies->GetAwakeEnemyCount() : 0; i < n; ++i)
        if (CKHkY6Hero::AsEnemy(a_pObject) == pEnemies->GetAwakeEnemy(i)) return std::to_string(i);
    return "?";
}

// Each awake enemy that a hero may now grab (or no longer), as it changes.
void ReportGrabbable(long a_lFrame, std::vector<bool>* a_pWas) {
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    auto* pEnemies = pGame ? dynamic_cast<CKEnemyGroupInterface*>(pGame->GetEnemyGroup()) : nullptr;
    const uint32_t n = pEnemies ? pEnemies->GetAwakeEnemyCount() : 0;
    a_pWas->resize(std::max<size_t>(a_pWas->size(), n), false);
    for (uint32_t i = 0; i < n; ++i) {
        CKEnemyInterface* pEnemy = pEnemies->GetAwakeEnemy(i);
        const bool bNow = pEnemy && pEnemy->CanBeGrabbed();
        if (bNow != (*a_pWas)[i])
            std::printf("event: frame=%ld enemy=%u %s position=%s\n", a_lFrame, i, bNow ? "grabbable" : "not grabbable",
                        headless::VectorText(pEnemy->GetPosition()).c_str());
        (*a_pWas)[i] = bNow;
    }
}

std::string Role(CKHkY6Hero* a_pHero) {
    if (a_pHero->IsSelfLed()) return "leads";
    return "follows=" + std::to_string(a_pHero->m_ui8FollowedHero);
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    long lFrames = -1;
    bool bTrace = false;
    std::vector<long> switches;
    const char* szPad = nullptr;
    bool bFight = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0) {
            if (i + 1 >= argc || !ParseFrame(argv[++i], &lFrames))
                return Usage("--frames takes a whole number from 1 to 1000000");
        } else if (std::strcmp(argv[i], "--switch") == 0) {
            long lFrame = 0;
            if (i + 1 >= argc || !ParseFrame(argv[++i], &lFrame))
                return Usage("--switch takes a frame number from 1 to 1000000");
            switches.push_back(lFrame);
        } else if (std::strcmp(argv[i], "--pad") == 0) {
            if (i + 1 >= argc || !*argv[i + 1]) return Usage("--pad takes a script file");
            if (szPad) return Usage("--fight and --pad both give the pad script: give one");
            szPad = argv[++i];
        } else if (std::strcmp(argv[i], "--fight") == 0) {
            if (i + 1 >= argc || !*argv[i + 1]) return Usage("--fight takes a script file");
            if (szPad) return Usage("--fight and --pad both give the pad script: give one");
            szPad = argv[++i];
            bFight = true;
        } else if (std::strcmp(argv[i], "--trace") == 0) {
            bTrace = true;
        } else if (argv[i][0] == '-' || !folder.empty() || !*argv[i]) {
            return Usage((std::string("unexpected argument '") + argv[i] + "'").c_str());
        } else {
            folder = argv[i];
        }
    }
    if (folder.empty()) return Usage("no level folder");
    if (lFrames < 0) return Usage("no --frames");

    std::vector<PadChange> pad;
    std::string why;
    if (szPad && !ReadPadScript(szPad, &pad, &why)) return Usage(why.c_str());
    headless::HeadlessLevel game;
    if (szPad) game.PlugPad();
    if (!game.Open(folder, &why) || !game.Play(nullptr, nullptr, &why)) {
        std::fprintf(stderr, "hero-sim: %s\n", why.c_str());
        return kBadData;
    }
    CKGrpY6Hero* pGroup = CKLevelDemos::GetHeroes();
    if (!pGroup || !pGroup->GetHeroSlotCount()) {
        std::fprintf(stderr, "hero-sim: %s: the level has no hero group\n", folder.c_str());
        return kBadData;
    }
    // The group picks its main leader on its first update.
    if (!RunGameFrame() || !pGroup->GetLeader()) {
        std::fprintf(stderr, "hero-sim: %s: the hero group has no leader\n", folder.c_str());
        return kBadData;
    }
    const uint8_t ui8Slots = pGroup->GetHeroSlotCount();
    for (uint8_t h = 0; h < ui8Slots; ++h) {
        CKHkY6Hero* pHero = pGroup->GetHero(h);
        if (!pHero) continue;
        std::printf("hero: %u %s controller=%u position=%s\n", unsigned(h), Role(pHero).c_str(),
                    unsigned(pHero->GetControllerIndex()), headless::VectorText(*pHero->GetPosition()).c_str());
    }
    StepLog log;
    log.pGroup = pGroup;
    if (bTrace) CKHkY6HeroBase::SetStepTrace(&OnStep, &log);
    MessageLog messages;
    if (bFight) CKHkY6HeroBase::SetMessageTrace(&OnMessage, &messages);
    uint32_t ui32Hits = 0, ui32Messages = 0;
    uint32_t aui32Hits[kMaxHeroSlots] = {};
    std::vector<bool> grabbable;
    uint32_t ui32Changes = 0;
    uint8_t ui8Leader = pGroup->m_ui8LeaderIndex;
    std::printf("frame=0 leader=%u\n", unsigned(ui8Leader));
    for (long f = 1; f <= lFrames; ++f) {
        std::this_thread::sleep_for(kFramePause);
        // The press lasts the frame, as a tap of the pad's button does.
        if (CKHkY6Hero* pLeader = pGroup->GetLeader())
            pLeader->SetFlag(CKHkY6HeroBase::STATUS, kSwitchBit,
                             std::find(switches.begin(), switches.end(), f) != switches.end());
        for (const PadChange& change : pad)
            if (change.lFrame == f) ApplyPad(game.GetPadSlot(), change);
        for (std::string& steps : log.aSteps) steps.clear();
        messages.lines.clear();
        messages.lFrame = f;
        if (!RunGameFrame()) {
            CKHkY6HeroBase::SetStepTrace(nullptr, nullptr);
            CKHkY6HeroBase::SetMessageTrace(nullptr, nullptr);
            std::fprintf(stderr, "hero-sim: the game stopped at frame %ld\n", f);
            return kBadData;
        }
        if (pGroup->m_ui8LeaderIndex != ui8Leader) {
            std::printf("event: frame=%ld leader %u -> %u\n", f, unsigned(ui8Leader), unsigned(pGroup->m_ui8LeaderIndex));
            ui8Leader = pGroup->m_ui8LeaderIndex;
            ++ui32Changes;
        }
        std::printf("frame=%ld leader=%u\n", f, unsigned(ui8Leader));
        for (const std::string& line : messages.lines) std::printf("%s\n", line.c_str());
        ui32Messages += static_cast<uint32_t>(messages.lines.size());
        for (uint8_t h = 0; h < ui8Slots; ++h) {
            CKHkY6Hero* pHero = pGroup->GetHero(h);
            if (!pHero) continue;
            const uint32_t* pFlags = pHero->m_aui32Flags;
            std::printf("frame=%ld hero=%u %s motion=%08x hold=%08x option=%08x status=%08x extra=%08x control=%08x\n", f,
                        unsigned(h), Role(pHero).c_str(), pFlags[0], pFlags[1], pFlags[2], pFlags[3], pFlags[4],
                        pFlags[5]);
            if (bTrace) std::printf("frame=%ld hero=%u steps=%s\n", f, unsigned(h), log.aSteps[h].c_str());
            if (szPad)
                std::printf("frame=%ld hero=%u position=%s speed=%.3f vertical=%.3f ledge=%u rules=%u,%u,%u,%u\n", f,
                            unsigned(h), headless::VectorText(pHero->m_Position).c_str(), double(pHero->m_fSpeed),
                            double(pHero->m_fVerticalSpeed), unsigned(pHero->m_ui8LedgeState),
                            unsigned(pHero->m_AutonomousRules.GetCurrent()), unsigned(pHero->m_HeldRules.GetCurrent()),
                            unsigned(pHero->m_MotionRules.GetCurrent()), unsigned(pHero->m_AnimationRules.GetCurrent()));
            if (bFight) {
                std::printf("frame=%ld hero=%u action=%u target=%s held=%s animation=%d position=%s\n", f, unsigned(h),
                            unsigned(pHero->m_ui8ActionState), EnemyPlace(pHero->m_pGivenTarget).c_str(),
                            EnemyPlace(pHero->m_pCurrentTarget).c_str(), int(pHero->m_i16Animation),
                            headless::VectorText(pHero->m_Position).c_str());
                if (pHero->m_ui32HitsIssued != aui32Hits[h]) {
                    std::printf("event: frame=%ld hit hero=%u type=%d target=%s records=%u\n", f, unsigned(h),
                                int(pHero->m_i32LastAttackType), EnemyPlace(pHero->m_pLastHitTarget).c_str(),
                                unsigned(pHero->m_ui32HitsIssued - aui32Hits[h]));
                    ui32Hits += pHero->m_ui32HitsIssued - aui32Hits[h];
                    aui32Hits[h] = pHero->m_ui32HitsIssued;
                }
            }
        }
        if (bFight) ReportGrabbable(f, &grabbable);
    }
    CKHkY6HeroBase::SetStepTrace(nullptr, nullptr);
    CKHkY6HeroBase::SetMessageTrace(nullptr, nullptr);
    std::printf("result: frames=%ld heroes=%u leader=%u changes=%u", lFrames, unsigned(ui8Slots), unsigned(ui8Leader),
                ui32Changes);
    if (bFight) std::printf(" hits=%u messages=%u", ui32Hits, ui32Messages);
    std::printf("\n");
    std::fflush(stdout);
    return 0;
}
