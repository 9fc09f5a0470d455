// The process entry: builds the command line the entry expects and runs it on the
// real devices. The environment can make the run deterministic and comparable:
//   BRELUNE_RECORD=file     records what the machine answers into file;
//   BRELUNE_REPLAY=file     plays such a recording back instead of asking the machine
//                           (exit code 3 when the run leaves the recording);
//   BRELUNE_END_STATE=file  writes a short summary of the game as the main loop left it;
//   BRELUNE_CAPTURE=n:file  writes the n-th presented frame to file as a PNG picture;
//   BRELUNE_KEYS=file       types the key lines of file (or a FIFO) as they arrive.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKSector.h"
#include "core/math/CVector3.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CGameDescription.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKGameLoop.h"
#include "core/runtime/CKTimer.h"
#include "formats/audio/AudioStreamPlayer.h"
#include "platform/EventLoop.h"
#include "platform/MessageBoxes.h"
#include "platform/Platform.h"
#include "platform/Window.h"
#include "shell/WinMain.h"

namespace {

constexpr int kSessionFailed = 2;
constexpr int kReplayDiverged = 3;

// Options keep their dash; every other argument is a value and is quoted, because the
// entry reads values such as "-Path" only when they are in double quotes.
std::string JoinCommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (!line.empty()) line += ' ';
        if (argv[i][0] == '-') {
            line += argv[i];
        } else {
            line += '"';
            line += argv[i];
            line += '"';
        }
    }
    return line;
}

void Line(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Line(std::string& out, const char* format, ...) {
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    out += text;
    out += '\n';
}

// What the engine holds when the main loop ends: read when the entry destroys the main
// window, after the last frame and before the game shuts down. Floats are written with
// all their digits, so equal texts mean equal values.
std::string DescribeEndState(uint64_t a_ui64Frames, const std::string& a_History) {
    std::string out;
    Line(out, "frames %llu", static_cast<unsigned long long>(a_ui64Frames));
    out += a_History;
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    Line(out, "level %d", pGame ? pGame->GetCurrentLevelNumber() : -1);
    if (CKLevel* pLevel = CKYellowPages::GetLevel()) {
        Line(out, "sectors %u", pLevel->GetSectorCount());
        Line(out, "current sector %d", pLevel->GetCurrentSector());
        Line(out, "loading sector %d", pLevel->GetLoadingSector());
        Line(out, "requested sector %d", pLevel->GetRequestedSector());
    }
    if (const CVector3* pTarget = pGame ? pGame->GetCameraTargetPosition() : nullptr)
        Line(out, "camera target %.9g %.9g %.9g", pTarget->x, pTarget->y, pTarget->z);
    CKClock* pClock = CKYellowPages::GetClock();
    if (CKTimer* pTimer = pClock ? pClock->GetTimer() : nullptr) {
        Line(out, "clock state %u", pTimer->GetState());
        Line(out, "game time %.9g", pTimer->GetAccumulated(0));
        Line(out, "unscaled game time %.9g", pTimer->GetAccumulated(1));
        Line(out, "real time %.9g", pTimer->GetAccumulated(2));
        Line(out, "frame time %.9g", pTimer->GetDelta(0));
        Line(out, "clock reading %.17g", pTimer->m_dLastReading);
    }
    return out;
}

// The streamed sector that is active, 0 when none. Only the main thread activates
// sectors, so this can be read between frames without the level's lock.
int32_t ActiveStreamedSector() {
    CKLevel* pLevel = CKYellowPages::GetLevel();
    for (uint32_t i = 1; pLevel && i < pLevel->GetSectorCount(); ++i)
        if (CKSector* pSector = pLevel->GetSector(static_cast<int32_t>(i)); pSector && pSector->IsActive())
            return static_cast<int32_t>(i);
    return 0;
}

// Watches the run through the window and the message queue: counts the polls that
// found no message (each one runs a frame), notes before which frame each streamed
// sector became active, and takes the end state when the main window goes. The frames
// of the activations show whether a replay handed the streaming thread's loads to the
// main thread when the recorded run did.
class EndStateProbe : public platform::Window, public platform::EventLoop {
public:
    EndStateProbe(platform::Window& a_Window, platform::EventLoop& a_Events) : m_Window(a_Window), m_Events(a_Events) {}

    const std::string& GetEndState() const { return m_EndState; }

    bool PeekMessage(platform::WindowMessage* a_pOut) override {
        bool bTaken = m_Events.PeekMessage(a_pOut);
        if (!bTaken) {
            ++m_ui64Frames;
            int32_t i32Active = ActiveStreamedSector();
            if (i32Active != m_i32Active) {
                m_i32Active = i32Active;
                Line(m_History, "active sector %d from frame %llu", i32Active,
                     static_cast<unsigned long long>(m_ui64Frames));
            }
        }
        return bTaken;
    }
    void GetMessage(platform::WindowMessage* a_pOut) override { m_Events.GetMessage(a_pOut); }
    void PostMessage(const platform::WindowMessage& a_Message) override { m_Events.PostMessage(a_Message); }
    void PostQuitMessage(int a_iExitCode) override { m_Events.PostQuitMessage(a_iExitCode); }
    intptr_t DispatchMessage(const platform::WindowMessage& a_Message) override {
        return m_Events.DispatchMessage(a_Message);
    }
    intptr_t DefWindowProc(const platform::WindowMessage& a_Message) override {
        return m_Events.DefWindowProc(a_Message);
    }
    void SendSyntheticKey(uint32_t a_ui32Key, bool a_bDown) override { m_Events.SendSyntheticKey(a_ui32Key, a_bDown); }

    bool Destroy(platform::WindowHandle a_pWindow) override {
        if (CKYellowPages::GetGameLoop()) m_EndState = DescribeEndState(m_ui64Frames, m_History);
        return m_Window.Destroy(a_pWindow);
    }
    bool RegisterClass(const char* a_szClass, platform::WindowProc a_pProc) override {
        return m_Window.RegisterClass(a_szClass, a_pProc);
    }
    bool UnregisterClass(const char* a_szClass) override { return m_Window.UnregisterClass(a_szClass); }
    platform::WindowHandle Create(const char* a_szClass, const char* a_szTitle, int a_iWidth, int a_iHeight,
                                  bool a_bFullScreen) override {
        return m_Window.Create(a_szClass, a_szTitle, a_iWidth, a_iHeight, a_bFullScreen);
    }
    void SetTitle(platform::WindowHandle a_pWindow, const char* a_szTitle) override {
        m_Window.SetTitle(a_pWindow, a_szTitle);
    }
    void Show(platform::WindowHandle a_pWindow) override { m_Window.Show(a_pWindow); }
    void ShowCursor(bool a_bShow) override { m_Window.ShowCursor(a_bShow); }
    void ClipCursor(platform::WindowHandle a_pWindow, bool a_bClip) override {
        m_Window.ClipCursor(a_pWindow, a_bClip);
    }
    bool GetDesktopSize(int* a_piWidth, int* a_piHeight) override {
        return m_Window.GetDesktopSize(a_piWidth, a_piHeight);
    }
    bool GetClientSize(platform::WindowHandle a_pWindow, int* a_piWidth, int* a_piHeight) override {
        return m_Window.GetClientSize(a_pWindow, a_piWidth, a_piHeight);
    }
    bool SetGamma(platform::WindowHandle a_pWindow, float a_fGamma) override {
        return m_Window.SetGamma(a_pWindow, a_fGamma);
    }
    bool CanSetGamma(platform::WindowHandle a_pWindow) override { return m_Window.CanSetGamma(a_pWindow); }
    bool GetGammaRamp(platform::WindowHandle a_pWindow, uint16_t* a_pRed, uint16_t* a_pGreen,
                      uint16_t* a_pBlue) override {
        return m_Window.GetGammaRamp(a_pWindow, a_pRed, a_pGreen, a_pBlue);
    }
    bool SetGammaRamp(platform::WindowHandle a_pWindow, const uint16_t* a_pRed, const uint16_t* a_pGreen,
                      const uint16_t* a_pBlue) override {
        return m_Window.SetGammaRamp(a_pWindow, a_pRed, a_pGreen, a_pBlue);
    }
    bool IsAlreadyRunning(const char* a_szClass, const char* a_szTitle) override {
        return m_Window.IsAlreadyRunning(a_szClass, a_szTitle);
    }

private:
    platform::Window& m_Window;
    platform::EventLoop& m_Events;
    uint64_t m_ui64Frames = 0;
    int32_t m_i32Active = 0;
    std::string m_History;
    std::string m_EndState;
};

// The entry reads a value up to its closing quote, so a value with a double quote in it
// would reach it cut short: such a value is refused whole instead. Null when all fit.
const char* ValueWithAQuote(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-' && std::strchr(argv[i], '"')) return argv[i];
    return nullptr;
}

const char* Environment(const char* a_szName) {
    const char* szValue = std::getenv(a_szName);
    return szValue && *szValue ? szValue : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    const char* szRecord = Environment("BRELUNE_RECORD");
    const char* szReplay = Environment("BRELUNE_REPLAY");
    const char* szEndState = Environment("BRELUNE_END_STATE");
    if (szRecord && szReplay) {
        std::fprintf(stderr, "brelune: BRELUNE_RECORD and BRELUNE_REPLAY cannot both be set\n");
        return kSessionFailed;
    }

    platform::Platform::UseReal();
    if ((szRecord && !platform::Platform::UseRecord(szRecord)) ||
        (szReplay && !platform::Platform::UseReplay(szReplay))) {
        std::fprintf(stderr, "brelune: %s\n", platform::Platform::SessionError());
        return kSessionFailed;
    }
    // A session repeats the main thread's calls in their order, but not the pace of the
    // sound device that streamed music and speech follow: those stay silent in a session.
    if (szRecord || szReplay) {
        AudioStreamPlayersSetManual(true);
        AudioStreamPlayersSetClosed(true);
    }
    if (const char* szCapture = Environment("BRELUNE_CAPTURE")) {
        char* pEnd = nullptr;
        long lFrame = std::strtol(szCapture, &pEnd, 10);
        if (pEnd == szCapture || *pEnd != ':' || lFrame < 1 || lFrame > 1000000 ||
            !platform::Platform::UseFrameCapture(static_cast<int32_t>(lFrame), pEnd + 1)) {
            std::fprintf(stderr, "brelune: BRELUNE_CAPTURE wants <frame>:<file>, frame from 1\n");
            return kSessionFailed;
        }
    }
    // The frames a key script's "Capture" lines ask for: <prefix>1.png, <prefix>2.png, ...
    if (const char* szShots = Environment("BRELUNE_SHOTS")) {
        if (!platform::Platform::UseRequestedCaptures(szShots)) {
            std::fprintf(stderr, "brelune: %s\n", platform::Platform::SessionError());
            return kSessionFailed;
        }
    }
    if (const char* szKeys = Environment("BRELUNE_KEYS")) {
        if (!platform::Platform::UseKeyScript(szKeys)) {
            std::fprintf(stderr, "brelune: %s\n", platform::Platform::SessionError());
            return kSessionFailed;
        }
    }
    // Never destroyed, like the back ends it watches.
    EndStateProbe* pProbe = nullptr;
    if (szEndState) {
        platform::Platform& current = platform::Get();
        pProbe = new EndStateProbe(*current.window, *current.events);
        current.window = pProbe;
        current.events = pProbe;
    }

    int iResult = 1;
    if (const char* szQuoted = ValueWithAQuote(argc, argv)) {
        std::string text = std::string("A double quote cannot be passed in a value of the command line: ") + szQuoted;
        platform::Get().messageBoxes->Show(text.c_str(), CGameDescription::Get().m_szTitle, platform::MB_ICON_ERROR);
    } else {
        std::string line = JoinCommandLine(argc, argv);
        // SW_SHOWNORMAL
        iResult = WinMain(nullptr, nullptr, line.c_str(), 1);
    }

    if (!platform::Platform::EndSession()) {
        std::fprintf(stderr, "brelune: %s%s\n", szReplay ? "replay: " : "", platform::Platform::SessionError());
        if (szReplay)
            iResult = kReplayDiverged;
        else if (iResult == 0)
            iResult = kSessionFailed;
    }
    if (pProbe) {
        std::FILE* pFile = std::fopen(szEndState, "w");
        const std::string& state = pProbe->GetEndState();
        if (!pFile || std::fwrite(state.data(), 1, state.size(), pFile) != state.size()) {
            std::fprintf(stderr, "brelune: cannot write the end state to %s\n", szEndState);
            if (iResult == 0) iResult = kSessionFailed;
        }
        if (pFile) std::fclose(pFile);
    }
    return iResult;
}
