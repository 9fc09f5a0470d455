// Until the event run sequence is built, play and pause answer the main state.
#include "game/manager/CKY6GameManager.h"

uint8_t CKY6GameManager::StepEventRun() { return GetMainState(); }
