#include "qt_dialogs.h"

#include "font_chooser.h"
#include "picture_preview.h"
#include "picture_reader.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QImageReader>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace {

// In the language of the system, so made when a dialog opens rather than when the program starts.
// The animated types follow the still ones, which save the frame shown.
QStringList SaveFilters(bool animation)
{
    QStringList filters{
        QCoreApplication::translate("TQtDialogs", "Html File (*.htm)"),
        QCoreApplication::translate("TQtDialogs", "Rich Text (*.rtf)"),
        QCoreApplication::translate("TQtDialogs", "Text File (*.txt)"),
        QCoreApplication::translate("TQtDialogs", "PNG picture (*.png)"),
        QCoreApplication::translate("TQtDialogs", "SVG picture (*.svg)"),
    };
    if (animation)
        filters << QCoreApplication::translate("TQtDialogs", "Animated GIF (*.gif)")
                << QCoreApplication::translate("TQtDialogs", "Animated PNG (*.png *.apng)")
                << QCoreApplication::translate("TQtDialogs", "asciinema recording (*.cast)");
    return filters;
}
const QStringList SaveSuffixes = {QStringLiteral("htm"), QStringLiteral("rtf"), QStringLiteral("txt"),
                                  QStringLiteral("png"), QStringLiteral("svg"), QStringLiteral("gif"),
                                  QStringLiteral("png"), QStringLiteral("cast")};

// The picture type a name's extension asks for, taken when no type was picked. The text types
// stay with the type shown, as before: a page typed as "notes.txt" is still written as HTML. A
// ".png" stays the still picture of the frame shown; the animated PNG is picked by its type.
std::optional<int> PictureTypeNamed(const QString &fileName, bool animation)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    for (int type : {4, 5})
        if (suffix == SaveSuffixes[type - 1])
            return type;
    if (animation) {
        if (suffix == QLatin1String("apng"))
            return 7;
        for (int type : {6, 8})
            if (suffix == SaveSuffixes[type - 1])
                return type;
    }
    return std::nullopt;
}

// Every format the loader reads, as one more file type after the bitmaps.
QString PicturesFilter()
{
    return QCoreApplication::translate("TQtDialogs", "Pictures (%1)").arg(PictureFilePatterns().join(QLatin1Char(' ')));
}

// Keeps the filter's familiar text but lists every file: "*.*" would hide names without a dot,
// such as README or a picture saved without an extension.
void ShowEveryFileUnder(QFileDialog &dialog, const QString &filterText)
{
    dialog.setNameFilter(filterText);
    auto *model = dialog.findChild<QFileSystemModel *>();
    if (!model)
        return;
    const auto matchEverything = [model] { model->setNameFilters({QStringLiteral("*")}); };
    QObject::connect(&dialog, &QFileDialog::filterSelected, model, matchEverything);
    matchEverything();
}

bool UsesQtsOwnWidgets(const QFileDialog &dialog)
{
    return dialog.testOption(QFileDialog::DontUseNativeDialog) || dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

void AddPreviewPane(QFileDialog &dialog, const QString &firstFile)
{
    auto *preview = new TPicturePreview(&dialog);
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
        grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, &TPicturePreview::ShowFile);
    // A name typed or completed in the name field is previewed as well as one clicked in the list.
    if (auto *nameEdit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        QObject::connect(nameEdit, &QLineEdit::textChanged, preview, [&dialog, preview](const QString &name) {
            preview->ShowFile(dialog.directory().absoluteFilePath(name));
        });
    preview->ShowFile(firstFile);
}

} // namespace

std::optional<QString> TQtDialogs::OpenPicture(QWidget *parent, const QString &lastFile)
{
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters({QCoreApplication::translate("TQtDialogs", "Bitmaps (*.bmp)"), PicturesFilter()});
    // The photo opened last is shown among its own kind, not hidden behind the bitmaps' type.
    if (!lastFile.isEmpty() && QFileInfo(lastFile).suffix().toLower() != QLatin1String("bmp"))
        dialog.selectNameFilter(PicturesFilter());
    if (!lastFile.isEmpty())
        dialog.selectFile(lastFile);
    // The desktop's own dialog where its platform theme gives one (GNOME's, KDE's, the portal's
    // in a sandbox), with the previews it shows itself; Qt's, which builds its widgets only when
    // there is none, gets a preview pane of ours.
    if (UsesQtsOwnWidgets(dialog))
        AddPreviewPane(dialog, lastFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<TDialogProvider::SaveChoice> TQtDialogs::SaveText(QWidget *parent, const SaveChoice &previous,
                                                                 bool animation)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = SaveFilters(animation);
    dialog.setNameFilters(filters);
    // A name typed without an extension gets the chosen type's; the type alone decides the format.
    const auto useSuffixOf = [&dialog, &filters](const QString &filter) {
        dialog.setDefaultSuffix(SaveSuffixes.value(filters.indexOf(filter)));
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, useSuffixOf);
    // An animated type chosen last stands for the still picture when the text is a still's.
    const int shown = previous.Type > int(filters.size()) ? 4 : qMax(1, previous.Type);
    dialog.selectNameFilter(filters.value(shown - 1));
    useSuffixOf(dialog.selectedNameFilter());
    bool typePicked = false;
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&typePicked] { typePicked = true; });
    if (!previous.FileName.isEmpty())
        dialog.selectFile(previous.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    SaveChoice choice;
    choice.FileName = dialog.selectedFiles().constFirst();
    choice.Type = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (choice.Type < 1)
        choice.Type = 1;
    if (!typePicked)
        choice.Type = PictureTypeNamed(choice.FileName, animation).value_or(choice.Type);
    return choice;
}

bool TQtDialogs::Print(QWidget *parent, QPrinter &printer)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

std::optional<TFontDesc> TQtDialogs::ChooseFont(QWidget *parent, const TFontDesc &current)
{
    return TFontChooser::Choose(parent, current, *this);
}

std::optional<TColor> TQtDialogs::ChooseColor(QWidget *parent, TColor current)
{
    const QColor color = QColorDialog::getColor(ToQColor(current), parent);
    if (!color.isValid())
        return std::nullopt;
    return FromQColor(color);
}

std::optional<QString> TQtDialogs::OpenAnyFile(QWidget *parent)
{
    QFileDialog dialog(parent);
    // Qt's own dialog, since the model behind it is what lets the filter match every name.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    ShowEveryFileUnder(dialog, QStringLiteral("All Files (*.*)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void TQtDialogs::ShowError(QWidget *parent, const QString &message)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Skribly"), message, QMessageBox::Ok, parent);
    box.exec();
}
