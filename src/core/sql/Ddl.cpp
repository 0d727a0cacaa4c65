// The table statements the engine runs itself: CREATE, ALTER and DROP TABLE parsed into a Statement.
#include "Ddl.h"

#include <QRegularExpression>

namespace sql::ddl {

namespace {

// Splits at commas outside parentheses and quotes.
QStringList splitTopLevel(const QString& s) {
    QStringList parts;
    int depth = 0;
    QChar quote;
    QString cur;
    for (QChar c : s) {
        // Inside quotes only the same quote character ends the run, so commas and parentheses
        // there are plain text. A doubled quote closes and reopens at once, and both characters
        // stay in the part.
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            // In "ADD A DECIMAL(8,2), B DATE" the comma in (8,2) is met at depth 1 and kept, so
            // the parts are "ADD A DECIMAL(8,2)" and "B DATE".
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            parts << cur.trimmed();
            cur.clear();
            continue;
        }
        cur += c;
    }
    // Only an empty last piece is dropped; an empty piece between two commas stays in the list as
    // an empty string.
    if (!cur.trimmed().isEmpty()) parts << cur.trimmed();
    return parts;
}

// A table name as written: "quoted", [bracketed] or a bare word; returns the rest of the text.
bool takeName(const QString& s, QString* name, QString* rest) {
    // name and rest are written only on success. The rest may begin with a blank, as in " (A
    // DATE)", so the callers trim it before they look at its first character.
    const QString t = s.trimmed();
    if (t.isEmpty()) return false;
    if (t[0] == QLatin1Char('"') || t[0] == QLatin1Char('[') || t[0] == QLatin1Char('`')) {
        const QChar close = t[0] == QLatin1Char('[') ? QLatin1Char(']') : t[0];
        QString n;
        int i = 1;
        for (; i < t.size(); ++i) {
            if (t[i] == close) {
                // Only between double quotes does a doubled closing character stand for itself:
                // "a""b" gives a"b. Brackets and backticks end at their first closing character.
                if (close == QLatin1Char('"') && i + 1 < t.size() && t[i + 1] == close) {
                    n += close;
                    ++i;
                    continue;
                }
                break;
            }
            n += t[i];
        }
        // The loop ran to the end without a closing character, or there was nothing between the
        // quotes: neither is a name.
        if (i >= t.size() || n.isEmpty()) return false;
        *name = n;
        *rest = t.mid(i + 1);
        return true;
    }
    // A dot belongs to a bare word, so Cereri.dbf is one name, but a slash does not: a path has to
    // be quoted.
    static const QRegularExpression word(QStringLiteral("^([A-Za-z_][A-Za-z0-9_.]*)"));
    const auto m = word.match(t);
    if (!m.hasMatch()) return false;
    *name = m.captured(1);
    *rest = t.mid(m.capturedLength(1));
    return true;
}

// Used on the column names of a DROP item. The size test keeps a lone quote character from
// counting as both ends of a pair.
QString unquote(QString s) {
    s = s.trimmed();
    if (s.size() >= 2 && ((s.front() == QLatin1Char('"') && s.back() == QLatin1Char('"')) ||
                          (s.front() == QLatin1Char('[') && s.back() == QLatin1Char(']'))))
        s = s.mid(1, s.size() - 2);
    return s;
}

// Takes trailing semicolons and blanks off.
QString withoutSemicolons(QString s) {
    s = s.trimmed();
    // The text is trimmed again after each semicolon, so a tail such as "; ;" comes off whole.
    while (s.endsWith(QLatin1Char(';')))
        s.chop(1), s = s.trimmed();
    return s;
}

// Returns false so that a caller can set the message and leave in one statement; error may be
// null.
bool fail(QString* error, const QString& msg) {
    if (error) *error = msg;
    return false;
}

bool parseCreate(const QString& sql, Statement* st, QString* error) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(IF\\s+NOT\\s+EXISTS\\s+)?(.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(sql);
    QString rest;
    if (!m.hasMatch() || !takeName(m.captured(2), &st->name, &rest))
        return fail(error, QStringLiteral("CREATE TABLE: lipseste numele tabelei"));
    // The optional group is empty when IF NOT EXISTS was not written.
    st->ifClause = !m.captured(1).isEmpty();
    // Semicolons and blanks must go first: the test below needs the closing parenthesis to be the
    // last character.
    rest = withoutSemicolons(rest);
    if (!rest.startsWith(QLatin1Char('(')) || !rest.endsWith(QLatin1Char(')')))
        return fail(
            error,
            QStringLiteral("CREATE TABLE %1: lista coloanelor trebuie scrisa intre paranteze").arg(st->name));
    return dbf::parseColumnSpecs(rest.mid(1, rest.size() - 2), &st->columns, error);
}

bool parseAlter(const QString& sql, Statement* st, QString* error) {
    static const QRegularExpression re(QStringLiteral("^\\s*ALTER\\s+TABLE\\s+(.*)$"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
    QString rest;
    // When the pattern does not match, captured(1) is empty, takeName refuses it and the same
    // message covers both cases.
    if (!takeName(re.match(sql).captured(1), &st->name, &rest))
        return fail(error, QStringLiteral("ALTER TABLE: lipseste numele tabelei"));
    // The blank required after the keyword keeps a column such as ADDRESS from being read as ADD.
    static const QRegularExpression item(QStringLiteral("^(ADD|DROP)(\\s+COLUMN)?\\s+(.+)$"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
    // An item without a keyword goes on with the one before it. "ADD A DATE, B DATE, DROP C, D"
    // gives two steps: add A and B, then drop C and D. Only the first item must name its keyword.
    for (const QString& part : splitTopLevel(withoutSemicolons(rest))) {
        const auto im = item.match(part);
        if (!im.hasMatch() && st->steps.isEmpty())
            return fail(
                error,
                QStringLiteral("ALTER TABLE %1: se asteapta ADD sau DROP in \"%2\"").arg(st->name, part));
        const bool add = im.hasMatch()
                             ? im.captured(1).compare(QLatin1String("ADD"), Qt::CaseInsensitive) == 0
                             : st->steps.last().add;
        const QString body = im.hasMatch() ? im.captured(3).trimmed() : part;
        // A new step starts only where ADD changes to DROP or back, which keeps the order as
        // written: "DROP A, ADD A DATE" stays a drop followed by an add.
        if (st->steps.isEmpty() || st->steps.last().add != add) st->steps.append(AlterStep{add, {}, {}});
        if (add) {
            QList<dbf::FieldSpec> one;
            if (!dbf::parseColumnSpecs(body, &one, error)) return false;
            st->steps.last().columns += one;
        } else {
            st->steps.last().drops << unquote(body);
        }
    }
    // Reached with no step when nothing but blanks or semicolons follows the table name.
    if (st->steps.isEmpty())
        return fail(error, QStringLiteral("ALTER TABLE %1: nicio modificare").arg(st->name));
    return true;
}

bool parseDrop(const QString& sql, Statement* st, QString* error) {
    static const QRegularExpression re(QStringLiteral("^\\s*DROP\\s+TABLE\\s+(IF\\s+EXISTS\\s+)?(.*)$"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(sql);
    QString rest;
    if (!takeName(m.captured(2), &st->name, &rest))
        return fail(error, QStringLiteral("DROP TABLE: lipseste numele tabelei"));
    st->ifClause = !m.captured(1).isEmpty();
    // One table per statement: "DROP TABLE A, B" stops here with ", B" as the unexpected text.
    if (!withoutSemicolons(rest).isEmpty())
        return fail(error, QStringLiteral("DROP TABLE %1: text neasteptat dupa numele tabelei: %2")
                               .arg(st->name, withoutSemicolons(rest)));
    return true;
}

} // namespace

// Only blanks may stand before the first word, and TABLE must follow it directly, so CREATE INDEX,
// CREATE TEMP TABLE or a text that opens with a comment gives None.
Kind kindOf(const QString& sql) {
    static const QRegularExpression re(QStringLiteral("^\\s*(CREATE|ALTER|DROP)\\s+TABLE\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql);
    if (!m.hasMatch()) return Kind::None;
    const QString w = m.captured(1).toUpper();
    return w == QLatin1String("CREATE")  ? Kind::Create
           : w == QLatin1String("ALTER") ? Kind::Alter
                                         : Kind::Drop;
}

bool parse(const QString& sql, Statement* out, QString* error) {
    // Filled locally and moved out only on success, so a failed parse leaves the caller's
    // Statement as it was.
    Statement st;
    st.kind = kindOf(sql);
    bool ok = false;
    switch (st.kind) {
    case Kind::None:
        return fail(error, QStringLiteral("Instructiunea nu este CREATE, ALTER sau DROP TABLE"));
    case Kind::Create:
        ok = parseCreate(sql, &st, error);
        break;
    case Kind::Alter:
        ok = parseAlter(sql, &st, error);
        break;
    case Kind::Drop:
        ok = parseDrop(sql, &st, error);
        break;
    }
    if (ok) *out = std::move(st);
    return ok;
}

// Both kinds of slash count on every platform. Cereri.dbf alone has no folder part and is taken as
// a logical name.
bool hasFolderPart(const QString& name) {
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'));
}

} // namespace sql::ddl
