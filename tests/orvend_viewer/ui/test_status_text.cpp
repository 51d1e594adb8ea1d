// The status line for every play state and speed of both models.
#include "orvend_viewer/ui/status_text.h"
#include "orvend_viewer/ui/transport_logic.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// GetStatusText may return null, which becomes the marker (unchanged) so the table can compare
// strings.
std::wstring Text(bool bChannelModel, int32_t nState, int32_t nSpeed)
{
    const wchar_t* pText = GetStatusText(bChannelModel, nState, nSpeed);
    return pText ? pText : L"(unchanged)";
}

TEST(StatusText, TableOfBothModels)
{
    struct Case
    {
        int32_t nState;
        int32_t nSpeed;
        const wchar_t* pRing;
        const wchar_t* pChannel;
    };
    // Ring play shows one more > than its speed, up to speed 4, while per-channel speeds 1, 2, 3
    // and 4 show >, >>, >>>> and >>>. Speeds that are not listed give null. Steps give PAUSE only
    // in the per-channel model. Unknown states such as 7, 9 or -1 give an empty text, which is not
    // null.
    const Case cases[] = {
        {PLAYSTATE_READY, 0, L"READY", L"READY"},
        {PLAYSTATE_PLAY, 0, L"PLAY >", L"PLAY >"},
        {PLAYSTATE_PLAY, 1, L"PLAY >>", L"PLAY >"},
        {PLAYSTATE_PLAY, 2, L"PLAY >>>", L"PLAY >>"},
        {PLAYSTATE_PLAY, 3, L"PLAY >>>>", L"PLAY >>>>"},
        {PLAYSTATE_PLAY, 4, L"PLAY >>>>>", L"PLAY >>>"},
        {PLAYSTATE_PLAY, 8, L"(unchanged)", L"(unchanged)"},
        {PLAYSTATE_PLAY, -1, L"(unchanged)", L"(unchanged)"},
        {PLAYSTATE_FF, 0, L"FF >>", L"FF >>"},
        {PLAYSTATE_FF, 8, L"FF >>", L"FF >>"},
        {PLAYSTATE_BACKPLAY, 1, L"< PLAY", L"< PLAY"},
        {PLAYSTATE_REW, 0, L"<< REW", L"<< REW"},
        {PLAYSTATE_REW, 2, L"<< REW", L"<< REW"},
        {PLAYSTATE_REW, 3, L"<<< REW", L"<<< REW"},
        {PLAYSTATE_REW, 4, L"<<< REW", L"<<< REW"},
        {PLAYSTATE_REW, 8, L"(unchanged)", L"(unchanged)"},
        {PLAYSTATE_STEP, 0, L"(unchanged)", L"PAUSE"},
        {PLAYSTATE_STEPBACK, 1, L"(unchanged)", L"PAUSE"},
        {PLAYSTATE_PAUSE, 0, L"PAUSE", L"PAUSE"},
        {7, 0, L"", L""},
        {9, 1, L"", L""},
        {-1, 1, L"", L""},
    };
    for (const Case& c : cases)
    {
        // Each row is checked in both models with the same state and speed.
        EXPECT_EQ(c.pRing, Text(false, c.nState, c.nSpeed)) << "ring state " << c.nState << " speed " << c.nSpeed;
        EXPECT_EQ(c.pChannel, Text(true, c.nState, c.nSpeed))
            << "per-channel state " << c.nState << " speed " << c.nSpeed;
    }
}

} // namespace
