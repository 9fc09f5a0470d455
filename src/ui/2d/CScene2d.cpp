// Placeholder until the scenes land: the list links only.
#include "ui/2d/CScene2d.h"

#include "ui/2d/CObject2dBase.h"

CScene2d::CScene2d() = default;
int CScene2d::Load(CKStream*, int) { return 1; }
int CScene2d::Save(CKStream*, int) { return 1; }
int CScene2d::Notify(int) { return 1; }
void CScene2d::Release() {}
void CScene2d::Update(CRenderList**, CKTimer*, KitCamera*, int, float) {}
void CScene2d::Draw(CKTimer*) {}
CObject2dBase* CScene2d::GetAt(uint32_t) { return nullptr; }
int32_t CScene2d::Append(CObject2dBase*) { return -1; }
CObject2dBase* CScene2d::Remove(CObject2dBase*) { return nullptr; }
bool CScene2d::MoveUp(CObject2dBase*) { return false; }
bool CScene2d::MoveDown(CObject2dBase*) { return false; }
void CScene2d::HideAll() {}
void CScene2d::ShowAll() {}
void CScene2d::NotifyAll(uint32_t, void*) {}
bool CScene2d::Contains(const CObject2dBase*) const { return false; }
