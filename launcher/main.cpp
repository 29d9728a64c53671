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
    // Qt's own button texts in Chinese, like the dialog; English stays when the translation is missing.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTexts);
    }
    CTervanaQMDlg dialog(g_mapExpectedDigest);
    dialog.exec();
    return 0;
}
