#pragma once

// The last launched list item, kept per user as "LastComboSelection" in section
// "TervanaQMSettings" under the key word "应用程序向导生成的本地应用程序", application "TervanaQM".
int ReadLastComboSelection();  // 0 when none is stored
void WriteLastComboSelection(int selection);
