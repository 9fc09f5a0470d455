#pragma once
// The common base of the elements that carry messages between a movie and the game.
#include "ui/flash/CKFlashElementBase.h"

class CKFlashMessageBase : public CKFlashElementBase {
    K_DECLARE_ABSTRACT_CLASS(CKFlashMessageBase, CKFlashElementBase)
public:
    bool IsMessageElement() const override { return true; }
};
