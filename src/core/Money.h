// Money held exactly in memory: a fixed-point amount with four decimals.
#pragma once

#include <QMetaType>
#include <QString>

#include <compare>
#include <optional>

// Amounts are whole ten-thousandths of a leu in a 64-bit integer, so sums and differences are
// exact. Rounding (to the tables' two decimals, to whole lei) is always half away from zero.
class Money final {
public:
    static constexpr qint64 kScale = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(qint64 units) {
        Money m;
        m.units_ = units;
        return m;
    }
    static constexpr Money fromLei(qint64 lei) { return fromUnits(lei * kScale); }
    // Nearest ten-thousandth (half away from zero); how a DECIMAL(10,2) value read from a table
    // as a double becomes exact again. NaN and infinities give 0.
    static Money fromDouble(double value);
    // "12", "-3.5", "+0.0001", " 1234.56 " (point only, no grouping). More than four decimals
    // round half away from zero. Anything else gives nothing.
    static std::optional<Money> parse(const QString& text);

    constexpr qint64 units() const { return units_; }
    double toDouble() const { return double(units_) / kScale; }
    // Whole lei, the fraction cut toward zero.
    constexpr qint64 wholeLei() const { return units_ / kScale; }
    constexpr bool isZero() const { return units_ == 0; }

    // Rounded half away from zero to 0..4 decimals.
    Money rounded(int decimals) const;
    // Fixed decimals with a point, rounded half away from zero; "-" for negatives, no grouping.
    QString toString(int decimals = 2) const;

    constexpr Money operator-() const { return fromUnits(-units_); }
    constexpr Money operator+(Money o) const { return fromUnits(units_ + o.units_); }
    constexpr Money operator-(Money o) const { return fromUnits(units_ - o.units_); }
    constexpr Money& operator+=(Money o) {
        units_ += o.units_;
        return *this;
    }
    constexpr Money& operator-=(Money o) {
        units_ -= o.units_;
        return *this;
    }
    constexpr Money operator*(qint64 n) const { return fromUnits(units_ * n); }
    // Division by a count (income per member), rounded half away from zero to four decimals.
    // Division by 0 gives 0.
    Money operator/(qint64 n) const;
    // Product of two amounts (an amount times a rate held as Money), rounded to four decimals.
    Money times(Money factor) const;

    constexpr auto operator<=>(const Money&) const = default;

private:
    qint64 units_ = 0;
};

constexpr Money operator*(qint64 n, Money m) {
    return m * n;
}

Q_DECLARE_METATYPE(Money)
