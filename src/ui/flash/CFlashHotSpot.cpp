// Placeholder until the hot spots land.
#include "ui/flash/CFlashHotSpot.h"

CFlashHotSpot::~CFlashHotSpot() = default;
int CFlashHotSpot::Load(CKStream*, int) { return 1; }
int CFlashHotSpot::AfterLoad(int) { return 1; }
int CFlashHotSpot::Notify(int) { return 1; }
void CFlashHotSpot::Release() {}
void CFlashHotSpot::SetHidden(bool a_bHidden) { m_bHidden = a_bHidden; }
void CFlashHotSpot::QueryPosition() {}
void CFlashHotSpot::PlaceObjects() {}
void CFlashHotSpot::PlaceNodes(uint32_t) {}
