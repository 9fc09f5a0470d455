#pragma once
#include "core/objects/CKObject.h"

// Base of components: parameter records attached to objects (category 6).
class CKComponent : public CKObject {
    K_DECLARE_ABSTRACT_CLASS(CKComponent, CKObject)
public:
    uint32_t GetCategory() const override { return kIdentity.m_ui16Category; }
};
