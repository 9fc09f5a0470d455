#pragma once
// The hero group's level record as read, before the group takes it: a record refused in
// any part (the base's or the concrete group's) leaves the group as it was.
#include <cstdint>

#include "core/objects/CKEventList.h"
#include "heroes/group/CKGrpY6HeroBase.h"

struct CKGrpY6HeroBase::SBaseRecord {
    SBaseRecord() = default;
    SBaseRecord(const SBaseRecord&) = delete;
    SBaseRecord& operator=(const SBaseRecord&) = delete;
    // Frees the slot arrays the group did not take.
    ~SBaseRecord();

    // The group layer's fields before the load.
    CKGroup::SavedFields m_Saved;

    uint8_t m_ui8Mode = 0;
    uint8_t m_ui8Count = 0;
    CKHkY6Hero** m_ppHeroes = nullptr;
    CKObject** m_ppCameras = nullptr;
    CKObject** m_ppOthers = nullptr;
    CKObject** m_ppLeaders = nullptr;
    CKObject* m_pSpare = nullptr;
    CKEventList m_aEvents[5];
    CKObject* m_pPrompt = nullptr;
    float m_afValues[12] = {};
    uint16_t m_aui16Words[3] = {};
    uint8_t m_ui8Spots = 0;
};
