/*
 * Checks an organ's identity reply against the supported protocol level and the model tables, and
 * renders the reply as a model index and a firmware text.
 */
#include "organ/Identity.h"

#include "resources/OrganTables.h"

namespace orvane::identity
{
int refusalReason (uint8_t protocolLevel, int32_t modelIndex, int32_t hardwareRevision)
{
    if (protocolLevel < supportedProtocolLevel)
        return firmwareOutOfDate;
    if (protocolLevel > supportedProtocolLevel)
        return editorOutOfDate;
    if (! juce::isPositiveAndBelow (modelIndex, numModels)
        || ! juce::isPositiveAndBelow (hardwareRevision, numRevisions))
        return unsupportedModel;
    return accepted;
}

// Model byte 3 gives index 0; smaller bytes go negative, and refusalReason refuses them.
int32_t modelIndexOf (const protocol::IdentityReply& reply) { return (int32_t) reply.model - 3; }

juce::String firmwareText (const protocol::IdentityReply& reply)
{
    const int n = reply.releaseMinor;
    juce::String text ("rel ");
    text << (int) reply.releaseMajor << ".";
    // Minors above 25 split at their last digit: 30 prints as "3.0", so the text reads "rel
    // 1.3.0".
    if (n <= 25)
        text << n;
    else
        text << (n / 10) << "." << (n % 10);
    return text;
}
}   // namespace orvane::identity
