// cam-sim: loads a game's data folder headless, plays its first level and walks the camera's
// followed object (the leading hero) along a scripted path, printing what the camera service
// makes of it frame by frame:
//
//   cam-sim level-folder --path script [--fps N]
//
// The script holds lines "t x y z" (seconds, then a point), times increasing; '#' starts a
// comment, blank lines are allowed. The hero moves in a straight line from point to point,
// stands at the first point until its time and the run ends at the last point's time.
//
// Each frame advances the game's clock by exactly 1/N second (default 30; 10 to 240), whatever
// the machine's speed: the clock is the null platform's, moved by this tool only (the game's
// own sleeps do not move it), and a sector being streamed in is waited for before the next
// frame, so that two runs of a script give the same lines. Every frame, from frame 0 (the hero
// placed at the first point) to the last, prints
//
//   frame=N t=T camera=NAME pos=(x y z) at=(x y z) fov=F far=D flags=XXXXXXXX focus=0|1 quake=0|1
//
// (the service's output view: its position and direction; its flag word; whether a beacon
// holds the focus and whether a quake shakes the view), an "event:" line when the camera
// changes, and last "result: frames=N cameras=A,B,...", the cameras in the order they took the
// view. Runs on the null platform: no window, no sound, no GPU.
//
// Exit codes: 0 the script was played, 1 the folder, its data or the script could not be
// read, or the game stopped early or its frames did not last 1/N second, 2 bad arguments.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "HeadlessLevel.h"
#include "cameras/CamerasClassIds.h"
#include "cameras/camera/CKCameraBase.h"
#include "cameras/service/CKSrvCamera.h"
#include "core/loading/CKLoadingManager.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"
#include "game/manager/CKY6GameManager.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "platform/null/NullPlatform.h"
#include "sample/runtime/CKLevelDemos.h"
#include "shell/WinMain.h"

namespace {

constexpr int kBadData = 1;
constexpr int kBadArguments = 2;
constexpr long kDefaultFps = 30;
constexpr long kMinFps = 10;
constexpr long kMaxFps = 240;
// Clock ticks per frame: the null clock's frequency is made a whole multiple of the frame
// rate, so that every frame is exactly 1/fps second long.
constexpr uint64_t kTicksPerFrame = 100000;
// The game's frame record may differ from 1/fps by float rounding only.
constexpr double kFrameTimeTolerance = 1e-6;

int Usage(const std::string& a_Why) {
    std::fprintf(stderr, "cam-sim: %s\nusage: cam-sim level-folder --path script [--fps N]\n", a_Why.c_str());
    return kBadArguments;
}

int Refuse(const std::string& a_Why) {
    std::fprintf(stderr, "cam-sim: %s\n", a_Why.c_str());
    return kBadData;
}

const char* CameraName(const CKObject* a_pCamera) {
    if (!a_pCamera) return "none";
    for (const CKClassIdentity& identity : kCamerasClassTable)
        if (identity.Is(a_pCamera->GetCategory(), a_pCamera->GetClassIndex())) return identity.m_szName;
    return "unknown";
}

std::string Vector(const CVector3& a_V) {
    char szText[128];
    std::snprintf(szText, sizeof(szText), "(%.4f %.4f %.4f)", double(a_V.x), double(a_V.y), double(a_V.z));
    return szText;
}


}  // namespace

int main(int argc, char** argv) {
    std::string folder, scriptFile;
    long lFps = kDefaultFps;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--path") == 0) {
            if (i + 1 >= argc || !*argv[i + 1]) return Usage("--path takes a script file");
            scriptFile = argv[++i];
        } else if (std::strcmp(argv[i], "--fps") == 0) {
            char* pEnd = nullptr;
            if (i + 1 < argc) lFps = std::strtol(argv[i + 1], &pEnd, 10);
            if (i + 1 >= argc || !*argv[i + 1] || *pEnd || lFps < kMinFps || lFps > kMaxFps)
                return Usage("--fps takes a whole number of frames a second from 10 to 240");
            ++i;
        } else if (argv[i][0] == '-' || !folder.empty() || !*argv[i]) {
            return Usage(std::string("unexpected argument '") + argv[i] + "'");
        } else {
            folder = argv[i];
        }
    }
    if (folder.empty()) return Usage("no level folder");
    if (scriptFile.empty()) return Usage("no --path script");

    std::vector<headless::TimedPoint> path;
    std::string why;
    if (!headless::ReadTimedPath(scriptFile, &path, &why)) return Refuse(why);
    const double dFrameTime = 1.0 / double(lFps);
    // Enough frames to reach the last point's time.
    const long lFrames = std::lround(std::ceil(path.back().t * double(lFps) - 1e-6));

    // Only this tool moves the clock, by whole frames; set before anything reads it.
    platform::NullClock& clock = platform::NullPlatform::Get().clock;
    clock.m_ui64Frequency = uint64_t(lFps) * kTicksPerFrame;
    clock.m_bSleepAdvances = false;

    headless::HeadlessLevel game;
    if (!game.Open(folder, &why) || !game.Play(nullptr, nullptr, &why)) return Refuse(why);
    CKLevelDemos* pDemos = CKLevelDemos::Of(CKY6GameManager::Get());
    CKGrpY6Hero* pGroup = CKLevelDemos::GetHeroes();
    CKSrvCamera* pService = CKSrvCamera::GetService();
    if (!pDemos) return Refuse(folder + ": the game has no demonstrations to walk the hero");
    if (!pGroup || !pGroup->GetHeroSlotCount()) return Refuse(folder + ": the level has no hero group");
    if (!pService) return Refuse(folder + ": the level has no camera service");
    // The group picks its main leader on its first update.
    if (!RunGameFrame() || !pGroup->GetLeader()) return Refuse(folder + ": the hero group has no leader");
    CKClock* pGameClock = CKClock::GetInstance();
    CKTimer* pTimer = pGameClock ? pGameClock->GetTimer() : nullptr;
    if (!pTimer) return Refuse("the game has no clock");

    std::vector<const CKObject*> used;
    const CKObject* pSeen = nullptr;
    for (long f = 0; f <= lFrames; ++f) {
        const double dT = double(f) * dFrameTime;
        headless::PlaceLeader(headless::PointAt(path, dT));
        // Whole ticks: AdvanceSeconds truncates, and a frame could come out a tick short.
        clock.m_ui64Counter += kTicksPerFrame;
        if (!headless::WaitForStreaming()) return Refuse("a sector took too long to stream in");
        if (!RunGameFrame()) return Refuse("the game stopped at frame " + std::to_string(f));
        // The real-time channel: the level's script may slow game time down a while.
        const double dDelta = pTimer->GetDelta(1);
        if (std::fabs(dDelta - dFrameTime) > kFrameTimeTolerance) {
            char szWhy[160];
            std::snprintf(szWhy, sizeof(szWhy), "frame %ld lasted %.9f s of real time, not 1/%ld s", f, dDelta, lFps);
            return Refuse(szWhy);
        }
        // The view's frame-time average starts from this run's frame time, not the loading's.
        if (f == 0) pService->ResetFrameTimes();

        const CKObject* pCamera = pService->m_pCurrentCamera;
        if (pCamera != pSeen) {
            if (f > 0) {
                // A cut leaves no time to blend in.
                const char* szHow = pService->m_fBlendDuration > 0.0f ? "blend" : "cut";
                std::printf("event: frame=%ld t=%.4f camera %s -> %s (%s)\n", f, dT, CameraName(pSeen),
                            CameraName(pCamera), szHow);
            }
            pSeen = pCamera;
            if (pCamera && std::find(used.begin(), used.end(), pCamera) == used.end()) used.push_back(pCamera);
        }
        const CKCameraView& view = pService->m_Output;
        const uint32_t ui32Flags = pService->m_ui32Flags;
        std::printf("frame=%ld t=%.4f camera=%s pos=%s at=%s fov=%.3f far=%.3f flags=%08x focus=%d quake=%d\n", f, dT,
                    CameraName(pCamera), Vector(view.m_Position).c_str(), Vector(view.m_At).c_str(),
                    double(view.m_fFieldOfView), double(view.m_fFarDistance), ui32Flags,
                    pService->m_ui8FocusOn && pService->m_pFocusedBeacon ? 1 : 0,
                    (ui32Flags & CKSrvCamera::kQuakesRunning) ? 1 : 0);
    }
    std::string names;
    for (const CKObject* pCamera : used) names += std::string(names.empty() ? "" : ",") + CameraName(pCamera);
    std::printf("result: frames=%ld cameras=%s\n", lFrames, names.c_str());
    std::fflush(stdout);
    return 0;
}
