#pragma once
// The game's one top-level window and its procedure.
#include <cstdint>

class CApplicationRecord;

int CreateMainWindow(CApplicationRecord* a_pRecord, int a_iShowCommand);
int DestroyMainWindow(CApplicationRecord* a_pRecord);
intptr_t MainWindowProc(void* a_pWindow, uint32_t a_ui32Message, uintptr_t a_wParam, intptr_t a_lParam);
// Pauses the game on deactivation (focus loss or minimise) and resumes it on activation.
void ActivateApplication(void* a_pWindow, bool a_bDeactivate);
