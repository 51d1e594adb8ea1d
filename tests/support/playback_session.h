// One open backup for each playback model, put together the way the main
// window will put it together, with recording stand-ins for the display
// control and the audio output, and the transport buttons' writes to the
// playback state.
#pragma once

#include "orvend_viewer/engine/channel_playback.h"
#include "orvend_viewer/engine/play_state.h"
#include "orvend_viewer/engine/ring_playback.h"
#include "tests/support/playback_harness.h"

#include <gtest/gtest.h>

class CRingSession
{
public:
    explicit CRingSession(const wchar_t* pszFixture) : m_reader(FixturePath(pszFixture)), m_audio(true), m_ring(m_state)
    {
    }
    ~CRingSession() { m_ring.StopPlayThreads(); }

    bool Open()
    {
        if (!m_reader.Open() || !m_state.CreateEvents())
            return false;
        m_state.SetBackup(m_reader.m_nDeviceType, m_reader.m_nChannelCount, m_reader.m_bHeaderV2);
        m_ring.Attach(&m_reader, &m_target, &m_audio, m_window.Handle());
        return m_ring.CreateBuffers(m_reader.m_nDeviceType) && m_ring.CreateDecoderBank(m_reader.m_nDeviceType);
    }

    // Starts the threads and waits for the display thread's first pass, after
    // which the speed is the test's to set.
    bool Start()
    {
        g_FrameDelay = 0;
        return m_ring.StartPlayThreads() && WaitUntil([this] { return m_ring.m_Stats.nDisplayPasses > 0; });
    }

    // Pause, and wait until the reader and the display idle in it.
    bool Settle()
    {
        g_PlayState = PLAYSTATE_PAUSE;
        m_state.m_nLastCommand = PLAYSTATE_PAUSE;
        const uint32_t nReader = m_ring.m_Stats.nReaderIdlePasses;
        const uint32_t nDisplay = m_ring.m_Stats.nDisplayIdlePasses;
        return WaitUntil(
            [&] { return m_ring.m_Stats.nReaderIdlePasses > nReader && m_ring.m_Stats.nDisplayIdlePasses > nDisplay; });
    }

    // Everything from nPosition again, each channel from its next key frame,
    // as a seek with the position slider leaves it.
    void Rewind(uint64_t nPosition) { m_ring.Reposition(nPosition, true); }

    // A transport button: speed, state and last command, then the step event.
    void Command(int32_t nState, int32_t nSpeed)
    {
        m_state.m_nSpeed = nSpeed;
        g_PlayState = nState;
        m_state.m_nLastCommand = nState;
        ::SetEvent(m_state.m_hStepEvent);
    }

    // The Step and Step back buttons: a press that is no repeat pauses,
    // empties the rings and goes back to the last video picture drawn.
    void PressStep(int32_t nStep)
    {
        m_state.m_nSpeed = 0;
        if (m_state.m_nLastCommand != nStep)
        {
            m_state.m_nLastCommand = nStep;
            g_PlayState = PLAYSTATE_PAUSE;
            const int64_t nShown = m_state.m_nLastVideoPos;
            m_ring.RepositionForStep(static_cast<uint64_t>(nShown) & ~UINT64_C(31), nShown);
        }
        g_PlayState = nStep;
        ::SetEvent(m_state.m_hStepEvent);
    }

    // Waits for this many more display passes (the display looks at the state every pass).
    bool LetDisplayRun(uint32_t nPasses)
    {
        const uint32_t nFrom = m_ring.m_Stats.nDisplayPasses;
        return WaitUntil([&] { return m_ring.m_Stats.nDisplayPasses >= nFrom + nPasses; });
    }

    CPlaybackState m_state;
    CFrameCtrl m_reader;
    CRecordingTarget m_target;
    CRecordingAudio m_audio;
    CPlayEndWindow m_window;
    CRingPlayback m_ring;
};

class CChannelSession
{
public:
    explicit CChannelSession(const wchar_t* pszFixture)
        : m_reader(FixturePath(pszFixture)), m_audio(false), m_model(m_state)
    {
    }
    ~CChannelSession() { m_model.StopPlayThreads(); }

    bool Open()
    {
        if (!m_reader.Open() || !m_state.CreateEvents())
            return false;
        m_state.SetBackup(m_reader.m_nDeviceType, m_reader.m_nChannelCount, m_reader.m_bHeaderV2);
        m_model.Attach(&m_reader, &m_target, &m_audio);
        m_model.ResetForOpen();
        return m_model.InitDecoders(m_reader.m_nDeviceType) != 0;
    }

    bool Start() { return m_model.StartPlayThreads() != 0; }

    void Command(int32_t nState, int32_t nSpeed)
    {
        m_state.m_nSpeed = nSpeed;
        g_PlayState = nState;
        m_state.m_nLastCommand = nState;
        ::SetEvent(m_state.m_hStepEvent);
    }

    // Pause, and wait until the reader idles in it and the channel threads
    // have finished the frames they held.
    bool Settle()
    {
        Command(PLAYSTATE_PAUSE, 1);
        const uint32_t nIdle = m_model.m_Stats.nReaderIdlePasses;
        return WaitUntil([&]
                         { return m_model.m_Stats.nReaderIdlePasses > nIdle && m_model.m_Stats.nFramesInHand == 0; });
    }

    // The single view, as the display control and WM_SINGLE_VIEW report it.
    void ShowAlone(bool bSingle, int nChannel)
    {
        m_target.SetSingle(bSingle, nChannel);
        m_state.m_nSingleChannel = nChannel;
        m_state.m_bSingleView = bSingle ? 1 : 0;
    }

    CPlaybackState m_state;
    CFrameCtrl m_reader;
    CRecordingTarget m_target;
    CRecordingAudio m_audio;
    CChannelPlayback m_model;
};

// Every picture drawn is the one a straight decode gives at its position.
// A draw without pixels (a channel hidden behind the one shown alone) is
// passed over, unless every draw must carry a picture.
inline void ExpectReferenceContent(const BACKUP_REFERENCE& ref, const std::vector<DRAWN_PICTURE>& drawn,
                                   bool bEveryDrawAPicture = false)
{
    for (const DRAWN_PICTURE& d : drawn)
    {
        if (bEveryDrawAPicture)
            ASSERT_TRUE(d.bPixels) << "at " << d.nPosition;
        else if (!d.bPixels)
            continue;
        const auto it = ref.pictureAt.find(d.nPosition);
        ASSERT_NE(ref.pictureAt.end(), it) << "no video frame at " << d.nPosition;
        EXPECT_EQ(it->second, d.nHash) << "picture of channel " << d.nChannel << " at " << d.nPosition;
    }
}
