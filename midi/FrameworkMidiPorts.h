#pragma once

#include "midi/MidiPorts.h"

#include <functional>

namespace orvane
{
/** Where the framework's port system reads its device lists and opens a device by its
    identifier. The default is the operating system's MIDI service through the framework;
    another source serves the same port numbering from lists of its own. */
struct MidiDeviceSource
{
    std::function<juce::Array<juce::MidiDeviceInfo>()> inputDevices;
    std::function<juce::Array<juce::MidiDeviceInfo>()> outputDevices;
    /** Nothing when the device cannot be opened. */
    std::function<std::unique_ptr<MidiInputPort> (const juce::String& identifier, juce::MidiInputCallback*)> openInput;
    std::function<std::unique_ptr<MidiOutputPort> (const juce::String& identifier)> openOutput;
};

/** The framework's MIDI devices: juce::MidiInput and juce::MidiOutput. */
MidiDeviceSource frameworkMidiDevices();

/** A port system whose port numbers index the source's device lists, read afresh at every
    call; a port is opened by the identifier of the device at its number. */
std::unique_ptr<MidiPortSystem> createFrameworkMidiPorts (MidiDeviceSource devices);
}   // namespace orvane
