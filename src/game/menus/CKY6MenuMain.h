#pragma once
// The main menu (menu 0) and its form on this platform (menu 41): the class tables every
// game page declares (six message flags, one element), the page's name and its menu id.
// What its buttons do besides the actions their data carries comes with the game flow.
#include <cstdint>

#include "game/GameClassIds.h"
#include "ui/pages/CKMenuBase.h"

class CKY6MenuMain : public CKMenuBase {
    K_DECLARE_CLASS(CKY6MenuMain, CKMenuBase)
public:
    static constexpr uint8_t kMenuId = 0;
    static constexpr uint8_t kMessageCount = 6;
    static constexpr uint8_t kElementCount = 1;

    const char* GetPageName() override { return "Menu Principal"; }
    uint8_t GetResult() override { return kMenuId; }
    uint8_t GetElementCount() override { return kElementCount; }
    CKFlashElementBase** GetElements() override { return m_apElements; }
    uint8_t GetMessageCount() override { return kMessageCount; }
    CKFlashMessageIn** GetMessageTable() override { return m_apMessages; }
    uint8_t* GetMessageFlags() override { return m_aui8MessageFlags; }

    CKFlashMessageIn* m_apMessages[kMessageCount] = {};
    uint8_t m_aui8MessageFlags[kMessageCount] = {};
    CKFlashElementBase* m_apElements[kElementCount] = {};
};

class CKY6MenuMain_PC : public CKY6MenuMain {
    K_DECLARE_CLASS(CKY6MenuMain_PC, CKY6MenuMain)
public:
    static constexpr uint8_t kMenuId = 41;

    const char* GetPageName() override { return "Menu Principal PC"; }
    uint8_t GetResult() override { return kMenuId; }
};
