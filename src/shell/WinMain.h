#pragma once
// The program entry: fills the application record, checks the machine, starts the
// engine and the game, runs the main loop and shuts everything down again.

class CKGameLoop;

// 0 for a normal end and for the start-up checks that stop the program (their message
// box explains why); 1 when the data folder given is refused, the window could not be
// created, the game did not start, or the game ended on a failure (the game loop's
// exit code).
int WinMain(void* a_pInstance, void* a_pPreviousInstance, const char* a_szCommandLine, int a_iShowCommand);

// Fills the application record from the game description and the command line. 0 when
// the folder given with "-Path" cannot be taken whole (too long, or a double quote in
// it); GetCommandLineError says why and names it.
int ParseCommandLine(const char* a_szCommandLine);
// After ParseCommandLine: false when the folder given with "-Path" does not exist or is
// not a folder, or the command line was refused; GetCommandLineError then says why.
bool CheckDataFolder();
const char* GetCommandLineError();
// The option's argument: the text after the first blank at or after the option, or the
// option itself when no blank follows. Null when the option is absent.
const char* FindCommandLineOption(const char* a_szText, const char* a_szOption);

void InitEngine();
// 1, 0, or the graphics failure code 0x10001.
int InitGame();
// One frame of the game loop; false ends the main loop.
bool RunGameFrame();
void ShutdownGame();
void RelaunchMediaCenter();
// Polls messages while the window is active and waits for them while it is not; runs
// a frame whenever nothing is waiting. Ends with WM_QUIT or a frame that answers false.
void RunMainLoop();

// The game loop made by InitGame; null before and after.
CKGameLoop* GetGameLoop();
// Set once the game file is imported.
bool IsGameInitialised();
