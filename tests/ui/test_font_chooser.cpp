/*
 * Works the font chooser with clicks and keys and compares the font it hands back with the one it
 * was opened on. Tests either show the window with OpenOn and go on at once, or run it modally
 * through TFontChooser::Choose, which blocks until the window closes; the actions must then be
 * queued with WhenModal beforehand. The fixture's helpers act on Window, so that has to be set
 * before they are used. The last suite takes the way through the whole program and compares the
 * [FONT] section of the settings file before and after.
 */
#include "font_chooser.h"
#include "ui_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Fonts are compared as text, so that a failure shows every field of both.
QString Describe(const TFontDesc &font)
{
    return QStringLiteral("%1/%2/bold=%3 italic=%4 underline=%5 strikeout=%6/color=%7")
        .arg(font.Name)
        .arg(font.Size)
        .arg(font.Bold)
        .arg(font.Italic)
        .arg(font.Underline)
        .arg(font.StrikeOut)
        .arg(font.Color);
}

// No font gives "cancelled", which cannot equal a description, as those contain slashes.
std::string Describe(const std::optional<TFontDesc> &font)
{
    return font ? Describe(*font).toStdString() : "cancelled";
}

// Runs `act` on the modal window called `name` as soon as it is up. Should it never come, the
// test fails and whatever modal window there is gets closed, so no test hangs.
void WhenModal(const QString &name, std::function<void(QWidget *)> act)
{
    // WhenModal returns at once and the timer works on from the event loop, including the loop of
    // the modal window itself. Whatever `act` captures by reference must therefore live until that
    // window has closed.
    auto *poll = new QTimer(qApp);
    // The five seconds run from the call of WhenModal, not from the moment something opens the
    // window.
    const QDeadlineTimer deadline(5000);
    QObject::connect(poll, &QTimer::timeout, [=] {
        QWidget *modal = QApplication::activeModalWidget();
        const bool found = modal && modal->objectName() == name && modal->isVisible();
        if (!found && !deadline.hasExpired())
            return;
        // Stopped before `act` runs, because `act` may open another modal window, whose event loop
        // would let the timer fire again and run `act` a second time.
        poll->stop();
        // Not deleted directly, as this lambda belongs to the timer's connection and is still
        // running.
        poll->deleteLater();
        if (found) {
            act(modal);
            return;
        }
        ADD_FAILURE() << "no modal window " << name.toStdString();
        // With no modal window at all the cast gives null and there is nothing to close.
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    });
    poll->start(10);
}

void ClickChild(QWidget *window, const char *name)
{
    auto *button = window->findChild<QAbstractButton *>(QString::fromLatin1(name));
    // Leaves only this function; the caller carries on after the recorded failure.
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

// The family fontconfig shows for a face name, asked of Qt's font matching rather than of the
// chooser.
QString ResolvedFamily(const QString &name) { return QFontInfo(QFont(name)).family(); }

// Compares the widths of a narrow and a wide letter, so the verdict does not rest on a fixed-pitch
// flag in the font.
bool MeasuresFixed(const QString &family)
{
    const QFontMetrics metrics(QFont(family, 12));
    return metrics.horizontalAdvance(QLatin1Char('i')) == metrics.horizontalAdvance(QLatin1Char('W'));
}

// The members are public because the lambdas in ChoiceCases, which stand outside the class, call
// them.
class FontChooserTest : public ::testing::Test {
public:
    TFakeDialogs Dialogs;
    // Declared after Dialogs, with which it is built, so that it is destroyed first.
    std::unique_ptr<TFontChooser> Chooser;
    // After OpenOn this is Chooser's window; in the choice test it is the one made inside Choose,
    // and Chooser stays null.
    TFontChooser *Window = nullptr; // the chooser the helpers work on

    void OpenOn(const TFontDesc &font)
    {
        Chooser = std::make_unique<TFontChooser>(font, Dialogs);
        Window = Chooser.get();
        Window->show();
    }

    template <typename W> W *Find(const char *name) const
    {
        W *widget = Window->findChild<W *>(QString::fromLatin1(name));
        // The fatal form is not possible in a function that returns a value.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    QStringList Items(const char *list) const
    {
        QStringList items;
        auto *widget = Find<QListWidget>(list);
        for (int row = 0; row < widget->count(); ++row)
            items << widget->item(row)->text();
        return items;
    }

    std::string Selected(const char *list) const
    {
        const QListWidgetItem *item = Find<QListWidget>(list)->currentItem();
        // An item can be current without being selected, so both are asked. An empty result means
        // that nothing is selected.
        return item && item->isSelected() ? item->text().toStdString() : std::string();
    }

    void Pick(const char *list, const QString &text)
    {
        auto *widget = Find<QListWidget>(list);
        const QList<QListWidgetItem *> found = widget->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        // An item outside the visible part has a rectangle outside the viewport, and the click
        // would miss it.
        widget->scrollToItem(found[0]);
        // Item views take their mouse events on the viewport, and visualItemRect is in its
        // coordinates.
        QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, widget->visualItemRect(found[0]).center());
        ASSERT_EQ(widget->currentItem(), found[0]);
    }

    // A listed family that the alias Courier does not resolve to.
    QString OtherFamily() const
    {
        for (const QString &family : Items("listFamily"))
            if (family != ResolvedFamily("Courier"))
                return family;
        // Empty when Courier's family is the only one listed; the OtherFamily choice checks for
        // that before it picks.
        return QString();
    }

    void TypeSize(const QString &text)
    {
        auto *edit = Find<QLineEdit>("editSize");
        // Selecting and deleting first makes the new text replace the old, and an empty text
        // leaves the field empty.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
};

// Opening shows the font as it is, and OK without a touch gives it back exactly, however its
// name relates to the families on the list.
struct OpeningCase {
    const char *Name;
    TFontDesc Font;
    // An empty string, unlike nullptr, means that no family is selected, as for a proportional
    // face, which is not listed.
    const char *Family; // the family shown selected; nullptr: the one fontconfig resolves the name to
    const char *Style;
};

// GoogleTest finds this by the argument's type and shows the name instead of the raw bytes of the
// struct.
void PrintTo(const OpeningCase &opening, std::ostream *out) { *out << opening.Name; }

class FontChooserOpeningTest : public FontChooserTest, public ::testing::WithParamInterface<OpeningCase> {};

// The third value of a font is bold and the fourth italic, so "false, true" has to show the style
// Italic. Values left out keep their defaults.
const OpeningCase OpeningCases[] = {
    {"CourierAlias", {"Courier", 10}, nullptr, "Regular"},
    {"CourierNewWithEveryEffectAndColour",
     {"Courier New", 13, false, true, true, true, MakeColor(200, 30, 40)},
     nullptr,
     "Italic"},
    {"ListedFamilyBold", {"Liberation Mono", 12, true}, "Liberation Mono", "Bold"},
    {"ListedFamilyInOtherCase", {"liberation mono", 7, true, true}, "Liberation Mono", "Bold Italic"},
    {"ProportionalFace", {"Liberation Sans", 9}, "", "Regular"},
    {"SizeNoListHas", {"Courier", 250}, nullptr, "Regular"},
};

TEST_P(FontChooserOpeningTest, ShowsTheFontAndOkUntouchedGivesItBack)
{
    const OpeningCase &opening = GetParam();
    const TFontDesc &font = opening.Font;
    OpenOn(font);

    const QString family = opening.Family ? QString::fromLatin1(opening.Family) : ResolvedFamily(font.Name);
    EXPECT_EQ(Selected("listFamily"), family.toStdString());
    if (!opening.Family) {
        // The rows with nullptr need a machine on which the name resolves to a family called
        // something else; with a real family named Courier installed, this check would fail.
        EXPECT_NE(Selected("listFamily"), font.Name.toStdString()) << "an alias is no family of its own";
    }
    EXPECT_EQ(Selected("listStyle"), opening.Style);
    EXPECT_EQ(Find<QLineEdit>("editSize")->text().toStdString(), std::to_string(font.Size));
    EXPECT_EQ(Find<QCheckBox>("cbUnderline")->isChecked(), font.Underline);
    EXPECT_EQ(Find<QCheckBox>("cbStrikeOut")->isChecked(), font.StrikeOut);
    auto *sample = Find<QLabel>("labelSample");
    // The sample shows the face the name resolves to, even when the list has nothing selected.
    EXPECT_EQ(QFontInfo(sample->font()).family().toStdString(), ResolvedFamily(font.Name).toStdString());
    EXPECT_EQ(sample->palette().color(QPalette::WindowText), ToQColor(font.Color));

    ClickChild(Chooser.get(), "btnOK");
    EXPECT_EQ(Chooser->result(), QDialog::Accepted);
    // The name must come back as it was given, such as Courier, and not as the family selected in
    // the list.
    EXPECT_EQ(Describe(Chooser->ChosenFont()), Describe(font));
}

INSTANTIATE_TEST_SUITE_P(Fonts, FontChooserOpeningTest, ::testing::ValuesIn(OpeningCases),
                         [](const auto &test) { return std::string(test.param.Name); });

TEST_F(FontChooserTest, ListsFixedPitchFamiliesOnly)
{
    OpenOn(TFontDesc{"Courier", 10});
    const QStringList listed = Items("listFamily");
    ASSERT_FALSE(listed.isEmpty());
    EXPECT_TRUE(listed.contains(ResolvedFamily("Courier")));
    for (const QString &family : listed)
        EXPECT_TRUE(MeasuresFixed(family)) << family.toStdString();

    int proportional = 0;
    // The check also runs the other way: each family on the machine that measures proportional
    // must be absent from the list.
    for (const QString &family : QFontDatabase::families())
        if (!MeasuresFixed(family)) {
            ++proportional;
            EXPECT_FALSE(listed.contains(family)) << family.toStdString();
        }
    EXPECT_GT(proportional, 0) << "the machine should have a proportional family to leave out";
}

// What each control of the chooser does to the font it opened on (Courier 10), and that only OK
// hands it back.
struct ChoiceCase {
    const char *Name;
    std::function<void(FontChooserTest &)> Choose;
    // Receives a copy of the opened font and changes just the fields the choice should change. It
    // needs the open window because OtherFamily reads the family list from it.
    std::function<void(FontChooserTest &, TFontDesc &)> Expect; // asked while the chooser is still open
};

void PrintTo(const ChoiceCase &choice, std::ostream *out) { *out << choice.Name; }

// The second parameter says how the chooser is closed, so each choice is tried with OK, with
// Cancel and with the close box.
class FontChooserChoiceTest : public FontChooserTest,
                              public ::testing::WithParamInterface<std::tuple<ChoiceCase, std::string>> {};

const TColor PickedColor = MakeColor(0x12, 0x34, 0x56);

const ChoiceCase ChoiceCases[] = {
    {"OtherFamily",
     [](FontChooserTest &t) {
         ASSERT_FALSE(t.OtherFamily().isEmpty()) << "needs a second fixed-pitch family";
         t.Pick("listFamily", t.OtherFamily());
     },
     [](FontChooserTest &t, TFontDesc &f) { f.Name = t.OtherFamily(); }},
    {"OtherFamilyAndBackKeepsTheName",
     [](FontChooserTest &t) {
         // Going back to the family that Courier resolves to must restore the name Courier rather
         // than put the family's name in its place, so the expected font is unchanged.
         t.Pick("listFamily", t.OtherFamily());
         t.Pick("listFamily", ResolvedFamily("Courier"));
     },
     [](FontChooserTest &, TFontDesc &) {}},
    {"BoldItalic", [](FontChooserTest &t) { t.Pick("listStyle", "Bold Italic"); },
     [](FontChooserTest &, TFontDesc &f) { f.Bold = f.Italic = true; }},
    {"ListedSize", [](FontChooserTest &t) { t.Pick("listSize", "14"); },
     [](FontChooserTest &, TFontDesc &f) { f.Size = 14; }},
    {"TypedSizeNoListHas", [](FontChooserTest &t) { t.TypeSize("250"); },
     [](FontChooserTest &, TFontDesc &f) { f.Size = 250; }},
    {"TypedSizeOne", [](FontChooserTest &t) { t.TypeSize("1"); },
     [](FontChooserTest &, TFontDesc &f) { f.Size = 1; }},
    {"UnderlineAndStrikeOut",
     [](FontChooserTest &t) {
         QTest::mouseClick(t.Find<QCheckBox>("cbUnderline"), Qt::LeftButton);
         QTest::mouseClick(t.Find<QCheckBox>("cbStrikeOut"), Qt::LeftButton);
     },
     [](FontChooserTest &, TFontDesc &f) { f.Underline = f.StrikeOut = true; }},
    {"Colour",
     [](FontChooserTest &t) {
         // Queued before the click, since the fake takes its reply at once. With the queue empty,
         // as in ColourDialogCancelled, the same click counts as cancelled.
         t.Dialogs.Colors.push_back(PickedColor);
         QTest::mouseClick(t.Find<QPushButton>("btnColor"), Qt::LeftButton);
         EXPECT_EQ(t.Dialogs.LastColorShown, 0u) << "the colour dialog starts on the font's colour";
         EXPECT_EQ(t.Find<QLabel>("labelSample")->palette().color(QPalette::WindowText), ToQColor(PickedColor));
     },
     [](FontChooserTest &, TFontDesc &f) { f.Color = PickedColor; }},
    {"ColourDialogCancelled",
     [](FontChooserTest &t) { QTest::mouseClick(t.Find<QPushButton>("btnColor"), Qt::LeftButton); },
     [](FontChooserTest &, TFontDesc &) {}},
};

TEST_P(FontChooserChoiceTest, TakesEffectOnOkOnly)
{
    const auto &[choice, closeButton] = GetParam();
    const char *closeBy = closeButton.c_str();
    const TFontDesc opened{"Courier", 10};
    TFontDesc expected = opened;

    // Capturing by reference works because Choose below does not return before the window is
    // closed, so all the locals are still there.
    WhenModal("FontChooser", [&](QWidget *window) {
        // Choose makes its own window, so the helpers have to be pointed at it before the choice
        // uses them.
        Window = static_cast<TFontChooser *>(window);
        choice.Choose(*this);
        choice.Expect(*this, expected);
        // Closing the window directly takes the way of the title bar's button, which QDialog
        // treats as a rejection.
        if (QString(closeBy) == "closeBox")
            window->close();
        else
            ClickChild(window, closeBy);
    });
    const std::optional<TFontDesc> chosen = TFontChooser::Choose(nullptr, opened, Dialogs);

    // The expected font is worked out for every way of closing but compared only for OK; the
    // others must give no font, whatever was chosen.
    if (QString(closeBy) == "btnOK")
        EXPECT_EQ(Describe(chosen), Describe(expected).toStdString());
    else
        EXPECT_EQ(Describe(chosen), "cancelled");
}

INSTANTIATE_TEST_SUITE_P(Choices, FontChooserChoiceTest,
                         ::testing::Combine(::testing::ValuesIn(ChoiceCases),
                                            ::testing::Values(std::string("btnOK"), std::string("btnCancel"),
                                                              std::string("closeBox"))),
                         [](const auto &test) {
                             // Joined with an underscore, as in Colour_btnOK, because GoogleTest
                             // allows only letters, digits and underscores in these names.
                             return std::string(std::get<0>(test.param).Name) + "_" + std::get<1>(test.param);
                         });

// A size field that holds no positive number cannot be confirmed.
TEST_F(FontChooserTest, OkWaitsForAPositiveSize)
{
    OpenOn(TFontDesc{"Courier", 10});
    auto *ok = Find<QPushButton>("btnOK");
    // "00" shows that the number counts and not the text: it differs from "0" but is not positive
    // either.
    for (const char *text : {"", "0", "00"}) {
        TypeSize(text);
        EXPECT_FALSE(ok->isEnabled()) << '"' << text << '"';
    }
    TypeSize("9");
    EXPECT_TRUE(ok->isEnabled());
    // A typed size that the list has is also selected there.
    EXPECT_EQ(Selected("listSize"), "9");
    EXPECT_EQ(Chooser->ChosenFont().Size, 9);
}

// The whole path a user takes: Preferences, Font..., OK, OK, Exit, with the real chooser. The
// font keys come back as they were written, but for a colour chosen with the colour button.
struct RoundTripCase {
    const char *Name;
    const char *FontSection;
    std::optional<TColor> Pick; // a colour chosen in the chooser, if any
    const char *Written;        // the section after Exit; nullptr: as it was
};

void PrintTo(const RoundTripCase &trip, std::ostream *out) { *out << trip.Name; }

class FontRoundTripTest : public ProgramTest, public ::testing::WithParamInterface<RoundTripCase> {
public:
    // Returns the [FONT] section as it is on disk, with CR LF turned into LF so that it can be
    // compared directly with the table, or an empty string if there is none.
    QString FontSection()
    {
        QFile file(SettingsPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const qsizetype start = text.indexOf(QStringLiteral("[FONT]\n"));
        if (start < 0)
            return QString();
        // The section ends at the next opening bracket, which works as long as no value holds one.
        // Without a further section, the length -1 takes the rest of the text.
        const qsizetype end = text.indexOf(QLatin1Char('['), start + 1);
        QString section = text.mid(start, end < 0 ? -1 : end - start);
        // Two line ends at the end are cut to one, so "SIZE=10\n\n" becomes "SIZE=10\n" and keeps
        // the end of its last line.
        while (section.endsWith(QStringLiteral("\n\n"))) // the blank line before the next section
            section.chop(1);
        return section;
    }
};

// Colours are stored as decimal numbers with red in the lowest byte: 0x12 + 0x34 * 256 + 0x56 *
// 65536 = 5649426, and 255 is pure red.
const RoundTripCase RoundTripCases[] = {
    {"Courier10",
     "[FONT]\nNAME=Courier\nSIZE=10\nCOLOR=0\nALLOWBOLD=0\nALLOWUNDERLINE=0\nALLOWITALIC=0\nALLOWSTRIKEOUT=0\n",
     std::nullopt, nullptr},
    {"LiberationMonoBold12",
     "[FONT]\nNAME=Liberation Mono\nSIZE=12\nCOLOR=0\nALLOWBOLD=1\nALLOWUNDERLINE=0\nALLOWITALIC=0\nALLOWSTRIKEOUT=0\n",
     std::nullopt, nullptr},
    {"ColouredCourierNewWithEffects",
     "[FONT]\nNAME=Courier New\nSIZE=9\nCOLOR=255\nALLOWBOLD=0\nALLOWUNDERLINE=1\nALLOWITALIC=1\nALLOWSTRIKEOUT=1\n",
     std::nullopt, nullptr},
    {"ColourFromTheButton",
     "[FONT]\nNAME=Courier\nSIZE=10\nCOLOR=0\nALLOWBOLD=0\nALLOWUNDERLINE=0\nALLOWITALIC=0\nALLOWSTRIKEOUT=0\n",
     MakeColor(0x12, 0x34, 0x56),
     "[FONT]\nNAME=Courier\nSIZE=10\nCOLOR=5649426\nALLOWBOLD=0\nALLOWUNDERLINE=0\nALLOWITALIC=0\nALLOWSTRIKEOUT=0\n"},
};

TEST_P(FontRoundTripTest, PreferencesFontOkOkExitKeepsTheFontKeys)
{
    const RoundTripCase &trip = GetParam();
    WriteSettings(trip.FontSection);
    Start();
    // Makes the fake pass the font request on to the real chooser; the colour button still gets
    // its reply from the queue.
    Dialogs.RealFontChooser = true;
    if (trip.Pick)
        Dialogs.Colors.push_back(*trip.Pick);

    bool chooserShown = false;
    WhenModal("formPreferences", [&](QWidget *preferences) {
        // Set up before the click on btnFont, which returns only when the chooser has closed. The
        // click on OK in the preferences therefore comes after the font has been chosen.
        WhenModal("FontChooser", [&](QWidget *chooser) {
            chooserShown = true;
            if (trip.Pick)
                ClickChild(chooser, "btnColor");
            ClickChild(chooser, "btnOK");
        });
        ClickChild(preferences, "btnFont");
        ClickChild(preferences, "btnOK");
    });
    PressKeys(QKeySequence("Ctrl+P"));
    // If the chooser never opened, the section could stay as it was and the rows that expect no
    // change would look right.
    EXPECT_TRUE(chooserShown);
    Mdi().mmFileExit->trigger();
    // The file is read only once the program is gone, so that whatever it writes on its way out is
    // included.
    Program.reset();

    EXPECT_EQ(FontSection().toStdString(), trip.Written ? trip.Written : trip.FontSection);
    EXPECT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Fonts, FontRoundTripTest, ::testing::ValuesIn(RoundTripCases),
                         [](const auto &test) { return std::string(test.param.Name); });

} // namespace
