// The data the test command generates into the build folder. VIEWER_TEST_DATA
// names that folder as a host path; under Wine the host's root is drive Z:.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

inline std::string TestDataFile(const std::string& subfolder, const std::string& name)
{
    const char* pszDir = std::getenv("VIEWER_TEST_DATA");
    std::string path = std::string(pszDir ? pszDir : "") + "/" + subfolder + "/" + name;
#ifdef _WIN32
    path = "Z:" + path;
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
}

// The whole file; empty when it cannot be read.
inline std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::vector<uint8_t> data;
    if (FILE* pFile = std::fopen(path.c_str(), "rb"))
    {
        uint8_t chunk[65536];
        size_t nRead;
        while ((nRead = std::fread(chunk, 1, sizeof(chunk), pFile)) > 0)
            data.insert(data.end(), chunk, chunk + nRead);
        std::fclose(pFile);
    }
    return data;
}
