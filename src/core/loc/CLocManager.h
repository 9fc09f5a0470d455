#pragma once
// core/loc: the localisation manager and the text objects.
//
// Owns the localised strings: the text objects of the game file, the table of texts
// found by number, the language slots of the global localisation file and the text
// variables that interface texts display.
#include "core/objects/CKObject.h"

class CKText;
class CKTrcText;
class CKTimer;

class CLocManager : public CKObject {
    K_DECLARE_CLASS(CLocManager, CKObject)
public:
    static constexpr bool kMadeByFiles = false;  // one instance, made by its owner
    static constexpr uint32_t kBucketCount = 37;
    static constexpr int kMaxLanguages = 16;

    struct TextNode {
        uint32_t m_ui32Id;
        CKText* m_pText;
        TextNode* m_pNext;
    };
    struct TextVariable {
        int32_t m_i32Value;
        uint32_t m_ui32NameHash;
    };

    CLocManager();
    ~CLocManager() override;

    int Load(CKStream* a_pStream, int a_iKind) override;
    void PreUnload() override;
    bool IsOwnedByLevel() const override { return false; }
    virtual void LoadLocalisedData(CKTimer* a_pFrame, int a_iArgument);
    virtual void ReleaseLocalisedData();

    CKText* FindText(uint32_t a_ui32Id) const;
    int ChooseLanguage() const;
    int GetMediaLanguageOf(int a_iSlot) const;
    int GetMediaLanguage() const { return GetMediaLanguageOf(m_ui16CurrentSlot); }
    int FindTextVariable(const char* a_szName) const;
    int32_t GetTextVariable(int a_iIndex) const;
    int GetTextVariableCount() const { return static_cast<int>(m_ui32VariableCount); }
    bool SetTextVariable(const char* a_szName, int32_t a_i32Value);
    bool SetTextVariableAt(int a_iIndex, int32_t a_i32Value);

    int GetCurrentLanguage() const { return m_ui16CurrentSlot; }
    void SetCurrentLanguage(int a_iSlot) { m_ui16CurrentSlot = static_cast<uint16_t>(a_iSlot); }
    bool IsLoaded() const { return m_bLoaded != 0; }
    int GetLanguageCount() const { return m_ui16LanguageCount; }
    int32_t GetLanguageNumber(int a_iSlot) const { return m_ai32LanguageNumbers[a_iSlot]; }
    int32_t GetSystemLanguage() const { return m_i32SystemLanguage; }
    void SetSystemLanguage(int32_t a_i32Language) { m_i32SystemLanguage = a_i32Language; }
    CKTrcText* GetDefaultText() const { return m_pDefaultText; }
    uint32_t GetTextCount() const { return m_ui32TextCount; }
    CKText* GetTextAt(uint32_t a_ui32Index) const { return m_ppTexts[a_ui32Index]; }

    // Language number of a primary language (the identifier AND 0x3FF).
    static int32_t LanguageFromSystemId(uint32_t a_ui32LangId);
    static CLocManager* GetInstance();

private:
    // The language record's body (the block of texts and the block of identified texts);
    // false when the record is refused.
    bool LoadLanguage(CKStream* a_pStream);
    // Some readers take a text's string without asking whether a language is loaded: before
    // the blocks go, no text may keep a string of them. Only while the texts are there
    // (the game file's release may have taken them before the manager goes).
    void ForgetStrings();
    void FreeBlocks();
    void FreeTable();

    CKText** m_ppTexts;
    uint32_t m_ui32TextCapacity;
    uint32_t m_ui32TextCount;
    CKTrcText* m_pDefaultText;
    TextNode* m_apBuckets[kBucketCount];
    uint16_t* m_pTextBlock;
    uint16_t* m_pIdTextBlock;
    uint16_t m_ui16LanguageCount;
    int32_t m_ai32MediaLanguages[kMaxLanguages];
    uint8_t m_bLoaded;
    uint16_t m_ui16CurrentSlot;
    int32_t m_i32SystemLanguage;
    int32_t m_ai32LanguageNumbers[kMaxLanguages];
    TextVariable* m_pVariables;
    uint32_t m_ui32VariableCapacity;
    uint32_t m_ui32VariableCount;
};
