#pragma once
// Carries game-side 2D objects and scene nodes along with an animated part of a movie:
// after the movie is drawn it asks the followed element where it is and places (or hides)
// what it carries.
#include <cstdint>

#include "core/objects/CKObject.h"
#include "ui/UiClassIds.h"

class CKFlashElementBase;
class CNode;
class CObject2dBase;

class CFlashHotSpot : public CKObject {
    K_DECLARE_CLASS(CFlashHotSpot, CKObject)
public:
    enum ERecordFlags : uint32_t {
        RECORD_HIDE_OFF_SCREEN = 0x1,
        RECORD_EMITTER = 0x10,
        RECORD_KEEP_VISIBILITY = 0x100,
        RECORD_KEEP_SCALE = 0x1000,
        RECORD_KEEP_ALPHA = 0x10000,
    };
    struct SNodeRecord {
        CNode* m_pNode = nullptr;
        float m_afOffset[3] = {};
        uint32_t m_ui32Flags = 0;
    };
    struct SObjectRecord {
        CObject2dBase* m_pObject = nullptr;
        float m_afOffset[2] = {};
        uint32_t m_ui32Flags = 0;
    };

    ~CFlashHotSpot() override;
    // Kind 0: the object records and the node records (each list a count, then the
    // records from the last to the first), the followed element and a second reference.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: everything carried starts hidden, off screen.
    int AfterLoad(int a_iKind) override;
    int Notify(int a_iCode) override;
    void Release() override;

    void SetHidden(bool a_bHidden);
    void QueryPosition();
    bool IsOffScreen() const { return m_bOnScreen == 0; }
    void PlaceObjects();
    // a_ui32MovieFlags: the movie's flag word (held and must-place bits keep nodes hidden).
    void PlaceNodes(uint32_t a_ui32MovieFlags);

    SNodeRecord* m_pNodes = nullptr;
    uint32_t m_ui32NodeCapacity = 0;
    uint32_t m_ui32NodeCount = 0;
    SObjectRecord* m_pObjects = nullptr;
    uint32_t m_ui32ObjectCapacity = 0;
    uint32_t m_ui32ObjectCount = 0;
    CKFlashElementBase* m_pElement = nullptr;
    uint8_t m_bHidden = 0;
    CKObject* m_pSecond = nullptr;
    uint8_t m_bOnScreen = 0;
    float m_afPosition[2] = {};
    float m_afScale[2] = {1.0f, 1.0f};
    uint8_t m_aui8Colour[4] = {255, 255, 255, 255};

private:
    void FreeRecords();
};
