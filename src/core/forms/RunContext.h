// What the forms take from the run's installed context to hand to the services.
#pragma once

#include "Settings.h"

// The settings files of the installed context; empty paths before the start-up installs one
// (the settings then read as their defaults and every write fails with its message).
settings::Files RunSettingsFiles();
// The run's temporary folder (empty before the start-up installs a context).
QString RunTempFolder();
