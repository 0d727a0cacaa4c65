// BandedHeader: titles in the lower row, band titles spanning their columns in the upper row.
#include "BandedHeader.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionHeader>

BandedHeader::BandedHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
}

void BandedHeader::setBands(const QStringList& bandOfColumn) {
    bands_ = bandOfColumn;
    updateGeometry();
    viewport()->update();
}

QString BandedHeader::band(int logical) const {
    return logical >= 0 && logical < bands_.size() ? bands_[logical] : QString();
}

int BandedHeader::rowHeight() const {
    return fontMetrics().height() + 8;
}

QSize BandedHeader::sizeHint() const {
    QSize s = QHeaderView::sizeHint();
    s.setHeight(2 * rowHeight());
    return s;
}

void BandedHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    QRect r = rect;
    if (!band(logicalIndex).isEmpty()) r.setTop(rect.top() + rowHeight());
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = r;
    opt.section = logicalIndex;
    opt.text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    opt.textAlignment = Qt::AlignCenter;
    opt.position = QStyleOptionHeader::Middle;
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex)
        opt.sortIndicator = sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                       : QStyleOptionHeader::SortUp;
    painter->save();
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    painter->restore();
}

void BandedHeader::paintEvent(QPaintEvent* event) {
    QHeaderView::paintEvent(event);
    if (!model()) return;
    QPainter p(viewport());
    const int h = rowHeight();
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    // Walk the visible sections in visual order and draw one band per run of equal bands.
    int v = 0;
    const int n = count();
    while (v < n) {
        const int logical = logicalIndex(v);
        const QString b = band(logical);
        if (b.isEmpty() || isSectionHidden(logical)) {
            ++v;
            continue;
        }
        int left = sectionViewportPosition(logical);
        int right = left + sectionSize(logical);
        int w = v + 1;
        for (; w < n; ++w) {
            const int l = logicalIndex(w);
            if (isSectionHidden(l)) continue;
            if (band(l) != b) break;
            right = sectionViewportPosition(l) + sectionSize(l);
        }
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = QRect(left, 0, right - left, h);
        opt.text = b;
        opt.textAlignment = Qt::AlignCenter;
        opt.position = QStyleOptionHeader::Middle;
        opt.section = logical;
        style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(opt.rect.adjusted(4, 0, -4, 0), Qt::AlignCenter, b);
        v = w;
    }
}
