// Placeholder until the movie elements land.
#include "ui/flash/CKFlashElementBase.h"

#include "ui/flash/CKFlashUI.h"

void SFlashObjectList::Append(Graphic2d*) {}
void SFlashObjectList::Free() {}
CKFlashElementBase::~CKFlashElementBase() = default;
int CKFlashElementBase::Load(CKStream*, int) { return 1; }
int CKFlashElementBase::Notify(int) { return 1; }
void CKFlashElementBase::Release() {}
void CKFlashElementBase::Trigger() {
    if (m_pMovie) m_pMovie->PressButton(m_i32Label);
}
void CKFlashElementBase::SetPendingColour(const float[4]) {}
