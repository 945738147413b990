#pragma once

#include "char_list.h"
#include "config.h"
#include "fake_dialogs.h"
#include "form_about.h"
#include "form_bmp.h"
#include "form_mdi.h"
#include "form_text.h"
#include "image_bmp.h"
#include "program.h"
#include "rich_text_edit.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

// The whole program on the offscreen platform with its settings file in a temporary folder and
// every dialog answered by TFakeDialogs.
class ProgramTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    TFakeDialogs Dialogs;
    std::unique_ptr<TProgram> Program;

    // The window's state of each test apart, and never the user's.
    void SetUp() override { qputenv("XDG_STATE_HOME", Dir.filePath(QStringLiteral("state")).toLocal8Bit()); }
    void TearDown() override { Program.reset(); }

    QString SettingsPath() const { return Dir.filePath(QStringLiteral("Skribly.cfg")); }
    QString WindowStatePath() const { return Dir.filePath(QStringLiteral("state/Skribly/window.ini")); }

    QByteArray ReadSettings() const
    {
        QFile file(SettingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void WriteSettings(const QByteArray &text)
    {
        QFile file(SettingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Creates the program and waits for its late initialisation, as the about window would.
    void Start(int aboutDelayMs = 0)
    {
        Program = std::make_unique<TProgram>(Dialogs, Dir.filePath(QStringLiteral("skribly")), aboutDelayMs);
        ASSERT_TRUE(QTest::qWaitFor([this] { return Mdi().Initialized(); }, 5000));
        Mdi().show();
        Mdi().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Mdi()));
    }

    TformMDI &Mdi() { return *Program->formMDI; }
    TCharList &Chars() { return *Program->CharList; }
    TConfig &Settings() { return *Program->Config; }
    TRichTextEdit &Text() { return *Program->formText->reText; }
    TImageBMP &Image() { return *Program->formBMP->ImageBMP; }

    QString WritePicture(const QString &name, const QImage &image)
    {
        const QString path = Dir.filePath(name);
        EXPECT_TRUE(image.save(path, "BMP"));
        return path;
    }

    static QImage Filled(int width, int height, QColor color)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(color);
        return image;
    }

    // A picture with enough tiles that a run lasts many yields.
    static QImage Stripes(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb((x * 7) & 255, (y * 5) & 255, ((x + y) * 3) & 255));
        return image;
    }

    void PressKeys(QKeySequence keys, QWidget *target = nullptr)
    {
        QWidget *widget = target ? target : &Mdi();
        const QKeyCombination combo = keys[0];
        QTest::keyClick(widget, combo.key(), combo.keyboardModifiers());
    }

    // Runs a function at the first chance the event loop gets, that is inside a running
    // conversion when the next call starts one.
    static void DuringNextCall(std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); }

    int CellsInRows() const
    {
        int cells = 0;
        for (const auto &row : Program->CharList->Data.Rows)
            cells += int(row.size());
        return cells;
    }
};
