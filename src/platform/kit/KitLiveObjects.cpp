/*
 * Counts live kit objects by kind, in atomics that the make and free calls change from different
 * threads and a snapshot call reads.
 */
#include "platform/kit/KitLiveObjects.h"

#include <atomic>

namespace {

// The streaming thread makes and frees kit objects while the main thread draws.
std::atomic<int32_t> g_aCounts[6];

// The enumerator's value is the index, so a new kind needs a larger array as well.
std::atomic<int32_t>& CountOf(EKitLiveKind a_eKind) { return g_aCounts[static_cast<int>(a_eKind)]; }

}  // namespace

// The six loads are separate, so the counts belong to one moment only while no thread makes or
// frees objects.
KitLiveObjects KitGetLiveObjects() {
    KitLiveObjects live;
    live.m_i32Frames = CountOf(EKitLiveKind::Frame).load(std::memory_order_relaxed);
    live.m_i32Atomics = CountOf(EKitLiveKind::Atomic).load(std::memory_order_relaxed);
    live.m_i32Geometries = CountOf(EKitLiveKind::Geometry).load(std::memory_order_relaxed);
    live.m_i32Materials = CountOf(EKitLiveKind::Material).load(std::memory_order_relaxed);
    live.m_i32Textures = CountOf(EKitLiveKind::Texture).load(std::memory_order_relaxed);
    live.m_i32Rasters = CountOf(EKitLiveKind::Raster).load(std::memory_order_relaxed);
    return live;
}

void KitLiveObjectMade(EKitLiveKind a_eKind) { CountOf(a_eKind).fetch_add(1, std::memory_order_relaxed); }

void KitLiveObjectFreed(EKitLiveKind a_eKind) { CountOf(a_eKind).fetch_sub(1, std::memory_order_relaxed); }
