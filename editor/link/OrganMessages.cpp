/*
 * Sends to the organ through midiOutput, including single parameters of projectImage, each encoded
 * as a float or a byte message depending on its index.
 */
#include "editor/MainContentComponent.h"
#include "organ/OrganProtocol.h"

void MainContentComponent::sendToOrgan (const juce::MidiMessage& message) { midiOutput.send (message); }

void MainContentComponent::sendParameter (uint8_t index)
{
    // Indexes at or past numParameters send nothing.
    if (index >= orvane::numParameters)
        return;

    const float value = projectImage.getValue (index);
    // Indexes below firstByteParameter go as float messages; the rest go as byte messages, and
    // only while the output is open.
    if (index < orvane::firstByteParameter)
        sendFloatParameter (&midiOutput, index, value);
    else if (midiOutput.isOpen())
        sendToOrgan (orvane::protocol::setByteParameter (index, value));
}

void MainContentComponent::sendFloatParameter (orvane::OrganOutput* output, int index, float value)
{
    // A null or closed output sends nothing.
    if (output != nullptr && output->isOpen())
        output->send (orvane::protocol::setFloatParameter (index, value));
}
