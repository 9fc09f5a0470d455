/*
 * Independent helpers for error reports, byte and 16-bit strings, paths, random numbers, curves
 * and frame marking. The reports share state kept per thread: RefuseData and LeaveOutData both end
 * in ReportKErr, which records the last code, while QuietRefusals and KeptOmission objects change,
 * for as long as they live, whether the text is printed. Bounded formatting runs through
 * VFormatBounded, which FormatWide also uses before widening its text. EvalBezierPoints works only
 * after SetScratchBuffer has supplied its work area.
 */
#include "core/runtime/CoreUtilities.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/math/CVector3.h"
#include "platform/Platform.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/System.h"

void DebugHook(int, const char*) {}

void RegisterDebugStatPages() {
    // Page numbers and titles offered to the (empty) debug hook, in this order.
    static const struct {
        int m_iPage;
        const char* m_szTitle;
    } s_aPages[] = {
        {3, "Bug Tracker"},
        {4, "Stats moteur"},
        {5, "Stats graphiques : obj sur beacon, etc."},
        {6, "Stats des sons et des streams audio"},
        {7, "Stats des inputs"},
        {8, "Stats des collisions"},
        {9, "Stats des cameras"},
        {10, "Stats des \xE9v\xE9nements"},
        {11, "Stats des d\xE9tecteurs"},
        {12, "Stats des FX (service)"},
        {13, "Stats du pathfinding"},
        {14, "Stats des cin\xE9matiques"},
        {16, "Stats Reseau"},
        {17, "Stats diverses"},
        {18, "Stats du moteur physique"},
    };
    for (const auto& page : s_aPages) DebugHook(page.m_iPage, page.m_szTitle);
}

namespace {
thread_local int t_iLastKErrCode = 0;
// The thread's first refusal since it was cleared, and whether refusals are said.
constexpr size_t kRefusalSize = 384;
thread_local int t_iRefusalCode = 0;
thread_local char t_szRefusal[kRefusalSize] = {};
thread_local bool t_bQuietRefusals = false;
}  // namespace

int ReportKErr(int a_iCode, const char* a_szText) {
    t_iLastKErrCode = a_iCode;
    DebugHook(0, a_szText);
    return a_iCode;
}

int GetLastKErrCode() { return t_iLastKErrCode; }

void ClearLastKErrCode() { t_iLastKErrCode = 0; }

int RefuseData(int a_iCode, const char* a_szText) {
    const char* szText = a_szText ? a_szText : "";
    if (!t_bQuietRefusals) std::fprintf(stderr, "%s\n", szText);
    // Only the first refusal is kept, later ones just move the last code: after codes 5 and 7,
    // GetRefusalCode gives 5 and GetLastKErrCode 7. Code 0 marks the slot as empty, so a refusal
    // needs a nonzero code to hold its place.
    if (t_iRefusalCode == 0) {
        t_iRefusalCode = a_iCode;
        StrCopyBounded(t_szRefusal, szText, sizeof(t_szRefusal));
    }
    return ReportKErr(a_iCode, szText);
}

int GetRefusalCode() { return t_iRefusalCode; }

// Points into the calling thread's own buffer, so the text changes with ClearRefusal and the
// refusal after it; copy it to keep it longer.
const char* GetRefusalText() { return t_szRefusal; }

void ClearRefusal() {
    t_iRefusalCode = 0;
    t_szRefusal[0] = 0;
}

// The earlier setting is saved, not assumed false, so the end of an inner object leaves the thread
// quiet while an outer one lives.
QuietRefusals::QuietRefusals() : m_bSaved(t_bQuietRefusals) { t_bQuietRefusals = true; }

QuietRefusals::~QuietRefusals() { t_bQuietRefusals = m_bSaved; }

namespace {
thread_local KeptOmission* t_pOmissionKeeper = nullptr;
}  // namespace

// The innermost KeptOmission of the thread takes the text in place of standard error and keeps
// only its first. The thread's refusal is left untouched, so an omission does not count as one.
int LeaveOutData(int a_iCode, const char* a_szText) {
    const char* szText = a_szText ? a_szText : "";
    if (KeptOmission* pKeeper = t_pOmissionKeeper) {
        if (pKeeper->m_iCode == 0) {
            pKeeper->m_iCode = a_iCode;
            StrCopyBounded(pKeeper->m_szText, szText, sizeof(pKeeper->m_szText));
        }
    } else {
        std::fprintf(stderr, "%s\n", szText);
    }
    return ReportKErr(a_iCode, szText);
}

// The keepers form a stack linked through m_pPrevious. They must end in reverse order on the
// thread that made them, as local objects do, or the thread would be left pointing at a dead one.
KeptOmission::KeptOmission() : m_pPrevious(t_pOmissionKeeper), m_iCode(0), m_szText{} { t_pOmissionKeeper = this; }

KeptOmission::~KeptOmission() { t_pOmissionKeeper = m_pPrevious; }

void KeptOmission::Clear() {
    m_iCode = 0;
    m_szText[0] = 0;
}

bool SaidOnce::Say(const char* a_szText) {
    const char* szText = a_szText ? a_szText : "";
    // 64-bit FNV-1a: two different lines sharing a hash is not a concern.
    uint64_t ui64Hash = 0xCBF29CE484222325ull;
    for (const char* p = szText; *p; ++p) ui64Hash = (ui64Hash ^ static_cast<uint8_t>(*p)) * 0x100000001B3ull;
    // m_ui32Count counts the lines said, not those stored, so it can exceed kRemembered. With room
    // for 4, the fifth line finds a count of 4 and goes to slot 0, over the oldest.
    const uint32_t ui32Known = m_ui32Count < kRemembered ? m_ui32Count : kRemembered;
    for (uint32_t i = 0; i < ui32Known; ++i)
        if (m_aui64Said[i] == ui64Hash) return false;
    // Full, the oldest line is forgotten first.
    m_aui64Said[m_ui32Count % kRemembered] = ui64Hash;
    ++m_ui32Count;
    std::fprintf(stderr, "%s\n", szText);
    return true;
}

void StrCopyBounded(char* a_szDestination, const char* a_szSource, size_t a_Size) {
    if (a_Size == 0) return;
    size_t length = std::strlen(a_szSource);
    // The terminator needs a place too, so a text of exactly a_Size characters is cut: "abcd" into
    // 4 bytes gives "abc". The two ranges must not overlap.
    if (length < a_Size) {
        std::memcpy(a_szDestination, a_szSource, length + 1);
    } else {
        std::memcpy(a_szDestination, a_szSource, a_Size - 1);
        a_szDestination[a_Size - 1] = 0;
    }
}

int VFormatBounded(char* a_szBuffer, size_t a_Size, const char* a_szFormat, va_list a_Args) {
    if (a_Size == 0) return -1;
    int iResult = std::vsnprintf(a_szBuffer, a_Size, a_szFormat, a_Args);
    // vsnprintf answers the length it wanted, without the terminator, so a result equal to a_Size
    // is already cut. 1234 printed into 4 bytes leaves "123" and answers -1.
    if (iResult < 0 || static_cast<size_t>(iResult) >= a_Size) {
        a_szBuffer[a_Size - 1] = 0;
        return -1;
    }
    return iResult;
}

int FormatBounded(char* a_szBuffer, size_t a_Size, const char* a_szFormat, ...) {
    va_list args;
    va_start(args, a_szFormat);
    int iResult = VFormatBounded(a_szBuffer, a_Size, a_szFormat, args);
    va_end(args);
    return iResult;
}

// XORs each byte into one of four lanes by its position: "AB" gives 0x4241. A fifth character
// returns to the first lane, so "ABCDA" gives 0x44434200, the two A's cancelling out. Null and
// empty text both give 0.
uint32_t HashString(const char* a_szText) {
    uint32_t ui32Hash = 0;
    for (uint32_t i = 0; a_szText && a_szText[i]; ++i)
        ui32Hash ^= static_cast<uint32_t>(static_cast<uint8_t>(a_szText[i])) << (8 * (i % 4));
    return ui32Hash;
}

const char* GetFileNamePart(const char* a_szPath) {
    const char* pBackslash = std::strrchr(a_szPath, '\\');
    if (pBackslash) return pBackslash + 1;
    const char* pSlash = std::strrchr(a_szPath, '/');
    return pSlash ? pSlash + 1 : a_szPath;
}

bool GetExeDirectory(char* a_szOut, size_t a_Size) {
    // Taken from the system rather than the command line, and never lower-cased: paths
    // are case-sensitive here.
    char szPath[1024];
    if (!platform::Get().system->GetExecutablePath(szPath, sizeof(szPath))) return false;
    char* pCut = std::strrchr(szPath, '/');
    char* pBackslash = std::strrchr(szPath, '\\');
    if (pBackslash > pCut) pCut = pBackslash;
    if (!pCut) return false;
    // Cuts behind the separator, which stays: "/opt/game/run" becomes "/opt/game/".
    pCut[1] = 0;
    // A path that does not fit is refused, since a shortened one would name another folder;
    // a_szOut is then left as it was.
    if (std::strlen(szPath) >= a_Size) return false;
    StrCopyBounded(a_szOut, szPath, a_Size);
    return true;
}

const uint16_t* WStrChr(const uint16_t* a_pText, uint16_t a_ui16Char) {
    for (; *a_pText; ++a_pText)
        if (*a_pText == a_ui16Char) return a_pText;
    // Searching for 0 finds the terminator, as strchr does.
    return a_ui16Char == 0 ? a_pText : nullptr;
}

size_t WStrLen(const uint16_t* a_pText) {
    size_t length = 0;
    while (a_pText[length]) ++length;
    return length;
}

// Answers the address of the copied terminator, so a caller can append there without measuring
// again. The destination must have room for the whole source.
uint16_t* WStrCopy(uint16_t* a_pDestination, const uint16_t* a_pSource) {
    while ((*a_pDestination = *a_pSource) != 0) {
        ++a_pDestination;
        ++a_pSource;
    }
    return a_pDestination;
}

void WStrCat(uint16_t* a_pDestination, const uint16_t* a_pSource) {
    WStrCopy(a_pDestination + WStrLen(a_pDestination), a_pSource);
}

int WStrCompare(const uint16_t* a_pA, const uint16_t* a_pB) {
    for (;; ++a_pA, ++a_pB) {
        // Units compare as unsigned numbers. When one text begins the other, its terminator is the
        // smaller unit and the shorter text sorts first.
        if (*a_pA != *a_pB) return *a_pA < *a_pB ? -1 : 1;
        if (*a_pA == 0) return 0;
    }
}

void WStrToStr(char* a_szDestination, const uint16_t* a_pSource) {
    while ((*a_szDestination++ = static_cast<char>(*a_pSource++ & 0xFF)) != 0) {
    }
}

void StrToWStr(uint16_t* a_pDestination, const char* a_szSource) {
    // The cast to unsigned comes first: where char is signed, 0xE9 would otherwise widen to 0xFFE9
    // instead of 0x00E9.
    while ((*a_pDestination++ = static_cast<uint8_t>(*a_szSource++)) != 0) {
    }
}

// The text passes through 256 bytes, so at most 255 units and a terminator reach a_pDestination. A
// longer text is cut, and the answer is the length written, not -1.
int FormatWide(uint16_t* a_pDestination, const char* a_szFormat, ...) {
    char szBuffer[256];
    va_list args;
    va_start(args, a_szFormat);
    VFormatBounded(szBuffer, sizeof(szBuffer), a_szFormat, args);
    va_end(args);
    StrToWStr(a_pDestination, szBuffer);
    return static_cast<int>(WStrLen(a_pDestination));
}

void WStrReplaceAll(uint16_t* a_pText, const uint16_t* a_pPattern, const uint16_t* a_pReplacement) {
    constexpr size_t kBufferSize = 1024;
    size_t patternLength = WStrLen(a_pPattern);
    // An empty pattern would match everywhere without moving p, and the loop would not end.
    if (patternLength == 0) return;
    size_t replacementLength = WStrLen(a_pReplacement);
    uint16_t aBuffer[kBufferSize];
    size_t out = 0;
    const uint16_t* p = a_pText;
    while (*p) {
        bool bMatch = true;
        for (size_t i = 0; i < patternLength; ++i)
            if (p[i] != a_pPattern[i]) {
                bMatch = false;
                break;
            }
        if (bMatch) {
            // The result is built apart from the text, so replacements are not searched again: "a"
            // to "aa" ends. One unit stays reserved for the terminator, which limits the result to
            // 1023; a_pText must have room for any growth.
            for (size_t i = 0; i < replacementLength && out + 1 < kBufferSize; ++i) aBuffer[out++] = a_pReplacement[i];
            p += patternLength;
        } else {
            if (out + 1 < kBufferSize) aBuffer[out++] = *p;
            ++p;
        }
    }
    aBuffer[out] = 0;
    WStrCopy(a_pText, aBuffer);
}

// The mask keeps the range at 0 to 32767 even where RAND_MAX is larger.
int RandInt() { return std::rand() & 0x7FFF; }

float FastSqrt(float a_f) { return a_f <= 0.0f ? 0.0f : std::sqrt(a_f); }

// Zero answers 0 instead of infinity, so a zero vector scaled by it stays zero.
float FastInvSqrt(float a_f) { return a_f <= 0.0f ? 0.0f : 1.0f / std::sqrt(a_f); }

void EvalCubicBezier(CVector3* a_pOut, const CVector3* a_pP0, const CVector3* a_pP1, const CVector3* a_pP2,
                     const CVector3* a_pP3, float a_fT) {
    float u = 1.0f - a_fT;
    // The four weights add up to 1; at 0.5 they are 0.125, 0.375, 0.375 and 0.125.
    float b0 = u * u * u, b1 = 3.0f * a_fT * u * u, b2 = 3.0f * a_fT * a_fT * u, b3 = a_fT * a_fT * a_fT;
    a_pOut->x = b0 * a_pP0->x + b1 * a_pP1->x + b2 * a_pP2->x + b3 * a_pP3->x;
    a_pOut->y = b0 * a_pP0->y + b1 * a_pP1->y + b2 * a_pP2->y + b3 * a_pP3->y;
    a_pOut->z = b0 * a_pP0->z + b1 * a_pP1->z + b2 * a_pP2->z + b3 * a_pP3->z;
}

namespace {
void* g_pScratchBuffer = nullptr;
}

void* GetScratchBuffer() { return g_pScratchBuffer; }
void SetScratchBuffer(void* a_pBuffer) { g_pScratchBuffer = a_pBuffer; }

bool EvalBezierPoints(int a_iControlCount, const CVector3* a_pControlPoints, int a_iCount, CVector3* a_pOut) {
    CVector3* pWork = static_cast<CVector3*>(g_pScratchBuffer);
    if (!pWork || a_iCount < 2 || a_iControlCount < 1 ||
        static_cast<size_t>(a_iControlCount) * sizeof(CVector3) > kScratchBufferSize)
        return false;
    // Both ends count as points, hence the minus one and the minimum of two: 5 points step by 0.25
    // from 0 to 1. fT is summed, so rounding may leave the last slightly off 1.
    float fStep = 1.0f / static_cast<float>(a_iCount - 1);
    float fT = 0.0f;
    for (int k = 0; k < a_iCount; ++k, fT += fStep) {
        // The reduction below overwrites its points, so each fT starts from a fresh copy.
        for (int i = 0; i < a_iControlCount; ++i) pWork[i] = a_pControlPoints[i];
        // Each level blends neighbours and leaves one point fewer: 0, 10, 20 at 0.5 become 5, 15,
        // then 10. Going upwards, i + 1 still holds the level before.
        for (int level = a_iControlCount - 1; level > 0; --level)
            for (int i = 0; i < level; ++i) {
                pWork[i].x += (pWork[i + 1].x - pWork[i].x) * fT;
                pWork[i].y += (pWork[i + 1].y - pWork[i].y) * fT;
                pWork[i].z += (pWork[i + 1].z - pWork[i].z) * fT;
            }
        a_pOut[k] = pWork[0];
    }
    return true;
}

KitFrame* MarkFrameDirty(KitFrame* a_pFrame) {
    // A frame without m_pRoot is its own root and receives all four bits.
    KitFrame* pRoot = a_pFrame->m_pRoot ? a_pFrame->m_pRoot : a_pFrame;
    pRoot->m_ui8Private |= 0x3;
    a_pFrame->m_ui8Private |= 0xC;
    return a_pFrame;
}
