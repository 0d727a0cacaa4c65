// Tests of the shipped RTF templates: placeholders, layout for line filling, and how they print.
#include "RTFReplace.h"
#include "TemplateStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Reads the template stored under :/res/<key>/MODEL, for instance :/res/CERERE/MODEL. A template
// that can't be opened comes back as an empty array, so callers have to check for that themselves.
// The initialisation runs on each call, so it must tolerate being repeated.
QByteArray resource(const char* key) {
    InitTemplateResources();
    QFile f(QStringLiteral(":/res/%1/MODEL").arg(QLatin1String(key)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Folds names to upper case so that the comparison ignores letter case: "[Domiciliu]" and
// "[DOMICILIU]" become one entry. Going through a set also drops repeats, since a template may
// show the same placeholder several times.
QSet<QString> upper(const QStringList& names) {
    QSet<QString> s;
    for (const QString& n : names)
        s.insert(n.toUpper());
    return s;
}

// Builds the names box by box, not stem by stem: stems NUMEC and CNPC with count 2 give [NUMEC1],
// [CNPC1], [NUMEC2], [CNPC2]. A count of 0 gives an empty list, which formFields(0, 0) relies on.
QStringList numbered(const QStringList& stems, int count) {
    QStringList out;
    for (int n = 1; n <= count; ++n)
        for (const QString& s : stems)
            out << QStringLiteral("[%1%2]").arg(s).arg(n);
    return out;
}

// The order matters: addDecision pairs this list with its sample values by position, 31 on each
// side. A name inserted here needs a value at the same index there, otherwise the later fields
// receive their neighbour's text.
const QStringList kDecisionFields = {
    "[JUDET]", "[TIPLOC]",   "[LOC]",        "[NR]",         "[DATA]",   "[DATA01]", "[DLUI]",
    "[NUME]",  "[NRCERERE]", "[DATACERERE]", "[NRDATACERE]", "[PRIMAR]", "[LOCART]", "[Domiciliu]",
    "[CNP]",   "[Motiv]",    "[SECRETAR]",   "[CONTABIL]",   "[SUMA]",   "[LITERA]", "[PERIOADA]",
    "[TOTAL]", "[CUAJUT]",   "[SL]",         "[SUMAL]",      "[SG]",     "[SUMAG]",  "[SE]",
    "[SUMAE]", "[ST]",       "[SUMAT]"};
// Serves as both the allowed and the required list of REFERAT, so a name added here must also
// appear in the template. addReferral fills it by position. The last four run L, G, T, E, while
// the decision fields run L, G, E, T.
const QStringList kReferralFields = {"[JUDET]",    "[Dlui]",       "[NUME]",      "[NRREF]",    "[DATAREF]",
                                     "[NRCERERE]", "[DATACERERE]", "[Domiciliu]", "[CNP]",      "[SUMA]",
                                     "[TOTAL]",    "[INTOCMIT]",   "[SECRETAR]",  "[DIRECTOR]", "[LOCALIT]",
                                     "[SUPL]",     "[SUPG]",       "[SUPT]",      "[SUPE]"};
// Allowed and required list of TREZANX3 at once, and paired by position with the values in
// addTreasury.
const QStringList kTreasuryFields = {"[CODJUD]",         "[DENUMJUD]",  "[CODUNIT]", "[DENUMUNIT]",
                                     "[DenumireAjutor]", "[CODAJUTOR]", "[DATA]",    "[NR1]",
                                     "[Suma1]",          "[NR2]",       "[Suma2]",   "[NR]",
                                     "[SUMA]",           "[Primar]"};

// Names a form may hold, given how many child and adult boxes it has. The fixed part is 36 names
// plus 4 + 6 + 8 tick boxes, 54 in total; each child adds 3 and each adult 4. So formFields(6, 4)
// yields 54 + 18 + 16 = 88 names.
QStringList formFields(int children, int adults) {
    QStringList f = {"[UAT]",   "[NR_CERE]", "[DATAAZI]",     "[DATACERE]", "[NUME]",   "[PRENUME]",
                     "[CNP]",   "[ADRESA]",  "[LOCALITATEA]", "[JUDET]",    "[TVENIT]", "[VENITM]",
                     "[AI]",    "[SU]",      "[SL]",          "[SG]",       "[SE]",     "[ST]",
                     "[FURNT]", "[FURNG]",   "[FURNE]",       "[CODCLT]",   "[CODCLG]", "[CODCLE]",
                     "[PODG]",  "[PODE]",    "[NR_MEMBRI]",   "[NR_COPII]", "[NUMEB]",  "[PRENUMEB]",
                     "[CNPB]",  "[VENITB]",  "[NUMEP]",       "[PRENUMEP]", "[CNPP]",   "[VENITP]"};
    f << numbered({"S"}, 4) << numbered({"C"}, 6) << numbered({"P"}, 8);
    f << numbered({"NUMEC", "PRENUMEC", "CNPC"}, children);
    f << numbered({"NUMEA", "PRENUMEA", "CNPA", "VENITA"}, adults);
    return f;
}

// One shipped template and what the tests expect of it. The two lists are checked in opposite
// directions: a placeholder outside allowed is an error, and so is a required one that is absent.
// Where both lists are the same, the template must match it exactly, apart from letter case.
struct TemplateCase {
    const char* key;
    bool manyRecords;     // filled by AppendBody copies (else FillFromMarker)
    QStringList allowed;  // every placeholder the filling code adds
    QStringList required; // what this document must show
};

// The table is a local static, so it is built on the first call, when the field lists above
// already exist, and later calls share it. CERERES is allowed formFields(0, 0), which means that a
// numbered child or adult box in the short form counts as unknown.
const QList<TemplateCase>& cases() {
    static const QList<TemplateCase> list = {
        {"STABILIRE",
         true,
         kDecisionFields,
         {"[JUDET]", "[TIPLOC]", "[LOC]",       "[NR]",         "[DATA]",   "[DATA01]", "[DLUI]",
          "[NUME]",  "[CNP]",    "[Domiciliu]", "[NRDATACERE]", "[LOCART]", "[PRIMAR]", "[SECRETAR]",
          "[SUMA]",  "[LITERA]", "[PERIOADA]",  "[TOTAL]",      "[CUAJUT]", "[SL]",     "[SUMAL]",
          "[SG]",    "[SUMAG]",  "[SE]",        "[SUMAE]",      "[ST]",     "[SUMAT]"}},
        {"MODIFICARE",
         true,
         kDecisionFields,
         {"[NR]", "[DATA]", "[DATA01]", "[NUME]", "[CNP]", "[SUMA]", "[LITERA]", "[TOTAL]", "[SUMAG]",
          "[SUMAE]", "[SUMAT]", "[SUMAL]", "[PRIMAR]", "[SECRETAR]"}},
        {"INCETARE",
         true,
         kDecisionFields,
         {"[NR]", "[DATA]", "[DATA01]", "[NUME]", "[CNP]", "[Motiv]", "[PRIMAR]", "[SECRETAR]"}},
        {"RESPINGERE",
         true,
         kDecisionFields,
         {"[NR]", "[DATA]", "[NUME]", "[CNP]", "[NRCERERE]", "[DATACERERE]", "[Motiv]", "[PRIMAR]",
          "[SECRETAR]"}},
        {"REFERAT", true, kReferralFields, kReferralFields},
        {"TREZANX3", true, kTreasuryFields, kTreasuryFields},
        // Boxes for 6 children and 4 other persons in the complete form, 4 and 4 in the inquiry.
        {"CERERE", false, formFields(6, 4), formFields(6, 4)},
        {"CERERES",
         false,
         formFields(0, 0),
         {"[UAT]", "[NR_CERE]", "[DATACERE]", "[NUME]", "[PRENUME]", "[CNP]", "[ADRESA]", "[LOCALITATEA]",
          "[JUDET]", "[VENITM]", "[AI]", "[SU]", "[SL]", "[SG]", "[SE]", "[ST]", "[NR_MEMBRI]",
          "[NR_COPII]"}},
        {"ANCHETA", false, formFields(4, 4), formFields(4, 4)},
    };
    return list;
}

// Collects placeholders in text order, repeats included. Only letters, digits and underscores may
// stand between the brackets, so a name interrupted by an RTF control word or a space is not found
// here and shows up as lacking if it is required. Latin-1 maps each byte to one character, which
// is enough because the names are ASCII.
QStringList placeholdersOf(const QByteArray& rtf) {
    QStringList found;
    static const QRegularExpression re(QStringLiteral("\\[[A-Za-z0-9_]+\\]"));
    for (auto it = re.globalMatch(QString::fromLatin1(rtf)); it.hasNext();)
        found << it.next().captured();
    return found;
}

// Compares each template with its lists in both directions, ignoring letter case. An unknown name
// would stay visible in the printed document, as nothing fills it; a missing one would silently
// drop a value.
TEST(RtfTemplates, HoldExactlyThePlaceholdersTheirDocumentsFill) {
    for (const TemplateCase& c : cases()) {
        const QByteArray rtf = resource(c.key);
        // ASSERT leaves the whole test, so an unreadable template also ends the checks of those
        // after it in the table. The EXPECT lines below carry on and report each wrong name.
        ASSERT_FALSE(rtf.isEmpty()) << c.key;
        const QSet<QString> present = upper(placeholdersOf(rtf));
        for (const QString& p : present)
            EXPECT_TRUE(upper(c.allowed).contains(p)) << c.key << " holds unknown " << p.toStdString();
        for (const QString& r : upper(c.required))
            EXPECT_TRUE(present.contains(r)) << c.key << " lacks " << r.toStdString();
    }
}

// Checks the raw shape of each template line by line: encoding and line ends first, then brackets
// and braces, then where the body begins. For the forms it also checks that the marker comes
// before the first placeholder.
TEST(RtfTemplates, KeepTheLayoutLineFillingNeeds) {
    for (const TemplateCase& c : cases()) {
        const QByteArray rtf = resource(c.key);
        SCOPED_TRACE(c.key);
        // Plain ASCII with CR LF line ends; Romanian letters as CP1250 hex escapes.
        for (char ch : rtf)
            ASSERT_TRUE(static_cast<unsigned char>(ch) < 0x80);
        ASSERT_FALSE(rtf.contains("\n\n"));
        // Equal counts mean that each line feed has a carriage return in front of it, since every
        // CR LF pair contains exactly one line feed.
        ASSERT_EQ(rtf.count("\n"), rtf.count("\r\n"));
        // The header declares code page 1252, so the Romanian letters depend on the fonts: charset
        // 238 is the Eastern European one, under which the hex escapes are read as code page 1250.
        EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
        EXPECT_TRUE(rtf.contains("\\fcharset238"));
        // The closing brace of the document must stand alone on the last line, so that the text
        // before it can be repeated and the brace written once at the end.
        EXPECT_TRUE(rtf.endsWith("\r\n}\r\n"));
        // Dropping the final CR LF first makes "}" the last element instead of an empty string,
        // which the test for the last line in the loop depends on. The other elements keep their
        // trailing carriage return.
        const QList<QByteArray> lines = rtf.chopped(2).split('\n');
        int pardLine = -1;
        int depth = 0;
        for (int i = 0; i < lines.size(); ++i) {
            const QByteArray& line = lines[i];
            // Brackets pair on every line: no placeholder is split over two lines.
            EXPECT_EQ(line.count('['), line.count(']')) << line.constData();
            // Remembers the first line with \pard only; later ones are ignored because pardLine is
            // no longer negative.
            if (pardLine < 0 && line.contains("\\pard")) pardLine = i;
            // Running count of open groups at the end of the line. A line such as "{\b text}" adds
            // 0, while one that opens a group and leaves it open adds 1. Escaped braces are
            // counted like the others, so they have to come in pairs too.
            depth += line.count('{') - line.count('}');
            // The document group closes only on the last line, so a body copy ends there.
            if (i + 1 < lines.size()) {
                EXPECT_GT(depth, 0) << "line " << i;
            }
        }
        // The last line is a single closing brace, so a result of 0 means that just the document
        // group was open before it.
        EXPECT_EQ(depth, 0);
        // Greater than 0 rejects both -1, when no \pard was found, and 0, when there is no header
        // line before it. It also guards the index in the next check.
        ASSERT_GT(pardLine, 0) << "the header comes before the first \\pard";
        // The first \pard must begin its line. Header and body can then be separated between two
        // lines without cutting one apart.
        EXPECT_TRUE(lines[pardLine].startsWith("\\pard"));
        // The marker matters only to templates filled through FillFromMarker; those filled by
        // AppendBody need not contain it.
        if (!c.manyRecords) {
            // Everything the form fills stands at or after the first line holding the marker.
            int marker = -1;
            for (int i = 0; i < lines.size() && marker < 0; ++i)
                if (lines[i].contains("Anexa")) marker = i;
            // Since pardLine is above 0 here, this also fails when the marker was not found and is
            // still -1.
            ASSERT_GE(marker, pardLine);
            for (int i = 0; i < marker; ++i)
                EXPECT_FALSE(lines[i].contains('[')) << lines[i].constData();
        }
    }
}

// The template's text as a reader sees it: line ends dropped, \'xx escapes read as code page
// 1250 letters.
QString decodedText(const QByteArray& rtf) {
    // Bytes are gathered first and converted in one go at the end, because an escape stands for a
    // byte of the code page and not for a Unicode character.
    QByteArray bytes;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        // An escape takes four characters: backslash, apostrophe and two hex digits. The bound
        // makes sure both digits exist. For example \'fe becomes byte 0xFE, which is ţ in code
        // page 1250.
        if (rtf[i] == '\\' && i + 3 < rtf.size() && rtf[i + 1] == '\'') {
            bytes += char(rtf.mid(i + 2, 2).toInt(nullptr, 16));
            // Skips three characters here and the loop adds the fourth, so the digits are not
            // copied as text as well.
            i += 3;
        } else if (rtf[i] != '\r' && rtf[i] != '\n') {
            // Other RTF control words are kept as they are. A label is therefore found even when
            // it is wrapped over two lines, but not when a control word stands inside it.
            bytes += rtf[i];
        }
    }
    return TRTFReplace::fromAnsi(bytes);
}

// Searches for the box and its label as one string, for example "([C2]) necăsătorit". Including
// the box is what tells "căsătorit" from "necăsătorit", which contains it. A swapped pair of boxes
// would otherwise print a tick beside the wrong answer without any error.
TEST(RtfTemplates, FormBoxesStandBesideTheLabelsOfTheirCodes) {
    // Box n gets the X for the n-th code of the editor's lists (civil state C, N, UC, DF, V, D;
    // schooling FS, G, M, S; the professions in their list order), so it must carry that label.
    const QStringList civil = {QString::fromUtf8("căsătorit"),
                               QString::fromUtf8("necăsătorit"),
                               QString::fromUtf8("uniune consensuală"),
                               QString::fromUtf8("despărţit(ă) în fapt"),
                               QString::fromUtf8("văduv"),
                               QString::fromUtf8("divorţat")};
    const QStringList school = {QString::fromUtf8("fără"), "gimnaziu", "medii", "superioare"};
    const QStringList work = {"salariat",
                              "pensionar",
                              QString::fromUtf8("şomer"),
                              "student",
                              "independent",
                              QString::fromUtf8("lucrător agricol"),
                              QString::fromUtf8("lucrător ocazional"),
                              "elev"};
    // CERERES is left out because its required list contains none of these numbered boxes.
    for (const char* key : {"CERERE", "ANCHETA"}) {
        const QString text = decodedText(resource(key));
        for (const auto& [stem, labels] : {std::pair{"C", civil}, {"S", school}, {"P", work}}) {
            // Boxes count from 1 and the label lists from 0, hence labels[n - 1]. The order within
            // the three lists above is thus part of the check.
            for (int n = 1; n <= labels.size(); ++n)
                EXPECT_TRUE(text.contains(QStringLiteral("([%1%2]) ").arg(stem).arg(n) + labels[n - 1]))
                    << key << " [" << stem << n << "] " << labels[n - 1].toStdString();
        }
    }
}

// ---- filled with sample data and read back through LibreOffice -------------------------------

struct Sample {
    QString name;
    QString cnp;
};
// The first number begins with 1 and the other two do not, so the samples cover both forms of
// address chosen in addDecision and addReferral. The names carry Romanian letters to follow
// through to the PDF.
const Sample kPeople[] = {
    {QString::fromUtf8("Ţurcanu Ştefan-Mircea"), "1750101020031"},
    {QString::fromUtf8("Bălănescu Ioana Iuliana"), "2800202020042"},
    {QString::fromUtf8("Păun Îngrid"), "6020303020053"},
};

// Sets the fields of one decision. With nr = 1 the decision number is "1", the request number "41"
// and the joined field "41/02.11.2021".
void addDecision(TRTFReplace& rtf, const Sample& p, int nr) {
    // Must list the values in the order of kDecisionFields. The address contains braces, which
    // mark groups in RTF, so such characters go through the filling too.
    const QStringList values = {"Arad",
                                "COMUNA",
                                QString::fromUtf8("Şiria"),
                                QString::number(nr),
                                "15.11.2021",
                                "01.12.2021",
                                p.cnp.startsWith('1') ? "domnului" : "doamnei",
                                p.name,
                                QString::number(40 + nr),
                                "02.11.2021",
                                QString::number(40 + nr) + "/02.11.2021",
                                QString::fromUtf8("Ionel Tănase"),
                                "comunei ",
                                QString::fromUtf8("Str. Mureşului nr. 7, Bloc {A2}, Şiria"),
                                p.cnp,
                                QString::fromUtf8("venitul depăşeşte plafonul"),
                                "Maria Pop",
                                "Ana Dan",
                                "262",
                                "a",
                                "5",
                                "1310",
                                "X",
                                " ",
                                "0",
                                "X",
                                "20",
                                "X",
                                "10",
                                " ",
                                "0"};
    // The loop runs over the names, so a value list that is too short would be read past its end.
    for (int i = 0; i < kDecisionFields.size(); ++i)
        rtf.AddField(kDecisionFields[i], values[i]);
}

// Sets the fields of one referral; nr = 0 gives referral number 100 and request number 40. The
// form of address carries its own trailing space here, unlike in addDecision.
void addReferral(TRTFReplace& rtf, const Sample& p, int nr) {
    const QStringList values = {"Arad",
                                p.cnp.startsWith('1') ? "domnului " : "doamnei ",
                                p.name,
                                QString::number(100 + nr),
                                "20.11.2021",
                                QString::number(40 + nr),
                                "02.11.2021",
                                QString::fromUtf8("Str. Mureşului nr. 7, Şiria"),
                                p.cnp,
                                "262",
                                "1310",
                                QString::fromUtf8("Elena Stănescu"),
                                "Maria Pop",
                                "Vasile Roată",
                                QString::fromUtf8("Şiria"),
                                "0",
                                "20",
                                "0",
                                "10"};
    for (int i = 0; i < kReferralFields.size(); ++i)
        rtf.AddField(kReferralFields[i], values[i]);
}

// Sets the fields of a form for the given numbers of children and other adults. The same routine
// serves all three forms, so it also adds names that a smaller form has no box for.
void addForm(TRTFReplace& rtf, int children, int adults) {
    // Paired by position with names below, 28 entries in each. The last value is the number of
    // children, so it agrees with the child boxes filled further down.
    const QStringList scalar = {QString::fromUtf8("Şiria"),
                                "41",
                                "20.11.2021",
                                "02.11.2021",
                                QString::fromUtf8("Ţurcanu"),
                                QString::fromUtf8("Ştefan-Mircea"),
                                "1750101020031",
                                QString::fromUtf8("Str. Mureşului nr. 7"),
                                QString::fromUtf8("Şiria"),
                                "Arad",
                                "1850.00",
                                "462.50",
                                "X",
                                "X",
                                " ",
                                "X",
                                "X",
                                " ",
                                " -",
                                QString::fromUtf8(" Furnizor Gaz Vest"),
                                " Electrica",
                                " ",
                                " 1002003",
                                " 7004005",
                                " RO001E1",
                                " RO002G2",
                                "2",
                                QString::number(children)};
    const QStringList names = {"[UAT]",   "[NR_CERE]", "[DATAAZI]",     "[DATACERE]", "[NUME]",   "[PRENUME]",
                               "[CNP]",   "[ADRESA]",  "[LOCALITATEA]", "[JUDET]",    "[TVENIT]", "[VENITM]",
                               "[AI]",    "[SU]",      "[SL]",          "[SG]",       "[SE]",     "[ST]",
                               "[FURNT]", "[FURNG]",   "[FURNE]",       "[CODCLT]",   "[CODCLG]", "[CODCLE]",
                               "[PODG]",  "[PODE]",    "[NR_MEMBRI]",   "[NR_COPII]"};
    for (int i = 0; i < names.size(); ++i)
        rtf.AddField(names[i], scalar[i]);
    // Ticks a single box in each group: S3, C1 and P1. The others get a space instead of being
    // left out, because an untouched placeholder would remain in the print.
    for (int n = 1; n <= 4; ++n)
        rtf.AddField(QStringLiteral("[S%1]").arg(n), n == 3 ? "X" : " ");
    for (int n = 1; n <= 6; ++n)
        rtf.AddField(QStringLiteral("[C%1]").arg(n), n == 1 ? "X" : " ");
    for (int n = 1; n <= 8; ++n)
        rtf.AddField(QStringLiteral("[P%1]").arg(n), n == 1 ? "X" : " ");
    // Goes to 16 whatever the form holds, well past the 6 child boxes of CERERE and the 4 of
    // ANCHETA. Boxes beyond the real children get a dash, so none is left unfilled.
    for (int n = 1; n <= 16; ++n) {
        const bool real = n <= children;
        rtf.AddField(QStringLiteral("[NUMEC%1]").arg(n), real ? QString::fromUtf8("Ţurcanu") : "-");
        rtf.AddField(QStringLiteral("[PRENUMEC%1]").arg(n), real ? QStringLiteral("Copil%1").arg(n) : "-");
        // The child's number is padded to two digits: n = 1 gives "5090101020001", 13 digits like
        // the other sample numbers.
        rtf.AddField(QStringLiteral("[CNPC%1]").arg(n),
                     real ? QStringLiteral("50901010200%1").arg(n, 2, 10, QChar('0')) : "-");
    }
    rtf.AddField("[NUMEB]", QString::fromUtf8("Ţurcanu"));
    rtf.AddField("[PRENUMEB]", QString::fromUtf8("Ştefan-Mircea"));
    rtf.AddField("[CNPB]", "1750101020031");
    rtf.AddField("[VENITB]", "1850.00");
    // These four are dashed like the empty child boxes, so the form is also tried with nobody
    // entered there.
    for (const char* p : {"[NUMEP]", "[PRENUMEP]", "[CNPP]", "[VENITP]"})
        rtf.AddField(p, "-");
    // Same scheme as for the children: real values up to adults, dashes up to 16.
    for (int n = 1; n <= 16; ++n) {
        const bool real = n <= adults;
        rtf.AddField(QStringLiteral("[NUMEA%1]").arg(n), real ? QStringLiteral("Bunic") : "-");
        rtf.AddField(QStringLiteral("[PRENUMEA%1]").arg(n), real ? QStringLiteral("Adult%1").arg(n) : "-");
        rtf.AddField(QStringLiteral("[CNPA%1]").arg(n), real ? QStringLiteral("1400101020099") : "-");
        rtf.AddField(QStringLiteral("[VENITA%1]").arg(n), real ? QStringLiteral("0.00") : "-");
    }
    rtf.AddField("[DATACERE]", "02.11.2021");
}

// Sets the fields of the treasury annex. The sample figures add up: counts 3 + 0 = 3 and amounts
// 60 + 0 = 60.
void addTreasury(TRTFReplace& rtf) {
    const QStringList values = {"02",
                                "Arad",
                                "4321",
                                QString::fromUtf8("COMUNA Şiria"),
                                "Supliment combustibili solizi/petrolieri - Legea nr.226/2021",
                                "074",
                                "05.12.2021",
                                "3",
                                "60",
                                "0",
                                "0",
                                "3",
                                "60",
                                QString::fromUtf8("Ionel Tănase")};
    for (int i = 0; i < kTreasuryFields.size(); ++i)
        rtf.AddField(kTreasuryFields[i], values[i]);
}

// Runs LibreOffice headless over the documents: to PDF (pages counted by pdfinfo) and to text.
class Office {
public:
    // findExecutable returns an empty string for a program that is not on the search path. Each of
    // the three is needed: one converts, one counts pages, one extracts the text.
    static bool available() {
        return !QStandardPaths::findExecutable("soffice").isEmpty() &&
               !QStandardPaths::findExecutable("pdfinfo").isEmpty() &&
               !QStandardPaths::findExecutable("pdftotext").isEmpty();
    }
    // Converts the whole list in one LibreOffice run, with names relative to folder, and writes
    // the PDFs there. False means that the run did not finish within 90 seconds or ended with an
    // error code.
    static bool toPdf(const QString& folder, const QStringList& files) {
        QProcess p;
        p.setWorkingDirectory(folder);
        // A private profile inside folder keeps the run apart from a LibreOffice the user has
        // open, which could otherwise take over the job. The folder must be an absolute path, as
        // it is pasted into a file URL.
        QStringList args = {"-env:UserInstallation=file://" + folder + "/lo-profile",
                            "--headless",
                            "--convert-to",
                            "pdf",
                            "--outdir",
                            folder};
        p.start("soffice", args + files);
        return p.waitForFinished(90000) && p.exitCode() == 0;
    }
    // Returns -1 when pdfinfo prints no page count, for example because the PDF was never made. No
    // expected count equals that, so the comparison in the test fails.
    static int pages(const QString& pdf) {
        QProcess p;
        p.start("pdfinfo", {pdf});
        p.waitForFinished(20000);
        const QRegularExpressionMatch m =
            QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromUtf8(p.readAllStandardOutput()));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    // The final "-" sends the text to standard output, and -layout keeps words roughly where they
    // stand on the page.
    static QString text(const QString& pdf) {
        QProcess p;
        p.start("pdftotext", {"-layout", pdf, "-"});
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

// Fills templates with sample data in three ways, converts the results together and then checks
// page count and text of each PDF. The list made carries the expectations from the first stage to
// the last.
TEST(RtfTemplates, FilledDocumentsPrintOneRecordPerPageWithRomanianLetters) {
    if (!Office::available()) GTEST_SKIP() << "LibreOffice or poppler-utils missing";
    QTemporaryDir dir;
    // With TERMIVA_KEEP_FILLED set, the filled documents go to that folder and outlive the test;
    // otherwise they vanish with the temporary folder. The template copies stay in the temporary
    // folder either way.
    const QString out = qEnvironmentVariable("TERMIVA_KEEP_FILLED", dir.path());
    QDir().mkpath(out);
    // Needed here because the templates are copied straight from :/res below, not through
    // resource().
    InitTemplateResources();
    struct Made {
        QString file;
        int pages;
        QStringList mustShow;
    };
    QList<Made> made;

    // Three records each: header, three bodies with page breaks, one closing brace.
    for (const char* key : {"STABILIRE", "MODIFICARE", "INCETARE", "RESPINGERE", "REFERAT"}) {
        TRTFReplace rtf;
        rtf.RTFSursa = dir.filePath(QString(key) + ".tpl");
        // QFile::copy does not overwrite. The temporary folder is new and each key has its own
        // file name, so nothing stands in the way.
        QFile::copy(QStringLiteral(":/res/%1/MODEL").arg(key), rtf.RTFSursa);
        rtf.RTFDest = out + "/" + key + ".rtf";
        ASSERT_TRUE(rtf.BeginDoc()) << key;
        // The same field names are set again for each record. Finding all three names in the PDF
        // later shows that each body took its own values, not those of the first.
        for (int i = 0; i < 3; ++i) {
            if (QByteArray(key) == "REFERAT")
                addReferral(rtf, kPeople[i], i);
            else
                addDecision(rtf, kPeople[i], i + 1);
            ASSERT_TRUE(rtf.AppendBody(1));
            // Breaks go between records only. One after the third would start a further page, and
            // the count of 3 expected below would no longer hold.
            if (i < 2) {
                ASSERT_TRUE(rtf.AppendPageBreak());
            }
        }
        ASSERT_TRUE(rtf.EndDoc());
        made << Made{QString(key) + ".rtf",
                     3,
                     {kPeople[0].name, kPeople[1].name, kPeople[2].name, QString::fromUtf8("Şiria")}};
    }
    {
        TRTFReplace rtf;
        rtf.RTFSursa = dir.filePath("anx3.tpl");
        QFile::copy(":/res/TREZANX3/MODEL", rtf.RTFSursa);
        rtf.RTFDest = out + "/TREZANX3.rtf";
        ASSERT_TRUE(rtf.BeginDoc());
        addTreasury(rtf);
        ASSERT_TRUE(rtf.AppendBody(1));
        ASSERT_TRUE(rtf.EndDoc());
        made << Made{"TREZANX3.rtf", 1, {QString::fromUtf8("COMUNA Şiria"), "074", "05.12.2021"}};
    }
    // The forms: one filled copy of the whole template each.
    const struct {
        const char* key;
        int children;
        int pages;
    } forms[] = {{"CERERE", 2, 2}, {"CERERES", 0, 1}, {"ANCHETA", 3, 1}};
    // Here the order is BeginDoc, the fields, FillFromMarker in place of AppendBody, then EndDoc.
    // Each form gets one adult, and the number of children differs, with 0 for the short form.
    for (const auto& f : forms) {
        TRTFReplace rtf;
        rtf.RTFSursa = dir.filePath(QString(f.key) + ".tpl");
        QFile::copy(QStringLiteral(":/res/%1/MODEL").arg(f.key), rtf.RTFSursa);
        rtf.RTFDest = out + "/" + f.key + ".rtf";
        ASSERT_TRUE(rtf.BeginDoc());
        addForm(rtf, f.children, 1);
        // "Anexa" is the same marker that the layout test looks for; a placeholder on an earlier
        // line would make that test fail.
        ASSERT_TRUE(rtf.FillFromMarker("Anexa"));
        ASSERT_TRUE(rtf.EndDoc());
        made << Made{QString(f.key) + ".rtf",
                     f.pages,
                     {QString::fromUtf8("Ţurcanu"), QString::fromUtf8("Ştefan-Mircea"), "1750101020031",
                      QString::fromUtf8("Şiria")}};
    }
    QStringList files;
    for (const Made& m : made)
        files << m.file;
    // Everything below reads the PDFs, so a failed conversion ends the test here.
    ASSERT_TRUE(Office::toPdf(out, files));
    for (const Made& m : made) {
        // LibreOffice keeps the base name, so CERERE.rtf becomes CERERE.pdf. The name is copied
        // first because replace changes the string in place and m is const.
        const QString pdf = out + "/" + QString(m.file).replace(".rtf", ".pdf");
        SCOPED_TRACE(m.file.toStdString());
        EXPECT_EQ(Office::pages(pdf), m.pages);
        const QString text = Office::text(pdf);
        for (const QString& s : m.mustShow)
            EXPECT_TRUE(text.contains(s)) << s.toStdString();
        // No sample value contains a square bracket, so one found in the PDF comes from the
        // template.
        EXPECT_FALSE(text.contains('[')) << "an unfilled placeholder is left";
        EXPECT_TRUE(text.contains(QString::fromUtf8("ţ")) || text.contains(QString::fromUtf8("ş")));
    }
}

} // namespace
