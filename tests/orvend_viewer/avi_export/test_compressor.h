// A video compressor installed into the test process only, which records
// what the AVI writer's codec stream asks of it. It either emits a small
// frame of fixed size for every picture, copies the picture through as an
// uncompressed one, or refuses every picture format.
#pragma once

#include "afx/afx_windows.h"

#include <vfw.h>

#include <vector>

namespace test_compressor
{

constexpr DWORD kFourcc = MAKEFOURCC('t', 's', 't', 'c');

enum class MODE
{
    SMALL_FRAMES,
    COPY_INPUT,
    REFUSE_FORMAT,
};

// One ICM_COMPRESS call: the frame size the stream asks for (its data rate
// spread over the frames), the quality and the ICCOMPRESS_* flags.
struct COMPRESS_CALL
{
    DWORD nFrameSize;
    DWORD nQuality;
    DWORD nFlags;
};

struct CALL_LOG
{
    std::vector<COMPRESS_CALL> compressCalls;
    // ICM_COMPRESS_FRAMES_INFO, when the stream sends it.
    bool bFramesInfo = false;
    ICCOMPRESSFRAMES framesInfo {};
};

// Installed for its lifetime; one at a time.
class CInstalled
{
public:
    explicit CInstalled(MODE mode, DWORD nSmallFrameBytes = 64);
    ~CInstalled();

    CInstalled(const CInstalled&) = delete;
    CInstalled& operator=(const CInstalled&) = delete;

    bool IsInstalled() const { return m_bInstalled; }
    const CALL_LOG& Log() const;

private:
    bool m_bInstalled;
};

} // namespace test_compressor
