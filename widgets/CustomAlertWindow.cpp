/*
 * Draws each message box from the one font kept in its own look-and-feel, and keeps a modal box
 * open when it only stopped showing. visibilityChanged marks a modal box that is hidden, and the
 * modal manager then ends it with 0. Both modal entry points start over on that mark, unless
 * userTriedToCloseWindow has set closedByRequest. resized takes back the size that holdSize or
 * updateMessage recorded.
 */
#include "widgets/CustomAlertWindow.h"

juce::Font AWLookAndFeel::getTextButtonFont (juce::TextButton&, int /*buttonHeight*/)
{
    // Button text is 0.8 times the font's height: a 20 px font gives 16 px text on buttons 28 px
    // high.
    return font.withHeight ((float) (font.getHeight() * 0.8));
}

void AWLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                  juce::TextLayout& textLayout)
{
    // The boxes carry no icon, so the text keeps the whole text area.
    g.fillAll (alert.findColour (juce::AlertWindow::backgroundColourId));

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (g, textArea.toFloat());

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRect (0, 0, alert.getWidth(), alert.getHeight(), 1);
}

int AWLookAndFeel::getAlertWindowButtonHeight() { return (int) (font.getHeight() * 1.4); }

juce::Font AWLookAndFeel::getAlertWindowMessageFont() { return font; }

juce::Font AWLookAndFeel::getAlertWindowFont() { return font; }

CustomAlertWindow::CustomAlertWindow (const juce::String& title)
    : juce::AlertWindow (title, {}, juce::MessageBoxIconType::NoIcon), lookAndFeel (new AWLookAndFeel())
{
    setLookAndFeel (lookAndFeel);
    setOpaque (false);
}

CustomAlertWindow::~CustomAlertWindow()
{
    // The look-and-feel is detached before it is deleted, so that the box never points at a
    // deleted look-and-feel.
    setLookAndFeel (nullptr);
    delete lookAndFeel;
}

void CustomAlertWindow::enterModalStateUntilEnded (std::function<void (int)> onEnd)
{
    // The mark is cleared on each entry, so only a hide during this modal run counts.
    hiddenWhileModal = false;
    const SafePointer<CustomAlertWindow> box (this);
    enterModalState (true,
                     juce::ModalCallbackFunction::create (
                         [box, onEnd = std::move (onEnd)] (int result)
                         {
                             // A 0 result with the mark set and no close request means that the
                             // modal manager ended a box that had only stopped showing. Entering
                             // again keeps the box open with the same onEnd. A null box was
                             // deleted already, so onEnd runs at once.
                             if (box != nullptr && result == 0 && box->hiddenWhileModal && ! box->closedByRequest)
                             {
                                 box->enterModalStateUntilEnded (onEnd);
                                 return;
                             }
                             onEnd (result);
                             // getComponent is null when onEnd or other code deleted the box, so
                             // this delete then does nothing.
                             delete box.getComponent();
                         }),
                     false);
}

int CustomAlertWindow::runModalLoopUntilEnded()
{
    const SafePointer<CustomAlertWindow> box (this);
    for (;;)
    {
        hiddenWhileModal = false;
        const int result = runModalLoop();
        // The loop runs again only for a still-existing box whose 0 came from a hide, with no
        // close request and no quit under way.
        if (box == nullptr || result != 0 || ! hiddenWhileModal || closedByRequest
            || juce::MessageManager::getInstance()->hasStopMessageBeenSent())
            return result;
    }
}

void CustomAlertWindow::userTriedToCloseWindow()
{
    juce::AlertWindow::userTriedToCloseWindow();
    // This is read after the base has handled the request. A box that has stopped being modal was
    // ended by the request; a box without buttons stays modal and stays false.
    closedByRequest = ! isCurrentlyModal (false);
}

void CustomAlertWindow::visibilityChanged()
{
    juce::AlertWindow::visibilityChanged();
    // The modal manager hears of the change right after this, and ends the modal state.
    if (! isShowing() && isCurrentlyModal (false))
        hiddenWhileModal = true;
}

void CustomAlertWindow::holdSize() { heldSize = getLocalBounds(); }

void CustomAlertWindow::updateMessage (const juce::String& message)
{
    heldSize = {};
    setMessage (message);
    holdSize();
}

void CustomAlertWindow::resized()
{
    juce::AlertWindow::resized();
    // An empty heldSize turns the correction off. updateMessage relies on this while the new
    // message lays the box out.
    if (! heldSize.isEmpty() && getLocalBounds() != heldSize)
        setBounds (getBounds().withSizeKeepingCentre (heldSize.getWidth(), heldSize.getHeight()));
}
