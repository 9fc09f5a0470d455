// Placeholder until the interface movie lands: state only, no player.
#include "ui/flash/CKFlashUI.h"

CKFlashUI::CKFlashUI() {
    for (int32_t& i32Binding : m_ai32Bindings) i32Binding = -1;
}
CKFlashUI::~CKFlashUI() = default;
int CKFlashUI::HandleMessage(uint16_t, void*) { return 1; }
void CKFlashUI::Release() {}
int CKFlashUI::Load(CKStream*, int) { return 1; }
int CKFlashUI::AfterLoad(int) { return 1; }
void CKFlashUI::Open(bool) { SetOpen(); }
void CKFlashUI::Close(bool) { m_ui32Flags &= ~uint32_t(STATE_MASK); }
void CKFlashUI::TriggerClose() {}
void CKFlashUI::SetHidden(bool) {}
void CKFlashUI::HideHotSpots() { m_ui32Flags |= FLAG_PLACE_HOT_SPOTS; }
Kit2dPlayer* CKFlashUI::PressButton(int32_t) { return nullptr; }
bool CKFlashUI::IsLive() const { return false; }
bool CKFlashUI::IsSectorActive() const { return false; }
void CKFlashUI::Update(CKTimer*) {}
void CKFlashUI::Render() {}
void CKFlashUI::FitToScreen() {}
void CKFlashUI::GetView(float*, float*, float[4]) const {}
void CKFlashUI::GetInverseScale(float*, float*) const {}
void CKFlashUI::RegisterObject(Graphic2d*, Graphic2d*) {}
uint8_t CKFlashUI::IsObjectVisible(const Graphic2d*) const { return 0; }
void CKFlashUI::QueueMessageIn(int32_t) {}
void CKFlashUI::RefreshTextFonts() {}
void CKFlashUI::RefreshTexts() {}
void CKFlashUI::ApplyColourToTree(Graphic2d*, const float[4]) {}
void CKFlashUI::SetPendingColour(const float[4]) {}
void CKFlashUI::SetPlayer(Kit2dPlayer*) {}
