#include "shared/window/child_presents.h"

#include <gtest/gtest.h>

struct ChildPresentsCase
{
    const wchar_t* pszForced;
    BOOL bUnderWine;
    BOOL bExpected;
};

TEST(ChildPresents, WineDrawsThroughGdiUnlessTheVariableForcesEitherAnswer)
{
    const ChildPresentsCase cases[] = {
        {nullptr, TRUE, FALSE}, {nullptr, FALSE, TRUE}, {L"1", TRUE, TRUE},
        {L"0", FALSE, FALSE},   {L"0", TRUE, FALSE},    {L"1", FALSE, TRUE},
        {L"", TRUE, FALSE},     {L"yes", TRUE, FALSE},  {L"10", FALSE, TRUE},
    };
    for (const ChildPresentsCase& c : cases)
        EXPECT_EQ(c.bExpected, DecideChildWindowPresents(c.pszForced, c.bUnderWine))
            << "forced " << (c.pszForced ? c.pszForced : L"(unset)") << ", under Wine " << c.bUnderWine;
}

namespace
{

// Whether this test runs under Wine, told apart by the prefix's own registry
// key rather than by the way the program asks.
bool RunsInAWinePrefix()
{
    HKEY hKey = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Wine", 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(hKey);
    return true;
}

constexpr int EXIT_GDI_DRAWS = 10;
constexpr int EXIT_PRESENTS_SHOWN = 11;
constexpr int EXIT_ANSWER_CHANGED = 12;

} // namespace

// The answer a program gets, each case in a process of its own (the answer is
// kept from the first call): the variable as the case sets it before the
// first call, then turned the other way, which a running program no longer
// sees.
TEST(ChildPresents, AProgramGetsTheAnswerOfItsStartAndKeepsIt)
{
    const bool bWine = RunsInAWinePrefix();
    struct Case
    {
        const wchar_t* pszForced;
        bool bShown;
    };
    const Case cases[] = {
        {nullptr, !bWine},
        {L"1", true},
        {L"0", false},
        {L"yes", !bWine},
        // Longer than the program reads: as good as unset.
        {L"1111111111111111", !bWine},
    };
    for (const Case& c : cases)
    {
        EXPECT_EXIT(
            {
                ::SetEnvironmentVariableW(CHILD_PRESENTS_VARIABLE, c.pszForced);
                const BOOL bFirst = ChildWindowPresentsShow();
                ::SetEnvironmentVariableW(CHILD_PRESENTS_VARIABLE, bFirst ? L"0" : L"1");
                const BOOL bLater = ChildWindowPresentsShow();
                ::ExitProcess(bFirst != bLater ? EXIT_ANSWER_CHANGED : bFirst ? EXIT_PRESENTS_SHOWN : EXIT_GDI_DRAWS);
            },
            ::testing::ExitedWithCode(c.bShown ? EXIT_PRESENTS_SHOWN : EXIT_GDI_DRAWS), "")
            << "forced " << (c.pszForced ? c.pszForced : L"(unset)") << ", Wine " << bWine;
    }
}
