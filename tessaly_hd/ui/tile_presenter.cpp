/*
 * Keeps what both ways of drawing share: the caption, the tile's view and, when asked, copies of
 * drawn frames, all behind m_Lock. ChooseSourceRect and FrameColour run inside a draw that already
 * holds the lock. KeepFrame takes no lock itself, so it too belongs inside a locked draw.
 * ReadBackBuffer locks to read the copy.
 */
#include "tessaly_hd/ui/tile_presenter.h"

#include "tessaly_hd/core/present_rules.h"

#include <algorithm>
#include <iterator>

namespace
{

TILE_RECT ToTile(const RECT& r)
{
    return TILE_RECT {r.left, r.top, r.right, r.bottom};
}

} // namespace

// Null or empty text clears the caption; longer text is cut to fit the buffer with its terminator.
// Always returns true.
bool CTilePresenter::SetCaption(const wchar_t* pszText, PRESENT_COLOUR colour)
{
    CSingleLock lock(m_Lock);
    m_szCaption[0] = L'\0';
    if (pszText && pszText[0] != L'\0')
        ::lstrcpynW(m_szCaption, pszText, static_cast<int>(std::size(m_szCaption)));
    m_CaptionColour = colour;
    return true;
}

TILE_VIEW CTilePresenter::GetView()
{
    CSingleLock lock(m_Lock);
    return m_View;
}

void CTilePresenter::SetView(const TILE_VIEW& view)
{
    CSingleLock lock(m_Lock);
    m_View = view;
}

RECT CTilePresenter::ChooseSourceRect(int nWidth, int nHeight, int nFullWidth, int nFullHeight)
{
    // With zoom off, the source is reset to the whole picture each frame; with zoom on, the stored
    // source is kept unless it is unusable.
    if (!m_View.bZoomEnabled || !m_View.bZoomActive)
    {
        m_View.rcPicture = RECT {0, 0, nWidth, nHeight};
        m_View.rcSource = m_View.rcPicture;
    }
    const RECT source = m_View.rcSource;
    // The -1s that ForgetSource writes have zero width and are rebuilt here. So is the empty
    // rectangle of a picture of size 0: width 0 with a full size of 1920 x 1080 gives (0, 0, 1920,
    // 1080).
    if (IsRectEmpty(ToTile(source)) || source.right - source.left < 1 || source.bottom - source.top < 1)
    {
        const bool bSized = nWidth != 0 && nHeight != 0;
        m_View.rcPicture = RECT {0, 0, bSized ? nWidth : nFullWidth, bSized ? nHeight : nFullHeight};
        m_View.rcSource = m_View.rcPicture;
    }
    return m_View.rcSource;
}

PRESENT_COLOUR CTilePresenter::FrameColour() const
{
    return (m_View.nFlags & RENDER_FLAG_SELECTED) ? SELECTED_FRAME_COLOUR : FRAME_COLOUR;
}

LOGFONTW CTilePresenter::CaptionFont()
{
    LOGFONTW font {};
    HDC hScreen = ::GetDC(nullptr);
    // At 96 dots per inch, MulDiv(9, 96, 72) = 12 gives -12; a negative value asks GDI for
    // character height rather than cell height.
    font.lfHeight = -::MulDiv(9, ::GetDeviceCaps(hScreen, LOGPIXELSY), 72);
    ::ReleaseDC(nullptr, hScreen);
    font.lfWeight = FW_BOLD;
    font.lfCharSet = HANGUL_CHARSET;
    font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    font.lfQuality = ANTIALIASED_QUALITY;
    ::lstrcpynW(font.lfFaceName, L"Arial", LF_FACESIZE);
    return font;
}

void CTilePresenter::KeepFrameCopies(bool bKeep)
{
    CSingleLock lock(m_Lock);
    m_bKeepFrames = bKeep;
    if (!bKeep)
    {
        // Freeing the copy and zeroing its size makes ReadBackBuffer fail until a new frame is
        // kept.
        m_FrameCopy.clear();
        m_nCopyWidth = m_nCopyHeight = 0;
    }
}

void CTilePresenter::KeepFrame(const BYTE* pFirstRow, int nPitch, int nWidth, int nHeight)
{
    if (!m_bKeepFrames || nWidth <= 0 || nHeight <= 0)
        return;
    m_FrameCopy.resize(static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight));
    for (int row = 0; row < nHeight; ++row)
    {
        const uint32_t* pRow = reinterpret_cast<const uint32_t*>(pFirstRow + static_cast<ptrdiff_t>(nPitch) * row);
        uint32_t* pCopy = &m_FrameCopy[static_cast<size_t>(row) * static_cast<size_t>(nWidth)];
        // Source rows lie nPitch bytes apart and are packed width apart in the copy; the top byte
        // of each pixel is masked off, whatever the source holds there.
        for (int x = 0; x < nWidth; ++x)
            pCopy[x] = pRow[x] & 0x00ffffff;
    }
    m_nCopyWidth = nWidth;
    m_nCopyHeight = nHeight;
}

bool CTilePresenter::ReadBackBuffer(int nWidth, int nHeight, std::vector<uint32_t>& pixels)
{
    CSingleLock lock(m_Lock);
    if (nWidth <= 0 || nHeight <= 0 || nWidth > m_nCopyWidth || nHeight > m_nCopyHeight)
        return false;
    pixels.resize(static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight));
    // The copy's rows are m_nCopyWidth apart and the result's nWidth apart: reading 352 x 240 from
    // a 704-wide copy takes the first 352 pixels of each of 240 rows.
    for (int row = 0; row < nHeight; ++row)
        std::copy_n(&m_FrameCopy[static_cast<size_t>(row) * static_cast<size_t>(m_nCopyWidth)], nWidth,
                    &pixels[static_cast<size_t>(row) * static_cast<size_t>(nWidth)]);
    return true;
}
