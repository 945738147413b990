#pragma once

// Runs the real converter as its users do, in a process of its own.

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

struct TRun {
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

// The glyph tables the converter keeps between runs go to a folder of this test program's own,
// never to the user's cache.
inline QString TestCacheHome()
{
    static const QTemporaryDir dir;
    return dir.path();
}

// No platform and no display in the environment: the converter has to choose its own.
inline QProcessEnvironment ConverterEnvironment(const QList<std::pair<QString, QString>> &variables = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CACHE_HOME", TestCacheHome());
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    for (const auto &[name, value] : variables)
        env.insert(name, value);
    return env;
}

inline TRun FinishedRun(QProcess &process, const QStringList &arguments)
{
    if (!process.waitForFinished(120000))
        ADD_FAILURE() << "the converter did not finish: " << arguments.join(' ').toStdString();
    TRun run;
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = process.readAllStandardOutput();
    run.Err = process.readAllStandardError();
    return run;
}

inline TRun RunConverter(const QStringList &arguments, const QList<std::pair<QString, QString>> &variables = {},
                         const std::function<void()> &inChild = {}, const QString &program = SKRIBLY_CONVERT_EXE)
{
    QProcess process;
    process.setProcessEnvironment(ConverterEnvironment(variables));
    if (inChild)
        process.setChildProcessModifier(inChild);
    // Nothing on standard input, as from a terminal: with a pipe there and no picture named the
    // converter would read the picture from it.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    return FinishedRun(process, arguments);
}

// The converter run with `input` on its standard input, a pipe that ends after it.
inline TRun RunConverterOn(const QByteArray &input, const QStringList &arguments)
{
    QProcess process;
    process.setProcessEnvironment(ConverterEnvironment());
    process.start(SKRIBLY_CONVERT_EXE, arguments);
    process.write(input);
    process.closeWriteChannel();
    return FinishedRun(process, arguments);
}

inline QByteArray ReadFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << fileName.toStdString();
    return file.readAll();
}

