/*
 * Builds a fixed-size settings dialog of four tabs over a button strip and moves values between
 * its widgets and the shared TConfig. Going from hidden to shown, the dialog reloads its widgets
 * from TConfig, so edits abandoned earlier do not reappear. The character-set handlers write to
 * TConfig as the user works, while the other pages wait for ApplyToConfig, which runs on OK. The
 * chosen font and page colour are held in members until then. The warning about missing glyphs
 * depends on both the working font and the character field, so a change to either one recomputes
 * it.
 */
#include "form_preferences.h"

#include "config.h"
#include "dialog_provider.h"
#include "glyph_table.h"
#include "symbol_sets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <climits>

namespace {

QFont DialogFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    return font;
}

QFont CharsFont()
{
    QFont font(QStringLiteral("Courier"));
    font.setPointSize(8);
    return font;
}

// Returns the widget it was given, with its concrete type, so that creating, naming and placing it
// fit in one assignment to a typed member.
template <typename W> W *Place(W *widget, const char *name, int left, int top, int width, int height)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// Labels size themselves to their text, so only their corner is fixed.
QLabel *PlaceLabel(QWidget *parent, const char *name, const QString &caption, int left, int top)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

// Neither button may act on Enter: a dialog otherwise makes the focused push button its default.
QPushButton *PlainButton(const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QPushButton *EllipsisButton(QWidget *parent)
{
    auto *button = PlainButton(QStringLiteral("..."), parent);
    QFont bold = button->font();
    bold.setBold(true);
    button->setFont(bold);
    return button;
}

// The page layout was drawn for a narrow 8-point font; with wider ones a label would run into its
// field. Each field then starts far enough right of the labels beside it, keeping its right edge,
// so the columns stay lined up.
void MakeRoomForLabels(const QList<QLabel *> &labels, const QList<QWidget *> &fields)
{
    // Take a label at x 2 that is 45 wide, beside fields starting at 37. Its right() is 46, so
    // labelsEnd becomes 46 + 1 + 4 = 51 and the shift is 14. A field of 269 at x 37 then becomes
    // one of 255 at x 51. QRect::right() is the last pixel inside the rectangle, hence the + 1.
    constexpr int Gap = 4;
    int labelsEnd = 0;
    for (const QLabel *label : labels)
        labelsEnd = std::max(labelsEnd, label->geometry().right() + 1 + Gap);
    // With no fields this stays at INT_MAX, the shift comes out negative and nothing moves.
    // labelsEnd is never below 0, so the subtraction cannot overflow.
    int fieldsStart = INT_MAX;
    for (const QWidget *field : fields)
        fieldsStart = std::min(fieldsStart, field->x());
    const int shift = labelsEnd - fieldsStart;
    if (shift <= 0)
        return;
    // One shift serves the whole group, taken from the leftmost field, so fields that start a
    // pixel apart stay a pixel apart. Only the left edge moves, which leaves the buttons to the
    // right of a field clear.
    for (QWidget *field : fields)
        field->setGeometry(field->geometry().adjusted(shift, 0, 0, 0));
}

// A read-only field shows the window's colour behind its text, as a preset set that cannot be
// typed into should; an editable one keeps the usual field colour.
void ShowReadOnly(QLineEdit *edit, bool readOnly)
{
    edit->setReadOnly(readOnly);
    // Starts from the parent's palette and not from the field's own, which may still carry the
    // read-only colour from an earlier call. That is how a field gets its normal colour back when
    // it becomes editable again.
    QPalette palette = edit->parentWidget()->palette();
    if (readOnly)
        palette.setBrush(QPalette::Base, palette.brush(QPalette::Window));
    edit->setPalette(palette);
}

} // namespace

// The order matters: the tab chain names widgets of the pages and of the button panel, and
// FillFromConfig writes into widgets that must already exist. UpdateFontLabel comes last because
// it shows the font that FillFromConfig has just fetched.
TformPreferences::TformPreferences(TConfig &config, TDialogProvider &dialogs, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Config(config), Dialogs(dialogs)
{
    setObjectName(QStringLiteral("formPreferences"));
    setWindowTitle(tr("Preferences"));
    setFont(DialogFont());
    // The height is the 134 of the tabs plus the 32 of the button strip, which starts at y 134.
    // Changing one means changing the others.
    setFixedSize(317, 166);

    createPages();
    createButtonPanel();
    createTabOrder();

    FillFromConfig();
    UpdateFontLabel();
}

void TformPreferences::createButtonPanel()
{
    panelButtons = Place(new QFrame(this), "panelButtons", 0, 134, 317, 32);
    btnCancel = Place(PlainButton(tr("&Cancel"), panelButtons), "btnCancel", 5, 4, 75, 25);
    btnOK = Place(PlainButton(tr("&OK"), panelButtons), "btnOK", 236, 5, 75, 25);
    connect(btnCancel, &QPushButton::clicked, this, &TformPreferences::btnCancelClick);
    connect(btnOK, &QPushButton::clicked, this, &TformPreferences::btnOKClick);
}

void TformPreferences::createPages()
{
    PageControl = Place(new QTabWidget(this), "PageControl", 0, 0, 317, 134);
    // The pages are created without a parent; addTab hands them to the tab widget, which then owns
    // them together with their children.
    PageControl->addTab(createFontPage(), tr("Font"));
    PageControl->addTab(createCharSetPage(), tr("Character Set"));
    PageControl->addTab(createHtmlPage(), tr("Html"));
    PageControl->addTab(createRenderingPage(), tr("Rendering"));
    PageControl->setCurrentIndex(0);
}

QWidget *TformPreferences::createFontPage()
{
    tsFont = new QWidget;
    tsFont->setObjectName(QStringLiteral("tsFont"));
    labelFontName = PlaceLabel(tsFont, "labelFontName", tr("Name:"), 5, 6);

    btnFont = Place(new QToolButton(tsFont), "btnFont", 232, 5, 75, 22);
    btnFont->setText(tr("&Font..."));
    btnFont->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The button takes no keyboard focus, which is why createTabOrder leaves it out of its chain.
    btnFont->setFocusPolicy(Qt::NoFocus);
    connect(btnFont, &QToolButton::clicked, this, &TformPreferences::btnFontClick);

    cbMono = Place(new QCheckBox(tr("Monochrome (B/W recommended)"), tsFont), "cbMono", 6, 84, 280, 17);
    return tsFont;
}

QWidget *TformPreferences::createCharSetPage()
{
    tsCharSet = new QWidget;
    tsCharSet->setObjectName(QStringLiteral("tsCharSet"));
    labelCharSetName = PlaceLabel(tsCharSet, "labelCharSetName", tr("Name:"), 2, 8);
    labelChars = PlaceLabel(tsCharSet, "labelChars", tr("Chars:"), 3, 47);

    cbCharSetName = Place(new QComboBox(tsCharSet), "cbCharSetName", 37, 5, 269, 21);
    cbCharSetName->setEditable(false);
    // Only a pick by the user changes the set in use; filling and selecting from the settings
    // must not, which is why this listens to activated and not to index changes.
    connect(cbCharSetName, &QComboBox::activated, this, &TformPreferences::cbCharSetNameChange);

    editChars = Place(new QLineEdit(tsCharSet), "editChars", 37, 42, 269, 21);
    editChars->setFont(CharsFont());
    // textChanged also fires when the code itself sets the text, so editCharsChange runs while a
    // set is merely being shown and has to tell presets from user sets.
    connect(editChars, &QLineEdit::textChanged, this, &TformPreferences::editCharsChange);

    // Fills an editable set with one of the symbol sets; it names no set of its own, so it
    // shows its prompt again once it has filled one.
    labelSymbolSet = PlaceLabel(tsCharSet, "labelSymbolSet", tr("Fill:"), 3, 71);
    cbSymbolSet = Place(new QComboBox(tsCharSet), "cbSymbolSet", 37, 68, 150, 21);
    // The position of the picked caption is used as an index into kSymbolSets, so the captions
    // must keep the order of that array: picking the second one fills from kSymbolSets[1].
    cbSymbolSet->addItems({tr("ASCII"), tr("Blocks"), tr("Braille"), tr("Sextants"), tr("Octants")});
    cbSymbolSet->setPlaceholderText(tr("Symbols..."));
    cbSymbolSet->setCurrentIndex(-1);
    connect(cbSymbolSet, &QComboBox::activated, this, &TformPreferences::cbSymbolSetChange);

    // Its text changes with the font and the characters, so it gets a fixed strip across the page
    // instead of the size of a first caption.
    labelMissingGlyphs = Place(new QLabel(tsCharSet), "labelMissingGlyphs", 3, 91, 303, 15);
    labelMissingGlyphs->hide();
    MakeRoomForLabels({labelCharSetName, labelChars, labelSymbolSet}, {cbCharSetName, editChars, cbSymbolSet});
    return tsCharSet;
}

QWidget *TformPreferences::createHtmlPage()
{
    tsHtml = new QWidget;
    tsHtml->setObjectName(QStringLiteral("tsHtml"));
    labelTitle = PlaceLabel(tsHtml, "labelTitle", tr("TITLE:"), 2, 10);
    labelBGColor = PlaceLabel(tsHtml, "labelBGColor", tr("BGCOLOR:"), 2, 35);
    labelBACKGROUND = PlaceLabel(tsHtml, "labelBACKGROUND", tr("BACKGROUND:"), 2, 61);

    editHtmlTitle = Place(new QLineEdit(tsHtml), "editHtmlTitle", 98, 5, 208, 21);

    panelHTMLBGColor = Place(new QFrame(tsHtml), "panelHTMLBGColor", 98, 32, 183, 25);
    panelHTMLBGColor->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panelHTMLBGColor->setLineWidth(1);
    // A plain frame does not fill itself with its palette's window colour, and ShowPanelColor
    // relies on that fill to show the chosen colour.
    panelHTMLBGColor->setAutoFillBackground(true);

    btnHtmlBGColor = Place(EllipsisButton(tsHtml), "btnHtmlBGColor", 281, 31, 24, 25);
    connect(btnHtmlBGColor, &QPushButton::clicked, this, &TformPreferences::btnHtmlBGColorClick);

    editHtmlBACKGROUND = Place(new QLineEdit(tsHtml), "editHtmlBACKGROUND", 99, 58, 180, 21);

    btnHTMLBackground = Place(EllipsisButton(tsHtml), "btnHTMLBackground", 281, 58, 24, 25);
    connect(btnHTMLBackground, &QPushButton::clicked, this, &TformPreferences::btnHTMLBackgroundClick);

    // The style-sheet flag is kept in the settings but the page writer has no use for it yet.
    cbUseCSS = Place(new QCheckBox(tr("Cascade Style Sheets"), tsHtml), "cbUseCSS", 1, 87, 205, 17);
    cbUseCSS->setChecked(false);
    cbUseCSS->setEnabled(false);
    MakeRoomForLabels({labelTitle, labelBGColor, labelBACKGROUND}, {editHtmlTitle, panelHTMLBGColor, editHtmlBACKGROUND});
    return tsHtml;
}

// The choices beside the classic rendering; their order in the lists is the order of the enums.
QWidget *TformPreferences::createRenderingPage()
{
    tsRendering = new QWidget;
    tsRendering->setObjectName(QStringLiteral("tsRendering"));
    PlaceLabel(tsRendering, "labelMatching", tr("Matching:"), 2, 10);
    PlaceLabel(tsRendering, "labelDithering", tr("Dithering:"), 2, 39);
    cbMatching = Place(new QComboBox(tsRendering), "cbMatching", 98, 5, 208, 21);
    cbMatching->addItems({tr("Classic"), tr("Detail"), tr("Shape")});
    cbDithering = Place(new QComboBox(tsRendering), "cbDithering", 98, 34, 208, 21);
    cbDithering->addItems({tr("None"), tr("Diffusion")});
    cbColorCells = Place(new QCheckBox(tr("Colour the cells"), tsRendering), "cbColorCells", 1, 66, 280, 17);
    return tsRendering;
}

void TformPreferences::createTabOrder()
{
    // Page by page, then the buttons. The HTML page keeps its historical order, which is not
    // the order of its rows.
    const QList<QWidget *> chain = {
        PageControl,   cbMono,
        cbCharSetName, editChars, cbSymbolSet,
        editHtmlTitle, editHtmlBACKGROUND, btnHTMLBackground, btnHtmlBGColor, panelHTMLBGColor, cbUseCSS,
        cbMatching,    cbDithering,        cbColorCells,
        btnCancel,     btnOK,
    };
    // Qt links tab stops in pairs, each call placing the second widget after the first. The pairs
    // must be made in chain order, and both widgets of a pair must already belong to the same
    // window.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

// Reloads only on the step from hidden to visible. Showing a dialog that is already open keeps the
// user's unsaved edits and its position. The reload comes before the base call, so the dialog
// never appears with old values.
void TformPreferences::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        FormShow();
        centreOnScreen();
    }
    QDialog::setVisible(visible);
}

void TformPreferences::centreOnScreen()
{
    QScreen *target = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!target)
        return;
    const QRect area = target->availableGeometry();
    // On an available area of 1920 by 1040 at the origin, the centre is (959, 519). Half of 317 by
    // 166 is 158 by 83, so the dialog goes to (801, 436).
    move(area.center() - QPoint(width() / 2, height() / 2));
}

// Esc does nothing here: the dialog has no cancel button, it is left by Cancel, OK or the close box.
void TformPreferences::keyPressEvent(QKeyEvent *event)
{
    // Accepting the event here keeps it from QDialog, whose own handler would reject the dialog on
    // Esc.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Selecting an entry from code does not emit activated, so the character field has to be refreshed
// here by calling ShowChars. It must follow FillFromConfig, because the glyph check uses the
// working font loaded there.
void TformPreferences::FormShow()
{
    FillFromConfig();
    UpdateFontLabel();
    cbCharSetName->setCurrentIndex(Config.CharSetIndex);
    ShowChars();
}

void TformPreferences::FillFromConfig()
{
    cbMono->setChecked(!Config.AllowColor);
    FontDialogFont = Config.GetFont();

    // This runs again at each showing, so the old names are removed first or the list would grow
    // by a full copy every time.
    cbCharSetName->clear();
    for (int i = 0; i < Config.GetCharSetCount(); ++i)
        cbCharSetName->addItem(Config.GetCharSetName(i));
    cbCharSetName->setCurrentIndex(Config.CharSetIndex);

    editHtmlTitle->setText(Config.HtmlTitle);
    ShowPanelColor(Config.HtmlBgColor);
    editHtmlBACKGROUND->setText(Config.HtmlBackground);
    ColorDialogColor = Config.HtmlBgColor;

    cbMatching->setCurrentIndex(int(Config.Rendering.Matching));
    cbDithering->setCurrentIndex(int(Config.Rendering.Dithering));
    cbColorCells->setChecked(Config.Rendering.ColorCells);
}

void TformPreferences::UpdateFontLabel()
{
    labelFontName->setText(QStringLiteral("FONT: %1 [%2]").arg(FontDialogFont.Name).arg(FontDialogFont.Size));
    labelFontName->adjustSize();
}

// Config.CharSetIndex must already name the set to show. Setting the text triggers
// editCharsChange, which for a user set writes the same text back to that same set. The closing
// call to ShowMissingGlyphs is still needed: textChanged stays silent when the text is unchanged,
// though the font or the set may have changed.
void TformPreferences::ShowChars()
{
    const int index = Config.CharSetIndex;
    editChars->setText(Config.GetCharSet(index));
    ShowReadOnly(editChars, Config.IsPresetCharSet(index));
    cbSymbolSet->setEnabled(!Config.IsPresetCharSet(index));
    ShowMissingGlyphs();
}

// Measured, a character that no font draws would weigh the box drawn in its place.
void TformPreferences::ShowMissingGlyphs()
{
    const QString missing = CharsWithoutGlyphs(FontDialogFont, editChars->text());
    labelMissingGlyphs->setText(tr("No installed font has %1.").arg(MissingGlyphsNames(missing, 3)));
    labelMissingGlyphs->setToolTip(MissingGlyphsMessage(missing));
    // The label is filled in either case, but with nothing missing it is hidden, so the sentence
    // without a character name is never seen.
    labelMissingGlyphs->setVisible(!missing.isEmpty());
}

// Leaves out the character sets, which their own handlers have already stored. The list positions
// are cast straight back to the enums, the reverse of what FillFromConfig does.
void TformPreferences::ApplyToConfig()
{
    Config.SetAllowColor(!cbMono->isChecked());
    Config.SetFont(FontDialogFont);
    Config.HtmlTitle = editHtmlTitle->text();
    Config.HtmlBgColor = PanelColor;
    Config.HtmlBackground = editHtmlBACKGROUND->text();
    Config.Rendering.Matching = TMatching(cbMatching->currentIndex());
    Config.Rendering.Dithering = TDithering(cbDithering->currentIndex());
    Config.Rendering.ColorCells = cbColorCells->isChecked();
}

void TformPreferences::ShowPanelColor(TColor color)
{
    // The colour is kept as a TColor as well as painted, so that OK stores exactly the value
    // chosen and need not read it back from the palette.
    PanelColor = color;
    QPalette palette = panelHTMLBGColor->palette();
    palette.setColor(QPalette::Window, ToQColor(color));
    panelHTMLBGColor->setPalette(palette);
}

void TformPreferences::btnFontClick()
{
    // An empty result leaves the working font and the label as they were. A new font can lack
    // characters the old one had, so the warning is checked again.
    if (const auto font = Dialogs.ChooseFont(this, FontDialogFont)) {
        FontDialogFont = *font;
        UpdateFontLabel();
        ShowMissingGlyphs();
    }
}

void TformPreferences::cbCharSetNameChange(int index)
{
    // The index is stored before ShowChars is called, since ShowChars reads the set to display
    // from the settings.
    Config.SetCharSetIndex(index);
    ShowChars();
}

void TformPreferences::editCharsChange(const QString &text)
{
    if (!Config.IsPresetCharSet(Config.CharSetIndex))
        Config.SetCharSet(Config.CharSetIndex, text);
    ShowMissingGlyphs();
}

void TformPreferences::cbSymbolSetChange(int index)
{
    // Brings the prompt back even if nothing gets filled. The picked index is a separate argument
    // and survives this, and a selection made by code does not emit activated, so the handler is
    // not entered again.
    cbSymbolSet->setCurrentIndex(-1);
    if (index < 0 || index >= int(std::size(kSymbolSets)) || Config.IsPresetCharSet(Config.CharSetIndex))
        return;
    // Replaces the whole text of the field. The set itself is stored by editCharsChange, which
    // this call triggers through textChanged.
    editChars->setText(SymbolSetChars(kSymbolSets[index]));
}

void TformPreferences::btnHtmlBGColorClick()
{
    if (const auto color = Dialogs.ChooseColor(this, ColorDialogColor)) {
        ColorDialogColor = *color;
        ShowPanelColor(*color);
    }
}

void TformPreferences::btnHTMLBackgroundClick()
{
    if (const auto file = Dialogs.OpenAnyFile(this))
        editHtmlBACKGROUND->setText(QFileInfo(*file).absoluteFilePath());
}

void TformPreferences::btnOKClick()
{
    // The settings are written before accept, so code that reacts to the dialog being accepted
    // already finds the new values.
    ApplyToConfig();
    accept();
}

void TformPreferences::btnCancelClick()
{
    reject();
}
