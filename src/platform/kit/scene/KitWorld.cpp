/*
 * Keeps the link between a world and its cameras, which is stored on both sides: the world's array
 * holds the camera and the camera points back at the world. Adding and removing change both sides
 * together, and destroying a world removes its cameras one by one first.
 */
#include "platform/kit/scene/KitWorld.h"

#include <new>

#include "platform/kit/scene/KitScene.h"

KitWorld* KitWorldCreate(const float a_afMin[3], const float a_afMax[3]) {
    KitWorld* pWorld = new (std::nothrow) KitWorld;
    if (!pWorld) return nullptr;
    for (int i = 0; i < 3; ++i) {
        pWorld->m_afMin[i] = a_afMin[i];
        pWorld->m_afMax[i] = a_afMax[i];
    }
    return pWorld;
}

void KitWorldDestroy(KitWorld* a_pWorld) {
    if (!a_pWorld) return;
    while (a_pWorld->m_i32Cameras > 0) KitWorldRemoveCamera(a_pWorld, a_pWorld->m_apCameras[0]);
    delete a_pWorld;
}

bool KitWorldAddCamera(KitWorld* a_pWorld, KitCamera* a_pCamera) {
    if (!a_pWorld || !a_pCamera || a_pCamera->m_pWorld) return false;
    if (a_pWorld->m_i32Cameras >= int32_t(sizeof(a_pWorld->m_apCameras) / sizeof(a_pWorld->m_apCameras[0]))) return false;
    a_pWorld->m_apCameras[a_pWorld->m_i32Cameras++] = a_pCamera;
    a_pCamera->m_pWorld = a_pWorld;
    return true;
}

bool KitWorldRemoveCamera(KitWorld* a_pWorld, KitCamera* a_pCamera) {
    if (!a_pWorld || !a_pCamera || a_pCamera->m_pWorld != a_pWorld) return false;
    for (int32_t i = 0; i < a_pWorld->m_i32Cameras; ++i) {
        if (a_pWorld->m_apCameras[i] != a_pCamera) continue;
        // The last camera fills the gap, so the order is not kept: removing A from A, B, C leaves
        // C, B. When the camera is itself the last, this copies it onto itself and the next line
        // clears it.
        a_pWorld->m_apCameras[i] = a_pWorld->m_apCameras[--a_pWorld->m_i32Cameras];
        a_pWorld->m_apCameras[a_pWorld->m_i32Cameras] = nullptr;
        a_pCamera->m_pWorld = nullptr;
        return true;
    }
    return false;
}
