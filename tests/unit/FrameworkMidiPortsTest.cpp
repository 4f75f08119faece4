// The port system over the framework's device lists, fed with lists of its own: this machine's
// MIDI service (if any) plays no part.
#include "midi/FrameworkMidiPorts.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace orvane;

namespace
{
juce::MidiDeviceInfo device (const char* name, const char* identifier) { return { name, identifier }; }

/** An opened port that remembers what it was opened with. */
struct FakeInput final : MidiInputPort
{
    FakeInput (juce::String id, juce::MidiInputCallback* cb) : identifier (std::move (id)), callback (cb) {}
    void start() override {}
    juce::String identifier;
    juce::MidiInputCallback* callback;
};

struct FakeOutput final : MidiOutputPort
{
    explicit FakeOutput (juce::String id) : identifier (std::move (id)) {}
    void sendMessageNow (const juce::MidiMessage&) override {}
    juce::String identifier;
};

/** Two device lists that differ in names, order and length, as an interface with an input-only
    keyboard and two output-only synthesisers lists them; "busy" devices do not open. */
class FrameworkPorts : public ::testing::Test
{
protected:
    FrameworkPorts()
    {
        MidiDeviceSource source;
        source.inputDevices = [this] { return inputs; };
        source.outputDevices = [this] { return outputs; };
        source.openInput = [this] (const juce::String& identifier,
                                   juce::MidiInputCallback* given) -> std::unique_ptr<MidiInputPort>
        {
            opened.push_back (identifier.toStdString());
            return identifier.startsWith ("busy") ? nullptr : std::make_unique<FakeInput> (identifier, given);
        };
        source.openOutput = [this] (const juce::String& identifier) -> std::unique_ptr<MidiOutputPort>
        {
            opened.push_back (identifier.toStdString());
            return identifier.startsWith ("busy") ? nullptr : std::make_unique<FakeOutput> (identifier);
        };
        ports = createFrameworkMidiPorts (std::move (source));
    }

    /** What opening input or output `index` asked of the devices: the identifier of the port
        it returned, "refused" when the device did not open, "none" when no device was asked. */
    std::string openedIdentifier (bool input, int index)
    {
        opened.clear();
        juce::String identifier;
        if (input)
        {
            auto port = ports->openInput (index, &callback);
            if (auto* fake = dynamic_cast<FakeInput*> (port.get()))
            {
                identifier = fake->identifier;
                EXPECT_EQ (fake->callback, &callback) << "input " << index;
            }
        }
        else if (auto port = ports->openOutput (index))
        {
            identifier = dynamic_cast<FakeOutput&> (*port).identifier;
        }
        if (opened.empty())
            return "none";
        EXPECT_EQ (opened,
                   std::vector<std::string> { identifier.isEmpty() ? opened.front() : identifier.toStdString() });
        return identifier.isEmpty() ? "refused" : identifier.toStdString();
    }

    struct NoCallback final : juce::MidiInputCallback
    {
        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override {}
    } callback;

    juce::Array<juce::MidiDeviceInfo> inputs { device ("A Keys", "in-1"), device ("Orvane", "in-2") };
    juce::Array<juce::MidiDeviceInfo> outputs { device ("Orvane", "out-1"), device ("B Synth", "out-2"),
                                                device ("C Busy", "busy-out-3") };
    std::vector<std::string> opened;
    std::unique_ptr<MidiPortSystem> ports;
};
}   // namespace

TEST_F (FrameworkPorts, NamesComeFromTheirOwnList)
{
    EXPECT_EQ (ports->getInputNames(), juce::StringArray ("A Keys", "Orvane"));
    EXPECT_EQ (ports->getOutputNames(), juce::StringArray ("Orvane", "B Synth", "C Busy"));

    inputs.clear();
    EXPECT_TRUE (ports->getInputNames().isEmpty());
    EXPECT_EQ (ports->getOutputNames().size(), 3);
}

TEST_F (FrameworkPorts, NumbersOpenTheDeviceAtThatPlaceOfTheirOwnList)
{
    struct Case
    {
        bool input;
        int index;
        const char* identifier;
    };
    const Case cases[] = {
        { true, 0, "in-1" },
        { true, 1, "in-2" },
        { true, 2, "none" },   // the output list has a third device, the input list none
        { true, -1, "none" },
        { false, 0, "out-1" },
        { false, 1, "out-2" },
        { false, 2, "refused" },
        { false, 3, "none" },
        { false, -1, "none" },
        { false, std::numeric_limits<int>::max(), "none" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (openedIdentifier (c.input, c.index), c.identifier) << (c.input ? "input " : "output ") << c.index;
}

TEST_F (FrameworkPorts, NumbersFollowTheListsAsTheyAreAtEachCall)
{
    inputs.insert (0, device ("0 Pad", "in-new"));   // plugged in: sorts first
    outputs.remove (0);                              // unplugged
    EXPECT_EQ (openedIdentifier (true, 0), "in-new");
    EXPECT_EQ (openedIdentifier (true, 2), "in-2");
    EXPECT_EQ (openedIdentifier (false, 0), "out-2");
    EXPECT_EQ (openedIdentifier (false, 2), "none");
}
