// The high-definition viewer's conversion dialog alone, for the end-to-end
// test that drives it with window_driver: a stand-in main window (titled
// "HD conversion owner", which reports each WM_PLAY_MODE it gets on standard
// output) owns the dialog, which is opened on one backup and run modally
// until its Exit button.
//
//     hd_incoding_host --backup PATH --out FOLDER [--channels N]
//                      [--fail-start INDEX] [--codec FOURCC] [--slow-ms MS]
//                      [--slow-write-ms MS]
//
// --fail-start makes the worker of one channel index fail to start,
// --codec replaces the codec of every worker (one that is not installed),
// --slow-ms holds the reader thread that long after each frame it hands over
// so that a run lasts long enough to be stopped in the middle, and
// --slow-write-ms holds every worker that long after each frame it writes,
// as a slow medium (a USB stick, a network share) would. At its end the host
// prints the frames each channel's worker wrote ("written CHANNEL COUNT").
#include "afx/cwnd.h"
#include "tessaly_hd/avi_export/incoding.h"
#include "tessaly_hd/ui/hd_messages.h"

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <string>

namespace
{

struct OPTIONS
{
    std::wstring backup;
    std::wstring out;
    int nChannels = 4;
    int nFailStart = -1;
    uint32_t nCodec = 0;
    DWORD nSlowMs = 0;
    DWORD nSlowWriteMs = 0;
};

class COwner : public CWnd
{
protected:
    afx_msg LRESULT OnPlayMode(WPARAM wParam, LPARAM)
    {
        std::printf("play_mode %u\n", static_cast<unsigned>(wParam));
        std::fflush(stdout);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COwner, CWnd)
ON_MESSAGE(WM_PLAY_MODE, &COwner::OnPlayMode)
END_MESSAGE_MAP()

class CTestIncoding : public CIncoding
{
public:
    CTestIncoding(CWnd* pParent, int nDeviceCode, const OPTIONS& options)
        : CIncoding(pParent, nDeviceCode, options.nChannels), m_options(options)
    {
    }

protected:
    int StartWorker(int nIndex, const AVI_SETTINGS& settings) override
    {
        if (nIndex == m_options.nFailStart)
            return -1;
        AVI_SETTINGS changed = settings;
        if (m_options.nCodec)
            changed.Codec = m_options.nCodec;
        return CIncoding::StartWorker(nIndex, changed);
    }
    void FrameHanded() override
    {
        if (m_options.nSlowMs)
            ::Sleep(m_options.nSlowMs);
    }
    void OnFrameWritten(int nChannel) override
    {
        if (nChannel >= 0 && nChannel < EXPORT_CHANNEL_BOXES)
            ++m_nWritten[nChannel];
        if (m_options.nSlowWriteMs)
            ::Sleep(m_options.nSlowWriteMs);
    }

public:
    // The frames each channel's worker has written, over every run.
    uint32_t Written(int nChannel) const { return m_nWritten[nChannel].load(); }

private:
    OPTIONS m_options;
    std::atomic<uint32_t> m_nWritten[EXPORT_CHANNEL_BOXES] = {};
};

bool ParseOptions(int argc, wchar_t** argv, OPTIONS& options)
{
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::wstring name = argv[i];
        const wchar_t* pszValue = argv[i + 1];
        if (name == L"--backup")
            options.backup = pszValue;
        else if (name == L"--out")
            options.out = pszValue;
        else if (name == L"--channels")
            options.nChannels = static_cast<int>(std::wcstol(pszValue, nullptr, 10));
        else if (name == L"--fail-start")
            options.nFailStart = static_cast<int>(std::wcstol(pszValue, nullptr, 10));
        else if (name == L"--slow-ms")
            options.nSlowMs = static_cast<DWORD>(std::wcstoul(pszValue, nullptr, 10));
        else if (name == L"--slow-write-ms")
            options.nSlowWriteMs = static_cast<DWORD>(std::wcstoul(pszValue, nullptr, 10));
        else if (name == L"--codec" && std::wcslen(pszValue) == 4)
            options.nCodec = MAKEFOURCC(pszValue[0], pszValue[1], pszValue[2], pszValue[3]);
        else
            return false;
    }
    return !options.backup.empty() && !options.out.empty();
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    OPTIONS options;
    if (!ParseOptions(argc, argv, options))
    {
        std::fprintf(stderr, "usage: hd_incoding_host --backup PATH --out FOLDER [--channels N] "
                             "[--fail-start INDEX] [--codec FOURCC] [--slow-ms MS] [--slow-write-ms MS]\n");
        return 2;
    }
    COwner owner;
    const RECT rect {40, 40, 1000, 700};
    if (!owner.CreateEx(0, nullptr, L"HD conversion owner", WS_POPUP | WS_VISIBLE, rect, nullptr, 0))
        return 3;

    // The device code the main window would pass: the backup's own.
    CFileCtrl probe;
    int nDeviceCode = 0;
    if (probe.Open_File(options.backup.c_str()) && probe.Read_Header())
        nDeviceCode = static_cast<int>(probe.Get_DeviceCode());
    probe.Close_File();

    AVI_SETTINGS settings;
    AviSettingsDefaults(settings);
    ::lstrcpynW(settings.SourcePath, options.backup.c_str(), AVI_PATH_SIZE);
    ::lstrcpynW(settings.OutputPath, options.out.c_str(), AVI_PATH_SIZE);

    CTestIncoding* pDialog = new CTestIncoding(&owner, nDeviceCode, options);
    const int nOpen = pDialog->OpenSource(settings);
    std::printf("open %d\n", nOpen);
    std::fflush(stdout);
    pDialog->DoModal();
    std::printf("resume %llu\n", static_cast<unsigned long long>(pDialog->GetResumePosition()));
    for (int i = 0; i < EXPORT_CHANNEL_BOXES; ++i)
        if (pDialog->Written(i))
            std::printf("written %d %u\n", i + 1, pDialog->Written(i));
    delete pDialog;
    owner.DestroyWindow();
    std::printf("ended\n");
    std::fflush(stdout);
    return 0;
}
