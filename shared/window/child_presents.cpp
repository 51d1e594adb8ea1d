/*
 * Decides once per run whether presents into child windows reach the screen: an exact "1" or "0"
 * in the environment variable wins, otherwise the answer is no under Wine and yes elsewhere, and
 * the decision goes to the debugger output.
 */
#include "shared/window/child_presents.h"

namespace
{

BOOL RunsUnderWine()
{
    // Wine's ntdll exports its version; Windows' does not.
    const HMODULE hNtdll = ::GetModuleHandleW(L"ntdll.dll");
    return hNtdll && ::GetProcAddress(hNtdll, "wine_get_version") ? TRUE : FALSE;
}

BOOL DecideOnce()
{
    WCHAR szForced[8] = {};
    const DWORD nLength = ::GetEnvironmentVariableW(CHILD_PRESENTS_VARIABLE, szForced, ARRAYSIZE(szForced));
    // A value too long for the buffer makes nLength the needed size (8 or more) and counts as
    // unset.
    const bool bForced = nLength > 0 && nLength < ARRAYSIZE(szForced);
    const BOOL bShow = DecideChildWindowPresents(bForced ? szForced : nullptr, RunsUnderWine());
    ::OutputDebugStringW(bShow ? L"Child window presents: shown\n" : L"Child window presents: not shown, GDI draws\n");
    return bShow;
}

} // namespace

BOOL DecideChildWindowPresents(LPCWSTR pszForced, BOOL bUnderWine)
{
    if (pszForced && pszForced[0] == L'1' && pszForced[1] == L'\0')
        return TRUE;
    if (pszForced && pszForced[0] == L'0' && pszForced[1] == L'\0')
        return FALSE;
    return bUnderWine ? FALSE : TRUE;
}

BOOL ChildWindowPresentsShow()
{
    static const BOOL s_bShow = DecideOnce();
    return s_bShow;
}
