/*
 * Runs the program from command line to exit code. WinMain has ParseCommandLine fill the
 * application record, makes the start-up checks, then creates the window, and InitGame builds the
 * game loop and imports the game file. RunMainLoop then alternates between messages and frames
 * until one of them ends it, and the window and the game are torn down in that order. The folder
 * and the refusal text in the statics below carry state from ParseCommandLine to CheckDataFolder,
 * so the parse must come first. Engine objects are found through CKYellowPages, where InitGame
 * registers the game loop and ShutdownGame clears it.
 */
#include "shell/WinMain.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/io/CKFileSystem.h"
#include "core/loading/CKLoadingManager.h"
#include "core/loc/CLocManager.h"
#include "core/memory/CBlockPool.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/runtime/CGameDescription.h"
#include "core/runtime/CKGameLoop.h"
#include "core/runtime/CKThreads.h"
#include "core/runtime/CoreUtilities.h"
#include "devices/input/CKInput.h"
#include "devices/input/hardware/CKInputDeviceMaker.h"
#include "devices/sound/TestSoundCard.h"
#include "graphics/CheckDirectXVersion.h"
#include "platform/EventLoop.h"
#include "platform/Files.h"
#include "platform/MessageBoxes.h"
#include "platform/Platform.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "shell/MainWindow.h"

namespace {

// CKGameLoop::Init can hand this back and InitGame passes it on unchanged. It differs from both 1
// (started) and 0 (plain failure), so WinMain can choose the graphics message by it.
constexpr int kGraphicsFailed = 0x10001;
constexpr size_t kModuleNameSize = 260;

// The instance handle, kept beside the record.
void* g_pInstance = nullptr;
// Set once the game file is imported; the 2D layer's wait loop asks the game loop to
// quit instead of polling input while it is clear.
uint8_t g_bGameInitialised = 0;
// The folder given with "-Path", and why the command line was refused (empty: it was not).
bool g_bPathGiven = false;
std::string g_GivenPath;
std::string g_CommandLineError;

void ShowBox(const char* a_szText, const char* a_szCaption, platform::EMessageBoxIcon a_eIcon) {
    platform::Get().messageBoxes->Show(a_szText, a_szCaption, a_eIcon);
}

// The program's folder: its file name cut at the last separator; "./" when unknown.
void FindExecutableFolder(char* a_szOut, size_t a_Size) {
    char szModule[kModuleNameSize];
    if (platform::Get().system->GetExecutablePath(szModule, sizeof(szModule))) {
        // Both kinds of separator are searched and the later one wins: "C:\games/demo\play.exe" is
        // cut to "C:\games/demo". The cut is made in the local buffer, and the result carries no
        // separator at its end.
        char* pCut = std::strrchr(szModule, '/');
        if (char* pBackslash = std::strrchr(szModule, '\\'); pBackslash && (!pCut || pBackslash > pCut))
            pCut = pBackslash;
        if (pCut) {
            *pCut = 0;
            StrCopyBounded(a_szOut, szModule, a_Size);
            return;
        }
    }
    StrCopyBounded(a_szOut, "./", a_Size);
}

void SetDataPath(const char* a_szPath) {
    CKFileSystem* pFileSystem = CKYellowPages::GetFileSystem();
    // ParseCommandLine comes here before WinMain has called InitEngine, so the file system may not
    // be registered yet. The engine core is started on demand and the lookup repeated; if there is
    // still no file system, the path is dropped without an error.
    if (!pFileSystem) {
        InitEngine();
        pFileSystem = CKYellowPages::GetFileSystem();
    }
    if (pFileSystem) pFileSystem->SetDataPath(a_szPath);
}

}  // namespace

// ---------------------------------------------------------------- command line

const char* FindCommandLineOption(const char* a_szText, const char* a_szOption) {
    // A plain substring search that takes the first match. For ' -Path "data"' the result points
    // at the opening quote of "data". With no blank after the option the result points at its
    // dash, so callers that test for a leading quote see that no value was given.
    const char* pFound = std::strstr(a_szText, a_szOption);
    if (!pFound) return nullptr;
    const char* pBlank = std::strchr(pFound, ' ');
    return pBlank ? pBlank + 1 : pFound;
}

int ParseCommandLine(const char* a_szCommandLine) {
    CApplicationRecord* pRecord = GetApplicationRecord();
    const CGameDescription& description = CGameDescription::Get();
    StrCopyBounded(pRecord->m_szClassName, description.m_szTitle, sizeof(pRecord->m_szClassName));
    // The title resource is preferred; the description's own title fills in when it cannot be
    // loaded. The class name above comes straight from the description.
    if (!platform::Get().system->LoadString(description.m_ui32TitleResource, pRecord->m_szTitle,
                                            sizeof(pRecord->m_szTitle)))
        StrCopyBounded(pRecord->m_szTitle, description.m_szTitle, sizeof(pRecord->m_szTitle));
    StrCopyBounded(pRecord->m_szPublisher, description.m_szPublisher, sizeof(pRecord->m_szPublisher));
    StrCopyBounded(pRecord->m_szShortName, description.m_szShortName, sizeof(pRecord->m_szShortName));
    StrCopyBounded(pRecord->m_szPlatformProjectId, description.m_szPlatformProjectId,
                   sizeof(pRecord->m_szPlatformProjectId));

    // A blank in front, so an option at the very start is found like any other.
    if (!a_szCommandLine) a_szCommandLine = "";
    // Two extra bytes are needed, one for the blank in front and one for the terminating zero: a
    // line of 5 characters takes 7 bytes. The copy of length + 1 bytes brings the zero along.
    size_t length = std::strlen(a_szCommandLine);
    char* szSearch = static_cast<char*>(MemAlloc(length + 2));
    if (!szSearch) return 1;
    szSearch[0] = ' ';
    std::memcpy(szSearch + 1, a_szCommandLine, length + 1);

    // A folder given with "-Path" is taken whole or refused: one cut short, or cut at a
    // double quote inside it, would quietly name another folder (the current one, when
    // nothing is left), and the game would play whatever data lies there.
    g_bPathGiven = false;
    g_GivenPath.clear();
    g_CommandLineError.clear();
    const char* pOption = FindCommandLineOption(szSearch, "-Path");
    // Only a quoted value counts as a folder. An absent option, or one whose value does not begin
    // with a quote, falls to the branch that uses the program's own folder.
    if (pOption && pOption[0] == '"') {
        const char* pStart = pOption + 1;
        const char* pEnd = std::strchr(pStart, '"');
        g_bPathGiven = true;
        // Without a closing quote, everything to the end of the line is the folder. The text is
        // copied, so it outlives the search buffer and CheckDataFolder can still read it.
        g_GivenPath.assign(pStart, pEnd ? static_cast<size_t>(pEnd - pStart) : std::strlen(pStart));
        // The separator the file system appends must fit too.
        const size_t kLongest = static_cast<size_t>(CKFileSystem::kPathSize) - 2;
        // A folder that already ends in a separator needs none appended, so it may be one
        // character longer. Either way at most kPathSize - 1 characters result, which leaves one
        // byte for the terminating zero.
        const bool bEndsInSeparator =
            !g_GivenPath.empty() && (g_GivenPath.back() == '/' || g_GivenPath.back() == '\\');
        // The closing quote must be followed by a blank or the end of the line. In "my"data" the
        // second quote is followed by d, so the value is refused instead of being read as my.
        if (pEnd && pEnd[1] != 0 && pEnd[1] != ' ') {
            // The argument as it stands, up to the blank after it.
            const char* pBlank = std::strchr(pEnd, ' ');
            g_CommandLineError = "The data folder given with -Path holds a double quote, which cannot be passed: " +
                                 std::string(pOption, pBlank ? pBlank : pOption + std::strlen(pOption));
        } else if (g_GivenPath.size() > kLongest + (bEndsInSeparator ? 1 : 0)) {
            g_CommandLineError = "The data folder given with -Path is too long (" +
                                 std::to_string(g_GivenPath.size()) + " characters, at most " +
                                 std::to_string(kLongest) + " and a separator): " + g_GivenPath;
        } else {
            // Reached only by a folder that passed both tests. Whether it exists is not asked here
            // but in CheckDataFolder.
            SetDataPath(g_GivenPath.c_str());
        }
    } else {
        char szPath[CKFileSystem::kPathSize];
        FindExecutableFolder(szPath, sizeof(szPath));
        SetDataPath(szPath);
    }

    // The number's bytes in memory order are red, green, blue; alpha is cleared.
    uint8_t* pColor = pRecord->m_aui8BackColor;
    // Black with an alpha of 255 stands when no readable colour is given, while a given colour
    // sets alpha to 0. The fourth byte therefore tells the two cases apart.
    pColor[0] = 0;
    pColor[1] = 0;
    pColor[2] = 0;
    pColor[3] = 255;
    pOption = FindCommandLineOption(szSearch, "-BackColor");
    unsigned int uiColor = 0;
    if (pOption && pOption[0] == '"' && std::sscanf(pOption + 1, "0x%x", &uiColor) == 1) {
        // The lowest byte goes first: "0x102030" gives 0x30, 0x20, 0x10 in the first three bytes.
        pColor[0] = static_cast<uint8_t>(uiColor);
        pColor[1] = static_cast<uint8_t>(uiColor >> 8);
        pColor[2] = static_cast<uint8_t>(uiColor >> 16);
        pColor[3] = 0;
    }

    pOption = FindCommandLineOption(szSearch, "-FullScreen");
    if (pOption) {
        pRecord->m_bFullScreen = 1;
        int iWidth = 0, iHeight = 0;
        if (pOption[0] == '"' && std::sscanf(pOption + 1, "%dx%d", &iWidth, &iHeight) == 2) {
            pRecord->m_i32Width = iWidth;
            pRecord->m_i32Height = iHeight;
        }
    }

    if (FindCommandLineOption(szSearch, "-RelaunchMce")) pRecord->m_bRelaunch = 1;

    pOption = FindCommandLineOption(szSearch, "-GameState");
    // Without the option the id is cleared. An option whose value is not quoted leaves the id as
    // it was.
    if (!pOption) pRecord->m_GameStateId.Clear();
    else if (pOption[0] == '"') pRecord->m_GameStateId.Parse(pOption + 1);

    pRecord->m_bPerformanceAnalysis = FindCommandLineOption(szSearch, "-PerformanceAnalysis") ? 1 : 0;
    pRecord->m_bMenuFlag = 1;
    // pOption points into this buffer, so the last option must have been read before it is freed.
    MemFree(szSearch);
    // A refused folder does not stop the parse. The other fields are still filled, among them the
    // title that WinMain uses as the caption of the error box.
    return g_CommandLineError.empty() ? 1 : 0;
}

// The pointer refers to the static string itself and holds only until ParseCommandLine or
// CheckDataFolder changes that string. It is empty, not null, when nothing was refused.
const char* GetCommandLineError() { return g_CommandLineError.c_str(); }

bool CheckDataFolder() {
    // Two cases end here: a refused command line answers false, and a run without a given folder
    // answers true, with the program's own folder left unchecked. Since a failure below stores its
    // message in the same string, a second call also answers false here without asking the
    // platform again.
    if (!g_bPathGiven || !g_CommandLineError.empty()) return g_CommandLineError.empty();
    platform::EPathKind eKind = platform::Get().files->PathKind(g_GivenPath.c_str());
    if (eKind == platform::PATH_DIRECTORY) return true;
    g_CommandLineError = std::string("The data folder given with -Path ") +
                         (eKind == platform::PATH_NONE ? "does not exist: " : "is not a folder: ") + g_GivenPath;
    return false;
}

// ---------------------------------------------------------------- start-up and shut-down

void InitEngine() { InitEngineCore(); }

CKGameLoop* GetGameLoop() { return CKYellowPages::GetGameLoop(); }

bool IsGameInitialised() { return g_bGameInitialised != 0; }

// Builds the game in dependent steps and stops at the first one that fails, leaving the earlier
// ones in place. WinMain calls ShutdownGame whatever the result, which is why that function tests
// each registered object for null.
int InitGame() {
    InitBlockPools();
    // The game file's mapping data makes the pads, mice and keyboards it names from these.
    static CKInputDeviceMaker s_DeviceMaker;
    // Must be set before ImportKGame below, which reads the mapping data. The maker is static
    // because its address is handed over and has to stay valid after InitGame returns.
    CKInput::SetDeviceFactory(&s_DeviceMaker);
    CKBaseObject* pObject = CreateObjectById(CKGameLoop::kClassId);
    // The cast below is unchecked, so an object of another class is destroyed here and treated as
    // a failed creation.
    if (pObject && !pObject->IsKindOf(CKGameLoop::kClassId)) {
        DestroyObject(pObject);
        pObject = nullptr;
    }
    CKGameLoop* pGameLoop = static_cast<CKGameLoop*>(pObject);
    CKYellowPages::SetGameLoop(pGameLoop);
    if (!pGameLoop) return 0;
    InitThreads();
    int iResult = pGameLoop->Init(GetApplicationRecord());
    // The value is returned as it is, not reduced to 0, so that the graphics failure code reaches
    // WinMain.
    if (iResult != 1) return iResult;
    if (CKCoreManager* pCoreManager = CKYellowPages::GetCoreManager()) pCoreManager->CreateTable();
    CKBaseObject* pLocManager = CreateObjectById(CLocManager::kClassId);
    CKYellowPages::SetLocManager(pLocManager && pLocManager->IsKindOf(CLocManager::kClassId)
                                     ? static_cast<CLocManager*>(pLocManager)
                                     : nullptr);
    RegisterDebugStatPages();
    CKLoadingManager* pLoadingManager = CKYellowPages::GetLoadingManager();
    if (!pLoadingManager || pLoadingManager->ImportKGame() != 1) return 0;
    // Set before Start, so whatever Start runs already finds IsGameInitialised true.
    g_bGameInitialised = 1;
    if (CKGameManagerInterface* pGameManager = pGameLoop->GetGameManager()) pGameManager->Start();
    pGameLoop->SetFocus(true);
    return 1;
}

bool RunGameFrame() {
    CKGameLoop* pGameLoop = GetGameLoop();
    return pGameLoop && pGameLoop->Frame();
}

// Takes the game down from the top: level and game data first, while the game loop is still
// registered, then the loop, the localisation manager and the object table, and the pools, threads
// and engine core last. Each destroyed object is also cleared from CKYellowPages, so later lookups
// get null and not a dangling pointer.
void ShutdownGame() {
    if (CKLoadingManager* pLoadingManager = CKYellowPages::GetLoadingManager()) {
        pLoadingManager->UnloadKLevel();
        pLoadingManager->ReleaseKGame();
    }
    if (CKGameLoop* pGameLoop = GetGameLoop()) {
        pGameLoop->Shutdown();
        DestroyObject(pGameLoop);
        CKYellowPages::SetGameLoop(nullptr);
    }
    if (CLocManager* pLocManager = CKYellowPages::GetLocManager()) {
        pLocManager->Release();
        DestroyObject(pLocManager);
        CKYellowPages::SetLocManager(nullptr);
    }
    if (CKCoreManager* pCoreManager = CKYellowPages::GetCoreManager()) pCoreManager->FreeTable();
    FreeBlockPools();
    ShutdownThreads();
    ShutdownEngineCore();
}

// There is no Media Center on Linux: nothing to start again.
void RelaunchMediaCenter() {}

// ---------------------------------------------------------------- main loop

void RunMainLoop() {
    platform::EventLoop& events = *platform::Get().events;
    bool bRunning = true;
    while (bRunning) {
        // Read afresh every turn: a focus loss switches from polling to waiting.
        bool bActive = IsWindowActive();
        platform::WindowMessage message;
        bool bTaken = true;
        // PeekMessage returns at once and says whether it took a message. GetMessage waits for
        // one, so bTaken stays true on that path and no frame runs while the window is inactive.
        if (bActive) bTaken = events.PeekMessage(&message);
        else events.GetMessage(&message);
        if (bTaken) {
            if (message.message == platform::WM_QUIT) bRunning = false;
            else events.DispatchMessage(message);
        } else if (IsWindowActive()) {
            // One message is handled per turn, so a frame runs only once a poll finds the queue
            // empty. Activity is asked again just before, because it may have changed since the
            // start of the turn.
            bRunning = RunGameFrame();
        }
    }
}

// ---------------------------------------------------------------- entry

int WinMain(void* a_pInstance, void*, const char* a_szCommandLine, int a_iShowCommand) {
    CApplicationRecord* pRecord = GetApplicationRecord();
    pRecord->m_pInstance = a_pInstance;
    g_pInstance = a_pInstance;
    // The order matters: CheckDataFolder judges what ParseCommandLine stored, and is skipped when
    // the parse already refused the line. Both leave their reason in the same string.
    if (ParseCommandLine(a_szCommandLine) != 1 || !CheckDataFolder()) {
        ShowBox(GetCommandLineError(), pRecord->m_szTitle, platform::MB_ICON_ERROR);
        return 1;
    }

    // Always full screen, at the desktop's resolution when it can be read.
    pRecord->m_i32Width = 800;
    pRecord->m_i32Height = 600;
    pRecord->m_ui32Depth = 0;
    pRecord->m_bFullScreen = 1;
    int iDesktopWidth = 0, iDesktopHeight = 0;
    if (pRecord->m_bFullScreen && platform::Get().window->GetDesktopSize(&iDesktopWidth, &iDesktopHeight)) {
        // If the desktop size cannot be read, the 800 by 600 set above stays.
        pRecord->m_i32Width = iDesktopWidth;
        pRecord->m_i32Height = iDesktopHeight;
    }

    if (!CheckDirectXVersion(nullptr, 0)) {
        ShowBox("This game requires DirectX 9.0c or better.", "DirectX Version :", platform::MB_ICON_NONE);
        return 0;
    }
    if (!TestSoundCard()) {
        ShowBox("No sound card decteted.\n\nPlease check if sound card is installed on your PC or if drivers are "
                "installed.",
                "Sound card required :", platform::MB_ICON_NONE);
        return 0;
    }
    // Asked before this process creates its own window, using the class name and title that
    // ParseCommandLine filled in.
    if (platform::Get().window->IsAlreadyRunning(pRecord->m_szClassName, pRecord->m_szTitle)) {
        char szText[128];
        FormatBounded(szText, sizeof(szText), "%s is already running.\n", pRecord->m_szTitle);
        ShowBox(szText, pRecord->m_szTitle, platform::MB_ICON_NONE);
        return 0;
    }

    InitEngine();
    if (CreateMainWindow(pRecord, a_iShowCommand) != 1) return 1;
    int iResult = InitGame();
    int iExitCode = 0;
    if (iResult == 1) {
        // The exit code is read right after the loop because ShutdownGame below destroys the game
        // loop that holds it.
        RunMainLoop();
        // A game that ended on a failure (a level it could not load) says so.
        if (CKGameLoop* pGameLoop = GetGameLoop()) iExitCode = pGameLoop->GetExitCode();
    }
    // The window must go before the game: the probe in main.cpp takes its end state when the
    // window is destroyed, and reads it from the game loop, level and clock.
    DestroyMainWindow(pRecord);
    ShutdownGame();

    // The message waits until the window is destroyed and the game is shut down. Text and caption
    // fall back to English separately, so one missing resource does not replace the other.
    if (iResult == kGraphicsFailed) {
        const CGameDescription& description = CGameDescription::Get();
        char szText[500];
        char szCaption[50];
        if (!platform::Get().system->LoadString(description.m_ui32FailureTextResource, szText, sizeof(szText)))
            StrCopyBounded(szText,
                           "Direct 3D initialization failed.\nPossible causes:\nOld or corrupted graphics driver\n"
                           "Direct3D improperly installed\nHardware acceleration disabled\n"
                           "Starting the application with the workstation locked.",
                           sizeof(szText));
        if (!platform::Get().system->LoadString(description.m_ui32FailureCaptionResource, szCaption,
                                                sizeof(szCaption)))
            StrCopyBounded(szCaption, "Initialization failed", sizeof(szCaption));
        ShowBox(szText, szCaption, platform::MB_ICON_ERROR);
    }
    if (pRecord->m_bRelaunch) RelaunchMediaCenter();
    // A game that did not start (its data missing or unreadable, a device that failed)
    // ends with a failure code, so scripts and launchers can tell.
    return iResult == 1 ? iExitCode : 1;
}
