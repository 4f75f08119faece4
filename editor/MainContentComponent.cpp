/*
 * Connects the MIDI input thread, the timers and the buttons to the editor's handlers. The input
 * thread calls post, and handleMessage later runs the matching handler on the message thread. Each
 * timer fires once, because timerCallback stops it before running its step. The destructor stops
 * the timers and closes both ports before the editor goes.
 */
#include "editor/MainContentComponent.h"

#include "organ/LinkTimings.h"
#include "resources/OrganTables.h"

MainContentComponent::~MainContentComponent()
{
    // The timers stop first, so that no step runs while the ports close.
    for (int timer : { watchdogTimer, searchTimer, receiveTimer, storeTimer, resetTimer, bulkSendTimer })
        stopTimer (timer);
    midiInput = nullptr;   // waits for a MIDI callback in progress; none runs after this
    midiOutput.close();
    // A box still open goes with the editor; its callback, if any, runs later without it.
    closeMessageBox();
}

void MainContentComponent::handleMessage (const juce::Message& message)
{
    // Messages of any other kind are ignored.
    const auto* internal = dynamic_cast<const InternalMessage*> (&message);
    if (internal == nullptr)
        return;

    switch (internal->type)
    {
        case InternalMessage::operationComplete:
            // pendingAtArrival is the operation that was pending when the input thread got the
            // organ's message, which may differ from the one pending now.
            handleOperationComplete ((uint32_t) internal->param, (PendingOperation) internal->pendingAtArrival);
            break;
        case InternalMessage::parameterChanged: updateControlForParameter (internal->param); break;
        case InternalMessage::slotNameChanged: renameTonewheelSlotItem (internal->param); break;
        case InternalMessage::identityCheckFailed: showDeviceCheckError (internal->param); break;
        case InternalMessage::uploadStatus: handleTonewheelTransferStatus (internal->param); break;
        default: break;
    }
}

void MainContentComponent::timerCallback (int timerID)
{
    // A handler that needs its timer again restarts it through startLinkTimer.
    stopTimer (timerID);

    switch (timerID)
    {
        case searchTimer: searchStep(); break;
        case receiveTimer: receiveTimeout(); break;
        case watchdogTimer: watchdogTimeout(); break;
        case storeTimer: storeTimeout(); break;
        case resetTimer: resetTimeout(); break;
        case bulkSendTimer: bulkSend(); break;
        default: break;
    }
}

void MainContentComponent::startLinkTimer (LinkTimer id)
{
    // The interval is the entry of linkTimerMs at the timer's id, passed through timing::scaled.
    startTimer (id, orvane::timing::scaled (orvane::timing::linkTimerMs[(size_t) id]));
}

void MainContentComponent::buttonClicked (juce::Button* button)
{
    // Any button other than the six top-bar buttons is a section or sub-page button.
    if (button == &connectButton)
        connectButtonClicked();
    else if (button == &storeButton)
        storeButtonClicked();
    else if (button == &resetButton)
        resetButtonClicked();
    else if (button == &openButton)
        openButtonClicked();
    else if (button == &saveButton)
        saveButtonClicked();
    else if (button == &tonewheelButton)
        tonewheelButtonClicked();
    else
        sectionOrSubPageClicked (button);
}

void MainContentComponent::post (int type, int param, int pendingAtArrival)
{
    // Called from the MIDI input thread; JUCE owns the message and delivers it to handleMessage on
    // the message thread.
    postMessage (new InternalMessage (type, param, pendingAtArrival));
}

juce::String MainContentComponent::getTonewheelSlotName (int slot) const
{
    const juce::ScopedLock sl (textLock);
    // A slot outside 0..numSlots-1 gives an empty name.
    return juce::isPositiveAndBelow (slot, orvane::numSlots) ? tonewheelSlotNames[(size_t) slot] : juce::String();
}

juce::String MainContentComponent::getFirmwareText() const
{
    const juce::ScopedLock sl (textLock);
    return firmwareText;
}

void MainContentComponent::switchButtonOff (juce::Button& button)
{
    button.setToggleState (false, juce::dontSendNotification);
    // Without this, the button can keep its hover or pressed look after being switched off.
    button.setState (juce::Button::buttonNormal);
}
