#pragma once
#include <QString>

// The per-user settings store that stands in for the registry: values under
// <registry key word>/<application name>/<section>/<entry>.
void SetRegistryKey(const QString& keyWord, const QString& applicationName);
void WriteProfileInt(const QString& section, const QString& entry, int value);
QString GetProfileString(const QString& section, const QString& entry, const QString& defaultValue = QString());
void WriteProfileString(const QString& section, const QString& entry, const QString& value);
