/*
 * Adapts the framework's MIDI devices, or any other MidiDeviceSource, to the MidiPortSystem
 * interface, and picks the port system for the process. A port number is an index into the device
 * list the source returns at that moment. The port system looks up the identifier at that index
 * and asks the source to open that device. The opened framework device is owned by a small
 * wrapper, so destroying the returned port closes the device. On Linux and BSD an environment
 * variable can swap in virtual ports read from a folder instead.
 */
#include "midi/FrameworkMidiPorts.h"

#include <optional>

namespace orvane
{
namespace
{
juce::StringArray namesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::StringArray names;
    for (const auto& device : devices)
        names.add (device.name);
    return names;
}

/** The identifier of the device at `index`, or nothing for a number out of range. */
std::optional<juce::String> identifierAt (const juce::Array<juce::MidiDeviceInfo>& devices, int index)
{
    // isPositiveAndBelow rejects negative numbers as well: with three devices, -1 and 3 both give
    // nothing, while 0 to 2 give an identifier.
    if (! juce::isPositiveAndBelow (index, devices.size()))
        return std::nullopt;
    return devices[index].identifier;
}

class FrameworkInput final : public MidiInputPort
{
public:
    explicit FrameworkInput (std::unique_ptr<juce::MidiInput> in) : input (std::move (in)) {}
    void start() override { input->start(); }

private:
    std::unique_ptr<juce::MidiInput> input;   // its destructor takes the callback lock
};

class FrameworkOutput final : public MidiOutputPort
{
public:
    explicit FrameworkOutput (std::unique_ptr<juce::MidiOutput> out) : output (std::move (out)) {}
    void sendMessageNow (const juce::MidiMessage& message) override { output->sendMessageNow (message); }

private:
    std::unique_ptr<juce::MidiOutput> output;
};

class FrameworkMidiPorts final : public MidiPortSystem
{
public:
    explicit FrameworkMidiPorts (MidiDeviceSource source) : devices (std::move (source)) {}

    juce::StringArray getInputNames() override { return namesOf (devices.inputDevices()); }
    juce::StringArray getOutputNames() override { return namesOf (devices.outputDevices()); }

    std::unique_ptr<MidiInputPort> openInput (int index, juce::MidiInputCallback* callback) override
    {
        // The list is fetched again here, so the index means the device at that position now, not
        // at the time the names were read.
        const auto identifier = identifierAt (devices.inputDevices(), index);
        // Null both for a number out of range and when the source cannot open the device.
        return identifier ? devices.openInput (*identifier, callback) : nullptr;
    }

    std::unique_ptr<MidiOutputPort> openOutput (int index) override
    {
        const auto identifier = identifierAt (devices.outputDevices(), index);
        return identifier ? devices.openOutput (*identifier) : nullptr;
    }

private:
    MidiDeviceSource devices;
};
}   // namespace

MidiDeviceSource frameworkMidiDevices()
{
    MidiDeviceSource source;
    source.inputDevices = [] { return juce::MidiInput::getAvailableDevices(); };
    source.outputDevices = [] { return juce::MidiOutput::getAvailableDevices(); };
    source.openInput = [] (const juce::String& identifier,
                           juce::MidiInputCallback* callback) -> std::unique_ptr<MidiInputPort>
    {
        auto input = juce::MidiInput::openDevice (identifier, callback);
        // A device the framework fails to open gives a null port rather than an empty wrapper.
        return input != nullptr ? std::make_unique<FrameworkInput> (std::move (input)) : nullptr;
    };
    source.openOutput = [] (const juce::String& identifier) -> std::unique_ptr<MidiOutputPort>
    {
        auto output = juce::MidiOutput::openDevice (identifier);
        return output != nullptr ? std::make_unique<FrameworkOutput> (std::move (output)) : nullptr;
    };
    return source;
}

std::unique_ptr<MidiPortSystem> createFrameworkMidiPorts (MidiDeviceSource devices)
{
    return std::make_unique<FrameworkMidiPorts> (std::move (devices));
}

std::unique_ptr<MidiPortSystem> createFrameworkMidiPorts() { return createFrameworkMidiPorts (frameworkMidiDevices()); }

std::unique_ptr<MidiPortSystem> createMidiPortsFromEnvironment()
{
#if JUCE_LINUX || JUCE_BSD
    // When the variable is set and not empty, its folder, taken relative to the working directory,
    // supplies the ports; otherwise the framework's devices do.
    const auto folder = juce::SystemStats::getEnvironmentVariable ("ORVANE_VIRTUAL_MIDI", {});
    if (folder.isNotEmpty())
        return createVirtualMidiPorts (juce::File::getCurrentWorkingDirectory().getChildFile (folder));
#endif
    return createFrameworkMidiPorts();
}
}   // namespace orvane
