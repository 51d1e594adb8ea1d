// The video test streams and their reference pictures, made on the host by
// tools/fixtures/video_refs.py: payloads, an index of them, and the host
// ffmpeg's decode as raw yuv420p and BGRA frames.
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
    int nType;  // 1 key frame, 2 other
    int nWidth;
    int nHeight;
};

struct VIDEO_REF
{
    std::vector<VIDEO_REF_FRAME> frames;
    std::vector<uint8_t> payloads;
    std::vector<uint8_t> yuv;   // yuv420p, frame after frame
    std::vector<uint8_t> bgra;  // BGRA, frame after frame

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
    const std::vector<uint8_t> index = ReadWholeFile(base + ".idx");
    const std::string text(index.begin(), index.end());
    size_t nPos = 0;
    while (nPos < text.size()) {
        size_t nEnd = text.find('\n', nPos);
        if (nEnd == std::string::npos)
            nEnd = text.size();
        VIDEO_REF_FRAME f {};
        unsigned long long nOffset = 0;
        if (std::sscanf(text.substr(nPos, nEnd - nPos).c_str(), "%llu %d %d %d %d", &nOffset, &f.nLength, &f.nType,
                        &f.nWidth, &f.nHeight) == 5) {
            f.nOffset = static_cast<size_t>(nOffset);
            ref.frames.push_back(f);
        }
        nPos = nEnd + 1;
    }
    return ref;
}
