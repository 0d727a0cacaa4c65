// The town hall's identity for the reports, the name and locality selection and name folding.
#include "ReportSelection.h"

#include "AdminSettings.h"

#include <QStringDecoder>

#include <algorithm>

namespace reports {

ReportIdentity IdentityFromSettings(const settings::Files& files) {
    const AdminIdentity a = LoadAdminIdentity(files);
    ReportIdentity id;
    id.uat = a.uat.isEmpty() ? UatWords().value(0) : a.uat;
    id.localit = a.primaria;
    id.codFiscal = a.sirues;
    id.judet = a.judet;
    id.codJud = a.codjud;
    const int county = CountyPosition(a.judet);
    if (county >= 0) id.countyAbbreviation = Counties()[size_t(county)].abbreviation;
    id.localityType = LocalityTypes().value(a.tiploc, LocalityTypes().value(0));
    id.primar = a.primar;
    id.contabil = a.contabil;
    id.director = a.director;
    id.intocmit = a.intocmit;
    return id;
}

QString PlainFiscalCode(const QString& code) {
    QString s;
    for (QChar c : code)
        if (!c.isSpace()) s += c;
    if (s.startsWith(QLatin1String("RO"), Qt::CaseInsensitive)) s.remove(0, 2);
    return s;
}

bool NameSelection::allNames() const {
    return fromLetter.trimmed().compare(QLatin1String("A"), Qt::CaseInsensitive) == 0 &&
           toLetter.trimmed().compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0;
}

const QStringList& SelectionLetters() {
    static const QStringList letters = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K",
                                        "L", "M", "N", "O", "P", "R", "S", "T", "U", "V", "Z"};
    return letters;
}

QChar FoldLetter(QChar c) {
    if (c.unicode() < 0x80) return c.toUpper();
    QString d = QString(c).normalized(QString::NormalizationForm_D);
    if (!d.isEmpty() && d[0].unicode() < 0x80) return d[0].toUpper();
    // Letters without a decomposition in the register's code page.
    switch (c.unicode()) {
    case 0x0141:
    case 0x0142:
        return QLatin1Char('L'); // Ł ł
    case 0x0110:
    case 0x0111:
        return QLatin1Char('D'); // Đ đ
    case 0x00DF:
        return QLatin1Char('S'); // ß
    default:
        return c.toUpper();
    }
}

QString FoldText(const QString& text, bool asciiOnly) {
    QString s;
    s.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            s += c;
            continue;
        }
        QChar f = FoldLetter(c);
        if (c.isLower() && f.unicode() < 0x80) f = f.toLower();
        if (asciiOnly && f.unicode() >= 0x80) f = QLatin1Char('?');
        s += f;
    }
    return s;
}

namespace {
// The order of a letter among those that fold to the same base: plain first, then the
// Romanian order (Ă before Â), then any other accented form.
int SecondaryRank(QChar c) {
    switch (c.toUpper().unicode()) {
    case 0x0102:
        return 1; // Ă
    case 0x00C2:
        return 2; // Â
    case 0x00CE:
        return 1; // Î
    case 0x015E:
    case 0x0218:
        return 1; // Ş Ș
    case 0x0162:
    case 0x021A:
        return 1; // Ţ Ț
    default:
        return c.unicode() < 0x80 ? 0 : 3;
    }
}
} // namespace

QString NameSortKey(const QString& name) {
    // Primary: the folded capitals; then a separator below every letter; then the ranks.
    QString primary, secondary;
    primary.reserve(name.size());
    secondary.reserve(name.size());
    for (QChar c : name) {
        primary += FoldLetter(c);
        secondary += QChar(u'0' + SecondaryRank(c));
    }
    return primary + QChar(1) + secondary;
}

namespace {
// Every character of the register's code page (and the comma-below forms) whose folded form is
// in [from, to], both cases.
QStringList InitialsBetween(QChar from, QChar to) {
    static const QList<QChar> all = [] {
        QList<QChar> chars;
        for (int b = 0x20; b < 0x80; ++b)
            chars << QChar(b);
        QByteArray high;
        for (int b = 0x80; b < 0x100; ++b)
            high += char(b);
        QStringDecoder dec("windows-1250");
        const QString decoded = dec.decode(high);
        for (QChar c : decoded)
            if (c.isLetter()) chars << c;
        for (char16_t extra : {u'\u0218', u'\u0219', u'\u021A', u'\u021B'})
            chars << QChar(extra);
        return chars;
    }();
    QStringList out;
    for (QChar c : all) {
        if (!c.isLetter()) continue;
        const QChar f = FoldLetter(c);
        if (f >= from && f <= to) out << QString(c);
    }
    return out;
}
} // namespace

QString SelectionCondition(const NameSelection& selection, const QString& nameColumn,
                           const QString& localityColumn, QVariantList& params) {
    QStringList parts;
    if (!selection.locality.isEmpty()) {
        params << selection.locality;
        parts << QStringLiteral("%1=?%2").arg(localityColumn).arg(params.size());
    }
    if (!selection.allNames()) {
        const QString a = selection.fromLetter.trimmed(), z = selection.toLetter.trimmed();
        const QChar from = FoldLetter(a.isEmpty() ? QLatin1Char('A') : a[0]);
        const QChar to = FoldLetter(z.isEmpty() ? QLatin1Char('Z') : z[0]);
        QStringList marks;
        for (const QString& c : InitialsBetween(from, to)) {
            params << c;
            marks << QStringLiteral("?%1").arg(params.size());
        }
        if (marks.isEmpty())
            parts << QStringLiteral("0=1");
        else
            parts << QStringLiteral("substr(ltrim(%1),1,1) IN (%2)").arg(nameColumn, marks.join(u','));
    }
    return parts.isEmpty() ? QStringLiteral("1=1") : parts.join(QLatin1String(" AND "));
}

} // namespace reports
