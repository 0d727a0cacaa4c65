// Table header: column lists, field layout, header parsing and serialisation, blank records.
#include "Clock.h"
#include "DbfFormat.h"

#include <QDir>
#include <QRegularExpression>

#include <cstring>

namespace dbf {

namespace {

QString shown(const QString& fileName) {
    return QDir::toNativeSeparators(fileName);
}

quint16 le16(const char* p) {
    // The casts matter because plain char may be signed: a byte such as E1 would turn negative and
    // its sign bits would spoil the OR.
    return quint16(quint8(p[0]) | (quint8(p[1]) << 8));
}

quint32 le32(const char* p) {
    // Each byte is widened before its shift, since a set top bit moved 24 places would overflow an
    // int.
    return quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8) | (quint32(quint8(p[2])) << 16) |
           (quint32(quint8(p[3])) << 24);
}

// Keeps the low 16 bits and drops the rest without notice, so callers must have bounded v. 481 is
// stored as E1 01.
void put16(char* p, quint32 v) {
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
}

void put32(char* p, quint32 v) {
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

bool isVfp(quint8 version) {
    return version == 0x30 || version == 0x31 || version == 0x32;
}

bool knownVersion(quint8 v) {
    switch (v) {
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x83:
    case 0x8B:
    case 0xF5:
        return true;
    default:
        return false;
    }
}

// parseHeader casts the byte to FieldType once it passes here. A type added here also needs a
// width rule in widthFits, which otherwise returns false.
bool knownType(char t) {
    switch (t) {
    case 'C':
    case 'N':
    case 'F':
    case 'D':
    case 'L':
    case 'M':
    case 'I':
    case 'Y':
    case 'B':
    case 'T':
    case '0':
        return true;
    default:
        return false;
    }
}

// Width rules of the stored types when reading; false for a width the type cannot have.
bool widthFits(FieldType t, int width, int decimals) {
    switch (t) {
    case FieldType::Character:
        return width >= 1;
    case FieldType::Numeric:
    case FieldType::Float:
        // Looser than layoutFields, so existing tables still open: width 5 with 4 decimals is
        // read, but refused for a new column.
        return width >= 1 && width <= 32 && (decimals == 0 || decimals < width);
    case FieldType::Date:
        return width == 8;
    case FieldType::Logical:
        return width == 1;
    case FieldType::Memo:
        // The two widths are two storage forms; blankRecord fills the 4-byte one with zeros and
        // leaves the other as blanks.
        return width == 10 || width == 4;
    case FieldType::Integer:
        return width == 4;
    case FieldType::Currency:
    case FieldType::Double:
    case FieldType::DateTime:
        return width == 8;
    case FieldType::NullFlags:
        return width >= 1 && width <= 32;
    }
    return false;
}

// Expects a name already in upper case, as layoutFields passes it; a lower-case letter or an
// accented one is refused.
bool validNewName(const QString& name) {
    if (name.isEmpty() || name.size() > 10) return false;
    for (int i = 0; i < name.size(); ++i) {
        char16_t c = name.at(i).unicode();
        bool letter = c >= 'A' && c <= 'Z';
        // Digits and _ may not come first, so a name such as _X passes the pattern of
        // parseColumnSpecs and is refused here.
        bool ok = letter || (i > 0 && ((c >= '0' && c <= '9') || c == '_'));
        if (!ok) return false;
    }
    return true;
}

} // namespace

int Header::fieldIndex(const QByteArray& upperName) const {
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].name.compare(upperName, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

QByteArray codecForLanguageDriver(quint8 ldid) {
    // Several bytes share a page. An empty answer, as for 0x00, lets parseHeader fall back to
    // windows-1250.
    switch (ldid) {
    case 0x01:
    case 0x09:
    case 0x0B:
    case 0x0D:
    case 0x0F:
    case 0x11:
    case 0x15:
    case 0x18:
    case 0x19:
    case 0x1B:
        return "ibm437";
    case 0x02:
    case 0x0A:
    case 0x0E:
    case 0x10:
    case 0x12:
    case 0x14:
    case 0x16:
    case 0x1A:
    case 0x1D:
    case 0x25:
    case 0x37:
        return "ibm850";
    case 0x03:
    case 0x57:
    case 0x58:
    case 0x59:
        return "windows-1252";
    case 0x08:
    case 0x17:
    case 0x66:
        return "ibm865";
    case 0x1C:
    case 0x6C:
        return "ibm863";
    case 0x1F:
    case 0x22:
    case 0x23:
    case 0x40:
    case 0x64:
    case 0x87:
        return "ibm852";
    case 0x24:
        return "ibm860";
    case 0x26:
    case 0x65:
        return "ibm866";
    case 0x67:
        return "ibm861";
    case 0x6A:
        return "ibm737";
    case 0x6B:
    case 0x88:
        return "ibm857";
    case 0x50:
        return "windows-874";
    case 0xC8:
        return "windows-1250";
    case 0xC9:
        return "windows-1251";
    case 0xCA:
        return "windows-1254";
    case 0xCB:
        return "windows-1253";
    case 0xCC:
        return "windows-1257";
    default:
        return QByteArray();
    }
}

bool layoutFields(const QList<FieldSpec>& specs, QList<FieldDef>* out, QString* error) {
    auto fail = [&](const QString& m) {
        if (error) *error = m;
        return false;
    };
    if (specs.isEmpty()) return fail(QStringLiteral("Tabela trebuie sa aiba cel putin o coloana."));
    if (specs.size() > 255) return fail(QStringLiteral("O tabela poate avea cel mult 255 de coloane."));
    // Collected in a local, so out keeps its old content when a later column is refused.
    QList<FieldDef> fields;
    // Byte 0 of a record is the deletion flag. CHAR(32), DECIMAL(10,2) and DATE get offsets 1, 33
    // and 43, and the sum ends at 51, the record length.
    int offset = 1;
    for (const FieldSpec& s : specs) {
        // Upper-cased before the checks, so nume and NUME count as the same column below.
        const QString name = s.name.trimmed().toUpper();
        if (!validNewName(name))
            return fail(QStringLiteral("Numele de coloana '%1' nu este valid (cel mult 10 caractere: "
                                       "litere, cifre si _, incepand cu o litera).")
                            .arg(s.name));
        for (const FieldDef& f : fields) {
            if (f.name == name.toLatin1())
                return fail(QStringLiteral("Coloana %1 apare de doua ori.").arg(name));
        }
        FieldDef f;
        f.name = name.toLatin1();
        f.type = s.type;
        f.width = s.width;
        f.decimals = 0;
        switch (s.type) {
        case FieldType::Character:
            if (s.width < 1 || s.width > 254)
                return fail(
                    QStringLiteral("Coloana %1: latimea unui text trebuie sa fie intre 1 si 254.").arg(name));
            break;
        case FieldType::Numeric:
        case FieldType::Float:
            if (s.width < 1 || s.width > 20)
                return fail(
                    QStringLiteral("Coloana %1: latimea unui numar trebuie sa fie intre 1 si 20.").arg(name));
            // Two places stay free for a digit and the point: width 10 allows up to 8 decimals,
            // and width 2 allows none.
            if (s.decimals < 0 || (s.decimals > 0 && s.decimals > s.width - 2) || s.decimals > 15)
                return fail(QStringLiteral("Coloana %1: numarul de zecimale (%2) nu se potriveste cu "
                                           "latimea %3.")
                                .arg(name)
                                .arg(s.decimals)
                                .arg(s.width));
            f.decimals = s.decimals;
            break;
        case FieldType::Date:
            f.width = 8;
            break;
        case FieldType::Logical:
            f.width = 1;
            break;
        default:
            return fail(QStringLiteral("Coloana %1: tipul '%2' nu poate fi folosit intr-o tabela noua.")
                            .arg(name)
                            .arg(QChar(char(s.type))));
        }
        f.offset = offset;
        offset += f.width;
        fields.append(f);
    }
    // The header stores the record length in 16 bits. The present limits reach at most 1 + 255 *
    // 254 = 64771; raising them must keep within this bound.
    if (offset > 65535) return fail(QStringLiteral("Inregistrarea tabelei ar depasi 65535 de octeti."));
    *out = fields;
    return true;
}

bool parseColumnSpecs(const QString& text, QList<FieldSpec>* out, QString* error) {
    auto fail = [&](const QString& m) {
        if (error) *error = m;
        return false;
    };
    // Split at commas outside parentheses.
    QStringList items;
    QString cur;
    // The depth keeps the comma of DECIMAL(10,2) inside its item instead of starting a new column.
    int depth = 0;
    for (QChar c : text) {
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        if (c == ',' && depth == 0) {
            items.append(cur);
            cur.clear();
        } else {
            cur.append(c);
        }
    }
    // The last item has no comma after it. A text ending in a comma therefore adds a blank item,
    // which the pattern below refuses.
    items.append(cur);
    if (items.size() == 1 && items[0].trimmed().isEmpty())
        return fail(QStringLiteral("Lista de coloane este goala."));

    static const QRegularExpression itemRe(QStringLiteral(
        R"(^\s*("[^"]*"|[A-Za-z_][A-Za-z0-9_]*)\s+([A-Za-z]+)\s*(?:\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))?\s*$)"));
    QList<FieldSpec> specs;
    for (const QString& item : items) {
        QRegularExpressionMatch m = itemRe.match(item);
        if (!m.hasMatch())
            return fail(QStringLiteral("Definitia de coloana '%1' nu este corecta.").arg(item.trimmed()));
        FieldSpec s;
        s.name = m.captured(1);
        // The quotes go, but a quoted name still has to meet the rules of validNewName through
        // layoutFields.
        if (s.name.startsWith('"')) s.name = s.name.mid(1, s.name.size() - 2);
        const QString type = m.captured(2).toUpper();
        // Tells a missing number from a written zero: CHAR(0) counts as having a width and is
        // refused later by layoutFields, not here.
        const bool hasP = m.capturedLength(3) > 0;
        const bool hasS = m.capturedLength(4) > 0;
        const int p = hasP ? m.captured(3).toInt() : 0;
        const int sc = hasS ? m.captured(4).toInt() : 0;
        // DATE(8) fails this test and ends in the unknown type message.
        auto noArgs = [&]() { return !hasP; };
        if (type == "CHAR" || type == "CHARACTER" || type == "VARCHAR") {
            if (!hasP || hasS)
                return fail(
                    QStringLiteral("Coloana %1: tipul text cere o latime, de exemplu CHAR(32).").arg(s.name));
            s.type = FieldType::Character;
            s.width = p;
        } else if (type == "DECIMAL" || type == "NUMERIC" || type == "NUMBER" || type == "FLOAT") {
            if (!hasP)
                return fail(QStringLiteral("Coloana %1: tipul numeric cere o latime, de exemplu "
                                           "DECIMAL(10,2).")
                                .arg(s.name));
            s.type = type == "FLOAT" ? FieldType::Float : FieldType::Numeric;
            s.width = p;
            s.decimals = sc;
        } else if (type == "DATE" && noArgs()) {
            s.type = FieldType::Date;
            s.width = 8;
        } else if ((type == "LOGICAL" || type == "BOOLEAN" || type == "BOOL") && noArgs()) {
            s.type = FieldType::Logical;
            s.width = 1;
        } else if ((type == "INTEGER" || type == "INT") && noArgs()) {
            s.type = FieldType::Numeric;
            // Eleven places hold the longest 32-bit value, -2147483648.
            s.width = 11;
        } else if (type == "SMALLINT" && noArgs()) {
            s.type = FieldType::Numeric;
            // Six places hold -32768, the longest 16-bit value.
            s.width = 6;
        } else {
            return fail(QStringLiteral("Coloana %1: tipul '%2' nu este cunoscut.")
                            .arg(s.name, item.trimmed().mid(m.capturedStart(2))));
        }
        specs.append(s);
    }
    // The layout is worked out just for its checks and then dropped. The specs go out with their
    // names as typed, not upper-cased.
    QList<FieldDef> check;
    if (!layoutFields(specs, &check, error)) return false;
    *out = specs;
    return true;
}

bool parseHeader(const QByteArray& bytes, qint64 fileSize, const QByteArray& cpgText, const QString& fileName,
                 Header* out, QString* error) {
    const QString fn = shown(fileName);
    auto fail = [&](const QString& m) {
        if (error) *error = m;
        return false;
    };
    // Both sizes are checked because the caller may pass fewer bytes than the file holds.
    if (bytes.size() < 32 || fileSize < 32)
        return fail(QStringLiteral("Fisierul ") + fn +
                    QStringLiteral(" nu este o tabela dBASE: este prea scurt (antet trunchiat)."));
    const char* b = bytes.constData();
    Header h;
    h.version = quint8(b[0]);
    if (!knownVersion(h.version))
        return fail(QStringLiteral("Fisierul ") + fn +
                    QStringLiteral(" nu este o tabela dBASE (versiune necunoscuta 0x") +
                    QString::number(h.version, 16).toUpper().rightJustified(2, '0') + ").");
    // An impossible date is no error: the QDate becomes invalid and the table still opens.
    h.lastUpdate = QDate(1900 + quint8(b[1]), quint8(b[2]), quint8(b[3]));
    h.headerRecordCount = le32(b + 4);
    h.headerLength = le16(b + 8);
    h.recordLength = le16(b + 10);
    h.mdxFlag = quint8(b[28]);
    h.languageDriver = quint8(b[29]);
    const bool vfp = isVfp(h.version);
    // The fixed part, one column and the terminator make 65 bytes; the VFP layout has 263 more
    // after the terminator, 328 in all.
    const int minHeader = vfp ? 32 + 32 + 1 + 263 : 32 + 32 + 1;
    if (h.headerLength < minHeader)
        return fail(QStringLiteral("Fisierul ") + fn +
                    QStringLiteral(" este deteriorat: lungimea antetului (") +
                    QString::number(h.headerLength) + QStringLiteral(") este prea mica."));
    // The loop below reads up to headerLength without further size checks, so all those bytes must
    // be present.
    if (fileSize < h.headerLength || bytes.size() < h.headerLength)
        return fail(QStringLiteral("Fisierul ") + fn + QStringLiteral(" este trunchiat: antetul declara ") +
                    QString::number(h.headerLength) + QStringLiteral(" octeti, fisierul are ") +
                    QString::number(fileSize) + QStringLiteral("."));
    // Room for the deletion flag and at least one byte of data. It also keeps the division by
    // recordLength further down from dividing by zero.
    if (h.recordLength < 2)
        return fail(QStringLiteral("Fisierul ") + fn +
                    QStringLiteral(" este deteriorat: lungimea inregistrarii este ") +
                    QString::number(h.recordLength) + QStringLiteral("."));

    int pos = 32;
    int offset = 1;
    bool terminated = false;
    int nullFlagsIndex = -1;
    QList<FieldDef> all;
    QList<quint8> flags;
    while (pos < h.headerLength) {
        // A descriptor cannot begin with 0D, as names are held to printable characters, so this
        // byte ends the list.
        if (b[pos] == 0x0D) {
            terminated = true;
            break;
        }
        if (pos + 32 > h.headerLength)
            return fail(QStringLiteral("Fisierul ") + fn +
                        QStringLiteral(" este deteriorat: descrierea coloanelor depaseste antetul."));
        const char* d = b + pos;
        FieldDef f;
        int nameLen = 0;
        // A name filling all 11 bytes has no zero to end it, hence the bound; what follows the
        // first zero is ignored.
        while (nameLen < 11 && d[nameLen] != 0)
            ++nameLen;
        f.name = QByteArray(d, nameLen).toUpper();
        if (f.name.isEmpty())
            return fail(QStringLiteral("Fisierul ") + fn +
                        QStringLiteral(" este deteriorat: o coloana nu are nume."));
        for (char c : f.name) {
            if (quint8(c) < 0x21 || quint8(c) > 0x7E)
                return fail(QStringLiteral("Fisierul ") + fn +
                            QStringLiteral(" este deteriorat: coloana nr. ") +
                            QString::number(all.size() + 1) + QStringLiteral(" are un nume nevalid."));
        }
        const char t = d[11];
        if (!knownType(t)) {
            QString shownType = (quint8(t) >= 0x21 && quint8(t) <= 0x7E)
                                    ? QString(QChar(t))
                                    : QStringLiteral("0x%1").arg(quint8(t), 2, 16, QChar('0'));
            return fail(QStringLiteral("Fisierul ") + fn + QStringLiteral(": coloana ") +
                        QString::fromLatin1(f.name) + QStringLiteral(" are tipul '") + shownType +
                        QStringLiteral("', pe care programul nu il poate citi."));
        }
        f.type = FieldType(t);
        f.width = quint8(d[16]);
        f.decimals = quint8(d[17]);
        if (f.type == FieldType::Character) {
            // 300 is stored as 44 in the width byte and 1 in the decimals byte: 44 + 1 * 256.
            // buildHeader splits it the same way.
            f.width += f.decimals * 256; // long text columns keep the high byte in the decimals
            f.decimals = 0;
        } else if (f.type != FieldType::Numeric && f.type != FieldType::Float) {
            f.decimals = 0;
        }
        if (!widthFits(f.type, f.width, f.decimals))
            return fail(QStringLiteral("Fisierul ") + fn + QStringLiteral(" este deteriorat: coloana ") +
                        QString::fromLatin1(f.name) + QStringLiteral(" (") + QChar(t) +
                        QStringLiteral(") are latimea ") + QString::number(f.width) + QStringLiteral(" si ") +
                        QString::number(f.decimals) +
                        QStringLiteral(" zecimale, nepotrivite pentru tipul ei."));
        for (const FieldDef& o : all) {
            if (o.name == f.name)
                return fail(QStringLiteral("Fisierul ") + fn +
                            QStringLiteral(" are doua coloane cu numele ") + QString::fromLatin1(f.name) +
                            QStringLiteral("."));
        }
        // Offsets come from adding up the widths, not from bytes 12 to 15 of the descriptor.
        f.offset = offset;
        offset += f.width;
        if (offset > 65536)
            return fail(QStringLiteral("Fisierul ") + fn +
                        QStringLiteral(" este deteriorat: coloanele depasesc lungimea inregistrarii."));
        // The flags column may come after the nullable ones, so its place is just remembered here
        // and the null bits are given out in a second pass.
        if (f.type == FieldType::NullFlags) nullFlagsIndex = int(all.size());
        all.append(f);
        flags.append(vfp ? quint8(d[18]) : quint8(0));
        pos += 32;
    }
    // Without a terminator, the older layouts pass if the descriptors fill the header exactly, as
    // two columns do in 96 bytes. The VFP layout must have one.
    if (!terminated && (vfp || pos != h.headerLength))
        return fail(QStringLiteral("Fisierul ") + fn +
                    QStringLiteral(" este deteriorat: descrierea coloanelor nu se termina in antet."));
    if (vfp && pos + 1 + 263 > h.headerLength)
        return fail(
            QStringLiteral("Fisierul ") + fn + QStringLiteral(" este deteriorat: lungimea antetului (") +
            QString::number(h.headerLength) + QStringLiteral(") nu corespunde descrierii coloanelor."));
    // Cells are found by these offsets, so a sum that differs from the record length would shift
    // columns or records.
    if (offset != h.recordLength)
        return fail(QStringLiteral("Fisierul ") + fn +
                    QStringLiteral(" este deteriorat: lungimea inregistrarii (") +
                    QString::number(h.recordLength) + QStringLiteral(") nu corespunde latimii coloanelor (") +
                    QString::number(offset) + QStringLiteral(")."));

    int nextBit = 0;
    for (int i = 0; i < all.size(); ++i) {
        FieldDef f = all[i];
        if (f.type == FieldType::NullFlags) {
            h.systemFields.append(f);
            continue;
        }
        if (nullFlagsIndex >= 0 && (flags[i] & 0x02)) {
            // Bits go to nullable columns in order: with A and C nullable and B not, A gets 0 and
            // C gets 1. A bit beyond the flags column is not handed out, so nullBit stays -1 and
            // later code does not reach outside that column.
            if (nextBit < all[nullFlagsIndex].width * 8) {
                f.nullBit = nextBit;
                f.nullFlagsOffset = all[nullFlagsIndex].offset;
            }
            ++nextBit;
        }
        h.fields.append(f);
    }
    if (h.fields.isEmpty())
        return fail(QStringLiteral("Fisierul ") + fn + QStringLiteral(" nu are nicio coloana."));

    // A partial record at the end is dropped: header 97, record 20 and size 158 give 61 / 20 = 3.
    // The one-byte end marker cannot count as a record, since recordLength is at least 2.
    const qint64 whole = (fileSize - h.headerLength) / h.recordLength;
    // Takes the smaller, so a header that claims more than the file holds causes no reads past the
    // end; extra records show in fileRecordCount alone.
    h.recordCount = qMin<qint64>(h.headerRecordCount, whole);
    h.fileRecordCount = whole;

    const QByteArray cpg = cpgText.trimmed();
    if (!cpg.isEmpty()) {
        h.codecName = canonicalCodecName(cpg);
        if (h.codecName.isEmpty()) {
            const QByteArray lower = cpg.toLower();
            // Asked after canonicalCodecName found no table. UTF-8 is refused instead of being
            // read as a wrong page; other unknown text falls through to the language driver byte.
            if (lower.contains("utf") || lower.contains("65001"))
                return fail(QStringLiteral("Fisierul ") + fn +
                            QStringLiteral(" foloseste codificarea UTF-8 (fisierul .cpg), "
                                           "pe care programul nu o poate scrie in tabele dBASE."));
        }
    }
    if (h.codecName.isEmpty()) h.codecName = codecForLanguageDriver(h.languageDriver);
    if (h.codecName.isEmpty()) h.codecName = "windows-1250";
    *out = h;
    return true;
}

QByteArray buildHeader(const QList<FieldDef>& fields, quint32 recordCount, const QDate& today) {
    // Fourteen columns give 32 + 14 * 32 + 1 = 481. put16 cuts both lengths to 16 bits, so the
    // fields should have passed layoutFields.
    const int headerLength = 32 + 32 * int(fields.size()) + 1;
    int recordLength = 1;
    for (const FieldDef& f : fields)
        recordLength += f.width;
    // Zero filling also sets the .mdx flag, the reserved bytes and the end of each name.
    QByteArray h(headerLength, '\0');
    char* p = h.data();
    p[0] = 0x03;
    const QDate d = today.isValid() ? today : Clock::today();
    p[1] = char(qBound(0, d.year() - 1900, 255));
    p[2] = char(d.month());
    p[3] = char(d.day());
    put32(p + 4, recordCount);
    put16(p + 8, quint32(headerLength));
    put16(p + 10, quint32(recordLength));
    p[29] = char(0xC8);
    int offset = 1;
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef& f = fields[i];
        char* d = p + 32 + 32 * i;
        // At most 10 of the 11 name bytes are copied, so a zero remains to end the name.
        std::memcpy(d, f.name.constData(), size_t(qMin<qsizetype>(f.name.size(), 10)));
        d[11] = char(f.type);
        put32(d + 12, quint32(offset));
        d[16] = char(f.width & 0xFF);
        d[17] = char(f.type == FieldType::Character ? (f.width >> 8) : f.decimals);
        offset += f.width;
    }
    p[headerLength - 1] = 0x0D;
    return h;
}

QByteArray blankRecord(const Header& h) {
    QByteArray r(h.recordLength, ' ');
    auto zero = [&](const FieldDef& f) {
        if (f.offset + f.width <= r.size()) std::memset(r.data() + f.offset, 0, size_t(f.width));
    };
    for (const FieldDef& f : h.fields) {
        switch (f.type) {
        case FieldType::Integer:
        case FieldType::Currency:
        case FieldType::Double:
        case FieldType::DateTime:
            // Left as blanks, a 4-byte integer would read as 0x20202020, or 538976288.
            zero(f);
            break;
        case FieldType::Memo:
            if (f.width == 4) zero(f);
            break;
        default:
            break;
        }
    }
    // Must run before the null bits are set: a leftover blank, 0x20, would already mark bit 5 as
    // null, and zeroing later would wipe the bits.
    for (const FieldDef& f : h.systemFields)
        zero(f);
    // Nullable columns start as null, as the writers of that layout do for a new blank row.
    for (const FieldDef& f : h.fields) {
        // Bit 10 lies in byte 1 of the flags column under mask 0x04; the OR keeps the bits of
        // other columns in the same byte.
        if (f.nullBit >= 0)
            r[f.nullFlagsOffset + f.nullBit / 8] =
                char(quint8(r[f.nullFlagsOffset + f.nullBit / 8]) | (1u << (f.nullBit % 8)));
    }
    return r;
}

} // namespace dbf
