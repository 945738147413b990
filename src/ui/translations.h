#pragma once

class QCoreApplication;
class QLocale;

// Installs the program's translation for the language of `locale`, and Qt's own for its
// dialogs' buttons, where there are such; English, the language the program is written in,
// needs none, so that it stays exactly as written.
void InstallTranslations(QCoreApplication &app, const QLocale &locale);
// Takes them out again, for a test that changes its language.
void RemoveTranslations(QCoreApplication &app);
