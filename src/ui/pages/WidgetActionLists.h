#pragma once
// What the page widgets share: the action lists of their records (videos to play, texts
// and pictures to show), how such a list is read and run, and the looks they apply to
// their 2D objects (colours with the transparency in their alpha, pictures, state sounds,
// particle bursts, sizes that all arrive together).
#include <cstdint>

#include "core/math/CColor.h"
#include "core/math/CLinearApproach.h"
#include "core/memory/CKArray.h"

class CKObject;
class CKStream;
class CKVideo;
class CKVideoSegment;
class CObject2dBase;
class CPicture2d;
class CTextBox2d;
struct KitTexture;

struct SWidgetVideo {
    CKVideo* m_pVideo;
    CKVideoSegment* m_pSegment;
};
struct SWidgetText {
    CObject2dBase* m_pTextObject;
    CKObject* m_pText;  // a localised text
};
struct SWidgetPicture {
    CObject2dBase* m_pObject;
    KitTexture* m_pPicture;
};

// The three lists that an item or a state carries besides its own.
struct SWidgetActionLists {
    CKArray<SWidgetVideo> m_Videos;
    CKArray<SWidgetText> m_Texts;
    CKArray<SWidgetPicture> m_Pictures;
};

namespace widget {

// The most entries an action list of a record may hold.
constexpr uint32_t kMaxListEntries = 1024;

// A list count the stream can hold at a_ui32EntrySize bytes or more per entry and the
// bound allows; otherwise the record is refused with a message naming the list, and
// a_pRefused is set.
bool ReadListCount(CKStream* a_pStream, const char* a_szRecord, const char* a_szList, uint32_t a_ui32EntrySize,
                   uint32_t* a_pCount, bool* a_pRefused);
// The video, text and picture lists in that order, each a count and the entries from the
// last to the first. A video's own reference is only in the records that can name game
// structure (kinds 0, 1 and 7). False when the stream ran short or a count was refused.
bool ReadActionLists(CKStream* a_pStream, int a_iKind, const char* a_szRecord, SWidgetActionLists* a_pLists,
                     bool* a_pRefused);
// Drops the pictures' uses and frees the lists.
void FreeActionLists(SWidgetActionLists* a_pLists);
void NotifyActionLists(const SWidgetActionLists& a_Lists, int a_iCode);
// Videos (unless the game clock is stopped), then texts, then pictures, each list from
// its last entry to its first.
void RunActionLists(const SWidgetActionLists& a_Lists);
void StopVideos(const SWidgetActionLists& a_Lists);
// A texture reference of a record, or null.
KitTexture* ReadPicture(CKStream* a_pStream);
void DropPicture(KitTexture** a_ppPicture);

// The game clock's timer is stopped.
bool IsClockStopped();

CTextBox2d* AsText(CObject2dBase* a_pObject);
CPicture2d* AsPicture(CObject2dBase* a_pObject);
// The object's colour with its alpha byte scaled by a_fAlpha (truncated).
void SetObjectColour(CObject2dBase* a_pObject, const CColor& a_Colour, float a_fAlpha);
// Blend mode and colour; the picture too when a_bSetPicture (a null picture then clears
// the texture).
void SetPictureLooks(CObject2dBase* a_pObject, KitTexture* a_pPicture, bool a_bSetPicture, const CColor& a_Colour,
                     uint8_t a_ui8Blend);
// A picture object takes the size; a text object takes it as its box and lays out again.
void SetObjectSize(CObject2dBase* a_pObject, float a_fWidth, float a_fHeight);

// Sound a_ui32Index of a sound list plays as an interface sound (nothing past its end).
void PlayListSound(CKObject* a_pSounds, uint32_t a_ui32Index);
// The node bursts at its origin (the point is queued while it holds fewer than 64).
void BurstNode(CKObject* a_pNode);
void SwitchOffNode(CKObject* a_pNode);

// Every approach gets its target so that all arrive together with the first one, which
// moves at a_fRate: the others move at a_fRate times their distance over the first's
// (a_fRate when the first does not move).
void RetargetTogether(CLinearApproach* const* a_ppApproaches, const float* a_pfTargets, uint32_t a_ui32Count,
                      float a_fRate);

}  // namespace widget
