#pragma once
// A projectile accessor whose type keeps every launch (with the object it came from, when
// given); it may hold no type. It answers the accessors' kind.
#include <vector>

#include "core/math/CVector3.h"
#include "core/objects/CKObject.h"
#include "effects/interfaces/CKProjectileInterfaces.h"

namespace testdata {

class RecordingProjectiles : public CKObject, public CKProjectileAccessorInterface, public CKProjectileTypeInterface {
    K_DECLARE_CLASS_WITH(RecordingProjectiles, CKObject,
                         CKClassIdentity::Concrete(ClassIdCategory(CKProjectileAccessorInterface::kClassId),
                                                   ClassIdIndex(CKProjectileAccessorInterface::kClassId),
                                                   "RecordingProjectiles"))
public:
    struct Shot {
        CVector3 start, direction;
        float speed;
        void* owner;
        void* argument;
        CKObject* source;  // null: through Launch
    };

    CKProjectileTypeInterface* Get() override { return m_bHoldsType ? this : nullptr; }
    bool Launch(const CVector3* a_pStart, const CVector3* a_pDirection, float a_fSpeed, void* a_pOwner,
                void* a_pLaunchArg) override {
        m_Launches.push_back({*a_pStart, *a_pDirection, a_fSpeed, a_pOwner, a_pLaunchArg, m_pFrom});
        m_pFrom = nullptr;
        return true;
    }
    // Notes the source, then the default forwards to Launch.
    bool LaunchFrom(const CVector3* a_pStart, const CVector3* a_pDirection, float a_fSpeed, void* a_pOwner,
                    CKObject* a_pSource, void* a_pLaunchArg) override {
        m_pFrom = a_pSource;
        return CKProjectileTypeInterface::LaunchFrom(a_pStart, a_pDirection, a_fSpeed, a_pOwner, a_pSource,
                                                     a_pLaunchArg);
    }

    bool m_bHoldsType = true;
    std::vector<Shot> m_Launches;

private:
    CKObject* m_pFrom = nullptr;
};

}  // namespace testdata
