// hero-sim: loads a game's data folder headless, plays its first level for a number of
// frames and follows its heroes:
//
//   hero-sim level-folder --frames N [--trace] [--switch F]...
//
// It first lists the heroes as the level's first frame left them (frame 0): each one's
// slot, whether it leads or which hero it follows, its controller and its position. Then
// each frame it prints the main leader and each hero's six words of state bits; with
// --trace also the steps of each hero's update, in the order they ran. --switch F presses
// the switch of the lead on frame F, as the leader's pad does (it may be given several
// times); a change of the main leader comes on an event line of its own. The game's clock
// runs as it would, at about a hundred frames a second. Runs on the null platform: no
// window, no sound, no GPU.
//
// Exit codes: 0 the frames were played, 1 the folder or its data could not be loaded, the
// level has no hero group or the game stopped early, 2 bad arguments.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "HeadlessLevel.h"
#include "core/objects/CKYellowPages.h"
#include "game/manager/CKY6GameManager.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "sample/CKLevelDemos.h"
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
    std::fprintf(stderr, "hero-sim: %s\nusage: hero-sim level-folder --frames N [--trace] [--switch F]...\n", a_szWhy);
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
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0) {
            if (i + 1 >= argc || !ParseFrame(argv[++i], &lFrames))
                return Usage("--frames takes a whole number from 1 to 1000000");
        } else if (std::strcmp(argv[i], "--switch") == 0) {
            long lFrame = 0;
            if (i + 1 >= argc || !ParseFrame(argv[++i], &lFrame))
                return Usage("--switch takes a frame number from 1 to 1000000");
            switches.push_back(lFrame);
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

    std::string why;
    headless::HeadlessLevel game;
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
    uint32_t ui32Changes = 0;
    uint8_t ui8Leader = pGroup->m_ui8LeaderIndex;
    std::printf("frame=0 leader=%u\n", unsigned(ui8Leader));
    for (long f = 1; f <= lFrames; ++f) {
        std::this_thread::sleep_for(kFramePause);
        // The press lasts the frame, as a tap of the pad's button does.
        if (CKHkY6Hero* pLeader = pGroup->GetLeader())
            pLeader->SetFlag(CKHkY6HeroBase::STATUS, kSwitchBit,
                             std::find(switches.begin(), switches.end(), f) != switches.end());
        for (std::string& steps : log.aSteps) steps.clear();
        if (!RunGameFrame()) {
            CKHkY6HeroBase::SetStepTrace(nullptr, nullptr);
            std::fprintf(stderr, "hero-sim: the game stopped at frame %ld\n", f);
            return kBadData;
        }
        if (pGroup->m_ui8LeaderIndex != ui8Leader) {
            std::printf("event: frame=%ld leader %u -> %u\n", f, unsigned(ui8Leader), unsigned(pGroup->m_ui8LeaderIndex));
            ui8Leader = pGroup->m_ui8LeaderIndex;
            ++ui32Changes;
        }
        std::printf("frame=%ld leader=%u\n", f, unsigned(ui8Leader));
        for (uint8_t h = 0; h < ui8Slots; ++h) {
            CKHkY6Hero* pHero = pGroup->GetHero(h);
            if (!pHero) continue;
            const uint32_t* pFlags = pHero->m_aui32Flags;
            std::printf("frame=%ld hero=%u %s motion=%08x hold=%08x option=%08x status=%08x extra=%08x control=%08x\n", f,
                        unsigned(h), Role(pHero).c_str(), pFlags[0], pFlags[1], pFlags[2], pFlags[3], pFlags[4],
                        pFlags[5]);
            if (bTrace) std::printf("frame=%ld hero=%u steps=%s\n", f, unsigned(h), log.aSteps[h].c_str());
        }
    }
    CKHkY6HeroBase::SetStepTrace(nullptr, nullptr);
    std::printf("result: frames=%ld heroes=%u leader=%u changes=%u\n", lFrames, unsigned(ui8Slots), unsigned(ui8Leader),
                ui32Changes);
    std::fflush(stdout);
    return 0;
}
