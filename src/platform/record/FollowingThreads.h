#pragma once
// The threads of a record or a replay session. Every lock and semaphore made through
// them is followed: named by the session, its holder known. Threads started through
// them know their start number. A holder taking its lock again waits for nobody and so
// has no turn; every other wait for a followed object is the back end's turn
// (WaitForTurn). Turns is what the back end keeps of each object besides.
#include <map>
#include <mutex>
#include <utility>

#include "platform/ForwardingPlatform.h"
#include "platform/record/RecordSession.h"

namespace platform {

template <class Turns>
class FollowingThreads : public ForwardingThreads {
public:
    FollowingThreads(Threads& inner, RecordSession& session) : ForwardingThreads(inner), m_Session(session) {}

    SyncObject* CreateMutex() override { return Follow(m_Inner.CreateMutex(), true); }
    SyncObject* CreateSemaphore(int initialCount, int maximumCount) override {
        return Follow(m_Inner.CreateSemaphore(initialCount, maximumCount), false);
    }

    bool Wait(SyncObject* object, int timeoutMs) override {
        RecordSession::SyncState state;
        if (!Lookup(object, &state)) return m_Inner.Wait(object, timeoutMs);
        if (!RecordSession::HeldByMe(state)) return WaitForTurn(object, state, timeoutMs);
        bool taken = m_Inner.Wait(object, timeoutMs);
        if (taken) WithFollowed(object, [](Followed& followed) { RecordSession::NoteTaken(followed.state); });
        return taken;
    }

    void Unlock(SyncObject* mutex) override {
        // Before the real release: the next holder may note itself at once.
        WithFollowed(mutex, [](Followed& followed) { RecordSession::NoteReleased(followed.state); });
        m_Inner.Unlock(mutex);
    }

    void Close(SyncObject* object) override {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            auto found = m_Objects.find(object);
            if (found != m_Objects.end()) {
                Closing(found->second);
                m_Objects.erase(found);
            }
        }
        Closed();
        m_Inner.Close(object);
    }

protected:
    // The thread knows its start number; it is counted once, by the caller's StartThread.
    ThreadHandle* Launch(void (*entry)(void*), void* argument, int priority) override {
        void* numbered = m_Session.NumberThread(entry, argument);
        ThreadHandle* thread = LaunchOn(m_Inner, &RecordSession::RunNumbered, numbered, priority);
        if (!thread) RecordSession::Discard(numbered);
        return thread;
    }

    struct Followed {
        RecordSession::SyncState state;
        Turns turns{};
    };

    // A wait for a followed object that its caller does not hold; state as it was when
    // the wait began.
    virtual bool WaitForTurn(SyncObject* object, const RecordSession::SyncState& state, int timeoutMs) = 0;
    // What is kept of a new object besides its name. Called outside the lock.
    virtual Turns TurnsOf(const RecordSession::SyncState&) { return Turns{}; }
    // The object is being closed: called under the lock, before it is forgotten.
    virtual void Closing(const Followed&) {}
    // The object is forgotten, the lock given up; it is not closed for real yet.
    virtual void Closed() {}

    // Copies the object's state; false when it is not followed.
    bool Lookup(SyncObject* object, RecordSession::SyncState* state) const {
        std::lock_guard<std::mutex> lock(m_Lock);
        auto found = m_Objects.find(object);
        if (found == m_Objects.end()) return false;
        *state = found->second.state;
        return true;
    }
    // Calls change on the object under the lock; false when it is not followed.
    template <class Change>
    bool WithFollowed(SyncObject* object, Change change) {
        std::lock_guard<std::mutex> lock(m_Lock);
        auto found = m_Objects.find(object);
        if (found == m_Objects.end()) return false;
        change(found->second);
        return true;
    }

    RecordSession& m_Session;
    mutable std::mutex m_Lock;
    std::map<SyncObject*, Followed> m_Objects;

private:
    SyncObject* Follow(SyncObject* object, bool isMutex) {
        if (!object) return nullptr;
        Followed followed;
        followed.state = m_Session.NameNewObject(isMutex);
        if (followed.state.creator == kUnknownThread) return object;
        followed.turns = TurnsOf(followed.state);
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Objects[object] = std::move(followed);
        return object;
    }
};

}  // namespace platform
