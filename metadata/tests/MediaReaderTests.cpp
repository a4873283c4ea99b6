/*
 * Checks how audio and video files become the fields of an AVInfo and the attributes of a
 * ContentAttributeSource. Most cases write a small file into a temporary folder, either from
 * generated WAV or MP3 bytes or through FFmpeg's encoders, and read it back; one hands a
 * MediaProbe directly to the mapping step. The two readers may differ on one file, as with an
 * MP4's genre. An unreadable file or a cancelled read gives an empty AVInfo, not an exception.
 * Encoded fixtures depend on the FFmpeg at hand, so a failed encode skips the test or leaves out
 * that sample.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <random>

#include "metadata/AVMetadataReader.h"
#include "metadata/AttributeSource.h"
#include "metadata/MediaProbe.h"
#include "testing/MediaFiles.h"

namespace kel {
namespace {

using testing::TemporaryFolder;

TEST(AVMetadataReader, PcmWaveWithInfoTags) {
    TemporaryFolder folder;
    FilePath wav = folder.file("tone.wav");
    testing::writeFile(wav, testing::makeWav(22050, 2, 0.5,
                                             {{"INAM", "Song"},
                                              {"IART", "Band"},
                                              {"IPRD", "Record"},
                                              {"ICRD", "2004-05-01"},
                                              {"IGNR", "(17)"},
                                              {"ITRK", "7/12"}}));
    AVInfo info = AVMetadataReader::read(wav, false);
    ASSERT_TRUE(info.durationSeconds);
    EXPECT_NEAR(*info.durationSeconds, 0.5, 0.01);
    EXPECT_EQ(info.audioSampleRate, 22050.0);
    EXPECT_EQ(info.audioChannels, 2u);
    EXPECT_EQ(info.audioBitDepth, 16u);
    EXPECT_EQ(info.title, "Song");
    EXPECT_EQ(info.artist, "Band");
    EXPECT_EQ(info.album, "Record");
    // Only the leading year of "2004-05-01" is kept, and only the part of "7/12" before the slash
    // as the track number.
    EXPECT_EQ(info.year, 2004);
    EXPECT_EQ(info.trackNumber, 7);
    EXPECT_TRUE(info.genre);
    // An audio read leaves the video fields empty.
    EXPECT_FALSE(info.dimensions);
    EXPECT_FALSE(info.pixelWidth);
    EXPECT_FALSE(info.pixelHeight);
}

TEST(AVMetadataReader, Mp3WithId3Frames) {
    TemporaryFolder folder;
    FilePath mp3 = folder.file("song.mp3");
    testing::writeFile(mp3, testing::makeMp3(60, {{"TIT2", "Title"},
                                                  {"TPE1", "Artist"},
                                                  {"TALB", "Album"},
                                                  {"TRCK", " 08"},
                                                  {"TYER", "1999"},
                                                  {"TCON", "Jazz"}}));
    AVInfo info = AVMetadataReader::read(mp3, false);
    ASSERT_TRUE(info.durationSeconds);
    // The fixture has 60 frames of 1152 samples at 44100 Hz, which is about 1.57 s.
    EXPECT_NEAR(*info.durationSeconds, 60 * 1152 / 44100.0, 0.1);
    EXPECT_EQ(info.title, "Title");
    EXPECT_EQ(info.artist, "Artist");
    EXPECT_EQ(info.album, "Album");
    // The leading space and zero of " 08" are accepted, and the value is read as decimal.
    EXPECT_EQ(info.trackNumber, 8);
    EXPECT_EQ(info.year, 1999);
    EXPECT_EQ(info.genre, "Jazz");
    EXPECT_EQ(info.audioSampleRate, 44100.0);
    EXPECT_EQ(info.audioChannels, 1u);
    EXPECT_EQ(info.audioBitDepth, 0u);  // compressed audio has no bit depth

    // A track text without a number reads as 0, not as absent.
    testing::writeFile(mp3, testing::makeMp3(20, {{"TRCK", "A1"}}));
    EXPECT_EQ(AVMetadataReader::read(mp3, false).trackNumber, 0);
}

TEST(AVMetadataReader, Mp4KeepsTrackNumbersAbove255AndIgnoresItsGenreAtom) {
    TemporaryFolder folder;
    FilePath m4a = folder.file("long.m4a");
    // The zero width and height ask for a file without video. The encoder returns false when this
    // FFmpeg lacks what it needs.
    if (!testing::encodeMedia(m4a, "ipod", true, 0, 0,
                              {{"track", "300/412"},
                               {"date", "1999-07-02T07:00:00Z"},
                               {"genre", "Pop"},
                               {"title", "T"},
                               {"artist", "A"},
                               {"album", "B"}}))
        GTEST_SKIP() << "this FFmpeg cannot encode AAC into MP4";
    AVInfo info = AVMetadataReader::read(m4a, false);
    // A number above 255 shows that the track isn't cut to one byte, which would turn 300 into 44.
    EXPECT_EQ(info.trackNumber, 300);
    EXPECT_EQ(info.year, 1999);
    EXPECT_FALSE(info.genre);
    EXPECT_EQ(info.title, "T");
    EXPECT_EQ(info.artist, "A");
    EXPECT_EQ(info.album, "B");
    EXPECT_EQ(info.audioChannels, 2u);
    EXPECT_EQ(info.audioSampleRate, 44100.0);
    EXPECT_EQ(info.audioBitDepth, 0u);
    ASSERT_TRUE(info.durationSeconds);
    // AAC is coded in whole frames, so the length can miss 1 s slightly; hence the wide tolerance.
    EXPECT_NEAR(*info.durationSeconds, 1.0, 0.15);

    // The attribute source gives the genre and the rates.
    ContentAttributeSource source;
    auto attributes = source.attributes(m4a, FileKind::audio);
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->at("kMDItemMusicalGenre"), AttributeValue{std::string("Pop")});
    EXPECT_EQ(attributes->at("kMDItemAudioTrackNumber"), AttributeValue{NumberValue::integer(300)});
    EXPECT_EQ(attributes->at("kMDItemRecordingYear"), AttributeValue{NumberValue::integer(1999)});
    EXPECT_EQ(attributes->at("kMDItemCodecs").description(), "AAC");
    EXPECT_TRUE(attributes->count("kMDItemAudioBitRate"));
}

TEST(AVMetadataReader, VideoGivesTheFirstVideoStreamsSizeAndNoAudioFields) {
    TemporaryFolder folder;
    FilePath mp4 = folder.file("clip.mp4");
    if (!testing::encodeMedia(mp4, "mp4", true, 320, 240, {{"title", "Clip"}}))
        GTEST_SKIP() << "this FFmpeg cannot encode MPEG-4 video";
    AVInfo info = AVMetadataReader::read(mp4, true);
    EXPECT_EQ(info.dimensions, "320 x 240");
    EXPECT_EQ(info.pixelWidth, 320.0);
    EXPECT_EQ(info.pixelHeight, 240.0);
    EXPECT_EQ(info.title, "Clip");
    // The file does have an audio track, as the codec list below shows, but a video read leaves
    // these fields absent rather than 0.
    EXPECT_FALSE(info.audioChannels);
    EXPECT_FALSE(info.audioSampleRate);
    EXPECT_FALSE(info.audioBitDepth);

    ContentAttributeSource source;
    auto attributes = source.attributes(mp4, FileKind::video);
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->at("kMDItemCodecs").description(), "MPEG-4 Video, AAC");
    EXPECT_TRUE(attributes->count("kMDItemDurationSeconds"));
}

TEST(AVMetadataReader, UnreadableFilesGiveAnEmptyInfo) {
    TemporaryFolder folder;
    FilePath text = folder.file("notes.mp3");
    testing::writeFile(text, "hello, this is not audio at all");
    // The name says MP3, but the content decides, so no field is filled from the extension.
    EXPECT_EQ(AVMetadataReader::read(text, false), AVInfo());
    EXPECT_EQ(AVMetadataReader::read(folder.file("missing.mp3"), false), AVInfo());
    EXPECT_EQ(AVMetadataReader::read(folder.path(), true), AVInfo());  // a folder
    // A FIFO is never opened (it would block).
    FilePath fifo = folder.file("pipe.wav");
    // Must succeed for the next check to mean anything: a missing path would give an empty info
    // too.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(AVMetadataReader::read(fifo, false), AVInfo());
}

TEST(AVMetadataReader, ACancelledReadStopsAndGivesNothing) {
    TemporaryFolder folder;
    FilePath wav = folder.file("tone.wav");
    testing::writeFile(wav, testing::makeWav(8000, 1, 0.2));
    CancellationSource cancel;
    cancel.cancel();
    // The file itself is a valid WAV, so the empty result comes from the token alone.
    EXPECT_EQ(AVMetadataReader::read(wav, false, cancel.token()), AVInfo());
}

TEST(AVMetadataReader, FromProbeFollowsTheFieldRules) {
    MediaProbe probe;
    probe.formatName = "mp3";
    probe.durationSeconds = std::nan("");
    probe.tags = {{"track", "7/12"}, {"date", "2021-03-14T10:00"}, {"genre", "(17)"}};
    AVInfo info = AVMetadataReader::fromProbe(probe, false);
    // A NaN duration is kept as a present value and isn't turned into an absent one.
    EXPECT_TRUE(info.durationSeconds && std::isnan(*info.durationSeconds));
    EXPECT_EQ(info.trackNumber, 7);
    EXPECT_EQ(info.year, 2021);
    EXPECT_EQ(info.genre, "(17)");
    EXPECT_FALSE(info.audioChannels);  // no audio stream
    EXPECT_NE(info, info);             // a NaN duration equals nothing

    probe.formatName = "mov,mp4,m4a,3gp,3g2,mj2";
    // The tags are the same as before; only the format name, FFmpeg's name for the MP4 family,
    // makes the genre disappear.
    EXPECT_FALSE(AVMetadataReader::fromProbe(probe, false).genre);
    EXPECT_EQ(AVMetadataReader::fromProbe(std::nullopt, true), AVInfo());
}

// Truncated and mutated fixtures: never a crash, only fewer values.
TEST(AVMetadataReader, SurvivesDamagedFiles) {
    TemporaryFolder folder;
    std::vector<std::string> seeds = {testing::makeWav(8000, 1, 0.1, {{"INAM", "x"}}),
                                      testing::makeMp3(8, {{"TIT2", "x"}, {"TRCK", "3"}})};
    FilePath m4a = folder.file("seed.m4a");
    if (testing::encodeMedia(m4a, "ipod", true, 0, 0, {{"track", "3"}}))
        seeds.push_back(testing::readFile(m4a));
    FilePath mp4 = folder.file("seed.mp4");
    if (testing::encodeMedia(mp4, "mp4", false, 64, 48)) seeds.push_back(testing::readFile(mp4));

    // A fixed seed gives the same damage on every run with the same samples, so a failure can be
    // repeated.
    std::mt19937 random(12345);
    FilePath damaged = folder.file("damaged.bin");
    ContentAttributeSource source;
    for (const std::string& seed : seeds) {
        for (int round = 0; round < 25; ++round) {
            std::string bytes = seed;
            if (round % 2 == 0) {
                // The remainder by size + 1 ranges from 0 to the full size, so an empty file and
                // an uncut one can both occur.
                bytes.resize(random() % (bytes.size() + 1));
            } else {
                // Overwrites up to 20 bytes, fewer if a position comes up twice, and keeps the
                // length. The sample must not be empty, since its size is the divisor.
                for (int i = 0; i < 20; ++i)
                    bytes[random() % bytes.size()] = static_cast<char>(random());
            }
            // Even rounds write a shortened file and odd ones an altered file. Rounds 1, 5, 9 and
            // so on are read as video, the others as audio.
            testing::writeFile(damaged, bytes);
            (void)AVMetadataReader::read(damaged, round % 4 == 1);
            (void)source.attributes(damaged, round % 4 == 1 ? FileKind::video : FileKind::audio);
        }
    }
    // The values read are ignored; getting this far without a crash or an exception is the result.
    SUCCEED();
}

}  // namespace
}  // namespace kel
