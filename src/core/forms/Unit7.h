// TContor: the progress window shown during every long operation.
#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;

// Calling pattern: set Descr's text ("Recalculez cererile..."), ShowProgress(), set Bar's
// maximum, StepProgress() once per step, HideProgress() at the end and on every early exit.
class TContor final : public QWidget {
    Q_OBJECT
public:
    static TContor* instance(); // the single progress window (created on first use)

    // Bar to 0 and repaint; when not yet visible, disables the active form, gives it the
    // hourglass cursor, remembers it and shows the window.
    void ShowProgress();
    // Adds 1 while below the maximum, and repaints; at the maximum does nothing.
    void StepProgress();
    // When visible: hides, re-enables the remembered form, restores its cursor, focuses it when
    // visible, and forgets it. Without a visible window does nothing.
    void HideProgress();

    QWidget* rememberedForm() const { return form_; }

    QLabel* Descr = nullptr;
    QProgressBar* Bar = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit TContor(QWidget* parent = nullptr);
    QPointer<QWidget> form_;
};
