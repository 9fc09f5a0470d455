#include "ui/pages/CFlashMessageBox2d.h"

#include <cstdio>
#include <string>

#include "core/loc/CKLocText.h"

namespace {

CFlashMessageBox2d g_StandIn;
CFlashMessageBox2d* g_pInstalled = nullptr;

std::string ToUtf8(const char16_t* a_pText) {
    std::string out;
    for (; a_pText && *a_pText; ++a_pText) {
        const char16_t c = *a_pText;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

int CFlashMessageBox2d::ShowModalText(CKObject* a_pText, int a_iKind, int a_iDefault, Callback a_pfnCallback,
                                      float a_fScale, float a_fTimeOut) {
    const CKLocText* pText = dynamic_cast<const CKLocText*>(a_pText);
    static const char16_t kEmpty[1] = {0};
    const char16_t* pString =
        pText && pText->GetText() ? reinterpret_cast<const char16_t*>(pText->GetText()) : kEmpty;
    return ShowModal(pString, a_iKind, a_iDefault, a_pfnCallback, a_fScale, a_fTimeOut, false);
}

int CFlashMessageBox2d::ShowModal(const char16_t* a_pText, int a_iKind, int a_iDefault, Callback, float, float,
                                  bool) {
    std::fprintf(stderr, "[message box %d] %s (answered %d)\n", a_iKind, ToUtf8(a_pText).c_str(), a_iDefault);
    return a_iDefault;
}

void CFlashMessageBox2d::ShowNotice(int32_t, float, float) {}

void CFlashMessageBox2d::FinishNotice(Callback) {}

CFlashMessageBox2d* CFlashMessageBox2d::Get() { return g_pInstalled ? g_pInstalled : &g_StandIn; }

CFlashMessageBox2d* CFlashMessageBox2d::Install(CFlashMessageBox2d* a_pBox) {
    CFlashMessageBox2d* pOld = g_pInstalled;
    g_pInstalled = a_pBox;
    return pOld;
}
