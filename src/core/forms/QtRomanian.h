// Qt's own windows in Romanian: the file dialogs, standard buttons and edit menus.
#pragma once

#include <QTranslator>

class QCoreApplication;

// Romanian (without diacritics, like the program's own texts) for the texts Qt's file dialogs,
// standard buttons and edit context menus show. The distribution's Qt translations carry no
// Romanian catalogue, so the program holds these itself.
class QtRomanianTranslator final : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
};

// Installs the program's table, and over it a Romanian Qt catalogue from Qt's translations
// folder when one is there (qtbase_ro.qm or qt_ro.qm), for the run.
void InstallQtRomanian(QCoreApplication* app);
