#pragma once
// The two-dimensional animation player: plays an animation record (Maestro2d) in time,
// key frame by key frame, presses its buttons and runs the message lists they start,
// queueing messages and handing each to a replaceable handler. The interface movies drive
// it through this class; tests may put a scripted player of their own in its place.
#include <cstdint>

struct Graphic2d;
struct Maestro2d;
struct Message2d;

// What a label names (its label word).
enum ELabel2dKind : uint32_t {
    LABEL2D_ANIMATION = 1,
    LABEL2D_BUTTON = 3,
    LABEL2D_URL = 6,
};

// Message types the player knows (Message2d::m_ui32Type, 0 to 16).
enum EMessage2dType : uint32_t {
    MESSAGE2D_END = 0,
    MESSAGE2D_PLAY = 1,           // the target animation plays on
    MESSAGE2D_STOP = 2,           // the target animation stops where it is
    MESSAGE2D_GOTO_FRAME = 3,     // value: key frame index; the animation goes there
    MESSAGE2D_GOTO_PLAY = 4,      // the same, then plays
    MESSAGE2D_SHOW = 5,           // the target animation's object is shown
    MESSAGE2D_HIDE = 6,           // and hidden
    MESSAGE2D_GET_URL = 7,        // value: the URL label's index, for the program
    MESSAGE2D_RUN_LIST = 12,      // value: a message list, expanded in place
    MESSAGE2D_BUTTON_LABEL = 13,  // value: a button label; argument: the transition bits
};

// Button transitions (bit i selects transition value i of a button).
constexpr uint32_t kButton2dIdleToPressed = 0x80;

class Kit2dPlayer {
public:
    // Answers true when the message was handled. a_i32Animation is the animation the
    // message was posted to (or -1).
    using Handler = bool (*)(Kit2dPlayer* a_pPlayer, int32_t a_i32Animation, const Message2d* a_pMessage,
                             void* a_pUser);

    virtual ~Kit2dPlayer() = default;

    // The root object (a scene) or null.
    virtual Graphic2d* GetScene() = 0;
    // The index of the first label of that kind whose name matches exactly; -1 when none.
    virtual int32_t FindLabel(uint32_t a_ui32Kind, const char* a_szName) = 0;
    // The label's value (an animation label: the animation it names); -1 for a bad index.
    virtual int32_t GetLabelValue(int32_t a_i32Label) = 0;

    virtual uint32_t GetAnimationCount() = 0;
    // The object an animation drives (the scene, or a child target); null for a bad index.
    virtual Graphic2d* GetAnimationTarget(uint32_t a_ui32Animation) = 0;
    // An animation is visible while its target and every object above it are visible.
    virtual bool IsAnimationVisible(uint32_t a_ui32Animation) = 0;

    // Key frames blend into the next one by the position between their times.
    virtual void SetInterpolation(bool a_bOn) = 0;
    // Every playing animation moves on by the time; past its last key frame it starts
    // again from the first (the overshoot carried over). The current key frame is the
    // last whose time is reached; entering one sets the states of the buttons its entry
    // lists, which are then the ones a press can reach.
    virtual void Advance(float a_fSeconds) = 0;
    // The current key frame of every visible animation applied to its objects.
    virtual void ApplyVisibleKeyframes() = 0;

    // Queues a message for an animation (-1: none); false when the queue is full.
    virtual bool Post(int32_t a_i32Animation, const Message2d& a_Message) = 0;
    // Posts a button-by-label message (label, transition) to every visible animation.
    virtual void PressButtonLabel(int32_t a_i32Label, uint32_t a_ui32Transition) = 0;
    // Hands every queued message to the handler (the default handling without one);
    // messages queued meanwhile are processed too, up to four times the queue's capacity
    // per call: what is left then is dropped. False when a message was not handled or
    // was dropped.
    virtual bool ProcessMessages() = 0;
    virtual void SetHandler(Handler a_pHandler, void* a_pUser) = 0;
    // What the player itself does with a message: plays, stops, moves, shows, expands
    // lists (their messages run before those queued earlier) and presses buttons; get-URL
    // needs nothing of it. False for a bad label, list, animation or key frame.
    virtual bool DefaultHandle(int32_t a_i32Animation, const Message2d* a_pMessage) = 0;
};

// Opens and closes the player module: closing with players alive is allowed (they keep
// working); the queue capacity applies to players made after it is set (default 256).
void Kit2dPlayerOpenModule();
void Kit2dPlayerCloseModule();
bool Kit2dPlayerIsModuleOpen();
void Kit2dPlayerSetQueueCapacity(uint32_t a_ui32Messages);
uint32_t Kit2dPlayerGetQueueCapacity();

// A player over a record it takes over (destroyed with the player); null for null.
Kit2dPlayer* Kit2dPlayerCreate(Maestro2d* a_pMaestro);
void Kit2dPlayerDestroy(Kit2dPlayer* a_pPlayer);
