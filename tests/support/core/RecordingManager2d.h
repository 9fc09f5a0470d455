#pragma once
// The 2D layer as the engine below it sees it, recording what it is asked: a 2D manager
// that notes every call by name in order (and the arguments of those that take some) and
// answers with the scenes, fonts, box and screen the test gives it; a 2D scene that keeps
// its objects in a list; a 2D object that keeps where and how it was put; and a message
// box that notes what it was asked to show and answers as the test sets.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/interfaces/CKManager2dInterface.h"
#include "core/interfaces/CMessageBox2d.h"
#include "core/math/CColor.h"

namespace testdata {

class RecordingManager2d : public CKManager2dInterface {
public:
    void ShowSystemMessage(int32_t a_i32TextId) override {
        m_Messages.push_back(a_i32TextId);
        m_Calls.push_back("ShowSystemMessage");
    }
    void HideSystemMessage() override { m_Calls.push_back("HideSystemMessage"); }
    void NotifyChange(uint32_t a_ui32Code, uint32_t a_ui32Parameter) override {
        m_Changes.push_back({a_ui32Code, a_ui32Parameter});
        m_Calls.push_back("NotifyChange");
    }
    CMessageBox2d* GetSystemMessageBox() override { return m_pBox; }
    void Init() override { m_Calls.push_back("Init"); }
    void Shutdown() override { m_Calls.push_back("Shutdown"); }
    bool RefreshViewport() override {
        m_Calls.push_back("RefreshViewport");
        return m_bRefreshes;
    }
    void MarkViewportRefresh() override { m_Calls.push_back("MarkViewportRefresh"); }
    void Render(CKTimer*) override { m_Calls.push_back("Render"); }
    void BindCamera(KitCamera* a_pCamera) override {
        m_Cameras.push_back(a_pCamera);
        m_Calls.push_back("BindCamera");
    }
    void LoadLocalisedData(CKTimer*, int a_iArgument) override {
        m_LocalisedLoads.push_back(a_iArgument);
        m_Calls.push_back("LoadLocalisedData");
    }
    void ReleaseLocalisedData() override { m_Calls.push_back("ReleaseLocalisedData"); }
    CKScene2dInterface* GetOverlayScene() override { return m_pOverlay; }
    CKScene2dInterface* GetSubtitleScene() override { return m_pSubtitles; }
    CKObject* GetMenuManager() override { return m_pMenu; }
    Font2d* GetFont(int32_t a_i32Index) override {
        m_FontsAsked.push_back(a_i32Index);
        return a_i32Index >= 0 && static_cast<size_t>(a_i32Index) < m_Fonts.size() ? m_Fonts[static_cast<size_t>(a_i32Index)]
                                                                                   : nullptr;
    }
    const char* GetFontName(int32_t a_i32Index) override {
        auto it = m_FontNames.find(a_i32Index);
        return it == m_FontNames.end() ? nullptr : it->second;
    }
    float GetScreenAspect() override { return m_fAspect; }
    // Fractions of a raster of m_fWidth by m_fHeight pixels.
    void FractionToPixel(float a_afOut[2], const float a_afIn[2]) override {
        a_afOut[0] = a_afIn[0] * m_fWidth;
        a_afOut[1] = (1.0f - a_afIn[1]) * m_fHeight;
    }

    // How often the call was made.
    int Count(const std::string& a_Call) const {
        return static_cast<int>(std::count(m_Calls.begin(), m_Calls.end(), a_Call));
    }

    CMessageBox2d* m_pBox = nullptr;
    CKScene2dInterface* m_pOverlay = nullptr;
    CKScene2dInterface* m_pSubtitles = nullptr;
    CKObject* m_pMenu = nullptr;
    std::vector<Font2d*> m_Fonts;  // by index
    std::map<int32_t, const char*> m_FontNames;
    bool m_bRefreshes = false;
    float m_fAspect = 4.0f / 3.0f;
    float m_fWidth = 0.0f, m_fHeight = 0.0f;  // no raster

    std::vector<std::string> m_Calls;
    std::vector<int32_t> m_Messages;
    std::vector<std::pair<uint32_t, uint32_t>> m_Changes;
    std::vector<KitCamera*> m_Cameras;
    std::vector<int> m_LocalisedLoads;
    std::vector<int32_t> m_FontsAsked;
};

// Appending an object it holds moves it to the tail.
class RecordingScene2d : public CKScene2dInterface {
public:
    int32_t Append(CKObject* a_pObject) override {
        m_Appended.push_back(a_pObject);
        Unlink(a_pObject);
        m_Objects.push_back(a_pObject);
        return static_cast<int32_t>(m_Objects.size()) - 1;
    }
    CKObject* Remove(CKObject* a_pObject) override {
        m_Removed.push_back(a_pObject);
        return Unlink(a_pObject) ? a_pObject : nullptr;
    }
    CKObject* GetAt(uint32_t a_ui32Index) override {
        return a_ui32Index < m_Objects.size() ? m_Objects[a_ui32Index] : nullptr;
    }
    bool Holds(const CKObject* a_pObject) const {
        return std::find(m_Objects.begin(), m_Objects.end(), a_pObject) != m_Objects.end();
    }

    std::vector<CKObject*> m_Objects;
    std::vector<CKObject*> m_Appended;
    std::vector<CKObject*> m_Removed;

private:
    bool Unlink(const CKObject* a_pObject) {
        auto it = std::find(m_Objects.begin(), m_Objects.end(), a_pObject);
        if (it == m_Objects.end()) return false;
        m_Objects.erase(it);
        return true;
    }
};

class RecordingObject2d : public CKObject, public CKObject2dInterface {
    K_DECLARE_CLASS_WITH(RecordingObject2d, CKObject, CKClassIdentity::Concrete(12, 2050, "RecordingObject2d"))
public:
    void SetPosition(float a_fX, float a_fY) override { m_afPosition[0] = a_fX, m_afPosition[1] = a_fY; }
    void GetPosition(float* a_pfX, float* a_pfY) override { *a_pfX = m_afPosition[0], *a_pfY = m_afPosition[1]; }
    void SetElementSize(float a_fWidth, float a_fHeight) override { m_afSize[0] = a_fWidth, m_afSize[1] = a_fHeight; }
    void SetElementColour(const CColor& a_Colour) override { m_Colour = a_Colour; }
    void Show() override { m_bShown = true; }
    void Hide() override { m_bShown = false; }
    void SetLocalisedText(CKLocText* a_pText) override {
        m_pText = a_pText;
        m_bNarrow = false;
        ++m_iTexts;
    }
    void SetNarrowText(const char* a_szText) override {
        m_pText = nullptr;
        m_Narrow = a_szText ? a_szText : "(null)";
        m_bNarrow = true;
        ++m_iTexts;
    }

    float m_afPosition[2] = {0.0f, 0.0f};
    float m_afSize[2] = {0.0f, 0.0f};
    CColor m_Colour{0, 0, 0, 0};
    bool m_bShown = false;
    // The text last set: localised, or narrow ("(null)" for none); how many were set.
    CKLocText* m_pText = nullptr;
    std::string m_Narrow;
    bool m_bNarrow = false;
    int m_iTexts = 0;
};

// Notes every call in order. Answers each question with the next of m_Answers, then with
// m_iAnswer; a box with no choice (an OK box or a notice) answers yes without taking one.
class RecordingMessageBox : public CMessageBox2d {
    K_DECLARE_CLASS_WITH(RecordingMessageBox, CMessageBox2d, CKClassIdentity::Concrete(13, 2050, "RecordingMessageBox"))
public:
    struct Call {
        enum What { kModalText, kModal, kNotice, kShowPage, kHidePage, kFinishNotice };
        explicit Call(What a_eWhat) : what(a_eWhat) {}
        What what;
        CKObject* text = nullptr;  // the localised text of ShowModalText
        std::u16string string;     // the text of ShowModal
        int32_t textId = -1;       // the text of a notice
        int kind = 0, defaultAnswer = 0;
        bool callback = false;
        float scale = 0.0f, timeOut = 0.0f;
        bool lockOrWait = false;  // ShowModal's lock, a notice's wait
    };

    int GetNoChoiceResult() override { return RESULT_NO_CHOICE; }
    int ShowModalText(CKObject* a_pText, int a_iKind, int a_iDefault, Callback a_pfnCallback, float a_fScale,
                      float a_fTimeOut) override {
        Call call(Call::kModalText);
        call.text = a_pText;
        Ask(call, a_iKind, a_iDefault, a_pfnCallback, a_fScale, a_fTimeOut);
        return Answer(a_iKind);
    }
    int ShowModal(const char16_t* a_pText, int a_iKind, int a_iDefault, Callback a_pfnCallback, float a_fScale,
                  float a_fTimeOut, bool a_bLock) override {
        Call call(Call::kModal);
        call.string = a_pText ? a_pText : u"";
        call.lockOrWait = a_bLock;
        Ask(call, a_iKind, a_iDefault, a_pfnCallback, a_fScale, a_fTimeOut);
        return Answer(a_iKind);
    }
    void ShowNotice(int32_t a_i32TextId, float a_fScale, bool a_bWait) override {
        Call call(Call::kNotice);
        call.textId = a_i32TextId;
        call.scale = a_fScale;
        call.lockOrWait = a_bWait;
        m_Calls.push_back(call);
    }
    void ShowPage() override {
        m_Calls.emplace_back(Call::kShowPage);
        m_bPageShown = true;
    }
    void HidePage() override {
        m_Calls.emplace_back(Call::kHidePage);
        m_bPageShown = false;
    }
    bool IsPageShown() override { return m_bPageShown; }
    void Render(CKTimer*) override {}
    void FinishNotice(Callback) override { m_Calls.emplace_back(Call::kFinishNotice); }
    CKFlashUI* GetFlashUI() override { return nullptr; }

    // The calls of one kind, in order.
    std::vector<Call> CallsOf(Call::What a_eWhat) const {
        std::vector<Call> calls;
        for (const Call& call : m_Calls)
            if (call.what == a_eWhat) calls.push_back(call);
        return calls;
    }
    // How many questions and boxes were shown, from a localised text or a string.
    size_t Asked() const { return CallsOf(Call::kModalText).size() + CallsOf(Call::kModal).size(); }

    std::deque<int> m_Answers;
    int m_iAnswer = RESULT_YES;
    std::vector<Call> m_Calls;

private:
    void Ask(Call& a_Call, int a_iKind, int a_iDefault, Callback a_pfnCallback, float a_fScale, float a_fTimeOut) {
        a_Call.kind = a_iKind;
        a_Call.defaultAnswer = a_iDefault;
        a_Call.callback = a_pfnCallback != nullptr;
        a_Call.scale = a_fScale;
        a_Call.timeOut = a_fTimeOut;
        m_Calls.push_back(a_Call);
    }
    int Answer(int a_iKind) {
        if (a_iKind == KIND_OK || a_iKind == KIND_NOTICE) return RESULT_YES;
        if (m_Answers.empty()) return m_iAnswer;
        const int iAnswer = m_Answers.front();
        m_Answers.pop_front();
        return iAnswer;
    }
    bool m_bPageShown = false;
};

}  // namespace testdata
