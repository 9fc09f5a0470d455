/*
 * Replaces handles, thread ids and pointers, which differ from run to run, with numbers given in
 * order of creation. A thread's number goes from NumberThread through RunNumbered into
 * thread-local variables, where CurrentThread finds it, and NameNewObject names objects after it.
 * m_Lock guards the counters and the window list; a SyncState has no lock here, so its user must
 * guard it.
 */
#include "platform/record/RecordSession.h"

#include <atomic>

#include "platform/Threads.h"
#include "platform/Window.h"

namespace platform {

namespace {
// The session that started this thread and its start number there.
thread_local const RecordSession* t_pSession = nullptr;
thread_local uint32_t t_ui32Started = kUnknownThread;

struct StartedThread {
    const RecordSession* m_pSession;
    uint32_t m_ui32Number;
    void (*m_pfnEntry)(void*);
    void* m_pArgument;
};

}  // namespace

void RecordSession::RunNumbered(void* numbered) {
    // Copied so that the block can be freed before the entry runs, which may never return.
    StartedThread start = *static_cast<StartedThread*>(numbered);
    delete static_cast<StartedThread*>(numbered);
    t_pSession = start.m_pSession;
    t_ui32Started = start.m_ui32Number;
    // Nothing of the session is touched after the entry: it may be gone by then.
    start.m_pfnEntry(start.m_pArgument);
}

void RecordSession::Discard(void* numbered) { delete static_cast<StartedThread*>(numbered); }

RecordSession::RecordSession() : m_MainThread(std::this_thread::get_id()) {}

uint32_t RecordSession::CurrentThread() const {
    if (OnMainThread()) return kMainThread;
    // A number counts only in the session that gave it; threads of another session are unknown
    // here.
    return t_pSession == this ? t_ui32Started : kUnknownThread;
}

void* RecordSession::NumberThread(void (*entry)(void*), void* argument) {
    StartedThread* start = new StartedThread{this, 0, entry, argument};
    std::lock_guard<std::mutex> lock(m_Lock);
    // Numbered on the starting thread, so scheduling cannot change the order. The first gets 1,
    // since 0 is the main thread.
    start->m_ui32Number = ++m_ui32StartedThreads;
    return start;
}

uint64_t RecordSession::ThreadKey() {
    // Starts at 1 because owner 0 means that nobody holds the lock.
    static std::atomic<uint64_t> s_Next{1};
    thread_local uint64_t t_Key = s_Next++;
    return t_Key;
}

WindowHandle RecordSession::CreateWindow(Window& inner, const char* className, const char* title, int width,
                                         int height, bool fullScreen) {
    WindowHandle window = inner.Create(className, title, width, height, fullScreen);
    if (!window) return nullptr;
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Windows.push_back(window);
    return window;
}

uint32_t RecordSession::WindowNumber(WindowHandle window) const {
    if (!window) return kNoWindow;
    std::lock_guard<std::mutex> lock(m_Lock);
    // The latest window of that handle: a handle may be given again after a destroy.
    for (size_t i = m_Windows.size(); i-- > 0;)
        if (m_Windows[i] == window) return static_cast<uint32_t>(i + 1);
    return kUnknownWindow;
}

WindowHandle RecordSession::WindowOf(uint32_t number) const {
    std::lock_guard<std::mutex> lock(m_Lock);
    // The upper bound also turns away kUnknownWindow.
    if (number == kNoWindow || number > m_Windows.size()) return nullptr;
    return m_Windows[number - 1];
}

RecordSession::SyncState RecordSession::NameNewObject(bool isMutex) {
    SyncState state;
    state.isMutex = isMutex;
    state.creator = CurrentThread();
    // Unknown threads share one number, so an index among their objects would not be repeatable.
    if (state.creator == kUnknownThread) return state;
    std::lock_guard<std::mutex> lock(m_Lock);
    state.index = m_ObjectsMadeBy[state.creator]++;
    return state;
}

void RecordSession::NoteTaken(SyncState& state) {
    if (!state.isMutex) return;
    state.owner = ThreadKey();
    ++state.depth;
}

bool RecordSession::NoteReleased(SyncState& state) {
    if (!state.isMutex || state.depth == 0 || state.owner != ThreadKey()) return false;
    // A lock taken twice keeps its owner after the first release and loses it at the second.
    if (--state.depth == 0) state.owner = 0;
    return true;
}

}  // namespace platform
