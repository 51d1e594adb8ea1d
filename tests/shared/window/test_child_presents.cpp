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

TEST(ChildPresents, TheRunningProgramAsksTheSameRule)
{
    // The test programs run under Wine; the run's environment may force it.
    WCHAR szForced[8] = {};
    const DWORD nLength = ::GetEnvironmentVariableW(CHILD_PRESENTS_VARIABLE, szForced, ARRAYSIZE(szForced));
    const bool bUnderWine = ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    EXPECT_EQ(DecideChildWindowPresents(nLength ? szForced : nullptr, bUnderWine), ChildWindowPresentsShow());
    EXPECT_EQ(ChildWindowPresentsShow(), ChildWindowPresentsShow());
}
