/*
 * Runs the pads, mice and keyboards and turns their values into one state byte for each binding
 * and sequence. Load brings in the mapping data, the device factory supplies the devices, and
 * BeginFrame then polls the devices, updates the bindings and after them the sequences. While the
 * queue is blocking, that chain stands still and the pads only get idle service. Devices, tables
 * and lists are owned here as raw arrays with separate counts, so an array and its count must be
 * released and cleared together.
 */
#include "devices/input/CKInput.h"

#include <cstring>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/interfaces/CKManager2dInterface.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTrcQueue.h"
#include "core/runtime/CoreUtilities.h"
#include "core/saving/CKSavingManager.h"
#include "devices/input/bindings/CKActionMap.h"
#include "devices/input/CKGlyphAnimation.h"
#include "devices/input/bindings/CKInputBinding.h"
#include "devices/input/hardware/CKInputDeviceFactory.h"
#include "devices/input/hardware/CKInputKeyboardBase.h"
#include "devices/input/bindings/CKInputLevelFilter.h"
#include "devices/input/bindings/CKInputMapping.h"
#include "devices/input/hardware/CKInputMouseBase.h"
#include "devices/input/hardware/CKInputPad.h"
#include "devices/input/hardware/CKInputPadBase.h"
#include "devices/input/bindings/CKInputRangeFilter.h"
#include "devices/input/bindings/CKInputSequence.h"
#include "devices/input/bindings/CKInputSequenceSet.h"
#include "devices/input/bindings/CKInputSequenceStep.h"
#include "devices/input/bindings/CKInputThresholdFilter.h"
#include "platform/Input.h"
#include "platform/Platform.h"

K_REGISTER_CLASS(CKInput);

// Null when no input service is registered or when it is of another class.
CKInput* CKInput::Get() { return dynamic_cast<CKInput*>(CKYellowPages::GetInput()); }

namespace {

// Shared by all CKInput objects and not owned, as nothing here deletes it. It must be set before
// devices are created: while it is null, CreateDevices ends with no devices and counts of 0.
CKInputDeviceFactory* g_pDeviceFactory = nullptr;

// A control above these counts as the player touching the device.
constexpr uint8_t kPadActivityLevel = 100;
constexpr uint8_t kKeyActivityLevel = 100;
constexpr uint8_t kMouseActivityLevel = 10;

// Devices that need nothing but the application record: as many as the factory makes of
// a_ui8Count, each given Init and Create; their number goes to a_rui8Made.
template <class Device>
Device** CreatePlainDevices(uint8_t a_ui8Count, Device* (CKInputDeviceFactory::*a_pfnMake)(),
                           CApplicationRecord* a_pApplication, uint8_t& a_rui8Made) {
    // The array has room for the number asked for but is filled without gaps. If 3 are asked for
    // and the second cannot be made, places 0 and 1 are filled and a_rui8Made ends at 2; place 2
    // is never set, so loops must stop at the number made. The counter has to be 0 on entry.
    auto** ppDevices = new Device*[a_ui8Count];
    for (uint32_t i = 0; i < a_ui8Count; ++i) {
        Device* pDevice = (g_pDeviceFactory->*a_pfnMake)();
        if (!pDevice) continue;
        pDevice->Init(a_pApplication);
        pDevice->Create();
        ppDevices[a_rui8Made++] = pDevice;
    }
    return ppDevices;
}

}  // namespace

void CKInput::SetDeviceFactory(CKInputDeviceFactory* a_pFactory) { g_pDeviceFactory = a_pFactory; }
CKInputDeviceFactory* CKInput::GetDeviceFactory() { return g_pDeviceFactory; }

// Pointers and counts start empty because Init and the destructor run the release functions
// without asking whether anything was loaded. Pad reading is the one flag in this list that starts
// on.
CKInput::CKInput()
    : m_ppPads(nullptr),
      m_ppMice(nullptr),
      m_ppKeyboards(nullptr),
      m_ui8PadCount(0),
      m_ui8MouseCount(0),
      m_ui8KeyboardCount(0),
      m_ui8PadOptionA(0),
      m_ui8PadOptionB(0),
      m_bVibrationEnabled(0),
      m_pBindings(nullptr),
      m_pStateBytes(nullptr),
      m_pApplication(nullptr),
      m_pThresholdFilters(nullptr),
      m_pLevelFilters(nullptr),
      m_pRangeFilters(nullptr),
      m_pMappings(nullptr),
      m_pSequenceSet(nullptr),
      m_ui8ActionMapCount(0),
      m_ui8ActionGroupCount(0),
      m_ui8BindingCount(0),
      m_pGroupBindingCounts(nullptr),
      m_ppActionMaps(nullptr),
      m_ppGroupBindingLists(nullptr),
      m_pGroupSequenceCounts(nullptr),
      m_ppGroupSequenceLists(nullptr),
      m_pSequences(nullptr),
      m_pSteps(nullptr),
      m_pConditions(nullptr),
      m_pMapNameHashes(nullptr),
      m_bCaptureArmed(0),
      m_fCaptureGuardTime(0.0f),
      m_ui32GroupEnabledMask(0),
      m_bPadMapped(0),
      m_i32ControlScheme(0),
      m_bBlocked(0),
      m_bDevicesCreated(0),
      m_ppPadMotorStates(nullptr),
      m_pActiveVibrations(nullptr),
      m_pFreeVibrations(nullptr),
      m_ui8ActivityFlags(0),
      m_pGlyphAnimations(nullptr),
      m_ui32GlyphAnimationCapacity(0),
      m_ui32GlyphAnimationCount(0),
      m_bPadReadingEnabled(1),
      m_pDefaultUserControls(nullptr),
      m_pPadChoices(nullptr),
      m_ui32PadChoiceCapacity(0),
      m_ui32PadChoiceCount(0) {}

CKInput::~CKInput() {
    ReleaseDevices();
    ReleaseMappingData();
    // The set goes last, because ReleaseMappingData still calls Init on it.
    delete m_pSequenceSet;
}

// ---------------------------------------------------------------------------------------
// Engine manager

int CKInput::Init(CApplicationRecord* a_pApplication) {
    // Init can follow an earlier session, so whatever that one left is freed before the new set
    // and vibration pool are made.
    ReleaseDevices();
    ReleaseMappingData();
    delete m_pSequenceSet;
    m_pApplication = a_pApplication;
    m_pSequenceSet = new CKInputSequenceSet();
    ResetVibrationPool();
    m_i32ControlScheme = 0;
    m_bDevicesCreated = 0;
    return 1;
}

int CKInput::Shutdown() {
    // The set's pointer is cleared before ReleaseMappingData, which would otherwise call Init on a
    // deleted object. The devices are not released here; PreUnload, Init and the destructor do
    // that.
    delete m_pSequenceSet;
    m_pSequenceSet = nullptr;
    ReleaseMappingData();
    m_pApplication = nullptr;
    return 1;
}

void CKInput::PreUnload() {
    ReleaseMappingTables();
    ReleaseDevices();
    ReturnRunningVibrations();
    // The bindings stay allocated after the tables and devices above are gone, so their links are
    // cleared.
    for (uint32_t i = 0; i < m_ui8BindingCount; ++i) m_pBindings[i].ClearLinks();
    ReleaseGlyphAnimations();
}

int CKInput::Notify(int a_iCode) {
    if (a_iCode == 0 || a_iCode == 1 || a_iCode == 6)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

int CKInput::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 6) SaveUserConfiguration(a_pStream);
    return 1;
}

int CKInput::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 1) {
        // The glyph animations come after the mapping data in the stream, so they are read only
        // when that reading answered 1. The flag below is raised whatever the result.
        if (LoadMappingData(a_pStream) == 1) LoadGlyphAnimations(a_pStream, a_iKind);
        m_bDevicesCreated = 1;
    } else if (a_iKind == 6) {
        LoadUserConfiguration(a_pStream);
    }
    return 1;
}

int CKInput::AfterLoad(int) {
    ResetMotorStates();
    return 1;
}

void CKInput::ResetToInitial() {
    for (uint32_t i = 0; i < m_ui8PadCount; ++i) m_ppPads[i]->OnLevelStart();
    for (uint32_t g = 0; g < m_ui8ActionGroupCount; ++g) ResetActionGroup(g);
    m_bCaptureArmed = 0;
    m_fCaptureGuardTime = 0.0f;
    m_bBlocked = 0;
    // The state bytes hold the bindings first and the sequences right behind them, so both counts
    // make up the size: 40 bindings and 5 sequences take 45 bytes.
    if (m_pStateBytes) std::memset(m_pStateBytes, 0, static_cast<size_t>(m_ui8BindingCount) + GetSequenceCount());
    RewindGlyphAnimations();
}

void CKInput::PlaceFromState() {
    for (uint32_t i = 0; i < m_ui8PadCount; ++i) m_ppPads[i]->StopMotorsPlaced();
    StopAllVibrations();
    RewindGlyphAnimations();
}

void CKInput::StopRunning() {
    StopAllVibrations();
    if (m_pStateBytes) std::memset(m_pStateBytes, 0, static_cast<size_t>(m_ui8BindingCount) + GetSequenceCount());
}

void CKInput::Suspend() {
    for (uint32_t i = 0; i < m_ui8PadCount; ++i) m_ppPads[i]->StopMotorsSuspended();
    // Unsuspend restores what is suspended here. BeginFrame uses the same pair of calls when the
    // queue starts and stops blocking.
    SuspendVibrations();
}

void CKInput::Unsuspend() {
    for (uint32_t i = 0; i < m_ui8PadCount; ++i) m_ppPads[i]->OnUnsuspend();
    ReturnRunningVibrations();
    RestoreVibrations();
}

void CKInput::BeginFrame(CKTimer* a_pFrame) {
    CKTrcQueue* pQueue = CKYellowPages::GetTrcQueue();
    if (pQueue && pQueue->GetBlockingState()) {
        // m_bBlocked remembers the state of the frame before, so vibrations are suspended and
        // motors stopped only on the first blocked frame, and restored only on the first free one.
        // In between, no device is polled here and the state bytes keep their last values.
        if (!m_bBlocked) {
            m_bBlocked = 1;
            SuspendVibrations();
            for (uint32_t i = 0; i < m_ui8PadCount; ++i) m_ppPads[i]->StopMotorsBlocked();
        }
        UpdatePadsIdle();
    } else {
        if (m_bBlocked) {
            m_bBlocked = 0;
            RestoreVibrations();
        }
        for (uint32_t i = 0; i < m_ui8PadCount; ++i) m_ppPads[i]->Poll(a_pFrame);
        UpdateVibrations();
        // Mice and keyboards are polled only if their creation succeeded; the pads above are
        // polled without that test.
        for (uint32_t i = 0; i < m_ui8MouseCount; ++i)
            if (m_ppMice[i]->m_bCreated) m_ppMice[i]->Poll();
        for (uint32_t i = 0; i < m_ui8KeyboardCount; ++i)
            if (m_ppKeyboards[i]->m_bCreated) m_ppKeyboards[i]->Poll();
        // The bindings come after all polling, so they work from this frame's values. A disabled
        // binding is skipped and its byte stays as it is, which is why SetActionGroupEnabled
        // clears the byte when it disables one.
        for (uint32_t i = 0; i < m_ui8BindingCount; ++i)
            if (m_pBindings[i].m_bEnabled) m_pBindings[i].Update(m_pStateBytes[i], a_pFrame);
        // Sequences are built on the binding bytes, so they must follow the loop above; run
        // earlier, they would see the bytes of the previous frame.
        if (m_pSequenceSet && m_pStateBytes)
            m_pSequenceSet->Update(m_pStateBytes, m_pBindings, m_ui8BindingCount, a_pFrame);
    }
    // Activity and glyph animations are handled in blocked frames as well.
    ReportActivity();
    UpdateGlyphAnimations();
}

void CKInput::ReportActivity() {
    // The flags describe this frame alone. They are set even without a game manager, when the
    // reports themselves go nowhere.
    m_ui8ActivityFlags = 0;
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    auto report = [&](int a_iClass, int a_iControl) {
        if (pGame) pGame->ReportDeviceActivity(a_iClass, a_iControl);
    };
    // The highest control of a device above its activity level is the one reported.
    auto scan = [&](const uint8_t* a_pValues, int a_iCount, uint8_t a_ui8Level, int a_iClass, uint8_t a_ui8Flag) {
        // The test is strict: a pad or key value of 100 is still idle and 101 counts, as 11 does
        // for the mouse. Returning at the first hit gives at most one report for a device in a
        // frame; with controls 3 and 17 both active, only 17 is reported.
        for (int c = a_iCount - 1; c >= 0; --c) {
            if (a_pValues[c] > a_ui8Level) {
                report(a_iClass, c);
                m_ui8ActivityFlags |= a_ui8Flag;
                return;
            }
        }
    };
    // Pads report as class 0. Keyboards and mice share class 2 and one flag, so the class alone
    // does not tell a key from a mouse control.
    for (uint32_t p = 0; p < m_ui8PadCount; ++p)
        scan(m_ppPads[p]->GetCurrentValues(), m_ppPads[p]->GetControlCount(), kPadActivityLevel, 0, kPadActivity);
    for (uint32_t k = 0; k < m_ui8KeyboardCount; ++k)
        scan(m_ppKeyboards[k]->m_aui8CurrentValues, CKInputKeyboardBase::kKeyCount, kKeyActivityLevel, 2,
             kKeyboardMouseActivity);
    for (uint32_t m = 0; m < m_ui8MouseCount; ++m)
        scan(m_ppMice[m]->m_aui8CurrentValues, CKInputMouseBase::kControlCount, kMouseActivityLevel, 2,
             kKeyboardMouseActivity);
}

void CKInput::NotifyPads(uint32_t a_ui32Value) {
    for (uint32_t i = 0; i < m_ui8PadCount; ++i) m_ppPads[i]->ForwardValue(a_ui32Value);
}

// ---------------------------------------------------------------------------------------
// Window and loading thread

void CKInput::OnKeyMessage(uintptr_t a_wVirtualKey, intptr_t a_lFlags, int a_iDown) {
    for (uint32_t i = 0; i < m_ui8KeyboardCount; ++i) m_ppKeyboards[i]->OnKeyMessage(a_wVirtualKey, a_lFlags, a_iDown);
}

void CKInput::SetApplicationActive(bool a_bActive) {
    // Clearing on the way back in drops what was held when the application went inactive, such as
    // a key whose release message went to another window. Going inactive only turns the pad
    // reading off.
    if (a_bActive) ClearAllStates();
    m_bPadReadingEnabled = a_bActive ? 1 : 0;
}

void CKInput::UpdatePadsIdle() {
    // Nothing is serviced until CreateDevices or a kind 1 Load has raised the flag. ReleaseDevices
    // does not lower it, but it sets the pad count to 0, so the loop then has nothing to visit.
    if (!m_bDevicesCreated) return;
    for (uint32_t i = 0; i < m_ui8PadCount; ++i) m_ppPads[i]->ServiceIdle();
}

void CKInput::ForwardToPads(CKTimer* a_pFrame) {
    if (!m_bDevicesCreated) return;
    for (uint32_t i = 0; i < m_ui8PadCount; ++i) m_ppPads[i]->ServiceFrame(a_pFrame);
}

void CKInput::ClearAllStates() {
    for (uint32_t i = 0; i < m_ui8PadCount; ++i) m_ppPads[i]->ResetValues();
    for (uint32_t i = 0; i < m_ui8KeyboardCount; ++i) {
        CKInputKeyboardBase* k = m_ppKeyboards[i];
        // Current and previous values are cleared together, so the two agree and no control
        // appears to have changed. The message values go too, as they would otherwise keep a key
        // from before the clearing.
        std::memset(k->m_aui8MessageValues, 0, sizeof(k->m_aui8MessageValues));
        std::memset(k->m_aui8CurrentValues, 0, sizeof(k->m_aui8CurrentValues));
        std::memset(k->m_aui8PreviousValues, 0, sizeof(k->m_aui8PreviousValues));
    }
    for (uint32_t i = 0; i < m_ui8MouseCount; ++i) {
        std::memset(m_ppMice[i]->m_aui8CurrentValues, 0, sizeof(m_ppMice[i]->m_aui8CurrentValues));
        std::memset(m_ppMice[i]->m_aui8PreviousValues, 0, sizeof(m_ppMice[i]->m_aui8PreviousValues));
    }
    if (m_pStateBytes) std::memset(m_pStateBytes, 0, static_cast<size_t>(m_ui8BindingCount) + GetSequenceCount());
}

void CKInput::SetVibrationEnabled(bool a_bEnabled) {
    // Turning vibration off also ends what is running; turning it on starts nothing by itself.
    if (!a_bEnabled && m_bDevicesCreated) StopAllVibrations();
    m_bVibrationEnabled = a_bEnabled ? 1 : 0;
}

// ---------------------------------------------------------------------------------------
// Commands

int32_t CKInput::FindActionMap(const char* a_szName) const { return FindActionMapByHash(HashString(a_szName)); }

// Maps are known only by the hash of their name. The first match wins, so two names with the same
// hash would both give the lower index, and -1 means no such map.
int32_t CKInput::FindActionMapByHash(uint32_t a_ui32Hash) const {
    for (uint32_t i = 0; i < m_ui8ActionMapCount; ++i)
        if (m_pMapNameHashes[i] == a_ui32Hash) return static_cast<int32_t>(i);
    return -1;
}

uint32_t CKInput::GetActionMapHash(uint32_t a_ui32Index) const {
    return a_ui32Index < m_ui8ActionMapCount ? m_pMapNameHashes[a_ui32Index] : 0;
}

CKActionMap* CKInput::GetActionMap(uint32_t a_ui32Map, uint32_t a_ui32Group) const {
    if (a_ui32Map >= m_ui8ActionMapCount || a_ui32Group >= m_ui8ActionGroupCount) return nullptr;
    // The outer index is the map and the inner one the group, as each map has its own array of
    // groups.
    return &m_ppActionMaps[a_ui32Map][a_ui32Group];
}

CKInputBinding* CKInput::GetBinding(uint32_t a_ui32Index) const {
    return a_ui32Index < m_ui8BindingCount ? &m_pBindings[a_ui32Index] : nullptr;
}

uint8_t CKInput::GetSequenceCount() const { return m_pSequenceSet ? m_pSequenceSet->m_ui8SequenceCount : 0; }

uint8_t CKInput::GetStateByte(uint32_t a_ui32Index) const {
    // The index runs on from the bindings into the sequences: with 40 bindings, 39 is the last
    // binding and 40 the first sequence. Beyond the end, or before the bytes exist, the answer is
    // 0, the same value the resets write.
    return m_pStateBytes && a_ui32Index < static_cast<uint32_t>(m_ui8BindingCount) + GetSequenceCount()
               ? m_pStateBytes[a_ui32Index]
               : 0;
}

bool CKInput::SetActionGroupEnabled(uint32_t a_ui32Group, bool a_bEnable) {
    // False means that nothing was changed, because no bindings are loaded or the group does not
    // exist.
    if (!m_ui8BindingCount || a_ui32Group >= m_ui8ActionGroupCount) return false;
    for (uint32_t i = 0; i < m_pGroupBindingCounts[a_ui32Group]; ++i) {
        const uint8_t ui8Index = m_ppGroupBindingLists[a_ui32Group][i];
        CKInputBinding& rBinding = m_pBindings[ui8Index];
        // The reset happens only on the change from off to on, so enabling a group that is already
        // on does not disturb its bindings.
        if (!rBinding.m_bEnabled && a_bEnable) rBinding.Reset();
        rBinding.m_bEnabled = a_bEnable ? 1 : 0;
        if (!a_bEnable) m_pStateBytes[ui8Index] = 0;
    }
    for (uint32_t i = 0; i < m_pGroupSequenceCounts[a_ui32Group]; ++i)
        m_pSequenceSet->SetSequenceEnabled(m_ppGroupSequenceLists[a_ui32Group][i], a_bEnable ? 1 : 0);
    if (a_bEnable) m_ui32GroupEnabledMask |= 1u << a_ui32Group;
    else m_ui32GroupEnabledMask &= ~(1u << a_ui32Group);
    return true;
}

bool CKInput::IsActionGroupEnabled(uint32_t a_ui32Group) const {
    // The range is tested before the shift, because shifting a 32-bit value by 32 or more is
    // undefined. Group 5, for example, is bit 0x20.
    return a_ui32Group < 32 && (m_ui32GroupEnabledMask >> a_ui32Group) & 1u;
}

void CKInput::ResetActionGroup(uint32_t a_ui32Group) {
    // The state bytes are not written here; ResetToInitial clears them itself after resetting the
    // groups.
    if (a_ui32Group >= m_ui8ActionGroupCount) return;
    for (uint32_t i = 0; i < m_pGroupBindingCounts[a_ui32Group]; ++i)
        m_pBindings[m_ppGroupBindingLists[a_ui32Group][i]].Reset();
}

void CKInput::SetControlScheme(int32_t a_i32Scheme) {
    m_i32ControlScheme = a_i32Scheme;
    for (uint32_t i = 0; i < m_ui8BindingCount; ++i) m_pBindings[i].SelectScheme(a_i32Scheme);
    // The 2D manager is told last, so whatever it looks up in response already follows the new
    // scheme.
    if (CKManager2dInterface* p2d = CKYellowPages::GetManager2d()) p2d->NotifyChange(5, 0);
}

// ---------------------------------------------------------------------------------------
// Devices

CKInputPadBase* CKInput::GetPad(uint32_t a_ui32Index) const {
    return a_ui32Index < m_ui8PadCount ? m_ppPads[a_ui32Index] : nullptr;
}

const CKGlyphAnimation* CKInput::GetGlyphAnimation(uint32_t a_ui32Index) const {
    return a_ui32Index < m_ui32GlyphAnimationCount ? &m_pGlyphAnimations[a_ui32Index] : nullptr;
}

void CKInput::CreateDevices() {
    // On entry the counts are the numbers wanted, on return the numbers made. They are copied and
    // set to 0 because the functions below count up from there: 2 pads wanted and 1 made leaves 1.
    // The device arrays are overwritten without being freed, so no devices may exist at this
    // point.
    const uint8_t ui8Pads = m_ui8PadCount, ui8Mice = m_ui8MouseCount, ui8Keyboards = m_ui8KeyboardCount;
    m_ui8PadCount = m_ui8MouseCount = m_ui8KeyboardCount = 0;
    if (ui8Pads) CreatePads(ui8Pads);
    if (ui8Mice) CreateMice(ui8Mice);
    if (ui8Keyboards) CreateKeyboards(ui8Keyboards);
    m_bDevicesCreated = 1;
}

void CKInput::CreatePads(uint8_t a_ui8Count) {
    CKInputDeviceFactory* pFactory = g_pDeviceFactory;
    if (!pFactory) return;
    EnumeratePads();
    m_ppPads = new CKInputPadBase*[a_ui8Count];
    m_ppPadMotorStates = new CKPadMotorState*[a_ui8Count];
    for (uint32_t i = 0; i < a_ui8Count; ++i) {
        CKInputPadBase* pPad = pFactory->CreatePad();
        if (!pPad) continue;
        pPad->Init(m_pApplication);
        // The pad is given the count so far as its index, not i, so the indexes have no gaps: if
        // the first pad cannot be made, the second one gets index 0.
        pPad->Create(0, static_cast<uint8_t>(m_ui8PadCount), 0, m_ui8PadOptionA, m_ui8PadOptionB);
        // The two motor states sit at the same index as their pad, so one count serves both arrays
        // when they are reset or released.
        m_ppPadMotorStates[m_ui8PadCount] = new CKPadMotorState[2];
        m_ppPads[m_ui8PadCount++] = pPad;
    }
}

void CKInput::CreateMice(uint8_t a_ui8Count) {
    if (g_pDeviceFactory)
        m_ppMice = CreatePlainDevices(a_ui8Count, &CKInputDeviceFactory::CreateMouse, m_pApplication, m_ui8MouseCount);
}

void CKInput::CreateKeyboards(uint8_t a_ui8Count) {
    if (g_pDeviceFactory)
        m_ppKeyboards =
            CreatePlainDevices(a_ui8Count, &CKInputDeviceFactory::CreateKeyboard, m_pApplication, m_ui8KeyboardCount);
}

void CKInput::ReleaseDevices() {
    for (uint32_t i = 0; i < m_ui8PadCount; ++i) {
        m_ppPads[i]->Shutdown();
        delete m_ppPads[i];
        if (m_ppPadMotorStates) delete[] m_ppPadMotorStates[i];
    }
    delete[] m_ppPads;
    delete[] m_ppPadMotorStates;
    for (uint32_t i = 0; i < m_ui8MouseCount; ++i) {
        m_ppMice[i]->Shutdown();
        delete m_ppMice[i];
    }
    delete[] m_ppMice;
    for (uint32_t i = 0; i < m_ui8KeyboardCount; ++i) {
        m_ppKeyboards[i]->Shutdown();
        delete m_ppKeyboards[i];
    }
    delete[] m_ppKeyboards;
    // Cleared pointers and counts let this run again without harm, as happens when PreUnload is
    // followed by Init or the destructor.
    m_ppPads = nullptr;
    m_ppPadMotorStates = nullptr;
    m_ppMice = nullptr;
    m_ppKeyboards = nullptr;
    m_ui8PadCount = m_ui8MouseCount = m_ui8KeyboardCount = 0;
    ReleaseControllerList();
}

// The mappings, default controls and filters; the bindings stay.
void CKInput::ReleaseMappingTables() {
    // PreUnload calls this on its own and ReleaseMappingData calls it again later, so each pointer
    // is cleared once its array is deleted.
    delete[] m_pMappings;
    m_pMappings = nullptr;
    delete[] m_pDefaultUserControls;
    m_pDefaultUserControls = nullptr;
    delete[] m_pThresholdFilters;
    m_pThresholdFilters = nullptr;
    delete[] m_pLevelFilters;
    m_pLevelFilters = nullptr;
    delete[] m_pRangeFilters;
    m_pRangeFilters = nullptr;
}

void CKInput::ReleaseMappingData() {
    ReleaseMappingTables();
    delete[] m_pBindings;
    m_pBindings = nullptr;
    delete[] m_pStateBytes;
    m_pStateBytes = nullptr;
    // The inner arrays have to go before the outer ones and before the counts are set to 0 below,
    // since the counts are the only record of how many there are. The outer pointers are tested
    // too, so a count without its array frees nothing.
    for (uint32_t m = 0; m < m_ui8ActionMapCount && m_ppActionMaps; ++m) delete[] m_ppActionMaps[m];
    delete[] m_ppActionMaps;
    m_ppActionMaps = nullptr;
    for (uint32_t g = 0; g < m_ui8ActionGroupCount; ++g) {
        if (m_ppGroupBindingLists) delete[] m_ppGroupBindingLists[g];
        if (m_ppGroupSequenceLists) delete[] m_ppGroupSequenceLists[g];
    }
    delete[] m_ppGroupBindingLists;
    m_ppGroupBindingLists = nullptr;
    delete[] m_ppGroupSequenceLists;
    m_ppGroupSequenceLists = nullptr;
    delete[] m_pGroupBindingCounts;
    m_pGroupBindingCounts = nullptr;
    delete[] m_pGroupSequenceCounts;
    m_pGroupSequenceCounts = nullptr;
    delete[] m_pSequences;
    m_pSequences = nullptr;
    delete[] m_pSteps;
    m_pSteps = nullptr;
    delete[] m_pConditions;
    m_pConditions = nullptr;
    delete[] m_pMapNameHashes;
    m_pMapNameHashes = nullptr;
    // The set is given an empty list because the sequences have just been deleted.
    if (m_pSequenceSet) m_pSequenceSet->Init(0, nullptr);
    m_ui8ActionMapCount = m_ui8ActionGroupCount = m_ui8BindingCount = 0;
    m_ui32GroupEnabledMask = 0;
    ReleaseGlyphAnimations();
}

void CKInput::ReleaseGlyphAnimations() {
    delete[] m_pGlyphAnimations;
    m_pGlyphAnimations = nullptr;
    m_ui32GlyphAnimationCapacity = m_ui32GlyphAnimationCount = 0;
}

// ---------------------------------------------------------------------------------------
// Controller list

namespace {
// Being static, it lets GetPadChoiceGuid and GetPadGuid return a valid pointer even when there is
// no entry or pad to answer for.
constexpr uint8_t kNullGuid[CKPadChoice::kGuidSize] = {};
}  // namespace

void CKInput::ReleaseControllerList() {
    delete[] m_pPadChoices;
    m_pPadChoices = nullptr;
    m_ui32PadChoiceCapacity = m_ui32PadChoiceCount = 0;
}

void CKInput::AddPadChoice(const char* a_szName, const uint8_t* a_pInstanceGuid, const uint8_t* a_pProductGuid) {
    // The list grows by 4, so a fifth controller takes it from 4 places to 8. The entries move
    // when it grows, so a pointer from GetPadChoice must not be kept across an addition. They are
    // copied as bytes, which requires CKPadChoice to remain trivially copyable.
    if (m_ui32PadChoiceCount == m_ui32PadChoiceCapacity) {
        CKPadChoice* pGrown = new CKPadChoice[m_ui32PadChoiceCapacity + 4];
        if (m_ui32PadChoiceCount) std::memcpy(pGrown, m_pPadChoices, m_ui32PadChoiceCount * sizeof(CKPadChoice));
        delete[] m_pPadChoices;
        m_pPadChoices = pGrown;
        m_ui32PadChoiceCapacity += 4;
    }
    CKPadChoice& rChoice = m_pPadChoices[m_ui32PadChoiceCount++];
    std::memset(rChoice.m_szInstanceName, 0, sizeof(rChoice.m_szInstanceName));
    // A name that is too long is cut. The last byte is never written here and stays 0 from the
    // memset, so the text is always terminated.
    std::strncpy(rChoice.m_szInstanceName, a_szName, sizeof(rChoice.m_szInstanceName) - 1);
    std::memcpy(rChoice.m_aui8InstanceGuid, a_pInstanceGuid, CKPadChoice::kGuidSize);
    std::memcpy(rChoice.m_aui8ProductGuid, a_pProductGuid, CKPadChoice::kGuidSize);
}

// The platform's pad slots are the attached controllers: each one's instance is its model
// told apart by the attachment, as the pads name the controller they hold.
void CKInput::EnumeratePads() {
    // The storage stays from one listing to the next: a game waiting for a controller lists
    // them every frame.
    m_ui32PadChoiceCount = 0;
    if (!m_pPadChoices) {
        m_pPadChoices = new CKPadChoice[4];
        m_ui32PadChoiceCapacity = 4;
    }
    platform::Input* pInput = platform::Platform::Get().input;
    // When the platform input is absent or does not open, the list stays empty instead of showing
    // the previous controllers.
    if (!pInput || !pInput->Open()) return;
    platform::PadState state;
    uint8_t aui8Instance[CKPadChoice::kGuidSize];
    for (int32_t i32Slot = 0; i32Slot < platform::kPadSlots; ++i32Slot) {
        // Slots that give no state are skipped, so a position in the list is not a slot number:
        // controllers in slots 0 and 2 become entries 0 and 1.
        if (!pInput->GetPad(i32Slot, &state)) continue;
        CKInputPad::MakeInstanceGuid(state, aui8Instance);
        AddPadChoice(state.name, aui8Instance, state.guid);
    }
}

bool CKInput::GetPadChoiceName(const uint8_t* a_pGuid, char* a_szText, size_t a_Size) const {
    // Having no controller is a valid choice with its own text. False is kept for a GUID that is
    // not in the list, and the text buffer is then left untouched.
    if (!a_pGuid || CKInputPad::IsNullGuid(a_pGuid)) {
        FormatBounded(a_szText, a_Size, "_none");
        return true;
    }
    const int32_t i32Index = FindPadChoice(a_pGuid);
    if (i32Index < 0) return false;
    // The number shown is the index plus 1, the same numbering AssignPad takes: entry 0 reads as
    // pad 1.
    FormatBounded(a_szText, a_Size, "%s (pad %d)", m_pPadChoices[i32Index].m_szInstanceName, i32Index + 1);
    return true;
}

int32_t CKInput::FindPadChoice(const uint8_t* a_pGuid) const {
    if (!a_pGuid) return -1;
    // The search runs from the end, so of two entries with the same instance GUID the later one is
    // found.
    for (int32_t i = static_cast<int32_t>(m_ui32PadChoiceCount) - 1; i >= 0; --i)
        if (CKInputPad::GuidEquals(m_pPadChoices[i].m_aui8InstanceGuid, a_pGuid)) return i;
    return -1;
}

const CKPadChoice* CKInput::GetPadChoice(int32_t a_i32Index) const {
    return a_i32Index >= 0 && static_cast<uint32_t>(a_i32Index) < m_ui32PadChoiceCount ? &m_pPadChoices[a_i32Index]
                                                                                       : nullptr;
}

const uint8_t* CKInput::GetPadChoiceGuid(int32_t a_i32Index) const {
    const CKPadChoice* pChoice = GetPadChoice(a_i32Index);
    return pChoice ? pChoice->m_aui8InstanceGuid : kNullGuid;
}

void CKInput::AssignPad(uint32_t a_ui32Pad, int32_t a_i32Choice) {
    // A pad of another class is treated like a missing one, and the call does nothing.
    CKInputPad* pPad = dynamic_cast<CKInputPad*>(GetPad(a_ui32Pad));
    if (!pPad) return;
    // Choices count from 1, with 0 for no controller, so choice 1 opens entry 0 of the list. Any
    // other number outside the list leaves the pad as it was.
    if (a_i32Choice == 0) {
        pPad->Close();
        return;
    }
    if (const CKPadChoice* pChoice = GetPadChoice(a_i32Choice - 1)) pPad->OpenWithGuid(pChoice->m_aui8InstanceGuid);
}

void CKInput::AssignPadByGuid(uint32_t a_ui32Pad, const uint8_t* a_pGuid) {
    CKInputPad* pPad = dynamic_cast<CKInputPad*>(GetPad(a_ui32Pad));
    if (!pPad) return;
    // The GUID is not looked up in the controller list, so the pad can be asked for a controller
    // that is not listed at the moment.
    if (!a_pGuid || CKInputPad::IsNullGuid(a_pGuid))
        pPad->Close();
    else
        pPad->OpenWithGuid(a_pGuid);
}

const uint8_t* CKInput::GetPadGuid(uint32_t a_ui32Pad) const {
    const CKInputPad* pPad = dynamic_cast<const CKInputPad*>(GetPad(a_ui32Pad));
    return pPad ? pPad->GetControllerGuid() : kNullGuid;
}

void CKInput::ResetMotorStates() {
    for (uint32_t i = 0; i < m_ui8PadCount && m_ppPadMotorStates; ++i)
        for (int m = 0; m < 2; ++m) m_ppPadMotorStates[i][m] = CKPadMotorState{};
}

void CKInput::RewindGlyphAnimations() {
    for (uint32_t i = 0; i < m_ui32GlyphAnimationCount; ++i) {
        // Frame and time go back together, as time left over from a later frame would otherwise
        // count towards the first one.
        m_pGlyphAnimations[i].m_i32FrameIndex = 0;
        m_pGlyphAnimations[i].m_fTime = 0.0f;
    }
}
