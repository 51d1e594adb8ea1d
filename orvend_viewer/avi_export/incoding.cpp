#include "orvend_viewer/avi_export/incoding.h"

#include "orvend_viewer/avi_export/avi_writer.h"
#include "orvend_viewer/avi_export/export_canvas.h"
#include "orvend_viewer/avi_export/export_logic.h"
#include "orvend_viewer/engine/frame_ctrl.h"
#include "orvend_viewer/engine/frame_decode.h"
#include "orvend_viewer/res/resource.h"
#include "shared/core/recorder_time.h"
#include "shared/window/dialog_frame.h"
#include "shared/window/local_time.h"
#include "shared/window/output_folders.h"
#include "shared/window/progress_list.h"

#include <mmsystem.h>

#include <ctime>
#include <new>
#include <string>

// The working records of one run: one frame buffer and one pixel buffer serve
// every channel and file.
struct EXPORT_RUN
{
    FRAME_INFO frame {};
    PICTURE_INFO picture {};
    std::unique_ptr<uint8_t[]> pFrameBuffer;
    std::unique_ptr<uint8_t[]> pPixels;
    std::wstring strDocuments; // empty: the files go to the current folder
    std::wstring strBaseName;
    RECORDER_TIME startFields {}; // the run's start moment, local time
    int nBitRate = 0;
};

namespace
{

constexpr int kChannelBoxes = 16;
constexpr DWORD kCodecMsVideo1 = MAKEFOURCC('M', 'S', 'V', 'C');

const wchar_t kStartLine[] = L"--------- START PROGRESS --------";
const wchar_t kEndLine[] = L"----------- END PROGRESS ----------";

// How many pixel rows a "0" of the font inks: the height its glyphs really
// have, whatever the font's metrics say.
int InkRowsOfDigit(HFONT hFont, int nHeight)
{
    const int nSide = nHeight * 2;
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = nSide;
    info.bmiHeader.biHeight = -nSide;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pBits = nullptr;
    const HBITMAP hBitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
    const HDC hDC = ::CreateCompatibleDC(nullptr);
    int nRows = 0;
    if (hBitmap && hDC && pBits)
    {
        const HGDIOBJ hOldBitmap = ::SelectObject(hDC, hBitmap);
        const HGDIOBJ hOldFont = ::SelectObject(hDC, hFont);
        const RECT rc = {0, 0, nSide, nSide};
        ::FillRect(hDC, &rc, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ::SetBkMode(hDC, TRANSPARENT);
        ::SetTextColor(hDC, RGB(0, 0, 0));
        ::TextOutW(hDC, 2, 2, L"0", 1);
        ::GdiFlush();
        const uint32_t* pPixels = static_cast<const uint32_t*>(pBits);
        for (int y = 0; y < nSide; ++y)
        {
            for (int x = 0; x < nSide; ++x)
            {
                if ((pPixels[y * nSide + x] & 0xFFFFFF) != 0xFFFFFF)
                {
                    ++nRows;
                    break;
                }
            }
        }
        ::SelectObject(hDC, hOldFont);
        ::SelectObject(hDC, hOldBitmap);
    }
    if (hDC)
        ::DeleteDC(hDC);
    if (hBitmap)
        ::DeleteObject(hBitmap);
    return nRows;
}

// The caption's bold sans serif, nHeight pixels high. Wine's "MS Sans Serif"
// is made of bitmaps of a few sizes: asked for the 40 pixels of a full-HD
// caption it answers with 40-pixel metrics and spacing, but draws glyphs of
// its largest bitmap, about a third as high, and the stamp is hard to read
// on such a frame. A face whose digits fall that short gives way to Tahoma,
// a scalable sans serif that both Windows and Wine have.
void CreateCaptionFont(CFont& font, int nHeight)
{
    static const wchar_t* const kFaces[] = {L"MS Sans Serif", L"Tahoma"};
    for (const wchar_t* pszFace : kFaces)
    {
        font.DeleteObject();
        if (!font.CreateFont(nHeight, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, pszFace))
            continue;
        // A digit inks over half the height asked for in any face that scales.
        if (InkRowsOfDigit(font, nHeight) >= nHeight / 2)
            return;
    }
}

// The picture record takes what the decoder and the writer read from the frame.
void CopyFrameFields(const FRAME_INFO& frame, PICTURE_INFO& picture)
{
    picture.nFrameType = frame.nFrameType;
    picture.nTime = frame.nTime;
    picture.bFilled = frame.bFilled;
    picture.nPosition = frame.nHeaderOffset;
    picture.fFramesPerSecond = frame.fFramesPerSecond;
}

// Holds a flag set for the life of a scope, whichever way the scope is left.
class CFlagScope
{
public:
    explicit CFlagScope(bool& bFlag) : m_bFlag(bFlag) { m_bFlag = true; }
    ~CFlagScope() { m_bFlag = false; }

    CFlagScope(const CFlagScope&) = delete;
    CFlagScope& operator=(const CFlagScope&) = delete;

private:
    bool& m_bFlag;
};

} // namespace

BEGIN_MESSAGE_MAP(CIncoding, CDialog)
ON_BN_CLICKED(IDC_BTN_START, &CIncoding::OnStart)
ON_BN_CLICKED(IDC_BTN_SELECT_ALL, &CIncoding::OnSelectAll)
ON_BN_CLICKED(IDC_BTN_SELECT_NO, &CIncoding::OnSelectNo)
ON_BN_CLICKED(IDOK, &CIncoding::OnEnd)
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CIncoding::CIncoding(const CString& strBackupPath, uint64_t nStartOffset, uint64_t nEndOffset)
    : CDialog(IDD_MAKE_AVI, nullptr), m_strBackupPath(strBackupPath), m_nStartOffset(nStartOffset),
      m_nEndOffset(nEndOffset), m_nCodec(kCodecMsVideo1)
{
    m_brBlack.CreateSolidBrush(RGB(0, 0, 0));
}

CIncoding::~CIncoding()
{
    ReleaseSource();
}

void CIncoding::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
    DDX_Control(pDX, IDC_STATIC_PREVIEW, m_stPreview);
    DDX_Control(pDX, IDC_STATIC_PERCENT, m_stPercent);
    DDX_Control(pDX, IDC_LIST_PROGRESS, m_listProgress);
    DDX_Control(pDX, IDC_COMBO_BITRATE, m_comboBitRate);
}

BOOL CIncoding::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int i = 0; i < BIT_RATE_COUNT; ++i)
        m_comboBitRate.InsertString(i, BitRateText(i));
    m_comboBitRate.SetCurSel(0);
    return TRUE;
}

void CIncoding::AddMessage(const CString& strText)
{
    AppendProgressLine(m_listProgress, strText, m_nWidestLine);
}

void CIncoding::ChannelMessage(int nChannel, const wchar_t* pszText)
{
    CString strLine;
    strLine.Format(L"CH%02d: %s", nChannel + 1, pszText);
    AddMessage(strLine);
}

bool CIncoding::OpenSource()
{
    std::unique_ptr<CFrameCtrl> pReader(new (std::nothrow) CFrameCtrl(m_strBackupPath));
    if (!pReader)
        return false;
    // The main window read this backup a moment ago, but it may have gone
    // or changed since: a reader that cannot find its frames exports nothing.
    if (!pReader->Open())
    {
        AddMessage(L"open fail: " + m_strBackupPath);
        return false;
    }
    m_nDeviceType = pReader->m_nDeviceType;
    std::unique_ptr<CFrameDecode> pDecode(new (std::nothrow) CFrameDecode(m_nDeviceType));
    if (!pDecode)
        return false;
    const EXPORT_SIZE decoder = ExportDecoderSize(m_nDeviceType);
    // The capacity is the run's pixel buffer, which holds the largest
    // picture: a type opened for a smaller size still hands on its pictures.
    pDecode->Init(decoder.nWidth, decoder.nHeight, EXPORT_PIXEL_BUFFER_SIZE);
    if (pReader->Seek(static_cast<LONGLONG>(m_nStartOffset), CFile::begin) == CFile::SEEK_FAILED)
    {
        AddMessage(L"open fail: the start lies outside the backup");
        return false;
    }
    if (!m_fontCaption[0].GetSafeHandle())
    {
        const int32_t kHeights[2] = {CAPTION_FONT_SMALL, CAPTION_FONT_LARGE};
        for (int i = 0; i < 2; ++i)
            CreateCaptionFont(m_fontCaption[i], kHeights[i]);
    }
    m_pFrameCtrl = std::move(pReader);
    m_pFrameDecode = std::move(pDecode);
    return true;
}

void CIncoding::ReleaseSource()
{
    m_pFrameDecode.reset();
    m_pFrameCtrl.reset();
}

void CIncoding::EnableChoices(BOOL bEnable)
{
    for (int i = 0; i < kChannelBoxes; ++i)
        if (CWnd* pBox = GetDlgItem(IDC_CHK_CHANNEL_FIRST + i))
            pBox->EnableWindow(bEnable);
    if (CWnd* pButton = GetDlgItem(IDC_BTN_SELECT_ALL))
        pButton->EnableWindow(bEnable);
    if (CWnd* pButton = GetDlgItem(IDC_BTN_SELECT_NO))
        pButton->EnableWindow(bEnable);
}

void CIncoding::OnStart()
{
    if (m_bRunning)
        return;
    m_bRunning = 1;
    const CFlagScope inStart(m_bInStart);
    if (!OpenSource())
    {
        ReleaseSource();
        m_bRunning = 0;
        NotifyRunEnd();
        return;
    }

    int choices[kChannelBoxes] = {};
    bool bAny = false;
    for (int i = 0; i < kChannelBoxes; ++i)
    {
        choices[i] =
            static_cast<int>(::SendDlgItemMessageW(GetSafeHwnd(), IDC_CHK_CHANNEL_FIRST + i, BM_GETCHECK, 0, 0));
        bAny = bAny || choices[i] == BST_CHECKED;
    }
    EnableChoices(FALSE);
    if (!bAny)
    {
        ReleaseSource();
        m_bRunning = 0;
        EnableChoices(TRUE);
        NotifyRunEnd();
        return;
    }

    EXPORT_RUN run;
    if (m_strOutputFolder.IsEmpty())
        GetDocumentsFolder(GetSafeHwnd(), run.strDocuments);
    if (!LocalTimeFields(static_cast<int64_t>(::time(nullptr)), run.startFields))
        run.startFields = RECORDER_TIME {};
    run.strBaseName = ExportBaseName(m_pFrameCtrl->GetFileName().GetString());
    run.nBitRate = m_comboBitRate.GetCurSel();
    if (run.nBitRate < 0)
        run.nBitRate = 0;
    run.pFrameBuffer.reset(new (std::nothrow) uint8_t[FRAME_BUFFER_SIZE]);
    run.pPixels.reset(new (std::nothrow) uint8_t[EXPORT_PIXEL_BUFFER_SIZE]);
    m_listProgress.ResetContent();
    m_nWidestLine = 0;
    AddMessage(kStartLine);
    if (!run.pFrameBuffer || !run.pPixels)
    {
        AddMessage(L"Memory alloc fail");
    }
    else
    {
        run.frame.pBuffer = run.pFrameBuffer.get();
        InitPictureInfo(run.picture);
        run.picture.pPixels = run.pPixels.get();
        for (int i = 0; i < kChannelBoxes && m_bRunning; ++i)
        {
            if (choices[i] == BST_CHECKED && !ExportChannel(run, i))
                break;
        }
    }

    AddMessage(kEndLine);
    ReleaseSource();
    m_bRunning = 0;
    EnableChoices(TRUE);
    NotifyRunEnd();
    if (m_bQuitSeen)
    {
        m_bQuitSeen = false;
        ::PostQuitMessage(m_nQuitCode);
    }
}

void CIncoding::NotifyRunEnd()
{
    if (m_hNotify && m_nNotifyMessage != 0)
        ::PostMessageW(m_hNotify, m_nNotifyMessage, 0, 0);
}

bool CIncoding::ExportChannel(EXPORT_RUN& run, int nChannel)
{
    m_pFrameCtrl->Seek(static_cast<LONGLONG>(m_nStartOffset), CFile::begin);
    for (int nPart = 0;; ++nPart)
    {
        switch (ExportFile(run, nChannel, nPart))
        {
        case PART_END_SPLIT:
            if (!m_bRunning)
                return false;
            continue;
        case PART_END_STOPPED:
            return false;
        case PART_END_RANGE:
        case PART_END_CHANNEL:
            return m_bRunning != 0;
        }
    }
}

CIncoding::PART_END CIncoding::ExportFile(EXPORT_RUN& run, int nChannel, int nPart)
{
    std::wstring strFolder;
    if (!m_strOutputFolder.IsEmpty())
    {
        strFolder = m_strOutputFolder.GetString();
    }
    else if (!run.strDocuments.empty())
    {
        strFolder = CreateCmsFolder(run.strDocuments, L"Mpg");
    }
    const std::wstring strPath = ExportFileName(strFolder, run.strBaseName, nChannel + 1, run.startFields, nPart);
    AddMessage(L"");
    if (strPath.empty())
    {
        ChannelMessage(nChannel, L"output folder path too long");
        return PART_END_CHANNEL;
    }

    FRAME_INFO& frame = run.frame;
    PICTURE_INFO& picture = run.picture;
    // A channel with no key frame left would give a file of nothing but the
    // previous channel's last record: the channel ends here. The search ends
    // with the range, and the windows keep answering while it runs.
    const auto keepAnswering = [this]
    {
        DrainMessages();
        return m_bRunning != 0;
    };
    const int nKeyFrame = m_pFrameCtrl->ReadNextChannelKeyFrame(frame, nChannel, m_nEndOffset, keepAnswering);
    if (nKeyFrame != FRAME_READ_OK)
    {
        if (!m_bRunning)
            return PART_END_STOPPED;
        ChannelMessage(nChannel, nPart == 0 ? L"no key frame in the range" : L"no key frame after the split");
        return PART_END_CHANNEL;
    }
    frame.bFilled = 1;
    CopyFrameFields(frame, picture);

    std::unique_ptr<CAviWriter> pWriter(new (std::nothrow) CAviWriter(
        strPath.c_str(), m_nCodec, ExportFramesPerSecond(frame.fFramesPerSecond), run.nBitRate));
    if (!pWriter)
    {
        ChannelMessage(nChannel, L"Memory alloc fail");
        m_bRunning = 0;
        return PART_END_STOPPED;
    }
    pWriter->SetPartSizeLimit(m_nPartSizeLimit);

    // The key frame only starts the decoder: the file begins with the frame after it.
    picture.nWidth = 0;
    picture.nHeight = 0;
    m_pFrameDecode->Decode(frame.pBuffer, frame.nPayloadLength, frame.nChannel, picture);
    const EXPORT_CANVAS layout = ExportCanvas(m_nDeviceType, picture.nWidth, picture.nHeight);
    if (!layout.bDrawn)
    {
        ChannelMessage(nChannel, L"no picture to lay out");
        return PART_END_CHANNEL;
    }
    CExportCanvas canvas(m_stPreview.GetSafeHwnd(), layout.canvas);
    if (!canvas.IsReady())
    {
        ChannelMessage(nChannel, L"no canvas bitmap");
        return PART_END_CHANNEL;
    }
    canvas.SelectFont(m_fontCaption[ExportCaptionFontHeight(picture.nWidth) == CAPTION_FONT_LARGE ? 1 : 0]);
    m_progress.SetRange(0, 100);
    std::wstring strCaption;
    uint64_t nPosition = m_pFrameCtrl->GetPosition();

    while (m_nEndOffset > nPosition && m_bRunning)
    {
        // The end of the data, or a record that cannot be read: going on
        // would write the last record again and again without moving.
        const int nRead = m_pFrameCtrl->ReadNextChannelFrame(frame, nChannel);
        if (nRead != FRAME_READ_OK)
        {
            ChannelMessage(nChannel, nRead == FRAME_READ_END ? L"end of data" : L"read fail");
            return PART_END_CHANNEL;
        }
        frame.bFilled = 1;
        CopyFrameFields(frame, picture);
        m_pFrameDecode->Decode(frame.pBuffer, frame.nPayloadLength, frame.nChannel, picture);
        canvas.Draw(picture, layout);
        // A frame without a time keeps the caption of the one before it.
        if (frame.nTime != 0)
        {
            RECORDER_TIME fields {};
            SecondsToDateTime(frame.nTime, fields);
            strCaption = ExportCaption(frame.nChannel, fields);
        }
        if (layout.bCaption)
            canvas.Caption(strCaption);
        canvas.ShowPreview(layout.preview);

        const HRESULT hr = pWriter->AddFrame(canvas.Bitmap(), frame.nTime);
        nPosition = m_pFrameCtrl->GetPosition();
        ShowProgress(nPosition);
        if (hr == AVI_SIZE_LIMIT_REACHED)
        {
            DrainMessages();
            return PART_END_SPLIT;
        }
        if (FAILED(hr))
        {
            // The writer refuses every later frame once it has failed.
            ChannelMessage(nChannel, pWriter->GetLastErrorText());
            return PART_END_CHANNEL;
        }
        DrainMessages();
    }
    return m_bRunning ? PART_END_RANGE : PART_END_STOPPED;
}

void CIncoding::ShowProgress(uint64_t nPosition)
{
    const uint32_t nPercent = ExportPercent(nPosition, m_nStartOffset, m_nEndOffset);
    CString strPercent;
    strPercent.Format(L"%u%%", nPercent);
    m_stPercent.SetWindowText(strPercent);
    m_progress.SetPos(static_cast<int>(nPercent > 100 ? 100 : nPercent));
}

void CIncoding::DrainMessages()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        if (msg.message == WM_QUIT)
        {
            // The program is ending: the run stops, and the quit goes back
            // to the program's loop once Start has returned.
            m_bQuitSeen = true;
            m_nQuitCode = static_cast<int>(msg.wParam);
            m_bRunning = 0;
            return;
        }
        if ((msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) ||
            (msg.message == WM_SYSCOMMAND && (msg.wParam & 0xFFF0) == SC_CLOSE))
            m_bRunning = 0;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

void CIncoding::OnSelectAll()
{
    if (m_bInStart)
        return;
    for (int i = 0; i < kChannelBoxes; ++i)
        ::SendDlgItemMessageW(GetSafeHwnd(), IDC_CHK_CHANNEL_FIRST + i, BM_SETCHECK, BST_CHECKED, 0);
}

void CIncoding::OnSelectNo()
{
    if (m_bInStart)
        return;
    for (int i = 0; i < kChannelBoxes; ++i)
        ::SendDlgItemMessageW(GetSafeHwnd(), IDC_CHK_CHANNEL_FIRST + i, BM_SETCHECK, BST_UNCHECKED, 0);
}

void CIncoding::OnEnd()
{
    // A run in hand stops after its frame; the dialog is hidden, and the
    // main window deletes it once no run is on the stack.
    m_bRunning = 0;
    CDialog::OnOK();
}

BOOL CIncoding::OnEraseBkgnd(CDC* pDC)
{
    return EraseBackgroundBlack(*this, pDC);
}

// The four owner-drawn buttons get their face here: their colour request
// comes with the paint DC just before they would be drawn.
HBRUSH CIncoding::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    SetWhiteOnBlack(pDC);
    struct FACE
    {
        int nId;
        int x;
        const wchar_t* pszText;
    };
    static const FACE kFaces[] = {
        {IDOK, 28, L"END"},
        {IDC_BTN_SELECT_ALL, 15, L"Select All"},
        {IDC_BTN_SELECT_NO, 15, L"Select No"},
        {IDC_BTN_START, 23, L"START"},
    };
    const int nID = pWnd != nullptr && pWnd != this ? pWnd->GetDlgCtrlID() : 0;
    for (const FACE& face : kFaces)
    {
        if (face.nId != nID)
            continue;
        PaintButtonFace(pDC, *pWnd, face.pszText, CPoint(face.x, 5));
    }
    return m_brBlack;
}
