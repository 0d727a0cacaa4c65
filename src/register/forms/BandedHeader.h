// BandedHeader: a grid header with a band title above groups of neighbouring columns.
#pragma once

#include <QHeaderView>
#include <QStringList>

// Columns whose band text is equal and who stand next to each other share one band drawn over
// them; a column without a band has its title over both rows. Clicks and resizing behave as in
// an ordinary header.
class BandedHeader final : public QHeaderView {
    Q_OBJECT
public:
    explicit BandedHeader(QWidget* parent = nullptr);
    void setBands(const QStringList& bandOfColumn); // by logical column
    QString band(int logical) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    int rowHeight() const;
    QStringList bands_;
};
