/*
 * Runs the game without a window for command-line tools and reads the small text scripts that
 * drive them. Open has to succeed before Play: it starts the engine on the folder and asks for the
 * first level, and Play then steps frames on the calling thread until level and sector are active.
 * m_bStarted links Open to the destructor, which shuts down only what was started. ReadTimedPath
 * checks a path that PointAt then interpolates, while ReadFrameScript hands its lines to a
 * callback. Functions that take a_pWhy put the reason there when they answer false.
 */
#include "HeadlessLevel.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/loading/CKSector.h"
#include "core/math/CVector3.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "game/manager/CKCommonGameManager.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "platform/Platform.h"
#include "platform/null/NullPlatform.h"
#include "shell/MainWindow.h"
#include "shell/WinMain.h"

namespace headless {

bool PlaceLeader(const CVector3& a_Position) {
    CKHeroGroupInterface* pGroup = GetHeroGroupInterface();
    // A missing group, a missing leader and a leader of another class all end up as null here,
    // since dynamic_cast passes a null pointer through.
    auto* pLeader = dynamic_cast<CKHkY6Hero*>(pGroup ? pGroup->GetLeader() : nullptr);
    if (!pLeader) return false;
    // A copy, so that the pointer given to PlaceHero does not point into the very hero it moves.
    const CVector3 facing = pLeader->m_Facing;
    pLeader->PlaceHero(&a_Position, &facing, false, false, -1, false);
    return true;
}


namespace {

// The level has this long (wall-clock) to load and activate its sectors.
constexpr auto kLoadTime = std::chrono::seconds(20);

// Runs frames of the game until a_Ready answers true or the time is up.
template <class Ready>
bool RunUntil(Ready a_Ready) {
    const auto deadline = std::chrono::steady_clock::now() + kLoadTime;
    // The condition is tested before the first frame, so a state already reached costs no frame. A
    // frame that answers false ends the wait at once, without using up the time.
    while (!a_Ready()) {
        if (std::chrono::steady_clock::now() > deadline || !RunGameFrame()) return false;
        // The short pause keeps the loop from taking a whole processor core while the loading goes
        // on.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool SectorActive(CKLevel* a_pLevel, int32_t a_i32Sector) {
    const CKSector* pSector = a_pLevel->GetSector(a_i32Sector);
    // Sector 0 only has to be active; a streamed sector must also have become the level's current
    // one.
    return pSector && pSector->IsActive() && (a_i32Sector == 0 || a_pLevel->GetCurrentSector() == a_i32Sector);
}

// The streamed sector whose box holds the point in x and z, or 0.
int32_t SectorAround(CKLevel* a_pLevel, const CVector3& a_Point) {
    // Starts at 1 because sector 0 is not a streamed one, which also leaves 0 free to mean none.
    // The borders count as inside, so a point on the border of two boxes goes to the lower number.
    // The height is not looked at.
    for (int32_t i = 1; i < static_cast<int32_t>(a_pLevel->GetSectorCount()); ++i) {
        const CKSector* pSector = a_pLevel->GetSector(i);
        if (pSector && a_Point.x >= pSector->m_Box.m_Min.x && a_Point.x <= pSector->m_Box.m_Max.x &&
            a_Point.z >= pSector->m_Box.m_Min.z && a_Point.z <= pSector->m_Box.m_Max.z)
            return i;
    }
    return 0;
}

// The loading manager's last error after a_szWhat, when it has one.
std::string WithLoadingError(const char* a_szWhat) {
    const CKLoadingManager* pLoading = CKYellowPages::GetLoadingManager();
    return std::string(a_szWhat) +
           (pLoading && *pLoading->GetLastError() ? std::string(": ") + pLoading->GetLastError() : "");
}

// Not the front end (when the game has one).
bool IsPlayLevel() {
    auto* pManager = CKCommonGameManager::Get();
    return !pManager || !pManager->IsFrontEndLevelCurrent();
}

}  // namespace

HeadlessLevel::~HeadlessLevel() {
    // Open sets the flag right after InitEngine. A refused folder therefore shuts nothing down,
    // while a window or game that failed to start is still cleaned up.
    if (!m_bStarted) return;
    DestroyMainWindow(GetApplicationRecord());
    ShutdownGame();
}

bool HeadlessLevel::Open(const std::string& a_Folder, std::string* a_pWhy) {
    // The folder goes between double quotes in the command line below, where a quote of its own
    // would end the argument early.
    if (a_Folder.find('"') != std::string::npos) {
        *a_pWhy = "a folder name with a double quote cannot be taken: " + a_Folder;
        return false;
    }
    m_Folder = a_Folder;
    // Chosen before the pad is attached and before InitEngine, so that both work on the null
    // platform.
    platform::Platform::UseNull();
    if (m_bPad) m_i32PadSlot = platform::NullPlatform::Get().input.Attach(platform::PadLayout::Xbox);
    const std::string line = "-Path \"" + a_Folder + "\"";
    CApplicationRecord* pRecord = GetApplicationRecord();
    if (ParseCommandLine(line.c_str()) != 1 || !CheckDataFolder()) {
        *a_pWhy = GetCommandLineError();
        return false;
    }
    pRecord->m_i32Width = 320;
    pRecord->m_i32Height = 240;
    pRecord->m_bFullScreen = 0;

    // The standard output is the tool's: the game's flow does not report on it.
    CKCommonGameManager::s_bReportFlow = false;
    InitEngine();
    // Set before the window and the game are tried, because both can still fail and return with
    // the engine already running.
    m_bStarted = true;
    // As the focused window's would be: a level import waits for an inactive window.
    SetWindowActive(true);
    if (CreateMainWindow(pRecord, 1) != 1) {
        *a_pWhy = a_Folder + ": no window";
        return false;
    }
    if (InitGame() != 1) {
        *a_pWhy = a_Folder + ": " + WithLoadingError("the game did not start");
        return false;
    }
    // The tools look at the game's first level, not at the front end's menus: it is asked
    // for before the front end's start-up runs.
    auto* pManager = CKCommonGameManager::Get();
    if (pManager && pManager->IsFrontEndLevelCurrent()) pManager->RequestLevel(1);
    return true;
}

bool HeadlessLevel::Play(const CVector3* a_pStreamAround, int32_t* a_pSector, std::string* a_pWhy) {
    CKLoadingManager* pLoading = CKYellowPages::GetLoadingManager();
    CKLevel* pLevel = CKYellowPages::GetLevel();
    int32_t i32Sector = 0;
    // Without a loading manager or a level the wait is not entered, and the failure is reported
    // straight away.
    bool bReady =
        pLoading && pLevel && RunUntil([&] { return IsPlayLevel() && pLoading->IsLevelLoaded() && SectorActive(pLevel, 0); });
    // The sector is looked up only now, as the boxes belong to the loaded level. With 0, no sector
    // around the point, nothing is requested and the level alone counts as ready. Each of the two
    // waits has its own 20 seconds.
    if (bReady && a_pStreamAround && (i32Sector = SectorAround(pLevel, *a_pStreamAround)) > 0) {
        pLevel->RequestSector(i32Sector, false);
        bReady = RunUntil([&] { return SectorActive(pLevel, i32Sector); });
    }
    if (a_pSector) *a_pSector = i32Sector;
    if (bReady && RunGameFrame()) return true;
    *a_pWhy = m_Folder + ": " + WithLoadingError("the level did not load");
    return false;
}

CKLevel* HeadlessLevel::GetLevel() const { return CKYellowPages::GetLevel(); }

std::string VectorText(const CVector3& a_V) {
    char szText[96];
    // (1, 2.5, -3) becomes "(1.000 2.500 -3.000)". Very large values are cut at the buffer's end
    // and do not run over it.
    std::snprintf(szText, sizeof(szText), "(%.3f %.3f %.3f)", double(a_V.x), double(a_V.y), double(a_V.z));
    return szText;
}

bool ReadFrameScript(const char* a_szPath, const char* a_szScript, const char* a_szLineIs, long a_lMaxFrame,
                     const ScriptLine& a_Line, std::string* a_pWhy) {
    FILE* pFile = std::fopen(a_szPath, "r");
    if (!pFile) return *a_pWhy = std::string("cannot open the ") + a_szScript + " " + a_szPath, false;
    char szLine[256];
    int iLine = 0;
    bool bGood = true;
    while (bGood && std::fgets(szLine, sizeof szLine, pFile)) {
        ++iLine;
        std::string line(szLine);
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        char szWhat[16] = {};
        long lFrame = 0;
        int iRead = 0;
        // "12 jump 3 4" gives frame 12, the word "jump" and iRead 8, so the callback gets "3 4"
        // with the line's newline still on it. %n does not count in the result, hence the 2. The
        // 15 leaves room for the closing zero in szWhat.
        if (std::sscanf(line.c_str(), " %ld %15s %n", &lFrame, szWhat, &iRead) < 2) {
            // With fewer than two fields the line passes only when nothing but blanks is left
            // after the comment is cut off.
            bGood = line.find_first_not_of(" \t\r\n") == std::string::npos;
            if (!bGood) *a_pWhy = a_szLineIs;
        } else if (lFrame < 1 || lFrame > a_lMaxFrame) {
            bGood = false, *a_pWhy = "the frame is not from 1 to " + std::to_string(a_lMaxFrame);
        } else {
            bGood = a_Line(lFrame, szWhat, line.c_str() + iRead, a_pWhy);
        }
    }
    std::fclose(pFile);
    // The reason set in the loop, by a check or by the callback, gets the file and line put before
    // it, as in "path:7: reason". The loop stops at the first bad line, so iLine still names it.
    if (!bGood) *a_pWhy = std::string(a_szPath) + ":" + std::to_string(iLine) + ": " + *a_pWhy;
    return bGood;
}

bool ParseNumber(const char* a_szText, float* a_pOut) {
    char* pEnd = nullptr;
    const float f = std::strtof(a_szText, &pEnd);
    // Refuses text with no number in it, text left over as in "1.5x", and "inf", "nan" or a value
    // too large for a float, which strtof turns into infinity. The output is untouched in these
    // cases.
    if (pEnd == a_szText || *pEnd != 0 || !std::isfinite(f)) return false;
    *a_pOut = f;
    return true;
}

bool WaitForStreaming() {
    CKLoadingManager* pLoading = CKYellowPages::GetLoadingManager();
    if (!pLoading) return true;
    // One deadline for all sectors together. No frames are run here; the loop only watches the
    // states change.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int iSector = 0; iSector < CKLoadingManager::kSectorCount; ++iSector) {
        while (pLoading->GetSectorState(iSector) == CKLoadingManager::SECTOR_LOADING) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The worker's completion is in once it has ended.
    pLoading->JoinStreamingThread();
    return true;
}

constexpr double kMaxPathSeconds = 3600.0;

bool ReadTimedPath(const std::string& a_File, std::vector<TimedPoint>* a_pOut, std::string* a_pWhy) {
    std::ifstream in(a_File);
    if (!in) {
        *a_pWhy = a_File + ": the script cannot be read";
        return false;
    }
    std::string line;
    for (int iLine = 1; std::getline(in, line); ++iLine) {
        const std::string where = a_File + ":" + std::to_string(iLine) + ": ";
        // Without a '#' find answers npos, and substr then keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;) fields.push_back(word);
        // Blank and comment lines are skipped but still counted, so the numbers in the messages
        // match the file.
        if (fields.empty()) continue;
        if (fields.size() != 4) {
            *a_pWhy = where + "a line holds a time and a point, \"t x y z\", not \"" + line + "\"";
            return false;
        }
        float afValues[4];
        for (int i = 0; i < 4; ++i) {
            if (!headless::ParseNumber(fields[i].c_str(), &afValues[i])) {
                *a_pWhy = where + "\"" + fields[i] + "\" is not a finite number";
                return false;
            }
        }
        TimedPoint w{double(afValues[0]), CVector3{afValues[1], afValues[2], afValues[3]}};
        if (w.t < 0.0 || w.t > kMaxPathSeconds) {
            *a_pWhy = where + "the time " + fields[0] + " is not between 0 and 3600 seconds";
            return false;
        }
        // Times must strictly rise: PointAt divides by the difference of two neighbours, which
        // equal times would make zero. The comparison is with the last point in a_pOut, so the
        // caller should pass an empty vector.
        if (!a_pOut->empty() && w.t <= a_pOut->back().t) {
            *a_pWhy = where + "the time " + fields[0] + " does not come after the line before";
            return false;
        }
        a_pOut->push_back(w);
    }
    // getline stops in the same way at the end of the file and on a read error; only bad() tells
    // the error apart.
    if (in.bad()) {
        *a_pWhy = a_File + ": the script cannot be read";
        return false;
    }
    if (a_pOut->empty()) {
        *a_pWhy = a_File + ": the script has no point";
        return false;
    }
    return true;
}

CVector3 PointAt(const std::vector<TimedPoint>& a_Path, double a_dT) {
    // The path must hold at least one point, which ReadTimedPath guarantees when it succeeds.
    if (a_dT <= a_Path.front().t) return a_Path.front().point;
    for (size_t i = 1; i < a_Path.size(); ++i) {
        const TimedPoint& a = a_Path[i - 1];
        const TimedPoint& b = a_Path[i];
        if (a_dT > b.t) continue;
        // Between 0 s at x = 0 and 2 s at x = 4, a time of 0.5 gives f = 0.25 and x = 1. The first
        // point not before a_dT is taken as b, so a is the one just before it.
        const float f = float((a_dT - a.t) / (b.t - a.t));
        return CVector3{a.point.x + (b.point.x - a.point.x) * f, a.point.y + (b.point.y - a.point.y) * f,
                        a.point.z + (b.point.z - a.point.z) * f};
    }
    return a_Path.back().point;
}


}  // namespace headless
