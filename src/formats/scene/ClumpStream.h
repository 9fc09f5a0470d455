#pragma once
// Clump chunks (0x10) with their frame list, geometry list, atomics (0x14), lights (0x12)
// and cameras (0x5).
struct BinStream;
struct KitAtomic;
struct KitCamera;
struct KitClump;
struct KitLight;

// Each reads a chunk whose header the caller found; a failure leaves nothing behind.
KitClump* ClumpStreamRead(BinStream* a_pStream);
// An atomic on its own: its geometry chunk follows its struct.
KitAtomic* AtomicStreamRead(BinStream* a_pStream);
KitLight* LightStreamRead(BinStream* a_pStream);
KitCamera* CameraStreamRead(BinStream* a_pStream);
