#include "launcher/ProgramDigests.h"
#include "launcher/TervanaQMDlg.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TervanaQM"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/launcher/TervanaQM.png")));
    // Qt's own button texts, dates and numbers in Chinese, like the dialog; English texts stay
    // when the translation is missing.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTexts);
    }
    CTervanaQMDlg dialog(g_mapExpectedDigest);
    dialog.exec();
    return 0;
}
