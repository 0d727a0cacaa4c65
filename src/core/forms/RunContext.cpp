// The installed context's settings files and temporary folder, for the forms.
#include "RunContext.h"

#include "AppContext.h"

settings::Files RunSettingsFiles() {
    const AppContext* c = AppContext::instance();
    return c ? c->settingsFiles() : settings::Files{};
}

QString RunTempFolder() {
    const AppContext* c = AppContext::instance();
    return c ? c->tempFolder : QString();
}
