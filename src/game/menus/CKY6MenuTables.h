#pragma once
// The fixed tables a game page declares to the page base: its movie messages with their
// flag bytes, its movie elements and its class links. The counts are the class's; the
// base's Load fills the tables from the game data.
#include <cstdint>

#include "game/menus/CKY6MenuPage.h"

template <uint8_t MessageCount, uint8_t ElementCount, uint32_t LinkCount>
class CKY6MenuTables : public CKY6MenuPage {
public:
    static constexpr uint8_t kMessageCount = MessageCount;
    static constexpr uint8_t kElementCount = ElementCount;
    static constexpr uint32_t kLinkCount = LinkCount;

    uint32_t GetLinkCount() override { return LinkCount; }
    CKMenuClassLink* GetLinks() override { return LinkCount ? m_aLinks : nullptr; }
    uint8_t GetElementCount() override { return ElementCount; }
    CKFlashElementBase** GetElements() override { return m_apElements; }
    uint8_t GetMessageCount() override { return MessageCount; }
    CKFlashMessageIn** GetMessageTable() override { return m_apMessages; }
    uint8_t* GetMessageFlags() override { return m_aui8MessageFlags; }

    CKFlashMessageIn* m_apMessages[MessageCount] = {};
    uint8_t m_aui8MessageFlags[MessageCount] = {};
    CKFlashElementBase* m_apElements[ElementCount] = {};
    // One spare entry keeps the array legal for pages without links.
    CKMenuClassLink m_aLinks[LinkCount ? LinkCount : 1] = {};
};
