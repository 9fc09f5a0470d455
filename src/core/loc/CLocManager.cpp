/*
 * Loads the text table, the identified texts and the variables in pass 1, and the strings of one
 * language in pass 3. The strings lie in two blocks owned here and the text objects only point
 * into them, so the pointers must be cleared before the blocks are freed while the texts live on.
 * Pass 3 finds its texts through what pass 1 stored, so pass 1 has to come first.
 */
#include "core/loc/CLocManager.h"

#include <cstring>

#include "core/interfaces/CKManager2dInterface.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loc/CKTrcText.h"
#include "core/memory/CBlockPool.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CoreUtilities.h"
#include "platform/Platform.h"
#include "platform/System.h"

K_REGISTER_CLASS(CLocManager);

namespace {
const char kNoTrcDefined[] = "-NO TRC DEFINED-";
constexpr uint32_t kNoTrcUnits = sizeof(kNoTrcDefined);  // with its terminator: 17
constexpr uint32_t kChangeTexts = 5;

CBlockPool& NodePool() { return GetBlockPool(12); }
}  // namespace

CLocManager* CLocManager::GetInstance() { return CKYellowPages::GetLocManager(); }

// The mask drops the sublanguage in the upper bits: 0x040C and 0x080C both become 0x0C and give 0.
// English (0x09) has no case of its own and gets 1 with all the other unlisted languages.
int32_t CLocManager::LanguageFromSystemId(uint32_t a_ui32LangId) {
    switch (a_ui32LangId & 0x3FFu) {
        case 0x0C: return 0;  // French
        case 0x07: return 2;  // German
        case 0x0A: return 3;  // Spanish
        case 0x11: return 4;  // Japanese
        case 0x10: return 5;  // Italian
        case 0x16: return 6;  // Portuguese
        case 0x13: return 7;  // Dutch
        case 0x1E: return 8;  // Thai
        case 0x43: return 0;  // Uzbek
        default: return 1;
    }
}

CLocManager::CLocManager()
    : m_ppTexts(nullptr),
      m_ui32TextCapacity(10),
      m_ui32TextCount(0),
      m_pDefaultText(nullptr),
      m_apBuckets{},
      m_pTextBlock(nullptr),
      m_pIdTextBlock(nullptr),
      m_ui16LanguageCount(0),
      m_ai32MediaLanguages{},
      m_bLoaded(0),
      m_ui16CurrentSlot(0),
      m_i32SystemLanguage(LanguageFromSystemId(platform::Get().system->GetSystemLanguageId())),
      m_ai32LanguageNumbers{},
      m_pVariables(nullptr),
      m_ui32VariableCapacity(5),
      m_ui32VariableCount(0) {}

// PreUnload already frees the table, so the second call finds the buckets and the array empty.
CLocManager::~CLocManager() {
    PreUnload();
    FreeTable();
}

void CLocManager::ForgetStrings() {
    for (uint32_t i = 0; i < m_ui32TextCount; ++i)
        if (m_ppTexts[i]) m_ppTexts[i]->m_pText = nullptr;
    for (TextNode* pHead : m_apBuckets)
        for (TextNode* p = pHead; p; p = p->m_pNext)
            if (p->m_pText) p->m_pText->m_pText = nullptr;
    if (m_pDefaultText) m_pDefaultText->m_pText = nullptr;
}

void CLocManager::FreeBlocks() {
    MemFree(m_pTextBlock);
    m_pTextBlock = nullptr;
    MemFree(m_pIdTextBlock);
    m_pIdTextBlock = nullptr;
}

void CLocManager::FreeTable() {
    // The head is taken by reference, so each bucket ends up null and can be filled again. The
    // next pointer is read before the node goes back to the pool.
    for (TextNode*& pHead : m_apBuckets) {
        while (pHead) {
            TextNode* pNext = pHead->m_pNext;
            NodePool().Free(pHead);
            pHead = pNext;
        }
    }
    MemFree(m_ppTexts);
    m_ppTexts = nullptr;
    m_ui32TextCount = 0;
}

void CLocManager::PreUnload() {
    m_bLoaded = 0;
    FreeBlocks();
    // The default text is the one text this class creates itself, so it is also the one it
    // destroys.
    if (m_pDefaultText) {
        m_pDefaultText->Release();
        DestroyObject(m_pDefaultText);
        m_pDefaultText = nullptr;
    }
    MemFree(m_pVariables);
    m_pVariables = nullptr;
    m_ui32VariableCount = 0;
    // The texts themselves go with the game file; keep no pointers to them.
    FreeTable();
}

void CLocManager::LoadLocalisedData(CKTimer*, int) {}

// Drops the language but keeps the table, the identifiers and the variables, so a later pass 3 can
// fill the same texts again.
void CLocManager::ReleaseLocalisedData() {
    m_bLoaded = 0;
    ForgetStrings();
    FreeBlocks();
}

namespace {
// Reads a counted run of UTF-16 units into place; each string must end with a 0 unit.
bool ReadUnits(CKStream* a_pStream, uint16_t* a_pOut, uint32_t a_ui32Length) {
    // The length counts the terminator, so "AB" has length 3. Checking the last unit is enough to
    // keep a reader of the string from running past it; a length of 0 reads nothing.
    for (uint32_t i = 0; i < a_ui32Length; ++i) a_pOut[i] = a_pStream->ReadU16();
    if (a_ui32Length && a_pOut[a_ui32Length - 1] != 0) {
        a_pStream->SetReadError();
        return false;
    }
    return !a_pStream->HasReadError();
}
}  // namespace

// Kinds other than 1 and 3 are ignored. The answer is 1 in every case, so it tells the caller
// nothing about a failure.
int CLocManager::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 1) {
        uint32_t ui32Variables = a_pStream->ReadU32();
        // A variable takes 8 bytes in the stream, its value and then the hash of its name; the
        // count is checked before it sizes the allocation.
        if (!a_pStream->CheckCount(ui32Variables, 8)) return 1;
        MemFree(m_pVariables);
        m_pVariables = nullptr;
        // Set to 0 together with the null array, so that a failed allocation below leaves the
        // lookups nothing to index.
        m_ui32VariableCount = 0;
        if (ui32Variables) {
            m_pVariables = static_cast<TextVariable*>(MemCalloc(ui32Variables, sizeof(TextVariable)));
            if (!m_pVariables) return a_pStream->SetReadError(), 1;
            m_ui32VariableCapacity = ui32Variables;
            for (uint32_t i = 0; i < ui32Variables; ++i) {
                m_pVariables[i].m_i32Value = a_pStream->ReadI32();
                m_pVariables[i].m_ui32NameHash = a_pStream->ReadU32();
            }
            m_ui32VariableCount = ui32Variables;
        }
        uint32_t ui32Texts = a_pStream->ReadU32();
        if (!a_pStream->CheckCount(ui32Texts, 4)) return 1;
        MemFree(m_ppTexts);
        m_ppTexts = nullptr;
        m_ui32TextCount = 0;
        if (ui32Texts) {
            m_ppTexts = static_cast<CKText**>(MemCalloc(ui32Texts, sizeof(CKText*)));
            if (!m_ppTexts) return a_pStream->SetReadError(), 1;
            m_ui32TextCapacity = ui32Texts;
            // The order matters: pass 3 carries no identifiers for these texts and gives string i
            // to entry i.
            for (uint32_t i = 0; i < ui32Texts && !a_pStream->HasReadError(); ++i)
                StreamReadRef(a_pStream, &m_ppTexts[i]);
            m_ui32TextCount = ui32Texts;
        }
        uint32_t ui32Identified = a_pStream->ReadU32();
        if (!a_pStream->CheckCount(ui32Identified, 8)) return 1;
        for (uint32_t i = 0; i < ui32Identified && !a_pStream->HasReadError(); ++i) {
            uint32_t ui32Id = a_pStream->ReadU32();
            CKText* pText = nullptr;
            StreamReadRef(a_pStream, &pText);
            // Identifiers 3, 40 and 77 all fall into bucket 3 (modulo 37), so the chain is
            // searched for the whole identifier.
            TextNode* pNode = m_apBuckets[ui32Id % kBucketCount];
            while (pNode && pNode->m_ui32Id != ui32Id) pNode = pNode->m_pNext;
            // A repeated identifier takes the later text and gets no second node. The number of
            // nodes is therefore the number of distinct identifiers, which LoadLanguage uses as
            // its entry count.
            if (pNode) {
                pNode->m_pText = pText;
                continue;
            }
            pNode = static_cast<TextNode*>(NodePool().Take());
            if (!pNode) return a_pStream->SetReadError(), 1;
            pNode->m_ui32Id = ui32Id;
            pNode->m_pText = pText;
            pNode->m_pNext = m_apBuckets[ui32Id % kBucketCount];
            m_apBuckets[ui32Id % kBucketCount] = pNode;
        }
        if (!m_pDefaultText) {
            CKBaseObject* pObject = CreateObjectById(CKTrcText::kClassId);
            m_pDefaultText = pObject ? static_cast<CKTrcText*>(pObject) : nullptr;
        }
        // A default text kept from an earlier load loses its string here and has none until a
        // language is loaded.
        if (m_pDefaultText) m_pDefaultText->ResetGlobalPart();
        return 1;
    }
    if (a_iKind != 3) return 1;

    // A second language load replaces the first.
    m_bLoaded = 0;
    ForgetStrings();
    FreeBlocks();
    // A language refused part way shows none of its strings.
    if (!LoadLanguage(a_pStream)) {
        // LoadLanguage refuses some records, such as one with too many languages, without marking
        // the stream itself.
        a_pStream->SetReadError();
        ForgetStrings();
        FreeBlocks();
        return 1;
    }
    // Set last, so that CKLocText::GetText answers the empty string until the whole language has
    // been read.
    m_bLoaded = 1;
    return 1;
}

// Reads the language count, two numbers per slot, the strings in table order and then the strings
// by identifier. On false the blocks may exist and texts may already point into them; the caller
// has to clear both.
bool CLocManager::LoadLanguage(CKStream* a_pStream) {
    uint16_t ui16Languages = a_pStream->ReadU16();
    // The slot arrays hold 16 entries, so a larger count is refused before anything is written to
    // them.
    if (ui16Languages > kMaxLanguages) return false;
    m_ui16LanguageCount = ui16Languages;
    for (uint16_t i = 0; i < ui16Languages; ++i) m_ai32LanguageNumbers[i] = a_pStream->ReadI32();
    for (uint16_t i = 0; i < ui16Languages; ++i) m_ai32MediaLanguages[i] = a_pStream->ReadI32();

    uint32_t ui32Units = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Units, 2)) return false;
    // One unit more than the strings need: unit 0 stays unused and the first string starts at unit
    // 1.
    m_pTextBlock = static_cast<uint16_t*>(MemCalloc(static_cast<size_t>(ui32Units) + 1, sizeof(uint16_t)));
    if (!m_pTextBlock) return false;
    uint32_t ui32Used = 0;
    for (uint32_t i = 0; i < m_ui32TextCount; ++i) {
        uint32_t ui32Length = a_pStream->ReadU32();
        // The used units never exceed the total, so the subtraction cannot wrap, where a sum with
        // a huge length could. With 10 units and 7 used, a length of 3 passes and 4 is refused.
        if (a_pStream->HasReadError() || ui32Length > ui32Units - ui32Used) return false;
        uint16_t* pString = m_pTextBlock + 1 + ui32Used;
        if (!ReadUnits(a_pStream, pString, ui32Length)) return false;
        if (m_ppTexts[i]) m_ppTexts[i]->m_pText = ui32Length ? pString : nullptr;
        ui32Used += ui32Length;
    }

    uint32_t ui32IdUnits = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32IdUnits, 2)) return false;
    // The default string fills the first 17 units and the identified strings follow it, so the
    // block is needed even when the file has no identified units.
    m_pIdTextBlock =
        static_cast<uint16_t*>(MemCalloc(static_cast<size_t>(ui32IdUnits) + kNoTrcUnits, sizeof(uint16_t)));
    if (!m_pIdTextBlock) return false;
    StrToWStr(m_pIdTextBlock, kNoTrcDefined);
    if (m_pDefaultText) m_pDefaultText->m_pText = m_pIdTextBlock;
    // An identified text that the file does not name (it names another twice) shows the
    // default string, as one of length 0 does.
    uint32_t ui32Entries = 0;
    for (TextNode* pHead : m_apBuckets) {
        for (TextNode* p = pHead; p; p = p->m_pNext) {
            // The stream does not give the number of entries; it has to match the nodes made in
            // pass 1.
            ++ui32Entries;
            // A text that is also in the table loses the string it was given above.
            if (p->m_pText) p->m_pText->m_pText = m_pIdTextBlock;
        }
    }
    ui32Used = 0;
    for (uint32_t i = 0; i < ui32Entries; ++i) {
        uint32_t ui32Id = a_pStream->ReadU32();
        uint32_t ui32Length = a_pStream->ReadU32();
        if (a_pStream->HasReadError() || ui32Length > ui32IdUnits - ui32Used) return false;
        uint16_t* pString = m_pIdTextBlock + kNoTrcUnits + ui32Used;
        if (!ReadUnits(a_pStream, pString, ui32Length)) return false;
        ui32Used += ui32Length;
        TextNode* pNode = m_apBuckets[ui32Id % kBucketCount];
        while (pNode && pNode->m_ui32Id != ui32Id) pNode = pNode->m_pNext;
        // An entry with an unknown identifier is passed over, but its units have been read and
        // counted, so the next entry is still read from the right place.
        if (pNode && pNode->m_pText) pNode->m_pText->m_pText = ui32Length ? pString : m_pIdTextBlock;
    }
    return !a_pStream->HasReadError();
}

// The default text is answered only for an unknown identifier; a known one whose reference was
// null gives null. The default itself is null before pass 1 and after PreUnload.
CKText* CLocManager::FindText(uint32_t a_ui32Id) const {
    for (TextNode* p = m_apBuckets[a_ui32Id % kBucketCount]; p; p = p->m_pNext)
        if (p->m_ui32Id == a_ui32Id) return p->m_pText;
    return m_pDefaultText;
}

// Looks for the system language, then for language 1, then settles for slot 0. With the numbers
// {0, 1, 2}, system language 2 gives slot 2, and 3 falls back to slot 1. The search runs from the
// last slot, so the highest one wins among duplicates.
int CLocManager::ChooseLanguage() const {
    for (int i = m_ui16LanguageCount; i-- > 0;)
        if (m_ai32LanguageNumbers[i] == m_i32SystemLanguage) return i;
    for (int i = m_ui16LanguageCount; i-- > 0;)
        if (m_ai32LanguageNumbers[i] == 1) return i;
    return 0;
}

// A slot without a usable media entry stands for itself: with 3 languages, an entry of -1 or 5 for
// slot 1 gives 1. A slot outside the arrays comes back unchanged.
int CLocManager::GetMediaLanguageOf(int a_iSlot) const {
    if (a_iSlot < 0 || a_iSlot >= kMaxLanguages) return a_iSlot;
    int32_t i32Media = m_ai32MediaLanguages[a_iSlot];
    return (i32Media != -1 && i32Media >= 0 && i32Media < m_ui16LanguageCount) ? i32Media : a_iSlot;
}

// Only hashes are stored, so names are compared by hash alone and the first match wins.
int CLocManager::FindTextVariable(const char* a_szName) const {
    if (!a_szName) return -1;
    uint32_t ui32Hash = HashString(a_szName);
    for (uint32_t i = 0; i < m_ui32VariableCount; ++i)
        if (m_pVariables[i].m_ui32NameHash == ui32Hash) return static_cast<int>(i);
    return -1;
}

// An index out of range gives 0, which the caller cannot tell from a stored 0.
int32_t CLocManager::GetTextVariable(int a_iIndex) const {
    return a_iIndex >= 0 && static_cast<uint32_t>(a_iIndex) < m_ui32VariableCount ? m_pVariables[a_iIndex].m_i32Value
                                                                                    : 0;
}

bool CLocManager::SetTextVariable(const char* a_szName, int32_t a_i32Value) {
    // An unknown name becomes index -1, which SetTextVariableAt refuses.
    return SetTextVariableAt(FindTextVariable(a_szName), a_i32Value);
}

bool CLocManager::SetTextVariableAt(int a_iIndex, int32_t a_i32Value) {
    if (a_iIndex < 0 || static_cast<uint32_t>(a_iIndex) >= m_ui32VariableCount) return false;
    // The 2D manager is told only of a real change. True means that the index was valid, not that
    // the value changed.
    if (m_pVariables[a_iIndex].m_i32Value != a_i32Value) {
        m_pVariables[a_iIndex].m_i32Value = a_i32Value;
        if (CKManager2dInterface* p2d = CKYellowPages::GetManager2d()) p2d->NotifyChange(kChangeTexts, 0);
    }
    return true;
}
