// What the export tests need around the files they write: a work folder of
// the test data folder, pictures to hand in, and the host's ffprobe and
// ffmpeg reading the files back (video places, audio bytes, frame rate, a
// decoded picture).
#pragma once

#include "tests/support/host_tools.h"
#include "tests/support/test_data.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace avi_test_files
{

inline host_tools::WORK_FOLDER& Folder()
{
    static host_tools::WORK_FOLDER s_folder = host_tools::MakeWorkFolder("hd_avi_export");
    return s_folder;
}

inline std::string HostPath(const std::string& name)
{
    return Folder().hostPath + "/" + name;
}

inline std::wstring WindowsPath(const std::string& name)
{
    return Folder().windowsPath + L"\\" + host_tools::Widen(name);
}

// The path of a file of the folder, removed first.
inline std::wstring FreshPath(const std::string& name)
{
    const std::wstring path = WindowsPath(name);
    ::DeleteFileW(path.c_str());
    return path;
}

inline bool Exists(const std::string& name)
{
    return ::GetFileAttributesW(WindowsPath(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline std::vector<uint8_t> ReadBytes(const std::wstring& path)
{
    // The test data folder's paths are plain ASCII.
    return ReadWholeFile(std::string(path.begin(), path.end()));
}

// A top-down BGRA picture of one colour (0xAARRGGBB as a little-endian
// pixel), its last row in another.
inline std::vector<uint8_t> Picture(int nWidth, int nHeight, uint32_t nColour, uint32_t nLastRow)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(nWidth) * nHeight * 4);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
        {
            const uint32_t nPixel = y == nHeight - 1 ? nLastRow : nColour;
            uint8_t* p = &pixels[(static_cast<size_t>(y) * nWidth + x) * 4];
            p[0] = static_cast<uint8_t>(nPixel);
            p[1] = static_cast<uint8_t>(nPixel >> 8);
            p[2] = static_cast<uint8_t>(nPixel >> 16);
            p[3] = 0;
        }
    return pixels;
}

// The video packets' stream places; empty (and bOk false) when ffprobe failed.
inline std::vector<int64_t> VideoPlaces(const std::string& name, bool* pOk = nullptr)
{
    const host_tools::COMMAND_RESULT probe = host_tools::ProbePacketPlaces(Folder(), name);
    if (pOk)
        *pOk = probe.bSucceeded;
    return host_tools::ToNumbers(probe.lines);
}

inline std::string VideoRate(const std::string& name)
{
    const host_tools::COMMAND_RESULT probe = host_tools::RunOnHostLines(
        Folder(),
        "ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 '" + HostPath(name) + "'");
    return probe.bSucceeded && probe.lines.size() == 1 ? probe.lines[0] : std::string("?");
}

// The streams' kinds ("video", "audio") in file order.
inline std::vector<std::string> StreamKinds(const std::string& name)
{
    return host_tools::RunOnHostLines(Folder(), "ffprobe -v error -show_entries stream=codec_type -of csv=p=0 '" +
                                                    HostPath(name) + "'")
        .lines;
}

// Bytes of 16-bit PCM the file's audio stream decodes to; -1 without one.
inline int64_t AudioBytes(const std::string& name)
{
    const std::string raw = HostPath(name + ".s16");
    const host_tools::COMMAND_RESULT result =
        host_tools::RunOnHostLines(Folder(), "ffmpeg -v error -y -i '" + HostPath(name) + "' -map 0:a:0 -f s16le '" +
                                                 raw + "' && stat -c %s '" + raw + "' && rm -f '" + raw + "'");
    if (!result.bSucceeded || result.lines.empty())
        return -1;
    return std::strtoll(result.lines.back().c_str(), nullptr, 10);
}

// The file's first picture as top-down BGRA; empty when it cannot be decoded.
inline std::vector<uint8_t> FirstPicture(const std::string& name)
{
    const std::string raw = name + ".bgra";
    const host_tools::COMMAND_RESULT result =
        host_tools::RunOnHostLines(Folder(), "ffmpeg -v error -y -i '" + HostPath(name) +
                                                 "' -frames:v 1 -f rawvideo -pix_fmt bgra '" + HostPath(raw) + "'");
    if (!result.bSucceeded)
        return {};
    std::vector<uint8_t> pixels = ReadBytes(WindowsPath(raw));
    ::DeleteFileW(WindowsPath(raw).c_str());
    return pixels;
}

} // namespace avi_test_files
