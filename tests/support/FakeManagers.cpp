/*
 * Backs the tests' game manager with a call log and an answers object shared by the whole process,
 * and carries out its quit step on the game loop found through the yellow pages.
 */
#include "support/FakeManagers.h"

#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKGameLoop.h"
#include "core/runtime/CKTimer.h"

namespace testdata {

K_REGISTER_CLASS(FakeGameManager);

int FakeGameManager::Load(CKStream* a_pStream, int a_iKind) {
    // Other kinds read nothing and leave the stream where it was.
    if (a_iKind == 1) m_i32FirstLevel = a_pStream->ReadI32();
    return 1;
}

CallLog& CallLog::Get() {
    static CallLog s_Log;
    return s_Log;
}

std::vector<std::string> CallLog::Only(const std::vector<std::string>& prefixes) const {
    std::vector<std::string> out;
    for (const std::string& call : calls)
        for (const std::string& prefix : prefixes)
            if (call.compare(0, prefix.size(), prefix) == 0) {
                out.push_back(call);
                // One match is enough; without the break a call fitting two prefixes would be
                // listed twice.
                break;
            }
    return out;
}

int CallLog::Count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : calls) n += c == call ? 1 : 0;
    return n;
}

FakeAnswers& FakeAnswers::Get() {
    static FakeAnswers s_Answers;
    return s_Answers;
}

bool FakeGameManager::QuitStep() {
    CallLog::Get().Add("game.QuitStep");
    CKGameLoop* pLoop = CKYellowPages::GetGameLoop();
    CKClock* pClock = CKYellowPages::GetClock();
    // Read once, before the loop changes it: a suspended loop is unsuspended and then also
    // stopped. Without a clock or timer the state counts as stopped and the loop is left alone.
    uint32_t ui32State = pClock && pClock->GetTimer() ? pClock->GetTimer()->GetState() : CKTimer::STOPPED;
    if (pLoop) {
        if (ui32State == CKTimer::SUSPENDED) pLoop->Unsuspend();
        if (ui32State != CKTimer::STOPPED) pLoop->StopRunning();
    }
    return true;
}

}  // namespace testdata
