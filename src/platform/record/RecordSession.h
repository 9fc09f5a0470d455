#pragma once
// What the record and the replay back ends share: which thread is the main one, the
// start numbers of the threads started through them, the numbers of the windows and
// of the locks and semaphores, and who holds a lock.
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/record/RecordFormat.h"
#include "platform/Window.h"

namespace platform {

class Threads;
class Window;
struct SyncObject;
struct ThreadHandle;

class RecordSession {
public:
    // The thread that makes the session is its main thread.
    RecordSession();

    bool OnMainThread() const { return std::this_thread::get_id() == m_MainThread; }
    // kMainThread, the start number of a thread started through StartThread, or
    // kUnknownThread.
    uint32_t CurrentThread() const;
    // Makes a window through inner and gives it the next number.
    WindowHandle CreateWindow(Window& inner, const char* className, const char* title, int width, int height,
                              bool fullScreen);
    // A thread about to start with entry and argument gets the next start number: run
    // RunNumbered with what this returns on the new thread, or give it to Discard when the
    // thread could not start.
    void* NumberThread(void (*entry)(void*), void* argument);
    static void RunNumbered(void* numbered);
    static void Discard(void* numbered);
    // A number of its own for every thread, never 0.
    static uint64_t ThreadKey();

    uint32_t WindowNumber(WindowHandle window) const;
    WindowHandle WindowOf(uint32_t number) const;

    // A lock or semaphore made through the session: named by the thread that made it
    // and its place among that thread's objects, which is the same in every run that
    // takes the same path. Objects made by unknown threads are not followed.
    struct SyncState {
        uint32_t creator = kUnknownThread;
        uint32_t index = 0;
        bool isMutex = true;
        uint64_t owner = 0;  // the holding thread's key (locks)
        int depth = 0;       // how often the holder has taken it
    };
    SyncState NameNewObject(bool isMutex);
    // A lock taken again by its holder: it needs no turn of its own.
    static bool HeldByMe(const SyncState& state) {
        return state.isMutex && state.depth > 0 && state.owner == ThreadKey();
    }
    static void NoteTaken(SyncState& state);
    // False when the calling thread does not hold the lock.
    static bool NoteReleased(SyncState& state);

private:
    std::thread::id m_MainThread;
    mutable std::mutex m_Lock;
    uint32_t m_ui32StartedThreads = 0;
    std::map<uint32_t, uint32_t> m_ObjectsMadeBy;
    std::vector<WindowHandle> m_Windows;
};

}  // namespace platform
