#include "scripting/cinematics/CKSrvCinematic.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/interfaces/CKManager2dInterface.h"
#include "core/interfaces/CMessageBox2d.h"
#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "devices/input/CKInput.h"
#include "devices/input/bindings/CKActionMap.h"
#include "devices/video/CKVideo.h"
#include "scripting/cinematics/CKCinematicScene.h"
#include "scripting/cinematics/CKCinematicVideoBlocInterface.h"

K_REGISTER_CLASS(CKSrvCinematic);

namespace {

constexpr const char* kServiceRecord = "cinematic service";
constexpr const char* kSkipMapName = "Flash Manager";
constexpr uint32_t kSkipCommand = 14;
constexpr uint8_t kCommandPressed = 255;
constexpr uint32_t kFirstListenerCapacity = 2;
constexpr uint32_t kFirstHoldingCapacity = 4;
constexpr uint32_t kHoldingGrowth = 4;

CKScene2dInterface* OverlayScene() {
    CKManager2dInterface* p2d = CKYellowPages::GetManager2d();
    return p2d ? p2d->GetOverlayScene() : nullptr;
}

bool SameColour(const CColor& a_A, const CColor& a_B) {
    return a_A.r == a_B.r && a_A.g == a_B.g && a_A.b == a_B.b && a_A.a == a_B.a;
}

}  // namespace

CKSrvCinematic::CKSrvCinematic() { CKYellowPages::SetSrvCinematic(this); }

CKSrvCinematic::~CKSrvCinematic() {
    FreeLists();
    delete[] m_ppScenes;
    m_ppScenes = nullptr;
    if (CKYellowPages::GetSrvCinematic() == this) CKYellowPages::SetSrvCinematic(nullptr);
}

CKSrvCinematic* CKSrvCinematic::GetService() { return dynamic_cast<CKSrvCinematic*>(CKYellowPages::GetSrvCinematic()); }

void CKSrvCinematic::FreeLists() {
    delete[] m_ppListeners;
    delete[] m_ppHoldingScenes;
    m_ppListeners = nullptr;
    m_ppHoldingScenes = nullptr;
    m_ui32ListenerCapacity = m_ui32ListenerCount = 0;
    m_ui32HoldingCapacity = m_ui32HoldingCount = 0;
}

int CKSrvCinematic::Init() {
    delete[] m_ppScenes;
    m_ppScenes = nullptr;
    m_ui32SceneCount = 0;
    m_ui8Flags = 0;
    m_pTopBand = m_pBottomBand = m_pFadeScreen = nullptr;
    FreeLists();
    m_ppListeners = new CKObject*[kFirstListenerCapacity]();
    m_ui32ListenerCapacity = kFirstListenerCapacity;
    m_ppHoldingScenes = new CKCinematicScene*[kFirstHoldingCapacity]();
    m_ui32HoldingCapacity = kFirstHoldingCapacity;
    m_ui32GameValue = 0xFFFFFFFFu;
    m_pPlayingVideoBloc = nullptr;
    return 1;
}

int CKSrvCinematic::Shutdown() {
    FreeLists();
    return 1;
}

void CKSrvCinematic::Release() {
    delete[] m_ppScenes;
    m_ppScenes = nullptr;
    m_ui32SceneCount = 0;
    m_pTopBand = m_pBottomBand = m_pFadeScreen = nullptr;
    m_ui32ListenerCount = 0;
    m_ui8Flags = 0;
}

// ---------------------------------------------------------------- records

int CKSrvCinematic::Notify(int a_iCode) {
    if (a_iCode == 0 || a_iCode == 1)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    if (a_iCode == 0 || a_iCode == 4) {
        const uint16_t ui16Count = uint16_t(m_ui32SceneCount);
        for (uint16_t i = 0; i < ui16Count; ++i) m_ppScenes[i]->Notify(a_iCode);
    }
    if (a_iCode == 0)
        for (CKObject* pOverlay : {m_pTopBand, m_pBottomBand, m_pFadeScreen})
            if (pOverlay) pOverlay->Notify(0);
    return 1;
}

int CKSrvCinematic::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 1) {
        const uint32_t ui32Value = a_pStream->ReadU32();
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kServiceRecord, "the game value is missing");
        m_ui32GameValue = ui32Value;
        return 1;
    }
    if (a_iKind != 0) return 1;
    const bool bResolved = a_pStream->GetReferenceResolver() != nullptr;

    const uint32_t ui32SceneCount = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32SceneCount, 4))
        return RefuseRecord(a_pStream, kServiceRecord, "%u scenes that the record cannot hold", ui32SceneCount);
    std::unique_ptr<CKObject*[]> scenes(ui32SceneCount ? new CKObject*[ui32SceneCount]() : nullptr);
    StreamReadObjectRefs(a_pStream, scenes.get(), ui32SceneCount);
    for (uint32_t i = 0; bResolved && i < ui32SceneCount; ++i)
        if (!scenes[i] || !scenes[i]->IsKindOf(CKCinematicScene::kClassId))
            return RefuseRecord(a_pStream, kServiceRecord, "scene %u is no cinematic scene", i);

    CKObject* apOverlays[3] = {};
    StreamReadObjectRefs(a_pStream, apOverlays, 3);
    for (CKObject* pOverlay : apOverlays)
        if (bResolved && pOverlay && !dynamic_cast<CKObject2dInterface*>(pOverlay))
            return RefuseRecord(a_pStream, kServiceRecord, "a band or fade screen that is no 2D object");

    const uint32_t ui32ListenerCount = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32ListenerCount, 4))
        return RefuseRecord(a_pStream, kServiceRecord, "%u listeners that the record cannot hold", ui32ListenerCount);
    std::unique_ptr<CKObject*[]> listeners(ui32ListenerCount ? new CKObject*[ui32ListenerCount]() : nullptr);
    StreamReadObjectRefs(a_pStream, listeners.get(), ui32ListenerCount);
    for (uint32_t i = 0; bResolved && i < ui32ListenerCount; ++i)
        if (!listeners[i]) return RefuseRecord(a_pStream, kServiceRecord, "listener %u names no object", i);
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kServiceRecord, "the record ends early");

    delete[] m_ppScenes;
    m_ppScenes = reinterpret_cast<CKCinematicScene**>(scenes.release());
    m_ui32SceneCount = ui32SceneCount;
    m_pTopBand = apOverlays[0];
    m_pBottomBand = apOverlays[1];
    m_pFadeScreen = apOverlays[2];
    if (ui32ListenerCount > m_ui32ListenerCapacity) {
        const uint32_t ui32Capacity = (ui32ListenerCount & ~1u) + 2;
        delete[] m_ppListeners;
        m_ppListeners = new CKObject*[ui32Capacity]();
        m_ui32ListenerCapacity = ui32Capacity;
    }
    if (ui32ListenerCount) std::memcpy(m_ppListeners, listeners.get(), ui32ListenerCount * sizeof(CKObject*));
    m_ui32ListenerCount = ui32ListenerCount;
    m_ui8Flags = 0;
    m_ui32HoldingCount = 0;
    m_ui32SavedHoldMask = 0;
    return 1;
}

int CKSrvCinematic::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 1) {
        a_pStream->WriteU32(m_ui32GameValue);
        return 1;
    }
    if (a_iKind != 0) return 1;
    a_pStream->WriteU32(m_ui32SceneCount);
    StreamWriteObjectRefs(a_pStream, reinterpret_cast<CKObject* const*>(m_ppScenes), m_ui32SceneCount);
    CKObject* const apOverlays[3] = {m_pTopBand, m_pBottomBand, m_pFadeScreen};
    StreamWriteObjectRefs(a_pStream, apOverlays, 3);
    a_pStream->WriteU32(m_ui32ListenerCount);
    StreamWriteObjectRefs(a_pStream, m_ppListeners, m_ui32ListenerCount);
    return 1;
}

int CKSrvCinematic::AfterLoad(int a_iKind) {
    if (a_iKind == 0) {
        m_fFadeSpeed = 0.0f;
        m_TargetColour = CColor{255, 255, 255, 255};
        SetCurrentColour(m_TargetColour);
    }
    return 1;
}

// ---------------------------------------------------------------- phases

void CKSrvCinematic::Restart(int a_iArgument) {
    for (uint32_t i = 0; i < m_ui32SceneCount; ++i) m_ppScenes[i]->Restart(a_iArgument);
    SetClaimInProgress(false);
}

void CKSrvCinematic::ResetToInitial() {
    m_pPlayingVideoBloc = nullptr;
    PlaceFromState();
}

void CKSrvCinematic::PlaceFromState() {
    m_ui8Flags = 0;
    m_ui32HoldingCount = 0;
    m_ui32SavedHoldMask = 0;
}

void CKSrvCinematic::OnPhase21() {
    for (uint32_t i = 0; i < m_ui32SceneCount; ++i)
        if (m_ppScenes[i]->IsPlaying()) m_ppScenes[i]->Stop(true);
}

void CKSrvCinematic::OnPhase23() {
    for (uint32_t i = 0; i < m_ui32SceneCount; ++i)
        if (m_ppScenes[i]->IsPlaying()) m_ppScenes[i]->Abort();
    m_ui8Flags &= uint8_t(~kFlagBandsShown);
}

void CKSrvCinematic::Suspend() {
    for (uint32_t i = 0; i < m_ui32SceneCount; ++i)
        if (m_ppScenes[i]->IsPlaying()) m_ppScenes[i]->SuspendNodes();
}

void CKSrvCinematic::Unsuspend() {
    for (uint32_t i = 0; i < m_ui32SceneCount; ++i)
        if (m_ppScenes[i]->IsPlaying()) m_ppScenes[i]->UnsuspendNodes();
}

void CKSrvCinematic::Update(CKTimer* a_pFrame) {
    if (!a_pFrame || a_pFrame->GetState() != CKTimer::RUNNING) return;
    // The bands are linked again each frame, and only while a playing scene wants them.
    HideBands();
    bool bWanted = false;
    for (uint32_t i = 0; i < m_ui32SceneCount; ++i) {
        CKCinematicScene* pScene = m_ppScenes[i];
        if (!pScene->IsPlaying()) continue;
        pScene->Run(a_pFrame);
        if ((pScene->IsPlaying() && pScene->HasBands()) ||
            (pScene->m_ui16State & CKCinematicScene::kStateKeepOverlays))
            bWanted = true;
    }
    if (bWanted) ShowBands();
}

void CKSrvCinematic::DeactivateIf(int a_iSector) {
    for (uint32_t i = 0; i < m_ui32SceneCount; ++i) {
        CKCinematicScene* pScene = m_ppScenes[i];
        if (pScene->IsPlaying() && pScene->m_ui32Sector == uint32_t(a_iSector)) pScene->Stop(false);
    }
}

// ---------------------------------------------------------------- scenes

CKCinematicScene** CKSrvCinematic::GetScenes(uint32_t* a_pui32Count) const {
    *a_pui32Count = m_ui32SceneCount;
    return m_ppScenes;
}

void CKSrvCinematic::PlayScene(CKObject* a_pScene) {
    if (auto* pScene = dynamic_cast<CKCinematicScene*>(a_pScene)) pScene->Play();
}

void CKSrvCinematic::NotifyListeners(CKCinematicScene* a_pScene, uint32_t a_ui32Step) {
    for (uint32_t i = 0; i < m_ui32ListenerCount; ++i)
        m_ppListeners[i]->HandleMessage(uint16_t(CKCinematicScene::kMsgPlay + a_ui32Step), a_pScene);
}

void CKSrvCinematic::AddHoldingScene(CKCinematicScene* a_pScene) {
    if (!a_pScene) return;
    if (m_ui32HoldingCount == 0) {
        // The first holding scene keeps what the heroes held before.
        if (CKGameManagerInterface* pGame = CKYellowPages::GetGameManager()) {
            m_ui32SavedHoldMask = pGame->GetHeroHoldMask();
            pGame->SetAllHeroesHold(true);
        }
    }
    for (uint32_t i = 0; i < m_ui32HoldingCount; ++i)
        if (m_ppHoldingScenes[i] == a_pScene) return;
    if (m_ui32HoldingCount >= m_ui32HoldingCapacity) {
        const uint32_t ui32Capacity = m_ui32HoldingCapacity + kHoldingGrowth;
        auto** ppGrown = new CKCinematicScene*[ui32Capacity]();
        if (m_ui32HoldingCount) std::memcpy(ppGrown, m_ppHoldingScenes, m_ui32HoldingCount * sizeof(CKCinematicScene*));
        delete[] m_ppHoldingScenes;
        m_ppHoldingScenes = ppGrown;
        m_ui32HoldingCapacity = ui32Capacity;
    }
    m_ppHoldingScenes[m_ui32HoldingCount++] = a_pScene;
}

void CKSrvCinematic::RemoveHoldingScene(CKCinematicScene* a_pScene) {
    if (!a_pScene || m_ui32HoldingCount == 0) return;
    for (uint32_t i = 0; i < m_ui32HoldingCount; ++i) {
        if (m_ppHoldingScenes[i] != a_pScene) continue;
        m_ppHoldingScenes[i] = m_ppHoldingScenes[--m_ui32HoldingCount];
        break;
    }
    if (m_ui32HoldingCount == 0)
        if (CKGameManagerInterface* pGame = CKYellowPages::GetGameManager()) pGame->SetHeroHoldMask(m_ui32SavedHoldMask);
}

void CKSrvCinematic::CompleteClosings() {
    for (uint32_t i = 0; i < m_ui32SceneCount; ++i) m_ppScenes[i]->CompleteClosing();
}

// ---------------------------------------------------------------- overlays

CKObject2dInterface* CKSrvCinematic::GetBand(int a_iIndex) const {
    return dynamic_cast<CKObject2dInterface*>(a_iIndex == 0 ? m_pTopBand : m_pBottomBand);
}

CKObject2dInterface* CKSrvCinematic::GetFadeScreen() const { return dynamic_cast<CKObject2dInterface*>(m_pFadeScreen); }

void CKSrvCinematic::ShowBands() {
    if (m_ui8Flags & kFlagBandsShown) return;
    m_ui8Flags |= kFlagBandsShown;
    if (CKScene2dInterface* pScene = OverlayScene()) {
        if (m_pTopBand) pScene->Append(m_pTopBand);
        if (m_pBottomBand) pScene->Append(m_pBottomBand);
    }
}

void CKSrvCinematic::HideBands() {
    if (CKScene2dInterface* pScene = OverlayScene()) {
        if (m_pTopBand) pScene->Remove(m_pTopBand);
        if (m_pBottomBand) pScene->Remove(m_pBottomBand);
    }
    m_ui8Flags &= uint8_t(~kFlagBandsShown);
}

void CKSrvCinematic::ShowFadeScreen() {
    CKScene2dInterface* pScene = OverlayScene();
    if (pScene && m_pFadeScreen) pScene->Append(m_pFadeScreen);
}

void CKSrvCinematic::HideFadeScreen() {
    CKScene2dInterface* pScene = OverlayScene();
    if (pScene && m_pFadeScreen) pScene->Remove(m_pFadeScreen);
}

void CKSrvCinematic::SetCurrentColour(const CColor& a_Colour) {
    m_CurrentColour = a_Colour;
    m_afCurrentChannels[0] = a_Colour.r;
    m_afCurrentChannels[1] = a_Colour.g;
    m_afCurrentChannels[2] = a_Colour.b;
    m_afCurrentChannels[3] = a_Colour.a;
}

bool CKSrvCinematic::IsColourSettled() const { return SameColour(m_CurrentColour, m_TargetColour); }

void CKSrvCinematic::StepColour(float a_fDt) {
    if (IsColourSettled()) return;
    const float fStep = a_fDt * m_fFadeSpeed * 255.0f;
    const float afTarget[4] = {float(m_TargetColour.r), float(m_TargetColour.g), float(m_TargetColour.b),
                               float(m_TargetColour.a)};
    float afDelta[4];
    float fLengthSq = 0.0f;
    for (int i = 0; i < 4; ++i) {
        afDelta[i] = afTarget[i] - m_afCurrentChannels[i];
        fLengthSq += afDelta[i] * afDelta[i];
    }
    if (fLengthSq < fStep * fStep) {
        SetCurrentColour(m_TargetColour);
        return;
    }
    const float fScale = fStep / std::sqrt(fLengthSq);
    for (int i = 0; i < 4; ++i) m_afCurrentChannels[i] += afDelta[i] * fScale;
    auto Byte = [](float f) { return uint8_t(f <= 0.0f ? 0.0f : (f >= 255.0f ? 255.0f : f)); };
    m_CurrentColour = CColor{Byte(m_afCurrentChannels[0]), Byte(m_afCurrentChannels[1]), Byte(m_afCurrentChannels[2]),
                             Byte(m_afCurrentChannels[3])};
}

// ---------------------------------------------------------------- videos

CKCinematicVideoBlocInterface* CKSrvCinematic::GetPlayingVideoBloc() const {
    return dynamic_cast<CKCinematicVideoBlocInterface*>(m_pPlayingVideoBloc);
}

bool CKSrvCinematic::AskSkipVideo(CKObject* a_pVideo) {
    // Without the menu map no command can ask for the skip.
    CKInput* pInput = CKInput::Get();
    const int32_t i32Map = pInput ? pInput->FindActionMap(kSkipMapName) : -1;
    CKActionMap* pMap = i32Map >= 0 ? pInput->GetActionMap(uint32_t(i32Map), 0) : nullptr;
    if (!pMap) return false;
    CKCinematicVideoBlocInterface* pBloc = GetPlayingVideoBloc();
    const bool bSkippable = pBloc && pBloc->CanSkipCurrentVideo();
    if (!bSkippable || pMap->GetCommandState(kSkipCommand) != kCommandPressed) return false;
    CKVideo* pVideo = dynamic_cast<CKVideo*>(a_pVideo);
    if (pVideo) pVideo->Pause();
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    CKManager2dInterface* p2d = CKYellowPages::GetManager2d();
    CMessageBox2d* pBox = p2d ? p2d->GetSystemMessageBox() : nullptr;
    const int iAnswer = pBox ? pBox->ShowModalText(pGame ? pGame->GetSkipVideoText() : nullptr, CMessageBox2d::KIND_YES_NO,
                                                   CMessageBox2d::RESULT_NO, nullptr, 1.0f, CMessageBox2d::kNoTimeOut)
                             : int(CMessageBox2d::RESULT_NO);
    if (iAnswer == CMessageBox2d::RESULT_YES) return true;
    if (pVideo) pVideo->Resume();
    return false;
}

void CKSrvCinematic::EndVideo(CKObject*) {
    if (CKCinematicVideoBlocInterface* pBloc = GetPlayingVideoBloc()) pBloc->PlayNext();
}

void CKSrvCinematic::StepVideo(CKObject*) {
    CKCinematicVideoBlocInterface* pBloc = GetPlayingVideoBloc();
    CKClock* pClock = CKYellowPages::GetClock();
    if (pBloc) pBloc->Update(pClock ? pClock->GetTimer() : nullptr);
}
