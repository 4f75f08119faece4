// The X11 declarations of the framework (its display and its table of client library calls)
// are only visible with this switch, so it comes before the first framework header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "windowing/ShownBeforeHold.h"

namespace
{
#if JUCE_LINUX || JUCE_BSD
/** Waits, for a second at most, until the window manager has mapped the window at the size it
    was given: what is drawn into a window that is not viewable yet is lost, and what is drawn
    before a resize that is still on its way is drawn again only from the message loop. */
void waitUntilShownWhole (::Display* display, ::Window window, int width, int height)
{
    auto* x = juce::X11Symbols::getInstance();
    const auto deadline = juce::Time::getMillisecondCounter() + 1000;
    for (;;)
    {
        XWindowAttributes attributes {};
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            x->xGetWindowAttributes (display, window, &attributes);
        }
        const bool whole =
            attributes.map_state == IsViewable && attributes.width == width && attributes.height == height;
        if (whole || juce::Time::getMillisecondCounter() > deadline)
            return;
        juce::Thread::sleep (5);
    }
}
#endif
}   // namespace

/** On X11 the window is first waited for, and the server has drawn the paint when this returns. */
void orvane::showDrawnBeforeThreadIsHeld (juce::Component& component)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return;
#if JUCE_LINUX || JUCE_BSD
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto window = (::Window) peer->getNativeHandle();
    const auto scale = peer->getPlatformScaleFactor();
    if (display != nullptr)
        waitUntilShownWhole (display, window, juce::roundToInt (component.getWidth() * scale),
                             juce::roundToInt (component.getHeight() * scale));
#endif
    component.repaint();
    peer->performAnyPendingRepaintsNow();
#if JUCE_LINUX || JUCE_BSD
    if (display != nullptr)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xSync (display, False);
    }
#endif
}
