// Reading backward from the end of the data, however the data ends: a plain
// file ending on a whole record, a self-playing backup whose trailer follows
// the data, and a last record cut short by the end of the file; and back to
// a start where garbage lies before the first record. In both
// models Rewind and Back Play from there show pictures back to the start and
// then pause, and every thread ends on a stop within its bound.
#include "tests/support/playback_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{

struct END_CASE
{
    const char* pszName;
    const wchar_t* pszRing;    // type 5, two channels
    const wchar_t* pszChannel; // type 20, two channels
};

const END_CASE kEnds[] = {
    {"plain file", L"magic_nda32_v1.rmv", L"magic_ndap_alaw.rmv"},
    {"self-playing behind its trailer", L"end_nda_odd.exe", L"end_ndap_odd.exe"},
    {"last record cut short", L"end_nda_cut.rmv", L"end_ndap_cut.rmv"},
    {"garbage before the first record", L"end_nda_lead.rmv", L"end_ndap_lead.rmv"},
};

const int32_t kBackward[] = {PLAYSTATE_REW, PLAYSTATE_BACKPLAY};

// Far more than any case needs; a reader lost at the end never gets there.
constexpr std::chrono::milliseconds kBackwardBound(20000);

// The end of the data as the main window's open sets it from a BK_ODD trailer.
bool SetDataEnd(CFrameCtrl& reader)
{
    const uint32_t nBkType = reader.m_bHeaderV2 ? reader.m_BkInfoV2.BKTYPE : reader.m_BkInfoV1.BKTYPE;
    if (nBkType != BK_ODD)
        return true;
    const uint64_t nFileSize = reader.GetLength();
    uint8_t trailer[sizeof(BK_EXE_TRAILER)] = {};
    uint64_t nTrailerEnd = 0;
    uint64_t nDataEnd = 0;
    if (reader.Seek(static_cast<LONGLONG>(nFileSize - sizeof(trailer)), CFile::begin) == CFile::SEEK_FAILED ||
        reader.ReadData(trailer, sizeof(trailer)) != sizeof(trailer) || !ParseExeTrailer(trailer, nTrailerEnd) ||
        !ResolveDataEnd(nTrailerEnd, nFileSize, reader.m_nDataStart, nDataEnd))
        return false;
    reader.m_nDataEnd = nDataEnd;
    reader.m_bDataEndSet = 1;
    return true;
}

std::vector<DRAWN_PICTURE> From(const std::vector<DRAWN_PICTURE>& drawn, size_t nFirst, int nChannel = -1)
{
    std::vector<DRAWN_PICTURE> kept;
    for (size_t i = nFirst; i < drawn.size(); ++i)
        if (drawn[i].bPixels && (nChannel < 0 || drawn[i].nChannel == nChannel))
            kept.push_back(drawn[i]);
    return kept;
}

// What the ring model shows reading backward from behind the record at
// nEnd: Rewind every key frame before it, Back Play every video frame before
// it down to each channel's first, last first.
std::vector<int64_t> RingBackward(const BACKUP_REFERENCE& ref, size_t nEnd, int32_t nCommand)
{
    std::vector<int64_t> shown;
    for (size_t i = nEnd; i-- > 0;)
    {
        const BACKUP_RECORD& r = ref.records[i];
        if (r.nFrameType >= 3 || (nCommand == PLAYSTATE_REW && r.nFrameType != 1))
            continue;
        const bool bEarlier =
            std::any_of(ref.records.begin(), ref.records.begin() + static_cast<std::ptrdiff_t>(i),
                        [&](const BACKUP_RECORD& e) { return e.nChannel == r.nChannel && e.nFrameType < 3; });
        if (nCommand == PLAYSTATE_BACKPLAY && !bEarlier)
            break;
        shown.push_back(r.nPosition);
    }
    return shown;
}

// Steps from the last video frame until a press shows nothing more: the
// reader's forward read has met the end of the data.
void StepToTheEnd(CRingSession& session, const BACKUP_REFERENCE& ref)
{
    ASSERT_TRUE(session.Settle());
    const int64_t nLast = ref.Video().back().nPosition;
    session.Rewind(static_cast<uint64_t>(nLast));
    session.m_target.Reset();
    session.m_state.m_nLastCommand = PLAYSTATE_STEP; // a repeat: no going back to the picture on screen
    for (size_t nPress = 1;; ++nPress)
    {
        ASSERT_LE(nPress, 4u) << "the steps never met the end";
        const size_t nBefore = session.m_target.Count();
        session.PressStep(PLAYSTATE_STEP);
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                return g_PlayState == PLAYSTATE_PAUSE && session.m_ring.GetFrameRingIndices().IsEmpty() &&
                       session.m_ring.GetPictureRingIndices().IsEmpty();
            }));
        ASSERT_TRUE(session.LetDisplayRun(2));
        if (session.m_target.Count() == nBefore)
            break;
    }
    const std::vector<DRAWN_PICTURE> drawn = session.m_target.Drawn();
    ASSERT_FALSE(drawn.empty());
    ASSERT_EQ(nLast, drawn.back().nPosition);
}

TEST(playback_end, RingModelGoesBackFromWhereAStepMetTheEnd)
{
    for (const END_CASE& c : kEnds)
    {
        const BACKUP_REFERENCE ref = LoadBackupReference(c.pszRing);
        ASSERT_GT(ref.Video().size(), 90u) << c.pszName;
        for (int32_t nCommand : kBackward)
        {
            SCOPED_TRACE(testing::Message() << c.pszName << (nCommand == PLAYSTATE_REW ? ", Rewind" : ", Back Play"));
            CRingSession session(c.pszRing);
            ASSERT_TRUE(session.Open());
            ASSERT_TRUE(SetDataEnd(session.m_reader));
            ASSERT_TRUE(session.Start());
            StepToTheEnd(session, ref);
            if (HasFatalFailure())
                return;

            const size_t nFrom = session.m_target.Count();
            session.Command(nCommand, 0);
            const bool bPaused = WaitUntil([] { return g_PlayState == PLAYSTATE_PAUSE; }, kBackwardBound);
            EXPECT_TRUE(bPaused);
            // The reader stands behind the last record it returned: backward
            // reading gives what lies before that one.
            const std::vector<DRAWN_PICTURE> drawn = From(session.m_target.Drawn(), nFrom);
            EXPECT_EQ(RingBackward(ref, ref.records.size() - 1, nCommand), Positions(drawn));
            ExpectReferenceContent(ref, drawn);
            EXPECT_EQ(0, session.m_ring.StopPlayThreads());
        }
    }
}

// Whether every channel has drawn its last video frame.
bool AllReachedTheEnd(const CRecordingTarget& target, const BACKUP_REFERENCE& ref)
{
    const std::vector<DRAWN_PICTURE> drawn = target.Drawn();
    for (int nChannel = 0; nChannel < 2; ++nChannel)
    {
        const std::vector<DRAWN_PICTURE> shown = From(drawn, 0, nChannel);
        if (shown.empty() || shown.back().nPosition != ref.Video(nChannel).back().nPosition)
            return false;
    }
    return true;
}

TEST(playback_end, PerChannelModelGoesBackFromThePictureOnScreenAtTheEnd)
{
    for (const END_CASE& c : kEnds)
    {
        const BACKUP_REFERENCE ref = LoadBackupReference(c.pszChannel);
        for (int32_t nCommand : kBackward)
        {
            SCOPED_TRACE(testing::Message() << c.pszName << (nCommand == PLAYSTATE_REW ? ", Rewind" : ", Back Play"));
            CChannelSession session(c.pszChannel);
            ASSERT_TRUE(session.Open());
            ASSERT_TRUE(SetDataEnd(session.m_reader));
            ASSERT_TRUE(session.Start());
            session.Command(PLAYSTATE_PLAY, 2);
            ASSERT_TRUE(WaitUntil(
                [&]
                {
                    return AllReachedTheEnd(session.m_target, ref) && session.m_state.m_bEndOfData &&
                           session.m_model.GetQueuedCount() == 0 && session.m_model.m_Stats.nFramesInHand == 0;
                }));

            const size_t nFrom = session.m_target.Count();
            session.Command(nCommand, nCommand == PLAYSTATE_REW ? 8 : 2);
            // The reader pauses once the queues are empty; the frames the
            // channel threads took by then are still drawn.
            const bool bPaused = WaitUntil(
                [&]
                {
                    return g_PlayState == PLAYSTATE_PAUSE && session.m_state.m_nLastCommand == PLAYSTATE_PAUSE &&
                           session.m_model.m_Stats.nFramesInHand == 0;
                },
                kBackwardBound);
            EXPECT_TRUE(bPaused) << "backward reading never met the start";
            // Backward each channel shows its key frames, back to its first.
            const std::vector<DRAWN_PICTURE> drawn = session.m_target.Drawn();
            for (int nChannel = 0; nChannel < 2; ++nChannel)
            {
                SCOPED_TRACE(testing::Message() << "channel " << nChannel);
                std::vector<int64_t> keys;
                for (const BACKUP_RECORD& r : ref.Video(nChannel))
                    if (r.nFrameType == 1)
                        keys.insert(keys.begin(), r.nPosition);
                EXPECT_EQ(keys, Positions(From(drawn, nFrom, nChannel)));
            }
            ExpectReferenceContent(ref, From(drawn, nFrom));
            EXPECT_EQ(0, session.m_model.StopPlayThreads());
        }
    }
}

} // namespace
