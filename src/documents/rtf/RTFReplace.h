// TRTFReplace: fills word-processor RTF templates line by line by replacing "[NAME]" placeholders.
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <functional>

// Works on the template as CP1250 text lines and never parses RTF: a placeholder is found only
// where its characters stand together on one line. The header is everything before the first
// "\pard"; the body runs from there to the end less the document's closing brace. Many-record
// documents: BeginDoc, then per record AddField... AppendBody(1) [AppendPageBreak], then EndDoc.
// One filled template: BeginDoc, AddField..., FillFromMarker("Anexa"), EndDoc.
class TRTFReplace final {
public:
    QString RTFSursa; // template being read
    QString RTFDest;  // document being written

    // Picks base + n + ".rtf" for n = 0..99: the first name that is free or can be deleted
    // (a document open in another program cannot). False, RTFDest unchanged, when none is free.
    [[nodiscard]] bool NumberedDest(const QString& basePath);
    // Writes the template header into RTFDest (created or emptied). False when the template is
    // missing, empty (RTFDest is then removed) or holds no "\pard", or RTFDest cannot be made.
    [[nodiscard]] bool BeginDoc();
    // Adds one name/value pair; the value is stored in CP1250 with "{" "}" turned into "(" ")"
    // and the bytes 0xAA, 0xDE written as RTF hex escapes.
    void AddField(const QString& name, const QString& value);
    void AddAnsiField(const QByteArray& name, const QByteArray& value); // already CP1250
    // Appends filled copies of the template body. False on a read or write failure.
    [[nodiscard]] bool AppendBody(int copies = 1);
    [[nodiscard]] bool AppendPageBreak();
    [[nodiscard]] bool EndDoc();
    // Rewrites RTFDest from the whole template, filling every line from the first one holding
    // marker (exact case) to the end. An empty value simply removes its placeholder.
    [[nodiscard]] bool FillFromMarker(const QString& marker);
    // Hands RTFDest to the program associated with .rtf files, when the file exists and its path
    // has a folder part. False when nothing was handed over (the caller may tell the user).
    [[nodiscard]] bool OpenDoc() const;

    int fieldCount() const { return int(names_.size()); }

    // How OpenDoc shows a document; the forms install the shell seam. Returns false when the
    // document could not be handed over.
    using Opener = std::function<bool(const QString& path)>;
    static void setOpener(Opener opener);

    // CP1250 bytes of a text (comma-below S/T stored as their cedilla forms; others as "?").
    static QByteArray toAnsi(const QString& text);
    static QString fromAnsi(const QByteArray& bytes);
    static QByteArray escapeValue(const QByteArray& value);

private:
    QByteArray fillLine(const QByteArray& line);
    QByteArray fillLineFromMarker(const QByteArray& line) const;
    void clearFields();

    QByteArrayList names_;
    QByteArrayList values_;
    int continuation_ = -1;
    bool firsts_[256] = {}; // first bytes of the names, both cases, for AppendBody
};
