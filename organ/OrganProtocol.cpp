/*
 * Builds the SysEx messages the editor sends to the organ and parses the ones it receives. Every
 * message is the SysEx start, the manufacturer and family ids, a command byte, its arguments and
 * the SysEx end. Indexes and float bits travel in 7-bit groups so that no data byte sets the top
 * bit. decodeOrganMessage checks the header and each command's minimum length before it reads any
 * field. A message that fails a check decodes to a default OrganMessage.
 */
#include "organ/OrganProtocol.h"

#include "organ/FloatBits.h"
#include "organ/ProjectImage.h"

#include <algorithm>
#include <vector>

namespace orvane::protocol
{
namespace
{
// Six bytes in all: the header, one command byte and one argument byte.
juce::MidiMessage shortCommand (Command command, uint8_t argument)
{
    const uint8_t bytes[] = { sysExStart, manufacturerId, familyId, command, argument, sysExEnd };
    return juce::MidiMessage (bytes, (int) sizeof (bytes));
}

bool isParameterIndex (int index) { return juce::isPositiveAndBelow (index, numParameters); }

OrganMessage parameter (int index, float value)
{
    // An out-of-range index from either parameter command decodes to a default message, not to a
    // parameter.
    if (! isParameterIndex (index))
        return {};
    return { OrganMessage::Kind::parameter, index, value, {} };
}

OrganMessage slotNameMessage (const uint8_t* message, int size)
{
    const int slot = message[4];
    // A slot byte at or above numSlots names no slot, so the message is dropped.
    if (slot >= numSlots)
        return {};
    const auto name = decodeSlotName (message, size);
    if (! name.has_value())
        return {};
    return { OrganMessage::Kind::slotName, slot, 0.0f, *name };
}
}   // namespace

juce::MidiMessage setFloatParameter (int index, float value)
{
    const uint32_t bits = floatBits (value);
    // The index goes as two 7-bit halves, covering 0 to 16383. The float's bits go as four 7-bit
    // groups and then the top four bits, so bits >> 28 is at most 15.
    const uint8_t bytes[] = { sysExStart,
                              manufacturerId,
                              familyId,
                              setParameterFloat,
                              (uint8_t) (index & 0x7F),
                              (uint8_t) ((index >> 7) & 0x7F),
                              (uint8_t) (bits & 0x7F),
                              (uint8_t) ((bits >> 7) & 0x7F),
                              (uint8_t) ((bits >> 14) & 0x7F),
                              (uint8_t) ((bits >> 21) & 0x7F),
                              (uint8_t) (bits >> 28),
                              sysExEnd };
    return juce::MidiMessage (bytes, (int) sizeof (bytes));
}

juce::MidiMessage setByteParameter (int index, float value)
{
    const uint8_t bytes[] = { sysExStart,
                              manufacturerId,
                              familyId,
                              setParameterByte,
                              (uint8_t) ((index - firstByteParameter) & 0x7F),
                              byteFormValue (value),
                              sysExEnd };
    return juce::MidiMessage (bytes, (int) sizeof (bytes));
}

uint8_t byteFormValue (float value)
{
    // Compared as a float first: converting NaN or a huge value to an integer is undefined.
    if (! (value > 0.0f))
        return 0;
    // 127 is the largest data byte. 12.9 truncates to 12, while -3 and NaN give 0.
    if (value >= 127.0f)
        return 127;
    return (uint8_t) (int32_t) value;
}

juce::MidiMessage storeRequest() { return shortCommand (storeAll, 0x00); }
juce::MidiMessage dumpRequestFor (DumpPart part) { return shortCommand (dumpRequest, part); }
juce::MidiMessage identityRequestMessage() { return shortCommand (identityRequest, 0x01); }
juce::MidiMessage resetRequest() { return shortCommand (resetAll, 0x00); }
juce::MidiMessage bulkSendBegin() { return shortCommand (bulkSend, 0x01); }
juce::MidiMessage bulkSendEnd() { return shortCommand (bulkSend, 0x00); }

// Low 0x05 and high 0x01 give 5 + 128 = 133.
int decodeIndex (uint8_t low, uint8_t high) { return (low & 0x7F) | ((high & 0x7F) << 7); }

float decodeFloat (const uint8_t* septets)
{
    // The fifth byte is not masked, but after the shift by 28 only its low four bits remain in 32
    // bits.
    const uint32_t bits = (uint32_t) (septets[0] & 0x7F) | (uint32_t) (septets[1] & 0x7F) << 7
        | (uint32_t) (septets[2] & 0x7F) << 14 | (uint32_t) (septets[3] & 0x7F) << 21 | (uint32_t) septets[4] << 28;
    return floatFromBits (bits);
}

IdentityReply decodeIdentityReply (const uint8_t* message)
{
    // Needs at least ten bytes; bytes 8 and 9 are added together into one field.
    return { message[4], message[5], message[6], message[7], message[8] + message[9] };
}

std::optional<juce::String> decodeSlotName (const uint8_t* message, int size)
{
    const auto* first = message + 5;
    const auto* last = message + size - 1;   // the F7: the name must end before it
    // The name starts at byte 5 and needs a zero before the final byte. With no zero, or no room
    // for one, nothing is returned. With size 7 only byte 5 is searched, and a zero there gives an
    // empty name.
    const auto* end = first < last ? std::find (first, last, 0) : last;
    if (end == last)
        return std::nullopt;

    std::vector<juce::juce_wchar> latin1 (first, end);   // Latin-1 is the first 256 code points
    return juce::String (juce::CharPointer_UTF32 (latin1.data()),
                         juce::CharPointer_UTF32 (latin1.data() + latin1.size()));
}

OrganMessage decodeOrganMessage (const uint8_t* message, int size)
{
    // The shortest accepted length is checked before any header byte is read.
    if (size < operationCompleteLength || message[0] != sysExStart || message[1] != manufacturerId
        || message[2] != familyId)
        return {};

    switch (message[3])
    {
        case setParameterFloat:
            if (size < floatParameterLength)
                return {};
            return parameter (decodeIndex (message[4], message[5]), decodeFloat (message + 6));

        case setParameterByte:
            if (size < byteParameterLength)
                return {};
            return parameter (firstByteParameter + message[4], (float) message[5]);

        case operationComplete: return { OrganMessage::Kind::operationComplete, 0, 0.0f, {} };

        case identityReply:
            if (size < identityReplyLength)
                return {};
            return { OrganMessage::Kind::identityReply, 0, 0.0f, {} };

        case slotName:
            if (size < slotNameMinimumLength)
                return {};
            return slotNameMessage (message, size);

        default: return {};
    }
}
}   // namespace orvane::protocol
