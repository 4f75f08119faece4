#include "app/OrvaneEditorApplication.h"

#include "editor/MainContentComponent.h"

OrvaneEditorApplication::~OrvaneEditorApplication() { mainWindow = nullptr; }

void OrvaneEditorApplication::initialise (const juce::String&)
{
    mainWindow = std::make_unique<MainWindow> (getApplicationName());
}

void OrvaneEditorApplication::shutdown()
{
    if (mainWindow != nullptr)
    {
        auto window = std::move (mainWindow);   // the pointer is cleared before the window goes
        window = nullptr;
    }
}

void OrvaneEditorApplication::anotherInstanceStarted (const juce::String&) {}

// The quit only ends the message loops; what is already queued still runs before the window
// goes, so the editor lets go of the organ first: nothing is sent to it on quitting.
void OrvaneEditorApplication::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        if (auto* editor = mainWindow->editor())
            editor->letGoOfOrgan();
    JUCEApplicationBase::quit();
}

OrvaneEditorApplication::MainWindow::MainWindow (const juce::String& title)
    : juce::DocumentWindow (title,
                            juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (
                                juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new MainContentComponent(), true);
    centreWithSize (getWidth(), getHeight());
    setName (title + " v" + OrvaneEditorApplication::version);
    setVisible (true);
    queuedEvents = std::make_unique<QueuedEventDispatcher> (*this);
}

void OrvaneEditorApplication::MainWindow::closeButtonPressed()
{
    if (auto* app = JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

// When the window system focuses the window (again, after a box that had the focus went), the
// framework gives the focus back to the control that had it when the window lost it, and
// otherwise to the window itself. The latter also happens after the editor has given a control
// the focus while a box was going: the window system's focus event comes later and takes the
// focus away from that control. The editor hands the focus on from the window. (The framework's
// ComponentPeer::handleFocusGain; an upgrade must check that it still works so.)
void OrvaneEditorApplication::MainWindow::focusGained (FocusChangeType)
{
    if (auto* content = editor())
        content->windowTookFocus();
}

MainContentComponent* OrvaneEditorApplication::MainWindow::editor() const
{
    return dynamic_cast<MainContentComponent*> (getContentComponent());
}
