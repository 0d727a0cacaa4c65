// The administration form's entitlement-table group: the 27 numeric edits, their labels and recalculation.
#pragma once

#include "Entitlement.h"

#include <QGroupBox>

#include <array>
#include <functional>

class QLabel;
class QPushButton;
class TForm4;
class TNumericF;

// The group is the in-memory copy of the entitlement table for the whole run: every change of
// an edit is published as the current table (CurrentEntitlementTable) that the editor, the
// decisions and the reports compute with.
class EntitlementGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit EntitlementGroup(QWidget* parent = nullptr);

    EntitlementTable table() const;
    void setTable(const EntitlementTable& table);

    // Part of the administration form's load and save: the settings over the current texts, and
    // the table into the settings.
    void LoadTable();
    bool SaveTable(QString* error = nullptr);

    // The label CapN shows the text of LimN (N = 1 ... 10).
    void LimChange(int limit1);

    // "&Recalculeaza cererile": saves the administration form, then recalculates every
    // application of the working month.
    void Recalculeaza();

    // What step 1 of the recalculation saves: the whole administration form; false (after its
    // own message) stops the recalculation. Without it the group saves only its own table.
    void setSaveAdministration(std::function<bool()> save) { saveAdministration_ = std::move(save); }
    // The main window's working-month label. Without it the stored working month is used.
    void setWorkingMonthSource(std::function<QString()> source) { workingMonth_ = std::move(source); }

    TNumericF* limEdit(int bracket1) const { return lim_.at(bracket1 - 1); }
    TNumericF* cuEdit(int bracket1) const { return cu_.at(bracket1 - 1); }
    TNumericF* indEdit(EntitlementTable::Supplement s) const { return ind_.at(s); }
    QLabel* capLabel(int limit1) const { return cap_.at(limit1 - 1); }
    QPushButton* recalcButton() const { return RecalcB; }

private:
    TNumericF* makeEdit(const QString& name);
    void publish();

    std::array<TNumericF*, EntitlementTable::kBrackets> lim_{};
    std::array<TNumericF*, EntitlementTable::kBrackets> cu_{};
    std::array<TNumericF*, EntitlementTable::kSupplements> ind_{};
    std::array<QLabel*, 10> cap_{};
    QPushButton* RecalcB = nullptr;
    bool loading_ = false;
    std::function<bool()> saveAdministration_;
    std::function<QString()> workingMonth_;
};

// Puts the group into the administration form's table place: it loads with the form, saves with
// it, and its recalculation saves the whole form first. The working month stays the stored one
// until setWorkingMonthSource names the main window's label.
EntitlementGroup* AttachEntitlementGroup(TForm4* form);
