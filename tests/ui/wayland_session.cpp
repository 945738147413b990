// The program's windows on a Wayland compositor, as wayland_end_to_end.sh runs them: started
// with a picture as from the command line, past the about window, generate, save, exit. The
// script checks standard error and compares the page with the converter's; this program leaves
// the picture, the page and the settings in SKRIBLY_SESSION_DIR.
#include "ui_fixture.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRadialGradient>
#include <QTextBrowser>

namespace {

QImage RadialGradient(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QRadialGradient gradient(image.rect().center(), size.width() / 2.0);
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, Qt::black);
    painter.fillRect(image.rect(), gradient);
    return image;
}

TEST(WaylandSession, StartsGeneratesSavesAndExits)
{
    ASSERT_EQ(QGuiApplication::platformName(), "wayland");
    const QDir session(qEnvironmentVariable("SKRIBLY_SESSION_DIR"));
    ASSERT_TRUE(session.exists());
    const QString picture = session.filePath("picture.bmp");
    ASSERT_TRUE(RadialGradient({320, 200}).save(picture, "BMP"));

    TFakeDialogs dialogs;
    dialogs.Saves.push_back({session.filePath("page.htm"), 1});
    auto program = std::make_unique<TProgram>(dialogs, session.filePath("skribly"), 0);
    TformAbout &about = *program->formAbout;
    QTimer::singleShot(200, &about, [&about] {
        QTest::mouseClick(about.reAbout->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    });
    program->ShowStartWindows(picture);
    TformMDI &main = *program->formMDI;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_TRUE(program->formBMP->ImageBMP->HasPicture());

    main.mmEditGenerateText->trigger();
    EXPECT_GT(program->CharList->Data.Rows.size(), 10u);
    main.mmSaveText->trigger();
    EXPECT_TRUE(QFile::exists(session.filePath("page.htm")));
    main.grab().save(session.filePath("screenshot.png"));

    main.mmFileExit->trigger();
    QTest::qWait(100);
    EXPECT_FALSE(main.isVisible());
    program.reset();
    EXPECT_TRUE(dialogs.Errors.isEmpty()) << dialogs.Errors.join("\n").toStdString();
    EXPECT_TRUE(QFile::exists(session.filePath("Skribly.cfg")));
}

} // namespace
