#pragma once

#include "color.h"
#include "font_desc.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TDialogProvider;

// The font dialog of the preferences: fixed-pitch families only, the four styles the settings
// can hold, any positive size, underline, strike-out and the colour of the text art, with a
// sample. What it shows is its working copy of the font; only OK hands it back.
//
// It opens on the font it is given. A face name that is no listed family itself (Courier is an
// alias that fontconfig resolves to another family) shows the family it resolves to selected,
// and the name stays as it was unless the user picks a different family, so OK with nothing
// changed hands back exactly the font it was given.
class TFontChooser : public QDialog {
    Q_OBJECT
public:
    // The colour button asks `colors` for its colour, so that tests can answer it.
    TFontChooser(const TFontDesc &font, TDialogProvider &colors, QWidget *parent = nullptr);

    // Runs the chooser modally: the font on OK, nothing on Cancel or the close box.
    static std::optional<TFontDesc> Choose(QWidget *parent, const TFontDesc &font, TDialogProvider &colors);

    const TFontDesc &ChosenFont() const { return Font; }

private:
    void createControls(const QStringList &families);
    void createLayout();
    void ShowFont();

    void listFamilyChange();
    void listStyleChange();
    void editSizeChange(const QString &text);
    void listSizeChange();
    void effectsChange();
    void btnColorClick();
    void UpdateColorButton();
    void UpdateSample();

    TDialogProvider &Colors;
    TFontDesc Font;
    // The name the chooser was opened with and the listed family it showed for it.
    QString OpenedName;
    QString OpenedFamily;

    QLabel *labelFamily = nullptr;
    QListWidget *listFamily = nullptr;
    QLabel *labelStyle = nullptr;
    QListWidget *listStyle = nullptr;
    QLabel *labelSize = nullptr;
    QLineEdit *editSize = nullptr;
    QListWidget *listSize = nullptr;
    QCheckBox *cbStrikeOut = nullptr;
    QCheckBox *cbUnderline = nullptr;
    QPushButton *btnColor = nullptr;
    QLabel *labelSample = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};
