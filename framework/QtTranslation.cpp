/*
 * Switches Qt's default locale to zh_CN and installs Qt's qtbase Chinese translation, parented to
 * the application object.
 */
#include "framework/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstallQtChineseTranslation()
{
    if (QCoreApplication::instance() == nullptr) {
        return false;
    }
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // A translator that fails to load is deleted, but the default locale set above stays
        // zh_CN.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
