// The FFmpeg side of the compressor: one encoder context for one run of
// pictures (compress begin to compress end), the conversion of each input
// bitmap to the encoder's pixel format, and the hold on the data rate.
#pragma once

#include "media/compressor/compressor_formats.h"
#include "media/compressor/compressor_rate.h"

#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// What the caller asked of a run of pictures.
struct COMPRESS_SETTINGS
{
    int nQuality = 7500;           // 0..10000, used when no data rate is set
    uint32_t nBytesPerSecond = 0;  // 0: no data rate
    uint32_t nRate = 25;           // pictures per second = nRate / nScale
    uint32_t nScale = 1;
    int nKeyRate = 0;              // a key picture at least every so many; 0: only when asked
};

class CCompressorEncoder
{
public:
    CCompressorEncoder() = default;
    ~CCompressorEncoder() { End(); }
    CCompressorEncoder(const CCompressorEncoder&) = delete;
    CCompressorEncoder& operator=(const CCompressorEncoder&) = delete;

    bool Begin(COMPRESSOR_KIND nKind, const INPUT_LAYOUT& layout, const COMPRESS_SETTINGS& settings);
    bool Started() const { return m_pContext != nullptr; }
    // Codes one input picture into pOutput (nCapacity bytes). nQuality is
    // the picture's own quality (negative: the run's). Returns the bytes
    // written, or -1; *pbKey tells whether the picture is a key picture.
    int Encode(const void* pBits, bool bKey, int nQuality, uint8_t* pOutput, size_t nCapacity, bool* pbKey);
    void End();

private:
    bool OpenVideo1();
    bool OpenMpeg4();
    bool Convert(const void* pBits);
    // Flattens the picture's least detailed blocks as the budget or quality says.
    void SimplifyBlocks(int nQuality);

    COMPRESSOR_KIND m_nKind = COMPRESSOR_VIDEO1;
    INPUT_LAYOUT m_layout;
    COMPRESS_SETTINGS m_settings;
    AVCodecContext* m_pContext = nullptr;
    AVFrame* m_pFrame = nullptr;
    AVPacket* m_pPacket = nullptr;
    SwsContext* m_pScaler = nullptr;
    int64_t m_nNextPts = 0;
    int m_nSinceKey = 0;  // pictures coded since the last key picture
    CBlockBudget m_budget;
    std::vector<uint32_t> m_vDetail;  // per block of the picture being coded
    size_t m_nFlattened = 0;
};
