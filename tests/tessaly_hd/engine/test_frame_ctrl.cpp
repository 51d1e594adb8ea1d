// The high-definition engine driven as its main window drives it, headless:
// fake callbacks record what the engine reports (backup information, AVI,
// play states with the thread that reported them, positions, pictures per
// channel). Every wait is for a condition.
#include "tessaly_hd/core/main_window_rules.h"
#include "tessaly_hd/engine/frame_ctrl.h"
#include "tests/media/scripted_wave_device.h"
#include "tests/support/callback_hold.h"
#include "tests/support/fixture_path.h"
#include "tests/support/output_capture.h"
#include "tests/support/window_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

std::wstring HdFixture(const wchar_t* pszName)
{
    return TestDataPath("fixtures") + pszName;
}

struct STATE_CALL
{
    int nMode;
    int nKind;
    DWORD dwThread;
};

// What the windows would have been told.
struct CRecorder
{
    std::mutex mutex;
    std::vector<STATE_CALL> states;
    std::vector<uint64_t> positions;
    std::vector<int> pictureTypes[HD_MAX_CHANNELS];
    std::vector<PICTURE_DESC> pictures[HD_MAX_CHANNELS];
    int nIdlePictures[HD_MAX_CHANNELS] = {};
    std::vector<uint32_t> infoDeviceCodes; // 0 for a null information
    std::vector<BOOL> aviCalls;
    int nAccept = 1;
    // Called from inside the information callback, once.
    std::function<void()> onInfo;

    size_t Pictures(int nChannel)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return pictureTypes[nChannel].size();
    }
    size_t States()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return states.size();
    }
    std::vector<PICTURE_DESC> Drawn(int nChannel)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return pictures[nChannel];
    }
    STATE_CALL LastState()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return states.empty() ? STATE_CALL {-1, -1, 0} : states.back();
    }
    void ClearPictures()
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& types : pictureTypes)
            types.clear();
        for (auto& drawn : pictures)
            drawn.clear();
    }
};

CRecorder* g_pRecorder = nullptr;

int OnInfo(void* pContext, BK_FILE_INFO* pInfo)
{
    auto* pRecorder = static_cast<CRecorder*>(pContext);
    pRecorder->infoDeviceCodes.push_back(pInfo ? pInfo->DeviceCode : 0);
    if (pRecorder->onInfo)
    {
        auto onInfo = std::move(pRecorder->onInfo);
        pRecorder->onInfo = nullptr;
        onInfo();
    }
    return pInfo ? pRecorder->nAccept : 1;
}

void OnAvi(void* pContext, BOOL bEnable)
{
    static_cast<CRecorder*>(pContext)->aviCalls.push_back(bEnable);
}

int OnState(void* pContext, PlayMode nMode, int nKind)
{
    auto* pRecorder = static_cast<CRecorder*>(pContext);
    std::lock_guard<std::mutex> lock(pRecorder->mutex);
    pRecorder->states.push_back({nMode, nKind, ::GetCurrentThreadId()});
    return 1;
}

void OnPosition(void* pContext, unsigned nLow, unsigned nHigh)
{
    auto* pRecorder = static_cast<CRecorder*>(pContext);
    std::lock_guard<std::mutex> lock(pRecorder->mutex);
    pRecorder->positions.push_back((uint64_t {nHigh} << 32) | nLow);
}

// The tile's window stands for its channel number.
int OnDraw(void* pWindow, PICTURE_DESC* pPicture, int*)
{
    const int nChannel = static_cast<int>(reinterpret_cast<intptr_t>(pWindow));
    std::lock_guard<std::mutex> lock(g_pRecorder->mutex);
    if (pPicture)
    {
        g_pRecorder->pictureTypes[nChannel].push_back(pPicture->FrameType);
        g_pRecorder->pictures[nChannel].push_back(*pPicture);
    }
    else
        ++g_pRecorder->nIdlePictures[nChannel];
    return 1;
}

void Register(CFrameCtrl& engine, CRecorder& recorder)
{
    engine.Set_InfoCallback(&recorder, OnInfo);
    engine.Set_AviCallback(&recorder, OnAvi);
    engine.Set_StateCallback(&recorder, OnState);
    engine.Set_PositionCallback(&recorder, OnPosition);
    for (int i = 0; i < HD_MAX_CHANNELS; ++i)
        engine.Set_DrawCallback(i, reinterpret_cast<void*>(static_cast<intptr_t>(i)), OnDraw);
}

bool WaitForPictures(CRecorder& recorder, int nChannels, size_t nEach)
{
    return window_wait::WaitFor(
        [&]
        {
            for (int i = 0; i < nChannels; ++i)
                if (recorder.Pictures(i) < nEach)
                    return false;
            return true;
        });
}

class HdEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_pRecorder = &m_recorder;
        m_pEngine = std::make_unique<CFrameCtrl>(&m_device);
        Register(*m_pEngine, m_recorder);
    }
    void TearDown() override
    {
        m_pEngine->Shutdown();
        m_pEngine.reset();
        g_pRecorder = nullptr;
    }
    bool WaitForPictures(int nChannels, size_t nEach) { return ::WaitForPictures(m_recorder, nChannels, nEach); }
    bool WaitForState(int nMode)
    {
        return window_wait::WaitFor([&] { return m_recorder.LastState().nMode == nMode; });
    }
    // Every decode thread waits for an event: what a pause or a step let
    // through has been drawn.
    bool WaitForSettled(int nChannels)
    {
        return window_wait::WaitFor(
            [&]
            {
                for (int i = 0; i < nChannels; ++i)
                    if (!m_pEngine->Get_Channel(i)->Is_Waiting())
                        return false;
                return true;
            });
    }
    uint32_t LastShown(int nChannel)
    {
        const std::vector<PICTURE_DESC> drawn = m_recorder.Drawn(nChannel);
        return drawn.empty() ? 0 : static_cast<uint32_t>(drawn.back().HeaderOffset);
    }

    CRecorder m_recorder;
    CScriptedWaveDevice m_device;
    std::unique_ptr<CFrameCtrl> m_pEngine;
    size_t m_nPlainSize = 0;
};

TEST_F(HdEngine, OpenPlaysAcceptedBackupsAndPausesOnUnreadableOrRefusedOnes)
{
    struct Case
    {
        const wchar_t* pszName;
        int nAccept;
        uint32_t nInfoCode; // 0: the callback got no information
        bool bPlays;
        int nChannels;
        HD_HEADER_RESULT nFailure; // what the windows learn when the information is null
    };
    const Case cases[] = {
        {L"hd_plain.rmv", 1, 3016, true, 4, HD_HEADER_READ},
        {L"hd_exe.exe", 1, 3004, true, 2, HD_HEADER_READ},
        {L"hd_plain.rmv", 0, 3016, false, 0, HD_HEADER_READ},
        {L"no_such_backup.rmv", 1, 0, false, 0, HD_HEADER_NO_FILE},
        {L"hd_exe_3mib.exe", 1, 0, false, 0, HD_HEADER_FILE_END},
        {L"hd_exe_below_2mib.exe", 1, 0, false, 0, HD_HEADER_READ_FAIL},
        {L"hd_exe_at_500000.exe", 1, 0, false, 0, HD_HEADER_FORMAT_MISMATCH},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.pszName, c.pszName + wcslen(c.pszName)) + " accept " + std::to_string(c.nAccept));
        CRecorder recorder;
        g_pRecorder = &recorder;
        CScriptedWaveDevice device;
        CFrameCtrl engine(&device);
        Register(engine, recorder);
        recorder.nAccept = c.nAccept;
        EXPECT_EQ(0, engine.Open_File(HdFixture(c.pszName).c_str()));
        ASSERT_EQ(1u, recorder.infoDeviceCodes.size());
        EXPECT_EQ(c.nInfoCode, recorder.infoDeviceCodes[0]);
        EXPECT_EQ(c.nFailure, engine.Get_HeaderFailure());
        EXPECT_EQ(c.nFailure == HD_HEADER_READ ? std::wstring() : HdFixture(c.pszName), engine.Get_HeaderFailurePath());
        EXPECT_EQ(c.bPlays ? PLAYMODE_PLAY : PLAYMODE_PAUSE, recorder.LastState().nMode);
        EXPECT_EQ(PLAY_STATE_CHANGE, recorder.LastState().nKind);
        EXPECT_EQ(c.bPlays, engine.Is_ThreadRunning());
        EXPECT_EQ(c.bPlays ? 1u : 0u, recorder.aviCalls.size());
        if (c.bPlays)
        {
            EXPECT_TRUE(recorder.aviCalls[0]);
            EXPECT_EQ(c.nInfoCode, engine.Get_DeviceCode());
            EXPECT_TRUE(::WaitForPictures(recorder, c.nChannels, 1));
        }
        else
        {
            // Play asked for afterwards shows nothing: there is nothing to read.
            engine.Set_PlayMode(PLAYMODE_PLAY, nullptr, PLAY_STATE_CHANGE);
            EXPECT_FALSE(engine.Is_ThreadRunning());
            EXPECT_EQ(nullptr, engine.Get_FileInfo());
        }
        engine.Shutdown();
    }
    g_pRecorder = &m_recorder;
}

TEST_F(HdEngine, ARefusedBackupLeavesTheAcceptedOnePlayableWithItsInformation)
{
    m_pEngine->Open_File(HdFixture(L"hd_plain.rmv").c_str());
    const BK_FILE_INFO* pAccepted = m_pEngine->Get_FileInfo();
    ASSERT_NE(nullptr, pAccepted);
    ASSERT_TRUE(WaitForPictures(1, 1));

    m_recorder.nAccept = 0;
    m_pEngine->Open_File(HdFixture(L"hd_exe.exe").c_str());
    EXPECT_EQ(3004u, m_recorder.infoDeviceCodes.back());
    EXPECT_EQ(PLAYMODE_PAUSE, m_pEngine->Get_Mode());
    // The windows still point at the first backup's information.
    ASSERT_EQ(pAccepted, m_pEngine->Get_FileInfo());
    EXPECT_EQ(3016u, pAccepted->DeviceCode);
    EXPECT_EQ(3016u, m_pEngine->Get_DeviceCode());
    EXPECT_NE(std::wstring::npos, std::wstring(pAccepted->FilePath).find(L"hd_plain.rmv"));

    m_recorder.ClearPictures();
    m_pEngine->Set_PlayMode(PLAYMODE_PLAY, nullptr, PLAY_STATE_CHANGE);
    EXPECT_TRUE(WaitForPictures(4, 1));
}

TEST_F(HdEngine, AnOpenAskedDuringTheInformationCallbackFollowsTheOpenInProgress)
{
    m_recorder.onInfo = [&] { m_pEngine->Open_File(HdFixture(L"hd_exe.exe").c_str()); };
    m_pEngine->Open_File(HdFixture(L"hd_plain.rmv").c_str());
    ASSERT_EQ(2u, m_recorder.infoDeviceCodes.size());
    EXPECT_EQ(3016u, m_recorder.infoDeviceCodes[0]);
    EXPECT_EQ(3004u, m_recorder.infoDeviceCodes[1]);
    EXPECT_EQ(3004u, m_pEngine->Get_DeviceCode());
    EXPECT_EQ(3004u, m_pEngine->Get_FileInfo()->DeviceCode);
    EXPECT_TRUE(m_pEngine->Is_ThreadRunning());
    EXPECT_TRUE(WaitForPictures(2, 1));
}

// The sound device is opened when the engine is made: one that cannot play
// the ring is reported to the window, without a box of the engine's own
// (it would hold the program before its window exists), and the engine goes
// on without sound.
TEST(HdEngineSound, ADeviceThatCannotPlayIsReportedWithoutABox)
{
    struct Case
    {
        const char* pszWhat;
        MMRESULT open;
        MMRESULT prepare;
        MMRESULT write;
        bool bFailed;
    };
    const Case cases[] = {
        {"plays", MMSYSERR_NOERROR, MMSYSERR_NOERROR, MMSYSERR_NOERROR, false},
        {"no device", MMSYSERR_BADDEVICEID, MMSYSERR_NOERROR, MMSYSERR_NOERROR, true},
        {"header not prepared", MMSYSERR_NOERROR, MMSYSERR_NOMEM, MMSYSERR_NOERROR, true},
        {"header not written", MMSYSERR_NOERROR, MMSYSERR_NOERROR, MMSYSERR_ERROR, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        CScriptedWaveDevice device;
        device.m_openResult = c.open;
        device.m_prepareResult = c.prepare;
        device.m_writeResult = c.write;
        COutputCapture capture;
        CFrameCtrl engine(&device);
        // The engine says nothing itself: the window shows the box.
        EXPECT_TRUE(capture.Boxes().empty());
        EXPECT_EQ(c.bFailed, engine.Get_SoundFailed());
        engine.Shutdown();
    }
}

// Two seconds of data last half a second at x4: the end of the data would
// pause the engine before the seek, so this test plays twenty.
TEST_F(HdEngine, FastModesCycleTheirSpeedsAndHandOnOnlyKeyFramesAtFourAndEight)
{
    m_pEngine->Open_File(HdFixture(L"hd_long.rmv").c_str());
    int nSpeed = -1;
    const int expected[] = {2, 4, 8, 2, 4};
    for (int nWanted : expected)
    {
        m_pEngine->Set_PlayMode(PLAYMODE_FF, &nSpeed, PLAY_STATE_CHANGE);
        EXPECT_EQ(nWanted, nSpeed);
    }
    m_pEngine->Set_PlayMode(PLAYMODE_RR, &nSpeed, PLAY_STATE_CHANGE);
    EXPECT_EQ(2, nSpeed);
    m_pEngine->Set_PlayMode(PLAYMODE_FF, &nSpeed, PLAY_STATE_CHANGE);
    m_pEngine->Set_PlayMode(PLAYMODE_FF, &nSpeed, PLAY_STATE_CHANGE);
    ASSERT_EQ(4, nSpeed);

    // From the start of the data at FF x4: key frames only reach the channels.
    m_recorder.ClearPictures();
    ASSERT_EQ(1, m_pEngine->Seek_Position(m_pEngine->Get_FileInfo()->DataStart, PLAY_STATE_CHANGE));
    ASSERT_TRUE(WaitForPictures(2, 3));
    std::lock_guard<std::mutex> lock(m_recorder.mutex);
    for (int i = 0; i < 2; ++i)
        for (int nType : m_recorder.pictureTypes[i])
            EXPECT_EQ(FRAME_TYPE_I, nType) << "channel " << i;
}

TEST_F(HdEngine, TheEndOfTheDataPausesOnTheReadFileThread)
{
    m_pEngine->Open_File(HdFixture(L"hd_exe.exe").c_str());
    m_pEngine->Set_PlayMode(PLAYMODE_FF, nullptr, PLAY_STATE_CHANGE);
    ASSERT_TRUE(WaitForState(PLAYMODE_PAUSE));
    const STATE_CALL last = m_recorder.LastState();
    EXPECT_EQ(PLAY_STATE_CHANGE, last.nKind);
    EXPECT_NE(::GetCurrentThreadId(), last.dwThread);
    EXPECT_TRUE(m_pEngine->Is_AtEnd());
    EXPECT_EQ(0, m_pEngine->Get_Speed());
}

// The play bar answers a play state by a message sent to its window: the
// user-interface thread must handle it while it waits for the ReadFile thread.
constexpr UINT WM_TEST_PLAY_STATE = WM_APP + 1;
HANDLE g_hStateEntered = nullptr;
HWND g_hStateWindow = nullptr;
std::atomic<int> g_nStateHandled {0};

LRESULT CALLBACK StateWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_TEST_PLAY_STATE)
    {
        ++g_nStateHandled;
        return 1;
    }
    return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

int OnStateSent(void*, PlayMode nMode, int)
{
    if (::GetCurrentThreadId() != ::GetWindowThreadProcessId(g_hStateWindow, nullptr) && nMode == PLAYMODE_PAUSE)
    {
        ::SetEvent(g_hStateEntered);
        ::SendMessageW(g_hStateWindow, WM_TEST_PLAY_STATE, nMode, 0);
    }
    return 1;
}

TEST_F(HdEngine, AStopHandlesThePlayStateTheReadFileThreadSendsMeanwhile)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = StateWindowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"HdEngineStateWindow";
    ::RegisterClassW(&wc);
    g_hStateWindow =
        ::CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(nullptr, g_hStateWindow);
    g_hStateEntered = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_nStateHandled = 0;

    m_pEngine->Set_StateCallback(nullptr, OnStateSent);
    m_pEngine->Open_File(HdFixture(L"hd_exe.exe").c_str());
    m_pEngine->Set_PlayMode(PLAYMODE_FF, nullptr, PLAY_STATE_CHANGE);
    // Without pumping: the ReadFile thread is now inside its SendMessage.
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(g_hStateEntered, window_wait::kWaitLimitMs));
    m_pEngine->Destroy_Thread();
    EXPECT_EQ(1, g_nStateHandled.load());
    EXPECT_FALSE(m_pEngine->Is_ThreadRunning());

    m_pEngine->Shutdown();
    ::DestroyWindow(g_hStateWindow);
    ::CloseHandle(g_hStateEntered);
}

// A second instance's hand-over arrives while the engine is inside a seek or
// a turn of the reading direction: each holds the turn lock (the ReadFile
// thread waits for it) and its stop of a channel whose decode thread is held
// in a draw handles the sent messages meanwhile. The open must not run there:
// it follows the whole operation, the turn's new mode included.
struct HELD_DRAW
{
    HANDLE hEntered = nullptr;
    HANDLE hRelease = nullptr;
    std::atomic<bool> bHold {false};
};
HELD_DRAW* g_pHeld = nullptr;
CFrameCtrl* g_pHandOverEngine = nullptr;

int OnDrawHeld(void* pWindow, PICTURE_DESC* pPicture, int* pStatus)
{
    if (pPicture && pWindow == nullptr && g_pHeld && g_pHeld->bHold.exchange(false))
    {
        ::SetEvent(g_pHeld->hEntered);
        if (::WaitForSingleObject(g_pHeld->hRelease, kCallbackHoldLimitMs) != WAIT_OBJECT_0)
            ADD_FAILURE() << "a held draw was never released";
    }
    return OnDraw(pWindow, pPicture, pStatus);
}

LRESULT CALLBACK HandOverWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_COPYDATA && g_pHandOverEngine)
    {
        const auto* pData = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        g_pHandOverEngine->Open_File(static_cast<const wchar_t*>(pData->lpData));
        return 1;
    }
    return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// Ends the process when the engine deadlocks: a failure, not a hung run.
class CDeadlockWatch
{
public:
    explicit CDeadlockWatch(const char* pszWhat) : m_hDone(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        m_thread = std::thread(
            [this, pszWhat]
            {
                if (::WaitForSingleObject(m_hDone, 120000) != WAIT_OBJECT_0)
                {
                    std::fprintf(stderr, "FAILED: deadlock in %s\n", pszWhat);
                    std::fflush(stderr);
                    ::TerminateProcess(::GetCurrentProcess(), 3);
                }
            });
    }
    ~CDeadlockWatch()
    {
        ::SetEvent(m_hDone);
        m_thread.join();
        ::CloseHandle(m_hDone);
    }

private:
    HANDLE m_hDone;
    std::thread m_thread;
};

TEST_F(HdEngine, AHandOverDuringASeekOrATurnIsOpenedAfterIt)
{
    struct Case
    {
        const char* pszWhat;
        const wchar_t* pszName;
        uint32_t nInfoCode; // 0: refused at the header
        int nChannels;
        bool bAsksPassword; // the information callback runs a message loop
    };
    const Case cases[] = {
        {"plain", L"hd_plain.rmv", 3016, 4, false},
        {"refused at the header", L"no_such_backup.rmv", 0, 0, false},
        {"protected", L"hd_exe.exe", 3004, 2, true},
    };
    WNDCLASSW wc = {};
    wc.lpfnWndProc = HandOverWindowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"HdEngineHandOverWindow";
    ::RegisterClassW(&wc);
    const HWND hWindow =
        ::CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(nullptr, hWindow);
    HELD_DRAW held;
    held.hEntered = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    held.hRelease = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_pHeld = &held;
    g_pHandOverEngine = m_pEngine.get();
    // Channel 0's tile is the window null.
    m_pEngine->Set_DrawCallback(0, nullptr, OnDrawHeld);

    for (const bool bTurn : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(bTurn ? "turn, " : "seek, ") + c.pszWhat);
            CDeadlockWatch watch(c.pszWhat);
            m_pEngine->Open_File(HdFixture(L"hd_long.rmv").c_str());
            ASSERT_TRUE(WaitForPictures(2, 1));
            ::ResetEvent(held.hEntered);
            ::ResetEvent(held.hRelease);
            held.bHold = true;
            ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(held.hEntered, window_wait::kWaitLimitMs));

            if (c.bAsksPassword)
                m_recorder.onInfo = []
                {
                    // A dialog's message loop, as the password dialog runs one.
                    ::PostThreadMessageW(::GetCurrentThreadId(), WM_APP + 7, 0, 0);
                    MSG msg;
                    while (::GetMessageW(&msg, nullptr, 0, 0) > 0 && msg.message != WM_APP + 7)
                        ::DispatchMessageW(&msg);
                };
            const std::wstring path = HdFixture(c.pszName);
            const HANDLE hSeeking = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
            std::thread sender(
                [&]
                {
                    ::WaitForSingleObject(hSeeking, INFINITE);
                    COPYDATASTRUCT data = {};
                    data.dwData = 1;
                    data.cbData = static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t));
                    data.lpData = const_cast<wchar_t*>(path.c_str());
                    ::SendMessageW(hWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
                    ::SetEvent(held.hRelease);
                });
            const size_t nInfosBefore = m_recorder.infoDeviceCodes.size();
            ::SetEvent(hSeeking);
            if (bTurn)
                EXPECT_EQ(1, m_pEngine->Set_PlayMode(PLAYMODE_PLAYR, nullptr, PLAY_STATE_CHANGE));
            else
                EXPECT_EQ(1, m_pEngine->Seek_Position(m_pEngine->Get_FileInfo()->DataStart, PLAY_STATE_CHANGE));
            sender.join();
            ::CloseHandle(hSeeking);
            // The hand-over was opened once, after the operation.
            ASSERT_EQ(nInfosBefore + 1, m_recorder.infoDeviceCodes.size());
            EXPECT_EQ(c.nInfoCode, m_recorder.infoDeviceCodes.back());
            if (c.nInfoCode)
            {
                EXPECT_EQ(c.nInfoCode, m_pEngine->Get_DeviceCode());
                ASSERT_NE(nullptr, m_pEngine->Get_FileInfo());
                EXPECT_NE(std::wstring::npos, std::wstring(m_pEngine->Get_FileInfo()->FilePath).find(c.pszName));
                EXPECT_EQ(PLAYMODE_PLAY, m_pEngine->Get_Mode());
                m_recorder.ClearPictures();
                EXPECT_TRUE(WaitForPictures(c.nChannels, 2));
            }
            else
            {
                EXPECT_EQ(nullptr, m_pEngine->Get_FileInfo());
                EXPECT_EQ(PLAYMODE_PAUSE, m_pEngine->Get_Mode());
            }
        }
    m_pEngine->Shutdown();
    g_pHeld = nullptr;
    g_pHandOverEngine = nullptr;
    ::DestroyWindow(hWindow);
    ::CloseHandle(held.hEntered);
    ::CloseHandle(held.hRelease);
}

// A decode thread that never comes back from its draw: an open goes on
// without that channel after its stop's bound, and the shutdown (Exit) ends
// with the channel left to its thread rather than freed under it.
TEST_F(HdEngine, ADrawThatDoesNotReturnHoldsNeitherAnOpenNorTheShutdown)
{
    COutputCapture output;
    HELD_DRAW held;
    held.hEntered = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    held.hRelease = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_pHeld = &held;
    m_pEngine->Set_DrawCallback(0, nullptr, OnDrawHeld);
    CChannelCtrl* const pHeldChannel = m_pEngine->Get_Channel(0);
    {
        CDeadlockWatch watch("a draw that does not return");
        m_pEngine->Open_File(HdFixture(L"hd_long.rmv").c_str());
        ASSERT_TRUE(WaitForPictures(2, 1));
        held.bHold = true;
        ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(held.hEntered, window_wait::kWaitLimitMs));

        m_pEngine->Open_File(HdFixture(L"hd_plain.rmv").c_str());
        EXPECT_EQ(3016u, m_pEngine->Get_DeviceCode());
        EXPECT_TRUE(output.HasDebugLine(L"[ERROR] CFrameCtrl::Destroy_Thread()  Frame Division Close  "));
        m_recorder.ClearPictures();
        EXPECT_TRUE(window_wait::WaitFor(
            [&] { return m_recorder.Pictures(1) > 0 && m_recorder.Pictures(2) > 0 && m_recorder.Pictures(3) > 0; }));

        m_pEngine->Shutdown();
        EXPECT_FALSE(m_pEngine->Is_ThreadRunning());
        EXPECT_TRUE(m_pEngine->Has_LeftThreads());
    }
    ::SetEvent(held.hRelease);
    EXPECT_TRUE(window_wait::WaitFor([&] { return pHeldChannel->Get_ThreadsRunning() == 0; }));
    // The thread has ended: what the engine left is freed here.
    delete pHeldChannel;
    g_pHeld = nullptr;
    ::CloseHandle(held.hEntered);
    ::CloseHandle(held.hRelease);
}

// The ReadFile thread held in a callback (the play bar's window not
// answering): the shutdown ends after its bound and leaves the thread
// running, and the engine's destructor is safe on its own: the thread, let go
// after the engine is gone (its memory overwritten), ends by itself without
// touching it.
TEST_F(HdEngine, AReadFileThreadHeldInACallbackHoldsNeitherTheShutdownNorTheEnginesEnd)
{
    struct HELD_POSITION
    {
        HANDLE hEntered;
        HANDLE hRelease;
        std::atomic<bool> bHold {false};
        std::atomic<DWORD> dwThread {0};
    } held {::CreateEventW(nullptr, TRUE, FALSE, nullptr), ::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    m_pEngine->Open_File(HdFixture(L"hd_long.rmv").c_str());
    ASSERT_TRUE(WaitForPictures(2, 1));
    m_pEngine->Set_PositionCallback(&held,
                                    [](void* pContext, unsigned, unsigned)
                                    {
                                        auto* p = static_cast<HELD_POSITION*>(pContext);
                                        if (p->bHold.exchange(false))
                                        {
                                            p->dwThread = ::GetCurrentThreadId();
                                            ::SetEvent(p->hEntered);
                                            if (::WaitForSingleObject(p->hRelease, kCallbackHoldLimitMs) !=
                                                WAIT_OBJECT_0)
                                                ADD_FAILURE() << "a held position report was never released";
                                        }
                                    });
    held.bHold = true;
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(held.hEntered, window_wait::kWaitLimitMs));
    const HANDLE hThread = ::OpenThread(SYNCHRONIZE, FALSE, held.dwThread.load());
    ASSERT_NE(nullptr, hThread);
    CFrameCtrl* pEngine = m_pEngine.release();
    {
        CDeadlockWatch watch("a ReadFile thread held in a callback");
        COutputCapture output;
        pEngine->Shutdown();
        EXPECT_TRUE(pEngine->Has_LeftThreads());
        EXPECT_TRUE(output.HasDebugLine(L"[ERROR] CFrameCtrl::Destroy_Thread()  ReadFile Thread Close  "));
        pEngine->~CFrameCtrl();
    }
    // Whatever the thread would still read of the engine is garbage now.
    std::memset(static_cast<void*>(pEngine), 0xFF, sizeof(CFrameCtrl));
    ::SetEvent(held.hRelease);
    EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(hThread, window_wait::kWaitLimitMs));
    ::operator delete(static_cast<void*>(pEngine));
    ::CloseHandle(hThread);
    ::CloseHandle(held.hEntered);
    ::CloseHandle(held.hRelease);
    m_pEngine = std::make_unique<CFrameCtrl>(&m_device);
}

TEST_F(HdEngine, ASeekWhilePausedShowsOnePicturePerChannelAndReportsItsKind)
{
    m_pEngine->Open_File(HdFixture(L"hd_plain.rmv").c_str());
    ASSERT_TRUE(WaitForPictures(4, 1));
    m_pEngine->Set_PlayMode(PLAYMODE_PAUSE, nullptr, PLAY_STATE_CHANGE);
    m_recorder.ClearPictures();

    const uint32_t nDataStart = m_pEngine->Get_FileInfo()->DataStart;
    EXPECT_EQ(0, m_pEngine->Seek_Position(nDataStart - 32, PLAY_STATE_STEP_AT_POS));
    EXPECT_EQ(0, m_pEngine->Seek_Position(-1, PLAY_STATE_STEP_AT_POS));
    EXPECT_EQ(0, m_pEngine->Seek_Position(static_cast<LONGLONG>(m_pEngine->Get_FileInfo()->FileSize) + 1,
                                          PLAY_STATE_STEP_AT_POS));
    EXPECT_EQ(PLAYMODE_PAUSE, m_pEngine->Get_Mode());

    ASSERT_EQ(1, m_pEngine->Seek_Position(nDataStart, PLAY_STATE_STEP_AT_POS));
    EXPECT_EQ(PLAYMODE_STEPF, m_recorder.LastState().nMode);
    EXPECT_EQ(PLAY_STATE_STEP_AT_POS, m_recorder.LastState().nKind);
    ASSERT_TRUE(WaitForPictures(4, 1));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(1u, m_recorder.Pictures(i)) << "channel " << i;
}

TEST_F(HdEngine, SoundIsKeptOnlyForTheFullSizeChannelAtNormalSpeed)
{
    m_pEngine->Open_File(HdFixture(L"hd_plain.rmv").c_str());
    m_pEngine->Select_Channel(0);
    m_pEngine->Set_FullChannel(1, 0);
    CAudio* pAudio = m_pEngine->Get_Audio();
    auto RingHasSound = [&]
    {
        const uint8_t* pRing = pAudio->GetRing();
        for (int i = 0; i < HD_AUDIO_RING_SIZE; ++i)
            if (pRing[i])
                return true;
        return false;
    };
    m_pEngine->Seek_Position(m_pEngine->Get_FileInfo()->DataStart, PLAY_STATE_CHANGE);
    ASSERT_TRUE(window_wait::WaitFor(RingHasSound));
    m_pEngine->Set_PlayMode(PLAYMODE_FF, nullptr, PLAY_STATE_CHANGE);
    EXPECT_FALSE(RingHasSound());
    // Indexes outside the channels change nothing.
    m_pEngine->Select_Channel(HD_MAX_CHANNELS);
    m_pEngine->Set_FullChannel(1, -5);
    EXPECT_EQ(0, m_pEngine->Get_AudioChannel());
    EXPECT_EQ(-1, m_pEngine->Get_FullChannel());
    EXPECT_EQ(0, m_pEngine->Set_DrawCallback(HD_MAX_CHANNELS, nullptr, OnDraw));
    EXPECT_EQ(0, m_pEngine->Set_PlayMode(PLAYMODE_START_POS, nullptr, PLAY_STATE_CHANGE));
}

// A sparse copy of a backup grown to nSize bytes; with bTail its records are
// written once more at the very end of the file, so that its last records are
// real ones (the file then grows by the data start's distance from the 32-byte
// grid, which the records keep). The size of the copied backup goes to
// *pPlainSize.
bool MakeSparseCopy(const std::wstring& source, const std::wstring& path, uint64_t nSize, bool bTail,
                    size_t* pPlainSize)
{
    HANDLE hIn = ::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (hIn == INVALID_HANDLE_VALUE)
        return false;
    std::vector<uint8_t> data(::GetFileSize(hIn, nullptr));
    DWORD dwRead = 0;
    ::ReadFile(hIn, data.data(), static_cast<DWORD>(data.size()), &dwRead, nullptr);
    ::CloseHandle(hIn);
    *pPlainSize = data.size();
    HANDLE hOut = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (hOut == INVALID_HANDLE_VALUE)
        return false;
    DWORD dwWritten = 0;
    bool bDone = ::WriteFile(hOut, data.data(), dwRead, &dwWritten, nullptr) && dwWritten == dwRead;
    LARGE_INTEGER at;
    if (bTail && bDone)
    {
        // The records stay on the 32-byte grid counted from the data start.
        uint32_t nDataStart = 0;
        std::memcpy(&nDataStart, data.data() + offsetof(BK_INFO_V2, DataStart), sizeof(nDataStart));
        const size_t nRecords = data.size() - nDataStart;
        nSize += nDataStart % 32;
        at.QuadPart = static_cast<LONGLONG>(nSize - nRecords);
        bDone = nRecords % 32 == 0 && ::SetFilePointerEx(hOut, at, nullptr, FILE_BEGIN) &&
                ::WriteFile(hOut, data.data() + nDataStart, static_cast<DWORD>(nRecords), &dwWritten, nullptr) &&
                dwWritten == nRecords;
    }
    at.QuadPart = static_cast<LONGLONG>(nSize);
    bDone = bDone && ::SetFilePointerEx(hOut, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(hOut);
    ::CloseHandle(hOut);
    return bDone;
}

std::wstring TempFile(const wchar_t* pszName)
{
    wchar_t szDir[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, szDir);
    return std::wstring(szDir) + pszName;
}

// Paused as soon as it plays: the zeros behind the data are never read.
struct PauseOnPlay
{
    CFrameCtrl* pEngine;
    CRecorder* pRecorder;
    static int OnState(void* pContext, PlayMode nMode, int nKind)
    {
        auto* p = static_cast<PauseOnPlay*>(pContext);
        ::OnState(p->pRecorder, nMode, nKind);
        if (nMode == PLAYMODE_PLAY)
            p->pEngine->Set_PlayMode(PLAYMODE_PAUSE, nullptr, PLAY_STATE_CHANGE);
        return 1;
    }
};

// A sparse copy of a backup grown to 3 GiB: its positions are shown scaled.
TEST_F(HdEngine, AThreeGibibyteBackupShowsItsPositionsScaledDown)
{
    const std::wstring path = TempFile(L"hd_engine_3gib.rmv");
    ASSERT_TRUE(MakeSparseCopy(HdFixture(L"hd_plain.rmv"), path, UINT64_C(3) << 30, false, &m_nPlainSize));
    PauseOnPlay pause {m_pEngine.get(), &m_recorder};
    m_pEngine->Set_StateCallback(&pause, PauseOnPlay::OnState);
    m_pEngine->Open_File(path.c_str());
    const BK_FILE_INFO* pInfo = m_pEngine->Get_FileInfo();
    ASSERT_NE(nullptr, pInfo);
    EXPECT_EQ(LARGE_FILE_RANGE, pInfo->EndPosition);
    EXPECT_EQ(UINT64_C(3) << 30, pInfo->FileSize);
    EXPECT_FLOAT_EQ(3.0f, m_pEngine->Get_PositionScale().fScale);

    {
        std::lock_guard<std::mutex> lock(m_recorder.mutex);
        m_recorder.positions.clear();
    }
    // The data start is taken unscaled: the step shows the first pictures.
    ASSERT_EQ(1, m_pEngine->Seek_Position(pInfo->DataStart, PLAY_STATE_STEP_AT_POS));
    ASSERT_TRUE(WaitForPictures(4, 1));
    ASSERT_TRUE(window_wait::WaitFor(
        [&]
        {
            std::lock_guard<std::mutex> lock(m_recorder.mutex);
            return m_recorder.positions.size() >= 4;
        }));
    {
        std::lock_guard<std::mutex> lock(m_recorder.mutex);
        for (uint64_t nShown : m_recorder.positions)
        {
            EXPECT_GT(nShown, 0u);
            // Every frame read lies in the copied data, a third of it shown.
            EXPECT_LE(nShown, m_nPlainSize / 3 + 1);
        }
    }
    m_pEngine->Shutdown();
    ::DeleteFileW(path.c_str());
}

// End Pos on a 3 GiB backup whose last records are real (20 s of them: the
// key frame the seek looks for lies among them): the window's target, scaled
// up by the engine, reaches the end of the file, and the step there shows
// its last pictures.
TEST_F(HdEngine, EndPosOnALargeBackupShowsItsLastPictures)
{
    const std::wstring path = TempFile(L"hd_engine_end_3gib.rmv");
    const uint64_t nSize = UINT64_C(3) << 30;
    ASSERT_TRUE(MakeSparseCopy(HdFixture(L"hd_long.rmv"), path, nSize, true, &m_nPlainSize));
    PauseOnPlay pause {m_pEngine.get(), &m_recorder};
    m_pEngine->Set_StateCallback(&pause, PauseOnPlay::OnState);
    m_pEngine->Open_File(path.c_str());
    const BK_FILE_INFO* pInfo = m_pEngine->Get_FileInfo();
    ASSERT_NE(nullptr, pInfo);
    ASSERT_TRUE(WaitForState(PLAYMODE_PAUSE));
    m_recorder.ClearPictures();
    {
        std::lock_guard<std::mutex> lock(m_recorder.mutex);
        m_recorder.positions.clear();
    }

    ASSERT_EQ(1, m_pEngine->Seek_Position(static_cast<LONGLONG>(HdGoToTarget(PLAYMODE_END_POS, *pInfo)),
                                          PLAY_STATE_STEP_AT_MARK));
    EXPECT_EQ(PLAYMODE_STEPF, m_recorder.LastState().nMode);
    ASSERT_TRUE(WaitForPictures(2, 1));
    ASSERT_TRUE(window_wait::WaitFor(
        [&]
        {
            std::lock_guard<std::mutex> lock(m_recorder.mutex);
            return !m_recorder.positions.empty();
        }));
    {
        // The records at the end fill the last (plain size / 3) shown bytes.
        std::lock_guard<std::mutex> lock(m_recorder.mutex);
        for (uint64_t nShown : m_recorder.positions)
        {
            EXPECT_GE(nShown, LARGE_FILE_RANGE - m_nPlainSize / 3 - 1);
            EXPECT_LE(nShown, LARGE_FILE_RANGE);
        }
    }
    m_pEngine->Shutdown();
    ::DeleteFileW(path.c_str());
}

// ---- waits into a large hole ----

// The prober's messages are answered on the test's thread; their times show
// how long the window went without answering.
constexpr UINT WM_TEST_PROBE = WM_APP + 9;
std::vector<ULONGLONG>* g_pProbeAnswers = nullptr;

LRESULT CALLBACK ProbeWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_TEST_PROBE)
    {
        if (g_pProbeAnswers)
            g_pProbeAnswers->push_back(::GetTickCount64());
        return 1;
    }
    return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// Another thread sends the test's window one message after another, as a
// second instance or a tile would, for as long as it lives.
class CProber
{
public:
    CProber()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = ProbeWindowProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"HdEngineProbeWindow";
        ::RegisterClassW(&wc);
        m_hWnd = ::CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        g_pProbeAnswers = &m_answers;
        m_thread = std::thread(
            [this]
            {
                while (!m_bStop.load())
                    ::SendMessageW(m_hWnd, WM_TEST_PROBE, 0, 0);
                m_bEnded = true;
            });
    }
    ~CProber()
    {
        m_bStop = true;
        window_wait::WaitFor([this] { return m_bEnded.load(); });
        m_thread.join();
        g_pProbeAnswers = nullptr;
        ::DestroyWindow(m_hWnd);
    }
    // Runs an operation of the engine and returns the longest time within it
    // that the window answered nothing; its whole length goes to *pnLength.
    ULONGLONG LongestSilence(const std::function<void()>& operation, ULONGLONG* pnLength)
    {
        m_answers.clear();
        const ULONGLONG nStart = ::GetTickCount64();
        operation();
        const ULONGLONG nEnd = ::GetTickCount64();
        ULONGLONG nLast = nStart;
        ULONGLONG nLongest = 0;
        for (ULONGLONG nAt : m_answers)
        {
            nLongest = std::max(nLongest, nAt - nLast);
            nLast = nAt;
        }
        *pnLength = nEnd - nStart;
        return std::max(nLongest, nEnd - nLast);
    }

private:
    HWND m_hWnd = nullptr;
    std::vector<ULONGLONG> m_answers;
    std::atomic<bool> m_bStop {false};
    std::atomic<bool> m_bEnded {false};
    std::thread m_thread;
};

std::string LoadAverage()
{
    std::string text;
    if (FILE* pFile = std::fopen("Z:\\proc\\loadavg", "r"))
    {
        char szLine[128] = {};
        if (std::fgets(szLine, sizeof(szLine), pFile))
            text = szLine;
        std::fclose(pFile);
    }
    return text.empty() ? "unknown\n" : text;
}

// A backup followed by a hole of 2.5 GiB: the ReadFile thread scans it
// forward under the turn lock, a seek near its end searches back through it
// for a key frame, and all the while the window goes on answering what other
// threads send it. The bound is the half second, or a quarter of the
// operation when a loaded machine makes the whole slower: before, the window
// answered nothing for the whole scan.
TEST_F(HdEngine, TheWindowAnswersThroughoutSeeksIntoALargeHole)
{
    const std::wstring path = TempFile(L"hd_engine_hole.rmv");
    const uint64_t nHole = UINT64_C(5) << 29;
    WIN32_FILE_ATTRIBUTE_DATA plain = {};
    ASSERT_TRUE(::GetFileAttributesExW(HdFixture(L"hd_plain.rmv").c_str(), GetFileExInfoStandard, &plain));
    ASSERT_TRUE(MakeSparseCopy(HdFixture(L"hd_plain.rmv"), path, plain.nFileSizeLow + nHole, false, &m_nPlainSize));
    // No channel served: the ReadFile thread reads through the records at
    // once and goes on into the hole.
    m_pEngine->Set_ChannelCount(0);
    CDeadlockWatch watch("seeks into a large hole");
    CProber prober;
    m_pEngine->Open_File(path.c_str());
    const BK_FILE_INFO* pInfo = m_pEngine->Get_FileInfo();
    ASSERT_NE(nullptr, pInfo);
    const POSITION_SCALE scale = m_pEngine->Get_PositionScale();
    // The records end where the copied backup ended: a position within the
    // last few kilobytes means the thread is at the last records, and a turn
    // later inside the scan.
    const uint64_t nNearHole = ScalePositionDown(m_nPlainSize - 0x1000, scale);
    // From the start of the data, until the thread has read the records: it
    // then scans the hole for seconds.
    auto PlayIntoTheHole = [&]
    {
        m_pEngine->Set_PlayMode(PLAYMODE_PLAY, nullptr, PLAY_STATE_CHANGE);
        EXPECT_EQ(1, m_pEngine->Seek_Position(pInfo->DataStart, PLAY_STATE_CHANGE));
        {
            std::lock_guard<std::mutex> lock(m_recorder.mutex);
            m_recorder.positions.clear();
        }
        return window_wait::WaitFor(
            [&]
            {
                std::lock_guard<std::mutex> lock(m_recorder.mutex);
                return !m_recorder.positions.empty() && m_recorder.positions.back() >= nNearHole;
            });
    };

    struct Step
    {
        const char* pszWhat;
        std::function<void()> operation;
    };
    const Step steps[] = {
        {"seek while the ReadFile thread scans the hole",
         [&] { EXPECT_EQ(1, m_pEngine->Seek_Position(pInfo->DataStart, PLAY_STATE_CHANGE)); }},
        {"seek to the end of the hole (the key-frame search crosses it)",
         [&]
         {
             const uint64_t nShown = ScalePositionDown(pInfo->FileSize - 0x100000, scale);
             EXPECT_EQ(1, m_pEngine->Seek_Position(static_cast<LONGLONG>(nShown), PLAY_STATE_CHANGE));
         }},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.pszWhat);
        ASSERT_TRUE(PlayIntoTheHole());
        ULONGLONG nLength = 0;
        const ULONGLONG nSilence = prober.LongestSilence(step.operation, &nLength);
        std::printf("[ figure ] %s: longest silence %llu ms in %llu ms; load %s", step.pszWhat, nSilence, nLength,
                    LoadAverage().c_str());
        EXPECT_LT(nSilence, std::max<ULONGLONG>(500, nLength / 4));
    }

    // A stop reaches the thread inside its scan of the hole at the next
    // window it reads.
    ASSERT_TRUE(PlayIntoTheHole());
    const ULONGLONG nStopAsked = ::GetTickCount64();
    EXPECT_TRUE(m_pEngine->Destroy_Thread(500));
    std::printf("[ figure ] stop inside the scan: %llu ms; load %s", ::GetTickCount64() - nStopAsked,
                LoadAverage().c_str());
    m_pEngine->Shutdown();
    ::DeleteFileW(path.c_str());
}

// The open's wait for a ReadFile thread held in a callback (the play bar not
// answering) is bounded like the shutdown's: the open is given up, the
// backup in play stays the thread's, and an open after the thread has ended
// goes through.
TEST_F(HdEngine, AnOpenWhileTheReadFileThreadIsHeldGivesUpAfterItsBound)
{
    struct HELD_POSITION
    {
        HANDLE hEntered;
        HANDLE hRelease;
        std::atomic<bool> bHold {false};
    } held {::CreateEventW(nullptr, TRUE, FALSE, nullptr), ::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    m_pEngine->Open_File(HdFixture(L"hd_long.rmv").c_str());
    ASSERT_TRUE(WaitForPictures(2, 1));
    const uint32_t nPlaying = m_pEngine->Get_DeviceCode();
    m_pEngine->Set_PositionCallback(&held,
                                    [](void* pContext, unsigned, unsigned)
                                    {
                                        auto* p = static_cast<HELD_POSITION*>(pContext);
                                        if (p->bHold.exchange(false))
                                        {
                                            ::SetEvent(p->hEntered);
                                            ::WaitForSingleObject(p->hRelease, INFINITE);
                                        }
                                    });
    held.bHold = true;
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(held.hEntered, window_wait::kWaitLimitMs));
    {
        CDeadlockWatch watch("an open while the ReadFile thread is held");
        COutputCapture output;
        m_pEngine->Open_File(HdFixture(L"hd_exe.exe").c_str());
        EXPECT_TRUE(output.HasDebugLine(L"[ERROR] CFrameCtrl::Destroy_Thread()  ReadFile Thread Close  "));
        EXPECT_TRUE(m_pEngine->Is_ThreadRunning());
        EXPECT_EQ(nPlaying, m_pEngine->Get_DeviceCode());
        EXPECT_EQ(PLAYMODE_PAUSE, m_pEngine->Get_Mode());
    }
    ::SetEvent(held.hRelease);
    m_recorder.ClearPictures();
    m_pEngine->Open_File(HdFixture(L"hd_exe.exe").c_str());
    EXPECT_EQ(3004u, m_pEngine->Get_DeviceCode());
    EXPECT_EQ(PLAYMODE_PLAY, m_pEngine->Get_Mode());
    EXPECT_TRUE(WaitForPictures(2, 1));
    ::CloseHandle(held.hEntered);
    ::CloseHandle(held.hRelease);
}

// ---- steps, pauses and the ends of the data ----

struct LISTED
{
    uint32_t nChannel;
    int nType;
    uint32_t nOffset;
};

// The records of a backup as the reader reads them forward.
std::vector<LISTED> ListRecords(const std::wstring& path)
{
    std::vector<LISTED> records;
    CFileCtrl reader;
    if (!reader.Open_File(path.c_str()) || !reader.Read_Header())
        return records;
    reader.Get_FileInfo(FALSE);
    std::vector<uint8_t> buffer(MAX_FRAME_SIZE);
    FRAME_DESC frame = {};
    frame.pData = buffer.data();
    while (reader.Read_Next(frame) == FILE_READ_OK)
        records.push_back({frame.Channel, frame.FrameType, static_cast<uint32_t>(frame.HeaderOffset)});
    return records;
}

// The channel's next picture after the one at nOffset; -1 when none.
int64_t NextPicture(const std::vector<LISTED>& records, uint32_t nChannel, uint32_t nOffset)
{
    for (const LISTED& r : records)
        if (r.nChannel == nChannel && (r.nType == FRAME_TYPE_I || r.nType == FRAME_TYPE_P) && r.nOffset > nOffset)
            return r.nOffset;
    return -1;
}

// The channel's last key frame before nOffset; -1 when none.
int64_t KeyFrameBefore(const std::vector<LISTED>& records, uint32_t nChannel, uint32_t nOffset)
{
    int64_t nFound = -1;
    for (const LISTED& r : records)
        if (r.nChannel == nChannel && r.nType == FRAME_TYPE_I && r.nOffset < nOffset)
            nFound = r.nOffset;
    return nFound;
}

// The picture a step shows next from the one at nOffset: forward the next
// picture, backward the key frame before (backward modes hand on key frames
// only).
int64_t StepFrom(const std::vector<LISTED>& records, int nMode, uint32_t nChannel, uint32_t nOffset)
{
    return IsBackwardMode(nMode) ? KeyFrameBefore(records, nChannel, nOffset) : NextPicture(records, nChannel, nOffset);
}

// After Play and Pause, each press of Step shows one picture per channel,
// and the one next to the picture on the screen, in either direction.
TEST_F(HdEngine, EachStepAfterAPauseShowsThePictureNextToTheOneOnTheScreen)
{
    const std::wstring path = HdFixture(L"hd_long.rmv");
    const std::vector<LISTED> records = ListRecords(path);
    ASSERT_FALSE(records.empty());
    for (int nStep : {PLAYMODE_STEPF, PLAYMODE_STEPR})
    {
        SCOPED_TRACE(nStep == PLAYMODE_STEPF ? "step" : "step back");
        m_recorder.ClearPictures();
        m_pEngine->Open_File(path.c_str());
        // Past the second key frame of each channel.
        ASSERT_TRUE(WaitForPictures(2, 60));
        m_pEngine->Set_PlayMode(PLAYMODE_PAUSE, nullptr, PLAY_STATE_CHANGE);
        ASSERT_TRUE(WaitForSettled(2));
        uint32_t nShown[2] = {LastShown(0), LastShown(1)};
        m_recorder.ClearPictures();
        for (size_t nPress = 1; nPress <= 2; ++nPress)
        {
            m_pEngine->Set_PlayMode(nStep, nullptr, PLAY_STATE_CHANGE);
            ASSERT_TRUE(WaitForPictures(2, nPress)) << "press " << nPress;
            ASSERT_TRUE(WaitForSettled(2));
            for (uint32_t c = 0; c < 2; ++c)
            {
                const int64_t nExpected = StepFrom(records, nStep, c, nShown[c]);
                ASSERT_NE(-1, nExpected);
                const std::vector<PICTURE_DESC> drawn = m_recorder.Drawn(static_cast<int>(c));
                ASSERT_EQ(nPress, drawn.size()) << "channel " << c << ", press " << nPress;
                EXPECT_EQ(nExpected, static_cast<uint32_t>(drawn.back().HeaderOffset))
                    << "channel " << c << ", press " << nPress << ", from " << nShown[c];
                nShown[c] = static_cast<uint32_t>(drawn.back().HeaderOffset);
            }
        }
    }
}

// Play after a pause goes on from the picture on the screen: the first
// picture is the one after it, whether the pause followed playing or steps
// back (whose pictures are key frames read backward).
TEST_F(HdEngine, PlayAfterAPauseGoesOnFromThePictureOnTheScreen)
{
    const std::wstring path = HdFixture(L"hd_long.rmv");
    const std::vector<LISTED> records = ListRecords(path);
    ASSERT_FALSE(records.empty());
    for (int nStepsBack : {0, 2})
    {
        SCOPED_TRACE(std::to_string(nStepsBack) + " steps back");
        m_recorder.ClearPictures();
        m_pEngine->Open_File(path.c_str());
        ASSERT_TRUE(WaitForPictures(2, 60));
        m_pEngine->Set_PlayMode(PLAYMODE_PAUSE, nullptr, PLAY_STATE_CHANGE);
        ASSERT_TRUE(WaitForSettled(2));
        for (int i = 1; i <= nStepsBack; ++i)
        {
            m_recorder.ClearPictures();
            m_pEngine->Set_PlayMode(PLAYMODE_STEPR, nullptr, PLAY_STATE_CHANGE);
            ASSERT_TRUE(WaitForPictures(2, 1));
            ASSERT_TRUE(WaitForSettled(2));
        }
        if (nStepsBack > 0)
            m_pEngine->Set_PlayMode(PLAYMODE_PAUSE, nullptr, PLAY_STATE_CHANGE);
        const uint32_t nShown[2] = {LastShown(0), LastShown(1)};
        m_recorder.ClearPictures();
        m_pEngine->Set_PlayMode(PLAYMODE_PLAY, nullptr, PLAY_STATE_CHANGE);
        ASSERT_TRUE(WaitForPictures(2, 1));
        m_pEngine->Set_PlayMode(PLAYMODE_PAUSE, nullptr, PLAY_STATE_CHANGE);
        for (uint32_t c = 0; c < 2; ++c)
        {
            const std::vector<PICTURE_DESC> drawn = m_recorder.Drawn(static_cast<int>(c));
            ASSERT_FALSE(drawn.empty());
            EXPECT_EQ(NextPicture(records, c, nShown[c]), static_cast<uint32_t>(drawn.front().HeaderOffset))
                << "channel " << c << " paused at " << nShown[c];
        }
    }
}

// Stepping into the end of the data (or its start) shows one picture per
// step to the last: the end pauses as any pause does, and the pictures still
// in the rings are stepped one by one. Pause pressed between the steps shows
// nothing more.
TEST_F(HdEngine, StepsIntoTheEndsOfTheDataShowOnePictureEach)
{
    const std::wstring path = HdFixture(L"hd_long.rmv");
    const std::vector<LISTED> records = ListRecords(path);
    ASSERT_FALSE(records.empty());
    struct Case
    {
        const char* pszWhat;
        int nStep;
        double fSeekAt; // where the seek before the steps goes, as a part of the file
    };
    const Case cases[] = {
        {"forward into the end", PLAYMODE_STEPF, 0.97},
        {"backward into the start", PLAYMODE_STEPR, 0.3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        m_pEngine->Open_File(path.c_str());
        m_pEngine->Set_PlayMode(PLAYMODE_PAUSE, nullptr, PLAY_STATE_CHANGE);
        const BK_FILE_INFO* pInfo = m_pEngine->Get_FileInfo();
        ASSERT_NE(nullptr, pInfo);
        m_recorder.ClearPictures();
        ASSERT_EQ(1,
                  m_pEngine->Seek_Position(static_cast<LONGLONG>(pInfo->FileSize * c.fSeekAt), PLAY_STATE_STEP_AT_POS));
        ASSERT_TRUE(WaitForPictures(2, 1));
        ASSERT_TRUE(WaitForSettled(2));
        // What each channel has left to show in the direction of the steps.
        size_t nLeft[2] = {};
        for (uint32_t ch = 0; ch < 2; ++ch)
            for (int64_t n = StepFrom(records, c.nStep, ch, LastShown(static_cast<int>(ch))); n != -1;
                 n = StepFrom(records, c.nStep, ch, static_cast<uint32_t>(n)))
                ++nLeft[ch];
        ASSERT_GE(std::min(nLeft[0], nLeft[1]), 2u);
        const size_t nSteps = std::max(nLeft[0], nLeft[1]) + 2;
        for (size_t nPress = 1; nPress <= nSteps; ++nPress)
        {
            m_pEngine->Set_PlayMode(c.nStep, nullptr, PLAY_STATE_CHANGE);
            for (uint32_t ch = 0; ch < 2; ++ch)
            {
                const size_t nWanted = 1 + std::min(nPress, nLeft[ch]);
                ASSERT_TRUE(window_wait::WaitFor([&] { return m_recorder.Pictures(static_cast<int>(ch)) >= nWanted; }))
                    << "channel " << ch << ", step " << nPress;
            }
            m_pEngine->Set_PlayMode(PLAYMODE_PAUSE, nullptr, PLAY_STATE_CHANGE);
            ASSERT_TRUE(WaitForSettled(2));
            for (uint32_t ch = 0; ch < 2; ++ch)
                ASSERT_EQ(1 + std::min(nPress, nLeft[ch]), m_recorder.Pictures(static_cast<int>(ch)))
                    << "channel " << ch << ", step " << nPress;
        }
        EXPECT_EQ(PLAYMODE_PAUSE, m_pEngine->Get_Mode());
    }
}

// Back Play or Step back from the natural end of a backup, whatever follows
// its last whole record, shows the key frame before the picture on the
// screen of each channel.
TEST_F(HdEngine, BackFromTheNaturalEndShowsTheKeyFrameBeforeTheScreen)
{
    const std::wstring source = HdFixture(L"hd_plain.rmv");
    std::vector<uint8_t> data;
    {
        HANDLE hIn = ::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, hIn);
        data.resize(::GetFileSize(hIn, nullptr));
        DWORD dwRead = 0;
        ::ReadFile(hIn, data.data(), static_cast<DWORD>(data.size()), &dwRead, nullptr);
        ::CloseHandle(hIn);
        ASSERT_EQ(data.size(), dwRead);
    }
    struct Tail
    {
        const char* pszWhat;
        size_t nCut;     // bytes taken off the end
        size_t nGarbage; // bytes of garbage put after it
    };
    const Tail tails[] = {
        {"clean end", 0, 0}, {"last record cut short", 100, 0}, {"garbage after the last record", 0, 100}};
    std::vector<std::wstring> paths;
    for (const Tail& t : tails)
    {
        for (int nMode : {PLAYMODE_PLAYR, PLAYMODE_STEPR})
        {
            // A file of its own: the engine keeps the one before open.
            paths.push_back(TempFile((L"hd_engine_tail_" + std::to_wstring(paths.size()) + L".rmv").c_str()));
            const std::wstring& path = paths.back();
            SCOPED_TRACE(std::string(t.pszWhat) + (nMode == PLAYMODE_PLAYR ? ", Back Play" : ", Step back"));
            std::vector<uint8_t> bytes(data.begin(), data.end() - static_cast<ptrdiff_t>(t.nCut));
            bytes.insert(bytes.end(), t.nGarbage, 0x5A);
            {
                HANDLE hOut = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
                ASSERT_NE(INVALID_HANDLE_VALUE, hOut);
                DWORD dwWritten = 0;
                ::WriteFile(hOut, bytes.data(), static_cast<DWORD>(bytes.size()), &dwWritten, nullptr);
                ::CloseHandle(hOut);
            }
            const std::vector<LISTED> records = ListRecords(path);
            ASSERT_FALSE(records.empty());
            m_recorder.ClearPictures();
            m_pEngine->Open_File(path.c_str());
            m_pEngine->Set_PlayMode(PLAYMODE_FF, nullptr, PLAY_STATE_CHANGE);
            ASSERT_TRUE(
                window_wait::WaitFor([&] { return m_pEngine->Is_AtEnd() && m_pEngine->Get_Mode() == PLAYMODE_PAUSE; }));
            // The rings are played out.
            ASSERT_TRUE(window_wait::WaitFor(
                [&]
                {
                    for (int i = 0; i < 4; ++i)
                        if (!m_pEngine->Get_Channel(i)->Is_Idle() || !m_pEngine->Get_Channel(i)->Is_Waiting())
                            return false;
                    return true;
                }));
            uint32_t nShown[4] = {};
            for (int i = 0; i < 4; ++i)
                nShown[i] = LastShown(i);
            m_recorder.ClearPictures();
            m_pEngine->Set_PlayMode(nMode, nullptr, PLAY_STATE_CHANGE);
            ASSERT_TRUE(WaitForPictures(4, 1));
            m_pEngine->Set_PlayMode(PLAYMODE_PAUSE, nullptr, PLAY_STATE_CHANGE);
            for (uint32_t c = 0; c < 4; ++c)
            {
                const std::vector<PICTURE_DESC> drawn = m_recorder.Drawn(static_cast<int>(c));
                ASSERT_FALSE(drawn.empty());
                EXPECT_EQ(KeyFrameBefore(records, c, nShown[c]), static_cast<uint32_t>(drawn.front().HeaderOffset))
                    << "channel " << c << " ended at " << nShown[c];
            }
        }
    }
    m_pEngine->Shutdown();
    for (const std::wstring& path : paths)
        ::DeleteFileW(path.c_str());
}

} // namespace
