// Seams for modal windows and outside effects: the real calls, or scripts and records for tests.
#include "Seams.h"
#include "Clock.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace Seams {
namespace {

struct State {
    bool scripted = false;
    bool recording = false;
    QList<MsgResult> answers;
    QList<Message> messages;
    QList<Balloon> balloons;
    QStringList paths;
    QStringList texts;
    QList<Dialog> dialogs;
    QStringList documents;
    bool openResult = true;
};

State& state() {
    static State s;
    return s;
}

QString runDialog(DialogKind kind, QWidget* parent, const QString& caption, const QString& directory,
                  const QString& filter) {
    State& s = state();
    QString result;
    if (s.scripted) {
        if (!s.paths.isEmpty()) result = s.paths.takeFirst();
    } else {
        // Qt's own dialog, which speaks the program's language on every desktop; the replace
        // question is the caller's, asked through the program's message box.
        const QFileDialog::Options own = QFileDialog::DontUseNativeDialog;
        switch (kind) {
        case DialogKind::OpenFile:
            result = QFileDialog::getOpenFileName(parent, caption, directory, filter, nullptr, own);
            break;
        case DialogKind::SaveFile:
            result = QFileDialog::getSaveFileName(parent, caption, directory, filter, nullptr,
                                                  own | QFileDialog::DontConfirmOverwrite);
            break;
        case DialogKind::Folder:
            result = QFileDialog::getExistingDirectory(parent, caption, directory,
                                                       own | QFileDialog::ShowDirsOnly);
            break;
        }
    }
    if (s.recording) s.dialogs.append(Dialog{kind, caption, directory, filter, result});
    return result;
}

// False when the desktop has no program for the file's type. Asks xdg-mime, as xdg-open does;
// without xdg-mime, or when it gives no clear answer, the desktop is left to try.
bool DesktopHasOpener(const QString& localPath) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty()) return true;
    const QString type = QMimeDatabase().mimeTypeForFile(localPath).name();
    if (type.isEmpty()) return true;
    QProcess query;
    query.start(tool, {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished(1000);
        return true;
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) return true;
    return !query.readAllStandardOutput().trimmed().isEmpty();
#else
    Q_UNUSED(localPath);
    return true; // the shell's own open reports a missing association
#endif
}

} // namespace

void setScripted(bool on) {
    state().scripted = on;
    state().recording = on;
}
bool scripted() {
    return state().scripted;
}
void setRecording(bool on) {
    state().recording = on;
}
bool recording() {
    return state().recording;
}

void reset() {
    const bool mode = state().scripted;
    const bool recording = state().recording;
    state() = State{};
    Clock::setFixed({});
    state().scripted = mode;
    state().recording = recording;
}

void pushAnswer(MsgResult result) {
    state().answers.append(result);
}
void pushAnswers(const QList<MsgResult>& results) {
    state().answers.append(results);
}
const QList<Message>& messages() {
    return state().messages;
}
MsgResult takeAnswer() {
    return state().answers.isEmpty() ? MsgResult::Renunt : state().answers.takeFirst();
}
void recordMessage(const Message& message) {
    if (state().recording) state().messages.append(message);
}

const QList<Balloon>& balloons() {
    return state().balloons;
}
void recordBalloon(const Balloon& balloon) {
    if (state().recording) state().balloons.append(balloon);
}

void pushPath(const QString& path) {
    state().paths.append(path);
}
const QList<Dialog>& dialogs() {
    return state().dialogs;
}

QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                        const QString& filter) {
    return runDialog(DialogKind::OpenFile, parent, caption, directory, filter);
}
QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& directory,
                        const QString& filter) {
    return runDialog(DialogKind::SaveFile, parent, caption, directory, filter);
}
QString GetExistingDirectory(QWidget* parent, const QString& caption, const QString& directory) {
    return runDialog(DialogKind::Folder, parent, caption, directory, {});
}

QString InputText(QWidget* parent, const QString& title, const QString& label, bool* ok) {
    State& s = state();
    if (!s.scripted) return QInputDialog::getText(parent, title, label, QLineEdit::Normal, QString(), ok);
    *ok = !s.texts.isEmpty();
    return *ok ? s.texts.takeFirst() : QString();
}
void pushText(const QString& text) {
    state().texts.append(text);
}

bool OpenDocument(const QString& pathOrUrl) {
    State& s = state();
    if (s.recording) s.documents.append(pathOrUrl);
    if (s.scripted) return s.openResult;
    // A string with a scheme ("http://", "file:") is a URL; anything else is a local path.
    const QUrl asUrl(pathOrUrl);
    const bool isUrl = asUrl.isValid() && asUrl.scheme().size() > 1;
    const QUrl url = isUrl ? asUrl : QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath());
    if (url.isLocalFile() && !DesktopHasOpener(url.toLocalFile())) return false;
    return QDesktopServices::openUrl(url);
}
const QStringList& openedDocuments() {
    return state().documents;
}
void setOpenResult(bool opened) {
    state().openResult = opened;
}

QDateTime Now() {
    return Clock::now();
}
QDate Today() {
    return Clock::today();
}
void setNow(const QDateTime& now) {
    Clock::setFixed(now);
}

} // namespace Seams
