#pragma once
// An observer of the level script, for the tools that print what a script does: the lists
// fired, the triggers that fired, the messages their actions sent and the cinematic blocs
// that began and ended. Unset in the game; the services test one pointer per event.
#include <cstdint>

class CKObject;
struct CKEventList;

class CKScriptTrace {
public:
    virtual ~CKScriptTrace() = default;
    virtual void OnSignal(const CKEventList* a_pList, CKObject* a_pSender) { (void)a_pList, (void)a_pSender; }
    virtual void OnTriggerFired(CKObject* a_pTrigger) { (void)a_pTrigger; }
    virtual void OnMessageSent(CKObject* a_pTarget, uint16_t a_ui16Message) { (void)a_pTarget, (void)a_ui16Message; }
    // A bloc entered its scene's active list (started) or ended (finished or stopped).
    virtual void OnBloc(CKObject* a_pBloc, bool a_bStarted) { (void)a_pBloc, (void)a_bStarted; }

    static CKScriptTrace* Get() { return s_pTrace; }
    // The observer, or null; the caller keeps it alive while set.
    static void Set(CKScriptTrace* a_pTrace) { s_pTrace = a_pTrace; }

private:
    static inline CKScriptTrace* s_pTrace = nullptr;
};
