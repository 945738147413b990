/*
 * Drives the preferences dialog against a settings object, while fake font, colour and file
 * dialogs answer from queues, and checks what reaches the settings and when. A test prepares
 * Config, opens the dialog, acts on widgets found by object name and compares the result, often as
 * one text made from the settings. Two kinds of edit are told apart: the character set in use and
 * its text are written at once and outlive Cancel, while font, colour, HTML and rendering choices
 * wait for OK. Config.Changed is lowered just before a step whose effect on it is tested, since
 * preparation may have raised it.
 */
#include "config.h"
#include "fake_dialogs.h"
#include "form_preferences.h"
#include "qt_dialogs.h"
#include "symbol_sets.h"
#include "translations.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The text expected in the Default set, in Preset 2 and in user sets nobody has filled, so
// expectations for typed text append to it.
const QString DefaultChars = QStringLiteral(". ,:;=+itIYVXRBMW");

// Everything the dialog may touch, in one comparable text, so a failure shows what moved.
QString Describe(const TConfig &config)
{
    // Each arg() call fills the lowest-numbered marker left, so the calls must keep the order of
    // the numbers. Rendering is not part of the text; tests of those choices compare
    // Config.Rendering itself.
    const TFontDesc &font = config.GetFont();
    return QStringLiteral("font=%1/%2/%3%4%5%6/%7 sets=[%8] index=%9 color=%10 title=%11 bg=%12 "
                          "background=%13 css=%14 changed=%15")
        .arg(font.Name)
        .arg(font.Size)
        .arg(font.Bold)
        .arg(font.Italic)
        .arg(font.Underline)
        .arg(font.StrikeOut)
        .arg(font.Color)
        .arg(config.CharSets.join('|'))
        .arg(config.CharSetIndex)
        .arg(config.AllowColor)
        .arg(config.HtmlTitle)
        .arg(config.HtmlBgColor)
        .arg(config.HtmlBackground)
        .arg(config.UseCss)
        .arg(config.Changed);
}

// Members are public so that the lambdas in OkOnlyCases can work the dialog. Form is declared last
// and so destroyed first, before the Config and Dialogs it was given.
class PreferencesTest : public ::testing::Test {
public:
    TConfig Config;
    TFakeDialogs Dialogs;
    std::unique_ptr<TformPreferences> Form;

    // The dialog is built but not shown. It is filled from Config when it opens, so a test may
    // still change the settings after this.
    void SetUp() override { Form = std::make_unique<TformPreferences>(Config, Dialogs); }

    // ASSERT_* needs a function returning void, so a wrong name or type is only recorded here and
    // the caller gets null. W may be a base class, as QAbstractButton is in Click.
    template <typename W> W *Find(const char *name)
    {
        W *widget = Form->findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Opens the dialog the way the main window does, without blocking the test.
    void Open()
    {
        Form->open();
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_TRUE(Form->isVisible());
    }

    // Compares each label with the widgets that share its row and start no further left than it
    // does. It leaves the last page selected, so a test that goes on afterwards must choose its
    // page again.
    void ExpectLabelsClearOfTheirFields()
    {
        auto *pages = Find<QTabWidget>("PageControl");
        for (int i = 0; i < pages->count(); ++i) {
            QWidget *page = pages->widget(i);
            // A page that has not been shown may not have been laid out, so each is brought to the
            // front before its geometry is read.
            pages->setCurrentWidget(page);
            const QList<QWidget *> children = page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
            for (const QLabel *label : page->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
                const QRect text = label->geometry();
                for (const QWidget *field : children) {
                    const QRect box = field->geometry();
                    // Two vertical ranges overlap when each starts before the other ends: a label
                    // at 10 to 25 and a field at 20 to 40 share a row, as 20 <= 25 and 10 <= 40.
                    const bool sameRow = box.top() <= text.bottom() && text.top() <= box.bottom();
                    if (field == label || !sameRow || box.left() < text.left())
                        continue;
                    // QRect::right() is left + width - 1, the last column inside. A label at 10
                    // and 50 wide ends at 59, so a field starting at 62 just passes, with two free
                    // columns between.
                    EXPECT_GE(box.left() - text.right(), 3) << label->objectName().toStdString() << " touches "
                                                             << field->objectName().toStdString();
                    EXPECT_LE(box.right(), page->width()) << field->objectName().toStdString();
                }
            }
        }
    }

    // Sends a real press and release, so a disabled button does not react, as it would not for a
    // user.
    void Click(const char *name) { QTest::mouseClick(Find<QAbstractButton>(name), Qt::LeftButton); }

    void ShowPage(const char *name)
    {
        auto *pages = Find<QTabWidget>("PageControl");
        pages->setCurrentWidget(Find<QWidget>(name));
    }

    // The user opens the list, moves to the entry and presses Enter, as one may also do with the
    // entry already in use.
    void PickCharSet(const QString &name)
    {
        // The list can only be opened like a user would with its page in front, and tests may
        // arrive here from any page.
        ShowPage("tsCharSet");
        auto *combo = Find<QComboBox>("cbCharSetName");
        const int index = combo->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        combo->showPopup();
        QAbstractItemView *list = combo->view();
        // This moves the highlight only; the Return below makes the choice and closes the list.
        // Setting the combo's index directly would skip that, and picking the entry already in use
        // would do nothing at all.
        list->setCurrentIndex(combo->model()->index(index, 0));
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_EQ(combo->currentIndex(), index);
    }

    // Typing goes in at the cursor, which is at the end once the field has been filled: "#" on an
    // untouched user set gives DefaultChars + "#". Text already there stays unless it is selected
    // first.
    void TypeInto(const char *name, const QString &text) { QTest::keyClicks(Find<QLineEdit>(name), text); }

    QString Chars() { return Find<QLineEdit>("editChars")->text(); }
    bool CharsReadOnly() { return Find<QLineEdit>("editChars")->isReadOnly(); }
    QString FontLabel() { return Find<QLabel>("labelFontName")->text(); }
    QColor PanelColor() { return Find<QFrame>("panelHTMLBGColor")->palette().color(QPalette::Window); }

    // A settings object that differs from the defaults in everything the dialog shows.
    void UseCustomSettings()
    {
        Config.SetFont(TFontDesc{QStringLiteral("Liberation Mono"), 12, true, false, true, false, 0x0000FF});
        Config.SetAllowColor(true);
        // Slot 8 is "User 4", an editable set, so the dialog opens on it with this text.
        Config.SetCharSet(8, QStringLiteral("#*+. "));
        Config.SetCharSetIndex(8);
        Config.HtmlTitle = QStringLiteral("Ships");
        Config.HtmlBgColor = MakeColor(0x10, 0x20, 0x30);
        Config.HtmlBackground = QStringLiteral("/tmp/paper.png");
        // Lowered last, so that nothing the setters above did to it is left when the test begins.
        Config.Changed = false;
    }
};

TEST_F(PreferencesTest, FirstOpeningShowsTheDefaults)
{
    Config.Changed = false;
    Open();

    EXPECT_EQ(Form->windowTitle(), "Preferences");
    auto *pages = Find<QTabWidget>("PageControl");
    ASSERT_EQ(pages->count(), 4);
    EXPECT_EQ(pages->tabText(0), "Font");
    EXPECT_EQ(pages->tabText(1), "Character Set");
    EXPECT_EQ(pages->tabText(2), "Html");
    EXPECT_EQ(pages->tabText(3), "Rendering");
    EXPECT_EQ(pages->currentWidget(), Find<QWidget>("tsFont"));

    EXPECT_EQ(FontLabel(), "FONT: Courier [10]");
    // The box is AllowColor turned round: ticked while colour is off, cleared once AllowColor is
    // true.
    EXPECT_TRUE(Find<QCheckBox>("cbMono")->isChecked());

    auto *combo = Find<QComboBox>("cbCharSetName");
    QStringList names;
    for (int i = 0; i < combo->count(); ++i)
        names << combo->itemText(i);
    // An entry's position is its CharSetIndex: 0 is Default, 1 to 4 are the presets and 5 to 10
    // the user sets, so "User n" is slot n + 4. The numbers 5 to 9 used as slots in other tests
    // follow from this.
    EXPECT_EQ(names, QStringList({"Default", "Preset 1", "Preset 2", "Preset 3", "Preset 4", "User 1", "User 2",
                                  "User 3", "User 4", "User 5", "User 6"}));
    EXPECT_EQ(combo->currentText(), "Default");
    EXPECT_EQ(Chars(), DefaultChars);
    EXPECT_TRUE(CharsReadOnly());

    EXPECT_EQ(Find<QLineEdit>("editHtmlTitle")->text(), "Skribly");
    EXPECT_EQ(PanelColor(), QColor(Qt::white));
    EXPECT_EQ(Find<QLineEdit>("editHtmlBACKGROUND")->text(), "");
    auto *css = Find<QCheckBox>("cbUseCSS");
    EXPECT_EQ(css->text(), "Cascade Style Sheets");
    EXPECT_FALSE(css->isEnabled());
    EXPECT_FALSE(css->isChecked());

    EXPECT_FALSE(Config.Changed) << "showing the dialog must not touch the settings";
}

// The set picked and the text typed into it do not wait for OK, so Cancel has nothing to take
// back. "User 3" is slot 7.
TEST_F(PreferencesTest, PickedUserSetAndItsTextStayAfterCancel)
{
    Config.Changed = false;
    Open();
    PickCharSet("User 3");
    EXPECT_FALSE(CharsReadOnly());
    TypeInto("editChars", "#");
    Click("btnCancel");

    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Form->result(), QDialog::Rejected);
    EXPECT_EQ(Config.CharSetIndex, 7);
    EXPECT_EQ(Config.GetCharSet(7), DefaultChars + "#");
    EXPECT_TRUE(Config.Changed);
}

// Return on the entry already in use is still a choice made in the list, but nothing differs after
// it, so it must not mark the settings as changed.
TEST_F(PreferencesTest, OpeningOnAUserSetAndPickingItAgainLeavesChangedAlone)
{
    Config.SetCharSet(7, QStringLiteral("@%. "));
    Config.SetCharSetIndex(7);
    Config.Changed = false;
    Open();
    EXPECT_EQ(Find<QComboBox>("cbCharSetName")->currentText(), "User 3");
    EXPECT_EQ(Chars(), "@%. ");
    EXPECT_FALSE(CharsReadOnly());

    PickCharSet("User 3");
    EXPECT_EQ(Chars(), "@%. ");
    EXPECT_FALSE(Config.Changed);
}

TEST_F(PreferencesTest, PresetIsReadOnlyAndUserSetEditableAgainWithItsText)
{
    // Slot 6 is "User 2". Its text is given before the preset is picked, to show that passing
    // through a read-only set leaves it whole.
    Config.SetCharSet(6, QStringLiteral("#@ "));
    Open();

    auto *edit = Find<QLineEdit>("editChars");
    const QColor editableBase = Find<QWidget>("tsCharSet")->palette().color(QPalette::Base);
    const QColor windowColour = Find<QWidget>("tsCharSet")->palette().color(QPalette::Window);
    // If the style used one colour for both roles, the read-only look could not be told from the
    // editable one and the checks below would prove nothing.
    ASSERT_NE(editableBase, windowColour);

    PickCharSet("Preset 2");
    EXPECT_EQ(Config.CharSetIndex, 2);
    EXPECT_EQ(Chars(), DefaultChars);
    EXPECT_TRUE(CharsReadOnly());
    EXPECT_EQ(edit->palette().color(QPalette::Base), windowColour) << "a preset must look read-only";
    // The keys are sent to the field all the same; being read-only it drops them, so the preset
    // keeps its text.
    TypeInto("editChars", "x");
    EXPECT_EQ(Config.GetCharSet(2), DefaultChars);

    PickCharSet("User 2");
    EXPECT_EQ(Config.CharSetIndex, 6);
    EXPECT_EQ(Chars(), "#@ ");
    EXPECT_FALSE(CharsReadOnly());
    EXPECT_EQ(edit->palette().color(QPalette::Base), editableBase);
}

// Every label on every page keeps a gap to the controls in its row, and those stay on the page.
TEST_F(PreferencesTest, LabelsKeepClearOfTheirFields)
{
    Open();
    ExpectLabelsClearOfTheirFields();
}

// On a German, French or Spanish system the dialog speaks that language, its longer words still
// clear of the fields beside them; on an English one it is as written.
TEST_F(PreferencesTest, SpeakTheSystemsLanguageWithLabelsClear)
{
    const struct {
        QLocale::Language Language;
        const char *Title, *FontTab, *Rendering, *Cancel;
    } languages[] = {
        {QLocale::German, "Einstellungen", "Schrift", "Darstellung", "&Abbrechen"},
        {QLocale::French, "Préférences", "Police", "Rendu", "&Annuler"},
        {QLocale::Spanish, "Preferencias", "Fuente", "Representación", "&Cancelar"},
        {QLocale::English, "Preferences", "Font", "Rendering", "&Cancel"},
    };
    for (const auto &language : languages) {
        SCOPED_TRACE(QLocale::languageToString(language.Language).toStdString());
        // The translations must be in place before the dialog is built below, so that its texts
        // are looked up in the new language.
        InstallTranslations(*qApp, QLocale(language.Language));
        // Removes the translations at the end of each pass, and also when a failed ASSERT leaves
        // the test early, so later tests find the English texts they compare with.
        const auto english = qScopeGuard([] { RemoveTranslations(*qApp); });
        Form = std::make_unique<TformPreferences>(Config, Dialogs);
        Open();
        EXPECT_EQ(Form->windowTitle(), QString::fromUtf8(language.Title));
        auto *pages = Find<QTabWidget>("PageControl");
        EXPECT_EQ(pages->tabText(0), QString::fromUtf8(language.FontTab));
        EXPECT_EQ(pages->tabText(3), QString::fromUtf8(language.Rendering));
        EXPECT_EQ(Find<QPushButton>("btnCancel")->text(), QString::fromUtf8(language.Cancel));
        ExpectLabelsClearOfTheirFields();
        // The dialog goes before the guard removes its translations at the end of the pass. Form
        // is null from here until the next pass builds another.
        Form.reset();
    }
}

TEST_F(PreferencesTest, UserSetTextIsWrittenAtEveryKeystroke)
{
    Open();
    PickCharSet("User 1");
    // Picking the set may have raised the flag already; lowered here, it shows that the keystroke
    // alone raises it.
    Config.Changed = false;
    TypeInto("editChars", "a");
    EXPECT_EQ(Config.GetCharSet(5), DefaultChars + "a");
    EXPECT_TRUE(Config.Changed);

    // Taking the character back restores the text; the rebuild is still owed.
    QTest::keyClick(Find<QLineEdit>("editChars"), Qt::Key_Backspace);
    EXPECT_EQ(Config.GetCharSet(5), DefaultChars);
    EXPECT_TRUE(Config.Changed);

    // Selecting all and deleting empties the field in one edit, the one way here to reach an empty
    // set.
    QTest::keyClick(Find<QLineEdit>("editChars"), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Find<QLineEdit>("editChars"), Qt::Key_Delete);
    EXPECT_EQ(Config.GetCharSet(5), "") << "an emptied set is stored as it is";
}

TEST_F(PreferencesTest, OkWithNothingTouchedKeepsEverySetting)
{
    UseCustomSettings();
    // Describe includes Changed, which is false here, so OK without an edit must not raise it
    // either.
    const QString before = Describe(Config);
    Open();
    EXPECT_EQ(FontLabel(), "FONT: Liberation Mono [12]");
    EXPECT_FALSE(Find<QCheckBox>("cbMono")->isChecked());
    Click("btnOK");

    EXPECT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_EQ(Describe(Config), before);

    // The other direction: a change still owed from before must survive an OK that changes
    // nothing.
    Config.Changed = true;
    Open();
    Click("btnOK");
    EXPECT_TRUE(Config.Changed);
}

// Each of these choices waits for OK: Cancel and the close box leave the settings as they were.
struct OkOnlyCase {
    // Becomes part of the generated test name, so it must be unique and made of letters, digits or
    // underscores.
    const char *Name;
    // Runs on the open dialog and makes the choice, but must not close it.
    std::function<void(PreferencesTest &)> Choose;
    std::function<void(TConfig &)> Expect; // what OK must have done to the default settings
};

// GoogleTest finds this by the argument's namespace and shows the name in messages instead of the
// object's raw bytes. It must stay in the same namespace as OkOnlyCase.
void PrintTo(const OkOnlyCase &choice, std::ostream *out) { *out << choice.Name; }

class OkOnlyChoiceTest : public PreferencesTest,
                         public ::testing::WithParamInterface<std::tuple<OkOnlyCase, std::string>> {};

// Apart from the name, each value differs from the font in UseCustomSettings, so one that is not
// carried over shows up.
const TFontDesc NewFont{QStringLiteral("Liberation Mono"), 14, false, true, false, true, 0x00FF00};
const TColor NewColor = MakeColor(0x80, 0x40, 0x20);

// Only the first two cases expect Changed to be raised. The HTML title, colour and background are
// stored on OK with the flag left as it was, so their Expect functions do not touch it. Fields are
// assigned directly, so that the expected state does not depend on what the setters do.
const OkOnlyCase OkOnlyCases[] = {
    {"ClearedMonochrome",
     [](PreferencesTest &t) { t.Find<QCheckBox>("cbMono")->click(); },
     [](TConfig &c) {
         c.AllowColor = true;
         c.Changed = true;
     }},
    {"NewFont",
     [](PreferencesTest &t) {
         // The answer is queued before the click, because the fake dialog replies during it. With
         // an empty queue the dialog counts as cancelled.
         t.Dialogs.Fonts.push_back(NewFont);
         t.Find<QToolButton>("btnFont")->click();
     },
     [](TConfig &c) {
         c.Font = NewFont;
         c.Changed = true;
     }},
    {"BackgroundColour",
     [](PreferencesTest &t) {
         t.Dialogs.Colors.push_back(NewColor);
         t.Find<QPushButton>("btnHtmlBGColor")->click();
     },
     [](TConfig &c) { c.HtmlBgColor = NewColor; }},
    {"BackgroundFile",
     [](PreferencesTest &t) {
         // An absolute path, so the field shows it unaltered; a relative one would be completed
         // from the current folder.
         t.Dialogs.AnyFiles.push_back("/srv/pictures/paper.gif");
         t.Find<QPushButton>("btnHTMLBackground")->click();
     },
     [](TConfig &c) { c.HtmlBackground = "/srv/pictures/paper.gif"; }},
    {"TypedTitleAndBackground",
     [](PreferencesTest &t) {
         auto *title = t.Find<QLineEdit>("editHtmlTitle");
         // The title field starts with the default title, so it is selected for the typing to
         // replace it; the background field starts empty. The outer spaces and angle brackets must
         // come through untouched, and the background need not name a file that exists.
         title->selectAll();
         QTest::keyClicks(title, " My <page> ");
         t.TypeInto("editHtmlBACKGROUND", "not a file");
     },
     [](TConfig &c) {
         c.HtmlTitle = " My <page> ";
         c.HtmlBackground = "not a file";
     }},
};

TEST_P(OkOnlyChoiceTest, TakesEffectOnOkOnly)
{
    const auto &[choice, closeButton] = GetParam();
    const char *closeBy = closeButton.c_str();
    Config.Changed = false;
    // A second default settings object: Expect changes it by hand, and it must then describe the
    // same as the one the dialog changed.
    TConfig expected;
    expected.Changed = false;
    const QString before = Describe(Config);

    Open();
    choice.Choose(*this);
    EXPECT_EQ(Describe(Config), before) << "nothing may reach the settings before OK";

    if (QString(closeBy) == "btnOK") {
        Click("btnOK");
        choice.Expect(expected);
        EXPECT_EQ(Describe(Config), Describe(expected));
    } else {
        // "closeBox" is no widget's name; it stands for closing the window itself, which must
        // count as a rejection just as Cancel does.
        if (QString(closeBy) == "closeBox")
            Form->close();
        else
            Click(closeBy);
        EXPECT_FALSE(Form->isVisible());
        EXPECT_EQ(Form->result(), QDialog::Rejected);
        EXPECT_EQ(Describe(Config), before);
    }
}

// Five choices with three ways of closing give fifteen tests, named like "NewFont_btnCancel".
INSTANTIATE_TEST_SUITE_P(Choices, OkOnlyChoiceTest,
                         ::testing::Combine(::testing::ValuesIn(OkOnlyCases),
                                            ::testing::Values(std::string("btnOK"), std::string("btnCancel"),
                                                              std::string("closeBox"))),
                         [](const auto &test) {
                             return std::string(std::get<0>(test.param).Name) + "_" + std::get<1>(test.param);
                         });

TEST_F(PreferencesTest, CancelledChoicesAreGoneAtTheNextOpening)
{
    UseCustomSettings();
    Dialogs.Fonts.push_back(NewFont);
    Dialogs.Colors.push_back(NewColor);
    Open();
    Find<QToolButton>("btnFont")->click();
    // The font dialog must open on the font in the settings, not on a default.
    EXPECT_EQ(Dialogs.LastFontShown, Config.GetFont());
    EXPECT_EQ(FontLabel(), "FONT: Liberation Mono [14]");
    Find<QPushButton>("btnHtmlBGColor")->click();
    EXPECT_EQ(Dialogs.LastColorShown, Config.HtmlBgColor);
    EXPECT_EQ(PanelColor(), ToQColor(NewColor));
    Find<QCheckBox>("cbMono")->setChecked(true);
    Find<QLineEdit>("editHtmlTitle")->setText("draft");
    Click("btnCancel");

    Open();
    EXPECT_EQ(FontLabel(), "FONT: Liberation Mono [12]");
    EXPECT_EQ(PanelColor(), ToQColor(Config.HtmlBgColor));
    EXPECT_FALSE(Find<QCheckBox>("cbMono")->isChecked());
    EXPECT_EQ(Find<QLineEdit>("editHtmlTitle")->text(), "Ships");
    // "User 4" is slot 8 from UseCustomSettings; the set in use is not affected by the cancelled
    // choices.
    EXPECT_EQ(Find<QComboBox>("cbCharSetName")->currentText(), "User 4");
    EXPECT_EQ(Chars(), "#*+. ");

    // The colour dialog starts from the settings again, and from its own last colour after that.
    Dialogs.Colors.push_back(NewColor);
    Find<QPushButton>("btnHtmlBGColor")->click();
    EXPECT_EQ(Dialogs.LastColorShown, Config.HtmlBgColor);
    // The queue is empty now, so this click is cancelled, but the dialog still opens on the colour
    // accepted one click earlier, although OK has not been pressed.
    Find<QPushButton>("btnHtmlBGColor")->click();
    EXPECT_EQ(Dialogs.LastColorShown, NewColor);
}

// Nothing is queued, so all three dialogs report a cancel. OK is pressed at the end because it
// writes whatever the page holds, which would expose a value lost on the way.
TEST_F(PreferencesTest, CancelledFontColourAndFileDialogsChangeNothing)
{
    UseCustomSettings();
    const QString before = Describe(Config);
    Open();
    Find<QToolButton>("btnFont")->click();
    Find<QPushButton>("btnHtmlBGColor")->click();
    Find<QPushButton>("btnHTMLBackground")->click();

    EXPECT_EQ(FontLabel(), "FONT: Liberation Mono [12]");
    EXPECT_EQ(PanelColor(), ToQColor(Config.HtmlBgColor));
    EXPECT_EQ(Find<QLineEdit>("editHtmlBACKGROUND")->text(), "/tmp/paper.png");
    Click("btnOK");
    EXPECT_EQ(Describe(Config), before);
}

TEST_F(PreferencesTest, ChosenBackgroundFileIsShownWithItsFullPath)
{
    Dialogs.AnyFiles.push_back("paper.gif");
    Open();
    Find<QPushButton>("btnHTMLBackground")->click();
    EXPECT_EQ(Find<QLineEdit>("editHtmlBACKGROUND")->text(), QDir::current().absoluteFilePath("paper.gif"));
}

// Files without a dot are listed under "All Files (*.*)" as well.
TEST(BackgroundFileDialog, AllFilesListsNamesWithoutADot)
{
    QTemporaryDir dir;
    for (const char *name : {"README", "paper.gif"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QStringList filters;
    QStringList listed;
    // OpenAnyFile blocks in the dialog's own event loop, so the work is queued beforehand and runs
    // inside that loop. The captured locals outlive it, as the call returns only after reject().
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        dialog->setDirectory(dir.path());
        auto *model = dialog->findChild<QFileSystemModel *>();
        if (!model) {
            // The dialog must be closed before FAIL leaves the lambda, or OpenAnyFile would never
            // return.
            dialog->reject();
            FAIL() << "the dialog has no file system model";
        }
        const QModelIndex folder = model->index(dir.path());
        // The model reads folders in the background, so the rows are waited for and not counted at
        // once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(folder) == 2; }, 2000));
        for (int row = 0; row < model->rowCount(folder); ++row)
            listed << model->index(row, 0, folder).data().toString();
        dialog->reject();
    });
    TQtDialogs dialogs;
    EXPECT_EQ(dialogs.OpenAnyFile(nullptr), std::nullopt);
    EXPECT_EQ(filters, QStringList{"All Files (*.*)"});
    // The model's order is not relied on. Sorting goes by character code, so "README" comes before
    // "paper.gif": R is 82 and p is 112.
    listed.sort();
    EXPECT_EQ(listed.join(','), "README,paper.gif");
}

TEST_F(PreferencesTest, EnterAndEscNeitherConfirmNorCancel)
{
    Open();
    // A choice left waiting for OK: had any of the keys below confirmed the dialog, AllowColor
    // would be true at the end.
    Find<QCheckBox>("cbMono")->setChecked(false);
    ShowPage("tsHtml");
    auto *title = Find<QLineEdit>("editHtmlTitle");
    // The casts give the list one element type. Three targets and three keys make nine presses;
    // the buttons are included because a focused button could take Return as a click.
    for (QWidget *target : {static_cast<QWidget *>(title), static_cast<QWidget *>(Find<QPushButton>("btnOK")),
                            static_cast<QWidget *>(Find<QPushButton>("btnCancel"))}) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QTest::keyClick(target, key);
            EXPECT_TRUE(Form->isVisible()) << target->objectName().toStdString() << " key " << key;
        }
    }
    EXPECT_FALSE(Config.AllowColor);
}

TEST_F(PreferencesTest, PageLastShownIsSelectedAtTheNextOpening)
{
    Open();
    ShowPage("tsHtml");
    Click("btnCancel");
    // The same dialog object opens again and keeps its page even after Cancel, whereas a newly
    // built one starts on the font page.
    Open();
    EXPECT_EQ(Find<QTabWidget>("PageControl")->currentWidget(), Find<QWidget>("tsHtml"));
}

TEST_F(PreferencesTest, ModalOpeningFillsFromSettingsAndOkApplies)
{
    Config.SetCharSetIndex(9);
    Config.Changed = false;
    QString shownSet;
    // exec() does not return until the dialog closes, so this runs inside its event loop and its
    // last click lets the test go on. Slot 9, set above, is "User 5".
    QTimer::singleShot(0, Form.get(), [&] {
        shownSet = Find<QComboBox>("cbCharSetName")->currentText();
        Find<QCheckBox>("cbMono")->click();
        Click("btnOK");
    });
    EXPECT_EQ(Form->exec(), QDialog::Accepted);
    EXPECT_EQ(shownSet, "User 5");
    EXPECT_TRUE(Config.AllowColor);
    EXPECT_TRUE(Config.Changed);
}

// The Rendering page shows the settings' choices, applies them on OK and drops them on Cancel.
TEST_F(PreferencesTest, RenderingPageShowsAndAppliesMatchingDitheringAndCells)
{
    Config.Rendering = {TMatching::Detail, TDithering::None, false};
    Open();
    ShowPage("tsRendering");
    auto *matching = Find<QComboBox>("cbMatching");
    auto *dithering = Find<QComboBox>("cbDithering");
    EXPECT_EQ(matching->currentText(), "Detail");
    EXPECT_EQ(dithering->currentText(), "None");
    EXPECT_FALSE(Find<QCheckBox>("cbColorCells")->isChecked());
    EXPECT_EQ(Find<QCheckBox>("cbColorCells")->text(), "Colour the cells");

    matching->setCurrentIndex(matching->findText("Classic"));
    dithering->setCurrentIndex(dithering->findText("Diffusion"));
    Find<QCheckBox>("cbColorCells")->click();
    Click("btnCancel");
    EXPECT_EQ(Config.Rendering, (TRenderOptions{TMatching::Detail, TDithering::None, false}));

    Open();
    // The widgets found earlier are still valid, since the same dialog is opened again. "Classic"
    // was cancelled, so matching is back at "Detail" and is left alone.
    dithering->setCurrentIndex(dithering->findText("Diffusion"));
    // A click toggles, so this also shows that the cancelled tick is gone: had it stayed, the box
    // would now be cleared and the check below would find false.
    Find<QCheckBox>("cbColorCells")->click();
    Click("btnOK");
    EXPECT_EQ(Config.Rendering, (TRenderOptions{TMatching::Detail, TDithering::Diffusion, true}));

    Open();
    matching->setCurrentIndex(matching->findText("Shape"));
    Click("btnOK");
    EXPECT_EQ(Config.Rendering.Matching, TMatching::Shape);
}

} // namespace

// A symbol set fills the editable set in use at once, as typing would, and the settings file keeps
// it; a read-only set offers no filling.
TEST_F(PreferencesTest, SymbolSetFillsAUserSetThatTheSettingsFileKeeps)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A file in a temporary folder, so that saving does not touch the user's own settings.
    Config.FileName = dir.filePath("Skribly.cfg");
    Open();
    auto *symbols = Find<QComboBox>("cbSymbolSet");
    PickCharSet("Preset 1");
    EXPECT_FALSE(symbols->isEnabled());

    PickCharSet("User 4");
    ASSERT_TRUE(symbols->isEnabled());
    Config.Changed = false;
    // Chooses as PickCharSet does, but cannot check the index afterwards, because the list returns
    // to no selection once the set is filled.
    const auto fill = [&](const QString &name) {
        const int index = symbols->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        symbols->showPopup();
        symbols->view()->setCurrentIndex(symbols->model()->index(index, 0));
        QTest::keyClick(symbols->view(), Qt::Key_Return);
    };
    fill("Braille");
    EXPECT_EQ(Chars(), SymbolSetChars(TSymbolSet::Braille));
    // A second fill replaces the first one's characters and does not add to them.
    fill("Blocks");
    EXPECT_EQ(Chars(), SymbolSetChars(TSymbolSet::Blocks));
    EXPECT_EQ(Config.GetCharSet(8), SymbolSetChars(TSymbolSet::Blocks));
    EXPECT_TRUE(Config.Changed);
    EXPECT_EQ(symbols->currentIndex(), -1) << "the list names no set of its own";
    // isVisibleTo also takes the label's page into account, and PickCharSet has already brought
    // that to the front.
    EXPECT_FALSE(Find<QLabel>("labelMissingGlyphs")->isVisibleTo(Form.get()));
    // Cancel comes before Save on purpose: the filled text is already in the settings and must
    // reach the file all the same.
    Click("btnCancel");

    Config.Save();
    TConfig loaded;
    loaded.FileName = Config.FileName;
    loaded.Load();
    EXPECT_EQ(loaded.CharSetIndex, 8);
    EXPECT_EQ(loaded.GetCharSet(8), SymbolSetChars(TSymbolSet::Blocks));
}

// Sextants and octants fill a user set too, and the settings file keeps them exactly: characters
// beyond the Basic Multilingual Plane, the blank second. No font need have them, as they are drawn
// as their shapes, so the page names none as missing.
TEST_F(PreferencesTest, SextantsAndOctantsFillAUserSetThatTheSettingsFileKeeps)
{
    // Slots 6 and 9 are "User 2" and "User 5". Both passes share Config and its file, so the
    // second opens on the set the first one left in use.
    const struct {
        const char *Name;
        TSymbolSet Set;
        int Slot;
    } cases[] = {{"Sextants", TSymbolSet::Sextants, 6}, {"Octants", TSymbolSet::Octants, 9}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Config.FileName = dir.filePath("Skribly.cfg");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Open();
        PickCharSet(Config.GetCharSetName(c.Slot));
        auto *symbols = Find<QComboBox>("cbSymbolSet");
        const int index = symbols->findText(c.Name);
        ASSERT_GE(index, 0);
        symbols->showPopup();
        symbols->view()->setCurrentIndex(symbols->model()->index(index, 0));
        QTest::keyClick(symbols->view(), Qt::Key_Return);
        EXPECT_EQ(Chars(), SymbolSetChars(c.Set));
        EXPECT_FALSE(Find<QLabel>("labelMissingGlyphs")->isVisibleTo(Form.get()));
        Click("btnOK");
        Config.Save();
        TConfig loaded;
        loaded.FileName = Config.FileName;
        loaded.Load();
        EXPECT_EQ(loaded.CharSetIndex, c.Slot);
        // The comparison is exact: a character beyond the Basic Multilingual Plane takes two
        // UTF-16 units in a QString, and a trimmed blank or a broken pair would make the texts
        // differ.
        EXPECT_EQ(loaded.GetCharSet(c.Slot), SymbolSetChars(c.Set));
    }
}

// U+0378 is unassigned: no font has it, and the page says so while it is in the set.
TEST_F(PreferencesTest, ACharacterNoFontHasIsNamedOnThePage)
{
    Open();
    PickCharSet("User 1");
    auto *missing = Find<QLabel>("labelMissingGlyphs");
    EXPECT_FALSE(missing->isVisibleTo(Form.get()));
    Find<QLineEdit>("editChars")->insert(QString::fromUcs4(U"\u0378")); // as typed, in a way QTest cannot

    EXPECT_TRUE(missing->isVisibleTo(Form.get()));
    EXPECT_EQ(missing->text(), "No installed font has U+0378.");
    // The label is hidden until needed, so its place is checked once it shows: it must not run
    // past the bottom of the page.
    EXPECT_LE(missing->geometry().bottom(), Find<QWidget>("tsCharSet")->height());
    // Removes the character just inserted, as the cursor stands behind it; the message must go
    // with it at once.
    QTest::keyClick(Find<QLineEdit>("editChars"), Qt::Key_Backspace);
    EXPECT_FALSE(missing->isVisibleTo(Form.get()));
}
