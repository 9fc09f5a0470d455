#pragma once
// A lock for records that the streaming thread and the main thread both touch for a few
// pointer moves at a time (block pools, the identifier table): taking it free costs one
// atomic exchange, and a waiter spins briefly before giving up its time slice.
#include <atomic>

class CKSpinLock {
public:
    constexpr CKSpinLock() = default;
    // The guarded records are copied as plain values (saved and put back whole): a copy
    // starts free and an assignment leaves the lock as it is.
    constexpr CKSpinLock(const CKSpinLock&) {}
    CKSpinLock& operator=(const CKSpinLock&) { return *this; }

    void Lock() {
        if (!m_bHeld.exchange(true, std::memory_order_acquire)) return;
        LockContended();
    }
    void Unlock() { m_bHeld.store(false, std::memory_order_release); }

private:
    void LockContended();

    std::atomic<bool> m_bHeld{false};
};

// Holds a spin lock for a scope.
class CKSpinLockGuard {
public:
    explicit CKSpinLockGuard(CKSpinLock& a_Lock) : m_Lock(a_Lock) { m_Lock.Lock(); }
    ~CKSpinLockGuard() { m_Lock.Unlock(); }
    CKSpinLockGuard(const CKSpinLockGuard&) = delete;
    CKSpinLockGuard& operator=(const CKSpinLockGuard&) = delete;

private:
    CKSpinLock& m_Lock;
};
