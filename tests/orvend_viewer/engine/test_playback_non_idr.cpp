// Backups whose key frames are non-IDR I pictures, as some recorders write
// them, in both playback models: every video frame is drawn, from the first
// key frame of each channel on, with the picture a straight decode gives.
#include "tests/support/output_capture.h"
#include "tests/support/playback_session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

std::vector<DRAWN_PICTURE> PicturesOf(const std::vector<DRAWN_PICTURE>& drawn, int nChannel)
{
    std::vector<DRAWN_PICTURE> kept;
    for (const DRAWN_PICTURE& d : drawn)
        if (d.nChannel == nChannel && d.bPixels)
            kept.push_back(d);
    return kept;
}

void ExpectEveryPicture(const BACKUP_REFERENCE& ref, const std::vector<DRAWN_PICTURE>& drawn)
{
    for (int nChannel = 0; nChannel < 2; ++nChannel)
    {
        SCOPED_TRACE(testing::Message() << "channel " << nChannel);
        const std::vector<BACKUP_RECORD> video = ref.Video(nChannel);
        ASSERT_FALSE(video.empty());
        EXPECT_EQ(1, video.front().nFrameType);
        const std::vector<DRAWN_PICTURE> shown = PicturesOf(drawn, nChannel);
        ASSERT_EQ(Positions(video), Positions(shown));
        for (size_t i = 0; i < video.size(); ++i)
        {
            // The straight decode gives a picture for every frame too.
            EXPECT_NE(0u, video[i].nPictureHash) << "frame " << i;
            EXPECT_EQ(video[i].nPictureHash, shown[i].nHash) << "frame " << i;
        }
    }
}

// Plays the backup until the session's end comes (PLAY_TO_END) and compares.
template <typename SESSION, typename PLAY_TO_END> void PlayToTheEnd(const wchar_t* pszFixture, PLAY_TO_END playToEnd)
{
    const BACKUP_REFERENCE ref = LoadBackupReference(pszFixture);
    COutputCapture output;
    SESSION session(pszFixture);
    ASSERT_TRUE(session.Open());
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(playToEnd(session, ref));
    ExpectEveryPicture(ref, session.m_target.Drawn());
    EXPECT_FALSE(output.HasDebugLine(L"Decoding Fail\n"));
}

TEST(playback_non_idr, RingModelDrawsEveryFrameFromTheFirstKeyFrame)
{
    // Type 5, two channels of 352x288, 2 s; StartPlayThreads plays, and the
    // display reports the end of the data.
    PlayToTheEnd<CRingSession>(L"playback_nda_non_idr.rmv",
                               [](CRingSession& s, const BACKUP_REFERENCE&) { return s.m_window.WaitForCount(1); });
}

TEST(playback_non_idr, PerChannelModelDrawsEveryFrameFromTheFirstKeyFrame)
{
    // Type 20, two channels of 352x288, 2 s.
    PlayToTheEnd<CChannelSession>(L"playback_ndap_non_idr.rmv",
                                  [](CChannelSession& s, const BACKUP_REFERENCE& ref)
                                  {
                                      s.Command(PLAYSTATE_PLAY, 2);
                                      // Each channel has reached its last video frame.
                                      return WaitUntil(
                                          [&]
                                          {
                                              const std::vector<DRAWN_PICTURE> drawn = s.m_target.Drawn();
                                              for (int nChannel = 0; nChannel < 2; ++nChannel)
                                              {
                                                  const std::vector<DRAWN_PICTURE> shown = PicturesOf(drawn, nChannel);
                                                  if (shown.empty() ||
                                                      shown.back().nPosition != ref.Video(nChannel).back().nPosition)
                                                      return false;
                                              }
                                              return true;
                                          });
                                  });
}

} // namespace
