// The Romanian table of Qt's own texts and its installation at the program's start.
#include "QtRomanian.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>

namespace {

struct Entry {
    const char* context;
    const char* source;
    const char* romanian;
};

// Source texts as Qt 6 writes them (contexts of qtbase).
constexpr Entry kTable[] = {
    {"QFileDialog", "&Choose", "&Alege"},
    {"QFileDialog", "&Delete", "&Sterge"},
    {"QFileDialog", "&New Folder", "&Dosar nou"},
    {"QFileDialog", "&Open", "&Deschide"},
    {"QFileDialog", "&Rename", "&Redenumeste"},
    {"QFileDialog", "&Save", "&Salveaza"},
    {"QFileDialog", "All Files (*)", "Toate fisierele (*)"},
    {"QFileDialog", "Back", "Inapoi"},
    {"QFileDialog", "Change to detail view mode", "Vizualizare cu detalii"},
    {"QFileDialog", "Change to list view mode", "Vizualizare lista"},
    {"QFileDialog", "Create New Folder", "Dosar nou"},
    {"QFileDialog", "Create a New Folder", "Creeaza un dosar nou"},
    {"QFileDialog", "Detail View", "Detalii"},
    {"QFileDialog", "Directories", "Dosare"},
    {"QFileDialog", "Directory:", "Dosar:"},
    {"QFileDialog", "File &name:", "&Nume fisier:"},
    {"QFileDialog", "Files", "Fisiere"},
    {"QFileDialog", "Files of type:", "Fisiere de tipul:"},
    {"QFileDialog", "Find Directory", "Alegeti dosarul"},
    {"QFileDialog", "Forward", "Inainte"},
    {"QFileDialog", "Go back", "Inapoi"},
    {"QFileDialog", "Go forward", "Inainte"},
    {"QFileDialog", "Go to the parent directory", "Dosarul parinte"},
    {"QFileDialog", "List View", "Lista"},
    {"QFileDialog", "List of places and bookmarks", "Locuri si semne de carte"},
    {"QFileDialog", "Look in:", "Cauta in:"},
    {"QFileDialog", "My Computer", "Calculatorul meu"},
    {"QFileDialog", "New Folder", "Dosar nou"},
    {"QFileDialog", "Open", "Deschide"},
    {"QFileDialog", "Parent Directory", "Dosarul parinte"},
    {"QFileDialog", "Recent Places", "Locuri recente"},
    {"QFileDialog", "Save As", "Salveaza ca"},
    {"QFileDialog", "Show ", "Arata "},
    {"QFileDialog", "Show &hidden files", "Arata fisierele &ascunse"},
    {"QFileDialog", "Sidebar", "Locuri"},
    {"QFileDialog", "Are you sure you want to delete '%1'?", "Sigur stergeti '%1'?"},
    {"QFileDialog", "'%1' is write protected.\nDo you want to delete it anyway?",
     "'%1' este protejat la scriere.\nIl stergeti totusi?"},
    {"QFileDialog", "Could not delete directory.", "Dosarul nu a putut fi sters."},
    {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
     "%1\nFisierul nu exista.\nVerificati numele fisierului."},
    {"QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
     "%1\nDosarul nu exista.\nVerificati numele dosarului."},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?",
     "%1 exista deja.\nDoriti sa il inlocuiti?"},
    {"QFileSystemModel", "Computer", "Calculator"},
    {"QFileSystemModel", "My Computer", "Calculatorul meu"},
    {"QFileSystemModel", "Date Modified", "Data modificarii"},
    {"QFileSystemModel", "Name", "Nume"},
    {"QFileSystemModel", "Size", "Marime"},
    {"QFileSystemModel", "Type", "Tip"},
    {"QFileSystemModel", "%1 bytes", "%1 octeti"},
    {"QFileSystemModel", "Invalid filename", "Nume de fisier gresit"},
    {"QAbstractFileIconProvider", "Drive", "Disc"},
    {"QAbstractFileIconProvider", "Folder", "Dosar"},
    {"QAbstractFileIconProvider", "File", "Fisier"},
    {"QAbstractFileIconProvider", "%1 File", "Fisier %1"},
    {"QAbstractFileIconProvider", "Unknown", "Necunoscut"},
    {"QLineEdit", "&Undo", "&Anuleaza"},
    {"QLineEdit", "&Redo", "&Refa"},
    {"QLineEdit", "Cu&t", "&Taie"},
    {"QLineEdit", "&Copy", "&Copiaza"},
    {"QLineEdit", "&Paste", "&Lipeste"},
    {"QLineEdit", "Delete", "Sterge"},
    {"QLineEdit", "Select All", "Selecteaza tot"},
    {"QWidgetTextControl", "&Undo", "&Anuleaza"},
    {"QWidgetTextControl", "&Redo", "&Refa"},
    {"QWidgetTextControl", "Cu&t", "&Taie"},
    {"QWidgetTextControl", "&Copy", "&Copiaza"},
    {"QWidgetTextControl", "&Paste", "&Lipeste"},
    {"QWidgetTextControl", "Delete", "Sterge"},
    {"QWidgetTextControl", "Select All", "Selecteaza tot"},
    {"QPlatformTheme", "OK", "OK"},
    {"QPlatformTheme", "Save", "Salveaza"},
    {"QPlatformTheme", "Save All", "Salveaza tot"},
    {"QPlatformTheme", "Open", "Deschide"},
    {"QPlatformTheme", "&Yes", "&Da"},
    {"QPlatformTheme", "Yes to &All", "Da la &toate"},
    {"QPlatformTheme", "&No", "&Nu"},
    {"QPlatformTheme", "N&o to All", "N&u la toate"},
    {"QPlatformTheme", "Abort", "Abandon"},
    {"QPlatformTheme", "Retry", "Reincearca"},
    {"QPlatformTheme", "Ignore", "Ignora"},
    {"QPlatformTheme", "Close", "Inchide"},
    {"QPlatformTheme", "Cancel", "Renunt"},
    {"QPlatformTheme", "Discard", "Renunta"},
    {"QPlatformTheme", "Help", "Ajutor"},
    {"QPlatformTheme", "Apply", "Aplica"},
    {"QPlatformTheme", "Reset", "Reface"},
    {"QPlatformTheme", "Restore Defaults", "Valorile initiale"},
    {"QPlatformTheme", "Close without Saving", "Inchide fara salvare"},
    {"QIODevice", "No such file or directory", "Fisierul sau dosarul nu exista"},
    {"QIODevice", "Permission denied", "Acces interzis"},
};

const QHash<QString, QString>& Table() {
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const Entry& e : kTable)
            t.insert(QLatin1String(e.context) + QChar(4) + QString::fromUtf8(e.source),
                     QString::fromUtf8(e.romanian));
        return t;
    }();
    return table;
}

} // namespace

QString QtRomanianTranslator::translate(const char* context, const char* sourceText, const char*, int) const {
    if (!context || !sourceText) return {};
    return Table().value(QLatin1String(context) + QChar(4) + QString::fromUtf8(sourceText));
}

void InstallQtRomanian(QCoreApplication* app) {
    if (!app) return;
    QCoreApplication::installTranslator(new QtRomanianTranslator(app));
    // A catalogue of the distribution, where one exists, is asked first (the last installed is).
    auto* catalogue = new QTranslator(app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (catalogue->load(QStringLiteral("qtbase_ro"), folder) ||
        catalogue->load(QStringLiteral("qt_ro"), folder))
        QCoreApplication::installTranslator(catalogue);
    else
        delete catalogue;
}
