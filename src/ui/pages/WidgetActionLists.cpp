/*
 * Reads, notifies, runs and frees the lists of videos, texts and pictures that a widget record
 * carries, and applies looks to 2D objects. Reading fills the lists in a fixed order and stops at
 * the first failure, leaving the later ones as they were. Running and notifying walk the same
 * entries and test each pointer, since a reference may be null. Of what the entries point to, only
 * the pictures are given up by FreeActionLists; the rest is merely referred to. Helpers such as
 * SetObjectSize and BurstNode cast a general object to the kind they need and do nothing for
 * another kind.
 */
#include "ui/pages/WidgetActionLists.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/loc/CKLocText.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "devices/video/CKVideo.h"
#include "devices/video/CKVideoSegment.h"
#include "gameplay/interfaces/CKParticlesNodeInterface.h"
#include "graphics/textures/TextureNames.h"
#include "platform/kit/textures/KitTexture.h"
#include "ui/2d/CObject2dBase.h"
#include "ui/2d/CPicture2d.h"
#include "ui/2d/CTextBox2d.h"

namespace widget {

namespace {

template <class T>
bool AllocateList(CKArray<T>& a_rList, uint32_t a_ui32Count) {
    // A zero count succeeds without asking the array for storage, so an empty list is not taken
    // for a failed allocation.
    if (a_ui32Count == 0) return true;
    return a_rList.Allocate(a_ui32Count) && a_rList.SetCount(a_ui32Count);
}

// A video entry holds two references, one without game structure; a picture entry a
// reference and a name of two bytes at least.
constexpr uint32_t kTextEntrySize = 8, kPictureEntrySize = 6;

}  // namespace

bool ReadListCount(CKStream* a_pStream, const char* a_szRecord, const char* a_szList, uint32_t a_ui32EntrySize,
                   uint32_t* a_pCount, bool* a_pRefused) {
    const uint32_t ui32Count = a_pStream->ReadU32();
    // A short read returns without setting a_pRefused, so the caller can tell it from a record
    // refused below.
    if (a_pStream->HasReadError()) return false;
    // Both limits are tested before the caller allocates, so a damaged count cannot ask for a huge
    // array: 1024 entries can pass, 1025 are refused even if the stream is long enough.
    if (ui32Count > kMaxListEntries || !a_pStream->CheckCount(ui32Count, a_ui32EntrySize)) {
        RefuseRecord(a_pStream, a_szRecord, "its %s list claims %u entries", a_szList, ui32Count);
        *a_pRefused = true;
        return false;
    }
    *a_pCount = ui32Count;
    return true;
}

bool ReadActionLists(CKStream* a_pStream, int a_iKind, const char* a_szRecord, SWidgetActionLists* a_pLists,
                     bool* a_pRefused) {
    CKStream& s = *a_pStream;
    const bool bWithStructure = a_iKind == 0 || a_iKind == 1 || a_iKind == 7;
    uint32_t ui32Count = 0;
    // The size passed is what one entry takes in the stream, two references of 4 bytes or just
    // one: 10 entries need 80 bytes with structure and 40 without.
    if (!ReadListCount(a_pStream, a_szRecord, "video", bWithStructure ? 8 : 4, &ui32Count, a_pRefused) ||
        !AllocateList(a_pLists->m_Videos, ui32Count))
        return false;
    // Entries are cleared up front because the read loop stops at the first error and would leave
    // the lower indices unset.
    for (uint32_t i = ui32Count; i-- > 0;) a_pLists->m_Videos[i] = {nullptr, nullptr};
    // The index is tested before it is decremented, so a count of 3 visits 2, 1, 0 and a count of
    // 0 visits nothing, without the unsigned index wrapping inside the body.
    for (uint32_t i = ui32Count; i-- > 0 && !s.HasReadError();) {
        SWidgetVideo& rVideo = a_pLists->m_Videos[i];
        rVideo.m_pVideo = bWithStructure ? StreamReadRef<CKVideo>(a_pStream) : nullptr;
        rVideo.m_pSegment = StreamReadRef<CKVideoSegment>(a_pStream);
    }
    if (s.HasReadError()) return false;
    if (!ReadListCount(a_pStream, a_szRecord, "text", kTextEntrySize, &ui32Count, a_pRefused) ||
        !AllocateList(a_pLists->m_Texts, ui32Count))
        return false;
    for (uint32_t i = ui32Count; i-- > 0;) a_pLists->m_Texts[i] = {nullptr, nullptr};
    for (uint32_t i = ui32Count; i-- > 0 && !s.HasReadError();) {
        a_pLists->m_Texts[i].m_pTextObject = StreamReadRef<CObject2dBase>(a_pStream);
        a_pLists->m_Texts[i].m_pText = StreamReadRef<CKObject>(a_pStream);
    }
    if (s.HasReadError()) return false;
    if (!ReadListCount(a_pStream, a_szRecord, "picture", kPictureEntrySize, &ui32Count, a_pRefused) ||
        !AllocateList(a_pLists->m_Pictures, ui32Count))
        return false;
    // Clearing matters most for this list: after a read that broke off, FreeActionLists still
    // hands every entry to DropPicture, which skips nulls but would destroy a stray pointer.
    for (uint32_t i = ui32Count; i-- > 0;) a_pLists->m_Pictures[i] = {nullptr, nullptr};
    for (uint32_t i = ui32Count; i-- > 0 && !s.HasReadError();) {
        a_pLists->m_Pictures[i].m_pObject = StreamReadRef<CObject2dBase>(a_pStream);
        a_pLists->m_Pictures[i].m_pPicture = ReadPicture(a_pStream);
    }
    return !s.HasReadError();
}

void FreeActionLists(SWidgetActionLists* a_pLists) {
    // The pictures must go before the storage, since the entries hold the pointers needed to drop
    // them.
    for (SWidgetPicture& rPicture : a_pLists->m_Pictures) DropPicture(&rPicture.m_pPicture);
    FreeArrayStorage(a_pLists->m_Videos);
    FreeArrayStorage(a_pLists->m_Texts);
    FreeArrayStorage(a_pLists->m_Pictures);
    // With the counts at zero, a later run, notification or second free finds no entries to walk.
    a_pLists->m_Videos.m_ui32Count = a_pLists->m_Texts.m_ui32Count = a_pLists->m_Pictures.m_ui32Count = 0;
}

// Both halves of a video or text entry get the code, each under its own null test; a picture entry
// passes it to its 2D object alone.
void NotifyActionLists(const SWidgetActionLists& a_Lists, int a_iCode) {
    for (const SWidgetVideo& rVideo : a_Lists.m_Videos) {
        if (rVideo.m_pVideo) rVideo.m_pVideo->Notify(a_iCode);
        if (rVideo.m_pSegment) rVideo.m_pSegment->Notify(a_iCode);
    }
    for (const SWidgetText& rText : a_Lists.m_Texts) {
        if (rText.m_pTextObject) rText.m_pTextObject->Notify(a_iCode);
        if (rText.m_pText) rText.m_pText->Notify(a_iCode);
    }
    for (const SWidgetPicture& rPicture : a_Lists.m_Pictures)
        if (rPicture.m_pObject) rPicture.m_pObject->Notify(a_iCode);
}

void RunActionLists(const SWidgetActionLists& a_Lists) {
    // The stopped clock holds back the videos only; texts and pictures still change.
    if (!IsClockStopped()) {
        for (uint32_t i = a_Lists.m_Videos.Count(); i-- > 0;) {
            const SWidgetVideo& rVideo = a_Lists.m_Videos[i];
            // A segment takes precedence: when an entry has both, the video's own Play is not
            // called here.
            if (rVideo.m_pSegment)
                rVideo.m_pSegment->Play(CKVideoSegment::kModeDefault);
            else if (rVideo.m_pVideo)
                rVideo.m_pVideo->Play(1, nullptr);
        }
    }
    for (uint32_t i = a_Lists.m_Texts.Count(); i-- > 0;) {
        const SWidgetText& rText = a_Lists.m_Texts[i];
        CTextBox2d* pBox = AsText(rText.m_pTextObject);
        // The text is stored as a plain CKObject, so its kind is checked here; an entry that fails
        // either cast is passed over.
        CKLocText* pText = dynamic_cast<CKLocText*>(rText.m_pText);
        if (pBox && pText) pBox->SetLocText(pText);
    }
    for (uint32_t i = a_Lists.m_Pictures.Count(); i-- > 0;) {
        const SWidgetPicture& rPicture = a_Lists.m_Pictures[i];
        CPicture2d* pPicture = AsPicture(rPicture.m_pObject);
        // An entry without a picture leaves the object's texture alone, unlike SetPictureLooks,
        // which can clear it.
        if (pPicture && rPicture.m_pPicture) pPicture->SetTexture(rPicture.m_pPicture);
    }
}

void StopVideos(const SWidgetActionLists& a_Lists) {
    for (const SWidgetVideo& rVideo : a_Lists.m_Videos)
        if (rVideo.m_pVideo) rVideo.m_pVideo->Stop();
}

KitTexture* ReadPicture(CKStream* a_pStream) { return ReadTextureReference(a_pStream); }

// Takes the address of the pointer so that it can null it; a second call on the same slot then
// does nothing instead of destroying the texture twice.
void DropPicture(KitTexture** a_ppPicture) {
    if (*a_ppPicture) KitTextureDestroy(*a_ppPicture);
    *a_ppPicture = nullptr;
}

bool IsClockStopped() {
    CKClock* pClock = CKYellowPages::GetClock();
    CKTimer* pTimer = pClock ? pClock->GetTimer() : nullptr;
    // A missing clock or timer counts as running, so RunActionLists still plays videos then.
    return pTimer && pTimer->GetState() == CKTimer::STOPPED;
}

CTextBox2d* AsText(CObject2dBase* a_pObject) { return dynamic_cast<CTextBox2d*>(a_pObject); }

CPicture2d* AsPicture(CObject2dBase* a_pObject) { return dynamic_cast<CPicture2d*>(a_pObject); }

void SetObjectColour(CObject2dBase* a_pObject, const CColor& a_Colour, float a_fAlpha) {
    if (!a_pObject) return;
    // Only the alpha is scaled: 255 at 0.5 gives 127.5, stored as 127. The product must fit a
    // byte, because converting a float outside that range is undefined.
    const uint8_t aui8Colour[4] = {a_Colour.r, a_Colour.g, a_Colour.b,
                                   static_cast<uint8_t>(a_fAlpha * static_cast<float>(a_Colour.a))};
    a_pObject->SetPackedColor(aui8Colour);
}

void SetPictureLooks(CObject2dBase* a_pObject, KitTexture* a_pPicture, bool a_bSetPicture, const CColor& a_Colour,
                     uint8_t a_ui8Blend) {
    if (!a_pObject) return;
    // Texture and blend mode apply to pictures only, while the colour below reaches any object,
    // with a factor of 1 that keeps its alpha.
    if (CPicture2d* pPicture = AsPicture(a_pObject)) {
        if (a_bSetPicture) pPicture->SetTexture(a_pPicture);
        pPicture->m_ui8BlendMode = a_ui8Blend;
    }
    SetObjectColour(a_pObject, a_Colour, 1.0f);
}

void SetObjectSize(CObject2dBase* a_pObject, float a_fWidth, float a_fHeight) {
    // A null object fails both casts and is ignored.
    if (CPicture2d* pPicture = AsPicture(a_pObject))
        pPicture->SetSize(a_fWidth, a_fHeight);
    else if (CTextBox2d* pText = AsText(a_pObject))
        pText->SetBoxSize(a_fWidth, a_fHeight);  // lays the text out again
}

void PlayListSound(CKObject* a_pSounds, uint32_t a_ui32Index) {
    CKSoundDictionaryID* pList = dynamic_cast<CKSoundDictionaryID*>(a_pSounds);
    // The index is checked before the array is read, and an empty slot in the list stays silent as
    // well.
    if (!pList || !pList->m_ppSounds || a_ui32Index >= pList->m_ui32Count) return;
    CKSound* pSound = pList->m_ppSounds[a_ui32Index];
    if (!pSound) return;
    pSound->Set2D(true);
    pSound->Play(0.0f);
}

void BurstNode(CKObject* a_pNode) {
    CKParticlesNodeInterface* pNode = dynamic_cast<CKParticlesNodeInterface*>(a_pNode);
    if (!pNode) return;
    // A node whose points are full gets no new one but is still set to burst and switched on.
    if (pNode->GetEmissionPointCount() < CKParticlesNodeInterface::kMaxEmissionPoints) {
        const CVector3 origin{0.0f, 0.0f, 0.0f};
        pNode->AddEmissionPoint(&origin, &origin);
    }
    pNode->SetFlags(CKParticlesNodeInterface::kFlagBurst);
    pNode->SetEmitting(true);
}

void SwitchOffNode(CKObject* a_pNode) {
    if (CKParticlesNodeInterface* pNode = dynamic_cast<CKParticlesNodeInterface*>(a_pNode)) pNode->SetEmitting(false);
}

void RetargetTogether(CLinearApproach* const* a_ppApproaches, const float* a_pfTargets, uint32_t a_ui32Count,
                      float a_fRate) {
    if (a_ui32Count == 0) return;
    // Distances run from the old target to the new one, so arriving together assumes each approach
    // had reached its old target. This is taken before the loop, which overwrites the first
    // target.
    const float fReference = a_pfTargets[0] - a_ppApproaches[0]->m_fTarget;
    for (uint32_t i = 0; i < a_ui32Count; ++i) {
        CLinearApproach& rApproach = *a_ppApproaches[i];
        // The zero test also guards the division below. At rate 2, with the first target going
        // from 0 to 10 and the second from 5 to 10, the second gets 2 x 5 / 10 = 1, and both need
        // 5 units of time.
        if (i == 0 || fReference == 0.0f)
            rApproach.m_fSpeed = a_fRate;
        else
            rApproach.m_fSpeed = a_fRate * std::fabs((a_pfTargets[i] - rApproach.m_fTarget) / fReference);
        rApproach.m_fTarget = a_pfTargets[i];
    }
}

}  // namespace widget
