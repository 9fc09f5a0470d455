/*
 * A hook that turns a message or a running flag into quake requests to the camera service. Both
 * paths end in Launch, which hands over the launcher object itself as the key. ResetToInitial and
 * PlaceFromState copy the loaded start byte into the running flag that Update reads each frame.
 */
#include "cameras/sectors/CKHkLaunchQuakeCamera.h"

#include "cameras/sectors/CKQuakeCameraLauncher.h"
#include "cameras/service/CKSrvCamera.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/saving/CKSavingManager.h"
#include "gameplay/CKHook.h"

K_REGISTER_CLASS(CKHkLaunchQuakeCamera);

bool CKHkLaunchQuakeCamera::Launch() {
    CKSrvCamera* pService = CKSrvCamera::GetService();
    return pService && pService->StartQuakeForKey(m_pLauncher);
}

// The message counts as handled even when Launch starts nothing, so the answer 0 is no sign that a
// quake runs.
int CKHkLaunchQuakeCamera::HandleMessage(uint16_t a_ui16Message, void*) {
    if (a_ui16Message != kMsgLaunch) return 1;
    Launch();
    return 0;
}

int CKHkLaunchQuakeCamera::Notify(int a_iCode) {
    if (a_iCode != 0) return 1;
    RegisterForSavingOn(this, a_iCode);
    if (m_pLauncher) m_pLauncher->Notify(0);
    return 1;
}

int CKHkLaunchQuakeCamera::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKHook::SaveHookRecord(this, a_pStream);
    StreamWriteObjectRef(a_pStream, m_pLauncher);
    a_pStream->WriteU8(m_ui8RunsAtStart);
    return 1;
}

int CKHkLaunchQuakeCamera::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // LoadHookRecord writes straight into the hook, so its fields are copied first and refuse puts
    // them back. The launcher and the start byte stay in locals until both tests have passed, so
    // that a refused record does not leave a mix of old and new values.
    const CKHook::SHookFields kept(this);
    const int iHook = CKHook::LoadHookRecord(this, a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return iHook;
    CKQuakeCameraLauncher* pLauncher = nullptr;
    StreamReadRef(a_pStream, &pLauncher);
    const uint8_t ui8RunsAtStart = a_pStream->ReadU8();
    auto refuse = [&](const char* a_szWhat) {
        kept.Restore(this);
        return RefuseRecord(a_pStream, "quake launch hook", "%s", a_szWhat);
    };
    if (a_pStream->HasReadError()) return refuse("short read, or a launcher that is no quake camera launcher");
    // Without a resolver the reference cannot be told apart from none.
    if (!pLauncher && a_pStream->GetReferenceResolver()) return refuse("no launcher: the hook has nothing to start");
    m_pLauncher = pLauncher;
    m_ui8RunsAtStart = ui8RunsAtStart;
    return 1;
}

void CKHkLaunchQuakeCamera::ResetToInitial() { m_ui8Running = m_ui8RunsAtStart; }

void CKHkLaunchQuakeCamera::PlaceFromState() { m_ui8Running = m_ui8RunsAtStart; }

void CKHkLaunchQuakeCamera::Update(CKTimer*) {
    if (m_ui8Running) Launch();
}
