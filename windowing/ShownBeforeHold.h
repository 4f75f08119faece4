#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvane
{
/** Shows `component` (a box on the desktop) on the screen, wholly drawn, before the caller holds
    the message thread for a while: the framework paints its windows from the message loop, which
    does not run meanwhile, so a box opened just before would stay blank or missing until the
    thread is free again.

    It works around the framework's X11 code (7.0.5), which paints only once the window manager
    has mapped a window and its size has arrived, and leaves its requests in the client
    library's buffer: on X11 it waits (a second at most) until the window is viewable at its
    size, paints, and waits until the server has drawn the paint. A framework upgrade must
    re-check that ComponentPeer::performAnyPendingRepaintsNow still paints at once and that the
    framework's display and client library calls (JUCE_GUI_BASICS_INCLUDE_XHEADERS) are still
    reachable so. The store-reset-files and hardening scenarios read the bulk send's box
    during the send. */
void showDrawnBeforeThreadIsHeld (juce::Component& component);
}   // namespace orvane
