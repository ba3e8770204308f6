#pragma once

#include <QByteArray>
#include <QProcess>

// What a finished child process left: its exit status (-1 when it crashed or did not end within a
// minute) and everything it wrote.
struct ProcessOutcome
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Waits for a started process and collects its outcome.
inline ProcessOutcome FinishProcess(QProcess& process)
{
    ProcessOutcome outcome;
    if (!process.waitForFinished(60000))
        return outcome;
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.out = process.readAllStandardOutput();
    outcome.err = process.readAllStandardError();
    return outcome;
}
