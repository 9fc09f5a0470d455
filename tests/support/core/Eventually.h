#pragma once
// Waits up to five seconds for a condition another thread makes true.
#include <chrono>
#include <thread>

namespace testdata {

template <class Predicate>
bool Eventually(Predicate a_Ready) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!a_Ready()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace testdata
