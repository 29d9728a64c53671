/*
 * Starts the qm6sim simulator as a child process for the given COM number and reads its start-up
 * lines until it prints "ready". It copies the TERVANA_COM_MAP line it prints into this process's
 * environment. Command then sends one line and reads one reply. The destructor removes the
 * variable and stops the simulator.
 */
#include "SimulatedBus.h"

#include <cstdlib>

SimulatedBus::SimulatedBus(int comNumber, const QStringList& options)
{
    QStringList arguments = options;
    arguments << QStringLiteral("--com") << QString::number(comNumber);
    m_process.start(QStringLiteral(TERVANA_RUNTIME_DIR "/qm6sim"), arguments);
    if (!m_process.waitForStarted()) {
        return;
    }
    // Each wait lasts up to 10 s, and lines already buffered are still drained. If the simulator
    // goes quiet or exits before "ready", m_ready stays false.
    while (m_process.waitForReadyRead(10000) || m_process.canReadLine()) {
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            if (line.startsWith(QStringLiteral("TERVANA_COM_MAP="))) {
                // section(..., 1) keeps everything after the first '=', so a map value that itself
                // contains '=' is kept whole.
                setenv("TERVANA_COM_MAP", line.section(QLatin1Char('='), 1).toUtf8().constData(), 1);
            } else if (line == QStringLiteral("ready")) {
                m_ready = true;
                return;
            }
        }
    }
}

bool SimulatedBus::Command(const QString& line)
{
    m_process.write((line + QLatin1Char('\n')).toUtf8());
    // This waits for a complete reply line, not just some bytes, and gives false after 10 s
    // without output.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(10000)) {
            return false;
        }
    }
    return m_process.readLine().startsWith("ok");
}

SimulatedBus::~SimulatedBus()
{
    unsetenv("TERVANA_COM_MAP");
    m_process.terminate();
    m_process.waitForFinished();
}
