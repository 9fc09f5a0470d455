#pragma once
// A game's data folder played headless for the probing tools (collide-probe, navplan): the
// null platform (no window, no sound, no GPU), the game started on the folder, and frames
// run until its first level is loaded and the sectors asked for are active.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/math/CVector3.h"

class CKLevel;

namespace headless {

class HeadlessLevel {
public:
    HeadlessLevel() = default;
    HeadlessLevel(const HeadlessLevel&) = delete;
    HeadlessLevel& operator=(const HeadlessLevel&) = delete;
    // Closes the window and shuts the game down when Open started them.
    ~HeadlessLevel();

    // Takes the folder as the game's data path and starts the engine on it. False with the
    // reason when the command line or the data check refuses the folder (before anything
    // starts) or the game does not start.
    bool Open(const std::string& a_Folder, std::string* a_pWhy);
    // Asked before Open: a pad is plugged into the null platform before the game starts,
    // so that the game's input finds it; its slot once open (-1 without).
    void PlugPad() { m_bPad = true; }
    int32_t GetPadSlot() const { return m_i32PadSlot; }
    // Runs frames until the level is loaded and its common sector active; then, when
    // a_pStreamAround is given, streams in the streamed sector around that point (its
    // number in *a_pSector, 0 for none); then one frame more, which steps what the sectors
    // hold. False with the reason when the time is up first.
    bool Play(const CVector3* a_pStreamAround, int32_t* a_pSector, std::string* a_pWhy);
    CKLevel* GetLevel() const;

private:
    std::string m_Folder;
    bool m_bStarted = false;
    bool m_bPad = false;
    int32_t m_i32PadSlot = -1;
};

// Waits (at most 30 s of real time) for every sector being streamed in, and for the worker
// to end, so that a sector comes in on the same frame whatever the machine's speed. False
// when the time ran out.
bool WaitForStreaming();
// Puts the main leader at the point, facing as it does; false without a leader.
bool PlaceLeader(const CVector3& a_Position);
// A path of timed points, "t x y z" a line (# starts a comment), the times rising from 0
// to an hour.
struct TimedPoint {
    double t;
    CVector3 point;
};
// The file's points, or false with the reason.
bool ReadTimedPath(const std::string& a_File, std::vector<TimedPoint>* a_pOut, std::string* a_pWhy);
// Where the path is at time a_dT: between its points in a straight line, its ends before
// and after.
CVector3 PointAt(const std::vector<TimedPoint>& a_Path, double a_dT);
// A script of "frame word rest" lines, '#' starting a comment, blank lines skipped, frames
// from 1 to a_lMaxFrame: each line's frame, word and the text after the word go to
// a_Line, which answers false with what is wrong with it. False with the file, the line
// number and the reason (a_szScript names the script when it cannot be opened,
// a_szLineIs says what a line is).
using ScriptLine = std::function<bool(long a_lFrame, const std::string& a_Word, const char* a_szRest, std::string* a_pWhy)>;
bool ReadFrameScript(const char* a_szPath, const char* a_szScript, const char* a_szLineIs, long a_lMaxFrame,
                     const ScriptLine& a_Line, std::string* a_pWhy);
// A finite number and nothing else.
bool ParseNumber(const char* a_szText, float* a_pOut);
// "(x y z)" with three decimals.
std::string VectorText(const CVector3& a_V);

}  // namespace headless
