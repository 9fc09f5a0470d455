#pragma once
// Small routines that every module uses: strings, hashes, paths, error reports,
// random numbers and Bezier evaluation.
#include <cstdarg>
#include <cstddef>
#include <cstdint>

struct CVector3;
struct KitFrame;

// Debug pages exist only as titles offered to an empty hook.
void RegisterDebugStatPages();
// Every debug call of the program lands here and shows nothing.
void DebugHook(int a_iPage, const char* a_szText);

// Returns the code unchanged; error sites name the failure with a "K_Err: " text.
int ReportKErr(int a_iCode, const char* a_szText);
// Test seam: the code of this thread's last ReportKErr (0 when none since the reset). Its
// high 16 bits name the module whose error class the report belongs to.
int GetLastKErrCode();
void ClearLastKErrCode();

// A reader refuses bad data: a_szText ("K_Err: <record> ...: <what>") is reported under
// its module's a_iCode, said on standard error unless this thread keeps its refusals
// (below), and becomes the thread's refusal when it has none yet. Answers a_iCode.
int RefuseData(int a_iCode, const char* a_szText);
// The first refusal on this thread since ClearRefusal (what follows it adds nothing): its
// code (0 for none) and its text.
int GetRefusalCode();
const char* GetRefusalText();
void ClearRefusal();
// While one lives on a thread, the refusals made there are kept and not said: the reader
// of the whole file says the first one itself, once, with the file it was in (a sector
// retried every few seconds would otherwise repeat its readers' refusals each time).
class QuietRefusals {
public:
    QuietRefusals();
    ~QuietRefusals();
    QuietRefusals(const QuietRefusals&) = delete;
    QuietRefusals& operator=(const QuietRefusals&) = delete;

private:
    bool m_bSaved;
};

void StrCopyBounded(char* a_szDestination, const char* a_szSource, size_t a_Size);
int FormatBounded(char* a_szBuffer, size_t a_Size, const char* a_szFormat, ...)
    __attribute__((format(printf, 3, 4)));
int VFormatBounded(char* a_szBuffer, size_t a_Size, const char* a_szFormat, va_list a_Args);
uint32_t HashString(const char* a_szText);
const char* GetFileNamePart(const char* a_szPath);
// The folder of the running program, ending in its separator; false when unknown.
bool GetExeDirectory(char* a_szOut, size_t a_Size);

// UTF-16 strings.
const uint16_t* WStrChr(const uint16_t* a_pText, uint16_t a_ui16Char);
size_t WStrLen(const uint16_t* a_pText);
uint16_t* WStrCopy(uint16_t* a_pDestination, const uint16_t* a_pSource);
void WStrCat(uint16_t* a_pDestination, const uint16_t* a_pSource);
int WStrCompare(const uint16_t* a_pA, const uint16_t* a_pB);
void WStrToStr(char* a_szDestination, const uint16_t* a_pSource);
void StrToWStr(uint16_t* a_pDestination, const char* a_szSource);
int FormatWide(uint16_t* a_pDestination, const char* a_szFormat, ...) __attribute__((format(printf, 2, 3)));
void WStrReplaceAll(uint16_t* a_pText, const uint16_t* a_pPattern, const uint16_t* a_pReplacement);

int RandInt();
float FastSqrt(float a_f);
float FastInvSqrt(float a_f);
void EvalCubicBezier(CVector3* a_pOut, const CVector3* a_pP0, const CVector3* a_pP1, const CVector3* a_pP2,
                     const CVector3* a_pP3, float a_fT);
// a_iCount points of the curve of a_iControlCount control points, by de Casteljau's
// construction in the game loop's scratch buffer. False when the input does not fit.
bool EvalBezierPoints(int a_iControlCount, const CVector3* a_pControlPoints, int a_iCount, CVector3* a_pOut);

// Marks a kit frame for re-synchronisation as the kit's own frame update does: the two
// hierarchy bits on the root of its hierarchy, the two subtree bits on the frame itself.
// Answers the frame.
KitFrame* MarkFrameDirty(KitFrame* a_pFrame);

// The game loop's 16 KB scratch buffer (null before its start-up).
void* GetScratchBuffer();
void SetScratchBuffer(void* a_pBuffer);
constexpr size_t kScratchBufferSize = 16384;
