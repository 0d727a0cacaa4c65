// The table of every setting the program keeps: file, section, key, type and default.
#pragma once

// One row a setting. Adding a setting is adding a row here: Settings.h turns each row into a
// typed accessor (settings::Name), and no section or key name is written anywhere else.
//
//   TERMIVA_TEXT(Name, File, "SECTION", "Key", "default")      a text, trimmed on reading
//   TERMIVA_NUMBER(Name, File, "SECTION", "Key", default)      a number with up to four decimals
//   TERMIVA_COUNTER(Name, "Key")                               a counter of section INDEX
//   TERMIVA_TEXT_LIST(Name, File, "SECTION", "KeyPrefix", n)   keys Prefix1 ... Prefixn (texts)
//   TERMIVA_MAP(Name, File, "SECTION")                         a section whose keys are data
//
// File is one of Shared (Termiva.set of the data folder), Station (GMT.dII, section "93" of the
// workstation), Local (Local.set of the program folder) or LocalData (Termiva.set of the local
// data folder). The stored format of each value is what the program has always written.
#define TERMIVA_SETTINGS_TABLE(TERMIVA_TEXT, TERMIVA_NUMBER, TERMIVA_COUNTER, TERMIVA_TEXT_LIST,             \
                               TERMIVA_MAP)                                                                  \
    /* The working month, "MM.YYYY". */                                                                      \
    TERMIVA_TEXT(WorkingMonth, Shared, "VARIABILE", "LUNA_LUCRU", "")                                        \
    /* The editor's defaults for a new application: decision month (0 = January; November                    \
       when absent), year (empty: this year), months of aid. */                                              \
    TERMIVA_NUMBER(EditorDecisionMonth, Shared, "CONSTANTE", "LunaI", 10)                                    \
    TERMIVA_TEXT(EditorDecisionYear, Shared, "CONSTANTE", "AnulI", "")                                       \
    TERMIVA_TEXT(EditorMonths, Shared, "CONSTANTE", "PerI", "5")                                             \
    /* The version of the program that last upgraded the data folder. */                                     \
    TERMIVA_NUMBER(DataVersion, Shared, "SERVER", "Versiune", 0)                                             \
    /* The week of the last weekly pack. */                                                                  \
    TERMIVA_NUMBER(LastPackWeek, Shared, "CONST", "LASTPACK", 0)                                             \
    /* The administrator password, scrambled; empty for none. */                                             \
    TERMIVA_TEXT(AdminPassword, Shared, "INIT", "WIN", "")                                                   \
    /* "DA" while a downloaded update package is being installed. */                                         \
    TERMIVA_TEXT(UpdateLaunched, Shared, "CONST", "Lansat", "")                                              \
    /* The period printed on the payment statement, and the treasury transfer date. */                       \
    TERMIVA_TEXT(StatementPeriod, Shared, "CONST", "PERSTAT", "")                                            \
    TERMIVA_TEXT(TreasuryTransferDate, Shared, "CONST", "DATAV", "")                                         \
    /* The texts the collective decision dialog remembers. */                                                \
    TERMIVA_TEXT(DecisionPeriod, Shared, "DISPCUM", "PERIOADA", "")                                          \
    TERMIVA_TEXT(DecisionPaymentDate, Shared, "DISPCUM", "DATAP", "")                                        \
    TERMIVA_TEXT(DecisionCourt, Shared, "DISPCUM", "TRIBUNAL", "")                                           \
    /* The postal code of each locality, keyed by the locality's name. */                                    \
    TERMIVA_MAP(PostalCodes, Shared, "CODURIP")                                                              \
    /* The program version as the data folder's file records it. */                                          \
    TERMIVA_TEXT(SharedVersion, Shared, "93", "VER", "")                                                     \
    /* The town hall's identity (administration form), in the order the file has it. */                      \
    TERMIVA_TEXT(Uat, Shared, "SETARI", "UAT", "")                                                           \
    TERMIVA_TEXT(Primaria, Shared, "SETARI", "PRIMARIA", "")                                                 \
    TERMIVA_TEXT(Sirues, Shared, "SETARI", "SIRUES", "")                                                     \
    TERMIVA_TEXT(Judet, Shared, "SETARI", "JUDET", "")                                                       \
    TERMIVA_TEXT(CodJudet, Shared, "SETARI", "CODJUD", "")                                                   \
    TERMIVA_TEXT(Primar, Shared, "SETARI", "PRIMAR", "")                                                     \
    TERMIVA_TEXT(Viceprimar, Shared, "SETARI", "VICEPRIMAR", "")                                             \
    TERMIVA_TEXT(Contabil, Shared, "SETARI", "CONTABIL", "")                                                 \
    TERMIVA_TEXT(Intocmit, Shared, "SETARI", "INTOCMIT", "")                                                 \
    TERMIVA_TEXT(Director, Shared, "SETARI", "DIRECTOR", "")                                                 \
    TERMIVA_TEXT(TipLocalitate, Shared, "SETARI", "TIPLOC", "")                                              \
    /* The entitlement table: bracket limits, amounts and supplements. */                                    \
    TERMIVA_TEXT_LIST(EntitlementLimit, Shared, "SETARI", "Lim", 11)                                         \
    TERMIVA_TEXT_LIST(EntitlementAmount, Shared, "SETARI", "Cu", 11)                                         \
    TERMIVA_TEXT(SupplementL, Shared, "SETARI", "IndL", "")                                                  \
    TERMIVA_TEXT(SupplementG, Shared, "SETARI", "IndG", "")                                                  \
    TERMIVA_TEXT(SupplementT, Shared, "SETARI", "IndT", "")                                                  \
    TERMIVA_TEXT(SupplementE, Shared, "SETARI", "IndE", "")                                                  \
    TERMIVA_TEXT(SupplementE2, Shared, "SETARI", "IndE2", "")                                                \
    /* Row identifiers and numbers handed out by Counters.h. */                                              \
    TERMIVA_COUNTER(Nrcrt, "NRCRT")                                                                          \
    TERMIVA_COUNTER(Nrom, "NROM")                                                                            \
    TERMIVA_COUNTER(Idlog, "IDLOG")                                                                          \
    TERMIVA_COUNTER(NrCere, "NR_CERE")                                                                       \
    TERMIVA_COUNTER(Actualizare, "ACTUALIZARE")                                                              \
    /* The workstation: network data folder, backup folder, program folder, version. */                      \
    TERMIVA_TEXT(ServerFolder, Station, "93", "SERVER", "")                                                  \
    TERMIVA_TEXT(BackupFolder, Station, "93", "CALESALVARI", "")                                             \
    TERMIVA_TEXT(ProgramFolder, Station, "93", "CALE", "")                                                   \
    TERMIVA_TEXT(StationVersion, Station, "93", "VER", "")                                                   \
    /* The last folder the grid export wrote into. */                                                        \
    TERMIVA_TEXT(GridExportFolder, Station, "93", "DirExportTabel", "")                                      \
    /* The update server of this workstation and the certificate it is checked against. */                   \
    TERMIVA_TEXT(UpdateServer, Station, "93", "WEBURL", "")                                                  \
    TERMIVA_TEXT(UpdateServerCertificate, Station, "93", "WEBCA", "")                                        \
    /* The sender of the suggestions book, remembered for the next message. */                               \
    TERMIVA_TEXT(SuggestionName, Station, "93", "SugestieNume", "")                                          \
    TERMIVA_TEXT(SuggestionPhone, Station, "93", "Telefon_fax", "")                                          \
    TERMIVA_TEXT(SuggestionMail, Station, "93", "Mail", "")                                                  \
    TERMIVA_TEXT(SuggestionTown, Station, "93", "SugestieComuna", "")                                        \
    /* The remote backup login: "DA" to remember it; the e-mail (and, from older versions,                   \
       the password) in the three-digit form of Local.set. */                                                \
    TERMIVA_TEXT(RememberLogin, Shared, "CONST", "MEMOPASS", "")                                             \
    TERMIVA_TEXT(RememberedMail, Local, "CONST", "EM", "")                                                   \
    TERMIVA_TEXT(RememberedPassword, Local, "CONST", "PS", "")
