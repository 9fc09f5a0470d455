#pragma once
// What the overlay effects share: the position a message's object parameter gives, and
// a texture written back by name as its reader looks it up.
class CKStream;
struct CVector3;
struct KitTexture;

// The position of the object a message carries: a marker beacon's place. False (and
// a_pOut untouched) for no object or an object that holds no position.
bool OverlayParamPosition(void* a_pParam, CVector3* a_pOut);
// The float in the first 4 bytes of a message's parameter; a_fDefault without one.
float OverlayParamFloat(const void* a_pParam, float a_fDefault);
