/*
 * Checks the program's frame around the conversion: captions and menus, the order of events at the
 * start and the end, the about window, where the main window is placed and remembered, and the
 * translated menus. Tests that need files or translations in place set them up before the program
 * is built, since it takes them in while starting. Destroying the program is the step that saves,
 * so a test resets Program before reading files and may then start it again on the same folder.
 * Windows that hold up their caller are answered by timers set beforehand.
 */
#include "ui_fixture.h"

#include "form_preferences.h"
#include "picture_panel.h"
#include "translations.h"
#include "version.h"
#include "window_fit.h"
#include <QScopeGuard>
#include <QTranslator>
#include <QComboBox>
#include <QScreen>
#include <QStyle>

#include <QDir>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTextBrowser>

namespace {

struct MenuItem {
    const char *Caption; // "-" for a separator
    const char *Shortcut;
    // A hidden item still counts as one of the menu's actions, so it must be listed too, with
    // false here.
    bool Visible;
};

void ExpectItems(QMenu *menu, const std::vector<MenuItem> &expected)
{
    const QList<QAction *> actual = menu->actions();
    // The size is checked fatally first, because the loop indexes the menu's actions by the length
    // of the expected list.
    ASSERT_EQ(size_t(actual.size()), expected.size()) << menu->title().toStdString();
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const QAction *action = actual[qsizetype(i)];
        EXPECT_EQ(action->isSeparator() ? QString("-") : action->text(), QString(expected[i].Caption));
        EXPECT_EQ(action->shortcut().toString(), QString(expected[i].Shortcut));
        EXPECT_EQ(action->isVisible(), expected[i].Visible);
    }
}

// The click goes to the viewport, since that is the widget of a scrolling text view that receives
// the mouse.
void ClickAbout(TformAbout &about)
{
    QTest::mouseClick(about.reAbout->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
}

} // namespace

TEST_F(ProgramTest, MainWindowHasItsCaptionFrameAndHiddenProgressPanel)
{
    Start();
    EXPECT_EQ(Mdi().windowTitle(), QStringLiteral("Skribly - %1 (Beta)").arg(QLatin1String(kSkriblyVersion)));
    EXPECT_EQ(Mdi().MdiArea->background().color(), QColor(128, 128, 128));
    EXPECT_FALSE(Mdi().PanelProgress->isVisible());
    EXPECT_EQ(Mdi().labelProgress->text(), "Complete 0%");
    EXPECT_EQ(Mdi().ProgressBar->maximum(), 100);
    EXPECT_EQ(Program->formBMP->windowTitle(), "BMP File");
    EXPECT_EQ(Program->formText->windowTitle(), "Text File");
    EXPECT_EQ(Mdi().MdiArea->activeSubWindow(), Program->formText.get());
    // A pixmap whose resource is missing loads as null and raises no error, so this is how a
    // forgotten resource shows.
    EXPECT_FALSE(QPixmap(":/skribly/skribly.png").isNull()) << "the program's icon is built in";
}

TEST_F(ProgramTest, MenuTreeIsTheProgramsOwn)
{
    Start();
    const QList<QAction *> menus = Mdi().menuBar()->actions();
    ASSERT_EQ(menus.size(), 4);
    EXPECT_EQ(menus[0]->text(), "&File");
    EXPECT_EQ(menus[1]->text(), "&Edit");
    EXPECT_EQ(menus[2]->text(), "&View");
    EXPECT_EQ(menus[3]->text(), "&Help");

    // With no history yet, the five recent-file items are there and visible, showing only their
    // number and dash.
    ExpectItems(Mdi().mmFIle, {
        {"&Load Picture ...", "Ctrl+L", true}, {"-", "", true},
        {"&Save Text As ...", "Ctrl+S", true}, {"-", "", true},
        {"&Print...", "", true}, {"-", "", true},
        {"E&xit", "", true}, {"-", "", true},
        {"1 - ", "", true}, {"2 - ", "", true}, {"3 - ", "", true}, {"4 - ", "", true}, {"5 - ", "", true},
    });
    // Captions must match exactly, down to the two spaces inside "&Copy  Text to Clipboard".
    ExpectItems(Mdi().mmEdit, {
        {"&Generate Text", "Ctrl+G", true}, {"-", "", true},
        {"&Copy  Text to Clipboard", "Ctrl+C", true},
        {"Copy as &Terminal Text", "Ctrl+Shift+C", true},
        {"Copy as P&icture", "", true},
        {"&Paste BMP from Clipboard", "Ctrl+V", false},
        {"Select &All", "Ctrl+A", true}, {"-", "", true},
        {"&Preferences ...", "Ctrl+P", true},
    });
    ExpectItems(Mdi().mmView, {
        {"Zoom &In", "Ctrl++", true}, {"Zoom &Out", "Ctrl+-", true}, {"&Actual Size", "Ctrl+0", true},
    });
    ExpectItems(Mdi().mmHelp, {
        {"&Contents", "", true}, {"&Keyword search ", "", true}, {"-", "", true}, {"About...", "", true},
    });
    for (QMenu *menu : {Mdi().mmFIle, Mdi().mmEdit, Mdi().mmView, Mdi().mmHelp})
        for (QAction *action : menu->actions())
            EXPECT_TRUE(Mdi().ItemEnabled(action)) << action->text().toStdString();
}

TEST_F(ProgramTest, StartShowsAboutFirstLoadsSettingsDuringItAndIgnoresEarlyClicks)
{
    WriteSettings("[FILE HISTORY]\r\nFile1=/pictures/first.bmp\r\n");
    // Built by hand instead of through Start, to look at the program between its construction and
    // its first windows. The two timers below lie on either side of the 400 passed here: the click
    // at 250 ms leaves the about window open, the one at 600 ms closes it.
    Program = std::make_unique<TProgram>(Dialogs, Dir.filePath("skribly"), 400);
    ASSERT_EQ(::formMDI, Program->formMDI.get());
    ASSERT_EQ(::formAbout, Program->formAbout.get());
    // Building the program does not read the history yet; the item gets its path only while the
    // about window is shown.
    EXPECT_EQ(Mdi().mmFileMRU[0]->text(), "1 - ");

    // These start with the values that fail the checks below, so a timer that never fired could
    // not pass unnoticed.
    bool aboutShown = false, mainShown = true, closedByEarlyClick = true;
    QString historyDuringAbout;
    bool connectedDuringAbout = false;
    TformAbout &about = *Program->formAbout;
    QTimer::singleShot(250, [&] {
        aboutShown = about.isVisible();
        mainShown = Mdi().isVisible();
        historyDuringAbout = Mdi().mmFileMRU[0]->text();
        // By this time the character list must already be tied to the picture, the progress
        // controls and the text document, as a run needs all of them.
        connectedDuringAbout = Chars().Picture == &Image() && Chars().ProgressBar && Chars().ProgressLabel &&
                               Chars().Data.Output == &Text().Document();
        ClickAbout(about);
        closedByEarlyClick = !about.isVisible();
    });
    QTimer::singleShot(600, [&] {
        QTest::keyClick(&about, Qt::Key_Escape);
        QTest::keyClick(&about, Qt::Key_Return);
        EXPECT_TRUE(about.isVisible()) << "Esc and Enter leave the about window open";
        ClickAbout(about);
    });
    // Returns only after the about window has closed, so both timers have to be set before this
    // call.
    Program->ShowStartWindows();

    EXPECT_TRUE(aboutShown);
    EXPECT_FALSE(mainShown);
    EXPECT_FALSE(closedByEarlyClick);
    EXPECT_EQ(historyDuringAbout, "1 - /pictures/first.bmp");
    EXPECT_TRUE(connectedDuringAbout);
    EXPECT_FALSE(about.isVisible());
    EXPECT_TRUE(Mdi().isVisible());
    EXPECT_TRUE(Program->formBMP->isVisible());
    EXPECT_TRUE(Program->formText->isVisible());
    EXPECT_FALSE(Mdi().InitTimer->isActive());
}

TEST_F(ProgramTest, HelpItemsShowTheAboutWindowWhichClosesAtTheFirstPress)
{
    Start();
    TformAbout &about = *Program->formAbout;
    for (QAction *item : {Mdi().mmHelpContents, Mdi().mmHelpKeywordsearch, Mdi().mmHelpAbout}) {
        bool shown = false;
        // The menu item does not return until the about window closes, so the click is queued
        // first and arrives while that window is open. Here the first click is enough, unlike the
        // early click at the start.
        QTimer::singleShot(0, [&] {
            shown = about.isVisible();
            ClickAbout(about);
        });
        item->trigger();
        EXPECT_TRUE(shown) << item->text().toStdString();
        EXPECT_FALSE(about.isVisible());
    }
}

TEST_F(ProgramTest, ClosingAChildWindowMinimisesIt)
{
    Start();
    for (QMdiSubWindow *child : {static_cast<QMdiSubWindow *>(Program->formBMP.get()),
                                 static_cast<QMdiSubWindow *>(Program->formText.get())}) {
        // Closing must not remove the window from the area, because the program goes on using both
        // children for as long as it runs.
        child->close();
        EXPECT_TRUE(child->isMinimized());
        EXPECT_TRUE(Mdi().MdiArea->subWindowList().contains(child));
    }
}

TEST_F(ProgramTest, EndSavesTheSettingsEvenWhenNothingChanged)
{
    Start();
    Mdi().mmFileExit->trigger();
    EXPECT_FALSE(Mdi().isVisible());
    // Leaving through the menu only closes the window. The settings file appears when the program
    // object is destroyed, on the next line.
    EXPECT_FALSE(QFile::exists(SettingsPath()));
    Program.reset();
    QFile file(SettingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("[FILE HISTORY]"));
    EXPECT_TRUE(Dialogs.Errors.isEmpty());
}

TEST_F(ProgramTest, SettingsThatCannotBeWrittenAreReportedAfterTheMainWindowIsGone)
{
    Start();
    // A folder where the file should be cannot be written, whoever runs the test.
    ASSERT_TRUE(QDir(Dir.path()).mkdir("Skribly.cfg"));
    bool mainWindowGone = false;
    // Looks at the global pointer at the very moment the error is shown, which tells whether the
    // main window went before the settings were written.
    Dialogs.OnError = [&] { mainWindowGone = ::formMDI == nullptr; };
    Program.reset();
    ASSERT_EQ(Dialogs.Errors.size(), 1);
    EXPECT_EQ(Dialogs.Errors[0], "Unable to write to " + SettingsPath());
    EXPECT_TRUE(mainWindowGone);
    // The globals must be null after the end, or code that tests them later would reach objects
    // already destroyed.
    EXPECT_EQ(::CharList, nullptr);
    EXPECT_EQ(::Config, nullptr);
}

TEST_F(ProgramTest, PreferencesSetTheTextBackgroundHoweverTheyClose)
{
    Start();
    Text().SetBackgroundColor(MakeColor(1, 2, 3));
    Settings().HtmlBgColor = MakeColor(200, 100, 50);
    // Rejecting is the same as cancelling, and the background must follow the settings even then.
    // The timer is set first because the dialog holds up the key press until it is closed.
    QTimer::singleShot(0, [&] { Program->formPreferences->reject(); });
    PressKeys(QKeySequence("Ctrl+P"));
    EXPECT_EQ(Text().BackgroundColor(), MakeColor(200, 100, 50));
}

// The frame at first start: the specified window, widened by the panel's room and as tall as the
// panel needs; on a smaller screen moved and shrunk onto its free area.
TEST(WindowFit, TheFirstFrameHoldsTheSpecifiedWindowAndThePanel)
{
    // The expected width is 538 + 280 = 818, and the height is the larger of 423 and the panel's
    // own. If that does not fit where it stands, the frame moves first: on 1000 x 700 it goes to
    // 1000 - 818 = 182 and 700 - 600 = 100. It shrinks only when the free area itself is too
    // small.
    const QRect specified(269, 153, 538, 423);
    struct TCase {
        const char *Name;
        QSize Room;
        // Left empty when no screen is known; the frame then keeps the place and size it asked
        // for.
        QRect Available;
        QRect Frame;
    } cases[] = {
        {"1280 x 1024", {280, 600}, {0, 0, 1280, 1024}, {269, 153, 818, 600}},
        {"a short panel", {280, 300}, {0, 0, 1280, 1024}, {269, 153, 818, 423}},
        {"moved to stay on the screen", {280, 600}, {0, 0, 1000, 700}, {182, 100, 818, 600}},
        {"shrunk on a small screen", {280, 600}, {0, 24, 800, 576}, {0, 24, 800, 576}},
        {"no screen known", {280, 600}, {}, {269, 153, 818, 600}},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(FirstFrame(specified, c.Room, c.Available), c.Frame) << c.Name;
}

// Started for the first time, the panel takes only its own room: the picture and text windows
// keep what the specified window gives them, wherever the screen is large enough, and the panel
// shows every control unscrolled.
TEST_F(ProgramTest, AtFirstStartTheFrameHoldsThePanelBesideTheSpecifiedWindow)
{
    Start();
    TPicturePanel &panel = *Program->panelPicture;
    const QSize whole = panel.WholeSize();
    const QRect available = Mdi().screen()->availableGeometry();
    EXPECT_LE(Mdi().width(), available.width()) << "on the screen";
    EXPECT_LE(Mdi().height(), available.height()) << "on the screen";
    // What the frame has beyond its central part must be exactly the panel and the separator of
    // the dock, so the panel takes nothing from the picture and text windows.
    EXPECT_EQ(Mdi().width() - Mdi().centralWidget()->width(),
              whole.width() + Mdi().style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, &Mdi()));
    const int needed = Mdi().menuBar()->height() + whole.height();
    // The next two checks depend on the screen the test runs on, so they apply only where there is
    // room for them.
    if (available.height() >= needed) {
        EXPECT_GE(panel.height(), whole.height()) << "the panel is cut off";
    }
    if (available.width() >= 538 + Mdi().width() - Mdi().centralWidget()->width()) {
        EXPECT_EQ(Mdi().pos(), QPoint(269, 153));
        EXPECT_EQ(Mdi().centralWidget()->width(), 538);
    }
    EXPECT_GE(Mdi().height(), 423);
}

// The frame's size and place and the panel's state come back at the next start, from a state
// file of their own; the settings file is not touched.
TEST_F(ProgramTest, TheFrameAndThePanelAreAsTheyWereLeft)
{
    WriteSettings("[FILE HISTORY]\r\nFile1=/pictures/first.bmp\r\n");
    Start();
    // A first start must not write the state file; it appears when the program ends.
    EXPECT_FALSE(QFile::exists(WindowStatePath()));
    Mdi().move(40, 30);
    Mdi().resize(700, 500);
    Program->panelPicture->setFloating(true);
    Program->panelPicture->move(500, 60);
    // Lets the moves and the resize take effect before the geometry is noted as the one to come
    // back.
    QCoreApplication::processEvents();
    const QRect frame = Mdi().geometry();
    Program.reset();
    ASSERT_TRUE(QFile::exists(WindowStatePath()));
    // Read after the first end, which has itself rewritten the settings file. From here on only
    // the panel changes, so the bytes must stay the same.
    const QByteArray settings = ReadSettings();

    Start();
    EXPECT_EQ(Mdi().geometry(), frame);
    EXPECT_TRUE(Program->panelPicture->isFloating());
    // Within the frame's margins, which the platform adds around a floating panel.
    EXPECT_LE((Program->panelPicture->pos() - QPoint(500, 60)).manhattanLength(), 8);
    // The second round docks and hides the panel, so the third start has to bring back a state
    // other than the floating one.
    Program->panelPicture->setFloating(false);
    Program->panelPicture->hide();
    Program.reset();
    EXPECT_EQ(ReadSettings(), settings) << "the settings file holds nothing of the window";

    Start();
    EXPECT_EQ(Mdi().geometry(), frame);
    EXPECT_FALSE(Program->panelPicture->isVisible()) << "a panel closed stays closed";
}

// On a German system the menus and the panel speak German; the program's English stays as it is
// written, with no translation at all installed for it.
TEST_F(ProgramTest, AGermanSystemShowsGermanMenus)
{
    // Installed before Start, so that the windows are built with their captions already
    // translated.
    InstallTranslations(*qApp, QLocale(QLocale::German, QLocale::Germany));
    // The application object is shared by all tests in this process, so the guard takes the
    // translators off again even when a fatal check leaves the test early.
    const auto english = qScopeGuard([] { RemoveTranslations(*qApp); });
    Start();
    const QList<QAction *> menus = Mdi().menuBar()->actions();
    ASSERT_EQ(menus.size(), 4);
    EXPECT_EQ(menus[0]->text(), "&Datei");
    EXPECT_EQ(menus[1]->text(), "&Bearbeiten");
    EXPECT_EQ(menus[2]->text(), "&Ansicht");
    EXPECT_EQ(menus[3]->text(), "&Hilfe");
    EXPECT_EQ(Mdi().mmLoadBMP->text(), "&Bild laden ...");
    EXPECT_EQ(Mdi().mmEditCopyPicture->text(), "Als B&ild kopieren");
    EXPECT_EQ(Program->panelPicture->windowTitle(), "Bild");
    EXPECT_EQ(Program->formBMP->windowTitle(), "BMP-Datei");
    EXPECT_EQ(Program->formText->windowTitle(), "Textdatei");
    EXPECT_EQ(Program->panelPicture->cbSize->itemText(4), "Chatnachricht (2.000 Zeichen)");
    Program.reset();
    // Removed here so that the loops start without German. The guard calls this once more at the
    // end, so removing must also work with nothing installed.
    RemoveTranslations(*qApp);

    for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c()}) {
        InstallTranslations(*qApp, locale);
        // Translators are counted as children of the application, so none found means that nothing
        // was installed for this locale.
        EXPECT_EQ(qApp->findChildren<QTranslator *>().size(), 0) << locale.name().toStdString();
    }
    for (const auto &[language, file] : {std::pair{QLocale::French, "&Fichier"}, std::pair{QLocale::Spanish, "&Archivo"}}) {
        InstallTranslations(*qApp, QLocale(language));
        // Looks up a single menu caption in the main window's context, which checks the language
        // without building the windows again.
        EXPECT_EQ(QCoreApplication::translate("TformMDI", "&File"), file);
        RemoveTranslations(*qApp);
    }
}
