// The RIFF headers of AVIs and waves, read from bytes built here: what each
// field comes from, and files cut short or malformed, which must never be
// read past their end (AddressSanitizer watches).
#include "riff_headers.h"

#include <gtest/gtest.h>

#include "riff_builder.h"

namespace qvhost {
namespace {

using test::BitmapInfo;
using test::Bytes;
using test::Chunk;
using test::List;
using test::MainHeader;
using test::StreamHeader;
using test::WaveFormat;

// 20 frames of 160x120 Microsoft Video 1 at 10 fps and a PCM sound track,
// an odd-sized INFO chunk between the lists, then the frames.
Bytes VideoWithSound() {
  // The file is 644 bytes: RIFF header 12, hdrl list 300, ISFT chunk 12 with its pad byte, movi
  // list 320. The video stream comes before the sound stream, so a cut can hold the first without
  // the second. Both streams last two seconds: 20 frames at 10 a second, 44100 samples at 22050 a
  // second.
  return List(
      "RIFF", "AVI ",
      {List("LIST", "hdrl",
            {Chunk("avih", MainHeader(100000, 20)),
             List("LIST", "strl",
                  {Chunk("strh", StreamHeader("vids", "MSVC", 1, 10, 20)),
                   Chunk("strf", BitmapInfo(160, 120, 16, "MSVC"))}),
             List("LIST", "strl",
                  {Chunk("strh", StreamHeader("auds", "\0\0\0\0", 1, 22050, 44100)),
                   Chunk("strf", WaveFormat(1, 1, 22050, 44100, 2, 16))})}),
       Chunk("ISFT", Bytes{'q', 'v', 'x'}), List("LIST", "movi", {Chunk("00dc", Bytes(300, 7))})});
}

TEST(AviHeader, NamesTheCodecRateSizeAndSoundTrack) {
  const Bytes file = VideoWithSound();
  const std::optional<AviHeader> header = ReadAviHeader(file.data(), file.size());
  ASSERT_TRUE(header);
  EXPECT_TRUE(header->hasVideo);
  EXPECT_EQ(FourCcText(header->handler), "MSVC");
  EXPECT_EQ(FourCcText(header->compression), "MSVC");
  EXPECT_EQ(header->width, 160);
  EXPECT_EQ(header->height, 120);
  EXPECT_EQ(header->totalFrames, 20u);
  EXPECT_EQ(header->length, 20u);
  EXPECT_EQ(header->rate, 10u);
  EXPECT_EQ(header->scale, 1u);
  // 20 units of 1/10 second make 2000 ms.
  EXPECT_EQ(AviLengthMs(*header), std::optional<std::uint64_t>(2000));
  ASSERT_TRUE(header->hasSound);
  EXPECT_EQ(header->sound.tag, 1);
  EXPECT_EQ(header->sound.channels, 1);
  EXPECT_EQ(header->sound.samplesPerSec, 22050u);
}

// The height must come back signed, since its sign tells the row order. A null compression makes
// the builder write a zero code, and with no second strl list there is no sound to report.
TEST(AviHeader, TopDownFramesHaveANegativeHeightAndNoCode) {
  const Bytes file = List("RIFF", "AVI ",
                          {List("LIST", "hdrl",
                                {Chunk("avih", MainHeader(40000, 25)),
                                 List("LIST", "strl",
                                      {Chunk("strh", StreamHeader("vids", "\0\0\0\0", 1, 25, 25)),
                                       Chunk("strf", BitmapInfo(64, -48, 24, nullptr))})})});
  const std::optional<AviHeader> header = ReadAviHeader(file.data(), file.size());
  ASSERT_TRUE(header);
  EXPECT_EQ(header->height, -48);
  EXPECT_EQ(header->compression, 0u);
  EXPECT_FALSE(header->hasSound);
  // 25 units of 1/25 second make 1000 ms.
  EXPECT_EQ(AviLengthMs(*header), std::optional<std::uint64_t>(1000));
}

// Every cut of the file is read without reading past it; once the video's
// format is among the bytes, its fields are those of the whole file.
TEST(AviHeader, EveryCutIsReadWithinItsBytes) {
  const Bytes file = VideoWithSound();
  const std::optional<AviHeader> whole = ReadAviHeader(file.data(), file.size());
  ASSERT_TRUE(whole);
  // The terms are the RIFF header with its type, the hdrl list's header, avih, the strl list's
  // header, strh and strf: 212 bytes in all. A change to the order or size of the chunks in
  // VideoWithSound must be followed here.
  const std::size_t formatEnd = 12 + 12 + (8 + 56) + 12 + (8 + 56) + (8 + 40);
  for (std::size_t size = 0; size <= file.size(); ++size) {
    SCOPED_TRACE("the first " + std::to_string(size) + " bytes");
    // Each cut gets a vector of its own, so that its allocation ends where the cut does and
    // AddressSanitizer can catch a read beyond it. Passing `file` with a smaller size would leave
    // such a read inside valid memory.
    const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
    const std::optional<AviHeader> header = ReadAviHeader(cut.data(), cut.size());
    // "RIFF", the size and the form type take 12 bytes; with fewer the file can't be told to be an
    // AVI. From there on a header is expected, even if it has no video yet.
    if (size < 12) {
      EXPECT_FALSE(header);
      continue;
    }
    ASSERT_TRUE(header);
    if (size >= formatEnd) {
      EXPECT_TRUE(header->hasVideo);
      EXPECT_EQ(header->compression, whole->compression);
      EXPECT_EQ(header->width, whole->width);
    }
  }
}

// The main header counts the frames of the file's first RIFF only (an
// OpenDML file has more); the stream header counts the video's own.
TEST(AviHeader, TheStreamHeaderCountsTheFrames) {
  const auto file = [](std::uint32_t streamFrames) {
    return List("RIFF", "AVI ",
                {List("LIST", "hdrl",
                      {Chunk("avih", MainHeader(100000, 12)),
                       List("LIST", "strl",
                            {Chunk("strh", StreamHeader("vids", "cvid", 1, 10, streamFrames)),
                             Chunk("strf", BitmapInfo(64, 48, 24, "cvid"))})})});
  };
  const Bytes opendml = file(30);
  const std::optional<AviHeader> header = ReadAviHeader(opendml.data(), opendml.size());
  ASSERT_TRUE(header);
  EXPECT_EQ(header->totalFrames, 12u);
  EXPECT_EQ(header->length, 30u);
  EXPECT_EQ(AviLengthMs(*header), std::optional<std::uint64_t>(3000));
  // A stream header that counts none leaves the main header's count.
  const Bytes uncounted = file(0);
  const std::optional<AviHeader> fallback = ReadAviHeader(uncounted.data(), uncounted.size());
  ASSERT_TRUE(fallback);
  EXPECT_EQ(AviLengthMs(*fallback), std::optional<std::uint64_t>(1200));
}

TEST(AviHeader, OtherFilesAreNoAvi) {
  // A RIFF file of another form type must be refused as surely as plain text or no bytes at all.
  const Bytes wave = List("RIFF", "WAVE", {Chunk("fmt ", WaveFormat(1, 1, 8000, 8000, 1, 8))});
  const Bytes text = {'T', 'h', 'i', 's', ' ', 'i', 's', ' ', 't', 'e', 'x', 't', '.'};
  EXPECT_FALSE(ReadAviHeader(wave.data(), wave.size()));
  EXPECT_FALSE(ReadAviHeader(text.data(), text.size()));
  EXPECT_FALSE(ReadAviHeader(nullptr, 0));
  // A chunk whose size runs to the end of the 32 bits is walked, not trusted.
  Bytes huge = List("RIFF", "AVI ", {});
  test::PutId(&huge, "LIST");
  // The list's data starts at offset 20; in 32 bits, 20 + 0xFFFFFFFF wraps round to 19, before the
  // data. The reader has to end the walk at the bytes it holds: it still reports an AVI, but one
  // without video.
  test::Put32(&huge, 0xFFFFFFFF);
  test::PutId(&huge, "hdrl");
  const std::optional<AviHeader> header = ReadAviHeader(huge.data(), huge.size());
  ASSERT_TRUE(header);
  EXPECT_FALSE(header->hasVideo);
}

// One row of the length table. `file` holds headers alone, so `fileBytes` states how long the file
// is taken to be, and a row can describe a cut file without building its sound.
struct WaveCase {
  const char* name;
  Bytes file;
  std::uint64_t fileBytes;                  // the whole file's size
  std::optional<std::uint64_t> declaredMs;  // the length the headers declare
  std::optional<std::uint64_t> heldMs;      // the length of what the file holds
};

// Builds the headers of a wave: fmt first, then the chunks of `before`, then the data chunk's id
// and size. No sound bytes follow, and the data header is added after List has set the RIFF size,
// so that size doesn't count it.
Bytes Wave(const Bytes& format, std::uint32_t dataBytes, const std::vector<Bytes>& before = {}) {
  std::vector<Bytes> chunks = before;
  chunks.insert(chunks.begin(), Chunk("fmt ", format));
  Bytes data;
  test::PutId(&data, "data");
  test::Put32(&data, dataBytes);
  Bytes file = List("RIFF", "WAVE", chunks);
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

TEST(WaveHeader, LengthFromWhatTheFormatCounts) {
  Bytes fact;
  test::Put32(&fact, 22400);  // 1.016 s at 22050 Hz
  const Bytes adpcm = Wave(WaveFormat(2, 1, 22050, 11155, 1024, 4), 11300, {Chunk("fact", fact)});
  Bytes extensible = WaveFormat(0xFFFE, 2, 48000, 192000, 4, 16);
  test::Put16(&extensible, 22);  // cbSize
  test::Put16(&extensible, 16);  // valid bits
  test::Put32(&extensible, 3);   // channel mask
  test::Put16(&extensible, 1);   // the sub-format GUID begins with PCM's tag
  extensible.resize(40, 0);
  Bytes extensibleFloat = WaveFormat(0xFFFE, 1, 22050, 88200, 4, 32);
  test::Put16(&extensibleFloat, 22);
  test::Put16(&extensibleFloat, 32);
  test::Put32(&extensibleFloat, 4);
  test::Put16(&extensibleFloat, 3);
  extensibleFloat.resize(40, 0);
  const Bytes pcm = Wave(WaveFormat(1, 1, 22050, 44100, 2, 16), 35280);
  // As ffmpeg writes IMA ADPCM: 11 blocks of 2041 samples in 1024 bytes,
  // and a byte rate of 16000 that the blocks do not have (MCI's 704 ms).
  const Bytes ima = Wave(test::BlockFormat(0x11, 1, 22050, 16000, 1024, 4, 2041), 11264,
                         {Chunk("fact", test::Samples(22451))});
  const Bytes mp3 =
      Wave(WaveFormat(0x55, 1, 22050, 4000, 1, 0), 4200, {Chunk("fact", test::Samples(23152))});
  const Bytes mp3NoRate =
      Wave(WaveFormat(0x55, 1, 22050, 0, 576, 0), 4284, {Chunk("fact", test::Samples(23152))});
  // A fact chunk that counts the samples of the whole float sound.
  const Bytes floats =
      Wave(WaveFormat(3, 1, 22050, 88200, 4, 32), 88200, {Chunk("fact", test::Samples(22050))});
  const Bytes floatsExtensible =
      Wave(extensibleFloat, 88200, {Chunk("fact", test::Samples(22050))});
  const std::uint64_t header = 44;
  const std::uint64_t withFact = 44 + 12;
  const WaveCase kCases[] = {
      {"PCM, whole", pcm, header + 35280, 800, 800},
      {"PCM, cut to 679 ms", pcm, header + 29946, 800, 679},
      {"Microsoft ADPCM: its fact chunk's samples, not its bytes", adpcm, header + 12 + 11300, 1015,
       1015},
      {"Microsoft ADPCM with no samples a block, cut: its bytes over its byte rate", adpcm,
       withFact + 5000, 1015, 448},
      {"IMA ADPCM, whole: its fact chunk's samples, not its byte rate", ima, withFact + 4 + 11264,
       1018, 1018},
      {"IMA ADPCM cut in its third block: the samples of two blocks", ima, withFact + 4 + 2500,
       1018, 185},
      {"MPEG Layer 3 cut: its bytes over its byte rate", mp3, withFact + 2000, 1049, 500},
      {"MPEG Layer 3 with no byte rate, cut in half: half its fact chunk's samples", mp3NoRate,
       withFact + 2142, 1049, 524},
      {"IEEE float cut in half: its blocks, not its fact chunk", floats, withFact + 44100, 1000,
       500},
      {"extensible float cut in half: its blocks, not its fact chunk", floatsExtensible,
       withFact + 24 + 44100, 1000, 500},
      {"extensible PCM: its sub-format's blocks", Wave(extensible, 96000), 96000 + 68, 500, 500},
      {"MPEG Layer 3 with neither a rate of bytes nor a fact chunk",
       Wave(WaveFormat(0x55, 1, 22050, 0, 1, 0), 4000), 4044, std::nullopt, std::nullopt},
      {"no samples a second", Wave(WaveFormat(1, 1, 0, 0, 2, 16), 4000), 4044, std::nullopt,
       std::nullopt},
  };
  for (const WaveCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::optional<WaveHeader> wave = ReadWaveHeader(c.file.data(), c.file.size());
    ASSERT_TRUE(wave);
    ASSERT_TRUE(wave->hasFormat);
    ASSERT_TRUE(wave->hasData);
    ASSERT_LE(wave->dataOffset, c.fileBytes);
    const std::uint64_t held =
        std::min<std::uint64_t>(c.fileBytes - wave->dataOffset, wave->dataDeclared);
    EXPECT_EQ(WaveLengthMs(*wave, wave->dataDeclared), c.declaredMs);
    EXPECT_EQ(WaveLengthMs(*wave, held), c.heldMs);
  }
}

// A chunk after the sound (a LIST of tags, say) is no part of it: the
// header is the one before the data, the data is as long as its chunk says.
TEST(WaveHeader, AChunkAfterTheDataIsNoPartOfTheSound) {
  Bytes sound = Chunk("data", Bytes(1000, 0x80));
  const Bytes file =
      List("RIFF", "WAVE",
           {Chunk("fmt ", WaveFormat(1, 1, 8000, 8000, 1, 8)), sound,
            List("LIST", "INFO", {Chunk("ISFT", Bytes{'x', 0})}),
            Chunk("fmt ", WaveFormat(1, 2, 44100, 176400, 4, 16)), Chunk("data", Bytes(10, 0))});
  const std::optional<WaveHeader> wave = ReadWaveHeader(file.data(), file.size());
  ASSERT_TRUE(wave);
  EXPECT_EQ(wave->format.samplesPerSec, 8000u);
  EXPECT_EQ(wave->format.channels, 1);
  EXPECT_EQ(wave->dataOffset, 12u + 24 + 8);
  EXPECT_EQ(wave->dataDeclared, 1000u);
  EXPECT_EQ(WaveLengthMs(*wave, wave->dataDeclared), std::optional<std::uint64_t>(125));
}

TEST(WaveHeader, TagsChannelsAndWhereTheSoundStarts) {
  Bytes extensible = WaveFormat(0xFFFE, 2, 48000, 384000, 8, 32);
  test::Put16(&extensible, 22);
  test::Put16(&extensible, 32);
  test::Put32(&extensible, 3);
  test::Put16(&extensible, 3);  // IEEE float
  extensible.resize(40, 0);
  // Five bytes of data are an odd size, so the sound's offset comes out right only if the reader
  // skips the pad byte too: 82, not 81.
  const Bytes file = Wave(extensible, 1000, {Chunk("LIST", Bytes{'I', 'N', 'F', 'O', 'x'})});
  const std::optional<WaveHeader> wave = ReadWaveHeader(file.data(), file.size());
  ASSERT_TRUE(wave);
  EXPECT_EQ(wave->format.tag, 0xFFFE);
  // The format's own tag stays 0xFFFE, while the effective one is taken from the start of the
  // sub-format GUID.
  EXPECT_EQ(EffectiveTag(wave->format), 3);
  EXPECT_EQ(wave->format.channels, 2);
  EXPECT_EQ(wave->format.bitsPerSample, 32);
  // RIFF header 12, fmt 8 + 40, LIST 8 + 5 padded to 6, data header 8.
  EXPECT_EQ(wave->dataOffset, 12u + 48 + 14 + 8);
  EXPECT_EQ(wave->dataDeclared, 1000u);
}

TEST(WaveHeader, AFormatCutShortIsNoFormat) {
  // "RIFF", size, "WAVE", "fmt ", 16 and two bytes of the 16.
  const Bytes file = {'R', 'I', 'F', 'F', 36,  0,  0, 0, 'W', 'A', 'V',
                      'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,   1,   0};
  const std::optional<WaveHeader> wave = ReadWaveHeader(file.data(), file.size());
  ASSERT_TRUE(wave);
  EXPECT_FALSE(wave->hasFormat);
  EXPECT_FALSE(wave->hasData);
  // Without a format there is no rate, so even zero bytes have no length.
  EXPECT_FALSE(WaveLengthMs(*wave, 0));
  const Bytes avi = VideoWithSound();
  EXPECT_FALSE(ReadWaveHeader(avi.data(), avi.size()));
}

TEST(RiffForm, DeclaredAgainstHeldBytes) {
  const Bytes file = VideoWithSound();
  // Only the first 64 bytes are handed over; the file's size is a separate argument and comes back
  // unchanged. The declared size is the RIFF size field plus the 8 bytes of id and size before it:
  // 636 + 8 = 644.
  const std::optional<RiffForm> form = ReadRiffForm(file.data(), 64, 20000);
  ASSERT_TRUE(form);
  EXPECT_EQ(form->type, FourCc("AVI "));
  EXPECT_EQ(form->declaredBytes, file.size());
  EXPECT_EQ(form->fileBytes, 20000u);
  // One byte short of the 12 that hold the form type.
  EXPECT_FALSE(ReadRiffForm(file.data(), 11, file.size()));
}

TEST(FourCcText, PrintableCodesAsTheyAreOthersInHex) {
  struct Case {
    std::uint32_t code;
    const char* text;
  };
  // A trailing space is dropped, as in "DIB ". Four spaces are expected in hex, not as an empty
  // text, and zero is written as a bare 0.
  const Case kCases[] = {
      {FourCc("MSVC"), "MSVC"},   {FourCc("cvid"), "cvid"},       {FourCc("DIB "), "DIB"}, {0, "0"},
      {0x00000001, "0x00000001"}, {FourCc("    "), "0x20202020"},
  };
  for (const Case& c : kCases) EXPECT_EQ(FourCcText(c.code), c.text) << c.text;
}

TEST(PeMachine, ReadsTheMachineOfAnImage) {
  Bytes image(0x80, 0);
  image[0] = 'M';
  image[1] = 'Z';
  // The 32-bit number at 0x3C is the offset of the PE header, here 0x40.
  image[0x3C] = 0x40;
  // The signature's four bytes are followed by the machine, low byte first: 64 86 reads as 0x8664.
  const Bytes pe = {'P', 'E', 0, 0, 0x64, 0x86};
  std::copy(pe.begin(), pe.end(), image.begin() + 0x40);
  EXPECT_EQ(PeMachine(image.data(), image.size()), std::optional<std::uint16_t>(0x8664));
  image[0x44] = 0x4C;
  image[0x45] = 0x01;
  EXPECT_EQ(PeMachine(image.data(), image.size()), std::optional<std::uint16_t>(0x014C));
  // 0x44 bytes end right after the signature.
  EXPECT_FALSE(PeMachine(image.data(), 0x44)) << "the machine field cut off";
  image[0x3C] = 0x7E;  // the PE header would run past the bytes
  EXPECT_FALSE(PeMachine(image.data(), image.size()));
  image[0] = 'X';
  EXPECT_FALSE(PeMachine(image.data(), image.size()));
}

}  // namespace
}  // namespace qvhost
