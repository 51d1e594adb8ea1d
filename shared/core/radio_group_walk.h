// The bounded walk over a dialog's radio group that both programs' image
// buttons and check boxes use to uncheck the other members of their group.
#pragma once

#include <algorithm>
#include <vector>

// Visits the members of a radio group after hStart, as next(member) gives
// them, until the walk comes back to hStart or ends (null). The dialog
// manager's walk skips disabled and hidden controls, so from a start it will
// never return to it circles the others for ever: the walk also ends at the
// first member met again, and after nMaxSteps members. Returns how many were
// visited.
template <class Handle, class Next, class Visit>
int WalkRadioGroup(Handle hStart, Next next, Visit visit, int nMaxSteps)
{
    std::vector<Handle> seen;
    for (Handle h = next(hStart); h && h != hStart && static_cast<int>(seen.size()) < nMaxSteps; h = next(h))
    {
        if (std::find(seen.begin(), seen.end(), h) != seen.end())
            break;
        seen.push_back(h);
        visit(h);
    }
    return static_cast<int>(seen.size());
}
