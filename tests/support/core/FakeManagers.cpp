/*
 * Carries out the parts of the fakes that need the stream, the clock or the game loop, and holds
 * the call log and the start-up answers that the fakes share. Both live in function statics, so
 * what one test leaves in them is there for the next.
 */
#include "support/core/FakeManagers.h"

#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKGameLoop.h"
#include "core/runtime/CKTimer.h"

namespace testdata {

K_REGISTER_CLASS(FakeGameManager);

int FakeGameManager::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 1) return 1;
    // The first level; the rest of the game record is passed over, so that a record cut
    // short is noticed as the game's manager would.
    m_i32FirstLevel = a_pStream->ReadI32();
    a_pStream->Skip(4 * (1 + 7));
    const uint32_t ui32Classes = a_pStream->ReadU32();
    // A refused count ends the read before it can size a Skip. The result is 1 here too, so it
    // does not tell a cut record from a whole one.
    if (!a_pStream->CheckCount(ui32Classes, 4)) return 1;
    // With three classes this passes over 4 * 3 + 16 = 28 bytes.
    a_pStream->Skip(static_cast<int32_t>(4 * ui32Classes + 4 * 4));
    const uint32_t ui32States = a_pStream->ReadU32();
    if (!a_pStream->CheckCount(ui32States, 4)) return 1;
    a_pStream->Skip(static_cast<int32_t>(4 * ui32States + 4 * 7 + 4 + 9 + 2));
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
                // A call that matches two prefixes is listed once.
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
    // The state is read once, before Unsuspend can change it; without a clock or timer it counts
    // as stopped. A suspended loop is therefore first resumed, then stopped.
    uint32_t ui32State = pClock && pClock->GetTimer() ? pClock->GetTimer()->GetState() : CKTimer::STOPPED;
    if (pLoop) {
        if (ui32State == CKTimer::SUSPENDED) pLoop->Unsuspend();
        if (ui32State != CKTimer::STOPPED) pLoop->StopRunning();
    }
    return true;
}

}  // namespace testdata
