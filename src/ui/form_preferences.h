#pragma once

#include "color.h"
#include "font_desc.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;
class TConfig;
class TDialogProvider;

// The preferences dialog: font and colour mode, the character set in use and the user sets,
// the HTML page settings and how the text is rendered. It works on the settings object only, never on the file.
//
// The set in use and the user-set texts go into the settings at every change, so they survive
// Cancel; the colour mode, the font and the HTML settings wait for OK.
class TformPreferences : public QDialog {
    Q_OBJECT
public:
    TformPreferences(TConfig &config, TDialogProvider &dialogs, QWidget *parent = nullptr);

    void setVisible(bool visible) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createButtonPanel();
    void createPages();
    QWidget *createFontPage();
    QWidget *createCharSetPage();
    QWidget *createHtmlPage();
    QWidget *createRenderingPage();
    void createTabOrder();
    void centreOnScreen();

    void FormShow();
    void FillFromConfig();
    void UpdateFontLabel();
    void ShowChars();
    void ApplyToConfig();
    void ShowPanelColor(TColor color);

    void btnFontClick();
    void cbCharSetNameChange(int index);
    void editCharsChange(const QString &text);
    void cbSymbolSetChange(int index);
    void ShowMissingGlyphs();
    void btnHtmlBGColorClick();
    void btnHTMLBackgroundClick();
    void btnOKClick();
    void btnCancelClick();

    TConfig &Config;
    TDialogProvider &Dialogs;

    // What the font and colour dialogs hold between their uses: the working font is the one OK
    // hands to the settings, the colour is where the colour dialog opens next.
    TFontDesc FontDialogFont;
    TColor ColorDialogColor = 0xFFFFFF;
    TColor PanelColor = 0xFFFFFF;

    QFrame *panelButtons = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnOK = nullptr;
    QTabWidget *PageControl = nullptr;

    QWidget *tsFont = nullptr;
    QLabel *labelFontName = nullptr;
    QToolButton *btnFont = nullptr;
    QCheckBox *cbMono = nullptr;

    QWidget *tsCharSet = nullptr;
    QLabel *labelCharSetName = nullptr;
    QLabel *labelChars = nullptr;
    QComboBox *cbCharSetName = nullptr;
    QLineEdit *editChars = nullptr;
    QLabel *labelSymbolSet = nullptr;
    QComboBox *cbSymbolSet = nullptr;
    QLabel *labelMissingGlyphs = nullptr;

    QWidget *tsHtml = nullptr;
    QLabel *labelTitle = nullptr;
    QLabel *labelBGColor = nullptr;
    QLabel *labelBACKGROUND = nullptr;
    QLineEdit *editHtmlTitle = nullptr;
    QFrame *panelHTMLBGColor = nullptr;
    QPushButton *btnHtmlBGColor = nullptr;
    QLineEdit *editHtmlBACKGROUND = nullptr;
    QPushButton *btnHTMLBackground = nullptr;
    QCheckBox *cbUseCSS = nullptr;

    QWidget *tsRendering = nullptr;
    QComboBox *cbMatching = nullptr;
    QComboBox *cbDithering = nullptr;
    QCheckBox *cbColorCells = nullptr;
};
