#pragma once
// Test seam: how many of the kit's objects are alive. The kit keeps no list of what it
// made, so tests and fuzz targets compare these counts before and after a level to see
// that it took every frame, atomic, geometry, material, texture and raster with it.
// Counted where the objects are made and freed; nothing else reads them.
#include <cstdint>

struct KitLiveObjects {
    int32_t m_i32Frames = 0;
    int32_t m_i32Atomics = 0;
    int32_t m_i32Geometries = 0;
    int32_t m_i32Materials = 0;
    int32_t m_i32Textures = 0;
    int32_t m_i32Rasters = 0;

    bool operator==(const KitLiveObjects&) const = default;
};

KitLiveObjects KitGetLiveObjects();

// Kept by the kit's own create and destroy calls.
enum class EKitLiveKind { Frame, Atomic, Geometry, Material, Texture, Raster };
void KitLiveObjectMade(EKitLiveKind a_eKind);
void KitLiveObjectFreed(EKitLiveKind a_eKind);
