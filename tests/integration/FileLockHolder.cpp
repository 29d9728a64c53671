#include "FileLockHolder.h"

FileLockHolder::~FileLockHolder()
{
    Release();
}

bool FileLockHolder::Take(const std::string& path)
{
    m_process.start(QStringLiteral("sqlite3"), {QString::fromStdString(path)});
    m_process.write(".timeout 10000\nBEGIN EXCLUSIVE;\n.print held\n");
    while (m_process.waitForReadyRead(15000)) {
        if (m_process.readAllStandardOutput().contains("held")) {
            return true;
        }
    }
    return false;
}

void FileLockHolder::Release()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.write("COMMIT;\n.quit\n");
        m_process.closeWriteChannel();
        m_process.waitForFinished();
    }
}
