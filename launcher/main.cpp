#include "launcher/ProgramDigests.h"
#include "launcher/TervanaQMDlg.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TervanaQM"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/launcher/TervanaQM.png")));
    CTervanaQMDlg dialog(g_mapExpectedDigest);
    dialog.exec();
    return 0;
}
