/*
 * Starts a file through QProcess::startDetached, converting the path with the local file-name
 * encoding.
 */
#include "launcher/ProgramStart.h"

#include <QFile>
#include <QProcess>

bool StartProgram(const std::string& path)
{
    return QProcess::startDetached(QFile::decodeName(path.c_str()), {});
}
