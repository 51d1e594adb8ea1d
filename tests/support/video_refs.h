// The video test streams and their reference pictures, made on the host by
// tools/fixtures/video_refs.py: payloads, an index of them, and the host
// ffmpeg's decode as raw yuv420p, BGRA and YUYV 4:2:2 frames.
#pragma once

#include "tests/support/test_data.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

struct VIDEO_REF_FRAME
{
    size_t nOffset;
    int nLength;
    int nType; // 1 key frame, 2 other
    int nWidth;
    int nHeight;
};

struct VIDEO_REF
{
    std::vector<VIDEO_REF_FRAME> frames;
    std::vector<uint8_t> payloads;
    std::vector<uint8_t> yuv;  // yuv420p, frame after frame
    std::vector<uint8_t> bgra; // BGRA, frame after frame
    std::vector<uint8_t> yuyv; // YUYV 4:2:2, frame after frame

    // A frame's payload behind a zeroed 32-byte frame header, as a reader hands it on.
    std::vector<uint8_t> Record(size_t nFrame, size_t nHeaderSize = 32) const
    {
        const VIDEO_REF_FRAME& f = frames[nFrame];
        std::vector<uint8_t> record(nHeaderSize + f.nLength);
        std::copy(payloads.begin() + f.nOffset, payloads.begin() + f.nOffset + f.nLength, record.begin() + nHeaderSize);
        return record;
    }

    size_t YuvOffset(size_t nFrame) const
    {
        size_t nOffset = 0;
        for (size_t i = 0; i < nFrame; ++i)
            nOffset += static_cast<size_t>(frames[i].nWidth) * frames[i].nHeight * 3 / 2;
        return nOffset;
    }

    size_t YuyvOffset(size_t nFrame) const
    {
        size_t nOffset = 0;
        for (size_t i = 0; i < nFrame; ++i)
            nOffset += static_cast<size_t>(frames[i].nWidth) * frames[i].nHeight * 2;
        return nOffset;
    }

    size_t BgraOffset(size_t nFrame) const
    {
        size_t nOffset = 0;
        for (size_t i = 0; i < nFrame; ++i)
            nOffset += static_cast<size_t>(frames[i].nWidth) * frames[i].nHeight * 4;
        return nOffset;
    }
};

// Loads a case by name; empty frames when it is missing.
inline VIDEO_REF LoadVideoRef(const std::string& name)
{
    const std::string base = TestDataFile("video_refs", name);
    VIDEO_REF ref;
    ref.payloads = ReadWholeFile(base + ".bin");
    ref.yuv = ReadWholeFile(base + ".yuv");
    ref.bgra = ReadWholeFile(base + ".bgra");
    ref.yuyv = ReadWholeFile(base + ".yuyv");
    const std::vector<uint8_t> index = ReadWholeFile(base + ".idx");
    const std::string text(index.begin(), index.end());
    size_t nPos = 0;
    while (nPos < text.size())
    {
        size_t nEnd = text.find('\n', nPos);
        if (nEnd == std::string::npos)
            nEnd = text.size();
        VIDEO_REF_FRAME f {};
        unsigned long long nOffset = 0;
        if (std::sscanf(text.substr(nPos, nEnd - nPos).c_str(), "%llu %d %d %d %d", &nOffset, &f.nLength, &f.nType,
                        &f.nWidth, &f.nHeight) == 5)
        {
            f.nOffset = static_cast<size_t>(nOffset);
            ref.frames.push_back(f);
        }
        nPos = nEnd + 1;
    }
    return ref;
}

// An extra reference of a case: the host ffmpeg's scale of its decode to
// nWidth x nHeight as YUYV 4:2:2, frame after frame; empty when missing.
inline std::vector<uint8_t> LoadScaledYuyvRef(const std::string& name, int nWidth, int nHeight)
{
    return ReadWholeFile(
        TestDataFile("video_refs", name + ".yuyv_" + std::to_string(nWidth) + "x" + std::to_string(nHeight)));
}
