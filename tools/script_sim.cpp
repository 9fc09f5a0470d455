// script-sim: loads a game's data folder headless, plays its first level for a number of
// frames at a fixed frame rate and prints what the level's script does, frame by frame:
//
//   script-sim level-folder --frames N [--fps F] [--path script]
//
// The leading hero stays where it starts, or with --path goes along the script's timed
// points ("t x y z" a line, as cam-sim takes them), placed at each frame's time. Each frame advances the
// game's clock by exactly 1/F second (default 30; 10 to 240), whatever the machine's speed,
// and a sector being streamed in is waited for before the next frame, so that two runs give
// the same lines. Lines, each stamped with the frame and its time:
//
//   frame=N t=T signal from=OBJECT operands=K      an event list was fired
//   frame=N t=T fire trigger=OBJECT                a trigger's condition held
//   frame=N t=T message to=OBJECT id=0xXXXX        a trigger's action was sent
//   frame=N t=T bloc=OBJECT started                a scene's bloc began its work
//   frame=N t=T bloc=OBJECT ended                  a bloc ended (finished, or stopped by
//                                                  another node; not when its scene stops)
//   frame=N t=T scene=OBJECT state=S               a scene changed its state: idle, opening,
//                                                  playing or closing
//   frame=N t=T bands=(r g b a)                    the bands' colour while they are shown,
//                                                  when it changed
//   frame=N t=T level finished                     the script told the game manager that
//                                                  the level is finished: the run ends there
//                                                  (the game would go on to its questions)
//
// then "result: frames=N fired=A messages=B scenes=C" (the frames run, and the scenes that
// began playing).
// OBJECT is the class name and the object's number among those of its class, "#n".
// Runs on the null platform: no window, no sound, no GPU.
//
// Exit codes: 0 the frames were played, 1 the folder or its data could not be loaded or the
// game stopped early, 2 bad arguments.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "HeadlessLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKEventList.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"
#include "game/manager/CKY6GameManager.h"
#include "platform/null/NullPlatform.h"
#include "sample/runtime/SampleClassIds.h"
#include "scripting/CKScriptTrace.h"
#include "scripting/cinematics/CKCinematicScene.h"
#include "scripting/cinematics/CKSrvCinematic.h"
#include "shell/WinMain.h"

namespace {

constexpr int kBadData = 1;
constexpr int kBadArguments = 2;
constexpr long kMaxFrames = 1000000;
constexpr long kDefaultFps = 30;
constexpr long kMinFps = 10;
constexpr long kMaxFps = 240;
constexpr uint64_t kTicksPerFrame = 100000;

int Usage(const std::string& a_Why) {
    std::fprintf(stderr, "script-sim: %s\nusage: script-sim level-folder --frames N [--fps F] [--path script]\n", a_Why.c_str());
    return kBadArguments;
}

int Refuse(const std::string& a_Why) {
    std::fprintf(stderr, "script-sim: %s\n", a_Why.c_str());
    return kBadData;
}

// "Class#n": the class's name and the object's number among the level's objects of its
// class.
std::string Name(CKObject* a_pObject) {
    if (!a_pObject) return "none";
    const uint32_t ui32Category = a_pObject->GetCategory(), ui32Index = a_pObject->GetClassIndex();
    std::string name = GetClassDebugName(ui32Category, ui32Index);
    auto look = [&](const auto& a_Table) {
        for (const CKClassIdentity& identity : a_Table)
            if (identity.Is(ui32Category, ui32Index)) name = identity.m_szName;
    };
    look(kScriptingClassTable), look(kGameClassTable), look(kGameplayClassTable), look(kCollisionClassTable),
        look(kEffectsClassTable), look(kSampleClassTable);
    if (CKLoadingManager* pLoading = CKYellowPages::GetLoadingManager())
        for (uint32_t i = 0; i < 4096; ++i) {
            CKObject* pObject = pLoading->GetObject(ui32Category, ui32Index, i);
            if (!pObject) break;
            if (pObject == a_pObject) return name + "#" + std::to_string(i);
        }
    return name;
}

class Trace : public CKScriptTrace {
public:
    long m_lFrame = 0;
    double m_dT = 0.0;
    long m_lFired = 0, m_lMessages = 0;
    bool m_bLevelFinished = false;

    void OnSignal(const CKEventList* a_pList, CKObject* a_pSender) override {
        std::printf("frame=%ld t=%.4f signal from=%s operands=%u\n", m_lFrame, m_dT, Name(a_pSender).c_str(),
                    a_pList ? a_pList->m_ui32Count : 0u);
    }
    void OnTriggerFired(CKObject* a_pTrigger) override {
        ++m_lFired;
        std::printf("frame=%ld t=%.4f fire trigger=%s\n", m_lFrame, m_dT, Name(a_pTrigger).c_str());
    }
    void OnBloc(CKObject* a_pBloc, bool a_bStarted) override {
        std::printf("frame=%ld t=%.4f bloc=%s %s\n", m_lFrame, m_dT, Name(a_pBloc).c_str(), a_bStarted ? "started" : "ended");
    }
    void OnMessageSent(CKObject* a_pTarget, uint16_t a_ui16Message) override {
        ++m_lMessages;
        if (a_pTarget && a_pTarget == CKYellowPages::GetGameManager() &&
            a_ui16Message == CKY6GameManager::kMsgLevelFinished)
            m_bLevelFinished = true;
        std::printf("frame=%ld t=%.4f message to=%s id=0x%04x\n", m_lFrame, m_dT, Name(a_pTarget).c_str(),
                    unsigned(a_ui16Message));
    }
};

const char* SceneState(const CKCinematicScene* a_pScene) {
    if (!a_pScene->IsPlaying()) return "idle";
    if (a_pScene->m_ui8Transitions & CKCinematicScene::kOpeningRunning) return "opening";
    if (a_pScene->m_ui8Transitions & CKCinematicScene::kClosingRunning) return "closing";
    return "playing";
}


}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    long lFrames = -1, lFps = kDefaultFps;
    std::string pathFile;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--path") == 0) {
            if (i + 1 >= argc || !*argv[i + 1]) return Usage("--path takes a script file");
            pathFile = argv[++i];
        } else if (std::strcmp(argv[i], "--frames") == 0 || std::strcmp(argv[i], "--fps") == 0) {
            const bool bFrames = argv[i][2] == 'f' && argv[i][3] == 'r';
            char* pEnd = nullptr;
            const long lValue = i + 1 < argc ? std::strtol(argv[i + 1], &pEnd, 10) : -1;
            if (i + 1 >= argc || !*argv[i + 1] || *pEnd) return Usage(std::string(argv[i]) + " takes a whole number");
            if (bFrames && (lValue < 1 || lValue > kMaxFrames)) return Usage("--frames takes 1 to 1000000");
            if (!bFrames && (lValue < kMinFps || lValue > kMaxFps)) return Usage("--fps takes 10 to 240");
            (bFrames ? lFrames : lFps) = lValue;
            ++i;
        } else if (argv[i][0] == '-' || !folder.empty() || !*argv[i]) {
            return Usage(std::string("unexpected argument '") + argv[i] + "'");
        } else {
            folder = argv[i];
        }
    }
    if (folder.empty()) return Usage("no level folder");
    if (lFrames < 0) return Usage("no --frames");
    std::vector<headless::TimedPoint> path;
    std::string pathWhy;
    if (!pathFile.empty() && !headless::ReadTimedPath(pathFile, &path, &pathWhy)) return Usage(pathWhy);

    platform::NullClock& clock = platform::NullPlatform::Get().clock;
    clock.m_ui64Frequency = uint64_t(lFps) * kTicksPerFrame;
    clock.m_bSleepAdvances = false;

    std::string why;
    headless::HeadlessLevel game;
    if (!game.Open(folder, &why) || !game.Play(nullptr, nullptr, &why)) return Refuse(why);
    CKSrvCinematic* pCinematics = CKSrvCinematic::GetService();
    Trace trace;
    CKScriptTrace::Set(&trace);
    std::vector<const char*> states;
    uint32_t ui32Bands = 0;
    bool bBandsSeen = false;
    long lScenes = 0;
    const double dFrameTime = 1.0 / double(lFps);
    for (long f = 1; f <= lFrames; ++f) {
        trace.m_lFrame = f;
        trace.m_dT = double(f) * dFrameTime;
        if (!path.empty()) headless::PlaceLeader(headless::PointAt(path, trace.m_dT));
        clock.m_ui64Counter += kTicksPerFrame;
        if (!headless::WaitForStreaming()) {
            CKScriptTrace::Set(nullptr);
            return Refuse("a sector took too long to stream in");
        }
        if (!RunGameFrame()) {
            CKScriptTrace::Set(nullptr);
            return Refuse("the game stopped at frame " + std::to_string(f));
        }
        uint32_t ui32Count = 0;
        CKCinematicScene** ppScenes = pCinematics ? pCinematics->GetScenes(&ui32Count) : nullptr;
        states.resize(ui32Count, "idle");
        bool bBands = false;
        for (uint32_t s = 0; s < ui32Count && ppScenes; ++s) {
            const char* szState = SceneState(ppScenes[s]);
            if (std::strcmp(szState, states[s]) != 0) {
                if (std::strcmp(states[s], "idle") == 0) ++lScenes;
                std::printf("frame=%ld t=%.4f scene=%s state=%s\n", f, trace.m_dT, Name(ppScenes[s]).c_str(), szState);
                states[s] = szState;
            }
        }
        if (pCinematics && (pCinematics->m_ui8Flags & CKSrvCinematic::kFlagBandsShown)) {
            bBands = true;
            const CColor c = pCinematics->m_CurrentColour;
            const uint32_t ui32Colour = uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
            if (!bBandsSeen || ui32Colour != ui32Bands)
                std::printf("frame=%ld t=%.4f bands=(%u %u %u %u)\n", f, trace.m_dT, c.r, c.g, c.b, c.a);
            ui32Bands = ui32Colour;
        }
        bBandsSeen = bBands;
        if (trace.m_bLevelFinished) {
            std::printf("frame=%ld t=%.4f level finished\n", f, trace.m_dT);
            lFrames = f;
            break;
        }
    }
    CKScriptTrace::Set(nullptr);
    std::printf("result: frames=%ld fired=%ld messages=%ld scenes=%ld\n", lFrames, trace.m_lFired, trace.m_lMessages,
                lScenes);
    std::fflush(stdout);
    return 0;
}
