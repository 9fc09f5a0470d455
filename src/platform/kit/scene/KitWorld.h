#pragma once
// The kit's world: the box the scene lives in and the cameras that draw it.
#include <cstdint>

struct KitCamera;

struct KitWorld {
    float m_afMin[3] = {0, 0, 0};
    float m_afMax[3] = {0, 0, 0};
    KitCamera* m_apCameras[8] = {};
    int32_t m_i32Cameras = 0;
};

KitWorld* KitWorldCreate(const float a_afMin[3], const float a_afMax[3]);
// The cameras still in it leave it.
void KitWorldDestroy(KitWorld* a_pWorld);
// False when the camera is in a world already or the world is full.
bool KitWorldAddCamera(KitWorld* a_pWorld, KitCamera* a_pCamera);
bool KitWorldRemoveCamera(KitWorld* a_pWorld, KitCamera* a_pCamera);
