#pragma once

// QApplication adopts the user's locale; every "%.2f" and "%b" the system writes must
// use a dot and "Jan".."Dec", so call this right after constructing the application.
void RestoreCNumericAndTime();
