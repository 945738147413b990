#include "qt_dialogs.h"
#include "translations.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Types a name into the real save dialog, picks a file type with the keyboard and presses Enter.
void AnswerSaveDialog(const QString &typedName, int typeSteps)
{
    // The zero timer fires once an event loop runs, here the dialog's own, so the dialog is
    // already the active modal widget. The lambda copies its values because this function has
    // returned by then.
    QTimer::singleShot(0, [=] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // These object names belong to Qt's own widget dialog; a native platform dialog has no
        // such children.
        auto *types = dialog->findChild<QComboBox *>("fileTypeCombo");
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        ASSERT_TRUE(types && name);
        for (int i = 0; i < typeSteps; ++i)
            QTest::keyClick(types, Qt::Key_Down);
        name->setText(typedName);
        QTest::keyClick(name, Qt::Key_Return);
    });
}

TEST(SaveDialogTest, ANameWithoutExtensionGetsTheChosenTypesOne)
{
    QTemporaryDir dir;
    const struct {
        const char *Typed;
        int Type;
        const char *Saved;
    } cases[] = {
        {"art", 1, "art.htm"},
        {"art", 2, "art.rtf"},
        {"art", 3, "art.txt"},
        {"art", 4, "art.png"},
        {"art", 5, "art.svg"},
        {"notes.txt", 1, "notes.txt"},
        {"page.html", 2, "page.html"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Typed) + " as type " + std::to_string(c.Type));
        TQtDialogs dialogs;
        AnswerSaveDialog(dir.filePath(c.Typed), c.Type - 1);
        const std::optional<TDialogProvider::SaveChoice> choice = dialogs.SaveText(nullptr, {}, false);
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->FileName, dir.filePath(c.Saved));
        EXPECT_EQ(choice->Type, c.Type);
    }
}

// A user who types "art.png" and leaves the type alone means a PNG picture; a type picked in the
// dialog still decides, and a text name keeps the type shown.
TEST(SaveDialogTest, ATypedPictureNameChoosesItsTypeUnlessATypeWasPicked)
{
    QTemporaryDir dir;
    const struct {
        const char *Typed;
        int Shown;
        int Steps;
        int Type;
    } cases[] = {
        {"art.png", 1, 0, 4}, {"art.SVG", 1, 0, 5}, {"art.svg", 4, 0, 5},
        {"art.png", 1, 1, 2}, {"art.txt", 4, 0, 4}, {"art.png.htm", 1, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Typed) + " shown as type " + std::to_string(c.Shown) + ", " +
                     std::to_string(c.Steps) + " steps");
        TQtDialogs dialogs;
        AnswerSaveDialog(dir.filePath(c.Typed), c.Steps);
        const std::optional<TDialogProvider::SaveChoice> choice = dialogs.SaveText(nullptr, {QString(), c.Shown}, false);
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->FileName, dir.filePath(c.Typed));
        EXPECT_EQ(choice->Type, c.Type);
    }
}

// For an animation's text the animated types follow the still ones: picked, or named by a typed
// extension; ".png" stays the still picture of the frame shown. A still's text is offered none,
// and an animated type chosen last shows as the PNG picture.
TEST(SaveDialogTest, AnAnimationsTextIsOfferedTheAnimatedTypes)
{
    QTemporaryDir dir;
    const struct {
        const char *Typed;
        bool Animation;
        int Shown;
        int Steps;
        const char *Saved;
        int Type;
    } cases[] = {
        {"art", true, 1, 5, "art.gif", 6},          {"art", true, 1, 6, "art.png", 7},
        {"art", true, 1, 7, "art.cast", 8},         {"art.gif", true, 1, 0, "art.gif", 6},
        {"art.apng", true, 1, 0, "art.apng", 7},    {"art.cast", true, 3, 0, "art.cast", 8},
        {"art.png", true, 1, 0, "art.png", 4},      {"art.gif", false, 1, 0, "art.gif", 1},
        {"art", false, 7, 0, "art.png", 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Typed) + (c.Animation ? " of an animation" : " of a still") + ", " +
                     std::to_string(c.Steps) + " steps");
        QStringList shown;
        QTimer::singleShot(0, [&] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
                shown = dialog->nameFilters();
        });
        AnswerSaveDialog(dir.filePath(c.Typed), c.Steps);
        TQtDialogs dialogs;
        const std::optional<TDialogProvider::SaveChoice> choice =
            dialogs.SaveText(nullptr, {QString(), c.Shown}, c.Animation);
        ASSERT_TRUE(choice);
        EXPECT_EQ(shown.size(), c.Animation ? 8 : 5);
        EXPECT_EQ(choice->FileName, dir.filePath(c.Saved));
        EXPECT_EQ(choice->Type, c.Type);
    }
}

// On a German system the types are named in German and still decide the format and extension.
TEST(SaveDialogTest, ASystemsLanguageNamesTheTypesAndTheyStillDecide)
{
    InstallTranslations(*qApp, QLocale(QLocale::German, QLocale::Germany));
    const auto english = qScopeGuard([] { RemoveTranslations(*qApp); });
    QTemporaryDir dir;
    QStringList shown;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = dialog->nameFilters();
    });
    AnswerSaveDialog(dir.filePath("art"), 3);
    TQtDialogs dialogs;
    const std::optional<TDialogProvider::SaveChoice> choice = dialogs.SaveText(nullptr, {}, false);
    ASSERT_TRUE(choice);
    EXPECT_EQ(shown, QStringList({"HTML-Datei (*.htm)", "Rich Text (*.rtf)", "Textdatei (*.txt)", "PNG-Bild (*.png)",
                                  "SVG-Bild (*.svg)"}));
    EXPECT_EQ(choice->FileName, dir.filePath("art.png"));
    EXPECT_EQ(choice->Type, 4);
}

} // namespace
