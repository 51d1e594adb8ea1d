// A channel's picture made again from the backup, against the same picture
// decoded as playback decodes it, frame after frame from the data start.
#include "orvend_viewer/core/device_types.h"
#include "orvend_viewer/engine/frame_ctrl.h"
#include "orvend_viewer/engine/frame_decode.h"
#include "orvend_viewer/engine/picture_redecode.h"
#include "tests/support/fixture_path.h"

#include <gtest/gtest.h>

#include <psapi.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

struct PLAYED
{
    int64_t nPosition;
    int nFrameType;
    int nWidth;
    int nHeight;
    std::vector<uint8_t> pixels;
};

// Every picture of a channel as one decoder bank makes them in file order.
std::vector<PLAYED> PlayChannel(const CString& strPath, int nChannel)
{
    std::vector<PLAYED> played;
    CFrameCtrl reader(strPath);
    if (!reader.Open())
        return played;
    const DISPLAY_TRAITS& display = GetDeviceTraits(reader.m_nDeviceType).display;
    const uint32_t nCapacity = uint32_t(display.nDecodeWidth) * display.nDecodeHeight * 4;
    CFrameDecode decode(reader.m_nDeviceType);
    decode.Init(display.nDecodeWidth, display.nDecodeHeight, nCapacity);
    std::vector<uint8_t> buffer(FRAME_BUFFER_SIZE);
    std::vector<uint8_t> pixels(nCapacity);
    FRAME_INFO frame {};
    frame.pBuffer = buffer.data();
    reader.Seek(static_cast<LONGLONG>(reader.m_nDataStart), CFile::begin);
    while (reader.ReadNextChannelFrame(frame, nChannel) == FRAME_READ_OK)
    {
        PICTURE_INFO picture;
        InitPictureInfo(picture);
        picture.pPixels = pixels.data();
        picture.nFrameType = frame.nFrameType;
        picture.bFilled = 1;
        if (!decode.Decode(frame.pBuffer, frame.nPayloadLength, nChannel, picture))
            continue;
        played.push_back(PLAYED {
            frame.nHeaderOffset, frame.nFrameType, picture.nWidth, picture.nHeight,
            std::vector<uint8_t>(pixels.begin(), pixels.begin() + size_t(picture.nWidth) * picture.nHeight * 4)});
    }
    return played;
}

TEST(PictureRedecodeTest, APictureMadeAgainIsThePictureThatPlaybackMade)
{
    struct CASE
    {
        const wchar_t* pszFixture;
        int nChannel;
    };
    const CASE cases[] = {{L"main_plain.rmv", 0}, {L"main_plain.rmv", 2}, {L"main_exe.exe", 1}};
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(std::string(c.pszFixture, c.pszFixture + wcslen(c.pszFixture)) + " channel " +
                     std::to_string(c.nChannel));
        const CString strPath = FixturePath(c.pszFixture);
        const std::vector<PLAYED> played = PlayChannel(strPath, c.nChannel);
        ASSERT_GT(played.size(), 30u);
        // A key frame, the picture after it, one deep in its group, the last.
        size_t nKey = 0;
        while (nKey < played.size() && played[nKey].nFrameType != FRAME_TYPE_I)
            ++nKey;
        size_t nDeep = nKey + 1;
        while (nDeep + 1 < played.size() && played[nDeep + 1].nFrameType != FRAME_TYPE_I)
            ++nDeep;
        for (size_t i : {nKey, nKey + 1, nDeep, played.size() - 1})
        {
            SCOPED_TRACE("picture " + std::to_string(i) + " at " + std::to_string(played[i].nPosition));
            REDECODED_PICTURE whole;
            ASSERT_TRUE(RedecodePicture(strPath, c.nChannel, played[i].nPosition, whole));
            EXPECT_EQ(played[i].nPosition, whole.info.nPosition);
            EXPECT_EQ(c.nChannel, whole.info.nChannel);
            EXPECT_EQ(0, whole.info.bShownSize);
            ASSERT_EQ(played[i].nWidth, whole.info.nWidth);
            ASSERT_EQ(played[i].nHeight, whole.info.nHeight);
            EXPECT_EQ(0, std::memcmp(played[i].pixels.data(), whole.info.pPixels, played[i].pixels.size()))
                << "not the pixels playback made";
        }
    }
}

TEST(PictureRedecodeTest, APositionThatIsNoVideoFrameOfTheChannelMakesNothing)
{
    const CString strPath = FixturePath(L"main_plain.rmv");
    const std::vector<PLAYED> played = PlayChannel(strPath, 0);
    ASSERT_FALSE(played.empty());
    REDECODED_PICTURE whole;
    EXPECT_FALSE(RedecodePicture(strPath, 1, played.back().nPosition, whole)) << "another channel's frame";
    EXPECT_FALSE(RedecodePicture(strPath, 0, played.back().nPosition + 32, whole)) << "inside a frame";
    EXPECT_FALSE(RedecodePicture(strPath, 0, 0, whole));
    EXPECT_FALSE(RedecodePicture(FixturePath(L"no_such_backup.rmv"), 0, played.back().nPosition, whole));
}

// Each decoder of a bank takes a picture's worth of memory as it opens: a
// picture made again with a whole bank took 20 of them (169 MB at 1920x1100),
// where it needs its channel's decoder alone. Run in a process of its own,
// so the peak is this picture's. The working set: Wine keeps no peak of the
// committed memory. Measured on 704x576 pictures: 3.6 pictures' worth with
// one decoder, 13.3 with a whole bank.
TEST(PictureRedecodeTest, APictureIsMadeAgainWithItsChannelsDecoderAlone)
{
    const CString strPath = FixturePath(L"main_plain.rmv");
    CFrameCtrl reader(strPath);
    ASSERT_TRUE(reader.Open());
    const DISPLAY_TRAITS& display = GetDeviceTraits(reader.m_nDeviceType).display;
    const uint64_t nPictureBytes = uint64_t(display.nDecodeWidth) * display.nDecodeHeight * 4;
    std::vector<uint8_t> buffer(FRAME_BUFFER_SIZE);
    FRAME_INFO frame {};
    frame.pBuffer = buffer.data();
    reader.Seek(static_cast<LONGLONG>(reader.m_nDataStart), CFile::begin);
    ASSERT_EQ(FRAME_READ_OK, reader.ReadNextChannelFrame(frame, 2));
    ASSERT_EQ(FRAME_READ_OK, reader.ReadNextChannelFrame(frame, 2));

    PROCESS_MEMORY_COUNTERS before {};
    ASSERT_TRUE(::GetProcessMemoryInfo(::GetCurrentProcess(), &before, sizeof(before)));
    REDECODED_PICTURE whole;
    ASSERT_TRUE(RedecodePicture(strPath, 2, frame.nHeaderOffset, whole));
    PROCESS_MEMORY_COUNTERS after {};
    ASSERT_TRUE(::GetProcessMemoryInfo(::GetCurrentProcess(), &after, sizeof(after)));
    const uint64_t nGrowth = after.PeakWorkingSetSize - before.WorkingSetSize;
    // The picture itself and one decoder's output and reference pictures.
    EXPECT_LT(nGrowth, 8 * nPictureBytes) << "pictures of " << nPictureBytes << " bytes";
}

} // namespace
