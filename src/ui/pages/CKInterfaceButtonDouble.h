#pragma once
// Stand-in for the double button (a value selector bound to one field of the edited
// settings) until the widget itself lands: its identity, for the pages' kind tests, and
// the operation by which the option pages make it take its value again.
#include "ui/pages/CKInterfaceWidget.h"

class CKInterfaceButtonDouble : public CKInterfaceWidget {
public:
    static constexpr CKClassIdentity kIdentity = class_ids::CKInterfaceButtonDouble;
    static constexpr uint32_t kClassId = kIdentity.Id();

    // Takes the shown value from the edited settings.
    void ReadOptionValue() {}
};
