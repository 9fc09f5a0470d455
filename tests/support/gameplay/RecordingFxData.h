#pragma once
// Effect data, an object of the level, that names the node class and variant the test gives
// and keeps what its borrowers set on it: the hero, the player, the identifier it plays by,
// where and on what it plays next.
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/CVector3.h"
#include "core/objects/CKObject.h"
#include "gameplay/interfaces/CKCounterInterfaces.h"
#include "gameplay/interfaces/CKFxInterfaces.h"

namespace testdata {

class RecordingFxData : public CKObject, public CKFxDataInterface {
    K_DECLARE_CLASS_WITH(RecordingFxData, CKObject, CKClassIdentity::Concrete(12, 2054, "RecordingFxData"))
public:
    explicit RecordingFxData(int32_t a_i32NodeClass = 0, uint8_t a_ui8Variant = 0)
        : m_i32NodeClass(a_i32NodeClass), m_ui8Variant(a_ui8Variant) {}
    int32_t GetNodeFxClassId() const override { return m_i32NodeClass; }
    uint8_t GetVariant() const override { return m_ui8Variant; }
    void SetHeroIndex(int32_t a_i32Hero) override { m_i32Hero = a_i32Hero; }
    void SetPlayer(uint8_t a_ui8Player) override { m_ui8Player = a_ui8Player; }
    void SelectById(int32_t a_i32Id) override { m_i32Id = a_i32Id; }
    void SetPlayPosition(const CVector3* a_pPosition) override {
        m_At = *a_pPosition;
        ++m_iPlaced;
    }
    void SetPlayTarget(CKObject* a_pTarget) override { m_pTarget = a_pTarget; }

    int32_t m_i32NodeClass;
    uint8_t m_ui8Variant;
    int32_t m_i32Hero = -1;
    uint8_t m_ui8Player = 0;
    int32_t m_i32Id = -1;
    CVector3 m_At{0.0f, 0.0f, 0.0f};
    int m_iPlaced = 0;
    CKObject* m_pTarget = nullptr;
};

// A counter's display, an object of the level, that keeps every spawn, release, bump and
// placement in order ("Spawn", "Release", "Bump", "Place") and the values set.
class RecordingCounterFx : public CKObject, public CKCounterFxDataInterface {
    K_DECLARE_CLASS_WITH(RecordingCounterFx, CKObject, CKClassIdentity::Concrete(12, 2055, "RecordingCounterFx"))
public:
    void Spawn() override {
        m_Calls.push_back("Spawn");
        m_bNode = true;
    }
    bool HasNode() override { return m_bNode; }
    void ReleaseNode() override {
        m_Calls.push_back("Release");
        m_bNode = false;
    }
    void SetValue(float a_fValue) override { m_Values.push_back(a_fValue); }
    void Bump() override { m_Calls.push_back("Bump"); }
    void SetMaximum(float a_fMaximum) override { m_Maximums.push_back(a_fMaximum); }
    void PlaceOnNode(CKObject* a_pNode) override {
        m_Calls.push_back("Place");
        m_pPlacedOn = a_pNode;
    }
    // The last value and maximum set, -1 before any.
    float Value() const { return m_Values.empty() ? -1.0f : m_Values.back(); }
    float Maximum() const { return m_Maximums.empty() ? -1.0f : m_Maximums.back(); }

    bool m_bNode = false;
    CKObject* m_pPlacedOn = nullptr;
    std::vector<std::string> m_Calls;
    std::vector<float> m_Values;
    std::vector<float> m_Maximums;
};

}  // namespace testdata
