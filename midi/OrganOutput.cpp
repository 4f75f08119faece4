/*
 * Guards the single organ output with one lock. Ports are swapped under it, and the old port is
 * destroyed only after the lock is released.
 */
#include "midi/OrganOutput.h"

namespace orvane
{
void OrganOutput::send (const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (lock);
    if (port != nullptr)
        port->sendMessageNow (message);
}

bool OrganOutput::open (MidiPortSystem& ports, int index)
{
    // Closing first releases the old device before the new one is opened.
    close();
    {
        const juce::ScopedLock sl (lock);
        if (shut)
            return false;
    }
    auto opened = ports.openOutput (index);
    const bool ok = opened != nullptr;
    replace (std::move (opened));
    const juce::ScopedLock sl (lock);
    // A shutOff between the open and the replace leaves port null, so the number stays -1 even
    // though ok is true.
    portIndex = ok && port != nullptr ? index : -1;
    return ok;
}

void OrganOutput::close()
{
    replace (nullptr);
    const juce::ScopedLock sl (lock);
    portIndex = -1;
}

void OrganOutput::shutOff()
{
    {
        const juce::ScopedLock sl (lock);
        shut = true;
    }
    close();
}

bool OrganOutput::isOpen() const
{
    const juce::ScopedLock sl (lock);
    return port != nullptr;
}

int OrganOutput::openIndex() const
{
    const juce::ScopedLock sl (lock);
    return portIndex;
}

void OrganOutput::replace (std::unique_ptr<MidiOutputPort> newPort)
{
    std::unique_ptr<MidiOutputPort> old;
    {
        const juce::ScopedLock sl (lock);
        // Once shut, the new port is dropped and destroyed when this call returns.
        old = std::exchange (port, shut ? nullptr : std::move (newPort));
    }
    // The old port is closed outside the lock, but no sender can hold it any more.
}
}   // namespace orvane
