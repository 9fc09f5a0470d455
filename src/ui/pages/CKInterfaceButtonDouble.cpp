/*
 * Runs a page widget that shows a title and one value from a table of items, between two arrows,
 * and ties that value to a game setting. Load fills looks and items; Open reads the setting into
 * m_ui8Item and enters the first display state, and Update then moves sizes and transparency
 * towards their targets. SetState turns page requests into display states, and SetDisplayState
 * applies the looks and calls StepValue on a press, or on its release for a hold button. StepValue
 * moves m_ui8Item, StepSetting passes the change to the owner's game manager, and ShowCurrentItem
 * refreshes text, picture and actions.
 */
#include "ui/pages/CKInterfaceButtonDouble.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/loc/CKLocText.h"
#include "core/objects/CKClassRegistry.h"
#include "devices/input/CKInput.h"
#include "graphics/postfx/FxDataColour.h"
#include "ui/2d/CObject2dBase.h"
#include "ui/2d/CPicture2d.h"
#include "ui/2d/CTextBox2d.h"
#include "ui/pages/CKMenuBase.h"

K_REGISTER_CLASS(CKInterfaceButtonDouble);

namespace {

constexpr const char* kDoubleRecord = "double button";
// An item holds at least its two references (a picture name of two bytes) and three counts.
constexpr uint32_t kMinItemSize = 4 + 2 + 3 * 4;

// Offsets of the fields the kinds edit in the settings block's stored layout.
constexpr uint32_t kOffLanguage = 0, kOffSequenceTexts = 4, kOffSpeakers = 8, kOffAspect = 12,
                   kOffEffectsVolume = 16, kOffSpeechVolume = 20, kOffMusicVolume = 24, kOffVibration = 28,
                   kOffByte29 = 29, kOffByte30 = 30, kOffGamma = 44, kOffMultiSample = 60, kOffPadGuids = 64,
                   kGuidSize = 16;

using Block = uint8_t[CKMenuGameManagerInterface::kSettingsBlockSize];

// Builds the number from single bytes, lowest first, so the result does not depend on the host's
// byte order or on alignment: the bytes 2C 01 00 00 give 300. The offset is not checked; four
// bytes from it must lie inside the block.
int32_t GetI32(const Block& a_Block, uint32_t a_ui32At) {
    uint32_t ui32 = 0;
    for (int i = 0; i < 4; ++i) ui32 |= uint32_t(a_Block[a_ui32At + i]) << (8 * i);
    return static_cast<int32_t>(ui32);
}
// The mirror of GetI32. Going through an unsigned value keeps the shifts well defined for negative
// numbers, so -1 is stored as four FF bytes and reads back as -1.
void PutI32(Block& a_Block, uint32_t a_ui32At, int32_t a_i32Value) {
    const uint32_t ui32 = static_cast<uint32_t>(a_i32Value);
    for (int i = 0; i < 4; ++i) a_Block[a_ui32At + i] = static_cast<uint8_t>(ui32 >> (8 * i));
}
// Takes the four bytes as the bit pattern of a float. The copy through memcpy is the defined way
// to do this; a pointer cast would break the aliasing rules.
float GetF32(const Block& a_Block, uint32_t a_ui32At) {
    const uint32_t ui32 = static_cast<uint32_t>(GetI32(a_Block, a_ui32At));
    float f;
    std::memcpy(&f, &ui32, 4);
    return f;
}
void PutF32(Block& a_Block, uint32_t a_ui32At, float a_fValue) {
    uint32_t ui32;
    std::memcpy(&ui32, &a_fValue, 4);
    PutI32(a_Block, a_ui32At, static_cast<int32_t>(ui32));
}

// Nearest integer with halves to the even neighbour, whatever the rounding mode.
double RoundHalfEven(double a_dValue) {
    const double dFloor = std::floor(a_dValue);
    const double dRest = a_dValue - dFloor;
    // The rest is measured from the floor, so it lies in 0 to 1 for negative input too. A rest of
    // exactly one half goes on to the parity test: 2.5 gives 2, 3.5 gives 4 and -1.5 gives -2. Not
    // a number fails both comparisons and comes out as not a number, which ItemFromFraction then
    // catches.
    if (dRest > 0.5) return dFloor + 1.0;
    if (dRest < 0.5) return dFloor;
    return std::fmod(dFloor, 2.0) == 0.0 ? dFloor : dFloor + 1.0;
}

// The volume offsets of kinds 7, 8 and 9.
uint32_t VolumeOffset(uint8_t a_ui8Kind) {
    // A kind that is neither music nor speech gets the effects offset, so the kind must be
    // narrowed to the three volumes before the call, as the case labels in StepSetting and
    // ReadSetting do.
    return a_ui8Kind == CKInterfaceButtonDouble::KIND_MUSIC_VOLUME    ? kOffMusicVolume
           : a_ui8Kind == CKInterfaceButtonDouble::KIND_SPEECH_VOLUME ? kOffSpeechVolume
                                                                       : kOffEffectsVolume;
}

void CentredRect(CObject2dBase* a_pCentre, const float a_afSize[2], float a_afMin[2], float a_afMax[2]) {
    for (int i = 0; i < 2; ++i) {
        const float fCentre = a_pCentre ? a_pCentre->m_afPosition[i] : 0.0f;
        a_afMin[i] = fCentre - 0.5f * a_afSize[i];
        a_afMax[i] = fCentre + 0.5f * a_afSize[i];
    }
}

}  // namespace

CKInterfaceButtonDouble::CKInterfaceButtonDouble() = default;

CKInterfaceButtonDouble::~CKInterfaceButtonDouble() {
    // FreeRecords takes the item pointer by value, so it relies on Release having cleared the
    // member if the records were already freed there.
    FreeRecords(m_aBodyStates, m_aArrowStates, m_pItems, m_ui8ItemCount);
}

template <class F>
void CKInterfaceButtonDouble::ForEachObject(F a_Do) {
    // Slots may be empty, since a page need not supply each object; the null test here lets the
    // callers pass plain lambdas that use the pointer at once.
    for (CObject2dBase* pObject : {m_pTitleText, m_pValueText, m_pValuePicture, m_apArrows[0], m_apArrows[1],
                                   m_apFrames[0], m_apFrames[1]})
        if (pObject) a_Do(pObject);
}

CKMenuGameManagerInterface* CKInterfaceButtonDouble::GameManager() const {
    // Null while the button has no owner. Callers test the result, and the button then still steps
    // through its items without touching a setting.
    return m_pOwner ? m_pOwner->GetGameManager() : nullptr;
}

// ------------------------------------------------------------------ loading

bool CKInterfaceButtonDouble::LoadBody(CKStream* a_pStream, CKDoubleBodyRecord* a_pRecord) {
    // The order of the reads is the stored layout and must not change. On failure the record may
    // already hold a picture, which the caller has to give back through FreeRecords.
    CKStream& s = *a_pStream;
    a_pRecord->m_TitleColour = ReadFxColour(a_pStream);
    a_pRecord->m_ValueTextColour = ReadFxColour(a_pStream);
    a_pRecord->m_ValuePictureColour = ReadFxColour(a_pStream);
    a_pRecord->m_ui8ValuePictureBlend = s.ReadU8();
    s.ReadF32s(a_pRecord->m_afValueTextSize, 2);
    for (auto& afSize : a_pRecord->m_afFrameSize) s.ReadF32s(afSize, 2);
    s.ReadBytes(a_pRecord->m_aui8FrameBlend, 2);
    for (CColor& rColour : a_pRecord->m_aFrameColours) rColour = ReadFxColour(a_pStream);
    // The pictures are stored last one first. The loop stops at the first read error so that no
    // picture is looked up from a broken stream.
    for (int i = 1; i >= 0 && !s.HasReadError(); --i) a_pRecord->m_apFramePictures[i] = widget::ReadPicture(a_pStream);
    return !s.HasReadError();
}

// One arrow record describes both arrows for a single display state: index 0 of each pair is for
// the arrow before the value, index 1 for the one after it. ArrowOf later picks the record for
// each arrow separately.
bool CKInterfaceButtonDouble::LoadArrow(CKStream* a_pStream, CKDoubleArrowRecord* a_pRecord) {
    CKStream& s = *a_pStream;
    for (auto& afSize : a_pRecord->m_afSize) s.ReadF32s(afSize, 2);
    s.ReadBytes(a_pRecord->m_aui8Blend, 2);
    for (CColor& rColour : a_pRecord->m_aColours) rColour = ReadFxColour(a_pStream);
    a_pRecord->m_pBurst = StreamReadRef<CKObject>(a_pStream);
    for (int i = 1; i >= 0 && !s.HasReadError(); --i) a_pRecord->m_apPictures[i] = widget::ReadPicture(a_pStream);
    return !s.HasReadError();
}

// Reads the label, the picture and then the action lists, and stops at the first error. What was
// read so far stays in the item for FreeRecords. The refusal flag goes on to the list reader, so
// that Load can tell a failure already reported from a plain short read.
bool CKInterfaceButtonDouble::LoadItem(CKStream* a_pStream, int a_iKind, CKDoubleItem* a_pItem, bool* a_pRefused) {
    a_pItem->m_pLabel = StreamReadRef<CKObject>(a_pStream);
    if (a_pStream->HasReadError()) return false;
    a_pItem->m_pPicture = widget::ReadPicture(a_pStream);
    if (a_pStream->HasReadError()) return false;
    return widget::ReadActionLists(a_pStream, a_iKind, kDoubleRecord, a_pItem, a_pRefused);
}

// Works on the members as well as on the local records of a failed Load, including records that
// were not reached by the reading. It clears neither the caller's item pointer nor the count; a
// caller that keeps the button alive must reset or replace both, or the items would be deleted
// twice.
void CKInterfaceButtonDouble::FreeRecords(CKDoubleBodyRecord* a_pBodies, CKDoubleArrowRecord* a_pArrows,
                                          CKDoubleItem* a_pItems, uint8_t a_ui8ItemCount) {
    for (int i = 0; i < kBodyStateCount; ++i)
        for (KitTexture*& rPicture : a_pBodies[i].m_apFramePictures) widget::DropPicture(&rPicture);
    for (int i = 0; i < kStateCount; ++i)
        for (KitTexture*& rPicture : a_pArrows[i].m_apPictures) widget::DropPicture(&rPicture);
    // The state pictures above are dropped even when there is no item table, as after a load that
    // failed before the items.
    if (!a_pItems) return;
    for (uint8_t i = 0; i < a_ui8ItemCount; ++i) {
        widget::DropPicture(&a_pItems[i].m_pPicture);
        widget::FreeActionLists(&a_pItems[i]);
    }
    delete[] a_pItems;
}

// Returns 1 on success and on refusal alike; a failure is reported through RefuseRecord on the
// stream. Up to the point where the whole record is accepted no member of this class is written,
// so a refused record leaves the earlier contents in place.
int CKInterfaceButtonDouble::Load(CKStream* a_pStream, int a_iKind) {
    SBaseRecord base;
    if (!ReadBaseRecord(a_pStream, a_iKind, &base)) return 1;
    CKStream& s = *a_pStream;
    // Everything is read aside and taken only when the whole record holds together.
    CKDoubleBodyRecord aBodies[kBodyStateCount];
    CKDoubleArrowRecord aArrows[kStateCount];
    CKDoubleItem* pItems = nullptr;
    uint8_t ui8ItemCount = 0;
    bool bIntact = true, bRefused = false;
    // Body states, and arrow states after them, are stored from the highest index down to 0. The
    // first one that fails ends both loops.
    for (int i = kBodyStateCount - 1; i >= 0 && bIntact; --i) bIntact = LoadBody(a_pStream, &aBodies[i]);
    for (int i = kStateCount - 1; i >= 0 && bIntact; --i) bIntact = LoadArrow(a_pStream, &aArrows[i]);
    // The fixed fields are read even if a state record failed. Their values sit in locals and are
    // thrown away by the test further down.
    const float fScaleRate = s.ReadF32();
    float afTitleSize[2];
    s.ReadF32s(afTitleSize, 2);
    // Separate initialisers in one declaration run from left to right, so the stream order holds.
    // As arguments of a single call the same reads would have no fixed order.
    const float fTitleOffset = s.ReadF32(), fValueOffset = s.ReadF32(), fArrowSpacing = s.ReadF32();
    const uint8_t ui8Options = s.ReadU8(), ui8Kind = s.ReadU8();
    CKObject* pTitle = StreamReadRef<CKObject>(a_pStream);
    const float fReadyDelay = s.ReadF32();
    CObject2dBase* pTitleText = StreamReadRef<CObject2dBase>(a_pStream);
    CObject2dBase* pValueText = StreamReadRef<CObject2dBase>(a_pStream);
    CObject2dBase* pValuePicture = StreamReadRef<CObject2dBase>(a_pStream);
    CObject2dBase* apArrows[2];
    for (CObject2dBase*& rArrow : apArrows) rArrow = StreamReadRef<CObject2dBase>(a_pStream);
    CObject2dBase* apFrames[2];
    for (CObject2dBase*& rFrame : apFrames) rFrame = StreamReadRef<CObject2dBase>(a_pStream);
    CKObject* pSounds = StreamReadRef<CKObject>(a_pStream);
    if (bIntact && !s.HasReadError()) {
        ui8ItemCount = s.ReadU8();
        // The count itself may be cut off, so the error is tested before the value is used.
        // Leaving bRefused false here makes the general message below report it.
        if (s.HasReadError()) {
            bIntact = false;
        } else if (ui8ItemCount == 0 || !s.CheckCount(ui8ItemCount, kMinItemSize)) {
            // An empty table is refused as well: StepSetting divides by the count, and the last
            // item is found as the count minus one. The size test uses at least 18 bytes for each
            // item, so 5 items must have 90 bytes behind them before memory is taken for the
            // table.
            RefuseRecord(a_pStream, kDoubleRecord, "it claims %u items", unsigned(ui8ItemCount));
            bIntact = false;
            bRefused = true;
            ui8ItemCount = 0;
        } else {
            pItems = new (std::nothrow) CKDoubleItem[ui8ItemCount];
            if (!pItems) {
                RefuseRecord(a_pStream, kDoubleRecord, "no memory for %u items", unsigned(ui8ItemCount));
                bIntact = false;
                bRefused = true;
                ui8ItemCount = 0;
            }
            // Items too are stored last one first. The index is a signed int, so the count down
            // can pass 0 and end the loop.
            for (int i = ui8ItemCount - 1; i >= 0 && bIntact; --i)
                bIntact = LoadItem(a_pStream, a_iKind, &pItems[i], &bRefused);
        }
    }
    if (!bIntact || s.HasReadError()) {
        // A count or list that was refused has its own message already; this one covers the
        // remaining failures, so a single record is not reported twice.
        if (!bRefused) RefuseRecord(a_pStream, kDoubleRecord, "short read or a reference of the wrong kind");
        FreeRecords(aBodies, aArrows, pItems, ui8ItemCount);
        return 1;
    }

    // From here on nothing can fail. The old pictures and items are given back first, because the
    // assignments below overwrite the pointers to them.
    FreeRecords(m_aBodyStates, m_aArrowStates, m_pItems, m_ui8ItemCount);
    TakeBaseRecord(base);
    // The copies hand the picture pointers over to the members. The local records are therefore
    // not passed to FreeRecords on this path, which would drop pictures now in use.
    for (int i = 0; i < kBodyStateCount; ++i) m_aBodyStates[i] = aBodies[i];
    for (int i = 0; i < kStateCount; ++i) m_aArrowStates[i] = aArrows[i];
    m_pItems = pItems;
    m_ui8ItemCount = ui8ItemCount;
    // An index left from a longer table could lie past the end of the new one.
    m_ui8Item = 0;
    m_fScaleRate = fScaleRate;
    m_vTitleSize = {afTitleSize[0], afTitleSize[1]};
    m_fTitleOffset = fTitleOffset;
    m_fValueOffset = fValueOffset;
    m_fArrowSpacing = fArrowSpacing;
    m_ui8Options = ui8Options;
    m_ui8Kind = ui8Kind;
    m_pTitle = pTitle;
    m_fReadyDelay = fReadyDelay;
    m_pTitleText = pTitleText;
    m_pValueText = pValueText;
    m_pValuePicture = pValuePicture;
    m_apArrows[0] = apArrows[0];
    m_apArrows[1] = apArrows[1];
    m_apFrames[0] = apFrames[0];
    m_apFrames[1] = apFrames[1];
    m_pSounds = pSounds;
    return 1;
}

void CKInterfaceButtonDouble::Release() {
    FreeRecords(m_aBodyStates, m_aArrowStates, m_pItems, m_ui8ItemCount);
    // Clearing the pointer and the count makes the later FreeRecords call in the destructor skip
    // the items, and makes loops over them run zero times.
    m_pItems = nullptr;
    m_ui8ItemCount = 0;
    m_ui8Item = 0;
    CKInterfaceWidget::Release();
}

int CKInterfaceButtonDouble::Notify(int a_iCode) {
    ForEachObject([a_iCode](CObject2dBase* a_pObject) { a_pObject->Notify(a_iCode); });
    for (CKObject* pObject : {m_pTitle, m_pSounds})
        if (pObject) pObject->Notify(a_iCode);
    for (const CKDoubleArrowRecord& rArrow : m_aArrowStates)
        if (rArrow.m_pBurst) rArrow.m_pBurst->Notify(a_iCode);
    // The test of the pointer covers a button without a loaded record, where there is no table to
    // walk.
    for (uint8_t i = 0; m_pItems && i < m_ui8ItemCount; ++i) {
        if (m_pItems[i].m_pLabel) m_pItems[i].m_pLabel->Notify(a_iCode);
        widget::NotifyActionLists(m_pItems[i], a_iCode);
    }
    return 1;
}

// ------------------------------------------------------------------ life on the page

void CKInterfaceButtonDouble::Open(bool a_bSelected) {
    // Items are a requirement of the data; a refused record leaves none.
    if (!HasItems()) return;
    // With the state unset, the SetDisplayState call at the end cannot take the new state for the
    // current one and return early, so a reopened button gets its looks and targets again.
    m_ui8State = kNoState;
    m_ui8Item = 0;
    if (m_pOwner) m_pOwner->InitWidget(this);
    CKInterfaceWidget::Open(a_bSelected);
    Show();
    // The setting is read before the first state is entered, because a button without a setting
    // shows its current item again from within SetDisplayState.
    ReadOptionValue();
    m_fReadyTimer = m_fReadyDelay;
    // Each size starts at 0, so the button unfolds once SetDisplayState has given the targets and
    // the ready delay has run out.
    for (CLinearApproach& rSize : m_aSizes) rSize = {0.0f, m_fScaleRate, 0.0f};
    for (const CKDoubleArrowRecord& rArrow : m_aArrowStates) widget::SwitchOffNode(rArrow.m_pBurst);
    SetDisplayState(a_bSelected ? STATE_SELECTED : STATE_NORMAL);
}

void CKInterfaceButtonDouble::Close() {
    CKInterfaceWidget::Close();
    ForEachObject([](CObject2dBase* a_pObject) { a_pObject->Hide(); });
    // Stepping runs the action lists of one item after another, so videos may belong to items
    // other than the current one; the whole table is walked.
    for (uint8_t i = 0; m_pItems && i < m_ui8ItemCount; ++i) widget::StopVideos(m_pItems[i]);
}

void CKInterfaceButtonDouble::Update(CKTimer* a_pFrame) {
    CKInterfaceWidget::Update(a_pFrame);
    // A settled button costs nothing more per frame. The ready timer is tested as well because it
    // has to run down even when nothing else moves.
    if (!(m_ui8Flags & FLAG_ANIMATING) && !(m_fReadyTimer > 0.0f)) return;
    // The flag is cleared first and set again below only if a size, the delay or, in ApplyAlpha,
    // the transparency still has some way to go.
    m_ui8Flags &= uint8_t(~FLAG_ANIMATING);
    const float fDt = FrameTime(a_pFrame);
    // Sizes hold still while the ready delay runs.
    bool bMoving = false;
    for (CLinearApproach& rSize : m_aSizes) {
        if (!(m_fReadyTimer > 0.0f)) rSize.Update(fDt);
        bMoving |= rSize.m_fValue != rSize.m_fTarget;
    }
    auto size = [this](int a_iWidth, int a_iHeight, CObject2dBase* a_pObject) {
        if (a_pObject) widget::SetObjectSize(a_pObject, m_aSizes[a_iWidth].m_fValue, m_aSizes[a_iHeight].m_fValue);
    };
    size(FRAME0_WIDTH, FRAME0_HEIGHT, m_apFrames[0]);
    size(FRAME1_WIDTH, FRAME1_HEIGHT, m_apFrames[1]);
    size(ARROW0_WIDTH, ARROW0_HEIGHT, m_apArrows[0]);
    size(ARROW1_WIDTH, ARROW1_HEIGHT, m_apArrows[1]);
    size(VALUE_WIDTH, VALUE_HEIGHT, m_pValueText);
    size(TITLE_WIDTH, TITLE_HEIGHT, m_pTitleText);
    // The value's picture is as large as its text.
    size(VALUE_WIDTH, VALUE_HEIGHT, m_pValuePicture);
    if (bMoving || m_fReadyTimer > 0.0f) m_ui8Flags |= FLAG_ANIMATING;
    m_Alpha.Update(fDt);
    ApplyAlpha(false);
    // The timer falls last, so the frame in which it runs out still holds the sizes. With a delay
    // of 0.1 and frames of 0.06 it goes to 0.04 and then to -0.02, and the sizes first move in the
    // third frame. The flag set above keeps Update running until then.
    if (m_fReadyTimer > 0.0f) m_fReadyTimer -= fDt;
}

void CKInterfaceButtonDouble::SetPosition(float a_fX, float a_fY) {
    CKInterfaceWidget::SetPosition(a_fX, a_fY);
    SetObjectOffset(m_pTitleText, a_fX + m_fTitleOffset, a_fY);
    SetObjectOffset(m_pValueText, a_fX + m_fValueOffset, a_fY);
    SetObjectOffset(m_pValuePicture, a_fX + m_fValueOffset, a_fY);
    // The arrows stand on either side of the value, not of the button. With x at 0.5, a value
    // offset of 0.2 and a spacing of 0.1, the value is at 0.7 and the arrows are at 0.6 and 0.8.
    SetObjectOffset(m_apArrows[0], a_fX + m_fValueOffset - m_fArrowSpacing, a_fY);
    SetObjectOffset(m_apArrows[1], a_fX + m_fValueOffset + m_fArrowSpacing, a_fY);
    SetObjectOffset(m_apFrames[0], a_fX, a_fY);
    SetObjectOffset(m_apFrames[1], a_fX, a_fY);
}

void CKInterfaceButtonDouble::ApplyAlpha(bool a_bUseNormalState) {
    // While Open runs the state is still unset: the normal state's colours stand in.
    const uint8_t ui8State = a_bUseNormalState || m_ui8State >= kStateCount ? uint8_t(STATE_NORMAL) : m_ui8State;
    const CKDoubleBodyRecord& rBody = BodyOf(ui8State);
    const float fAlpha = m_Alpha.m_fValue;
    widget::SetObjectColour(m_pTitleText, rBody.m_TitleColour, fAlpha);
    widget::SetObjectColour(m_pValueText, rBody.m_ValueTextColour, fAlpha);
    widget::SetObjectColour(m_pValuePicture, rBody.m_ValuePictureColour, fAlpha);
    for (int i = 0; i < 2; ++i) {
        widget::SetObjectColour(m_apFrames[i], rBody.m_aFrameColours[i], fAlpha);
        // The colour must come from the record that ArrowOf picks for this arrow; while one arrow
        // looks pressed, the other keeps the selected colours.
        widget::SetObjectColour(m_apArrows[i], ArrowOf(ui8State, i).m_aColours[i], fAlpha);
    }
    // Unlike a button, the double button stays shown at any transparency.
    if (m_Alpha.m_fValue != m_Alpha.m_fTarget) m_ui8Flags |= FLAG_ANIMATING;
}

void CKInterfaceButtonDouble::Show() {
    CKInterfaceWidget::Show();
    ForEachObject([](CObject2dBase* a_pObject) { a_pObject->Show(); });
}

void CKInterfaceButtonDouble::Hide() {
    CKInterfaceWidget::Hide();
    ForEachObject([](CObject2dBase* a_pObject) { a_pObject->Hide(); });
}

void CKInterfaceButtonDouble::OnNextMenu() {
    m_ui8Flags |= FLAG_ANIMATING;
    // The delay starts again, so Update holds the sizes for that time before they shrink, at the
    // rates set by the last state change.
    m_fReadyTimer = m_fReadyDelay;
    // The title keeps its height while everything else folds away.
    for (int i = FRAME0_WIDTH; i <= TITLE_WIDTH; ++i) m_aSizes[i].m_fTarget = 0.0f;
}

// ------------------------------------------------------------------ states

const CKDoubleBodyRecord& CKInterfaceButtonDouble::BodyOf(uint8_t a_ui8State) const {
    // States past the body records have no body looks of their own and borrow the selected ones.
    // An unset state is past kStateCount too and falls back to the normal looks, which keeps the
    // index inside the array before the first state is entered.
    if (a_ui8State < kBodyStateCount) return m_aBodyStates[a_ui8State];
    return m_aBodyStates[a_ui8State < kStateCount ? STATE_SELECTED : STATE_NORMAL];
}

const CKDoubleArrowRecord& CKInterfaceButtonDouble::ArrowOf(uint8_t a_ui8State, int a_iArrow) const {
    if (a_ui8State < kBodyStateCount) return m_aArrowStates[a_ui8State];
    if (a_ui8State >= kStateCount) return m_aArrowStates[STATE_NORMAL];
    // Only the arrow on the last step's side looks pressed.
    const int iPressed = m_ui8Side == 1 ? 0 : 1;
    // The other arrow takes the selected record. With m_ui8Side at 1, the step to the previous
    // item, arrow 0 gets the record of the state itself and arrow 1 the selected one.
    return m_aArrowStates[a_iArrow == iPressed ? a_ui8State : uint8_t(STATE_SELECTED)];
}

void CKInterfaceButtonDouble::SetState(uint8_t a_ui8Request) {
    if (a_ui8Request != CKMenuBase::REQUEST_PREVIOUS && a_ui8Request != CKMenuBase::REQUEST_NEXT) {
        // A request that maps to no display state comes back as kNoState and leaves the looks
        // unchanged.
        const uint8_t ui8State = RequestedState(a_ui8Request, STATE_PRESSED);
        if (ui8State != kNoState) SetDisplayState(ui8State);
        return;
    }
    // A disabled arrow request leaves the side alone.
    if (IsDisabled()) {
        SetDisplayState(STATE_DISABLED_SELECTED);
        return;
    }
    // The side has to be stored before the state is entered: ArrowOf uses it to choose the pressed
    // arrow, and StepValue uses it for the direction. It stays as it is afterwards, so a press
    // without an arrow request steps the same way as the last arrow did.
    m_ui8Side = a_ui8Request == CKMenuBase::REQUEST_PREVIOUS ? 1 : 0;
    SetDisplayState(STATE_ARROW);
}

void CKInterfaceButtonDouble::SetDisabled(bool a_bDisabled) {
    // Without this test a repeated call would go on to pick and enter a state although nothing had
    // changed.
    if (IsDisabled() == a_bDisabled) return;
    CKInterfaceWidget::SetDisabled(a_bDisabled);
    const uint8_t ui8State = StateWithDisabled(m_ui8State, a_bDisabled, kStateCount);
    if (ui8State != kNoState) SetDisplayState(ui8State);
}

void CKInterfaceButtonDouble::SetDisplayState(uint8_t a_ui8State) {
    // Entering the current state again does nothing, so a request repeated while the button is
    // pressed steps the value once; the state has to be left before the next step. The second test
    // also keeps kNoState from being used as an index.
    if (a_ui8State == m_ui8State || a_ui8State >= kStateCount) return;
    const uint8_t ui8Previous = m_ui8State;
    m_ui8State = a_ui8State;
    m_ui8Flags |= FLAG_ANIMATING;
    const CKDoubleBodyRecord& rBody = BodyOf(a_ui8State);
    // The two pointers may lead to different records, as only one arrow looks pressed. Each arrow
    // then reads its own index within its record.
    const CKDoubleArrowRecord* apArrows[2] = {&ArrowOf(a_ui8State, 0), &ArrowOf(a_ui8State, 1)};

    // Every size arrives together with frame 0's width.
    CLinearApproach* apSizes[APPROACH_COUNT];
    for (int i = 0; i < APPROACH_COUNT; ++i) apSizes[i] = &m_aSizes[i];
    // The entries must stand in the order of the size indices: the four frame sizes, the four
    // arrow sizes, the value and then the title, widths before heights in each group. OnNextMenu
    // counts on the title's height being last.
    const float afTargets[APPROACH_COUNT] = {
        rBody.m_afFrameSize[0][0],     rBody.m_afFrameSize[1][0],     rBody.m_afFrameSize[0][1],
        rBody.m_afFrameSize[1][1],     apArrows[0]->m_afSize[0][0],   apArrows[1]->m_afSize[1][0],
        apArrows[0]->m_afSize[0][1],   apArrows[1]->m_afSize[1][1],   rBody.m_afValueTextSize[0],
        rBody.m_afValueTextSize[1],    m_vTitleSize.x,                m_vTitleSize.y,
    };
    widget::RetargetTogether(apSizes, afTargets, APPROACH_COUNT, m_fScaleRate);

    for (int i = 1; i >= 0; --i)
        widget::SetPictureLooks(m_apArrows[i], apArrows[i]->m_apPictures[i], true, apArrows[i]->m_aColours[i],
                                apArrows[i]->m_aui8Blend[i]);
    if (CTextBox2d* pTitle = widget::AsText(m_pTitleText))
        if (CKLocText* pText = dynamic_cast<CKLocText*>(m_pTitle)) pTitle->SetLocText(pText);
    widget::SetObjectColour(m_pTitleText, rBody.m_TitleColour, 1.0f);
    widget::SetObjectColour(m_pValueText, rBody.m_ValueTextColour, 1.0f);
    // No texture is passed, because the value's picture belongs to the current item and is set in
    // ShowCurrentItem; the state decides its colour and blend alone.
    widget::SetPictureLooks(m_pValuePicture, nullptr, false, rBody.m_ValuePictureColour, rBody.m_ui8ValuePictureBlend);
    for (int i = 1; i >= 0; --i)
        widget::SetPictureLooks(m_apFrames[i], rBody.m_apFramePictures[i], true, rBody.m_aFrameColours[i],
                                rBody.m_aui8FrameBlend[i]);

    // A state entered while the page opens plays nothing.
    if (IsLive() && a_ui8State >= STATE_SELECTED) widget::PlayListSound(m_pSounds, a_ui8State - STATE_SELECTED);
    // The burst comes from the record of the state itself and not through ArrowOf, so it is the
    // same one whichever side was pressed.
    widget::BurstNode(m_aArrowStates[a_ui8State].m_pBurst);

    // A hold double button steps when the press is released.
    if (!IsHold()) {
        if (a_ui8State == STATE_PRESSED) StepValue(STATE_PRESSED);
    } else if (a_ui8State != STATE_PRESSED && ui8Previous == STATE_PRESSED) {
        // The state passed is the pressed one and not the one being entered, since StepValue moves
        // the item for that state alone.
        StepValue(STATE_PRESSED);
    }
    // A button tied to no setting shows its item again, and so runs the item's actions again, on
    // each state it enters other than the pressed one.
    if (a_ui8State != STATE_PRESSED && GetKind() == KIND_NONE) StepValue(a_ui8State);
}

// ------------------------------------------------------------------ the value

uint8_t CKInterfaceButtonDouble::ItemFromFraction(float a_fFraction) const {
    // Undoes the division of item by count in StepSetting. With 10 items, 0.3 gives item 3, and
    // 0.25 lands on 2.5, which rounds to 2. A stored 1.0 gives 10, one past the end, and is cut to
    // item 9.
    const double dIndex = RoundHalfEven(static_cast<double>(a_fFraction) * m_ui8ItemCount);
    if (!(dIndex > 0.0)) return 0;  // negative, and not a number
    if (dIndex >= m_ui8ItemCount) return static_cast<uint8_t>(m_ui8ItemCount - 1);
    return static_cast<uint8_t>(dIndex);
}

void CKInterfaceButtonDouble::StepValue(uint8_t a_ui8State) {
    if (!HasItems()) return;
    if (a_ui8State == STATE_PRESSED) {
        const bool bPrevious = m_ui8Side == 1;
        const bool bWrap = (m_ui8Options & OPTION_WRAP) != 0;
        const uint8_t ui8Last = static_cast<uint8_t>(m_ui8ItemCount - 1);
        bool bChanged = true;
        // Brings a stale index back into the table first, so the comparisons with the last item
        // below hold.
        if (m_ui8Item >= m_ui8ItemCount) m_ui8Item = ui8Last;
        if (bPrevious && m_ui8Item > 0)
            --m_ui8Item;
        else if (bPrevious && bWrap)
            m_ui8Item = ui8Last;
        else if (!bPrevious && m_ui8Item < ui8Last)
            ++m_ui8Item;
        else if (!bPrevious && bWrap)
            m_ui8Item = 0;
        else
            bChanged = false;
        // The setting is told even if the item stayed put at an end of the table. With 4 items and
        // item 3 shown, a step to the next gives item 0 with wrap; without it the item stays 3 and
        // bChanged is false, yet some kinds still step a choice of their own.
        if (CKMenuGameManagerInterface* pGame = GameManager()) StepSetting(pGame, bChanged, bPrevious);
    }
    ShowCurrentItem();
}

void CKInterfaceButtonDouble::StepSetting(CKMenuGameManagerInterface* a_pGame, bool a_bChanged, bool a_bPrevious) {
    // The fraction runs from 0 to just below 1: with 10 items the last one gives 0.9. The count
    // cannot be 0 here, as StepValue returns early without items.
    const float fFraction = static_cast<float>(m_ui8Item) / static_cast<float>(m_ui8ItemCount);
    Block block;
    const bool bBlock = a_pGame->GetEditedSettings(block);
    // The value written into the block is put in force at once.
    auto write = [&](auto a_Change) {
        // Needs both a moved item and a fetched block; handing back a block that was never filled
        // would overwrite the other settings with stray bytes. The result tells the caller whether
        // anything was written.
        if (!a_bChanged || !bBlock) return false;
        a_Change();
        a_pGame->SetEditedSettings(block);
        a_pGame->ApplyEditedSettings();
        return true;
    };
    const uint8_t ui8Kind = GetKind();
    // Language, speakers, display mode, aspect and pads are stepped by the game manager, whether
    // or not the item moved. The other kinds act only when a_bChanged is set, so the setting does
    // not run on while the display stands still at the end of the table.
    switch (ui8Kind) {
        case KIND_LANGUAGE:
            a_pGame->StepLanguage(a_bPrevious);
            break;
        case KIND_GAMMA:
            write([&] { PutF32(block, kOffGamma, fFraction); });
            break;
        case KIND_MULTISAMPLE: {
            const uint32_t ui32Levels = a_pGame->GetMultiSampleLevelCount();
            // The count is unsigned, so subtracting 1 from 0 would wrap to a huge number; with one
            // level or none the top is 0. With 5 levels and item 5 of 10, the level is 4 times
            // 0.5, which is 2.
            const float fTop = ui32Levels > 1 ? static_cast<float>(ui32Levels - 1) : 0.0f;
            const auto i32Level = static_cast<int32_t>(RoundHalfEven(static_cast<double>(fTop * fFraction)));
            if (write([&] { PutI32(block, kOffMultiSample, i32Level); })) a_pGame->ApplyMultiSampleLevel();
            break;
        }
        case KIND_SEQUENCE_TEXTS:
            if (a_bChanged) a_pGame->ToggleSettingsByte4();
            break;
        case KIND_VIBRATION:
            if (a_bChanged) a_pGame->ToggleVibration();
            break;
        case KIND_SPEAKERS:
            a_pGame->StepSpeakerMode(a_bPrevious);
            break;
        case KIND_MUSIC_VOLUME:
        case KIND_SPEECH_VOLUME:
        case KIND_EFFECTS_VOLUME:
            write([&] { PutF32(block, VolumeOffset(ui8Kind), fFraction); });
            break;
        case KIND_BYTE29:
            if (a_bChanged) a_pGame->ToggleSettingsByte29();
            break;
        case KIND_BYTE30:
            if (a_bChanged) a_pGame->ToggleSettingsByte30();
            break;
        case KIND_DISPLAY_MODE: {
            const int32_t i32Mode = a_pGame->GetDisplayMode();
            int32_t i32Found = -1;
            // The search starts one beside the current mode, so that it does not find the same one
            // again: from mode 3 it starts at 2 going back and at 4 going forward. A mode of -1
            // means there is none to start from, and if nothing is found the mode stays.
            if (i32Mode != -1 && bBlock &&
                a_pGame->FindVideoModeByAspect(a_bPrevious, a_bPrevious ? i32Mode - 1 : i32Mode + 1,
                                               GetI32(block, kOffAspect), &i32Found))
                a_pGame->SetDisplayMode(i32Found);
            break;
        }
        case KIND_ASPECT:
            a_pGame->StepAspect(a_bPrevious);
            // The block fetched at the top dates from before the step, so it is fetched again. The
            // item then follows the aspect now stored instead of the move made in StepValue, cut
            // to the table before it is narrowed to a byte.
            if (a_pGame->GetEditedSettings(block)) {
                const int32_t i32Aspect = GetI32(block, kOffAspect);
                m_ui8Item = static_cast<uint8_t>(i32Aspect < 0 ? 0 : i32Aspect >= m_ui8ItemCount ? m_ui8ItemCount - 1
                                                                                                   : i32Aspect);
            }
            break;
        case KIND_PAD1:
        case KIND_PAD2:
            a_pGame->StepPadChoice(ui8Kind == KIND_PAD1 ? 0 : 1, a_bPrevious);
            break;
        default:
            break;
    }
}

void CKInterfaceButtonDouble::ReadOptionValue() {
    // Open calls this before any step is made. Without a game manager the item stays as it is and
    // is only shown.
    if (!HasItems()) return;
    if (CKMenuGameManagerInterface* pGame = GameManager()) ReadSetting(pGame);
    ShowCurrentItem();
}

void CKInterfaceButtonDouble::ReadSetting(CKMenuGameManagerInterface* a_pGame) {
    const uint8_t ui8Kind = GetKind();
    if (ui8Kind == KIND_PAD1 || ui8Kind == KIND_PAD2) {
        // The item index is left alone for the pads: ShowCurrentItem takes the text from the
        // identifiers in the block and not from the table.
        a_pGame->ReadPadChoice(ui8Kind == KIND_PAD1 ? 0 : 1);
        return;
    }
    Block block;
    if (ui8Kind == KIND_NONE || !a_pGame->GetEditedSettings(block)) return;
    // An index of the table, kept within the items.
    auto index = [this](int64_t a_i64Index) {
        // Stored values come from outside the table and may be negative or past its end. With 3
        // items, -1 gives item 0 and 7 gives item 2.
        if (a_i64Index < 0) return uint8_t(0);
        if (a_i64Index >= m_ui8ItemCount) return uint8_t(m_ui8ItemCount - 1);
        return static_cast<uint8_t>(a_i64Index);
    };
    // The first item of a switch stands for a stored byte of 1 and the second for any other value.
    // In a table of one item both give item 0.
    auto offSwitch = [&](uint32_t a_ui32At) { return index(block[a_ui32At] == 1 ? 0 : 1); };
    switch (ui8Kind) {
        case KIND_LANGUAGE:
            // The items name the languages in their numbers' order: the one shown is the one in force.
            m_ui8Item = index(GetI32(block, kOffLanguage));
            break;
        case KIND_GAMMA:
            m_ui8Item = ItemFromFraction(GetF32(block, kOffGamma));
            break;
        case KIND_MULTISAMPLE: {
            const uint32_t ui32Levels = a_pGame->GetMultiSampleLevelCount();
            const float fLevel = static_cast<float>(GetI32(block, kOffMultiSample));
            // Turns the level into a fraction of the top level and then into an item: level 2 of 5
            // with 10 items is 0.5 and gives item 5. With fewer than two levels the division would
            // have no usable divisor, so item 0 is shown.
            m_ui8Item = ui32Levels > 1 ? ItemFromFraction(fLevel / static_cast<float>(ui32Levels - 1)) : uint8_t(0);
            break;
        }
        case KIND_SEQUENCE_TEXTS:
            m_ui8Item = offSwitch(kOffSequenceTexts);
            break;
        case KIND_VIBRATION:
            m_ui8Item = offSwitch(kOffVibration);
            break;
        case KIND_SPEAKERS:
            m_ui8Item = index(GetI32(block, kOffSpeakers));
            break;
        case KIND_MUSIC_VOLUME:
        case KIND_SPEECH_VOLUME:
        case KIND_EFFECTS_VOLUME:
            m_ui8Item = ItemFromFraction(GetF32(block, VolumeOffset(ui8Kind)));
            break;
        case KIND_BYTE29:
            m_ui8Item = offSwitch(kOffByte29);
            break;
        case KIND_BYTE30:
            m_ui8Item = offSwitch(kOffByte30);
            break;
        case KIND_DISPLAY_MODE:
            // Without a current mode the item keeps its value, and ShowCurrentItem then shows the
            // item's own label instead of a size.
            if (a_pGame->GetDisplayMode() != -1) m_ui8Item = index(a_pGame->GetDisplayMode());
            break;
        case KIND_ASPECT:
            m_ui8Item = index(GetI32(block, kOffAspect));
            break;
        default:
            break;
    }
}

void CKInterfaceButtonDouble::ShowCurrentItem() {
    if (!HasItems()) return;
    if (m_ui8Item >= m_ui8ItemCount) m_ui8Item = static_cast<uint8_t>(m_ui8ItemCount - 1);
    const CKDoubleItem& rItem = m_pItems[m_ui8Item];
    CKMenuGameManagerInterface* pGame = GameManager();
    Block block;
    // The block is fetched afresh, because a step just made may have changed the settings since
    // StepSetting took its copy.
    const bool bBlock = pGame && pGame->GetEditedSettings(block);
    if (CTextBox2d* pValue = widget::AsText(m_pValueText)) {
        CKObject* pText = rItem.m_pLabel;
        const uint8_t ui8Kind = GetKind();
        const int32_t i32Mode = pGame ? pGame->GetDisplayMode() : -1;
        int32_t i32Width = 0, i32Height = 0;
        if (ui8Kind == KIND_SPEAKERS && pGame) {
            pText = pGame->GetSpeakerModeText(bBlock ? GetI32(block, kOffSpeakers) : m_ui8Item);
        } else if (ui8Kind == KIND_DISPLAY_MODE && i32Mode != -1) {
            // With a null text the cast at the end yields null too, so the size written here is
            // not replaced by the item's label. If the size cannot be had, the text box keeps what
            // it showed.
            pText = nullptr;
            char szSize[32];
            if (pGame->GetDisplayModeSize(i32Mode, &i32Width, &i32Height)) {
                // Two numbers of at most 11 characters, the x and the closing zero need 24 bytes,
                // so the buffer of 32 holds any pair.
                std::snprintf(szSize, sizeof(szSize), "%dx%d", i32Width, i32Height);
                pValue->SetText(szSize);
            }
        } else if ((ui8Kind == KIND_PAD1 || ui8Kind == KIND_PAD2) && bBlock) {
            // The two identifiers lie one behind the other, the first pad's at byte 64 and the
            // second's at byte 80.
            const uint8_t* pGuid = block + kOffPadGuids + (ui8Kind == KIND_PAD1 ? 0 : kGuidSize);
            const CKInput* pInput = CKInput::Get();
            char szName[CKInput::kPadChoiceTextSize] = {};
            // A controller that is gone reads as none.
            if (pInput && pInput->GetPadChoiceName(pGuid, szName, sizeof(szName)) && std::strcmp(szName, "_none") != 0) {
                pText = nullptr;
                pValue->SetText(szName);
            } else if (CKObject* pNone = m_pOwner ? m_pOwner->GetNoControllerText() : nullptr) {
                // If the owner has no such text, the label of the item stays chosen.
                pText = pNone;
            }
        }
        if (CKLocText* pLocText = dynamic_cast<CKLocText*>(pText)) pValue->SetLocText(pLocText);
    }
    if (CPicture2d* pPicture = widget::AsPicture(m_pValuePicture))
        if (rItem.m_pPicture) pPicture->SetTexture(rItem.m_pPicture);
    // The lists run each time the item is shown, even if the index did not change, for instance
    // after a step against the end of the table.
    widget::RunActionLists(rItem);
}

void CKInterfaceButtonDouble::GetValueRect(float a_afMin[2], float a_afMax[2]) {
    // Uses the full frame size of the state and not the animated one, so the area has its final
    // extent while the frame is still unfolding. Before the first state BodyOf supplies the normal
    // size.
    CentredRect(m_apFrames[0], BodyOf(m_ui8State).m_afFrameSize[0], a_afMin, a_afMax);
}

void CKInterfaceButtonDouble::GetArrowRect(int a_iArrow, float a_afMin[2], float a_afMax[2]) {
    const int iArrow = a_iArrow == 0 ? 0 : 1;
    if (!m_apArrows[iArrow]) {
        // A missing arrow gives an empty rectangle at the origin; CentredRect alone would lay an
        // area of full size around the origin.
        a_afMin[0] = a_afMin[1] = a_afMax[0] = a_afMax[1] = 0.0f;
        return;
    }
    CentredRect(m_apArrows[iArrow], ArrowOf(m_ui8State, iArrow).m_afSize[iArrow], a_afMin, a_afMax);
}
