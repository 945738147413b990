#include "form_mdi.h"

#include "animation_picture.h"
#include "animation_recording.h"
#include "cell_picture.h"
#include "char_list.h"
#include "config.h"
#include "error_display.h"
#include "form_about.h"
#include "form_bmp.h"
#include "form_preferences.h"
#include "form_text.h"
#include "file_writer.h"
#include "frame_run.h"
#include "glyph_table.h"
#include "image_bmp.h"
#include "live_preview.h"
#include "picture_panel.h"
#include "picture_limits.h"
#include "picture_reader.h"
#include "picture_saver.h"
#include "rich_text_edit.h"
#include "run_picture.h"
#include "run_setup.h"
#include "thread_choice.h"
#include "version.h"
#include "window_fit.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QPrinter>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <tuple>

namespace {

bool ClipboardHoldsBitmap()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && (data->hasImage() || HoldsPictureFile(*data));
}

// The first local file of a drag; links to the web and other places the loader cannot read from
// are not taken.
QString DroppedFile(const QMimeData *data)
{
    // Links that are not local are passed over rather than ending the search, so a web link
    // followed by a file still yields the file. Null data or no local file gives an empty string.
    if (data)
        for (const QUrl &url : data->urls())
            if (url.isLocalFile())
                return url.toLocalFile();
    return QString();
}

} // namespace

TformMDI::TformMDI(TCharList &charList, TConfig &config, TDialogProvider &dialogs, QWidget *parent)
    : QMainWindow(parent), CharList(charList), Config(config), Dialogs(dialogs)
{
    setWindowTitle(QStringLiteral("Skribly - %1 (Beta)").arg(QLatin1String(kSkriblyVersion)));
    setWindowIcon(QIcon(QStringLiteral(":/skribly/skribly.png")));
    setAcceptDrops(true);
    move(SpecifiedFrame.topLeft());
    resize(SpecifiedFrame.size());

    MdiArea = new QMdiArea;
    MdiArea->setBackground(QColor(128, 128, 128));
    MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    createProgressPanel();
    auto *client = new QWidget;
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(MdiArea);
    layout->addWidget(PanelProgress);
    setCentralWidget(client);

    createActions();
    createMenus();
    createEditShortcuts();

    InitTimer = new QTimer(this);
    InitTimer->setSingleShot(true);
    InitTimer->setInterval(100);
    connect(InitTimer, &QTimer::timeout, this, [this] { Guarded([this] { InitTimerTimer(); }); });
    InitTimer->start();
    FormCreate();

    // A live run is the generate command without its final pass over the events, which would
    // start the next live run inside this one.
    Live = std::make_unique<TLivePreview>(TLivePreview::TRunner{
        [this] { return RunInProgress; },
        [this] { CharList.Cancelled = true; },
        [this] {
            Guarded([this] {
                GenerateText(true);
                formText->reText->repaint();
            });
        }});
    createPictureSaver();
}

void TformMDI::createPictureSaver()
{
    Saver = std::make_unique<TPictureSaver>();
    connect(Saver.get(), &TPictureSaver::Failed, this, [this](const QString &message) { Dialogs.ShowError(this, message); });
    connect(Saver.get(), &TPictureSaver::Idle, this, [this] {
        // Takes back the busy cursor that SavePng set when the saver went from idle to busy.
        QApplication::restoreOverrideCursor();
        // An earlier closeEvent was refused because of the saving; this asks again, and closeEvent
        // repeats its checks.
        if (CloseAfterSave)
            close();
    });
}

bool TformMDI::Saving() const
{
    return Saver->Busy();
}

TformMDI::~TformMDI()
{
    FormDestroy();
    // Waits for the pictures still being written; their ends are no longer announced.
    const bool saving = Saver->Busy();
    Saver.reset();
    // The Idle handler that otherwise restores the cursor does not run on this path, so it is done
    // here. Whether the cursor was set has to be asked before the reset, while the saver still
    // exists.
    if (saving)
        QApplication::restoreOverrideCursor();
}

void TformMDI::SetWindows(TformBMP &bmp, TformText &text, TformPreferences &preferences, TformAbout &about)
{
    formBMP = &bmp;
    formText = &text;
    formPreferences = &preferences;
    formAbout = &about;
    MdiArea->addSubWindow(formBMP);
    formBMP->show();
    MdiArea->addSubWindow(formText);
    formText->show();
    MdiArea->setActiveSubWindow(formText);
    RunPicture = std::make_unique<TRunPicture>(*formBMP->ImageBMP);
    connect(formBMP->ImageBMP, &TImageBMP::PictureChanged, this, [this] {
        ++PictureNumber;
        RunPicture->PictureChanged();
        if (PicturePanel)
            PicturePanel->PictureChanged();
        Live->Changed();
    });
}

void TformMDI::SetPicturePanel(TPicturePanel &panel)
{
    PicturePanel = &panel;
    addDockWidget(Qt::RightDockWidgetArea, &panel);
    FitPanel();
    panel.CellsFor = [this](const TTextSize &size) {
        return RunPicture->Cells(size, ScreenCell(Config.GetFont()));
    };
    connect(&panel, &TPicturePanel::Changed, this, [this] { Live->Changed(); });
    connect(&panel, &TPicturePanel::LiveSwitched, this, [this](bool on) { Live->SetEnabled(on); });
    connect(&panel, &TPicturePanel::StopRequested, this, [this] { CharList.Cancel(); });
}

void TformMDI::FitPanel()
{
    const QSize panel = PicturePanel->WholeSize();
    const int separator = style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
    const QSize room(panel.width() + separator, menuBar()->sizeHint().height() + panel.height());
    const QScreen *shownOn = screen();
    const QRect frame = FirstFrame(SpecifiedFrame, room, shownOn ? shownOn->availableGeometry() : QRect());
    move(frame.topLeft());
    resize(frame.size());
    // The dock takes its share of the width as the layout first hands it out: asked for here.
    resizeDocks({PicturePanel}, {panel.width()}, Qt::Horizontal);
}

// The frame's size and place and the panel's state, kept apart from the settings: they describe
// this desktop, not how the text is made.
void TformMDI::SetStateFile(const QString &fileName)
{
    StateFile = fileName;
    if (StateFile.isEmpty() || !QFileInfo::exists(StateFile))
        return;
    const QSettings state(StateFile, QSettings::IniFormat);
    restoreGeometry(state.value(QStringLiteral("Frame")).toByteArray());
    restoreState(state.value(QStringLiteral("Panels")).toByteArray(), StateVersion);
    RememberedSizePreset = state.value(QStringLiteral("SizePreset"), -1).toInt();
}

void TformMDI::SaveState() const
{
    if (StateFile.isEmpty())
        return;
    QDir().mkpath(QFileInfo(StateFile).path());
    QSettings state(StateFile, QSettings::IniFormat);
    state.setValue(QStringLiteral("Frame"), saveGeometry());
    state.setValue(QStringLiteral("Panels"), saveState(StateVersion));
    state.setValue(QStringLiteral("SizePreset"), PicturePanel ? PicturePanel->SizePreset() : -1);
    state.sync();
}

// Qt does not support exceptions leaving a slot, so commands run through here. A command stops
// where it threw, and what it had changed by then stays changed unless it cleans up itself.
template <typename Command> void TformMDI::Guarded(Command &&command)
{
    try {
        command();
    } catch (const std::exception &error) {
        Dialogs.ShowError(this, ErrorMessage(error));
    }
}

void TformMDI::createProgressPanel()
{
    PanelProgress = new QFrame;
    PanelProgress->setFrameStyle(QFrame::Box | QFrame::Sunken);
    PanelProgress->setFixedHeight(21);
    labelProgress = new QLabel(QStringLiteral("Complete 0%"));
    labelProgress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labelProgress->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    ProgressBar = new QProgressBar;
    ProgressBar->setRange(0, 100);
    ProgressBar->setTextVisible(false);
    auto *row = new QHBoxLayout(PanelProgress);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    row->addWidget(labelProgress);
    row->addWidget(ProgressBar, 1);
    PanelProgress->hide();
    ProgressView = std::make_unique<TProgressAdapter>(*ProgressBar, *labelProgress);
}

// The handler is called inside Guarded, so a function passed here may throw to report a failure.
QAction *TformMDI::createAction(const QString &caption, void (TformMDI::*handler)())
{
    auto *action = new QAction(caption, this);
    connect(action, &QAction::triggered, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    return action;
}

void TformMDI::createActions()
{
    mmLoadBMP = createAction(tr("&Load Picture ..."), &TformMDI::mmLoadBMPClick);
    mmLoadBMP->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    mmSaveText = createAction(tr("&Save Text As ..."), &TformMDI::mmSaveTextClick);
    mmSaveText->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    mmFilePrint = createAction(tr("&Print..."), &TformMDI::mmFilePrintClick);
    mmFileExit = createAction(tr("E&xit"), &TformMDI::mmFileExitClick);
    for (int i = 0; i < int(mmFileMRU.size()); ++i) {
        mmFileMRU[i] = new QAction(QStringLiteral("%1 - ").arg(i + 1), this);
        connect(mmFileMRU[i], &QAction::triggered, this, [this, i] { Guarded([this, i] { mmFileMRUClick(i); }); });
    }

    mmEditGenerateText = createAction(tr("&Generate Text"), &TformMDI::mmEditGenerateTextClick);
    mmEditCopyText = createAction(tr("&Copy  Text to Clipboard"), &TformMDI::mmEditCopyTextClick);
    mmEditCopyTerminalText =
        createAction(tr("Copy as &Terminal Text"), &TformMDI::mmEditCopyTerminalTextClick);
    mmEditCopyPicture = createAction(tr("Copy as P&icture"), &TformMDI::mmEditCopyPictureClick);
    mmPasteBMP = createAction(tr("&Paste BMP from Clipboard"), &TformMDI::mmPasteBMPClick);
    mmPasteBMP->setVisible(false);
    mmEditSelectAll = createAction(tr("Select &All"), &TformMDI::mmEditSelectAllClick);
    mmEditFont = createAction(tr("&Preferences ..."), &TformMDI::mmEditFontClick);

    mmViewZoomIn = createAction(tr("Zoom &In"), &TformMDI::mmViewZoomInClick);
    // Ctrl+= as well: the plus sign needs Shift on most keyboards.
    mmViewZoomIn->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    mmViewZoomOut = createAction(tr("Zoom &Out"), &TformMDI::mmViewZoomOutClick);
    mmViewZoomOut->setShortcut(QKeySequence::ZoomOut);
    mmViewActualSize = createAction(tr("&Actual Size"), &TformMDI::mmViewActualSizeClick);
    mmViewActualSize->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));

    mmHelpContents = createAction(tr("&Contents"), &TformMDI::mmHelpClick);
    mmHelpKeywordsearch = createAction(tr("&Keyword search "), &TformMDI::mmHelpClick);
    mmHelpAbout = createAction(tr("About..."), &TformMDI::mmHelpClick);
}

void TformMDI::createMenus()
{
    mmFIle = menuBar()->addMenu(tr("&File"));
    mmFIle->addAction(mmLoadBMP);
    mmFIle->addSeparator();
    mmFIle->addAction(mmSaveText);
    mmFIle->addSeparator();
    mmFIle->addAction(mmFilePrint);
    mmFIle->addSeparator();
    mmFIle->addAction(mmFileExit);
    mmFIle->addSeparator();
    for (QAction *item : mmFileMRU)
        mmFIle->addAction(item);

    mmEdit = menuBar()->addMenu(tr("&Edit"));
    mmEdit->addAction(mmEditGenerateText);
    mmEdit->addSeparator();
    mmEdit->addAction(mmEditCopyText);
    mmEdit->addAction(mmEditCopyTerminalText);
    mmEdit->addAction(mmEditCopyPicture);
    mmEdit->addAction(mmPasteBMP);
    mmEdit->addAction(mmEditSelectAll);
    mmEdit->addSeparator();
    mmEdit->addAction(mmEditFont);
    connect(mmEdit, &QMenu::aboutToShow, this, [this] { Guarded([this] { mmEditClick(); }); });

    mmView = menuBar()->addMenu(tr("&View"));
    mmView->addAction(mmViewZoomIn);
    mmView->addAction(mmViewZoomOut);
    mmView->addAction(mmViewActualSize);

    mmHelp = menuBar()->addMenu(tr("&Help"));
    mmHelp->addAction(mmHelpContents);
    mmHelp->addAction(mmHelpKeywordsearch);
    mmHelp->addSeparator();
    mmHelp->addAction(mmHelpAbout);
}

// Qt ignores the shortcut of a hidden or disabled action, but an Edit item's shortcut must first
// bring the item's enabled state up to date and then act only if the item is enabled; so the
// keys belong to shortcut objects of the window. The items keep the same keys for the menu to
// show, bound to the open menu alone, where the state has just been brought up to date.
void TformMDI::createEditShortcuts()
{
    const std::pair<QAction *, QKeySequence> items[] = {
        {mmEditGenerateText, QKeySequence(Qt::CTRL | Qt::Key_G)},
        {mmEditCopyText, QKeySequence(Qt::CTRL | Qt::Key_C)},
        {mmEditCopyTerminalText, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
        {mmPasteBMP, QKeySequence(Qt::CTRL | Qt::Key_V)},
        {mmEditSelectAll, QKeySequence(Qt::CTRL | Qt::Key_A)},
        {mmEditFont, QKeySequence(Qt::CTRL | Qt::Key_P)},
    };
    for (const auto &[item, keys] : items) {
        item->setShortcut(keys);
        item->setShortcutContext(Qt::WidgetShortcut);
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        // A structured binding cannot be captured by a lambda before C++20, so the pointer is
        // copied into an ordinary variable.
        QAction *target = item;
        connect(shortcut, &QShortcut::activated, this, [this, target] { runEditShortcut(target); });
    }
}

void TformMDI::runEditShortcut(QAction *item)
{
    // With nothing selected, Ctrl+C first disables the copy item here and then stops at the test
    // below.
    Guarded([this] { mmEditClick(); });
    if (!ItemEnabled(item))
        return;
    // Triggering a hidden action does nothing, so paste is called directly; the other items go
    // through their action, which has its own Guarded.
    if (item == mmPasteBMP)
        Guarded([this] { mmPasteBMPClick(); });
    else
        item->trigger();
}

// Qt reports an invisible action as disabled whatever setEnabled was told, so the state of the
// paste item is kept in a flag of its own.
bool TformMDI::ItemEnabled(const QAction *item) const
{
    return item == mmPasteBMP ? PasteBMPEnabled : item->isEnabled();
}

void TformMDI::FormCreate()
{
    // Starting a running QTimer restarts its interval, so the start already made in the
    // constructor does not lead to a second tick.
    InitTimer->start();
}

void TformMDI::InitTimerTimer()
{
    InitTimer->stop();
    LateInitialize();
}

void TformMDI::FormDestroy()
{
    // This runs from the destructor, where an escaping exception would end the program. The
    // message goes to the OnSaveError callback, if one is set, because the window is already being
    // destroyed.
    try {
        Config.Save();
    } catch (const std::exception &error) {
        if (OnSaveError)
            OnSaveError(ErrorMessage(error));
    }
}

void TformMDI::mmEditClick()
{
    const bool selected = formText && formText->reText->SelectionLength() != 0;
    mmEditCopyText->setEnabled(selected);
    mmEditCopyTerminalText->setEnabled(selected);
    mmEditCopyPicture->setEnabled(HasText());
    PasteBMPEnabled = ClipboardHoldsBitmap();
    mmPasteBMP->setEnabled(PasteBMPEnabled);
}

void TformMDI::mmLoadBMPClick() { LoadPicture(); }
void TformMDI::mmSaveTextClick() { SaveTextAs(); }
void TformMDI::mmFilePrintClick() { PrintText(); }
void TformMDI::mmFileExitClick() { close(); }
void TformMDI::mmFileMRUClick(int index) { OpenHistoryEntry(index); }
void TformMDI::mmPasteBMPClick() { PasteBitmap(); }
void TformMDI::mmEditFontClick() { ShowPreferences(); }

void TformMDI::mmEditGenerateTextClick()
{
    GenerateText();
    formText->reText->repaint();
    // Delivers the events that are still waiting after the run.
    QCoreApplication::processEvents();
}

void TformMDI::mmEditCopyTextClick()
{
    formText->reText->CopySelection();
}

// Text made without colour keeps the terminal's own colours, as skribly-convert --mono writes it.
void TformMDI::mmEditCopyTerminalTextClick()
{
    formText->reText->CopySelectionAsTerminalText(CharList.UseColor ? TAnsiColors::TrueColor : TAnsiColors::None);
}

bool TformMDI::HasText() const
{
    for (const auto &row : CharList.Data.Rows)
        if (!row.empty())
            return true;
    return false;
}

// The whole text, drawn as File > Save Text As draws its PNG picture, for pasting where text
// would lose its font or colours.
void TformMDI::mmEditCopyPictureClick()
{
    if (!HasText())
        return;
    QGuiApplication::clipboard()->setImage(
        CharList.Data.PictureImage(formText->reText->BackgroundColor(), formText->reText->DefaultFont()));
}

void TformMDI::mmViewZoomInClick() { formText->reText->ZoomIn(); }
void TformMDI::mmViewZoomOutClick() { formText->reText->ZoomOut(); }
void TformMDI::mmViewActualSizeClick() { formText->reText->SetZoom(1); }

void TformMDI::mmEditSelectAllClick()
{
    formText->reText->SelectAll();
}

void TformMDI::mmHelpClick()
{
    formAbout->exec();
}

void TformMDI::LateInitialize()
{
    Config.Load();
    formText->reText->SetBackgroundColor(Config.HtmlBgColor);
    CharList.SetOutput(&formText->reText->Document());
    CharList.SetPicture(formBMP->ImageBMP);
    CharList.ProgressBar = ProgressView.get();
    CharList.ProgressLabel = ProgressView.get();
    UpdateHistoryMenu();
    if (PicturePanel) {
        PicturePanel->FillFromConfig();
        if (!Config.TextSize.PictureSize())
            PicturePanel->SetSizePreset(RememberedSizePreset);
    }
    Live->SetEnabled(Config.Live);
    LateInitialized = true;
}

void TformMDI::UpdateHistoryMenu()
{
    // Menu numbers start at 1 and history indices at 0. A path /pics/R&D.png in entry 0 becomes "1
    // - /pics/R&&D.png", which the menu shows with a single ampersand.
    for (int n = 1; n <= int(mmFileMRU.size()); ++n) {
        // An ampersand in a path is part of the name, not the mark of an access letter.
        QString path = Config.GetHistory(n - 1);
        path.replace(QLatin1Char('&'), QLatin1String("&&"));
        mmFileMRU[n - 1]->setText(QString::number(n) + QStringLiteral(" - ") + path);
    }
}

void TformMDI::LoadPicture()
{
    const std::optional<QString> chosen = Dialogs.OpenPicture(this, LastPicture);
    if (!chosen)
        return;
    // Remembered before loading, so the next dialog starts from this name even if the file turns
    // out to be unreadable.
    LastPicture = *chosen;
    LoadPictureFile(*chosen);
}

void TformMDI::LoadPictureFile(const QString &path)
{
    formBMP->ImageBMP->LoadFromFile(path);
    RunPicture->PictureReadFrom(path);
    Config.AddHistory(QFileInfo(path).absoluteFilePath());
    UpdateHistoryMenu();
    formBMP->show();
    MdiArea->setActiveSubWindow(formBMP);
    formBMP->raise();
}

void TformMDI::OpenPictureFile(const QString &path)
{
    // Callers reach this without going through an action, so it brings its own Guarded.
    Guarded([this, &path] { LoadPictureFile(path); });
}

void TformMDI::OpenHistoryEntry(int index)
{
    const QString path = Config.GetHistory(index);
    if (!path.isEmpty()) {
        formBMP->ImageBMP->LoadFromFile(path);
        RunPicture->PictureReadFrom(path);
    }
    formBMP->show();
    MdiArea->setActiveSubWindow(formBMP);
    formBMP->raise();
}

void TformMDI::PasteBitmap()
{
    if (!ClipboardHoldsBitmap())
        return;
    // Read from the file the clipboard offers, as an opened file is: turned upright, within the
    // same limits, a damaged one refused.
    QImage bitmap;
    try {
        bitmap = ReadPastedPicture(*QGuiApplication::clipboard()->mimeData());
    } catch (const TError &error) {
        throw TError(tr("Cannot paste the picture: %1").arg(error.Message()));
    }
    if (bitmap.isNull())
        throw TError(tr("The clipboard holds no readable picture."));
    formBMP->ImageBMP->SetPicture(bitmap);
}

void TformMDI::GenerateText(bool livePreview)
{
    // One run at a time: a second run started from inside the first would clear and refill the
    // text under it and leave the first run converting a half-replaced result.
    if (RunInProgress)
        return;
    formText->show();
    MdiArea->setActiveSubWindow(formText);
    formText->raise();
    TRichTextEdit *reText = formText->reText;
    reText->setEnabled(false);
    reText->SetBackgroundColor(Config.HtmlBgColor);
    PanelProgress->show();
    formText->SetRunning(true);

    RunInProgress = true;
    const auto cleanUp = qScopeGuard([this, reText] {
        formText->SetRunning(false);
        reText->setEnabled(true);
        PanelProgress->hide();
        RunInProgress = false;
        if (CloseAfterRun)
            QTimer::singleShot(0, this, &QWidget::close);
        else
            Live->RunEnded();
    });
    if (Config.Changed)
        CharList.ClearChars();
    CharList.SetFont(Config.GetFont());
    RunSetup = std::make_unique<TRunSetup>(Config.AllowColor, Config.Rendering, Config.Adjustments, MachineThreads());
    RunSetup->ApplyTo(CharList);
    if (Config.Changed) {
        CharList.AddCharSet(Config.GetCharSet(Config.CharSetIndex));
        Config.Changed = false;
    }
    // Only a font the engine could measure reaches the text: one too large to draw would show
    // the last result in a stand-in font.
    reText->SetDefaultFont(Config.GetFont());
    if (PicturePanel)
        PicturePanel->FitSizePreset();
    // A picture loaded during the run is the next run's.
    const int pictureNumber = PictureNumber;
    const QString animation = formBMP->ImageBMP->AnimationFile();
    if (animation.isEmpty()) {
        formText->ClearAnimation();
        RunPicture->Prepare(CharList, Config.TextSize);
        CharList.Convert();
    } else if (livePreview) {
        PreviewFrame(animation);
    } else {
        GenerateFrames(animation);
    }
    TextPictureNumber = pictureNumber;
    if (PicturePanel)
        PicturePanel->ShowProportionalRows();
}

// The frames done are kept when the run is stopped or meets a damaged frame; a run stopped in
// its first frame leaves that frame's text as a still's stopped run leaves it.
void TformMDI::GenerateFrames(const QString &file)
{
    TFramesResult result = ConvertFrames(CharList, file, formBMP->ImageBMP->Bitmap().size(), Config.TextSize);
    if (result.Animation.Frames.empty()) {
        formText->ClearAnimation();
        return;
    }
    formText->ShowAnimation(std::move(result.Animation));
    if (!result.Failure.isEmpty())
        throw TError(result.Failure);
}

// The frame the text window shows, while the text is of this picture; else the first.
void TformMDI::PreviewFrame(const QString &file)
{
    const int frame = TextPictureNumber == PictureNumber ? formText->ShownFrame() : 0;
    const int count = ConvertOneFrame(CharList, file, formBMP->ImageBMP->Bitmap().size(), frame, Config.TextSize);
    formText->ShowPreviewOf(frame, count);
}

void TformMDI::SaveTextAs()
{
    const bool animation = formText->Animation() != nullptr;
    const std::optional<TDialogProvider::SaveChoice> choice = Dialogs.SaveText(this, LastSave, animation);
    if (!choice)
        return;
    LastSave = *choice;
    switch (choice->Type) {
    case 2:
        CharList.SaveAsRichText(choice->FileName);
        break;
    case 3:
        CharList.SaveAsText(choice->FileName);
        break;
    case 4:
        SavePng(choice->FileName);
        break;
    case 5:
        CharList.SaveAsPicture(TPictureFormat::Svg, formText->reText->BackgroundColor(),
                               formText->reText->DefaultFont(), choice->FileName);
        break;
    case 6:
    case 7:
    case 8:
        if (animation)
            SaveAnimation(choice->Type, choice->FileName);
        break;
    default:
        CharList.SaveAsHtml(Config.HtmlTitle, Config.HtmlBgColor, Config.HtmlBackground, choice->FileName);
        break;
    }
}

// The drawing needs the fonts of this thread; the encoding, which takes the longest, is done
// on another while the window goes on answering.
void TformMDI::SavePng(const QString &fileName)
{
    QImage picture = CharList.Data.PictureImage(formText->reText->BackgroundColor(), formText->reText->DefaultFont());
    // Override cursors stack, and Idle takes back one. A second picture saved while the first is
    // still being written finds the saver busy and adds no cursor, so one set matches one restore.
    if (!Saver->Busy())
        QApplication::setOverrideCursor(Qt::BusyCursor);
    Saver->Save(fileName, std::move(picture));
}

// Every frame is drawn here, as the PNG picture is; the encoding, on the saving thread. A
// recording is written at once: it is only text.
void TformMDI::SaveAnimation(int type, const QString &fileName)
{
    const TTextAnimation &animation = *formText->Animation();
    if (type == 8) {
        TAnimationPainter painter(CharList.UseColor ? TAnsiColors::TrueColor : TAnsiColors::None);
        for (const TFrameCells &frame : animation.Frames)
            painter.Add(frame);
        WriteWholeFile(fileName, CastRecording(painter.Finish(), TPlayLength{1, std::nullopt}));
        return;
    }
    // Every frame's picture waits at once for the saving thread; past this the save is refused
    // rather than taking the machine's memory.
    constexpr qint64 kMaxPictureBytes = qint64(1) << 30;
    std::vector<std::pair<QImage, int>> pictures;
    qint64 bytes = 0;
    for (const TFrameCells &frame : animation.Frames) {
        QImage picture =
            CellImage(frame.Rows, frame.Backgrounds, formText->reText->BackgroundColor(), formText->reText->DefaultFont());
        bytes += picture.sizeInBytes();
        if (bytes > kMaxPictureBytes)
            throw TError(tr("The pictures of the animation's %1 frames would take more than %2 MiB: save fewer "
                            "characters, or a recording")
                             .arg(animation.Frames.size())
                             .arg(kMaxPictureBytes >> 20));
        pictures.emplace_back(std::move(picture), frame.DelayMs);
    }
    const TAnimationFormat format = type == 6 ? TAnimationFormat::Gif : TAnimationFormat::Apng;
    if (!Saver->Busy())
        QApplication::setOverrideCursor(Qt::BusyCursor);
    Saver->SaveEncoded(fileName, [pictures = std::move(pictures), format, plays = animation.Plays] {
        const std::unique_ptr<TAnimationEncoder> encoder = NewAnimationEncoder(format, plays);
        for (const auto &[picture, delayMs] : pictures)
            encoder->Add(picture, delayMs);
        return encoder->Finish();
    });
}

void TformMDI::ShowPreferences()
{
    // A scope guard, so the text gets the current background even if the dialog or a later step
    // throws.
    const auto applyBackground = qScopeGuard([this] { formText->reText->SetBackgroundColor(Config.HtmlBgColor); });
    // The settings a finished text depends on. std::tuple stores copies here, so the first call
    // gives a snapshot that later changes to Config do not alter.
    const auto glyphSettings = [this] {
        return std::tuple(Config.GetFont(), Config.GetCharSet(Config.CharSetIndex), Config.AllowColor, Config.Rendering);
    };
    const auto before = glyphSettings();
    formPreferences->exec();
    // The panel shows the colour mode too.
    if (PicturePanel)
        PicturePanel->FillFromConfig();
    // A change to the HTML title or background alone leaves the tuples equal and starts no live
    // run.
    if (glyphSettings() != before)
        Live->Changed();
}

void TformMDI::PrintText()
{
    QPrinter printer(QPrinter::HighResolution);
    if (!Dialogs.Print(this, printer))
        return;
    formText->reText->Print(printer, QStringLiteral("Skribly"));
}

void TformMDI::closeEvent(QCloseEvent *event)
{
    // Closing during a run first stops the run; the window closes once the run has returned,
    // so the settings are saved and nothing is left converting into a destroyed window.
    if (RunInProgress) {
        // Set before Cancel, so that the clean-up in GenerateText finds it and queues a new close,
        // which arrives here with RunInProgress cleared.
        CloseAfterRun = true;
        event->ignore();
        CharList.Cancel();
        return;
    }
    // The request has been met by reaching this point; left set, it would close the window after
    // some later run.
    CloseAfterRun = false;
    // The program ends once the pictures being saved are written whole.
    if (Saver->Busy()) {
        // The Idle handler reads this and closes again. A close during a run with a picture still
        // being written is thus refused twice, first for the run and then for the saver, before it
        // goes through.
        CloseAfterSave = true;
        event->ignore();
        return;
    }
    CloseAfterSave = false;
    QMainWindow::closeEvent(event);
}

void TformMDI::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt delivers the drop only if the drag was accepted on entering, so drags without a local
    // file are left unaccepted.
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TformMDI::dropEvent(QDropEvent *event)
{
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // Event handlers are not wrapped by createAction; OpenPictureFile shows a loading error
    // instead of letting it escape into Qt.
    OpenPictureFile(path);
}
