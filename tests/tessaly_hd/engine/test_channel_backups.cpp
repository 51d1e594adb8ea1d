// The fixture backups' records through the channels they name, as the
// engine's ReadFile thread hands them on.
#include "tests/tessaly_hd/engine/channel_test_rig.h"

namespace
{

using namespace channel_test;

struct FIXTURE_FRAME
{
    FRAME_DESC frame;
    std::vector<uint8_t> payload;
};

std::vector<FIXTURE_FRAME> ReadFixture(const wchar_t* pszName)
{
    CFileCtrl reader;
    const std::wstring path = TestDataPath("fixtures") + pszName;
    std::vector<FIXTURE_FRAME> frames;
    if (!reader.Open_File(path.c_str()) || reader.Read_Header() != 1 || reader.Get_FileInfo(FALSE) != 1)
        return frames;
    std::vector<uint8_t> buffer(MAX_FRAME_SIZE);
    FRAME_DESC frame {};
    frame.pData = buffer.data();
    while (reader.Read_Frame(frame) == 0)
        frames.push_back({frame, std::vector<uint8_t>(buffer.begin(), buffer.begin() + frame.DataLength)});
    return frames;
}

TEST(ChannelPictures, FixtureBackupsThroughTheirChannels)
{
    // Every record of a backup goes to the channel it names, as the ReadFile
    // thread hands them on; each channel's pictures must be what a decoder of
    // its own makes of that channel's frames, in order, none lost and none
    // from another channel. Channels 0 and 1 of hd_plain (1920x1080 and
    // 1280x720) are full size, the rest 640 x 360.
    struct CASE
    {
        const wchar_t* pszName;
        int nChannels;
        unsigned nFullSizeMask;
    };
    for (const CASE& c : {CASE {L"hd_plain.rmv", 4, 0x3}, CASE {L"hd_16ch.rmv", 16, 0x0}})
    {
        SCOPED_TRACE(std::string(c.pszName, c.pszName + std::wcslen(c.pszName)));
        std::vector<FIXTURE_FRAME> frames = ReadFixture(c.pszName);
        ASSERT_FALSE(frames.empty());
        for (FIXTURE_FRAME& f : frames)
        {
            f.frame.pData = f.payload.data();
            f.frame.TimeMs = SAME_TIME_MS;
        }

        // The reference: a decoder per channel, converting as the channel does.
        std::vector<std::vector<uint64_t>> expected(c.nChannels);
        for (int ch = 0; ch < c.nChannels; ++ch)
        {
            CH264Decoder decoder;
            ASSERT_TRUE(decoder.Init(640, 360, PACKED_YUYV422, false));
            const bool bFull = (c.nFullSizeMask >> ch) & 1;
            for (const FIXTURE_FRAME& f : frames)
            {
                if (f.frame.Channel != static_cast<uint32_t>(ch) || f.frame.FrameType == FRAME_TYPE_AUDIO)
                    continue;
                if (!decoder.Decode(f.payload.data(), static_cast<int>(f.payload.size())))
                    continue;
                ASSERT_TRUE(decoder.Scale(bFull ? 0 : 640, bFull ? 0 : 360));
                expected[ch].push_back(Fnv1a(decoder.m_pOutput, static_cast<size_t>(decoder.m_nOutputWidth) * 2 *
                                                                    decoder.m_nOutputHeight));
            }
            ASSERT_FALSE(expected[ch].empty()) << "channel " << ch;
        }

        FakeOwner owner;
        std::vector<std::unique_ptr<DrawRecorder>> recorders;
        std::vector<std::unique_ptr<CChannelCtrl>> channels;
        for (int ch = 0; ch < c.nChannels; ++ch)
        {
            recorders.push_back(std::make_unique<DrawRecorder>());
            channels.push_back(std::make_unique<CChannelCtrl>(&owner));
            recorders[ch]->Attach(*channels[ch]);
            channels[ch]->m_nMode = PLAYMODE_PLAY;
            channels[ch]->m_nSpeed = 1;
            channels[ch]->Set_FullSize((c.nFullSizeMask >> ch) & 1);
        }
        for (const FIXTURE_FRAME& f : frames)
            Put(*channels[f.frame.Channel], f.frame);
        for (int ch = 0; ch < c.nChannels; ++ch)
        {
            ASSERT_TRUE(WaitFor([&] { return recorders[ch]->PictureCount() >= expected[ch].size(); }))
                << "channel " << ch;
            const std::vector<DRAWN> pictures = recorders[ch]->Pictures();
            ASSERT_EQ(pictures.size(), expected[ch].size()) << "channel " << ch;
            for (size_t i = 0; i < pictures.size(); ++i)
            {
                EXPECT_EQ(pictures[i].desc.Channel, static_cast<uint32_t>(ch));
                EXPECT_EQ(pictures[i].nHash, expected[ch][i]) << "channel " << ch << " picture " << i;
            }
        }
    }
}

} // namespace
