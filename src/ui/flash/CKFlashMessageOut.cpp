/*
 * Registers the class of the messages a game sends to a movie.
 */
#include "ui/flash/CKFlashMessageOut.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKFlashMessageOut);
