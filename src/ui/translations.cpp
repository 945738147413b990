/*
 * Loads translators for a locale and hangs them on the application object, where removal later
 * finds them by their shared object name.
 */
#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// The program's translations are built into it; Qt's lie where Qt's packages put them.
void Install(QCoreApplication &app, const QLocale &locale, const QString &name, const QString &folder)
{
    // The application owns the translator, and the name set next is the only mark
    // RemoveTranslations knows it by. One that finds no file is deleted at once.
    auto *translator = new QTranslator(&app);
    translator->setObjectName(QStringLiteral("SkriblyTranslator"));
    if (translator->load(locale, name, QStringLiteral("_"), folder))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace

void InstallTranslations(QCoreApplication &app, const QLocale &locale)
{
    if (locale.language() == QLocale::English || locale.language() == QLocale::C)
        return;
    Install(app, locale, QStringLiteral("skribly"), QStringLiteral(":/translations"));
    Install(app, locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

void RemoveTranslations(QCoreApplication &app)
{
    // findChildren returns a list of its own, so deleting children inside the loop does not
    // disturb it.
    for (QTranslator *translator : app.findChildren<QTranslator *>(QStringLiteral("SkriblyTranslator"),
                                                                    Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}
