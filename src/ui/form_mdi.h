#pragma once

#include "dialog_provider.h"
#include "progress_views.h"

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMdiArea;
class QMenu;
class QProgressBar;
class QShortcut;
class QTimer;
class TCharList;
class TConfig;
class TformAbout;
class TformBMP;
class TformPreferences;
class TformText;
class TLivePreview;
class TPicturePanel;
class TPictureSaver;
class TRunPicture;
class TRunSetup;

// The main window: the frame around the picture and text windows, the progress panel, and every
// command of the program as an item of its menu bar.
class TformMDI : public QMainWindow {
    Q_OBJECT
public:
    TformMDI(TCharList &charList, TConfig &config, TDialogProvider &dialogs, QWidget *parent = nullptr);
    ~TformMDI() override;

    // The windows created after this one; the picture and text windows become its children.
    void SetWindows(TformBMP &bmp, TformText &text, TformPreferences &preferences, TformAbout &about);
    // The panel of size, adjustments and the Live switch, docked beside the windows; the frame
    // grows to hold it.
    void SetPicturePanel(TPicturePanel &panel);
    // Where the frame's size and place and the panel's state are kept from one start to the
    // next; read at once, if it exists, and written as the window goes. Empty: nowhere.
    void SetStateFile(const QString &fileName);
    // Writes it; while the panel still exists.
    void SaveState() const;
    TLivePreview &LivePreview() { return *Live; }

    // Called when the settings cannot be written at the end, after this window is gone.
    std::function<void(const QString &)> OnSaveError;

    // Event handlers
    void FormCreate();
    void InitTimerTimer();
    void FormDestroy();
    void mmEditClick();
    void mmLoadBMPClick();
    void mmSaveTextClick();
    void mmFilePrintClick();
    void mmFileExitClick();
    void mmFileMRUClick(int index);
    void mmEditGenerateTextClick();
    void mmEditCopyTextClick();
    void mmEditCopyTerminalTextClick();
    void mmEditCopyPictureClick();
    void mmPasteBMPClick();
    void mmEditSelectAllClick();
    void mmEditFontClick();
    void mmViewZoomInClick();
    void mmViewZoomOutClick();
    void mmViewActualSizeClick();
    void mmHelpClick();

    // Commands
    void LateInitialize();
    void UpdateHistoryMenu();
    void LoadPicture();
    void LoadPictureFile(const QString &path);
    void OpenHistoryEntry(int index);
    void PasteBitmap();
    // A live preview of an animation converts the frame the text window shows; Generate, every
    // frame.
    void GenerateText(bool livePreview = false);
    void SaveTextAs();
    void ShowPreferences();
    void PrintText();

    // A picture handed over from outside the program (its command line, a file dropped on the
    // window), loaded as "&Load Picture ..." loads the file chosen in its dialog.
    void OpenPictureFile(const QString &path);

    // Whether an item's command may run. Qt reports every hidden action as disabled, so the
    // hidden Paste item keeps its state here.
    bool ItemEnabled(const QAction *item) const;
    bool Initialized() const { return LateInitialized; }
    bool Running() const { return RunInProgress; }
    // Whether a picture of the text is still being written.
    bool Saving() const;

    QMdiArea *MdiArea;
    QFrame *PanelProgress;
    QLabel *labelProgress;
    QProgressBar *ProgressBar;
    QTimer *InitTimer;

    QMenu *mmFIle;
    QMenu *mmEdit;
    QMenu *mmView;
    QMenu *mmHelp;
    QAction *mmLoadBMP;
    QAction *mmSaveText;
    QAction *mmFilePrint;
    QAction *mmFileExit;
    std::array<QAction *, 5> mmFileMRU{};
    QAction *mmEditGenerateText;
    QAction *mmEditCopyText;
    QAction *mmEditCopyTerminalText;
    QAction *mmEditCopyPicture;
    QAction *mmPasteBMP;
    QAction *mmEditSelectAll;
    QAction *mmEditFont;
    QAction *mmViewZoomIn;
    QAction *mmViewZoomOut;
    QAction *mmViewActualSize;
    QAction *mmHelpContents;
    QAction *mmHelpKeywordsearch;
    QAction *mmHelpAbout;

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void createActions();
    void createMenus();
    void createEditShortcuts();
    void createProgressPanel();
    void createPictureSaver();
    void SavePng(const QString &fileName);
    void SaveAnimation(int type, const QString &fileName);
    void GenerateFrames(const QString &file);
    void PreviewFrame(const QString &file);
    QAction *createAction(const QString &caption, void (TformMDI::*handler)());
    void runEditShortcut(QAction *item);
    void FitPanel();
    bool HasText() const;
    template <typename Command> void Guarded(Command &&command);

    // The window as the program is specified to open it.
    static constexpr QRect SpecifiedFrame{269, 153, 538, 423};
    // Of the panels' state as saveState writes it; another number makes an old state file ignored.
    static constexpr int StateVersion = 1;
    QString StateFile;
    int RememberedSizePreset = -1;

    TCharList &CharList;
    TConfig &Config;
    TDialogProvider &Dialogs;
    TformBMP *formBMP = nullptr;
    TformText *formText = nullptr;
    TformPreferences *formPreferences = nullptr;
    TformAbout *formAbout = nullptr;

    std::unique_ptr<TProgressAdapter> ProgressView;
    QString LastPicture;
    TDialogProvider::SaveChoice LastSave;
    bool PasteBMPEnabled = true;
    bool LateInitialized = false;
    bool RunInProgress = false;
    bool CloseAfterRun = false;
    bool CloseAfterSave = false;
    std::unique_ptr<TRunPicture> RunPicture;
    // The setup of the last run, which the engine's runs read until the next.
    std::unique_ptr<TRunSetup> RunSetup;
    std::unique_ptr<TLivePreview> Live;
    std::unique_ptr<TPictureSaver> Saver;
    TPicturePanel *PicturePanel = nullptr;
    // Counts the pictures the window has had, so that the text knows which one it was made from.
    int PictureNumber = 0;
    int TextPictureNumber = -1;
};
