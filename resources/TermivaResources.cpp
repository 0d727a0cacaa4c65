// Registration of the compiled resource file, kept out of any namespace as Qt requires.
#include "TermivaResources.h"

#include <QtCore/qglobal.h>

#include <atomic>

static void initOnce() {
    Q_INIT_RESOURCE(termiva);
}

void InitTermivaResources() {
    static std::atomic<bool> done{false};
    if (!done.exchange(true)) initOnce();
}
