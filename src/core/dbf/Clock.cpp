// The run's clock: the system's, or the moment a test fixed.
#include "Clock.h"

namespace Clock {
namespace {
QDateTime& fixed() {
    static QDateTime value;
    return value;
}
} // namespace

QDateTime now() {
    return fixed().isValid() ? fixed() : QDateTime::currentDateTime();
}
QDate today() {
    return now().date();
}
void setFixed(const QDateTime& value) {
    fixed() = value;
}

} // namespace Clock
