// The X11 declarations of the framework (its display and its table of client library calls)
// are only visible with this switch, so it comes before the first framework header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "windowing/QueuedEventDispatcher.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace
{
::Display* frameworkDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}
}   // namespace

/** The flush comes first: sending the buffer also reads what the socket holds into the input
    queue, and events taken in after the look would wait there for the next frame. Events that
    wait go to the framework's own reader of the connection at once, from here: the socket is
    quiet, so the message loop would not call it, and any wake-up asked of the server (an event
    echoed back) could itself be read into the queue by the flush that sends it. */
void QueuedEventDispatcher::keepConnectionMoving()
{
    auto* display = frameworkDisplay();
    if (display == nullptr)
        return;

    auto* x = juce::X11Symbols::getInstance();
    bool eventsWait = false;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        x->xFlush (display);
        eventsWait = x->xEventsQueued (display, QueuedAlready) > 0;
    }

    // The reader takes the lock itself, for each event it takes out.
    if (eventsWait)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x->xConnectionNumber (display));
}
#else
void QueuedEventDispatcher::keepConnectionMoving() {}
#endif

QueuedEventDispatcher::QueuedEventDispatcher (juce::Component& windowToWatch)
    : window (&windowToWatch), peer (windowToWatch.getPeer())
{
    if (peer != nullptr)
        peer->addVBlankListener (this);
}

QueuedEventDispatcher::~QueuedEventDispatcher()
{
    cancelPendingUpdate();

    // The peer goes with its window; a window that got a new one meanwhile has no listener to remove.
    if (window != nullptr && window->getPeer() == peer && peer != nullptr)
        peer->removeVBlankListener (this);
}

void QueuedEventDispatcher::onVBlank()
{
    // The frame callback runs before the peer's repaint of this frame: the connection is seen
    // to once that repaint is done, from the message loop.
    triggerAsyncUpdate();
}

void QueuedEventDispatcher::handleAsyncUpdate()
{
    if (window != nullptr && window->getPeer() == peer && peer != nullptr)
        keepConnectionMoving();
}
