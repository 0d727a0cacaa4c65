// ShowFieldProblem: the balloon that points entry-form users at the field that failed validation.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

// Shows a balloon with the error icon, the title "Problema !" and message, pointing at control;
// it goes away by itself after 5 seconds (or when the next balloon replaces it). Every balloon
// is recorded in Seams::balloons() while a test records.
void ShowFieldProblem(const QString& message, QWidget* control);

// The balloon window itself (one at a time); exposed for tests and screenshots.
class TFieldBalloon final : public QWidget {
    Q_OBJECT
public:
    static TFieldBalloon* current(); // the visible balloon, or nullptr
    static constexpr int kLifetimeMs = 5000;

    QString text() const { return text_; }
    QWidget* control() const { return control_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    friend void ShowFieldProblem(const QString& message, QWidget* control);
    TFieldBalloon(const QString& message, QWidget* control);
    QString text_;
    QPointer<QWidget> control_;
    int arrowX_ = 24;
    bool arrowUp_ = true;
};
