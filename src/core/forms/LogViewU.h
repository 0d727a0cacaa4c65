// TLogView, the read-only window "Istoric modificari date" over the action log.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

class TLogView final : public QDialog {
    Q_OBJECT
public:
    explicit TLogView(QWidget* parent = nullptr);
    static TLogView* instance();

    // Fills the grid from the log and shows the window modally, on the newest entry.
    void ShowLog();
    // Fills the grid (oldest first) and puts the cursor on the last row; false with the
    // database's message when the log could not be read.
    bool fill(QString* error = nullptr);

    QLabel* Header = nullptr;
    QTableWidget* Grid = nullptr;
    QPushButton* InchideB = nullptr;
};
