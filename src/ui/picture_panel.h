#pragma once

#include "picture_adjustments.h"
#include "text_size.h"

#include <QDockWidget>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class TConfig;

// The panel beside the picture and text windows: the size of the text in characters, the
// adjustments made to the picture before matching, the colour mode and the Live switch. Every
// change goes into the settings at once and is announced by Changed.
class TPicturePanel : public QDockWidget {
    Q_OBJECT
public:
    explicit TPicturePanel(TConfig &config, QWidget *parent = nullptr);

    // Shows the settings' values; after they are read from the file.
    void FillFromConfig();
    // Shows the height the lock keeps for the picture and font of the moment.
    void ShowProportionalRows();
    // The panel's size when it shows all its controls without scrolling.
    QSize WholeSize() const;
    // A size chosen by where the text goes: a width and, for some, a budget of characters that
    // the text, line breaks included, keeps within.
    struct TSizePreset {
        const char *Name; // untranslated; tr() gives the name shown
        int Columns;
        int Budget; // 0: none
    };
    static const std::vector<TSizePreset> &SizePresets();
    // The preset chosen, or -1; choosing one (or -1 for none) shows it and sizes the text by it.
    int SizePreset() const;
    void SetSizePreset(int preset);
    // For a preset with a budget: the largest width up to the preset's whose text, at the
    // proportions of the picture and font of the moment, stays within the budget. Called before
    // each run, as the picture or the font may have changed.
    void FitSizePreset();
    // A new picture: a preset's width and the count of characters follow it.
    void PictureChanged();
    // The characters the text will have, line breaks between its rows included; 0 when unknown.
    int TextCharacters() const;

    // The characters the picture takes at a size, for the height shown while the lock is on.
    std::function<QSize(const TTextSize &)> CellsFor;

    QComboBox *cbSize;
    QSpinBox *spinColumns;
    QSpinBox *spinRows;
    QCheckBox *cbKeepProportions;
    QLabel *labelCharacters;
    QSlider *sliderBrightness;
    QSpinBox *spinBrightness;
    QPushButton *btnBrightnessReset;
    QSlider *sliderContrast;
    QSpinBox *spinContrast;
    QPushButton *btnContrastReset;
    QSlider *sliderGamma;
    QDoubleSpinBox *spinGamma;
    QPushButton *btnGammaReset;
    QCheckBox *cbInvert;
    QCheckBox *cbLive;
    QCheckBox *cbColour;

signals:
    // The size or an adjustment changed.
    void Changed();
    void LiveSwitched(bool on);
    // Esc inside the panel, to stop a run.
    void StopRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *createSizeGroup();
    QWidget *createAdjustmentGroup();
    void addLevelRow(QGridLayout *grid, int row, const QString &caption, QSlider *&slider, QSpinBox *&spin,
                     QPushButton *&reset);
    void addGammaRow(QGridLayout *grid, int row);
    void connectControls();

    void SizeChanged();
    void ColumnsChosen();
    void AdjustmentChanged();
    void ShowSizeState();
    void ShowCharacters();

    TConfig &Config;
    QScrollArea *Scroller = nullptr;
    // Set while the controls are being filled, so that filling them announces nothing.
    bool Filling = false;
};
