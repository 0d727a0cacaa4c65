// Seams for every modal window and outside effect, so tests can script answers and see what was shown.
#pragma once

#include "MessageKinds.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

// In a normal run every function here does the real thing (shows the dialog, opens the
// document, reads the clock) and nothing is kept. A test turns on scripted mode: modal windows
// are prepared but not run, answers come from the scripts below (a missing answer is the
// "cancel" answer: Renunt for a message, an empty path for a dialog), and every call is
// recorded. A test that runs the real windows turns recording on by itself. Tests call
// Seams::reset() in their set-up.
namespace Seams {

// ---- mode ----
// Scripted mode also turns recording on (and off again).
void setScripted(bool on);
bool scripted();
void setRecording(bool on);
bool recording();
// Clears every script and record, restores the real clock; keeps the mode.
void reset();

// ---- message box (TErori::Mesaj) ----
struct Message {
    QString title;
    QString text; // as given, with its "\r" line breaks
    MsgKind kind = MsgKind::Warning;
    MsgButtons buttons;
    MsgResult result = MsgResult::Renunt; // what Mesaj returned
    bool beep = false;                    // the system beep sounded (error kinds)
};
// The next answers of Mesaj, taken in order.
void pushAnswer(MsgResult result);
void pushAnswers(const QList<MsgResult>& results);
const QList<Message>& messages();
// Used by Mesaj: takes the next scripted answer (Renunt when none is left).
MsgResult takeAnswer();
// Used by Mesaj: keeps the message when recording is on.
void recordMessage(const Message& message);

// ---- field balloons (ShowFieldProblem) ----
struct Balloon {
    QString text;
    QPointer<QWidget> control;
    QString controlName; // objectName() of the control when it was shown
};
const QList<Balloon>& balloons();
void recordBalloon(const Balloon& balloon);

// ---- file and folder dialogs ----
enum class DialogKind { OpenFile, SaveFile, Folder };
struct Dialog {
    DialogKind kind = DialogKind::OpenFile;
    QString caption;
    QString directory; // starting folder or file name
    QString filter;
    QString result; // what the caller received ("" = cancelled)
};
// The next paths the file and folder dialogs return, one queue for all three kinds.
void pushPath(const QString& path);
const QList<Dialog>& dialogs();

QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                        const QString& filter = {});
QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& directory,
                        const QString& filter = {});
QString GetExistingDirectory(QWidget* parent, const QString& caption, const QString& directory);

// ---- a line of text asked for (an input box) ----
// The text typed, and ok false when cancelled. Scripted: the next pushed text (none = cancelled).
QString InputText(QWidget* parent, const QString& title, const QString& label, bool* ok);
void pushText(const QString& text);

// ---- opening documents, folders and programs through the desktop (shell verb "open") ----
// A local path or a URL. Returns false when the desktop could not open it. In scripted mode the
// target is recorded and true returned.
// On a Linux desktop a local file whose type no program is set to open gives false at once
// (the desktop's opener would fail without a word).
bool OpenDocument(const QString& pathOrUrl);
const QStringList& openedDocuments();
// In scripted mode, what the following OpenDocument calls return (true until reset()).
void setOpenResult(bool opened);

// ---- today's date and time: the run's Clock (Clock.h), which the logic libraries read ----
QDateTime Now();
QDate Today();
// Fixes the clock (in any mode) until reset(); an invalid value restores the real clock.
void setNow(const QDateTime& now);

} // namespace Seams
