// MS Video 1 coded in horizontal strips at once, one FFmpeg encoder and one
// thread each. FFmpeg's encoder fits every 4x4 block's colours by search and
// takes one core; the format codes its blocks one after another from the
// bottom block row up, so the strips' codes laid one after another, bottom
// strip first and only the last end code kept, are the whole picture's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class CVideo1Strips
{
public:
    CVideo1Strips() = default;
    ~CVideo1Strips() { Close(); }
    CVideo1Strips(const CVideo1Strips&) = delete;
    CVideo1Strips& operator=(const CVideo1Strips&) = delete;

    // nStrips is cut down so that every strip has at least kMinBlockRows.
    bool Open(int nWidth, int nHeight, int nRate, int nScale, int nStrips);
    // Codes the RGB 5:5:5 picture (top row first); returns the bytes written
    // or -1. *pbKey: every block was coded without reference to the last
    // picture.
    int Encode(const AVFrame* pPicture, bool bKey, uint8_t* pOutput, size_t nCapacity, bool* pbKey);
    void Close();

    // The strips worth the cores a machine has: the coding threads of several
    // exports share them.
    static int StripsForThisMachine();

private:
    // Fewer block rows a strip than this cost more in thread start-up than
    // the strip's coding saves.
    static constexpr int kMinBlockRows = 8;
    static constexpr int kMaxStrips = 4;

    struct Strip
    {
        AVCodecContext* pContext = nullptr;
        AVFrame* pFrame = nullptr; // the strip's rows of the picture
        AVPacket* pPacket = nullptr;
        int nFirstRow = 0;
        bool bOk = false;
    };
    static void EncodeStrip(Strip& strip, const AVFrame* pPicture, bool bKey);

    std::vector<Strip> m_vStrips;
};
