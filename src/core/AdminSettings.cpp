// The town hall's identity settings, the county list, the checks of the administration form.
#include "AdminSettings.h"

#include "IniFile.h"
#include "Settings.h"
#include "TextRoutines.h"
#include "Validators.h"

// Holds the fixed lists behind the administration form and moves the town hall's identity between
// the shared settings file and an AdminIdentity. A county's place in the list is also its code, so
// CountyPosition and CountyCodeFor both depend on the order of Counties(). An edited identity goes
// through ValidateAdminIdentity, which changes it in place, before SaveAdminIdentity, which writes
// whatever it is given. ReportPrerequisitesProblem stands apart and looks only at the texts passed
// to it.
const std::vector<County>& Counties() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // Codes come from positions: inserting or sorting entries would change the code of every
    // county after that point.
    static const std::vector<County> list = [] {
        const char* const pairs[][2] = {
            {"ALBA", "AB"},      {"ARAD", "AR"},          {"ARGES", "AG"},
            {"BACAU", "BC"},     {"BIHOR", "BH"},         {"BISTRITA-NASAUD", "BN"},
            {"BOTOSANI", "BT"},  {"BRASOV", "BV"},        {"BRAILA", "BR"},
            {"BUZAU", "BZ"},     {"CARAS-SEVERIN", "CS"}, {"CALARASI", "CL"},
            {"CLUJ", "CJ"},      {"CONSTANTA", "CT"},     {"COVASNA", "CV"},
            {"DAMBOVITA", "DB"}, {"DOLJ", "DJ"},          {"GALATI", "GL"},
            {"GIURGIU", "GR"},   {"GORJ", "GJ"},          {"HARGHITA", "HR"},
            {"HUNEDOARA", "HD"}, {"IALOMITA", "IL"},      {"IASI", "II"},
            {"ILFOV", "IF"},     {"MARAMURES", "MM"},     {"MEHEDINTI", "MH"},
            {"MURES", "MS"},     {"NEAMT", "NT"},         {"OLT", "OT"},
            {"PRAHOVA", "PH"},   {"SATU-MARE", "SM"},     {"SALAJ", "SJ"},
            {"SIBIU", "SB"},     {"SUCEAVA", "SV"},       {"TELEORMAN", "TR"},
            {"TIMIS", "TM"},     {"TULCEA", "TL"},        {"VASLUI", "VS"},
            {"VALCEA", "VL"},    {"VRANCEA", "VN"},       {"BUCURESTI", "B"},
            {"SECTOR 1", "B"},   {"SECTOR 2", "B"},       {"SECTOR 3", "B"},
            {"SECTOR 4", "B"},   {"SECTOR 5", "B"},       {"SECTOR 6", "B"},
        };
        std::vector<County> out;
        for (const auto& p : pairs)
            out.push_back({QString::fromLatin1(p[0]), QString::fromLatin1(p[1])});
        return out;
    }();
    return list;
}

// The name must match a list entry in full apart from letter case: "Alba" gives 0, but "ALBA "
// with a trailing space gives -1.
int CountyPosition(const QString& name) {
    const auto& list = Counties();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

QString CountyCodeFor(int position) {
    if (position < 0) return {};
    // Positions start at 0 and codes at 1: ALBA at 0 gives "01", BUCURESTI at 41 gives "42" and
    // SECTOR 1 at 42 gives "43". A negative position, CountyPosition's answer for an unknown name,
    // has already given an empty text.
    return QStringLiteral("%1").arg(position + 1, 2, 10, QLatin1Char('0'));
}

const QStringList& UatWords() {
    static const QStringList words = {"U.A.T.", "Comuna", "Primaria", "Orasul", "Municipiul"};
    return words;
}

const QStringList& LocalityTypes() {
    // The settings file stores the position and not the word, so a reordered list would give saved
    // values another meaning: 1 stands for ORASUL.
    static const QStringList types = {"COMUNA", "ORASUL", "MUNICIPIUL"};
    return types;
}

AdminIdentity LoadAdminIdentity(const settings::Files& files) {
    // One read of the file, so the identity never mixes two versions written by another station.
    const ini::Document doc = ini::load(files.shared);
    AdminIdentity id;
    id.uat = settings::Uat.read(doc);
    id.primaria = settings::Primaria.read(doc);
    id.sirues = settings::Sirues.read(doc);
    // Capitals match the spelling of the county list, whatever case the file holds.
    id.judet = settings::Judet.read(doc).toUpper();
    id.codjud = settings::CodJudet.read(doc);
    id.primar = settings::Primar.read(doc);
    id.viceprimar = settings::Viceprimar.read(doc);
    id.contabil = settings::Contabil.read(doc);
    id.intocmit = settings::Intocmit.read(doc);
    id.director = settings::Director.read(doc);
    bool ok = false;
    const int type = settings::TipLocalitate.read(doc).toInt(&ok);
    // A missing or non-numeric value counts as 0, the position of COMUNA.
    id.tiploc = ok ? type : 0;
    return id;
}

bool SaveAdminIdentity(const settings::Files& files, const AdminIdentity& id, QString* error) {
    // Pairs each settings key with its text, and the lambda below writes them in this order. A
    // field added to LoadAdminIdentity needs its row here too, or its edits are not saved.
    const std::pair<const settings::Text*, QString> values[] = {
        {&settings::Uat, id.uat},
        {&settings::Primaria, id.primaria},
        {&settings::Sirues, id.sirues},
        {&settings::Judet, id.judet},
        {&settings::CodJudet, id.codjud},
        {&settings::Primar, id.primar},
        {&settings::Viceprimar, id.viceprimar},
        {&settings::Contabil, id.contabil},
        {&settings::Intocmit, id.intocmit},
        {&settings::Director, id.director},
        {&settings::TipLocalitate, QString::number(id.tiploc)},
    };
    // The whole identity in one locked rewrite, in the order the file has always had.
    return ini::update(
        files.shared,
        [&](ini::Document& doc) {
            for (const auto& [key, value] : values)
                key->write(doc, value);
            return true;
        },
        error);
}

// Stops at the first problem, so the fields after it are still as typed, while those before it are
// already cleaned. The unit word and the locality type are not examined.
AdminProblem ValidateAdminIdentity(AdminIdentity& id) {
    id.primaria = CleanText(id.primaria);
    if (id.primaria.isEmpty()) return {AdminField::Localit, QStringLiteral("Nu ati completat numele UAT!")};
    // The county must be known before the code is filled in below: from here on CountyPosition
    // cannot return -1.
    if (CountyPosition(id.judet) < 0) return {AdminField::JudetC, QStringLiteral("Nu ati ales Judetul!")};
    id.sirues = CleanText(id.sirues);
    if (id.sirues.isEmpty()) return {AdminField::CodFiscal, QStringLiteral("Nu ati scris Codul Fiscal!")};
    if (!CheckFiscalCode(id.sirues)) return {AdminField::CodFiscal, QStringLiteral("Cod Fiscal incorect!")};
    id.codjud = CleanText(id.codjud);
    // Only an empty code is derived, for example "12" for CJ's CLUJ at position 12 would be "13".
    // A code typed by hand is kept, even when it differs from the county's.
    if (id.codjud.isEmpty()) id.codjud = CountyCodeFor(CountyPosition(id.judet));
    for (QString* name : {&id.primar, &id.viceprimar, &id.contabil, &id.intocmit, &id.director})
        *name = CleanText(*name);
    return {};
}

// Tests presence only, in a fixed order: with both the month and the county blank, the month's
// message is returned. Text made of spaces counts as missing.
QString ReportPrerequisitesProblem(const QString& monthLabel, const QString& uatName, const QString& county,
                                   const QString& fiscalCode) {
    if (monthLabel.trimmed().isEmpty())
        return QStringLiteral("\rAlegeti mai intai luna de la butonul Perioada!");
    if (uatName.trimmed().isEmpty()) return QStringLiteral("\rCompletati la Administrare denumirea UAT!");
    if (county.trimmed().isEmpty()) return QStringLiteral("\rAlegeti la Administrare Judetul!");
    if (fiscalCode.trimmed().isEmpty()) return QStringLiteral("\rCompletati la Administrare Codul Fiscal");
    return {};
}
