// npc-sim: loads a game's data folder headless, plays its first level for a number of
// frames and follows its movable characters:
//
//   npc-sim level-folder --frames N [--hold X Z]
//
// It first lists the characters as the level's first frame left them (frame 0), then each
// frame prints a line per character: its number, state and position. Events come on
// lines of their own before them: a state change, a path stop reached or released, a lap
// of a path begun again, and the start of a flight from a watched node. With --hold the
// camera target (which the fleeing characters watch) stays at (X, 0, Z) instead of walking
// through the sectors. The game's clock runs as it would, at about a hundred frames a
// second. Runs on the null platform: no window, no sound, no GPU.
//
// Exit codes: 0 the frames were played, 1 the folder or its data could not be loaded, the
// level has no movable characters or the game stopped early, 2 bad arguments.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "HeadlessLevel.h"
#include "game/manager/CKY6GameManager.h"
#include "gameplay/characters/CKHkMovableCharacter.h"
#include "sample/runtime/CKLevelDemos.h"
#include "shell/WinMain.h"

namespace {

constexpr int kBadData = 1;
constexpr int kBadArguments = 2;
constexpr long kMaxFrames = 1000000;
constexpr auto kFramePause = std::chrono::milliseconds(10);

const char* const kStateNames[CKHkMovableCharacter::STATE_COUNT] = {"wander", "path-walk", "fly", "idle",
                                                                    "flee",   "react",     "follow"};

const char* StateName(uint8_t a_ui8State) {
    return a_ui8State < CKHkMovableCharacter::STATE_COUNT ? kStateNames[a_ui8State] : "none";
}

int Usage(const char* a_szWhy) {
    std::fprintf(stderr, "npc-sim: %s\nusage: npc-sim level-folder --frames N [--hold X Z]\n", a_szWhy);
    return kBadArguments;
}

struct Seen {
    uint8_t ui8State;
    uint8_t ui8Reached;
    uint8_t ui8Released;
};

Seen Look(const CKHkMovableCharacter* a_pCharacter) {
    return {a_pCharacter->GetState(), a_pCharacter->m_ui8StopsReached, a_pCharacter->m_ui8StopsReleased};
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    long lFrames = -1;
    bool bHold = false;
    float afHold[2] = {0.0f, 0.0f};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0) {
            if (i + 1 >= argc) return Usage("--frames needs a number");
            char* pEnd = nullptr;
            lFrames = std::strtol(argv[++i], &pEnd, 10);
            if (!*argv[i] || *pEnd || lFrames <= 0 || lFrames > kMaxFrames)
                return Usage("--frames takes a whole number from 1 to 1000000");
        } else if (std::strcmp(argv[i], "--hold") == 0) {
            if (i + 2 >= argc || !headless::ParseNumber(argv[i + 1], &afHold[0]) ||
                !headless::ParseNumber(argv[i + 2], &afHold[1]))
                return Usage("--hold takes two numbers");
            bHold = true;
            i += 2;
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
        std::fprintf(stderr, "npc-sim: %s\n", why.c_str());
        return kBadData;
    }
    CKLevelDemos* pDemos = CKLevelDemos::Of(CKY6GameManager::Get());
    if (!pDemos) {
        std::fprintf(stderr, "npc-sim: %s: the game has no game manager with the sample's demonstrations\n",
                     folder.c_str());
        return kBadData;
    }
    if (bHold) headless::PlaceLeader(CVector3{afHold[0], 0.0f, afHold[1]});
    // The game manager finds the characters on its first frame of the level.
    std::vector<CKHkMovableCharacter*> npcs;
    for (uint32_t c = 0; CKHkMovableCharacter* pCharacter = CKLevelDemos::GetCharacter(c); ++c) npcs.push_back(pCharacter);
    if (!RunGameFrame() || npcs.empty()) {
        std::fprintf(stderr, "npc-sim: %s: the level has no movable characters\n", folder.c_str());
        return kBadData;
    }
    std::vector<Seen> seen;
    for (uint32_t c = 0; c < uint32_t(npcs.size()); ++c) {
        const CKHkMovableCharacter* pCharacter = npcs[c];
        seen.push_back(Look(pCharacter));
        std::printf("character: %u state=%s position=%s\n", c, StateName(pCharacter->GetState()),
                    headless::VectorText(pCharacter->GetPosition()).c_str());
        if (pCharacter->GetState() == CKHkMovableCharacter::STATE_FLEE)
            std::printf("event: frame=0 character=%u flee start\n", c);
    }
    uint32_t ui32Releases = 0;
    for (long f = 1; f <= lFrames; ++f) {
        std::this_thread::sleep_for(kFramePause);
        if (!RunGameFrame()) {
            std::fprintf(stderr, "npc-sim: the game stopped at frame %ld\n", f);
            return kBadData;
        }
        for (uint32_t c = 0; c < uint32_t(npcs.size()); ++c) {
            const CKHkMovableCharacter* pCharacter = npcs[c];
            const Seen now = Look(pCharacter);
            Seen& was = seen[c];
            if (now.ui8State != was.ui8State) {
                std::printf("event: frame=%ld character=%u state %s -> %s\n", f, c, StateName(was.ui8State),
                            StateName(now.ui8State));
                if (now.ui8State == CKHkMovableCharacter::STATE_FLEE)
                    std::printf("event: frame=%ld character=%u flee start\n", f, c);
            }
            if (now.ui8Reached < was.ui8Reached) {
                std::printf("event: frame=%ld character=%u lap begun\n", f, c);
                was.ui8Reached = was.ui8Released = 0;
            }
            for (uint8_t s = was.ui8Reached; s < now.ui8Reached; ++s)
                std::printf("event: frame=%ld character=%u stop %u reached\n", f, c, unsigned(s) + 1);
            for (uint8_t s = was.ui8Released; s < now.ui8Released; ++s) {
                std::printf("event: frame=%ld character=%u stop %u released\n", f, c, unsigned(s) + 1);
                ++ui32Releases;
            }
            was = now;
        }
        for (uint32_t c = 0; c < uint32_t(npcs.size()); ++c) {
            const CKHkMovableCharacter* pCharacter = npcs[c];
            std::printf("frame=%ld character=%u state=%s position=%s\n", f, c, StateName(pCharacter->GetState()),
                        headless::VectorText(pCharacter->GetPosition()).c_str());
        }
    }
    std::printf("result: frames=%ld characters=%u releases=%u\n", lFrames, uint32_t(npcs.size()), ui32Releases);
    std::fflush(stdout);
    return 0;
}
