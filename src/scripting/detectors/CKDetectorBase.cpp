/*
 * Tests a list of movables against one geometry and records the outcome as entered, inside and
 * left bits in the flag word. Detect picks the test: a gate looks at the segment from previous to
 * current position, a volume at the current position and at its own earlier inside bit. The
 * positions must therefore be read into the movables list before Detect runs. Messages, commands
 * and restarts switch the enabled bit, and IsPresent reads the outcome.
 */
#include "scripting/detectors/CKDetectorBase.h"

#include "core/io/CKStream.h"
#include "core/loading/CKLevel.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"
#include "scripting/detectors/CKDetectedMovable.h"
#include "scripting/detectors/CMultiGeometry.h"

K_REGISTER_CLASS(CKDetectorBase);

namespace {

constexpr const char* kDetectorRecord = "detector";

bool DetectorIsEnabled(CKObject* a_pObject, uint32_t) {
    return static_cast<CKDetectorBase*>(a_pObject)->IsEnabled();
}

// The clock counts game time (a missing clock is taken as running).
bool DetectorClockRuns() {
    CKClock* pClock = CKYellowPages::GetClock();
    CKTimer* pTimer = pClock ? pClock->GetTimer() : nullptr;
    return !pTimer || pTimer->GetState() == CKTimer::RUNNING;
}

}  // namespace

// The geometry and the list are not owned, only forgotten; with either one null, Detect clears
// presence and answers false.
void CKDetectorBase::Release() {
    m_pGeometry = nullptr;
    m_pMovables = nullptr;
}

bool CKDetectorBase::IsPresent(uint32_t a_ui32Index) const {
    // Index 0 reads bit 1, index 1 bit 2 and so on. The bound keeps other flag bits from being
    // read as presence, and a disabled detector answers false for every index.
    return a_ui32Index <= kPresenceLeft && IsEnabled() && (m_ui32Flags & (1u << (a_ui32Index + 1))) != 0;
}

const CMultiGeometryBasic* CKDetectorBase::GetZoneShape() const { return m_pGeometry; }

void CKDetectorBase::SetEnabled(bool a_bOn) {
    if (a_bOn)
        m_ui32Flags |= kEnabled;
    else
        m_ui32Flags &= ~(kEnabled | kPresenceBits);
}

bool CKDetectorBase::IsOutOfSector() const {
    // Sector 0 ties the detector to no sector. While the clock is stopped the sector is not
    // compared at all, so the detector counts as in its sector.
    if (m_ui32Sector == 0 || !DetectorClockRuns()) return false;
    const CKLevel* pLevel = CKYellowPages::GetLevel();
    // A negative current sector is ruled out before the conversion, which would turn -1 into
    // 4294967295. No level at all also counts as out of sector.
    return !pLevel || pLevel->GetCurrentSector() < 0 ||
           static_cast<uint32_t>(pLevel->GetCurrentSector()) != m_ui32Sector;
}

// The answer tells whether a test was made, not whether anything was found.
bool CKDetectorBase::Detect() {
    if (!IsEnabled()) return false;
    if (IsOutOfSector() || !m_pGeometry || !m_pMovables) {
        // Leaving the sector drops the inside bit without raising left, so a movable still inside
        // when the sector returns counts as entering again.
        ClearPresence();
        return false;
    }
    if (m_pGeometry->IsGate())
        DetectGate();
    else
        DetectVolume();
    return true;
}

void CKDetectorBase::DetectGate() {
    bool bForward = false, bBackward = false;
    // The walk ends early once both directions are found, as further entries could change nothing.
    // The two may come from different movables, so entered and left can be raised together.
    for (const CKDetectedMovable::Entry* p = m_pMovables->GetFirst(); p && !(bForward && bBackward); p = p->m_pNext) {
        if (!p->IsTested() || !p->m_bPlaced) continue;
        if (!bForward) bForward = m_pGeometry->Crosses(p->m_Previous, p->m_Current);
        // The same test with the ends swapped finds a crossing the other way.
        if (!bBackward) bBackward = m_pGeometry->Crosses(p->m_Current, p->m_Previous);
    }
    // Entered and left last for one detection: they are wiped here before the new outcome is
    // written.
    ClearPresence();
    if (bForward) m_ui32Flags |= kEntered;
    if (bBackward) m_ui32Flags |= kLeft;
}

void CKDetectorBase::DetectVolume() {
    const bool bAll = (m_ui32Flags & kAllMovables) != 0;
    const CMultiGeometryBasic::EShapeKind eKind = m_pGeometry->GetShapeKind();
    bool bInside = false;
    // Shapes other than a box or a sphere leave bInside false, so nothing is ever inside them.
    if (eKind == CMultiGeometryBasic::kBox || eKind == CMultiGeometryBasic::kSphere) {
        bool bAny = false;
        bool bEvery = true;
        for (const CKDetectedMovable::Entry* p = m_pMovables->GetFirst(); p; p = p->m_pNext) {
            if (!p->IsTested()) continue;
            // A tested movable without a place counts as outside, so in all mode it alone keeps
            // the condition from being met.
            const bool bIn = p->m_bPlaced && m_pGeometry->ContainsPoint(p->m_Current);
            bAny = true;
            // One movable inside settles the default mode, and below, one outside settles all
            // mode. With 3 tested and 2 inside, the default mode is met and all mode is not.
            if (bIn && !bAll) {
                bInside = true;
                break;
            }
            if (!bIn && bAll) {
                bEvery = false;
                break;
            }
        }
        // All mode: no tested movable is not a movable inside.
        if (bAll) bInside = bAny && bEvery;
    }
    // The old inside bit must be read before ClearPresence wipes it, since entered and left are
    // the change from it. Outside to inside gives entered and inside, staying gives inside alone,
    // and going out gives left alone.
    const bool bWas = IsPresent(kPresenceInside);
    ClearPresence();
    if (bInside && !bWas) m_ui32Flags |= kEntered;
    if (bInside) m_ui32Flags |= kInside;
    if (bWas && !bInside) m_ui32Flags |= kLeft;
}

int CKDetectorBase::HandleMessage(uint16_t a_ui16Message, void*) {
    if (a_ui16Message == kMsgEnable) {
        SetEnabled(true);
        return 0;
    }
    if (a_ui16Message == kMsgDisable) {
        SetEnabled(false);
        return 0;
    }
    return 1;
}

// Shared reader of the common fields; a_szRecord is the record name that refusals report. Members
// are written only after the last check, so a refused record leaves the detector unchanged.
int CKDetectorBase::LoadDetectorFields(CKStream* a_pStream, const char* a_szRecord) {
    const uint32_t ui32Flags = a_pStream->ReadU32();
    CKObject* pGeometry = nullptr;
    CKObject* pMovables = nullptr;
    StreamReadObjectRef(a_pStream, &pGeometry);
    StreamReadObjectRef(a_pStream, &pMovables);
    const uint32_t ui32Sector = a_pStream->ReadU32();
    // A failed read is reported before the references are examined, so a short record is not
    // mistaken for one that names no geometry.
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, a_szRecord, "the record ends before its sector");
    if (!pGeometry) return RefuseRecord(a_pStream, a_szRecord, "it names no geometry");
    if (!pGeometry->IsKindOf(CMultiGeometry::kClassId))
        return RefuseRecord(a_pStream, a_szRecord, "its geometry is an object of category %u, class %u",
                            pGeometry->GetCategory(), pGeometry->GetClassIndex());
    if (!pMovables) return RefuseRecord(a_pStream, a_szRecord, "it names no detected movables");
    if (!pMovables->IsKindOf(CKDetectedMovable::kClassId))
        return RefuseRecord(a_pStream, a_szRecord, "its detected movables are an object of category %u, class %u",
                            pMovables->GetCategory(), pMovables->GetClassIndex());
    m_ui32Flags = ui32Flags;
    m_pGeometry = static_cast<CMultiGeometry*>(pGeometry);
    m_pMovables = static_cast<CKDetectedMovable*>(pMovables);
    m_ui32Sector = ui32Sector;
    // Runs last, once the loaded flags are in place.
    RestartEnabled();
    return 1;
}

void CKDetectorBase::SaveDetectorFields(CKStream* a_pStream) {
    // The whole flag word is written, with whatever presence bits are set at the time; the order
    // of the four fields must match LoadDetectorFields.
    a_pStream->WriteU32(m_ui32Flags);
    StreamWriteObjectRef(a_pStream, m_pGeometry);
    StreamWriteObjectRef(a_pStream, m_pMovables);
    a_pStream->WriteU32(m_ui32Sector);
}

int CKDetectorBase::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    return LoadDetectorFields(a_pStream, kDetectorRecord);
}

int CKDetectorBase::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) SaveDetectorFields(a_pStream);
    return 1;
}

void CKDetectorBase::Restart(int a_iArgument) {
    if (a_iArgument == 0) RestartEnabled();
}

int CKDetectorBase::OnCommand(void* a_pCommand) {
    const auto* pCommand = static_cast<const Command*>(a_pCommand);
    // Commands of another kind or with a value above 1 are ignored and answer 0. This is the
    // reverse of HandleMessage, where 0 means the message was acted on.
    if (!pCommand || pCommand->m_ui32Kind != kEnableCommand || pCommand->m_ui8Value > 1) return 0;
    // The value is inverted: 0 enables and 1 disables.
    SetEnabled(pCommand->m_ui8Value == 0);
    return 1;
}

int CKDetectorBase::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    if (a_iFlag != 0 || !a_pBinding || a_pBinding->m_ui32QueryId != kEnabledQuery) return 1;
    CKQueryBinding::Bind(a_pBinding, &DetectorIsEnabled);
    // The bound function casts this pointer back to a detector, so the two have to be set
    // together.
    a_pBinding->m_pObject = this;
    return 0;
}
