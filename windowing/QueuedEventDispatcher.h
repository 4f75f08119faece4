#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps the framework's connection to the window system moving, in both directions.

    On X11 the framework writes its requests into the client library's output buffer and does
    not send them itself after a repaint: the drawing of a frame that ends on a small area (a
    button's new look) may wait there until some later call sends the buffer, such as the one
    that reads the next mouse move. The other way, the framework reads its connection whenever
    the connection's socket becomes readable, and any other call that talks to the server (a
    sync when a window goes, a pointer query, the round trips of a focus change) may take
    events off the socket into the library's input queue; the socket then stays quiet and those
    events wait until some later event arrives: a close request or a key goes unanswered.

    Attached to the main window, this object sends the buffer after every frame the window's
    peer ticks anyway (the framework drives each window's repaints from a frame timer that runs
    all the time), so every change is on the screen once its frame is drawn, and it adds no
    wake-up of its own. Finding events waiting in the input queue, it calls the framework's own
    reader of the connection, which dispatches them as if the socket had woken the message loop.
    Elsewhere than on X11 it does nothing.

    It works around two habits of the framework's X11 code (7.0.5): its peers repaint without
    flushing, and its message loop reads the connection only when the socket wakes it. It calls
    the framework's private LinuxEventLoopInternal::invokeEventLoopCallbackForFd. A framework
    upgrade must re-check that this call still reads and dispatches the connection's events, and
    whether the framework now flushes after each repaint and reads the queued events itself
    (then this object can go); tests/unit/QueuedEventsTest.cpp shows both faults. */
class QueuedEventDispatcher : private juce::ComponentPeer::VBlankListener, private juce::AsyncUpdater
{
public:
    /** Starts watching `window`, which must be on the desktop already. */
    explicit QueuedEventDispatcher (juce::Component& window);
    ~QueuedEventDispatcher() override;

    /** What the dispatcher does after each frame of its window: sends the output buffer, then
        hands the events that wait in the input queue to the framework's reader. */
    static void keepConnectionMoving();

private:
    void onVBlank() override;
    void handleAsyncUpdate() override;

    juce::Component::SafePointer<juce::Component> window;
    juce::ComponentPeer* peer;

    JUCE_DECLARE_NON_COPYABLE (QueuedEventDispatcher)
};
