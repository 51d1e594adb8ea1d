// Run-time class records: what a CWnd* really is, asked through IsKindOf, as
// a control asks of its siblings when it walks its dialog group.
#include "afx/cbutton.h"
#include "afx/cstatic.h"

#include <gtest/gtest.h>

namespace
{

class CRoundButton : public CButton
{
    DECLARE_DYNAMIC(CRoundButton)
};
IMPLEMENT_DYNAMIC(CRoundButton, CButton)

class CSmallRoundButton : public CRoundButton
{
    DECLARE_DYNAMIC(CSmallRoundButton)
};
IMPLEMENT_DYNAMIC(CSmallRoundButton, CRoundButton)

// Declares nothing: it answers with its nearest dynamic base.
class CPlainButton : public CRoundButton
{
};

TEST(RuntimeClassTest, IsKindOfFollowsTheRecordedBases)
{
    CSmallRoundButton small;
    CRoundButton round;
    CPlainButton plain;
    CButton button;
    CStatic label;
    CWnd* windows[] = {&small, &round, &plain, &button, &label};

    struct Row
    {
        const CRuntimeClass* pClass;
        bool bExpected[5];
    };
    const Row rows[] = {
        {RUNTIME_CLASS(CWnd), {true, true, true, true, true}},
        {RUNTIME_CLASS(CButton), {true, true, true, true, false}},
        {RUNTIME_CLASS(CRoundButton), {true, true, true, false, false}},
        {RUNTIME_CLASS(CSmallRoundButton), {true, false, false, false, false}},
    };
    for (const Row& row : rows)
    {
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(row.bExpected[i], windows[i]->IsKindOf(row.pClass) != FALSE)
                << row.pClass->m_lpszClassName << " of window " << i;
    }
    EXPECT_STREQ("CSmallRoundButton", small.GetRuntimeClass()->m_lpszClassName);
    EXPECT_STREQ("CRoundButton", plain.GetRuntimeClass()->m_lpszClassName);
    EXPECT_EQ(nullptr, RUNTIME_CLASS(CWnd)->m_pBaseClass);
}

} // namespace
