#include "shell/MainWindow.h"

#include <cfloat>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/interfaces/CKGraphicInterface.h"
#include "core/interfaces/CKInputInterface.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/runtime/CKGameLoop.h"
#include "core/runtime/CKThreads.h"
#include "graphics/interfaces/CKDisplayInterface.h"
#include "platform/EventLoop.h"
#include "platform/MessageBoxes.h"
#include "platform/Platform.h"
#include "platform/Window.h"

namespace {

// The game's gamma while the application is inactive; the largest float while nothing
// is kept, so a second deactivation keeps the first value.
constexpr float kNoKeptGamma = FLT_MAX;
float g_fKeptGamma = kNoKeptGamma;

platform::Window& Windows() { return *platform::Get().window; }
platform::EventLoop& Events() { return *platform::Get().events; }

intptr_t DefaultHandling(void* a_pWindow, uint32_t a_ui32Message, uintptr_t a_wParam, intptr_t a_lParam) {
    platform::WindowMessage message;
    message.window = a_pWindow;
    message.message = a_ui32Message;
    message.wParam = a_wParam;
    message.lParam = a_lParam;
    return Events().DefWindowProc(message);
}

void PassKey(uintptr_t a_wParam, intptr_t a_lParam, int a_iDown) {
    if (CKInputInterface* pInput = CKYellowPages::GetInput()) pInput->OnKeyMessage(a_wParam, a_lParam, a_iDown);
}

}  // namespace

int CreateMainWindow(CApplicationRecord* a_pRecord, int) {
    if (!Windows().RegisterClass(a_pRecord->m_szClassName, &MainWindowProc)) {
        Events().PostQuitMessage(1);
        return 0;
    }
    // The platform's sizes are client sizes already: no frame to add, no icon resource,
    // and a full-screen window has no border to remove.
    void* pWindow = Windows().Create(a_pRecord->m_szClassName, a_pRecord->m_szTitle, a_pRecord->m_i32Width,
                                     a_pRecord->m_i32Height, a_pRecord->m_bFullScreen != 0);
    a_pRecord->m_pWindow = pWindow;
    if (!pWindow) {
        platform::Get().messageBoxes->Show("Une Erreur c'est produite lors de la creation de la fenètre WIN32",
                                           "Error", platform::MB_ICON_NONE);
        Events().PostQuitMessage(1);
        return 0;
    }
    if (a_pRecord->m_bFullScreen) Windows().ShowCursor(false);
    Windows().Show(pWindow);
    return 1;
}

int DestroyMainWindow(CApplicationRecord* a_pRecord) {
    if (!a_pRecord->m_pWindow) return 1;
    if (!Windows().Destroy(a_pRecord->m_pWindow))
        platform::Get().messageBoxes->Show("Could Not Release hWnd.", "SHUTDOWN ERROR", platform::MB_ICON_INFORMATION);
    // Cleared in both cases: nothing may reach the destroyed window through the record.
    a_pRecord->m_pWindow = nullptr;
    if (!Windows().UnregisterClass(a_pRecord->m_szClassName)) {
        platform::Get().messageBoxes->Show("Could Not Unregister Class.", "SHUTDOWN ERROR",
                                           platform::MB_ICON_INFORMATION);
        a_pRecord->m_pInstance = nullptr;
    }
    return 1;
}

void ActivateApplication(void* a_pWindow, bool a_bDeactivate) {
    CApplicationRecord* pRecord = CKYellowPages::GetApplicationRecord();
    CKGameLoop* pGameLoop = CKYellowPages::GetGameLoop();
    CKInputInterface* pInput = CKYellowPages::GetInput();
    CKDisplayInterface* pDisplay = CKYellowPages::GetDisplay();
    if (a_bDeactivate) {
        Windows().ClipCursor(a_pWindow, false);
        SetWindowActive(false);
        if (pGameLoop && pGameLoop->IsFocused()) pGameLoop->SetFocus(false);
        if (pInput) pInput->SetApplicationActive(false);
        // Give the desktop its neutral gamma back while the game is away.
        if (pDisplay && g_fKeptGamma == kNoKeptGamma) {
            g_fKeptGamma = pDisplay->GetGamma();
            if (pDisplay->CanSetGamma()) pDisplay->SetGamma(1.0f);
        }
    } else {
        if (pRecord && pRecord->m_bFullScreen) Windows().ClipCursor(a_pWindow, true);
        SetWindowActive(true);
        if (pGameLoop && !pGameLoop->IsFocused()) pGameLoop->SetFocus(true);
        if (pInput) pInput->SetApplicationActive(true);
        if (pDisplay && pDisplay->CanSetGamma() && g_fKeptGamma != kNoKeptGamma) {
            pDisplay->SetGamma(g_fKeptGamma);
            g_fKeptGamma = kNoKeptGamma;
        }
    }
}

intptr_t MainWindowProc(void* a_pWindow, uint32_t a_ui32Message, uintptr_t a_wParam, intptr_t a_lParam) {
    using namespace platform;
    switch (a_ui32Message) {
        case WM_SIZE: {
            CApplicationRecord* pRecord = CKYellowPages::GetApplicationRecord();
            // The window exists before the game: until the game loop does, a size change
            // only renames the window.
            if (pRecord && CKYellowPages::GetGameLoop()) {
                int32_t i32Width = static_cast<int32_t>(a_lParam & 0xFFFF);
                int32_t i32Height = static_cast<int32_t>((a_lParam >> 16) & 0xFFFF);
                if (i32Width != 0 && i32Height != 0) {
                    pRecord->m_i32Width = i32Width;
                    pRecord->m_i32Height = i32Height;
                    if (CKGraphicInterface* pGraphic = CKYellowPages::GetGraphic()) pGraphic->ApplyVideoMode();
                    ActivateApplication(a_pWindow, false);
                } else {
                    ActivateApplication(a_pWindow, true);
                }
            }
            if (pRecord) Windows().SetTitle(a_pWindow, pRecord->m_szTitle);
            return 0;
        }
        case WM_ACTIVATEAPP:
            ActivateApplication(a_pWindow, a_wParam == 0);
            return 0;
        case WM_CLOSE:
            // The game quits through its own frame path; the entry destroys the window.
            if (CKGameManagerInterface* pGameManager = CKYellowPages::GetGameManager()) pGameManager->OnWindowClose();
            return 0;
        case WM_DISPLAYCHANGE: {
            CApplicationRecord* pRecord = CKYellowPages::GetApplicationRecord();
            if (pRecord && pRecord->m_bFullScreen) Windows().ClipCursor(a_pWindow, true);
            return DefaultHandling(a_pWindow, a_ui32Message, a_wParam, a_lParam);
        }
        case WM_KEYDOWN:
            // A Shift tap between the Windows key's press and release keeps the system
            // from opening its start menu over the game.
            if (a_wParam == VKEY_LWIN || a_wParam == VKEY_RWIN) {
                Events().SendSyntheticKey(VKEY_SHIFT, true);
                Events().SendSyntheticKey(VKEY_SHIFT, false);
            }
            PassKey(a_wParam, a_lParam, 1);
            return DefaultHandling(a_pWindow, a_ui32Message, a_wParam, a_lParam);
        case WM_SYSKEYDOWN:
            PassKey(a_wParam, a_lParam, 1);
            return 0;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            PassKey(a_wParam, a_lParam, 0);
            return 0;
        case WM_SYSCOMMAND:
            if (a_wParam == SC_SCREENSAVE) return 0;
            return DefaultHandling(a_pWindow, a_ui32Message, a_wParam, a_lParam);
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MOUSEWHEEL:
        case WM_SIZING:
            // The input manager reads the mouse itself.
            return 0;
        default:
            return DefaultHandling(a_pWindow, a_ui32Message, a_wParam, a_lParam);
    }
}
