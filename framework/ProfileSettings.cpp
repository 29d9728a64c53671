/*
 * Reads and writes per-user settings through QSettings under the organisation and application
 * names held here, which SetRegistryKey replaces; each entry's key is "section/entry".
 */
#include "framework/ProfileSettings.h"

#include <QSettings>

namespace {

QString g_keyWord = QStringLiteral("Tervana");
QString g_applicationName = QStringLiteral("Tervana");

QString Key(const QString& section, const QString& entry)
{
    return section + QLatin1Char('/') + entry;
}

QSettings Store()
{
    // A new QSettings for each call, so a later SetRegistryKey applies from the next read or
    // write.
    return QSettings(g_keyWord, g_applicationName);
}

}  // namespace

void SetRegistryKey(const QString& keyWord, const QString& applicationName)
{
    g_keyWord = keyWord;
    g_applicationName = applicationName;
}

void WriteProfileInt(const QString& section, const QString& entry, int value)
{
    Store().setValue(Key(section, entry), value);
}

QString GetProfileString(const QString& section, const QString& entry, const QString& defaultValue)
{
    return Store().value(Key(section, entry), defaultValue).toString();
}

void WriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    Store().setValue(Key(section, entry), value);
}
