/*
 * Checks the byte layout of a tonewheel file dump: the data packets, header, end-of-file and
 * cancel messages built by the filedump functions, and the organ's handshakes read back from MIDI.
 * receivePacket undoes the packet encoding the way the organ does, so every chunk size up to
 * maxChunkSize is shown to round-trip. The last fixture drives the editor component's own packet
 * send through its test access class. It sets the packet number, cursor and chunk size directly
 * and records what reaches the MIDI output.
 */
#include "organ/FileDump.h"
#include "support/MainContentComponentTestAccess.h"

#include "support/MidiBytes.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using namespace orvane::filedump;
using Bytes = std::vector<uint8_t>;

namespace
{
using orvane::test::bytesOf;
using orvane::test::hex;
using orvane::test::midi;

/** What the organ does with a packet: checks its frame and checksum and undoes the 7-in-8
    encoding. */
Bytes receivePacket (const Bytes& packet)
{
    // Every byte between the F0 and the F7 must have bit 7 clear, as SysEx data bytes require.
    EXPECT_EQ (packet.front(), 0xF0);
    EXPECT_EQ (packet.back(), 0xF7);
    for (size_t i = 1; i + 1 < packet.size(); ++i)
        EXPECT_LT (packet[i], 0x80) << "byte " << i;

    // Byte 6 holds the number of encoded data bytes minus one. A packet is therefore 7 leading
    // bytes, e data bytes, a checksum and F7, for 9 + e bytes in all.
    const size_t e = packet[6] + 1u;
    EXPECT_EQ (packet.size(), 9 + e);
    // The checksum is the XOR of every byte from index 1 through the last data byte; the leading
    // F0 is left out.
    uint8_t checksum = 0;
    for (size_t i = 1; i < 7 + e; ++i)
        checksum ^= packet[i];
    EXPECT_EQ (packet[7 + e], checksum);

    Bytes payload;
    // Data comes in groups of up to eight: one byte holding the top bits, then up to seven bytes
    // of low bits. The first data byte's top bit sits at bit 6 of the group byte, the seventh's at
    // bit 0. For the payload 80 FF 01 the group byte is 0x60 (bits 6 and 5), followed by 00 7F 01.
    for (size_t group = 7; group < 7 + e; group += 8)
        for (size_t i = group + 1; i < std::min (group + 8, 7 + e); ++i)
            payload.push_back ((uint8_t) (packet[i] | (((packet[group] >> (6 - (i - group - 1))) & 1) << 7)));
    return payload;
}
}   // namespace

TEST (FileDump, DataPacketsOfTheWorkedExamples)
{
    struct Case
    {
        uint8_t packetNumber;
        Bytes payload;
        Bytes expected;
    };
    // Three payload bytes encode to four, and eight encode to ten, because the eighth byte opens a
    // second group. Byte 6 accordingly reads 0x03 and 0x09.
    const Case cases[] = {
        { 0x00,
          { 0x61, 0x62, 0x63 },
          { 0xF0, 0x7E, 0x00, 0x07, 0x02, 0x00, 0x03, 0x00, 0x61, 0x62, 0x63, 0x18, 0xF7 } },
        { 0x05,
          { 0x80, 0xFF, 0x01 },
          { 0xF0, 0x7E, 0x00, 0x07, 0x02, 0x05, 0x03, 0x60, 0x00, 0x7F, 0x01, 0x63, 0xF7 } },
        { 0x00,
          { 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87 },
          { 0xF0, 0x7E, 0x00, 0x07, 0x02, 0x00, 0x09, 0x7F, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x40, 0x07, 0x4D,
            0xF7 } },
    };
    for (const auto& c : cases)
    {
        const auto packet = dataPacket (c.packetNumber, c.payload.data(), (int) c.payload.size());
        ASSERT_TRUE (packet.has_value());
        EXPECT_EQ (bytesOf (*packet), c.expected) << hex (c.payload);
    }
}

TEST (FileDump, ChunksOfEverySizeEncodeAndReadBack)
{
    struct Case
    {
        int n;
        int encoded;
        uint8_t count;
        size_t packetLength;
    };
    // Each group of up to seven bytes costs one extra byte: 1 encodes to 2, 7 to 8, 8 to 10 and
    // 104 to 119. Each packet is nine bytes longer than its encoding, and byte 6 is one less than
    // the encoded count.
    const Case landmarks[] = { { 1, 2, 0x01, 11 }, { 7, 8, 0x07, 17 }, { 8, 10, 0x09, 19 }, { 104, 119, 0x76, 128 } };
    for (const auto& c : landmarks)
    {
        EXPECT_EQ (encodedSize (c.n), c.encoded);
        const Bytes chunk ((size_t) c.n, 0xAA);
        const auto packet = bytesOf (*dataPacket (0, chunk.data(), c.n));
        EXPECT_EQ (packet.size(), c.packetLength) << c.n;
        EXPECT_EQ (packet[6], c.count) << c.n;
    }

    Bytes payload (maxChunkSize);
    std::iota (payload.begin(), payload.end(), (uint8_t) 0x70);   // crosses 80 and wraps past FF
    // Every length from 1 to maxChunkSize must decode back to exactly the first n bytes of the
    // payload.
    for (int n = 1; n <= maxChunkSize; ++n)
    {
        const auto packet = dataPacket (0x11, payload.data(), n);
        ASSERT_TRUE (packet.has_value()) << n;
        EXPECT_EQ (receivePacket (bytesOf (*packet)), Bytes (payload.begin(), payload.begin() + n)) << n;
    }
}

TEST (FileDump, PacketNumberKeepsSevenBitsAndChunkSizeIsBounded)
{
    const uint8_t byte = 0x42;
    // Byte 5 is the packet number. 0x80 keeps only its low seven bits and becomes 0.
    EXPECT_EQ (bytesOf (*dataPacket (0x7F, &byte, 1))[5], 0x7F);
    EXPECT_EQ (bytesOf (*dataPacket (0x80, &byte, 1))[5], 0x00);

    const Bytes tooLong (maxChunkSize + 1, 0);
    // A length of zero, a negative length or one over maxChunkSize yields no packet at all, not a
    // truncated one.
    EXPECT_FALSE (dataPacket (0, tooLong.data(), 0).has_value());
    EXPECT_FALSE (dataPacket (0, tooLong.data(), -1).has_value());
    EXPECT_FALSE (dataPacket (0, tooLong.data(), maxChunkSize + 1).has_value());
}

TEST (FileDump, HeaderAnnouncesTypeLengthAndTheWholeNameField)
{
    NameField name {};
    name[0] = 'a', name[1] = 'b', name[2] = 'c';
    // The header runs as follows: six frame bytes, a four-byte type, the length in four 7-bit
    // groups with the lowest first, then a 32-byte name field zero-padded through index 45, then
    // F7. For a length of 1000 the groups are 0x68 and 0x07.
    Bytes expected = { 0xF0, 0x7E, 0x00, 0x07, 0x01, 0x00, 0x41, 0x43, 0x32,
                       0x00, 0x68, 0x07, 0x00, 0x00, 0x61, 0x62, 0x63 };
    expected.resize (46, 0x00);
    expected.push_back (0xF7);
    EXPECT_EQ (bytesOf (header (typeForSlot (4), 1000, name)), expected);

    // Bit 7 of a name or type byte is cleared; every length group stays a data byte.
    name.fill (0xE1);
    // 0xFFFFFFFF keeps only seven bits per group, giving four 0x7F bytes. The type bytes 0xC1 and
    // 0x80 and the name bytes 0xE1 lose their top bit.
    const auto full = bytesOf (header ({ 0xC1, 0x43, 0x31, 0x80 }, 0xFFFFFFFF, name));
    ASSERT_EQ (full.size(), (size_t) headerLength);
    EXPECT_EQ (Bytes (full.begin() + 6, full.begin() + 14), (Bytes { 0x41, 0x43, 0x31, 0x00, 0x7F, 0x7F, 0x7F, 0x7F }));
    EXPECT_EQ (Bytes (full.begin() + 14, full.begin() + 46), Bytes (32, 0x61));

    // 1048512 splits into 0x40, 0x7F, 0x3F and 0x00, lowest group first.
    const auto largest = bytesOf (header (typeForSlot (5), 1048512, {}));
    EXPECT_EQ (Bytes (largest.begin() + 6, largest.begin() + 14),
               (Bytes { 0x41, 0x43, 0x33, 0x00, 0x40, 0x7F, 0x3F, 0x00 }));
}

TEST (FileDump, TypeFieldsOfTheUploadSlots)
{
    // The three upload slots differ only in the third type byte, which runs 0x31, 0x32, 0x33.
    EXPECT_EQ (typeForSlot (3), (TypeField { 0x41, 0x43, 0x31, 0x00 }));
    EXPECT_EQ (typeForSlot (4), (TypeField { 0x41, 0x43, 0x32, 0x00 }));
    EXPECT_EQ (typeForSlot (5), (TypeField { 0x41, 0x43, 0x33, 0x00 }));
}

TEST (FileDump, EndOfFileAndCancel)
{
    EXPECT_EQ (bytesOf (endOfFile()), (Bytes { 0xF0, 0x7E, 0x00, 0x7B, 0x00, 0xF7 }));
    EXPECT_EQ (bytesOf (cancel()), (Bytes { 0xF0, 0x7E, 0x00, 0x7D, 0x00, 0xF7 }));
}

TEST (FileDump, RecognisesTheOrgansHandshakes)
{
    using Kind = Handshake::Kind;
    struct Case
    {
        Bytes message;
        Kind kind;
        uint8_t code;
    };
    // Byte 3 chooses the kind (0x7F ack, 0x7E nak, 0x7D cancel), and byte 4 is the code. The
    // device ID in byte 2 is not checked, and bytes after the code are tolerated. A message with
    // no code byte, or whose byte 1 is not 0x7E, is ignored.
    const Case cases[] = {
        { { 0xF0, 0x7E, 0x00, 0x7F, 0x03, 0xF7 }, Kind::ack, 0x03 },
        { { 0xF0, 0x7E, 0x7F, 0x7F, 0x00, 0xF7 }, Kind::ack, 0x00 },   // any device ID
        { { 0xF0, 0x7E, 0x10, 0x7E, 0x02, 0xF7 }, Kind::nak, 0x02 },
        { { 0xF0, 0x7E, 0x00, 0x7D, 0x04, 0xF7 }, Kind::cancel, 0x04 },
        { { 0xF0, 0x7E, 0x00, 0x7D, 0x09, 0x00, 0xF7 }, Kind::cancel, 0x09 },
        { { 0xF0, 0x7E, 0x00, 0x7C, 0x01, 0xF7 }, Kind::ignored, 0 },   // WAIT
        { { 0xF0, 0x7E, 0x00, 0x7B, 0x00, 0xF7 }, Kind::ignored, 0 },   // EOF
        { { 0xF0, 0x7E, 0x00, 0x07, 0x02, 0x00, 0x03, 0x00, 0x61, 0x62, 0x63, 0x18, 0xF7 }, Kind::ignored, 0 },
        { { 0xF0, 0x7E, 0x00, 0x06, 0x02, 0xF7 }, Kind::ignored, 0 },
        { { 0xF0, 0x7E, 0x00, 0x7F, 0xF7 }, Kind::ignored, 0 },   // too short
        { { 0xF0, 0x7E, 0x00, 0xF7 }, Kind::ignored, 0 },
        { { 0xF0, 0x7D, 0x00, 0x7F, 0x00, 0xF7 }, Kind::ignored, 0 },   // not universal
    };
    for (const auto& c : cases)
    {
        const auto handshake = readHandshake (midi (c.message));
        EXPECT_EQ (handshake.kind, c.kind) << hex (c.message);
        // The code is compared only for recognised kinds.
        if (c.kind != Kind::ignored)
        {
            EXPECT_EQ (handshake.code, c.code) << hex (c.message);
        }
    }
}

//==============================================================================
// The component's packet send, from the upload fields

class TonewheelPacket : public ::testing::Test
{
protected:
    using Access = MainContentComponentTestAccess;

    // The access class records the editor's MIDI output, so sent holds every message the editor
    // sends.
    MainContentComponent editor;
    std::shared_ptr<orvane::test::SentMessages> sent = Access::recordOutput (editor);

    // Writes the three upload fields that sendTonewheelPacket reads, without running an upload.
    void setChunk (uint8_t packetNumber, const uint8_t* cursor, uint8_t size)
    {
        Access::packetNumber (editor) = packetNumber;
        Access::uploadCursor (editor) = cursor;
        Access::chunkSize (editor) = size;
    }
};

TEST_F (TonewheelPacket, SendsTheCurrentChunkAndResendsItUnchanged)
{
    auto* buffer = Access::uploadBuffer (editor);
    const uint8_t payload[] = { 0x10, 0x80, 0xFF, 0x01 };
    // The payload sits at offset 200 and the chunk starts one byte later, at 201, so the 0x10
    // before the chunk must not be sent.
    std::copy (std::begin (payload), std::end (payload), buffer + 200);

    setChunk (0x05, buffer + 201, 3);
    Access::sendTonewheelPacket (editor);
    // Two sends give two identical packets and leave the packet number, size and cursor as they
    // were. The send only reads the current chunk, so calling it again resends that chunk.
    Access::sendTonewheelPacket (editor);

    const Bytes expected = { 0xF0, 0x7E, 0x00, 0x07, 0x02, 0x05, 0x03, 0x60, 0x00, 0x7F, 0x01, 0x63, 0xF7 };
    EXPECT_EQ (sent->get(), (std::vector<Bytes> { expected, expected }));
    EXPECT_EQ (Access::packetNumber (editor), 0x05);
    EXPECT_EQ (Access::chunkSize (editor), 3);
    EXPECT_EQ (Access::uploadCursor (editor), buffer + 201);
}

TEST_F (TonewheelPacket, SendsNothingForAChunkOutsideTheBufferOrWithoutAnOutput)
{
    auto* buffer = Access::uploadBuffer (editor);
    const uint8_t outside[maxChunkSize] = {};
    struct Case
    {
        const uint8_t* cursor;
        uint8_t size;
    };
    // The cursor must lie inside the upload buffer with the whole chunk before
    // maxTonewheelFileSize, and the size must be between 1 and maxChunkSize. A null cursor, a
    // separate array, or a chunk one byte past the end sends nothing.
    const Case cases[] = {
        { nullptr, 1 },   // no upload yet
        { buffer, 0 },
        { buffer, maxChunkSize + 1 },
        { buffer + maxTonewheelFileSize - 3, 4 },   // runs past the end
        { buffer + maxTonewheelFileSize, 1 },
        { outside, 1 },
    };
    for (const auto& c : cases)
    {
        setChunk (0, c.cursor, c.size);
        Access::sendTonewheelPacket (editor);
    }
    EXPECT_TRUE (sent->get().empty());

    // A full chunk ending exactly at the buffer's end is still sent, which marks the upper
    // boundary.
    setChunk (0, buffer + maxTonewheelFileSize - maxChunkSize, maxChunkSize);   // the last full chunk
    Access::sendTonewheelPacket (editor);
    EXPECT_EQ (sent->get().size(), 1u);

    // With the output closed, the same valid chunk is no longer sent.
    Access::midiOutput (editor).close();
    Access::sendTonewheelPacket (editor);
    EXPECT_EQ (sent->get().size(), 1u);
}
