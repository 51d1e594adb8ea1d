// The program's version block, linked here with the program's resources: the
// main window's title bar shows its fixed version as "v2.0.1.0".
#include "afx/afx_module.h"
#include "shared/window/file_version.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(HdVersion, TheFixedVersionIsTheOneTheTitleShows)
{
    const CString path = AfxGetModuleFileName();
    uint32_t nMS = 0;
    uint32_t nLS = 0;
    ASSERT_TRUE(GetFixedFileVersion(path, nMS, nLS));
    EXPECT_EQ(0x00020000u, nMS);
    EXPECT_EQ(0x00010000u, nLS);
}
