// The installed context's settings files, for the forms.
#include "RunContext.h"

#include "AppContext.h"

settings::Files RunSettingsFiles() {
    const AppContext* c = AppContext::instance();
    return c ? c->settingsFiles() : settings::Files{};
}
