/*
 * Tests saving, reading and applying project files: writeProjectFile puts a ProjectImage's
 * toBytes() on disk, readProjectFile accepts only a buffer of at least 416 bytes that starts with
 * the magic, and applyProjectFile copies the values, and optionally the model and revision, into a
 * live image. Each file test runs in its own TemporaryFolder and counts what is left there
 * afterwards, so a stray temporary file or a removed target shows up as a failure. fillDistinct
 * builds an image unlike the factory one, so any value that is not carried across compares
 * unequal.
 */
#include "organ/ProjectFile.h"

#include "organ/FloatBits.h"
#include "support/TestHarness.h"

#include <gtest/gtest.h>

#include <vector>

using namespace orvane;

namespace
{
/** An image whose every field differs from the factory state. */
void fillDistinct (ProjectImage& image, int32_t model, int32_t revision)
{
    image.modelIndex = model;
    image.hardwareRevision = revision;
    // Each index gets its own value: index 0 gives -1000, index 1 gives -1000.5, index 3 gives
    // -1001.5.
    for (int i = 0; i < numParameters; ++i)
        image.setValue (i, -0.5f * (float) i - 1000.0f);
}

// Copies the serialised block into a vector, so EXPECT_EQ compares whole images by content and
// prints them when they differ.
std::vector<uint8_t> bytesOf (const ProjectImage& image)
{
    const auto block = image.toBytes();
    const auto* b = static_cast<const uint8_t*> (block.getData());
    return std::vector<uint8_t> (b, b + block.getSize());
}
}   // namespace

TEST (ProjectFile, SavedFileOpensToTheSameImageAndReplacesAnOlderFileWhole)
{
    const test::TemporaryFolder folder;
    const auto file = folder.get().getChildFile ("Set.hop");
    // 100 copies of a 12-character string make 1200 bytes, so the saved file matches bytesOf only
    // if the save truncates rather than overwriting in place.
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("old content ", 100)));   // longer than 416

    ProjectImage saved;
    fillDistinct (saved, 2, 1);
    saved.setValue (5, floatFromBits (0x7FC00001));   // a NaN pattern comes back bit for bit
    ASSERT_TRUE (writeProjectFile (saved, file));

    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    const auto* d = static_cast<const uint8_t*> (data.getData());
    // The file on disk must be exactly toBytes(), including the NaN payload set above.
    EXPECT_EQ (std::vector<uint8_t> (d, d + data.getSize()), bytesOf (saved));
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles,
                                                   "*"),
               1)
        << "no temporary file is left beside it";
    // This second count also includes hidden files, so a leftover temporary file with a hidden
    // name fails here even though the count above ignores it.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    const auto content = readProjectFile (data.getData(), data.getSize());
    ASSERT_TRUE (content.has_value());
    ProjectImage opened;
    // Passing true takes the file's model and revision too, so every byte must match the saved
    // image.
    applyProjectFile (*content, opened, true);
    EXPECT_EQ (bytesOf (opened), bytesOf (saved));
}

TEST (ProjectFile, EveryNameTheFileSystemTakesIsSavedWholeAndAlone)
{
    // The file system takes names of up to 255 bytes; the temporary file must fit beside the
    // longest of them, in letters of one byte and of three.
    const juce::String cjk (juce::CharPointer_UTF8 ("\xe9\x9f\xb3"));   // U+97F3, three bytes
    // With ".hop" added, the ASCII names come to 200, 241, 242, 250 and 255 bytes. The 82
    // three-byte letters make 250 bytes but only 86 letters, so a limit counted in letters and one
    // counted in bytes give different results.
    const std::vector<juce::String> names {
        "x",
        juce::String::repeatedString ("a", 196) + ".hop",
        juce::String::repeatedString ("a", 237) + ".hop",
        juce::String::repeatedString ("a", 238) + ".hop",
        juce::String::repeatedString ("a", 246) + ".hop",
        juce::String::repeatedString ("a", 251) + ".hop",
        juce::String::repeatedString (cjk, 82) + ".hop",
    };

    ProjectImage saved;
    fillDistinct (saved, 1, 1);
    for (const auto& name : names)
    {
        const auto what =
            juce::String (name.length()) + " letters, " + juce::String (name.getNumBytesAsUTF8()) + " bytes";
        const test::TemporaryFolder folder;
        const auto file = folder.get().getChildFile (name);
        if (! writeProjectFile (saved, file))
        {
            ADD_FAILURE() << "a name of " << what << " was not saved";
            // The loop carries on, so one rejected length does not hide how the longer names fare.
            continue;
        }

        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data)) << what;
        const auto* d = static_cast<const uint8_t*> (data.getData());
        EXPECT_EQ (std::vector<uint8_t> (d, d + data.getSize()), bytesOf (saved)) << what;
        // The listing is not recursive and includes hidden entries, so exactly one entry means
        // only the target is left.
        const auto left = folder.get().findChildFiles (juce::File::findFilesAndDirectories, false, "*");
        ASSERT_EQ (left.size(), 1) << what << ": a temporary file is left beside it";
        EXPECT_EQ (left[0], file) << what;
    }
}

TEST (ProjectFile, SaveThatCannotWriteReportsFailureAndCreatesNothing)
{
    const test::TemporaryFolder folder;
    // The parent folder is never created, so the write must fail.
    const auto file = folder.get().getChildFile ("missing folder").getChildFile ("Set.hop");
    EXPECT_FALSE (writeProjectFile (ProjectImage(), file));
    // A failed save must not leave even a partial target behind.
    EXPECT_FALSE (file.exists());
}

TEST (ProjectFile, FolderNamedLikeAProjectIsRefusedAndKeptWhateverItHolds)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> inside;
    };
    const std::vector<Case> cases {
        { "empty", {} },
        { "holding a file", { "notes.txt" } },
    };

    ProjectImage image;
    fillDistinct (image, 1, 1);
    for (const auto& c : cases)
    {
        const test::TemporaryFolder folder;
        // The target has a project file's name but is a directory, tried both empty and with a
        // file inside.
        const auto target = folder.get().getChildFile ("x.hop");
        ASSERT_TRUE (target.createDirectory()) << c.what;
        for (const auto* name : c.inside)
            ASSERT_TRUE (target.getChildFile (name).replaceWithText ("kept")) << c.what;

        EXPECT_FALSE (writeProjectFile (image, target)) << c.what;
        // The write must neither delete the folder nor replace it with a file.
        EXPECT_TRUE (target.isDirectory()) << c.what << ": the folder is gone";
        const auto kept = target.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
        EXPECT_EQ (kept.size(), (int) c.inside.size()) << c.what;
        for (const auto* name : c.inside)
            EXPECT_EQ (target.getChildFile (name).loadFileAsString(), "kept") << c.what << ": " << name;
        const auto left = folder.get().findChildFiles (juce::File::findFilesAndDirectories, false, "*");
        ASSERT_EQ (left.size(), 1) << c.what << ": a temporary file is left beside the folder";
        EXPECT_EQ (left[0], target) << c.what;
    }
}

TEST (ProjectFile, ModelWithoutAdditionalFunctionsOnEitherSideTakesOnly85Values)
{
    struct Case
    {
        int32_t fileModel;
        int32_t currentModel;
        bool takeIdentity;
        int valuesTaken;
        int32_t modelAfter;
    };
    // A row reads: model in the file, current model, whether identity is taken, values taken,
    // model afterwards. Only 85 values are taken when either side is model 3; every other pair,
    // including the unlisted model 7, takes 99. The model afterwards is the file's when identity
    // is taken and the current one otherwise.
    const Case cases[] = {
        { 0, 0, true, 99, 0 },  { 1, 2, false, 99, 2 }, { 2, 1, true, 99, 2 },
        { 3, 0, false, 85, 0 }, { 3, 0, true, 85, 3 },  { 0, 3, true, 85, 0 },
        { 0, 3, false, 85, 3 }, { 3, 3, true, 85, 3 },  { 7, 0, true, 99, 7 },
    };
    for (const auto& c : cases)
    {
        ProjectImage file;
        fillDistinct (file, c.fileModel, 1);
        const auto bytes = bytesOf (file);
        // The image goes through its bytes, so this tests reading and applying together.
        const auto content = readProjectFile (bytes.data(), bytes.size());
        ASSERT_TRUE (content.has_value());

        ProjectImage image;
        image.modelIndex = c.currentModel;
        // A fresh image supplies the values that must stay unchanged beyond the count taken.
        const ProjectImage factory;
        applyProjectFile (*content, image, c.takeIdentity);

        const auto where = ::testing::Message() << "file model " << c.fileModel << ", current " << c.currentModel;
        EXPECT_EQ (projectValueCount (c.fileModel, c.currentModel), c.valuesTaken) << where;
        for (int i = 0; i < numParameters; ++i)
            EXPECT_EQ (image.getValue (i), i < c.valuesTaken ? file.getValue (i) : factory.getValue (i))
                << where << ", value " << i;
        EXPECT_EQ (image.modelIndex.load(), c.modelAfter) << where;
        // The file's revision is 1 and a fresh image's is 0, so the revision changes only when
        // identity is taken.
        EXPECT_EQ (image.hardwareRevision.load(), c.takeIdentity ? 1 : 0) << where;
    }
}

TEST (ProjectFile, OnlyAWholeImageWithTheMagicNumberIsRead)
{
    const auto whole = bytesOf (ProjectImage());
    // The first n bytes of a whole factory image.
    const auto prefix = [&] (size_t n) { return std::vector<uint8_t> (whole.begin(), whole.begin() + (long) n); };
    auto wrongMagic = whole;
    // Changes one byte inside the four-byte magic at offsets 0 to 3.
    wrongMagic[3] = 0x28;
    auto longer = whole;
    // Adds 184 filler bytes after the 416 of the image.
    longer.resize (600, 0xEE);

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool read;
    };
    // The 360-byte prefix holds the 20-byte header and 85 four-byte values, exactly what a model-3
    // file uses. It must still be refused, because a whole image is required.
    const Case cases[] = {
        { "empty", {}, false },
        { "three bytes of the magic", prefix (3), false },
        { "the magic alone", prefix (4), false },
        { "header and 85 values", prefix (20 + 4 * 85), false },
        { "one byte short", prefix (415), false },
        { "wrong magic", wrongMagic, false },
        { "whole", whole, true },
        { "longer, the rest ignored", longer, true },
    };
    for (const auto& c : cases)
    {
        // Each case on a heap block of exactly its size, so that a read past the end is caught
        // by the address sanitizer.
        std::unique_ptr<uint8_t[]> exact (new uint8_t[c.bytes.size() + (c.bytes.empty() ? 1 : 0)]);
        std::copy (c.bytes.begin(), c.bytes.end(), exact.get());
        const auto content = readProjectFile (exact.get(), c.bytes.size());
        EXPECT_EQ (content.has_value(), c.read) << c.name;
        if (content.has_value())
        {
            // Value 98 is the last in the image, at offset 20 + 4 × 98 = 412. It must match the
            // factory value, not the filler that follows it.
            EXPECT_EQ (content->values[98], ProjectImage().getValue (98)) << c.name;
        }
    }
}

TEST (ProjectFile, ExtensionIsHopInAnyCase)
{
    const test::TemporaryFolder folder;
    struct Case
    {
        const char* name;
        bool accepted;
    };
    const Case cases[] = {
        { "a.hop", true }, { "a.HOP", true },      { "a.HoP", true },   { "a.b.hop", true }, { "a.otw", false },
        { "a", false },    { "a.hop.txt", false }, { "a.hopx", false }, { "a.ho", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (hasProjectExtension (folder.get().getChildFile (c.name)), c.accepted) << c.name;
}
