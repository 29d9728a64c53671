/*
 * Reads and writes the saved list index through QSettings, opening a fresh store for each call.
 */
#include "launcher/LastSelection.h"

#include <QSettings>

namespace {

const char* const kKey = "TervanaQMSettings/LastComboSelection";

QSettings Store()
{
    return QSettings(QStringLiteral("应用程序向导生成的本地应用程序"), QStringLiteral("TervanaQM"));
}

}  // namespace

int ReadLastComboSelection()
{
    bool ok = false;
    const int value = Store().value(kKey).toInt(&ok);
    // A missing or non-numeric value makes toInt fail, which gives 0.
    return ok ? value : 0;
}

void WriteLastComboSelection(int selection)
{
    Store().setValue(kKey, selection);
}
