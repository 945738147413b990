/*
 * Builds the dock panel and keeps its controls, the shared settings and the character count in
 * step. A user's change reaches SizeChanged, ColumnsChosen or AdjustmentChanged, which write the
 * settings before emitting Changed, so a listener can read the new values at once. Code that sets
 * controls itself raises Filling first, and those slots then return without writing or announcing.
 * Heights and preset widths come from the CellsFor callback; until it is set, a preset takes its
 * full width and no count is shown.
 */
#include "picture_panel.h"

#include "config.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The width a user most likely wants when leaving the picture's own size.
constexpr int kFirstColumns = 100;
// The size box's first entries; the presets follow them.
constexpr int kCharactersEntry = 1;
constexpr int kFirstPresetEntry = 2;

// Rows of text and the line breaks between them.
int CharacterCount(QSize cells)
{
    return cells.isEmpty() ? 0 : cells.width() * cells.height() + cells.height() - 1;
}
// The gamma slider is logarithmic, so that 0.1 to 1 takes as much room as 1 to 10.
constexpr int kGammaSteps = 100;

// Gamma must be above 0 for the logarithm. 0.1 gives -100, 1 gives 0, and 2 gives 30.1, rounded to
// 30.
int GammaToSlider(double gamma)
{
    return int(std::lround(std::log10(gamma) * kGammaSteps));
}

// Rounded to two decimals, as many as the gamma box shows: position 30 gives 1.995, so 2.00. Low
// positions can share a number: -99 gives 0.102, so 0.10, whose own position is -100.
double SliderToGamma(int position)
{
    return std::round(std::pow(10.0, double(position) / kGammaSteps) * 100) / 100;
}

QSlider *LevelSlider(int low, int high)
{
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setMinimumWidth(60);
    slider->setRange(low, high);
    slider->setPageStep(10);
    return slider;
}

QPushButton *ResetButton(const QString &name)
{
    auto *button = new QPushButton(QObject::tr("Reset"));
    button->setObjectName(name);
    // In a dialog, Enter would otherwise press the button when it has the focus or comes first.
    button->setAutoDefault(false);
    // As narrow as its word, so that the panel leaves the windows their room.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Measured from the translated word, so the limit follows the language.
    button->setMaximumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 16);
    return button;
}

// A label above its row of controls, so that the panel stays narrow.
void AddLabelledRow(QGridLayout *grid, int row, QLabel *label, std::initializer_list<QWidget *> controls)
{
    // Each row takes two rows of the grid: row 2 puts its label in grid row 4 and its controls in
    // grid row 5.
    grid->addWidget(label, 2 * row, 0, 1, int(controls.size()));
    int column = 0;
    for (QWidget *control : controls)
        grid->addWidget(control, 2 * row + 1, column++);
    // Spare width goes to the first control, the slider.
    grid->setColumnStretch(0, 1);
}

} // namespace

TPicturePanel::TPicturePanel(TConfig &config, QWidget *parent) : QDockWidget(tr("Picture"), parent), Config(config)
{
    // QMainWindow's saveState and restoreState recognise a dock by its object name, so a new name
    // loses the saved place.
    setObjectName(QStringLiteral("panelPicture"));
    // Without DockWidgetClosable the panel has no close button.
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    cbLive = new QCheckBox(tr("&Live"));
    cbLive->setObjectName(QStringLiteral("cbLive"));
    cbLive->setToolTip(tr("Every change of the size, an adjustment, the picture, the font, the character set, "
                          "the colour mode or the rendering makes the text again at once."));
    // The same setting as the Preferences' "Monochrome", at hand where the picture is looked at.
    cbColour = new QCheckBox(tr("Colo&ur"));
    cbColour->setObjectName(QStringLiteral("cbColour"));
    cbColour->setToolTip(tr("Characters in the picture's colours."));
    // First, where they show however short the window.
    layout->addWidget(cbLive);
    layout->addWidget(cbColour);
    layout->addWidget(createSizeGroup());
    layout->addWidget(createAdjustmentGroup());
    layout->addStretch(1);
    // Scrolled rather than squeezed, so that the panel never makes the main window larger.
    auto *scroller = Scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    scroller->setWidget(content);
    // With the horizontal bar off, anything wider than the view could not be reached, so the width
    // must hold the content and the vertical bar together.
    scroller->setMinimumWidth(content->sizeHint().width() + scroller->verticalScrollBar()->sizeHint().width());
    setWidget(scroller);
    // The groups must exist before this, as it connects their controls. FillFromConfig comes last
    // and fills them under Filling, so the constructor announces nothing.
    connectControls();
    FillFromConfig();
}

// The dock's hint less the scroll area's leaves the frame and title, to which the unscrolled
// content is added. With hints of 200x300 for the dock and 196x270 for the scroll area, content of
// 210x600 gives 214x630.
QSize TPicturePanel::WholeSize() const
{
    const QSize content = Scroller->widget()->sizeHint() + QSize(Scroller->verticalScrollBar()->sizeHint().width(), 0);
    return sizeHint() + content.expandedTo(Scroller->minimumSizeHint()) - Scroller->sizeHint();
}

// A preset's number is its place in this table, and the size box lists the presets in the same
// order. Moving an entry changes which preset a caller's number means.
const std::vector<TPicturePanel::TSizePreset> &TPicturePanel::SizePresets()
{
    static const std::vector<TSizePreset> presets = {
        {QT_TR_NOOP("80 columns"), 80, 0},
        {QT_TR_NOOP("72 columns (e-mail)"), 72, 0},
        {QT_TR_NOOP("Chat message (2,000 characters)"), 60, 2000},
        {QT_TR_NOOP("Short post (500 characters)"), 40, 500},
    };
    return presets;
}

// Entries 0 and 1 are not presets and give -1, as does a box with nothing selected (-1); entry 4
// gives preset 2.
int TPicturePanel::SizePreset() const
{
    const int entry = cbSize->currentIndex();
    return entry >= kFirstPresetEntry ? entry - kFirstPresetEntry : -1;
}

// A number outside the table, -1 included, changes nothing. Otherwise the settings are updated but
// Changed is not emitted, so a caller that wants the text made again must see to it.
void TPicturePanel::SetSizePreset(int preset)
{
    if (preset < 0 || preset >= int(SizePresets().size()))
        return;
    {
        // Unblocked, the new entry would run SizeChanged and announce the change.
        const QSignalBlocker quiet(cbSize);
        cbSize->setCurrentIndex(kFirstPresetEntry + preset);
    }
    FitSizePreset();
    ShowSizeState();
}

// FitSizePreset refreshes the count itself. Without a preset only the count is renewed here; the
// locked height is ShowProportionalRows' work.
void TPicturePanel::PictureChanged()
{
    if (SizePreset() >= 0)
        FitSizePreset();
    else
        ShowCharacters();
}

// Writes the result to both the controls and the settings without emitting Changed, so it can run
// before a run without starting another.
void TPicturePanel::FitSizePreset()
{
    const int preset = SizePreset();
    if (preset < 0)
        return;
    const TSizePreset &chosen = SizePresets()[size_t(preset)];
    TTextSize size{chosen.Columns, 0, true};
    if (chosen.Budget > 0 && CellsFor) {
        // Narrower text is shorter too: the widest that stays within the budget.
        int low = 1, high = chosen.Columns;
        // Halves the range, relying on the count not falling as the width grows. With 500
        // characters, at most 40 columns and half as many rows, rounded up, it tries 21, 31 (511,
        // too many), 26, 28, 29 and 30 (464), and settles on 30. Width 1 is never tried; it is
        // what remains if all widths tried are too long.
        while (low < high) {
            // Rounded up so that the range always shrinks: from 29 and 30, rounding down would try
            // 29 again and never end.
            const int middle = (low + high + 1) / 2;
            const QSize cells = CellsFor(TTextSize{middle, 0, true});
            // An empty answer counts as fitting, so with no cells to measure the preset keeps its
            // full width.
            if (cells.isEmpty() || CharacterCount(cells) <= chosen.Budget)
                low = middle;
            else
                high = middle - 1;
        }
        size.Columns = low;
    }
    const QSize cells = CellsFor ? CellsFor(size) : QSize();
    // With no height to be had, the one on show stays.
    size.Rows = cells.isEmpty() ? spinRows->value() : cells.height();
    // Without this, setting the width would run ColumnsChosen, which switches the box to
    // Characters and so drops the preset.
    const QScopedValueRollback filling(Filling, true);
    spinColumns->setValue(size.Columns);
    spinRows->setValue(size.Rows);
    cbKeepProportions->setChecked(true);
    Config.TextSize = size;
    ShowCharacters();
}

int TPicturePanel::TextCharacters() const
{
    // The picture's own size gives no count beforehand; nor is the picture window asked for its
    // blank picture before one is loaded.
    if (!CellsFor || Config.TextSize.PictureSize())
        return 0;
    return CharacterCount(CellsFor(Config.TextSize));
}

void TPicturePanel::ShowCharacters()
{
    const int count = TextCharacters();
    // %L1 writes the number in the locale's manner, 3239 as 3,239 in English. An unknown count
    // empties the label.
    labelCharacters->setText(count > 0 ? tr("%L1 characters").arg(count) : QString());
}

QWidget *TPicturePanel::createSizeGroup()
{
    auto *group = new QGroupBox(tr("Size"));
    auto *grid = new QGridLayout(group);
    cbSize = new QComboBox;
    cbSize->setObjectName(QStringLiteral("cbSize"));
    // The order is fixed: FillFromConfig selects entry 0 for the picture's size, kCharactersEntry
    // is 1, and the presets must start at kFirstPresetEntry.
    cbSize->addItems({tr("Picture size"), tr("Characters")});
    for (const TSizePreset &preset : SizePresets())
        cbSize->addItem(tr(preset.Name));
    spinColumns = new QSpinBox;
    spinColumns->setObjectName(QStringLiteral("spinColumns"));
    spinColumns->setRange(1, TTextSize::kMaxCells);
    spinRows = new QSpinBox;
    spinRows->setObjectName(QStringLiteral("spinRows"));
    spinRows->setRange(1, TTextSize::kMaxCells);
    for (QSpinBox *spin : {spinColumns, spinRows})
        spin->setMaximumWidth(spin->fontMetrics().horizontalAdvance(QStringLiteral("1000000")) + 30);
    spinColumns->setToolTip(tr("Typing a width makes the text that many characters wide."));
    cbKeepProportions = new QCheckBox(tr("&Keep proportions"));
    cbKeepProportions->setObjectName(QStringLiteral("cbKeepProportions"));
    grid->addWidget(cbSize, 0, 0, 1, 2);
    grid->addWidget(new QLabel(tr("&Width:")), 1, 0);
    grid->addWidget(spinColumns, 1, 1);
    grid->addWidget(new QLabel(tr("&Height:")), 2, 0);
    grid->addWidget(spinRows, 2, 1);
    grid->addWidget(cbKeepProportions, 3, 0, 1, 2);
    labelCharacters = new QLabel;
    labelCharacters->setObjectName(QStringLiteral("labelCharacters"));
    labelCharacters->setToolTip(tr("The characters the text will have, line breaks included."));
    grid->addWidget(labelCharacters, 4, 0, 1, 2);
    // The two captions were added without keeping a pointer, so they are fetched from the grid.
    // The cast holds only while column 0 of these rows contains labels.
    for (int row : {1, 2})
        static_cast<QLabel *>(grid->itemAtPosition(row, 0)->widget())->setBuddy(grid->itemAtPosition(row, 1)->widget());
    return group;
}

QWidget *TPicturePanel::createAdjustmentGroup()
{
    auto *group = new QGroupBox(tr("Adjustments"));
    auto *grid = new QGridLayout(group);
    addLevelRow(grid, 0, tr("&Brightness:"), sliderBrightness, spinBrightness, btnBrightnessReset);
    addLevelRow(grid, 1, tr("&Contrast:"), sliderContrast, spinContrast, btnContrastReset);
    addGammaRow(grid, 2);
    cbInvert = new QCheckBox(tr("&Invert"));
    cbInvert->setObjectName(QStringLiteral("cbInvert"));
    cbInvert->setToolTip(tr("Light characters for a dark page: light parts of the picture get the heaviest characters."));
    // The three rows above fill grid rows 0 to 5.
    grid->addWidget(cbInvert, 6, 0, 1, 3);
    // These pointers are set by addLevelRow, so the names can be given only after it.
    sliderBrightness->setObjectName(QStringLiteral("sliderBrightness"));
    spinBrightness->setObjectName(QStringLiteral("spinBrightness"));
    btnBrightnessReset->setObjectName(QStringLiteral("btnBrightnessReset"));
    sliderContrast->setObjectName(QStringLiteral("sliderContrast"));
    spinContrast->setObjectName(QStringLiteral("spinContrast"));
    btnContrastReset->setObjectName(QStringLiteral("btnContrastReset"));
    return group;
}

void TPicturePanel::addLevelRow(QGridLayout *grid, int row, const QString &caption, QSlider *&slider,
                                QSpinBox *&spin, QPushButton *&reset)
{
    slider = LevelSlider(TPictureAdjustments::kMinLevel, TPictureAdjustments::kMaxLevel);
    spin = new QSpinBox;
    spin->setRange(TPictureAdjustments::kMinLevel, TPictureAdjustments::kMaxLevel);
    reset = ResetButton(QString());
    auto *label = new QLabel(caption);
    label->setBuddy(slider);
    AddLabelledRow(grid, row, label, {slider, spin, reset});
    QSlider *s = slider;
    QSpinBox *n = spin;
    // The pair cannot loop, since setValue emits nothing for an unchanged value: the slider at 12
    // sets the box to 12, which finds the slider there already. Filling does not stop these links,
    // so filling the box also moves the slider.
    connect(s, &QSlider::valueChanged, n, &QSpinBox::setValue);
    connect(n, &QSpinBox::valueChanged, s, &QSlider::setValue);
    connect(reset, &QPushButton::clicked, n, [n] { n->setValue(0); });
}

void TPicturePanel::addGammaRow(QGridLayout *grid, int row)
{
    sliderGamma = LevelSlider(GammaToSlider(TPictureAdjustments::kMinGamma), GammaToSlider(TPictureAdjustments::kMaxGamma));
    sliderGamma->setObjectName(QStringLiteral("sliderGamma"));
    spinGamma = new QDoubleSpinBox;
    spinGamma->setObjectName(QStringLiteral("spinGamma"));
    spinGamma->setRange(TPictureAdjustments::kMinGamma, TPictureAdjustments::kMaxGamma);
    spinGamma->setDecimals(2);
    spinGamma->setSingleStep(0.05);
    btnGammaReset = ResetButton(QStringLiteral("btnGammaReset"));
    auto *label = new QLabel(tr("&Gamma:"));
    label->setBuddy(sliderGamma);
    AddLabelledRow(grid, row, label, {sliderGamma, spinGamma, btnGammaReset});
    // The number is the value; the slider follows it, and moves it only when moved itself.
    connect(sliderGamma, &QSlider::valueChanged, this, [this](int position) {
        // A number that already belongs to this position is kept: 2.02 stands at 31, which by
        // itself would give 2.04.
        if (GammaToSlider(spinGamma->value()) != position)
            spinGamma->setValue(SliderToGamma(position));
    });
    connect(spinGamma, &QDoubleSpinBox::valueChanged, this, [this](double gamma) {
        // Placed silently, as the position is coarser than the number it stands for.
        const QSignalBlocker quiet(sliderGamma);
        sliderGamma->setValue(GammaToSlider(gamma));
    });
    connect(btnGammaReset, &QPushButton::clicked, spinGamma, [this] { spinGamma->setValue(1.0); });
}

void TPicturePanel::connectControls()
{
    connect(cbSize, &QComboBox::currentIndexChanged, this, &TPicturePanel::SizeChanged);
    connect(spinColumns, &QSpinBox::valueChanged, this, &TPicturePanel::ColumnsChosen);
    // Typed over the same number, the value does not change, yet the user has chosen a width.
    if (auto *typed = spinColumns->findChild<QLineEdit *>())
        connect(typed, &QLineEdit::textEdited, this, &TPicturePanel::ColumnsChosen);
    connect(spinRows, &QSpinBox::valueChanged, this, &TPicturePanel::SizeChanged);
    connect(cbKeepProportions, &QCheckBox::toggled, this, &TPicturePanel::SizeChanged);
    // Only the boxes are connected, not the sliders: a moved slider changes its box, and a second
    // connection would announce the change twice.
    connect(spinBrightness, &QSpinBox::valueChanged, this, &TPicturePanel::AdjustmentChanged);
    connect(spinContrast, &QSpinBox::valueChanged, this, &TPicturePanel::AdjustmentChanged);
    connect(spinGamma, &QDoubleSpinBox::valueChanged, this, &TPicturePanel::AdjustmentChanged);
    connect(cbInvert, &QCheckBox::toggled, this, &TPicturePanel::AdjustmentChanged);
    connect(cbLive, &QCheckBox::toggled, this, [this](bool on) {
        if (Filling)
            return;
        Config.Live = on;
        emit LiveSwitched(on);
    });
    connect(cbColour, &QCheckBox::toggled, this, [this](bool on) {
        if (Filling)
            return;
        Config.SetAllowColor(on);
        emit Changed();
    });
}

void TPicturePanel::FillFromConfig()
{
    const QScopedValueRollback filling(Filling, true);
    const TTextSize &size = Config.TextSize;
    // A preset stays chosen while the settings hold the size it gave.
    if (SizePreset() < 0 || size.PictureSize() || !size.KeepProportions)
        cbSize->setCurrentIndex(size.PictureSize() ? 0 : kCharactersEntry);
    // The suggested width is only shown; the settings keep the picture's own size until the user
    // chooses otherwise.
    spinColumns->setValue(size.PictureSize() ? kFirstColumns : size.Columns);
    // No height is set when Rows is 0, and the box, which starts at 1, keeps its number.
    if (size.Rows > 0)
        spinRows->setValue(size.Rows);
    cbKeepProportions->setChecked(size.KeepProportions);
    const TPictureAdjustments &adjustments = Config.Adjustments;
    spinBrightness->setValue(adjustments.Brightness);
    spinContrast->setValue(adjustments.Contrast);
    spinGamma->setValue(adjustments.Gamma);
    cbInvert->setChecked(adjustments.Invert);
    cbLive->setChecked(Config.Live);
    cbColour->setChecked(Config.AllowColor);
    // Still under Filling. The functions it calls may raise the flag again, but each rollback
    // restores the earlier value, here true.
    ShowSizeState();
}

void TPicturePanel::SizeChanged()
{
    if (Filling)
        return;
    if (SizePreset() >= 0) {
        FitSizePreset();
        ShowSizeState();
        emit Changed();
        return;
    }
    // For the picture's own size, columns and rows stay at TTextSize's defaults.
    TTextSize size;
    size.KeepProportions = cbKeepProportions->isChecked();
    if (cbSize->currentIndex() == kCharactersEntry) {
        size.Columns = spinColumns->value();
        // Unlocking starts from the height the lock kept.
        size.Rows = spinRows->value();
    }
    Config.TextSize = size;
    // Must follow the write above, as ShowProportionalRows starts from the settings and may
    // replace their height, and precede Changed, so that listeners find the final one.
    ShowSizeState();
    emit Changed();
}

// A width chosen while the text has the picture's own size asks for that width in characters.
void TPicturePanel::ColumnsChosen()
{
    if (Filling)
        return;
    if (cbSize->currentIndex() != kCharactersEntry) {
        // Also leaves a preset when its width is edited. Unblocked, the switch would run
        // SizeChanged once more than the call below.
        const QSignalBlocker quiet(cbSize);
        cbSize->setCurrentIndex(kCharactersEntry);
    }
    SizeChanged();
}

void TPicturePanel::AdjustmentChanged()
{
    if (Filling)
        return;
    // The values are matched by position, so their order must be that of the struct's fields.
    Config.Adjustments = {spinBrightness->value(), spinContrast->value(), spinGamma->value(), cbInvert->isChecked()};
    emit Changed();
}

void TPicturePanel::ShowSizeState()
{
    const bool characters = cbSize->currentIndex() == kCharactersEntry;
    cbKeepProportions->setEnabled(characters);
    // The height is the user's to set only for Characters with the lock off; a preset always keeps
    // the proportions.
    spinRows->setEnabled(characters && !cbKeepProportions->isChecked());
    ShowProportionalRows();
    ShowCharacters();
}

void TPicturePanel::ShowProportionalRows()
{
    if (SizePreset() >= 0) {
        FitSizePreset();
        return;
    }
    // Runs at whichever return follows, after any new height is in the settings, from which the
    // count is taken. The preset branch above needs no guard, as FitSizePreset counts for itself.
    const auto shown = qScopeGuard([this] { ShowCharacters(); });
    if (!CellsFor || !cbKeepProportions->isChecked() || cbSize->currentIndex() != kCharactersEntry)
        return;
    TTextSize size = Config.TextSize;
    size.Columns = spinColumns->value();
    const QSize cells = CellsFor(size);
    if (cells.isEmpty())
        return;
    // Otherwise the new height would come back through SizeChanged as if the user had typed it.
    const QScopedValueRollback filling(Filling, true);
    spinRows->setValue(cells.height());
    Config.TextSize.Rows = cells.height();
}

void TPicturePanel::keyPressEvent(QKeyEvent *event)
{
    // Seen when the focused control leaves the key unhandled, as Qt then passes it up to the
    // parent. Esc ends here and does not reach the base class.
    if (event->key() == Qt::Key_Escape) {
        emit StopRequested();
        return;
    }
    QDockWidget::keyPressEvent(event);
}
