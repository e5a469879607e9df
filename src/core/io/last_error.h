#pragma once
// The process-wide number of the last reported message: 0 after success, 2581 when the user
// aborted, else the string-table number of the failure. Workers set it too, hence atomic.
#include <atomic>

namespace vaultine {

inline constexpr int kUserAbort = 2581;

int GetLastErrorNumber();
void SetLastErrorNumber(int number);
// The same, for a failure that has just been shown to the user: whoever ends the work then need
// not show it again. Any other SetLastErrorNumber clears the mark.
void SetShownErrorNumber(int number);
bool LastErrorShown();

} // namespace vaultine
