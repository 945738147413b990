/*
 * Edits a working copy of a font description in a dialog: the controls are filled from the copy
 * once, and from then on each change the user makes is written into it and the sample is redrawn.
 * The constructor creates the controls, lays them out and then shows the font, an order that
 * matters because each step uses pointers set by the one before. Where the code itself changes a
 * list or a check box, signals are blocked or the echo is harmless, so the handlers answer to the
 * user. The copy leaves through Choose once the dialog has been accepted.
 */
#include "font_chooser.h"

#include "dialog_provider.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <climits>

namespace {

// The settings hold a font's style as two flags, so these four are all the styles there are;
// Qt draws a bold or slanted face itself where a family has none.
struct TStyle {
    // Source text for tr(), which is applied when the list is filled, so the table can stay
    // constexpr.
    const char *Name;
    bool Bold;
    bool Italic;
};
// The order here is the order of the rows in listStyle: StyleRow returns an index into this table
// and listStyleChange uses the row as one, so entries can be moved without touching either.
constexpr TStyle Styles[] = {
    {"Regular", false, false},
    {"Italic", false, true},
    {"Bold", true, false},
    {"Bold Italic", true, true},
};

// Compares both flags, so bold with italic gives row 3. The table covers the four combinations,
// which leaves the final return for the compiler's sake.
int StyleRow(const TFontDesc &font)
{
    for (int row = 0; row < int(std::size(Styles)); ++row)
        if (Styles[row].Bold == font.Bold && Styles[row].Italic == font.Italic)
            return row;
    return 0;
}

// A huge size is a valid choice for the text art, but the sample only needs to show the face.
constexpr int LargestSampleSize = 72;

// Private families are those a platform keeps for its own interface; they are left out even when
// they are fixed-pitch.
QStringList FixedPitchFamilies()
{
    QStringList families;
    for (const QString &family : QFontDatabase::families())
        if (QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family))
            families << family;
    return families;
}

// The listed family a face name shows as: the family of that name, or else the one fontconfig
// puts in its place. Empty when that is no fixed-pitch family.
QString ListedFamilyOf(const QString &name, const QStringList &families)
{
    // Letter case is ignored, but the list's own spelling is returned, because SelectQuietly later
    // looks for an exact match.
    for (const QString &family : families)
        if (family.compare(name, Qt::CaseInsensitive) == 0)
            return family;
    // QFont holds the name that was asked for, while QFontInfo reports the family really used to
    // draw it.
    const QString resolved = QFontInfo(QFont(name)).family();
    return families.contains(resolved) ? resolved : QString();
}

// Blanks around the number are accepted, so " 12 " gives 12. Empty text, "0", "-3", "12.5" and
// numbers too large for an int give nothing.
std::optional<int> ParseSize(const QString &text)
{
    bool ok = false;
    const int size = text.trimmed().toInt(&ok);
    if (!ok || size <= 0)
        return std::nullopt;
    return size;
}

QIcon ColorSwatch(TColor color)
{
    QPixmap swatch(24, 14);
    swatch.fill(ToQColor(color));
    QPainter painter(&swatch);
    // The grey frame keeps a swatch visible when its colour is close to that of the button.
    painter.setPen(Qt::darkGray);
    // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and height,
    // so the 24 by 14 area is shrunk to 23 by 13; otherwise the right and bottom edges would fall
    // outside the pixmap.
    painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    return QIcon(swatch);
}

QListWidget *NewList(QWidget *parent, const char *name, const QStringList &items)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->addItems(items);
    return list;
}

// Selects the row of the list whose text is `text`, or none, without telling the list's listeners.
void SelectQuietly(QListWidget *list, const QString &text)
{
    // Without the blocker, typing a size that is in the list would select its row, run
    // listSizeChange and set the edit's text again while the user is still typing.
    const QSignalBlocker blocker(list);
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    if (found.isEmpty()) {
        // The current row and the highlight are separate states, so both are cleared. With no
        // current row, a later click on any row counts as a change and reaches the handler.
        list->setCurrentRow(-1);
        list->clearSelection();
        return;
    }
    list->setCurrentItem(found.constFirst());
    list->scrollToItem(found.constFirst());
}

} // namespace

TFontChooser::TFontChooser(const TFontDesc &font, TDialogProvider &colors, QWidget *parent)
    : QDialog(parent), Colors(colors), Font(font), OpenedName(font.Name)
{
    setObjectName(QStringLiteral("FontChooser"));
    setWindowTitle(tr("Font"));
    const QStringList families = FixedPitchFamilies();
    // Has to be known before ShowFont selects it and before listFamilyChange compares a pick
    // against it.
    OpenedFamily = ListedFamilyOf(OpenedName, families);
    createControls(families);
    createLayout();
    ShowFont();
}

std::optional<TFontDesc> TFontChooser::Choose(QWidget *parent, const TFontDesc &font, TDialogProvider &colors)
{
    TFontChooser chooser(font, colors, parent);
    if (chooser.exec() != QDialog::Accepted)
        return std::nullopt;
    // ChosenFont returns a reference into the local dialog; the result is copied from it before
    // the dialog is destroyed.
    return chooser.ChosenFont();
}

// NewList fills a list before its signal is connected here, so filling runs no handler. That
// matters because the handlers use controls created later, among them btnOK, which exists only
// after createLayout.
void TFontChooser::createControls(const QStringList &families)
{
    listFamily = NewList(this, "listFamily", families);
    labelFamily = new QLabel(tr("&Font:"), this);
    labelFamily->setBuddy(listFamily);
    connect(listFamily, &QListWidget::currentRowChanged, this, &TFontChooser::listFamilyChange);

    QStringList styleNames;
    for (const TStyle &style : Styles)
        styleNames << tr(style.Name);
    listStyle = NewList(this, "listStyle", styleNames);
    labelStyle = new QLabel(tr("Font st&yle:"), this);
    labelStyle->setBuddy(listStyle);
    connect(listStyle, &QListWidget::currentRowChanged, this, &TFontChooser::listStyleChange);

    editSize = new QLineEdit(this);
    editSize->setObjectName(QStringLiteral("editSize"));
    // The validator keeps letters out but lets unfinished text, such as an empty field, stand;
    // editSizeChange deals with that.
    editSize->setValidator(new QIntValidator(1, INT_MAX, editSize));
    labelSize = new QLabel(tr("&Size:"), this);
    labelSize->setBuddy(editSize);
    // textEdited is emitted for the user's typing and not for setText, so ShowFont and
    // listSizeChange can set the text without coming back here.
    connect(editSize, &QLineEdit::textEdited, this, &TFontChooser::editSizeChange);

    QStringList sizes;
    for (int size : QFontDatabase::standardSizes())
        sizes << QString::number(size);
    listSize = NewList(this, "listSize", sizes);
    connect(listSize, &QListWidget::currentRowChanged, this, &TFontChooser::listSizeChange);

    cbStrikeOut = new QCheckBox(tr("Stri&keout"), this);
    cbStrikeOut->setObjectName(QStringLiteral("cbStrikeOut"));
    cbUnderline = new QCheckBox(tr("&Underline"), this);
    cbUnderline->setObjectName(QStringLiteral("cbUnderline"));
    connect(cbStrikeOut, &QCheckBox::toggled, this, &TFontChooser::effectsChange);
    connect(cbUnderline, &QCheckBox::toggled, this, &TFontChooser::effectsChange);

    btnColor = new QPushButton(tr("Co&lour..."), this);
    btnColor->setObjectName(QStringLiteral("btnColor"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then open
    // the colour dialog instead of pressing OK.
    btnColor->setAutoDefault(false);
    connect(btnColor, &QPushButton::clicked, this, &TFontChooser::btnColorClick);

    labelSample = new QLabel(QStringLiteral("AaBbYyZz"), this);
    labelSample->setObjectName(QStringLiteral("labelSample"));
    labelSample->setAlignment(Qt::AlignCenter);
    // A fixed box keeps the dialog from changing size with the font being shown.
    labelSample->setFixedSize(240, 80);
    // A label does not paint its window colour by itself; the paper colour set in UpdateSample
    // depends on this.
    labelSample->setAutoFillBackground(true);
}

void TFontChooser::createLayout()
{
    auto *lists = new QGridLayout;
    lists->addWidget(labelFamily, 0, 0);
    // The family and style lists span rows 1 and 2 so that they stand beside both the size edit
    // and the size list.
    lists->addWidget(listFamily, 1, 0, 2, 1);
    lists->addWidget(labelStyle, 0, 1);
    lists->addWidget(listStyle, 1, 1, 2, 1);
    lists->addWidget(labelSize, 0, 2);
    lists->addWidget(editSize, 1, 2);
    lists->addWidget(listSize, 2, 2);
    lists->setColumnStretch(0, 3);
    lists->setColumnStretch(1, 2);
    lists->setColumnStretch(2, 1);
    listFamily->setMinimumWidth(180);
    listStyle->setMinimumWidth(110);
    listSize->setMinimumWidth(60);
    editSize->setMinimumWidth(60);

    auto *effects = new QGroupBox(tr("Effects"), this);
    auto *effectsLayout = new QVBoxLayout(effects);
    effectsLayout->addWidget(cbStrikeOut);
    effectsLayout->addWidget(cbUnderline);
    effectsLayout->addWidget(btnColor);
    effectsLayout->addStretch();

    auto *sample = new QGroupBox(tr("Sample"), this);
    auto *sampleLayout = new QVBoxLayout(sample);
    sampleLayout->addWidget(labelSample, 0, Qt::AlignCenter);

    auto *lower = new QHBoxLayout;
    lower->addWidget(effects);
    lower->addWidget(sample, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The button box owns both buttons. The pointer to OK is kept because editSizeChange switches
    // it off for a size that cannot be used.
    btnOK = buttons->button(QDialogButtonBox::Ok);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = buttons->button(QDialogButtonBox::Cancel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(lower);
    layout->addWidget(buttons);
}

void TFontChooser::ShowFont()
{
    SelectQuietly(listFamily, OpenedFamily);
    {
        const QSignalBlocker blocker(listStyle);
        listStyle->setCurrentRow(StyleRow(Font));
    }
    editSize->setText(QString::number(Font.Size));
    SelectQuietly(listSize, editSize->text());
    {
        // Both boxes are blocked before either is set. With strike-out and underline both on, an
        // unblocked first setChecked would run effectsChange while cbUnderline is still clear, and
        // Font.Underline would be lost before it was shown.
        const QSignalBlocker strikeOut(cbStrikeOut), underline(cbUnderline);
        cbStrikeOut->setChecked(Font.StrikeOut);
        cbUnderline->setChecked(Font.Underline);
    }
    UpdateColorButton();
    UpdateSample();
}

void TFontChooser::listFamilyChange()
{
    const QListWidgetItem *item = listFamily->currentItem();
    if (!item)
        return;
    // Going back to the family the chooser opened on gives back the name it opened with.
    Font.Name = item->text() == OpenedFamily ? OpenedName : item->text();
    UpdateSample();
}

void TFontChooser::listStyleChange()
{
    // The row is -1 when nothing is current, which would index before the table.
    const int row = listStyle->currentRow();
    if (row < 0)
        return;
    Font.Bold = Styles[row].Bold;
    Font.Italic = Styles[row].Italic;
    UpdateSample();
}

void TFontChooser::editSizeChange(const QString &text)
{
    const std::optional<int> size = ParseSize(text);
    // Nothing but a positive whole number of points can be handed back.
    btnOK->setEnabled(size.has_value());
    // Keeps the list in step with the typed text: a size it holds is selected, any other leaves it
    // without a selection.
    SelectQuietly(listSize, text.trimmed());
    // Font.Size and the sample keep the last usable size; OK stays off until the text is usable
    // again.
    if (!size)
        return;
    Font.Size = *size;
    UpdateSample();
}

// setText does not emit textEdited, so editSizeChange is called directly; that also turns OK back
// on after unusable text. Its SelectQuietly finds this same row with signals blocked, so the two
// do not call each other in a loop.
void TFontChooser::listSizeChange()
{
    if (const QListWidgetItem *item = listSize->currentItem()) {
        editSize->setText(item->text());
        editSizeChange(item->text());
    }
}

void TFontChooser::effectsChange()
{
    Font.StrikeOut = cbStrikeOut->isChecked();
    Font.Underline = cbUnderline->isChecked();
    UpdateSample();
}

void TFontChooser::btnColorClick()
{
    // A cancelled colour dialog gives nothing, and the colour stays as it was.
    if (const std::optional<TColor> color = Colors.ChooseColor(this, Font.Color)) {
        Font.Color = *color;
        UpdateColorButton();
        UpdateSample();
    }
}

void TFontChooser::UpdateColorButton() { btnColor->setIcon(ColorSwatch(Font.Color)); }

void TFontChooser::UpdateSample()
{
    TFontDesc shown = Font;
    // The limit applies to the copy alone: a chosen size of 200 is drawn at 72 while Font.Size
    // remains 200.
    shown.Size = std::min(shown.Size, LargestSampleSize);
    labelSample->setFont(shown.ToQFont());
    QPalette palette = labelSample->palette();
    // qGray weighs the channels as (11r + 16g + 5b) / 32. Yellow (255, 255, 0) gives 215 and gets
    // the dark paper, green (0, 255, 0) gives 127 and stays on white.
    const QColor ink = ToQColor(Font.Color);
    palette.setColor(QPalette::WindowText, ink);
    // White paper, unless the ink is so light that it would not show on it.
    palette.setColor(QPalette::Window, qGray(ink.rgb()) > 200 ? Qt::darkGray : Qt::white);
    labelSample->setPalette(palette);
}
