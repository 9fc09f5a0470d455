#pragma once
// Kit cameras: a frame, a raster to draw into and a z raster, a view window and clip
// planes. KitCameraBeginUpdate makes the camera current for drawing.
//
// Camera space: the frame's at vector is the view direction and its up vector points up
// the screen; frames are right-handed (right x up = at), so the right vector points to the
// LEFT of the screen. In camera space (x along right, y along up, z along at) a perspective
// camera sees x / z from offset.x - window.x (screen right) to offset.x + window.x (screen
// left) and y / z from offset.y - window.y (screen bottom) to offset.y + window.y (screen
// top), z from the near to the far clip; a parallel camera sees x and y in the same
// ranges at any depth. The view window is the half-width and half-height.
#include <cstdint>

#include "platform/kit/KitMatrix.h"

struct KitCamera;
struct KitFrame;
struct KitRaster;

enum EKitProjection : int32_t { KIT_PROJECTION_PERSPECTIVE = 1, KIT_PROJECTION_PARALLEL = 2 };

KitCamera* KitCameraCreate();
// Leaves its frame and world; the rasters stay the caller's.
void KitCameraDestroy(KitCamera* a_pCamera);
void KitCameraSetFrame(KitCamera* a_pCamera, KitFrame* a_pFrame);
KitFrame* KitCameraGetFrame(const KitCamera* a_pCamera);
void KitCameraSetRaster(KitCamera* a_pCamera, KitRaster* a_pRaster);
void KitCameraSetZRaster(KitCamera* a_pCamera, KitRaster* a_pRaster);
KitRaster* KitCameraGetRaster(const KitCamera* a_pCamera);
KitRaster* KitCameraGetZRaster(const KitCamera* a_pCamera);
void KitCameraSetViewWindow(KitCamera* a_pCamera, float a_fWidth, float a_fHeight);
void KitCameraGetViewWindow(const KitCamera* a_pCamera, float a_afOut[2]);
void KitCameraSetViewOffset(KitCamera* a_pCamera, float a_fX, float a_fY);
void KitCameraGetViewOffset(const KitCamera* a_pCamera, float a_afOut[2]);
void KitCameraSetNearClipPlane(KitCamera* a_pCamera, float a_fNear);
void KitCameraSetFarClipPlane(KitCamera* a_pCamera, float a_fFar);
float KitCameraGetNearClipPlane(const KitCamera* a_pCamera);
float KitCameraGetFarClipPlane(const KitCamera* a_pCamera);
// Where linear fog starts (it ends at the far clip).
void KitCameraSetFogDistance(KitCamera* a_pCamera, float a_fDistance);
float KitCameraGetFogDistance(const KitCamera* a_pCamera);
void KitCameraSetProjection(KitCamera* a_pCamera, int32_t a_i32Projection);  // EKitProjection
int32_t KitCameraGetProjection(const KitCamera* a_pCamera);

enum { KIT_CAMERA_CLEAR_IMAGE = 1, KIT_CAMERA_CLEAR_Z = 2, KIT_CAMERA_CLEAR_STENCIL = 4 };
// Clears the camera's raster (its rectangle, for a sub-raster) with the colour (red,
// green, blue, alpha) and/or its depth. Needs the context; false without a raster.
bool KitCameraClear(KitCamera* a_pCamera, const uint8_t a_aui8Colour[4], uint32_t a_ui32Flags);
// Makes the camera current: drawing goes to its raster with its view. Null when it cannot
// begin (no raster, no started engine, no context on this thread, another camera current).
KitCamera* KitCameraBeginUpdate(KitCamera* a_pCamera);
void KitCameraEndUpdate(KitCamera* a_pCamera);
KitCamera* KitCameraGetCurrent();
// Shows the camera's raster in the window (present). A camera-texture raster is copied to
// the window first.
bool KitCameraShowRaster(KitCamera* a_pCamera, void* a_pWindow, uint32_t a_ui32Flags);
// Sphere (world centre, radius) against the view volume: 0 outside, 1 crossing, 2 inside.
int32_t KitCameraFrustumTestSphere(const KitCamera* a_pCamera, const float a_afSphere[4]);
// The corners of the view volume in world space: near 0 to 3, far 4 to 7, each four in the
// order top-left, top-right, bottom-right, bottom-left of the screen.
void KitCameraGetFrustumCorners(const KitCamera* a_pCamera, float a_aafOut[8][3]);
// The inverse of the frame's world matrix (identity without a frame).
const KitMatrix* KitCameraGetViewMatrix(KitCamera* a_pCamera);
// Camera space to the device's clip space (row vectors), for the camera's raster.
void KitCameraGetProjectionMatrix(const KitCamera* a_pCamera, float a_afOut[16]);
