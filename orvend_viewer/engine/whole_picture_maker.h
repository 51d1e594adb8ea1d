// Pictures of a paused display made again whole (RedecodePicture) on a
// thread of its own, so that the window's thread answers the view change at
// once and shows the sharp pictures as they come.
//
// Threads: Ask, TakeMade and Stop run on the window's thread; the worker
// makes one picture at a time. What is asked and what is made sit under
// m_lock. Each Ask replaces the work asked before: a picture being made
// then is finished but never handed on, so the window only ever gets
// pictures for its latest view.
#pragma once

#include "afx/cwinthread.h"
#include "orvend_viewer/engine/picture_redecode.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct WHOLE_PICTURE_ASK
{
    int nChannel;
    int64_t nPosition; // the video frame's header offset
};

class CWholePictureMaker
{
public:
    // Called on the worker after each picture made for the latest Ask; it
    // posts to the window, which then calls TakeMade.
    using MADE_FN = std::function<void()>;

    CWholePictureMaker() = default;
    ~CWholePictureMaker();
    CWholePictureMaker(const CWholePictureMaker&) = delete;
    CWholePictureMaker& operator=(const CWholePictureMaker&) = delete;

    // The pictures of these channels of the backup at pszPath, made one after
    // the other, each announced through made. An empty list only cancels.
    // False when the worker could not be started.
    bool Ask(LPCWSTR pszPath, const std::vector<WHOLE_PICTURE_ASK>& asks, MADE_FN made);
    // The pictures made for the latest Ask and not taken yet.
    std::vector<REDECODED_PICTURE> TakeMade();
    // Abort, wake, join (bounded); nothing is announced afterwards.
    void Stop();

private:
    static UINT WorkerProc(LPVOID pParam);
    void Run();

    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_bAbort = false;
    uint32_t m_nSerial = 0; // raised by every Ask
    std::wstring m_strPath;
    std::deque<WHOLE_PICTURE_ASK> m_asks;
    MADE_FN m_made;
    std::vector<REDECODED_PICTURE> m_madePictures;
    CWinThread* m_pThread = nullptr; // the window's thread's
};
