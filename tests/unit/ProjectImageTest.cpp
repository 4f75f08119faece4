/*
 * Checks the factory image's 416-byte layout and the organ tables behind it. The image is a
 * 20-byte header followed by one little-endian float per parameter at offset 20 + 4 × index, with
 * the model index at offset 8 and the revision at 12. The table lookups are tested for falling
 * back to row 0 and empty names on any value they do not know, and the two default rows are tested
 * for differing only at the listed parameters.
 */
#include "organ/ProjectImage.h"
#include "resources/OrganTables.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST (ProjectImage, FactoryImageIsTheBytesOfAFreshProjectFile)
{
    const ProjectImage image;
    const auto block = image.toBytes();
    // 20 header bytes plus 4 × 99 parameter values make 416.
    ASSERT_EQ (block.getSize(), 416u);

    const auto* b = static_cast<const uint8_t*> (block.getData());
    const uint8_t header[] = { 0x63, 0x19, 0x07, 0x27, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x63, 0, 0, 0 };
    EXPECT_TRUE (std::equal (std::begin (header), std::end (header), b));

    const uint8_t first[] = { 0x00, 0x00, 0xC8, 0x42 };   // 100.0f
    // Parameter 0 sits right after the header, stored least significant byte first.
    EXPECT_TRUE (std::equal (std::begin (first), std::end (first), b + 20));
    for (int i = 0; i < numParameters; ++i)
        EXPECT_EQ (readFloatLE (b + 20 + 4 * i), defaultParameterValues[0][i]) << "parameter " << i;

    // The factory values of the organ's parameter catalogue, written out, so that a wrong entry
    // of the default rows shows: row 0 in the image, row 1 where it differs.
    struct Case
    {
        int index;
        float row0, row1;
    };
    const Case cases[] = {
        { 0, 100.0f, 100.0f }, { 4, 6.0f, 6.0f },      { 9, -6.0f, -6.0f },  { 11, 1.0f, 0.3f },
        { 16, -2.0f, 6.0f },   { 17, 360.0f, 430.0f }, { 27, 5.52f, 5.52f }, { 29, 6.8567f, 6.8567f },
        { 30, -4.0f, -1.0f },  { 31, -12.5f, -9.5f },  { 35, 0.15f, 0.1f },  { 41, 53.2f, 58.0f },
        { 54, 25.0f, 30.0f },  { 58, -5.2f, -5.2f },   { 61, -4.5f, -4.5f }, { 84, 0.0f, 0.0f },
        { 86, 1.0f, 1.0f },    { 90, 1.0f, 1.0f },     { 97, 2.0f, 2.0f },   { 98, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (readFloatLE (b + 20 + 4 * c.index), c.row0) << "parameter " << c.index;
        EXPECT_EQ (defaultRowFor (0)[c.index], c.row0) << "parameter " << c.index;
        EXPECT_EQ (defaultRowFor (1)[c.index], c.row1) << "parameter " << c.index;
    }
}

TEST (ProjectImage, IdentityIsWrittenLittleEndianWithItsSign)
{
    ProjectImage image;
    image.modelIndex = -2;
    image.hardwareRevision = 258;
    const auto block = image.toBytes();
    const auto* b = static_cast<const uint8_t*> (block.getData());
    // -2 is stored as its two's-complement pattern 0xFFFFFFFE.
    EXPECT_EQ (readUInt32LE (b + 8), 0xFFFFFFFEu);
    // 258 is 0x102, so bytes 12 and 13 hold 0x02 and 0x01.
    EXPECT_EQ (readUInt32LE (b + 12), 258u);
}

TEST (OrganTables, LookupsOutsideTheTablesStayInside)
{
    struct Case
    {
        int value;
        const char* model;
        const char* revision;
        int row;
    };
    // Values 0, 1 and 3 are known entries. Every other value, including the lowest int, written as
    // -2147483647 - 1 because 2147483648 does not fit an int, gives empty names and row 0.
    const Case cases[] = {
        { 0, "Orvane", "", 0 },
        { 1, "Orvane Rise", "NRS", 1 },
        { 3, "Orvane Mod", "", 0 },
        { 4, "", "", 0 },
        { -1, "", "", 0 },
        { 255, "", "", 0 },
        { -2147483647 - 1, "", "", 0 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (modelNameFor (c.value), juce::String (c.model)) << c.value;
        EXPECT_EQ (revisionNameFor (c.value), juce::String (c.revision)) << c.value;
        EXPECT_EQ (defaultRowFor (c.value), defaultParameterValues[c.row]) << c.value;
    }
}

TEST (OrganTables, RevisionRowsDifferOnlyWhereTheCatalogueSays)
{
    // These 16 indices are the only places where the two default rows may differ, and each of them
    // must.
    const int differing[] = { 11, 12, 14, 15, 16, 17, 19, 20, 21, 22, 30, 31, 35, 36, 41, 54 };
    for (int i = 0; i < numParameters; ++i)
    {
        const bool listed = std::find (std::begin (differing), std::end (differing), i) != std::end (differing);
        EXPECT_EQ (defaultParameterValues[0][i] != defaultParameterValues[1][i], listed) << "parameter " << i;
    }
}
